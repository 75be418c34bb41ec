// Arbitrary bytes as a PCX file, converted into both header layouts in memory.
// Besides memory errors, it checks what every header must be: CR LF line
// ends, the final "};", and one data entry per pixel word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "header_writer.h"
#include "pcx_reader.h"
#include "tile_order.h"

namespace {

// Keeps each run fast; larger sizes take the same paths.
constexpr std::int64_t kMaxPixels = 1 << 16;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::size_t CountOf(const std::string& text, const std::string& what, std::size_t from,
                    std::size_t to) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what, from); at < to; at = text.find(what, at + 1)) ++n;
    return n;
}

void CheckHeader(const std::string& header, const converters::ImageRecord& image, bool complete) {
    Check(header.size() >= 2 && header.compare(header.size() - 2, 2, "};") == 0);
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == '\n') Check(i > 0 && header[i - 1] == '\r');
        if (header[i] == '\r') Check(i + 1 < header.size() && header[i + 1] == '\n');
    }
    const std::size_t data = header.find("Data[] = {");
    const std::size_t palette = header.find("Palette[] = {", data);
    Check(data != std::string::npos && palette != std::string::npos);
    const std::int64_t words = complete ? image.PixelCount() / 2 : 0;
    Check(CountOf(header, " 0x", data, palette) == static_cast<std::size_t>(words));
    Check(CountOf(header, " 0x", palette, header.size()) == 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 12) {
        const auto field = [&](std::size_t at) {
            return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
        };
        const std::int64_t pixels =
            std::int64_t{std::int16_t(field(8) + 1)} * std::int16_t(field(10) + 1);
        if (pixels > kMaxPixels) return -1;
    }
    converters::MemoryPcxInput input({data, size});
    converters::ImageRecord image;
    converters::PaletteTable palette;
    const converters::PcxReadReport report = converters::DecodePcxImage(input, image, palette);
    // Every problem is one line of text.
    for (const std::string& problem : report.headerProblems)
        Check(!problem.empty() && problem.find('\n') == std::string::npos);
    if (report.result != converters::PcxReadResult::Success) return 0;
    for (bool tiled : {false, true}) {
        converters::StringSink sink;
        if (tiled) {
            const auto tiles = converters::StartTileOrder(image);
            Check(tiles != nullptr);
            converters::WriteImageHeader(sink, "pic", image.width, image.height, *tiles, palette);
        } else {
            converters::WriteImageHeader(sink, "pic", image.width, image.height, image.pixels.get(),
                                         palette);
        }
        CheckHeader(sink.bytes, image, true);
    }
    return 0;
}
