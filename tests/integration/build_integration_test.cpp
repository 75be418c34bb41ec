// Game builds that use the installed tree: the CMake package with both
// generators and the Make include, each run on a terminal as a user runs it,
// where a converter that waited for a key would hang the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "integration_support.h"
#include "pcx_encode.h"
#include "run_program.h"

namespace {

using integration::Count;
using integration::Installed;
using integration::ModifiedTime;
using integration::ReferenceHeader;
using integration::RunDetached;
using integration::RunOnTerminal;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace fs = std::filesystem;

// A text the converters print on standard output during every conversion;
// a successful build must not show it.
constexpr const char* kConverterChatter = "bits_per_pixel";

// 12 x 8 pixels: not whole 8 x 8 tiles across, which lumitile warns about.
std::string OddSizedPicture() {
    pcxtools::Picture picture;
    picture.width = 12;
    picture.height = 8;
    picture.pixels.assign(12 * 8, 7);
    return pcxtools::EncodePcx(picture);
}

// Writes a picture file that is not a PCX image at all.
void WriteBrokenImage(const std::string& path) {
    WriteFileBytes(path, "not a picture");
}

struct HeaderCase {
    std::string header;  // relative to the build directory
    std::string program;
    std::string name;  // the bare file name the program gets
    bool fix;
    std::string identifier;  // the data array the header must define
};

// What example_cmake/CMakeLists.txt asks for.
const std::vector<HeaderCase> kCMakeHeaders = {
    {.header = "gen/ship.h",
     .program = "lumicast",
     .name = "ship.h",
     .fix = false,
     .identifier = "const u16 shipData[] = {"},
    {.header = "gen/ship_tiles.h",
     .program = "lumitile",
     .name = "ship_tiles.h",
     .fix = false,
     .identifier = "const u16 ship_tilesData[] = {"},
    {.header = "fixed/sprite.h",
     .program = "lumicast",
     .name = "sprite.h",
     .fix = true,
     .identifier = "const u16 spriteData[] = {"},
    {.header = "fixed/tiles.h",
     .program = "lumitile",
     .name = "tiles.h",
     .fix = true,
     .identifier = "const u16 tilesData[] = {"},
};

void ExpectHeaders(const std::string& buildDir, const std::vector<HeaderCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string header = ReadFileBytes(buildDir + "/" + c.header);
        EXPECT_EQ(header, ReferenceHeader(c.program, integration::SampleImage(), c.name, c.fix));
        EXPECT_NE(header.find(c.identifier), std::string::npos);
        if (c.fix) {
            EXPECT_EQ(header.rfind("// " + c.name + "\r\n", 0), 0u);
        }
    }
}

std::string ShownLine(const std::string& image, const std::string& header) {
    return "lumi: " + image + " -> " + header;
}

class CMakeExample : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        const std::string tool = GetParam() == "Ninja" ? LUMI_NINJA : LUMI_MAKE;
        if (tool.empty()) GTEST_SKIP() << "no build tool for " << GetParam();
        source_ = dir_ / "src";
        build_ = dir_ / "build";
        integration::CopyExample("example_cmake", source_);
        fs::create_directories(source_ + "/art");
        fs::copy_file(integration::SampleImage(), source_ + "/ship.pcx");
        fs::copy_file(integration::SampleImage(), source_ + "/art/ship.pcx");
    }

    void Configure(const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {
            "-S", source_, "-B", build_, "-G", GetParam(), "-DCMAKE_PREFIX_PATH=" + prefix_};
        args.insert(args.end(), options.begin(), options.end());
        auto configure = RunDetached(LUMI_CMAKE, args);
        ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
        // The package must be found in the installed tree, not elsewhere.
        EXPECT_NE(ReadFileBytes(build_ + "/CMakeCache.txt")
                      .find("lumi_DIR:PATH=" + prefix_ + "/lib/cmake/lumi"),
                  std::string::npos);
    }

    // Builds against a copy of the installed tree of this test's own, whose
    // programs it may touch without disturbing the other tests.
    void UseOwnInstalledCopy() {
        prefix_ = dir_ / "installed";
        fs::copy(Installed(""), prefix_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    integration::TerminalRun BuildOnTerminal(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--build", build_};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunOnTerminal(LUMI_CMAKE, args, dir_.path(), std::chrono::seconds(60));
    }

    ScratchDir dir_;
    std::string source_;
    std::string build_;
    std::string prefix_ = integration::Installed("").substr(0, Installed("").size() - 1);
};

TEST_P(CMakeExample, HeadersAreRemadeWhenAProgramChanges) {
    UseOwnInstalledCopy();
    Configure();
    auto first = BuildOnTerminal();
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    // A new lumitile remakes the headers lumitile wrote; a new amendo those it fixed.
    integration::Touch(prefix_ + "/bin/lumitile");
    auto tiles = BuildOnTerminal();
    ASSERT_EQ(tiles.exitStatus, 0) << tiles.output;
    EXPECT_EQ(Count(tiles.output, ShownLine("ship.pcx", "gen/ship_tiles.h")), 1) << tiles.output;
    EXPECT_EQ(Count(tiles.output, ShownLine(source_ + "/art/ship.pcx", "fixed/tiles.h")), 1)
        << tiles.output;
    EXPECT_EQ(Count(tiles.output, "lumi:"), 2) << tiles.output;
    integration::Touch(prefix_ + "/bin/amendo");
    auto fixed = BuildOnTerminal();
    ASSERT_EQ(fixed.exitStatus, 0) << fixed.output;
    EXPECT_EQ(Count(fixed.output, "lumi:"), 2) << fixed.output;
    EXPECT_EQ(Count(fixed.output, ShownLine("art/ship.pcx", build_ + "/fixed/sprite.h")), 1)
        << fixed.output;
}

TEST_P(CMakeExample, FailedFixRemovesTheHeaderAndFailsEveryTime) {
    // amendo refuses a file-name part shorter than 3 characters, after
    // lumicast has written the header.
    WriteFileBytes(source_ + "/CMakeLists.txt",
                   ReadFileBytes(source_ + "/CMakeLists.txt") +
                       "lumi_add_header(OUTPUT gen/ab IMAGE ship.pcx FIX)\n"
                       "add_custom_target(short ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/gen/ab)\n");
    Configure();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto build = RunDetached(LUMI_CMAKE, {"--build", build_, "--target", "short"});
        const std::string shown = build.out + build.err;
        EXPECT_NE(build.exitStatus, 0) << shown;
        EXPECT_NE(shown.find("lumi: ship.pcx -> gen/ab failed: amendo ended with status"),
                  std::string::npos)
            << shown;
        EXPECT_FALSE(testsupport::FileExists(build_ + "/gen/ab"));
    }
}

TEST_P(CMakeExample, BuildsTheHeadersOnceAndAgainWhenTheImageChanges) {
    Configure();

    auto first = BuildOnTerminal();
    ASSERT_TRUE(first.finished) << "the build did not end; a converter waited for a key?\n"
                                << first.output;
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_EQ(Count(first.output, ShownLine("ship.pcx", "gen/ship.h")), 1) << first.output;
    EXPECT_EQ(Count(first.output, ShownLine("ship.pcx", "gen/ship_tiles.h")), 1);
    EXPECT_EQ(Count(first.output, ShownLine("art/ship.pcx", build_ + "/fixed/sprite.h")), 1);
    EXPECT_EQ(Count(first.output, ShownLine(source_ + "/art/ship.pcx", "fixed/tiles.h")), 1);
    EXPECT_EQ(Count(first.output, kConverterChatter), 0) << first.output;
    ExpectHeaders(build_, kCMakeHeaders);

    // The headers compile into the game.
    auto game = RunDetached(build_ + "/example", {});
    EXPECT_EQ(game.exitStatus, 0);
    EXPECT_EQ(game.out.rfind("64 32 ", 0), 0u) << game.out;

    std::vector<long long> built;
    for (const auto& c : kCMakeHeaders) built.push_back(ModifiedTime(build_ + "/" + c.header));

    auto second = BuildOnTerminal();
    ASSERT_TRUE(second.finished) << second.output;
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(Count(second.output, "lumi:"), 0) << second.output;
    for (std::size_t i = 0; i < kCMakeHeaders.size(); ++i)
        EXPECT_EQ(ModifiedTime(build_ + "/" + kCMakeHeaders[i].header), built[i])
            << kCMakeHeaders[i].header;

    // art/ship.pcx feeds the two headers in fixed/, ship.pcx the two in gen/.
    integration::Touch(source_ + "/art/ship.pcx");
    auto third = BuildOnTerminal();
    ASSERT_TRUE(third.finished) << third.output;
    EXPECT_EQ(third.exitStatus, 0) << third.output;
    EXPECT_EQ(Count(third.output, "lumi:"), 2) << third.output;
    EXPECT_EQ(Count(third.output, ShownLine("art/ship.pcx", build_ + "/fixed/sprite.h")), 1)
        << third.output;
    EXPECT_EQ(Count(third.output, ShownLine(source_ + "/art/ship.pcx", "fixed/tiles.h")), 1)
        << third.output;
    for (std::size_t i = 0; i < kCMakeHeaders.size(); ++i) {
        const bool fromArt = kCMakeHeaders[i].header.rfind("fixed/", 0) == 0;
        const long long now = ModifiedTime(build_ + "/" + kCMakeHeaders[i].header);
        if (fromArt) {
            EXPECT_GT(now, built[i]) << kCMakeHeaders[i].header;
        } else {
            EXPECT_EQ(now, built[i]) << kCMakeHeaders[i].header;
        }
    }
    ExpectHeaders(build_, kCMakeHeaders);
}

TEST_P(CMakeExample, FailedConversionShowsWhatTheConverterSaidAndFailsEveryTime) {
    WriteBrokenImage(source_ + "/broken.pcx");
    Configure({"-DEXAMPLE_BROKEN=ON"});

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto build = RunDetached(LUMI_CMAKE, {"--build", build_, "--target", "broken"});
        const std::string shown = build.out + build.err;
        EXPECT_NE(build.exitStatus, 0) << shown;
        EXPECT_EQ(Count(shown, "failed to open pcx file"), 1) << shown;
        EXPECT_EQ(Count(shown, kConverterChatter), 1) << shown;
        EXPECT_NE(
            shown.find("lumi: broken.pcx -> gen/broken.h failed: lumicast ended with status 1"),
            std::string::npos)
            << shown;
        EXPECT_FALSE(testsupport::FileExists(build_ + "/gen/broken.h"));
    }
}

TEST_P(CMakeExample, WarningsOfASuccessfulConversionAreShown) {
    WriteFileBytes(source_ + "/odd.pcx", OddSizedPicture());
    WriteFileBytes(
        source_ + "/CMakeLists.txt",
        ReadFileBytes(source_ + "/CMakeLists.txt") +
            "lumi_add_header(OUTPUT gen/odd.h IMAGE odd.pcx TILES)\n"
            "add_custom_target(odd ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/gen/odd.h)\n");
    Configure();

    auto build = RunDetached(LUMI_CMAKE, {"--build", build_, "--target", "odd"});
    const std::string shown = build.out + build.err;
    EXPECT_EQ(build.exitStatus, 0) << shown;
    EXPECT_EQ(Count(shown, ShownLine("odd.pcx", "gen/odd.h")), 1) << shown;
    EXPECT_EQ(Count(shown, "lumitile: warning: "), 1) << shown;
    EXPECT_EQ(Count(shown, kConverterChatter), 0) << shown;
    EXPECT_TRUE(testsupport::FileExists(build_ + "/gen/odd.h"));
}

INSTANTIATE_TEST_SUITE_P(Generators, CMakeExample,
                         ::testing::Values(std::string("Ninja"), std::string("Unix Makefiles")),
                         [](const auto& info) {
                             return info.param == "Ninja" ? std::string("Ninja")
                                                          : std::string("UnixMakefiles");
                         });

TEST(LumiAddHeader, RefusesCallsItCannotServe) {
    struct Case {
        std::string call;
        std::string message;
    };
    const Case cases[] = {
        {.call = "lumi_add_header(IMAGE ship.pcx)",
         .message = "both OUTPUT <header> and IMAGE <pcx> are needed"},
        {.call = "lumi_add_header(OUTPUT ship.h IMAGE ship.pcx ROWS)",
         .message = "unknown arguments: ROWS"},
        // A failed run removes the header, which must never be the image.
        {.call = "lumi_add_header(OUTPUT ${CMAKE_CURRENT_SOURCE_DIR}/ship.pcx IMAGE ship.pcx)",
         .message = "is the image itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ScratchDir dir;
        WriteFileBytes(dir / "CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.16)\nproject(refused NONE)\n"
                       "find_package(lumi REQUIRED)\n" +
                           c.call + "\n");
        auto configure = RunDetached(LUMI_CMAKE, {"-S", dir.path(), "-B", dir / "build",
                                                  "-DCMAKE_PREFIX_PATH=" + Installed("")});
        EXPECT_NE(configure.exitStatus, 0);
        EXPECT_NE(configure.err.find("lumi_add_header: "), std::string::npos) << configure.err;
        EXPECT_NE(configure.err.find(c.message), std::string::npos) << configure.err;
    }
}

class MakeExample : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(LUMI_MAKE).empty()) GTEST_SKIP() << "make is not installed";
        integration::CopyExample("example_make", dir_.path() + "/game");
        game_ = dir_ / "game";
        fs::copy_file(integration::SampleImage(), game_ + "/ship.pcx");
    }

    testsupport::ProgramResult Make(const std::vector<std::string>& targets) {
        std::vector<std::string> args = {"LUMI_MK=" + Installed("share/lumi/lumi.mk")};
        args.insert(args.end(), targets.begin(), targets.end());
        return RunDetached(LUMI_MAKE, args, game_);
    }

    integration::TerminalRun MakeOnTerminal() {
        return RunOnTerminal(LUMI_MAKE, {"-j", "LUMI_MK=" + Installed("share/lumi/lumi.mk")}, game_,
                             std::chrono::seconds(30));
    }

    ScratchDir dir_;
    std::string game_;
};

TEST_F(MakeExample, MakeJOnATerminalBuildsWithoutStoppingForAKey) {
    auto first = MakeOnTerminal();
    ASSERT_TRUE(first.finished) << "make -j did not end; a converter waited for a key?\n"
                                << first.output;
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_EQ(Count(first.output, ShownLine("ship.pcx", "gen/ship.h")), 1) << first.output;
    EXPECT_EQ(Count(first.output, ShownLine("ship.pcx", "gen/tiles.h")), 1) << first.output;
    EXPECT_EQ(Count(first.output, kConverterChatter), 0) << first.output;
    ExpectHeaders(game_, {
                             {.header = "gen/ship.h",
                              .program = "lumicast",
                              .name = "ship.h",
                              .fix = true,
                              .identifier = "const u16 shipData[] = {"},
                             {.header = "gen/tiles.h",
                              .program = "lumitile",
                              .name = "tiles.h",
                              .fix = false,
                              .identifier = "const u16 tilesData[] = {"},
                         });
    auto game = RunDetached(game_ + "/example", {});
    EXPECT_EQ(game.out.rfind("64 32 ", 0), 0u) << game.out;

    const long long built = ModifiedTime(game_ + "/gen/ship.h");
    auto second = MakeOnTerminal();
    ASSERT_TRUE(second.finished) << second.output;
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(Count(second.output, "lumi:"), 0) << second.output;
    EXPECT_EQ(ModifiedTime(game_ + "/gen/ship.h"), built);

    integration::Touch(game_ + "/ship.pcx");
    auto third = MakeOnTerminal();
    ASSERT_TRUE(third.finished) << third.output;
    EXPECT_EQ(third.exitStatus, 0) << third.output;
    EXPECT_EQ(Count(third.output, "lumi:"), 2) << third.output;
    EXPECT_GT(ModifiedTime(game_ + "/gen/ship.h"), built);
}

TEST_F(MakeExample, FailuresShowEverythingCapturedLeaveNoHeaderAndFailAgain) {
    WriteBrokenImage(game_ + "/broken.pcx");
    struct Case {
        std::string target;
        std::string said;  // what the failing program printed
        std::string failed;
    };
    const Case cases[] = {
        {.target = "gen/broken.h",
         .said = "failed to open pcx file",
         .failed = "lumi: broken.pcx -> gen/broken.h failed: lumicast ended with status 1"},
        // amendo refuses names shorter than three characters, after the
        // conversion has already written the header.
        {.target = "gen/ab",
         .said = "Illegal function call",
         .failed = "lumi: ship.pcx -> gen/ab failed: amendo ended with status 1"},
    };
    for (const auto& c : cases) {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(c.target + " attempt " + std::to_string(attempt));
            auto make = Make({c.target});
            const std::string shown = make.out + make.err;
            EXPECT_EQ(make.exitStatus, 2) << shown;
            EXPECT_EQ(Count(shown, c.said), 1) << shown;
            EXPECT_EQ(Count(shown, c.failed), 1) << shown;
            EXPECT_FALSE(testsupport::FileExists(game_ + "/" + c.target));
        }
    }
}

TEST_F(MakeExample, WarningsOfASuccessfulConversionAreShown) {
    WriteFileBytes(game_ + "/odd.pcx", OddSizedPicture());
    auto make = Make({"gen/odd.h"});
    const std::string shown = make.out + make.err;
    EXPECT_EQ(make.exitStatus, 0) << shown;
    EXPECT_EQ(Count(make.out, ShownLine("odd.pcx", "gen/odd.h")), 1) << shown;
    EXPECT_EQ(Count(make.err, "lumitile: warning: "), 1) << shown;
    EXPECT_EQ(Count(shown, kConverterChatter), 0) << shown;
    EXPECT_TRUE(testsupport::FileExists(game_ + "/gen/odd.h"));
}

TEST(ProjectWithoutGoogleTest, ConfiguresAndBuildsTheProgramsWithANotice) {
    if (std::string(LUMI_NINJA).empty()) GTEST_SKIP() << "ninja is not installed";
    ScratchDir dir;
    auto configure = RunDetached(LUMI_CMAKE, {"-S", LUMI_PROJECT_DIR, "-B", dir.path(), "-G",
                                              "Ninja", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"});
    ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    EXPECT_NE(configure.err.find("GoogleTest not found: the tests are off"), std::string::npos)
        << configure.err;
    auto build = RunDetached(LUMI_CMAKE, {"--build", dir.path(), "-j", "3"});
    ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;
    for (const char* program : {"lumicast", "lumitile", "amendo"})
        EXPECT_TRUE(testsupport::FileExists(dir / ("bin/" + std::string(program)))) << program;
    for (const char* testProgram :
         {"converter_unit_tests", "fixer_unit_tests", "integration_tests"})
        EXPECT_FALSE(testsupport::FileExists(dir / ("bin/" + std::string(testProgram))))
            << testProgram;
}

}  // namespace
