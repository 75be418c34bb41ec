#include "converter_run.h"

#include "diagnostic.h"
#include "pcx_reader.h"
#include "platform/files.h"

namespace converters {

std::string MakeDefaultOutputName(std::string_view imagePath) {
    const std::size_t separator = imagePath.find_last_of("/\\");
    const std::size_t componentStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = imagePath.find('.', componentStart);
    return std::string(imagePath.substr(0, dot)) + ".h";
}

namespace {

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

    ImageRecord image;
    PaletteTable palette;
    if (ReadPcxImage(imagePath, image, palette, console.out, console.diagnostics, programName) !=
        PcxReadResult::Success) {
        console.out << "failed to open pcx file" << std::flush;
        return kFailed;
    }

    // The image file is closed by now, so the output may replace it.
    HeaderFile header;
    if (!header.Open(outputPath)) {
        ReportCause(console.diagnostics, programName, outputPath, header.ErrorText());
        return kFailed;
    }
    const bool complete = WriteImageHeader(header, outputPath, image, palette, order, console.out);
    if (!header.Close()) {
        ReportCause(console.diagnostics, programName, outputPath, header.ErrorText());
        return kFailed;
    }
    return complete ? kConverted : kFailed;
}

}  // namespace

int RunConverter(const std::vector<std::string>& args, PixelOrder order,
                 const std::string& programName, ConsoleStreams console, void (*waitForKey)()) {
    const int status = Convert(args, order, programName, console);
    waitForKey();
    return status;
}

}  // namespace converters
