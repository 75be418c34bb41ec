// Arbitrary bytes through the PNG reader and libspng.
#include "reader_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 24) {
        const auto field = [&](std::size_t at) {
            return std::uint64_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 |
                   data[at + 3];
        };
        if (field(16) * field(20) > reader_fuzz::kMaxPixels) return -1;
    }
    return reader_fuzz::ReadAndCheck(lumi::ReadPng, {data, size});
}
