#include "converter_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "byte_sink.h"
#include "diagnostic.h"
#include "header_file.h"
#include "header_writer.h"
#include "output_names.h"
#include "platform/host_system.h"
#include "platform/input_stream.h"
#include "tile_order.h"

namespace converters {

namespace {

class ImageFileInput : public PcxInput {
  public:
    explicit ImageFileInput(os::InputStream& file) : file_(file) {}
    std::size_t Read(std::uint8_t* into, std::size_t size) override {
        return file_.Read(into, size);
    }
    bool ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) override {
        return file_.ReadFromEnd(fromEnd, into, size);
    }
    bool Failed() const override { return file_.Failed(); }

  private:
    os::InputStream& file_;
};

class HeaderFileSink : public ByteSink {
  public:
    explicit HeaderFileSink(HeaderFile& file) : file_(file) {}
    void Write(const char* data, std::size_t size) override { file_.Write(data, size); }

  private:
    HeaderFile& file_;
};

// Where --help sends the reader: the manual page, or on Windows, which has no
// man reader, the page as text in the release ZIP.
std::string ManualPlace(const std::string& programName) {
    if (os::kSystem == os::System::Windows) return "The manual: man\\" + programName + ".txt\n";
    return "The manual: man " + programName + "\n";
}

void PrintHelp(std::ostream& out, const std::string& programName, PixelOrder order) {
    out << "Usage: " << programName << " IMAGE.pcx [OUTPUT.h]\n"
        << "Turns a 256-colour PCX image into a C header of its pixel words, "
        << (order == PixelOrder::Rows ? "row by row" : "in 8x8 tile order")
        << ", and its palette in 15-bit colour.\n"
        << "  --help     print this text\n"
        << "  --version  print the version\n"
        << ManualPlace(programName) << std::flush;
}

void PrintSizeLines(std::ostream& out, const PcxReadReport& report) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "height           %8i\n"
                  "width            %8i\n"
                  "bits_per_pixel   %8d\n",
                  report.shownHeight, report.shownWidth, report.bitsPerPixel);
    out << text << std::flush;
}

// A name in a diagnostic, as the diagnostics' destination can show it.
std::string Shown(const std::string& name, ConsoleStreams console) {
    return console.diagnosticsOnTerminal ? ShownOnTerminal(name) : name;
}

int Convert(const std::vector<std::string>& args, PixelOrder order, const std::string& programName,
            ConsoleStreams console) {
    if (args.size() != 1 && args.size() != 2) {
        // Both programs have always named LUMICAST here.
        console.out << "Usage:\n" << std::flush << "LUMICAST  filename [outputfile]" << std::flush;
        return kUsage;
    }
    const std::string& imagePath = args[0];
    std::string outputPath;
    if (args.size() == 2) {
        outputPath = args[1];
        console.out << "wtf?" << std::flush;
    } else {
        outputPath = MakeDefaultOutputName(imagePath);
    }

    // A line break in a name would put lines of the path into the header.
    const std::string stem = DeriveIdentifierStem(outputPath);
    if (HoldsControlCharacter(stem)) {
        ReportCause(console.diagnostics, programName, Shown(outputPath, console),
                    "the header name holds a control character");
        return kFailed;
    }
    if (!IsIdentifierStem(stem)) {
        ReportWarning(console.diagnostics, programName,
                      Shown(outputPath, console) + " gives the names " + stem + "_WIDTH, " + stem +
                          "_HEIGHT, " + stem + "Data, " + stem +
                          "Palette, which are not valid C identifiers");
    }

    ImageRecord image;
    PaletteTable palette;
    if (!ReadPcxImage(imagePath, image, palette, console, programName)) {
        console.out << "failed to open pcx file" << std::flush;
        return kFailed;
    }
    if (order == PixelOrder::Tiles && (image.width % 8 != 0 || image.height % 8 != 0)) {
        ReportWarning(console.diagnostics, programName,
                      Shown(imagePath, console) +
                          ": the width or height is not a multiple of 8; pixels outside whole "
                          "tiles are left out");
    }

    // The image file is closed by now, so the output may replace it.
    HeaderFile header;
    if (!header.Open(outputPath)) {
        ReportCause(console.diagnostics, programName, Shown(outputPath, console),
                    header.ErrorText());
        return kFailed;
    }
    std::unique_ptr<TileOrderWords> tiles;
    if (order == PixelOrder::Tiles) {
        tiles = StartTileOrder(image);
        if (!tiles) console.out << "afu" << std::flush;
    }
    HeaderFileSink sink(header);
    if (order == PixelOrder::Rows) {
        WriteImageHeader(sink, stem, image.width, image.height, image.pixels.get(), palette);
    } else if (tiles) {
        WriteImageHeader(sink, stem, image.width, image.height, *tiles, palette);
    } else {
        WriteImageHeader(sink, stem, image.width, image.height, nullptr, palette);
    }
    // Without memory for the tiles the header, with an empty data array, still
    // replaces the output; the run fails all the same.
    if (!header.Commit()) {
        ReportCause(console.diagnostics, programName, Shown(outputPath, console),
                    header.ErrorText());
        return kFailed;
    }
    return order == PixelOrder::Tiles && !tiles ? kFailed : kConverted;
}

}  // namespace

bool ReadPcxImage(const std::string& path, ImageRecord& image, PaletteTable& palette,
                  ConsoleStreams console, const std::string& programName) {
    const std::string shownPath = Shown(path, console);
    os::InputStream file;
    if (!file.Open(path)) {
        console.out << "string" << std::flush << "string" << std::flush;
        ReportCause(console.diagnostics, programName, shownPath, file.ErrorText());
        return false;
    }
    ImageFileInput input(file);
    const PcxReadReport report = DecodePcxImage(input, image, palette);
    const bool closed = file.Close();

    PrintSizeLines(console.out, report);
    for (const std::string& problem : report.headerProblems)
        ReportWarning(console.diagnostics, programName, shownPath + ": " + problem);
    switch (report.streamEnd) {
        case StreamEnd::BeforePalette:
            break;
        case StreamEnd::InPalette:
            ReportWarning(console.diagnostics, programName,
                          shownPath +
                              ": the pixel stream runs into the palette block, whose bytes are "
                              "read as pixels");
            break;
        case StreamEnd::PastFileEnd:
            ReportWarning(console.diagnostics, programName,
                          shownPath +
                              ": the pixel stream runs through the palette block to the end of "
                              "the file: the palette's bytes are read as pixels and the pixels "
                              "after the end are 255");
            break;
    }
    switch (report.result) {
        case PcxReadResult::Success:
            // The image is whole; a failed close only gets its message.
            if (!closed) console.out << "string" << std::flush;
            return true;
        case PcxReadResult::NotPcx256:
            ReportCause(console.diagnostics, programName, shownPath,
                        "not a 256-colour PCX image (" + report.whatItIs + ")");
            return false;
        case PcxReadResult::NegativeSize:
            return false;
        case PcxReadResult::NoMemory:
            // Both sizes have one sign here; a wrapped -32768 is 32768 pixels.
            ReportCause(console.diagnostics, programName, shownPath,
                        "not enough memory for " + std::to_string(std::abs(image.width)) + " x " +
                            std::to_string(std::abs(image.height)) + " pixels");
            return false;
        case PcxReadResult::NoPalette:
            console.out << "string" << std::flush;
            return false;
        case PcxReadResult::ReadError:
            console.out << "string" << std::flush;
            ReportCause(console.diagnostics, programName, shownPath, file.ErrorText());
            return false;
    }
    return false;
}

int RunConverter(const std::vector<std::string>& args, PixelOrder order,
                 const std::string& programName, ConsoleStreams console, void (*waitForKey)()) {
    if (args.size() == 1 && args[0] == "--help") {
        PrintHelp(console.out, programName, order);
        return kConverted;
    }
    if (args.size() == 1 && args[0] == "--version") {
        console.out << programName << ' ' << LUMI_VERSION << '\n' << std::flush;
        return kConverted;
    }
    const int status = Convert(args, order, programName, console);
    waitForKey();
    return status;
}

}  // namespace converters
