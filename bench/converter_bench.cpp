// Decoding and writing a 4096 x 4096 image in memory, both pixel orders.
#include <benchmark/benchmark.h>

#include <memory>

#include "big_picture.h"
#include "header_writer.h"
#include "pcx_reader.h"
#include "tile_order.h"

namespace {

const std::string& BigFile() {
    static const std::string file = pcxtools::EncodePcx(BigPicture(4096));
    return file;
}

class CountingSink : public converters::ByteSink {
  public:
    void Write(const char*, std::size_t size) override { bytes += size; }
    std::size_t bytes = 0;
};

void Convert(benchmark::State& state, bool tiled) {
    const std::string& file = BigFile();
    std::size_t written = 0;
    for (auto _ : state) {
        converters::MemoryPcxInput input(
            {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
        converters::ImageRecord image;
        converters::PaletteTable palette;
        converters::DecodePcxImage(input, image, palette);
        CountingSink sink;
        if (tiled) {
            const auto tiles = converters::StartTileOrder(image);
            converters::WriteImageHeader(sink, "ig", image.width, image.height, *tiles, palette);
        } else {
            converters::WriteImageHeader(sink, "ig", image.width, image.height, image.pixels.get(),
                                         palette);
        }
        written = sink.bytes;
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}

void BM_ConvertRows(benchmark::State& state) {
    Convert(state, false);
}
void BM_ConvertTiles(benchmark::State& state) {
    Convert(state, true);
}

BENCHMARK(BM_ConvertRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
