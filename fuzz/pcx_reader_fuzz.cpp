// Arbitrary bytes through lumi's PCX reader.
#include "reader_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 12) {
        const auto field = [&](std::size_t at) { return data[at] | data[at + 1] << 8; };
        const std::int64_t width = field(8) - field(4) + 1, height = field(10) - field(6) + 1;
        if (width > 0 && height > 0 &&
            width * height > static_cast<std::int64_t>(reader_fuzz::kMaxPixels))
            return -1;
    }
    return reader_fuzz::ReadAndCheck(lumi::ReadPcx, {data, size});
}
