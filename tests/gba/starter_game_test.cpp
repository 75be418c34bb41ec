// The starter game (examples/game) as a user builds it: copied out of the
// source tree, built with Debian's ARM tool chain against the installed lumi,
// once with its CMake project and once per compression with its Makefile, and
// its ROM run in the mGBA emulator core. Every frame must show the art: the
// background from the top-left corner and the ship in the middle of the
// screen in one of its frames, the frames taking turns in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator_frame.h"
#include "game_art.h"
#include "run_program.h"

namespace gbatest {
namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;

// The game's project copied as a user copies the installed folder.
std::string CopyGame(const ScratchDir& dir) {
    const std::string game = dir / "game";
    fs::copy(std::string(LUMI_INSTALLED) + "/share/lumi/examples/game", game,
             fs::copy_options::recursive);
    return game;
}

// A build step that ends well and without a warning from the compiler or
// the linker: the project's code and lumi's outputs build clean.
testing::AssertionResult Runs(const std::string& program, const std::vector<std::string>& args,
                              const std::string& dir) {
    testsupport::ProgramRun run;
    run.program = program;
    run.args = args;
    run.workDir = dir;
    run.timeout = std::chrono::seconds(120);
    const ProgramResult result = testsupport::RunProgram(run);
    const std::string output = result.out + result.err;
    if (result.exitStatus == 0 && output.find("warning") == std::string::npos)
        return testing::AssertionSuccess();
    std::string command = program;
    for (const std::string& arg : args) command += " " + arg;
    return testing::AssertionFailure()
           << command << "\nended with status " << result.exitStatus << ":\n"
           << output;
}

std::vector<std::uint8_t> ReadRom(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::uint16_t PaletteColour(const pcxtools::Picture& picture, int index) {
    const auto channel = [&](int k) { return picture.palette[3 * index + k] >> 3; };
    return static_cast<std::uint16_t>(channel(0) | channel(1) << 5 | channel(2) << 10);
}

// What the screen shows with the ship in frame `shipFrame`.
Frame ExpectedScreen(int shipFrame) {
    const pcxtools::Picture background = GameBackground();
    const pcxtools::Picture ship = GameShip();
    Frame frame;
    for (unsigned y = 0; y < kScreenHeight; ++y)
        for (unsigned x = 0; x < kScreenWidth; ++x)
            frame.pixels.push_back(
                PaletteColour(background, background.pixels[y * background.width + x]));
    const int left = (kScreenWidth - kShipFrameWidth) / 2;
    const int top = (kScreenHeight - kShipFrameHeight) / 2;
    const int sheetX = shipFrame % (ship.width / kShipFrameWidth) * kShipFrameWidth;
    const int sheetY = shipFrame / (ship.width / kShipFrameWidth) * kShipFrameHeight;
    for (int y = 0; y < kShipFrameHeight; ++y)
        for (int x = 0; x < kShipFrameWidth; ++x) {
            const int index = ship.pixels[(sheetY + y) * ship.width + sheetX + x];
            if (index != 0)
                frame.pixels[(top + y) * kScreenWidth + left + x] = PaletteColour(ship, index);
        }
    return frame;
}

// The ship frame that `shown` is the screen of, if any.
std::optional<int> ShipFrameShown(const Frame& shown, const std::vector<Frame>& screens) {
    for (std::size_t k = 0; k < screens.size(); ++k)
        if (screens[k].pixels == shown.pixels) return static_cast<int>(k);
    return std::nullopt;
}

std::string Differences(const Frame& expected, const Frame& shown) {
    std::ostringstream text;
    std::size_t count = 0;
    for (unsigned y = 0; y < kScreenHeight; ++y)
        for (unsigned x = 0; x < kScreenWidth; ++x)
            if (expected.at(x, y) != shown.at(x, y) && ++count <= 8)
                text << "\n  at " << x << "," << y << ": expected 0x" << std::hex
                     << expected.at(x, y) << ", shown 0x" << shown.at(x, y) << std::dec;
    return std::to_string(count) +
           " pixels differ from the ship's first frame; the first:" + text.str();
}

// The cartridge header the BIOS checks: the fixed byte and the complement.
testing::AssertionResult HasAValidHeader(const std::vector<std::uint8_t>& rom) {
    if (rom.size() < 0xC0) return testing::AssertionFailure() << "the ROM has no header";
    unsigned sum = 0;
    for (std::size_t k = 0xA0; k <= 0xBC; ++k) sum += rom[k];
    if (rom[0xB2] != 0x96) return testing::AssertionFailure() << "no fixed value 0x96 at 0xB2";
    if (((sum + rom[0xBD] + 0x19) & 0xFF) != 0)
        return testing::AssertionFailure() << "the header's complement at 0xBD is wrong";
    return testing::AssertionSuccess();
}

// Runs the ROM for 100 frames (three rounds of the four ship frames). Once
// its set-up is done, within the first ten frames, every frame must be the
// art with one ship frame, each followed by itself or the next.
void ExpectShowsTheArt(const std::vector<std::uint8_t>& rom) {
    EXPECT_TRUE(HasAValidHeader(rom));
    const EmulatorFrames run = RunFrames(rom, 100);
    std::vector<Frame> screens;
    for (int k = 0; k < 4; ++k) screens.push_back(ExpectedScreen(k));
    std::size_t start = 0;
    while (start < 10 && !ShipFrameShown(run.frames[start], screens)) ++start;
    ASSERT_LT(start, 10u) << "no frame shows the art; " << Differences(screens[0], run.frames[9])
                          << "\nemulator messages:\n"
                          << run.log;
    std::vector<int> seen(4, 0);
    int previous = *ShipFrameShown(run.frames[start], screens);
    for (std::size_t f = start; f < run.frames.size(); ++f) {
        const std::optional<int> shown = ShipFrameShown(run.frames[f], screens);
        ASSERT_TRUE(shown) << "frame " << f << " shows something else; "
                           << Differences(screens[previous], run.frames[f]);
        ASSERT_TRUE(*shown == previous || *shown == (previous + 1) % 4)
            << "frame " << f << " shows ship frame " << *shown << " after " << previous;
        previous = *shown;
        ++seen[*shown];
    }
    for (int k = 0; k < 4; ++k) EXPECT_GT(seen[k], 0) << "ship frame " << k << " never shown";
}

std::string DefineLine(const std::string& header, const std::string& name) {
    const std::size_t at = header.find("#define " + name + " ");
    if (at == std::string::npos) return "";
    return header.substr(at, header.find('\n', at) - at);
}

TEST(StarterGame, BuildsWithCMakeAndShowsTheArt) {
    ScratchDir dir;
    const std::string game = CopyGame(dir);
    ASSERT_TRUE(Runs(LUMI_CMAKE,
                     {"-S", game, "-B", game + "/build",
                      "-DCMAKE_TOOLCHAIN_FILE=" + game + "/arm-none-eabi.cmake",
                      std::string("-DCMAKE_PREFIX_PATH=") + LUMI_INSTALLED},
                     dir.path()));
    ASSERT_TRUE(Runs(LUMI_CMAKE, {"--build", game + "/build"}, dir.path()));
    ExpectShowsTheArt(ReadRom(game + "/build/game.gba"));
}

// The art's option files ask for --compress auto; LUMI_FLAGS on the command
// line comes after them and so decides. Each method must reach the screen
// through the BIOS call the headers' Compression defines pick.
TEST(StarterGame, BuildsWithMakeAndShowsTheArtWhateverTheCompression) {
    struct Case {
        const char* flags;
        // The stream types the headers give the background's tiles and map
        // and the ship's tiles; empty for auto's choice, which may differ.
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {"", {}},
        {"--compress=none", {"0x00", "0x00", "0x00"}},
        {"--compress=lz77", {"0x10", "0x10", "0x10"}},
        {"--compress=rle", {"0x30", "0x30", "0x30"}},
        // 4-bit symbols for 4 bpp tiles, 8-bit ones for the map.
        {"--compress=huff", {"0x24", "0x28", "0x24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ScratchDir dir;
        const std::string game = CopyGame(dir);
        ASSERT_TRUE(
            Runs(LUMI_MAKE,
                 {"-C", game, std::string("LUMI_MK=") + LUMI_INSTALLED + "/share/lumi/lumi.mk",
                  std::string("LUMI_FLAGS=") + c.flags},
                 dir.path()));
        const std::string background = ReadFileBytes(game + "/build/graphics/background.h");
        const std::string ship = ReadFileBytes(game + "/build/graphics/ship.h");
        const std::vector<std::pair<const std::string*, std::string>> blocks = {
            {&background, "backgroundTilesCompression"},
            {&background, "backgroundMapCompression"},
            {&ship, "shipTilesCompression"}};
        for (std::size_t b = 0; b < c.types.size(); ++b)
            EXPECT_EQ(DefineLine(*blocks[b].first, blocks[b].second),
                      "#define " + blocks[b].second + " " + c.types[b]);
        EXPECT_EQ(DefineLine(background, "backgroundMapScreenSize"),
                  "#define backgroundMapScreenSize 0");
        EXPECT_EQ(DefineLine(ship, "shipFrames"), "#define shipFrames 4");
        ExpectShowsTheArt(ReadRom(game + "/game.gba"));
    }
}

}  // namespace
}  // namespace gbatest
