#include "lumi/run/lumi_run.h"

#include <map>
#include <memory>
#include <new>

#include "lumi/run/command_line.h"
#include "lumi/run/naming.h"

namespace lumi::run {

namespace {

constexpr const char* kProgram = "lumi: ";

// Where one image's outputs go and what its symbols are called.
struct ImagePlan {
    std::string image;
    std::string base;
    std::string symbol;
};

// A failure of one image: the file it concerns (with ":LINE" or ":X,Y"
// after it where known) and the cause.
struct ImageFailure {
    std::string where;
    std::string message;
};

std::string Where(const std::string& path, const std::optional<PixelPosition>& pixel) {
    if (!pixel) return path;
    return path + ":" + std::to_string(pixel->x) + "," + std::to_string(pixel->y);
}

std::string TextOf(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every output's new content is written beside it before the first is
// put in place, so a failure to write any of them leaves all old outputs
// as they were. Outputs that already hold their content stay untouched.
void ReplaceOutputs(const std::vector<OutputFile>& outputs, bool verbose, RunServices services) {
    std::vector<bool> unchanged;
    std::vector<std::unique_ptr<PendingOutput>> pending;
    for (const OutputFile& output : outputs) {
        unchanged.push_back(services.outputs.HoldsExactly(output.path, BytesOf(output.bytes)));
        if (!unchanged.back()) {
            pending.push_back(services.outputs.Prepare(output.path, BytesOf(output.bytes)));
        }
    }
    for (const auto& output : pending) output->Commit();
    if (!verbose) return;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (unchanged[i]) {
            services.out << kProgram << "kept " << outputs[i].path << " (unchanged)\n";
        } else {
            services.out << kProgram << "wrote " << outputs[i].path << '\n';
        }
    }
    services.out.flush();
}

class ImageRun {
  public:
    ImageRun(const CommandLine& line, const ImagePlan& plan, RunServices services)
        : line_(line), plan_(plan), services_(services), quiet_(line.imageOptions.quiet) {}

    // Converts the image and replaces its outputs; the rule for the
    // dependency file when it converted.
    std::optional<DepfileRule> Convert() {
        Warnings warnings;
        std::optional<ImageFailure> failure;
        std::optional<DepfileRule> rule;
        try {
            rule = ConvertAndReplace(warnings);
        } catch (const ImageFailure& caught) {
            failure = caught;
        } catch (const ConversionError& error) {
            failure = ImageFailure{Where(plan_.image, error.pixel()), error.what()};
        } catch (const FileError& error) {
            failure = ImageFailure{error.path(), error.what()};
        } catch (const std::bad_alloc&) {
            failure = ImageFailure{plan_.image, "not enough memory to convert this image"};
        } catch (const std::exception& error) {
            failure = ImageFailure{plan_.image, error.what()};
        }
        if (!quiet_) {
            for (const Warning& warning : warnings) {
                services_.err << kProgram << Where(plan_.image, warning.pixel)
                              << ": warning: " << warning.message << '\n';
            }
        }
        if (failure) {
            services_.err << kProgram << failure->where << ": " << failure->message << '\n';
        }
        services_.err.flush();
        return rule;
    }

  private:
    DepfileRule ConvertAndReplace(Warnings& warnings) {
        DepfileRule rule;
        rule.inputs.push_back(plan_.image);
        const ImageSettings settings = Settings(rule);
        // The file and the decoded picture are dropped before the outputs'
        // text is made, so a big picture's copies are not all held at once.
        const ConvertedAsset asset = [&] {
            const std::vector<std::uint8_t> file = services_.inputs.Read(plan_.image);
            const Image image = services_.steps.read(file, warnings);
            return services_.steps.convert(image, settings.conversion, warnings);
        }();
        const std::vector<OutputFile> outputs =
            services_.steps.write(asset, plan_.base, settings.format);
        ReplaceOutputs(outputs, settings.verbose, services_);
        for (const OutputFile& output : outputs) rule.outputs.push_back(output.path);
        return rule;
    }

    // The option file's options, then the command line's; the option file
    // joins the rule's inputs when there is one.
    ImageSettings Settings(DepfileRule& rule) {
        ImageSettings settings;
        const std::string optionFile = OptionFilePathFor(plan_.image);
        std::optional<std::vector<std::uint8_t>> text;
        if (optionFile != plan_.image) text = services_.inputs.ReadIfPresent(optionFile);
        if (text) {
            rule.inputs.push_back(optionFile);
            try {
                ApplyOptions(ParseOptionFile(TextOf(*text)), settings);
            } catch (const UsageError& error) {
                throw ImageFailure{optionFile + ":" + std::to_string(error.line().value_or(1)),
                                   error.what()};
            }
        }
        ApplyOptions(line_.imageOptions, settings);
        settings.conversion.symbol = plan_.symbol;
        quiet_ = settings.quiet;
        // The command line's options alone passed this check, so a problem
        // here comes from combining them with the option file's.
        if (auto problem = CombinationProblem(settings)) {
            throw ImageFailure{plan_.image, *problem + " (with the options in " + optionFile + ")"};
        }
        return settings;
    }

    const CommandLine& line_;
    const ImagePlan& plan_;
    RunServices services_;
    bool quiet_;
};

// The outputs' base and the symbol of each image; two images that would
// write the same outputs are a usage error, as the second would silently
// replace the first's.
std::vector<ImagePlan> PlanImages(const CommandLine& line) {
    std::vector<ImagePlan> plans;
    std::map<std::string, std::string> imageByBase;
    for (const std::string& image : line.images) {
        ImagePlan plan{
            image,
            line.outputBase.value_or(DefaultOutputBase(image, line.outputDirectory.value_or(""))),
            line.symbol.value_or(SymbolFromFileName(image))};
        const auto [known, added] = imageByBase.emplace(plan.base, image);
        if (!added) {
            throw UsageError(known->second + " and " + image + " would both write " + plan.base +
                             ".*; convert them in separate runs or rename one");
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace

int RunLumi(const std::vector<std::string>& args, RunServices services) {
    CommandLine line;
    std::vector<ImagePlan> plans;
    try {
        line = ParseCommandLine(args);
        if (line.request == CommandLine::Request::Convert) plans = PlanImages(line);
    } catch (const UsageError& error) {
        services.err << kProgram << error.what() << "\nTry 'lumi --help' for more information.\n"
                     << std::flush;
        return kUsage;
    }
    if (line.request == CommandLine::Request::Help) {
        services.out << HelpText() << std::flush;
        return kConverted;
    }
    if (line.request == CommandLine::Request::Version) {
        services.out << VersionText() << std::flush;
        return kConverted;
    }

    if (line.outputDirectory) {
        try {
            services.outputs.CreateDirectories(*line.outputDirectory);
        } catch (const FileError& error) {
            services.err << kProgram << error.path() << ": " << error.what() << '\n' << std::flush;
            return kFailed;
        }
    }

    std::vector<DepfileRule> rules;
    bool allConverted = true;
    for (const ImagePlan& plan : plans) {
        std::optional<DepfileRule> rule = ImageRun(line, plan, services).Convert();
        allConverted = allConverted && rule.has_value();
        if (rule) rules.push_back(std::move(*rule));
    }

    // A failed run leaves the old dependency file, as it leaves the failed
    // images' old outputs; the build reruns the command anyway.
    if (line.depfile && allConverted) {
        try {
            const std::string text = services.steps.writeDepfile(rules);
            ReplaceOutputs({{*line.depfile, text}}, line.imageOptions.verbose, services);
        } catch (const FileError& error) {
            services.err << kProgram << error.path() << ": " << error.what() << '\n' << std::flush;
            return kFailed;
        }
    }
    return allConverted ? kConverted : kFailed;
}

}  // namespace lumi::run
