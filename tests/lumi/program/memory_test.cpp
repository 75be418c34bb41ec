// How much memory the built lumi holds for a big picture: about one copy of
// the pixels (or of the data made from them, where that is larger) and the
// file, whatever the layout and form; the text of a C source is written in
// pieces, never held whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lumi_program.h"

namespace lumitest {
namespace {

constexpr std::uint32_t kSide = 2048;

// 16 colours; the tiles repeat 300 drawn tiles, so a map reduces them.
std::string LevelPicture(std::uint32_t side) {
    std::vector<Rgb> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back({static_cast<std::uint8_t>(16 * i),
                           static_cast<std::uint8_t>(255 - 8 * i),
                           static_cast<std::uint8_t>(i * 5)});
    std::vector<std::uint8_t> indices(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t design = (x / 8 * 7 + y / 8 * 13) % 300;
            const std::uint32_t value = design * 31 + x % 8 * 3 + y % 8 * (5 + design / 16);
            indices[std::size_t{y} * side + x] = static_cast<std::uint8_t>(value % 16);
        }
    }
    return Bmp8(side, side, palette, indices);
}

struct MemoryCase {
    const char* what;
    std::vector<std::string> args;
    std::size_t dataBytes;  // the largest block lumi makes
};

TEST(Memory, ABigPictureIsHeldAboutOnceWithItsFile) {
    if (testsupport::RunsWindowsPrograms()) GTEST_SKIP() << "the memory is wine's there";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back";
#endif
    ScratchDir dir;
    const std::string big = LevelPicture(kSide);
    WriteFileBytes(dir / "big.bmp", big);
    WriteFileBytes(dir / "small.bmp", LevelPicture(8));
    const std::size_t pixels = std::size_t{kSide} * kSide;
    const MemoryCase cases[] = {
        {"8 bpp bitmap, C", {}, pixels},
        {"8 bpp bitmap, raw", {"-f", "bin"}, pixels},
        {"4 bpp tiles, C", {"--tiles", "--bpp", "4"}, pixels / 2},
        {"4 bpp reduced map, C", {"--map", "--bpp", "4"}, pixels / 32},
        {"4 bpp reduced map, assembler", {"--map", "--bpp", "4", "-f", "asm"}, pixels / 32},
        {"16 bpp bitmap, C", {"--bpp", "16"}, 2 * pixels},
    };
    for (const MemoryCase& c : cases) {
        // The same run on an 8x8 picture: the program's own memory.
        std::vector<std::string> args = c.args;
        args.push_back("small.bmp");
        const ProgramResult small = Lumi(args, dir.path());
        ASSERT_EQ(small.exitStatus, 0) << c.what << ": " << small.err;
        args.back() = "big.bmp";
        const ProgramResult run = Lumi(args, dir.path());
        ASSERT_EQ(run.exitStatus, 0) << c.what << ": " << run.err;
        if (run.peakKib == 0) GTEST_SKIP() << "the system reports no peak memory";
        const long allowed =
            static_cast<long>((big.size() + std::max(pixels, c.dataBytes)) / 1024) + 3 * 1024;
        EXPECT_LE(run.peakKib - small.peakKib, allowed)
            << c.what << ": " << run.peakKib << " KiB at most, " << small.peakKib << " KiB for 8x8";
    }
    // The outputs are whole: the C source ends with its last list.
    const std::string source = ReadFileBytes(dir / "big.c");
    ASSERT_GT(source.size(), 3 * 2 * pixels);
    EXPECT_TRUE(source.ends_with(",\n};\n"));
}

}  // namespace
}  // namespace lumitest
