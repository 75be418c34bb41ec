// The starter game (examples/game) as a user builds it: copied out of the
// source tree, built with Debian's ARM tool chain against the installed lumi,
// once with its CMake project and once per compression with its Makefile, and
// its ROM run in the mGBA emulator core. Every frame must show the art: the
// background scrolling by a pixel a frame, wrapping around, and the ship in
// the middle of the screen in one of its frames, the frames taking turns in
// order; with other art put in, the same code must show that.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator_frame.h"
#include "game_art.h"
#include "png_encode.h"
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

// The pictures a game shows: its background and its ship's sheet of frames,
// frames row-major over the sheet.
struct Art {
    pcxtools::Picture background;
    pcxtools::Picture ship;
    int frameWidth = kShipFrameWidth;
    int frameHeight = kShipFrameHeight;
    int Frames() const { return (ship.width / frameWidth) * (ship.height / frameHeight); }
};

// main.c's screen: the background seen from `scroll` pixels to the right
// (wrapping around it), the ship in the middle in frame `shipFrame`.
Frame ExpectedScreen(const Art& art, int shipFrame, int scroll) {
    const pcxtools::Picture& background = art.background;
    Frame frame;
    for (unsigned y = 0; y < kScreenHeight; ++y)
        for (unsigned x = 0; x < kScreenWidth; ++x) {
            const int bx = static_cast<int>(x + scroll) % background.width;
            frame.pixels.push_back(
                PaletteColour(background, background.pixels[y * background.width + bx]));
        }
    const pcxtools::Picture& ship = art.ship;
    const int left = (kScreenWidth - art.frameWidth) / 2;
    const int top = (kScreenHeight - art.frameHeight) / 2;
    const int columns = ship.width / art.frameWidth;
    const int sheetX = shipFrame % columns * art.frameWidth;
    const int sheetY = shipFrame / columns * art.frameHeight;
    for (int y = 0; y < art.frameHeight; ++y)
        for (int x = 0; x < art.frameWidth; ++x) {
            const int index = ship.pixels[(sheetY + y) * ship.width + sheetX + x];
            if (index != 0)
                frame.pixels[(top + y) * kScreenWidth + left + x] = PaletteColour(ship, index);
        }
    return frame;
}

std::string Differences(const Frame& expected, const Frame& shown) {
    std::ostringstream text;
    std::size_t count = 0;
    for (unsigned y = 0; y < kScreenHeight; ++y)
        for (unsigned x = 0; x < kScreenWidth; ++x)
            if (expected.at(x, y) != shown.at(x, y) && ++count <= 8)
                text << "\n  at " << x << "," << y << ": expected 0x" << std::hex
                     << expected.at(x, y) << ", shown 0x" << shown.at(x, y) << std::dec;
    return std::to_string(count) + " pixels differ; the first:" + text.str();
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

struct Shown {
    int shipFrame = 0;
    int scroll = 0;
};

// The ship frame and scroll that `screen` shows, if it is the art at all.
// The top row has no ship, so it narrows the scrolls down first.
std::optional<Shown> WhatIsShown(const Art& art, const Frame& screen) {
    for (int scroll = 0; scroll < art.background.width; ++scroll) {
        bool topRow = true;
        for (unsigned x = 0; x < kScreenWidth && topRow; ++x)
            topRow = screen.at(x, 0) ==
                     PaletteColour(art.background,
                                   art.background.pixels[(x + scroll) % art.background.width]);
        if (!topRow) continue;
        for (int k = 0; k < art.Frames(); ++k)
            if (ExpectedScreen(art, k, scroll).pixels == screen.pixels) return Shown{k, scroll};
    }
    return std::nullopt;
}

// Runs the ROM for 100 frames (three rounds of the committed ship's four
// frames, at 8 frames each). Once its set-up is done, within the first ten
// frames, every frame must show the art with the view a pixel further right
// than in the frame before (the first two aside) and the ship in the same
// frame as before or the next; every ship frame must show.
void ExpectShowsTheArt(const std::vector<std::uint8_t>& rom, const Art& art) {
    EXPECT_TRUE(HasAValidHeader(rom));
    const EmulatorFrames run = RunFrames(rom, 100);
    std::size_t start = 0;
    std::optional<Shown> shown;
    while (start < 10 && !(shown = WhatIsShown(art, run.frames[start]))) ++start;
    if (!shown) {
        // The nearest of the screens frame 9 could be, for the message.
        Frame nearest = ExpectedScreen(art, 0, 0);
        std::size_t fewest = SIZE_MAX;
        for (int scroll = 0; scroll < 10; ++scroll) {
            const Frame candidate = ExpectedScreen(art, 0, scroll);
            std::size_t differing = 0;
            for (std::size_t p = 0; p < candidate.pixels.size(); ++p)
                differing += candidate.pixels[p] != run.frames[9].pixels[p];
            if (differing < fewest) fewest = differing, nearest = candidate;
        }
        FAIL() << "none of the first ten frames shows the art; frame 9 against the nearest: "
               << Differences(nearest, run.frames[9]) << "\nemulator messages:\n"
               << run.log;
    }
    std::vector<int> seen(static_cast<std::size_t>(art.Frames()), 0);
    ++seen[static_cast<std::size_t>(shown->shipFrame)];
    for (std::size_t f = start + 1; f < run.frames.size(); ++f) {
        // The screen drawn before the game's loop first sets the view may
        // show where that first setting puts it, as the next one does.
        std::vector<int> steps = {1};
        if (f == start + 1 && shown->scroll == 0) steps.push_back(0);
        const int same = shown->shipFrame, next = (same + 1) % art.Frames();
        const Frame& screen = run.frames[f];
        std::optional<Shown> now;
        for (int step : steps)
            for (int k : {same, next}) {
                const int scroll = (shown->scroll + step) % art.background.width;
                if (!now && ExpectedScreen(art, k, scroll).pixels == screen.pixels)
                    now = Shown{k, scroll};
            }
        const int scroll = (shown->scroll + 1) % art.background.width;
        ASSERT_TRUE(now) << "frame " << f << " is not the art scrolled to " << scroll
                         << " with ship frame " << same << " or " << next << ": "
                         << Differences(ExpectedScreen(art, same, scroll), screen);
        shown = now;
        ++seen[static_cast<std::size_t>(shown->shipFrame)];
    }
    for (std::size_t k = 0; k < seen.size(); ++k)
        EXPECT_GT(seen[k], 0) << "ship frame " << k << " never shown";
}

Art CommittedArt() {
    return {GameBackground(), GameShip()};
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
    ExpectShowsTheArt(ReadRom(game + "/build/game.gba"), CommittedArt());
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
        // The map in 8-bit symbols; the 4 bpp tiles in the smaller of 4-bit
        // and 8-bit, which for this drawn art, its colours in runs, is 8-bit.
        {"--compress=huff", {"0x28", "0x28", "0x28"}},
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
        ExpectShowsTheArt(ReadRom(game + "/game.gba"), CommittedArt());
    }
}

// Other art: a background of 512 x 256 pixels, 64 x 32 entries, whose
// right half differs from its left, so that a background of the wrong size
// wraps visibly; a ship of three tall 16 x 32 frames at 8 bpp.
Art OtherArt() {
    Art art;
    const auto palette = [](pcxtools::Picture& p) {
        // 256 distinct 15-bit colours.
        for (int k = 0; k < 256; ++k) {
            p.palette[3 * k] = static_cast<std::uint8_t>((k & 31) << 3);
            p.palette[3 * k + 1] = static_cast<std::uint8_t>((k >> 5) << 5);
            p.palette[3 * k + 2] = static_cast<std::uint8_t>(255 - ((k & 7) << 3));
        }
    };
    pcxtools::Picture& background = art.background;
    background.width = 512;
    background.height = 256;
    palette(background);
    for (int y = 0; y < background.height; ++y)
        for (int x = 0; x < background.width; ++x)
            background.pixels.push_back(static_cast<std::uint8_t>(
                ((x >> 3) * 3 + (y >> 3) * 5 + (x >> 6) * 7 + ((x ^ y) & 1)) % 15 + 1));
    pcxtools::Picture& ship = art.ship;
    art.frameWidth = 16;
    art.frameHeight = 32;
    ship.width = 48;
    ship.height = 32;
    palette(ship);
    for (int y = 0; y < ship.height; ++y)
        for (int x = 0; x < ship.width; ++x) {
            const int frame = x / 16, fx = x % 16;
            // A body 4 to 11 wide, longer in each frame, in colours 20 to 59.
            const bool body = fx >= 4 && fx < 12 && y >= 8 - 2 * frame && y < 24 + 2 * frame;
            ship.pixels.push_back(static_cast<std::uint8_t>(body ? 20 + (fx + y + frame) % 40 : 0));
        }
    return art;
}

// "Copy the folder, put your art in, build": other pictures and options in
// art/, main.c unchanged, and the game shows them, the background in its
// size and the ship in its shape, size, depth and frames.
TEST(StarterGame, ShowsOtherArtWithTheSameCode) {
    ScratchDir dir;
    const std::string game = CopyGame(dir);
    const Art art = OtherArt();
    testsupport::WriteFileBytes(game + "/art/background.png", pcxtools::EncodePng(art.background));
    testsupport::WriteFileBytes(game + "/art/ship.png", pcxtools::EncodePng(art.ship));
    testsupport::WriteFileBytes(
        game + "/art/background.lumi",
        "--tiles --bpp 4 --map --map-layout screenblocks --compress lz77\n");
    testsupport::WriteFileBytes(game + "/art/ship.lumi", "--sprite 16x32 --compress rle\n");
    ASSERT_TRUE(Runs(LUMI_MAKE,
                     {"-C", game, std::string("LUMI_MK=") + LUMI_INSTALLED + "/share/lumi/lumi.mk"},
                     dir.path()));
    const std::string background = ReadFileBytes(game + "/build/graphics/background.h");
    const std::string ship = ReadFileBytes(game + "/build/graphics/ship.h");
    EXPECT_EQ(DefineLine(background, "backgroundMapScreenSize"),
              "#define backgroundMapScreenSize 1");
    for (const char* line : {"#define shipFrames 3", "#define shipObjShape 2",
                             "#define shipObjSize 2", "#define shipFrameLen 512"})
        EXPECT_NE(ship.find(std::string(line) + "\n"), std::string::npos) << line;
    ExpectShowsTheArt(ReadRom(game + "/game.gba"), art);
}

}  // namespace
}  // namespace gbatest
