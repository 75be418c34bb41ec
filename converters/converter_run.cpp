#include "converter_run.h"

#include <memory>

#include "byte_sink.h"
#include "diagnostic.h"
#include "header_writer.h"
#include "output_names.h"
#include "platform/files.h"
#include "tile_order.h"

namespace converters {

namespace {

class ImageFileInput : public PcxInput {
  public:
    explicit ImageFileInput(ImageFile& file) : file_(file) {}
    std::size_t Read(std::uint8_t* into, std::size_t size) override {
        return file_.Read(into, size);
    }
    bool ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) override {
        return file_.ReadFromEnd(fromEnd, into, size);
    }
    bool Failed() const override { return file_.Failed(); }

  private:
    ImageFile& file_;
};

class HeaderFileSink : public ByteSink {
  public:
    explicit HeaderFileSink(HeaderFile& file) : file_(file) {}
    void Write(const char* data, std::size_t size) override { file_.Write(data, size); }

  private:
    HeaderFile& file_;
};

void PrintHelp(std::ostream& out, const std::string& programName, PixelOrder order) {
    out << "Usage: " << programName << " IMAGE.pcx [OUTPUT.h]\n"
        << "Turns a 256-colour PCX image into a C header of its pixel words, "
        << (order == PixelOrder::Rows ? "row by row" : "in 8x8 tile order")
        << ", and its palette in 15-bit colour.\n"
        << "  --help     print this text\n"
        << "  --version  print the version\n"
        << "The manual: man " << programName << '\n'
        << std::flush;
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
        ReportCause(console.diagnostics, programName, outputPath,
                    "the header name holds a control character");
        return kFailed;
    }
    if (!IsIdentifierStem(stem)) {
        ReportWarning(console.diagnostics, programName,
                      outputPath + " gives the names " + stem + "_WIDTH, " + stem + "_HEIGHT, " +
                          stem + "Data, " + stem + "Palette, which are not valid C identifiers");
    }

    ImageRecord image;
    PaletteTable palette;
    if (ReadPcxImage(imagePath, image, palette, console, programName) != PcxReadResult::Success) {
        console.out << "failed to open pcx file" << std::flush;
        return kFailed;
    }
    if (order == PixelOrder::Tiles && (image.width % 8 != 0 || image.height % 8 != 0)) {
        ReportWarning(console.diagnostics, programName,
                      imagePath +
                          ": the width or height is not a multiple of 8; pixels outside whole "
                          "tiles are left out");
    }

    // The image file is closed by now, so the output may replace it.
    HeaderFile header;
    if (!header.Open(outputPath)) {
        ReportCause(console.diagnostics, programName, outputPath, header.ErrorText());
        return kFailed;
    }
    const std::uint8_t* words = image.pixels.get();
    std::unique_ptr<std::uint8_t[]> tiles;
    if (order == PixelOrder::Tiles) {
        tiles = ReorderIntoTiles(image, console.out);
        words = tiles.get();
    }
    HeaderFileSink sink(header);
    WriteImageHeader(sink, stem, image.width, image.height, words, palette);
    // Without memory for the tiles the header, with an empty data array, still
    // replaces the output; the run fails all the same.
    if (!header.Commit()) {
        ReportCause(console.diagnostics, programName, outputPath, header.ErrorText());
        return kFailed;
    }
    return words ? kConverted : kFailed;
}

}  // namespace

PcxReadResult ReadPcxImage(const std::string& path, ImageRecord& image, PaletteTable& palette,
                           ConsoleStreams console, const std::string& programName) {
    ImageFile file;
    if (!file.Open(path)) {
        console.out << "string" << std::flush << "string" << std::flush;
        ReportCause(console.diagnostics, programName, path, file.ErrorText());
        return PcxReadResult::CannotOpen;
    }
    ImageFileInput input(file);
    const ReaderWarnings warnings{&console.diagnostics, programName + ": warning: " + path + ": "};
    PcxReadResult result = DecodePcxImage(input, image, palette, console.out, warnings);
    const bool closed = file.Close();
    if (result == PcxReadResult::ReadError) {
        ReportCause(console.diagnostics, programName, path, file.ErrorText());
    } else if (result == PcxReadResult::Success && !closed) {
        console.out << "string" << std::flush;
    }
    return result;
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
