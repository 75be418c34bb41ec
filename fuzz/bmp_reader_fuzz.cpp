// Arbitrary bytes through the BMP reader.
#include "reader_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 26) {
        const auto field = [&](std::size_t at) {
            const std::int32_t value =
                static_cast<std::int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                          static_cast<std::uint32_t>(data[at + 3]) << 24);
            return value < 0 ? -std::int64_t{value} : std::int64_t{value};
        };
        const bool core = data[14] == 12 && data[15] == 0;
        const std::int64_t pixels =
            core ? std::int64_t{data[18] | data[19] << 8} * (data[20] | data[21] << 8)
                 : field(18) * field(22);
        if (pixels > static_cast<std::int64_t>(reader_fuzz::kMaxPixels)) return -1;
    }
    return reader_fuzz::ReadAndCheck(lumi::ReadBmp, {data, size});
}
