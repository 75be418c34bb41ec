#include "lumi/run/lumi_run.h"

#include <map>
#include <memory>
#include <new>

#include "lumi/readers/palette_file.h"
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

// The option file's options, then the command line's; the option file
// joins the rule's inputs when there is one. Throws ImageFailure.
ImageSettings SettingsFor(const CommandLine& line, const ImagePlan& plan, RunServices services,
                          DepfileRule& rule) {
    ImageSettings settings =
        StartingSettings(line.shared.has_value(), line.sharedPalette.has_value());
    const std::string optionFile = OptionFilePathFor(plan.image);
    std::optional<std::vector<std::uint8_t>> text;
    if (optionFile != plan.image) text = services.inputs.ReadIfPresent(optionFile);
    if (text) {
        rule.inputs.push_back(optionFile);
        try {
            ImageOptionValues values = ParseOptionFile(TextOf(*text));
            // The option file names its palette file from where it lies.
            if (values.paletteFile)
                values.paletteFile = PathBeside(optionFile, *values.paletteFile);
            ApplyOptions(values, settings);
        } catch (const UsageError& error) {
            throw ImageFailure{optionFile + ":" + std::to_string(error.line().value_or(1)),
                               error.what()};
        }
    }
    ApplyOptions(line.imageOptions, settings);
    settings.conversion.symbol = plan.symbol;
    // The command line's options alone passed this check, so a problem
    // here comes from combining them with the option file's.
    if (auto problem = CombinationProblem(settings)) {
        throw ImageFailure{plan.image, *problem + " (with the options in " + optionFile + ")"};
    }
    return settings;
}

// With --verbose at 4 bpp: how many palette banks the data draws from, as
// that decides how much of the palette memory it takes.
void ReportPaletteBanks(const ConvertedAsset& asset, const ImageSettings& settings,
                        const std::string& where, RunServices services) {
    if (!settings.verbose || settings.conversion.bitsPerPixel != 4 || asset.paletteBanks <= 0) {
        return;
    }
    services.out << kProgram << where << ": " << asset.paletteBanks << " palette bank"
                 << (asset.paletteBanks == 1 ? "" : "s") << '\n';
}

// A warning's details (each of many colour pairs) only with --verbose.
void ReportWarnings(const std::string& image, const Warnings& warnings, bool verbose,
                    RunServices services) {
    for (const Warning& warning : warnings) {
        if (warning.verboseOnly && !verbose) continue;
        services.err << kProgram << Where(image, warning.pixel) << ": warning: " << warning.message
                     << '\n';
    }
}

// --palette FILE: the file's entries become the conversion's palette, and the
// file an input of the rule. Throws ImageFailure for a file that is no
// palette, naming its line where one is at fault, and FileError.
void LoadPaletteFile(ImageSettings& settings, DepfileRule& rule, RunServices services) {
    if (!settings.paletteFile) return;
    const std::string& path = *settings.paletteFile;
    rule.inputs.push_back(path);
    const std::vector<std::uint8_t> file = services.inputs.Read(path);
    Warnings warnings;
    std::vector<Rgba> entries;
    try {
        entries = services.steps.readPalette(file, warnings);
    } catch (const PaletteFileError& error) {
        const std::string line = error.line() ? ":" + std::to_string(*error.line()) : "";
        throw ImageFailure{path + line, error.what()};
    }
    if (!settings.quiet) ReportWarnings(path, warnings, settings.verbose, services);
    settings.conversion.palette = GivenPalette{path, std::move(entries)};
}

class ImageRun {
  public:
    ImageRun(const CommandLine& line, const ImagePlan& plan, RunServices services)
        : line_(line),
          plan_(plan),
          services_(services),
          quiet_(line.imageOptions.quiet),
          verbose_(line.imageOptions.verbose) {}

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
        if (!quiet_) ReportWarnings(plan_.image, warnings, verbose_, services_);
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
        ImageSettings settings = SettingsFor(line_, plan_, services_, rule);
        quiet_ = settings.quiet;
        verbose_ = settings.verbose;
        LoadPaletteFile(settings, rule, services_);
        // The file and the decoded picture are dropped before the outputs'
        // text is made, so a big picture's copies are not all held at once.
        const ConvertedAsset asset = [&] {
            const std::vector<std::uint8_t> file = services_.inputs.Read(plan_.image);
            const Image image = services_.steps.read(file, warnings);
            return services_.steps.convert(image, settings.conversion, warnings);
        }();
        ReportPaletteBanks(asset, settings, plan_.image, services_);
        const std::vector<OutputFile> outputs =
            services_.steps.write(asset, plan_.base, settings.format);
        ReplaceOutputs(outputs, settings.verbose, services_);
        for (const OutputFile& output : outputs) rule.outputs.push_back(output.path);
        return rule;
    }

    const CommandLine& line_;
    const ImagePlan& plan_;
    RunServices services_;
    bool quiet_;
    bool verbose_;
};

// All images of --shared NAME into one set of outputs at `base`. Each image
// keeps its option file, but the set has one format, so the options that
// decide it must agree. Any failure fails the whole set and leaves its old
// outputs; one caused by an image names that image.
class SharedRun {
  public:
    SharedRun(const CommandLine& line, const std::vector<ImagePlan>& plans, RunServices services)
        : line_(line),
          plans_(plans),
          services_(services),
          warnings_(plans.size()),
          quiet_(plans.size(), line.imageOptions.quiet),
          verbose_(plans.size(), line.imageOptions.verbose) {}

    std::optional<DepfileRule> Convert() {
        std::optional<ImageFailure> failure;
        std::optional<DepfileRule> rule;
        try {
            rule = ConvertAndReplace();
        } catch (const ImageFailure& caught) {
            failure = caught;
        } catch (const SharedImageError& error) {
            const std::size_t image = error.image() < plans_.size() ? error.image() : current_;
            failure = ImageFailure{Where(plans_[image].image, error.pixel()), error.what()};
        } catch (const ConversionError& error) {
            failure = ImageFailure{Where(Subject(), error.pixel()), error.what()};
        } catch (const FileError& error) {
            failure = ImageFailure{error.path(), error.what()};
        } catch (const std::bad_alloc&) {
            failure = ImageFailure{Subject(), "not enough memory to convert the shared tile set"};
        } catch (const std::exception& error) {
            failure = ImageFailure{Subject(), error.what()};
        }
        for (std::size_t k = 0; k < plans_.size(); ++k) {
            if (!quiet_[k]) ReportWarnings(plans_[k].image, warnings_[k], verbose_[k], services_);
        }
        if (failure) {
            services_.err << kProgram << failure->where << ": " << failure->message << '\n';
        }
        services_.err.flush();
        return rule;
    }

  private:
    // What a failure not caused by one image's options or pixels concerns:
    // the image being read, else the set's outputs.
    std::string Subject() const {
        return current_ < plans_.size() ? plans_[current_].image : Base();
    }
    const std::string& Base() const { return plans_.front().base; }

    DepfileRule ConvertAndReplace() {
        DepfileRule rule;
        std::vector<ImageSettings> settings;
        for (current_ = 0; current_ < plans_.size(); ++current_) {
            const ImagePlan& plan = plans_[current_];
            rule.inputs.push_back(plan.image);
            settings.push_back(SettingsFor(line_, plan, services_, rule));
            quiet_[current_] = settings.back().quiet;
            verbose_[current_] = settings.back().verbose;
            if (current_ == 0) continue;
            if (auto difference =
                    SharedSetDifference(settings.back(), settings.front(), plans_.front().image)) {
                throw ImageFailure{plan.image, *difference +
                                                   ": the images of a shared tile set must "
                                                   "agree on the options that decide its format"};
            }
        }
        current_ = 0;
        LoadPaletteFile(settings.front(), rule, services_);

        std::vector<Image> images;
        images.reserve(plans_.size());
        for (current_ = 0; current_ < plans_.size(); ++current_) {
            const std::vector<std::uint8_t> file = services_.inputs.Read(plans_[current_].image);
            images.push_back(services_.steps.read(file, warnings_[current_]));
        }
        current_ = plans_.size();

        std::vector<SharedImage> shared;
        for (std::size_t k = 0; k < plans_.size(); ++k) {
            shared.push_back({plans_[k].symbol, &images[k]});
        }
        // The conversion starts each image's list afresh; the readers'
        // warnings come first.
        std::vector<Warnings> conversionWarnings;
        ConvertedAsset asset;
        try {
            asset = services_.steps.convertShared(*line_.shared, shared,
                                                  settings.front().conversion, conversionWarnings);
        } catch (...) {
            KeepWarnings(conversionWarnings);
            throw;
        }
        KeepWarnings(conversionWarnings);

        bool verbose = false;
        for (const ImageSettings& image : settings) verbose = verbose || image.verbose;
        ImageSettings reported = settings.front();
        reported.verbose = verbose;
        ReportPaletteBanks(asset, reported, Base(), services_);
        const std::vector<OutputFile> outputs =
            services_.steps.write(asset, Base(), settings.front().format);
        ReplaceOutputs(outputs, verbose, services_);
        for (const OutputFile& output : outputs) rule.outputs.push_back(output.path);
        return rule;
    }

    void KeepWarnings(std::vector<Warnings>& conversionWarnings) {
        for (std::size_t k = 0; k < conversionWarnings.size() && k < warnings_.size(); ++k) {
            warnings_[k].insert(warnings_[k].end(), conversionWarnings[k].begin(),
                                conversionWarnings[k].end());
        }
    }

    const CommandLine& line_;
    const std::vector<ImagePlan>& plans_;
    RunServices services_;
    std::vector<Warnings> warnings_;
    std::vector<bool> quiet_;
    std::vector<bool> verbose_;
    std::size_t current_ = 0;
};

// All images of --shared-palette NAME: each converts into its own outputs
// against one palette made from all their colours, written once as NAME.*.
// The palette depends on every image, so the call converts or fails as a
// whole: every output is prepared before the first is put in place.
class SharedPaletteRun {
  public:
    SharedPaletteRun(const CommandLine& line, const std::vector<ImagePlan>& plans, std::string base,
                     RunServices services)
        : line_(line),
          plans_(plans),
          base_(std::move(base)),
          services_(services),
          warnings_(plans.size()),
          quiet_(plans.size(), line.imageOptions.quiet),
          verbose_(plans.size(), line.imageOptions.verbose) {}

    std::optional<DepfileRule> Convert() {
        std::optional<ImageFailure> failure;
        std::optional<DepfileRule> rule;
        const auto subject = [&] {
            return current_ < plans_.size() ? plans_[current_].image : base_;
        };
        try {
            rule = ConvertAndReplace();
        } catch (const ImageFailure& caught) {
            failure = caught;
        } catch (const SharedImageError& error) {
            const std::size_t image = error.image() < plans_.size() ? error.image() : current_;
            failure = ImageFailure{Where(plans_[image].image, error.pixel()), error.what()};
        } catch (const ConversionError& error) {
            failure = ImageFailure{Where(subject(), error.pixel()), error.what()};
        } catch (const FileError& error) {
            failure = ImageFailure{error.path(), error.what()};
        } catch (const std::bad_alloc&) {
            failure = ImageFailure{subject(), "not enough memory to convert this image"};
        } catch (const std::exception& error) {
            failure = ImageFailure{subject(), error.what()};
        }
        for (std::size_t k = 0; k < plans_.size(); ++k) {
            if (!quiet_[k]) ReportWarnings(plans_[k].image, warnings_[k], verbose_[k], services_);
        }
        if (failure) {
            services_.err << kProgram << failure->where << ": " << failure->message << '\n';
        }
        services_.err.flush();
        return rule;
    }

  private:
    DepfileRule ConvertAndReplace() {
        DepfileRule rule;
        std::vector<ImageSettings> settings;
        for (current_ = 0; current_ < plans_.size(); ++current_) {
            const ImagePlan& plan = plans_[current_];
            rule.inputs.push_back(plan.image);
            settings.push_back(SettingsFor(line_, plan, services_, rule));
            quiet_[current_] = settings.back().quiet;
            verbose_[current_] = settings.back().verbose;
            if (current_ == 0) continue;
            if (auto difference = SharedPaletteDifference(settings.back(), settings.front(),
                                                          plans_.front().image)) {
                throw ImageFailure{plan.image, *difference +
                                                   ": the images of a shared palette must "
                                                   "agree on the options that decide it"};
            }
        }

        std::vector<Image> images;
        images.reserve(plans_.size());
        for (current_ = 0; current_ < plans_.size(); ++current_) {
            const std::vector<std::uint8_t> file = services_.inputs.Read(plans_[current_].image);
            images.push_back(services_.steps.read(file, warnings_[current_]));
        }
        current_ = plans_.size();

        std::vector<PaletteSharer> sharers;
        for (std::size_t k = 0; k < plans_.size(); ++k) {
            sharers.push_back({&images[k], &settings[k].conversion});
        }
        std::vector<Warnings> paletteWarnings;
        SharedPalette shared;
        try {
            shared = services_.steps.sharePalette(*line_.sharedPalette, sharers, paletteWarnings);
        } catch (...) {
            KeepWarnings(paletteWarnings);
            throw;
        }
        KeepWarnings(paletteWarnings);

        bool verbose = false;
        std::vector<OutputFile> outputs;
        for (current_ = 0; current_ < plans_.size(); ++current_) {
            ImageSettings& image = settings[current_];
            verbose = verbose || image.verbose;
            image.conversion.palette = shared.palette;
            image.conversion.writePalette = false;
            const ConvertedAsset asset =
                services_.steps.convert(images[current_], image.conversion, warnings_[current_]);
            for (OutputFile& output :
                 services_.steps.write(asset, plans_[current_].base, image.format)) {
                outputs.push_back(std::move(output));
            }
        }
        current_ = plans_.size();
        ImageSettings reported = settings.front();
        reported.verbose = verbose;
        ReportPaletteBanks(shared.asset, reported, base_, services_);
        for (OutputFile& output :
             services_.steps.write(shared.asset, base_, settings.front().format)) {
            outputs.push_back(std::move(output));
        }
        ReplaceOutputs(outputs, verbose, services_);
        for (const OutputFile& output : outputs) rule.outputs.push_back(output.path);
        return rule;
    }

    void KeepWarnings(std::vector<Warnings>& more) {
        for (std::size_t k = 0; k < more.size() && k < warnings_.size(); ++k) {
            warnings_[k].insert(warnings_[k].end(), more[k].begin(), more[k].end());
        }
    }

    const CommandLine& line_;
    const std::vector<ImagePlan>& plans_;
    std::string base_;
    RunServices services_;
    std::vector<Warnings> warnings_;
    std::vector<bool> quiet_;
    std::vector<bool> verbose_;
    std::size_t current_ = 0;
};

// The images of a shared set write one set of outputs, NAME.* in the output
// directory; each image's map and defines are named after its symbol, so two
// images of one symbol are a usage error, as their names would clash.
std::vector<ImagePlan> PlanSharedImages(const CommandLine& line) {
    const std::string base = DefaultOutputBase(*line.shared, line.outputDirectory.value_or(""));
    std::vector<ImagePlan> plans;
    std::map<std::string, std::string> imageBySymbol;
    for (const std::string& image : line.images) {
        ImagePlan plan{image, base, SymbolFromFileName(image)};
        const auto [known, added] = imageBySymbol.emplace(plan.symbol, image);
        if (!added) {
            throw UsageError(known->second + " and " + image + " would both be named " +
                             plan.symbol + " in the shared tile set " + *line.shared +
                             "; rename one");
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

std::string SharedPaletteBase(const CommandLine& line) {
    return DefaultOutputBase(*line.sharedPalette, line.outputDirectory.value_or(""));
}

// The outputs' base and the symbol of each image; two images that would
// write the same outputs are a usage error, as the second would silently
// replace the first's.
std::vector<ImagePlan> PlanImages(const CommandLine& line) {
    if (line.shared) return PlanSharedImages(line);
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
    if (line.sharedPalette) {
        const std::string base = SharedPaletteBase(line);
        if (const auto known = imageByBase.find(base); known != imageByBase.end()) {
            throw UsageError(known->second + " and the shared palette " + *line.sharedPalette +
                             " would both write " + base + ".*; choose another NAME");
        }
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
    if (line.sharedPalette) {
        std::optional<DepfileRule> rule =
            SharedPaletteRun(line, plans, SharedPaletteBase(line), services).Convert();
        allConverted = rule.has_value();
        if (rule) rules.push_back(std::move(*rule));
    } else if (line.shared) {
        std::optional<DepfileRule> rule = SharedRun(line, plans, services).Convert();
        allConverted = rule.has_value();
        if (rule) rules.push_back(std::move(*rule));
    } else {
        for (const ImagePlan& plan : plans) {
            std::optional<DepfileRule> rule = ImageRun(line, plan, services).Convert();
            allConverted = allConverted && rule.has_value();
            if (rule) rules.push_back(std::move(*rule));
        }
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
