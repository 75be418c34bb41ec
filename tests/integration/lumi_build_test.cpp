// Game builds that convert pictures with lumi: the CMake function with both
// generators and the Make rules, with the host compiler and the ARM cross
// compiler, option files beside the pictures, and rebuilds that do only what
// a changed input needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "integration_support.h"
#include "run_program.h"

namespace {

using integration::Count;
using integration::Installed;
using integration::ModifiedTime;
using integration::RunDetached;
using integration::RunOnTerminal;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace fs = std::filesystem;

const std::string kArmCompiler = "arm-none-eabi-gcc";

bool HaveProgram(const std::string& name) {
    return RunDetached("/bin/sh", {"-c", "command -v " + name}).exitStatus == 0;
}

unsigned long Sum(const std::string& bytes) {
    unsigned long sum = 0;
    for (unsigned char b : bytes) sum = sum * 31u + b;
    return sum;
}

// What main.c prints, worked out from the raw blocks that lumi writes when run
// by hand with `--format bin` and the same options.
std::string ExpectedGameOutput(const std::string& art) {
    ScratchDir dir;
    auto run = RunDetached(Installed("bin/lumi"),
                           {"--format", "bin", "--output-dir", dir.path(), "--", art + "/ship.png",
                            art + "/sky.pcx"});
    if (run.exitStatus != 0) return "lumi failed: " + run.err;
    const std::string header = ReadFileBytes(dir / "ship.h");
    auto define = [&](const std::string& name) {
        const auto at = header.find("#define " + name + " ");
        return at == std::string::npos ? std::string("?")
                                       : header.substr(at + 9 + name.size(),
                                                       header.find('\n', at) - at - 9 - name.size());
    };
    return define("shipWidth") + " " + define("shipHeight") + " " +
           std::to_string(Sum(ReadFileBytes(dir / "ship.img.bin"))) + " " +
           std::to_string(Sum(ReadFileBytes(dir / "ship.pal.bin"))) + " " +
           std::to_string(Sum(ReadFileBytes(dir / "sky.img.bin"))) + " " +
           std::to_string(Sum(ReadFileBytes(dir / "sky.pal.bin"))) + "\n";
}

// The pictures of the examples: the bundled sample as a PNG and as a PCX, the
// PNG converted to tiles by its option file.
void PutArt(const std::string& art) {
    fs::create_directories(art);
    fs::copy_file(std::string(LUMI_PROJECT_DIR) + "/samples/ship.png", art + "/ship.png");
    fs::copy_file(std::string(LUMI_PROJECT_DIR) + "/samples/ship.pcx", art + "/sky.pcx");
    WriteFileBytes(art + "/ship.lumi", "--tiles  # 8x8 tiles for a background\n");
}

std::string FindFile(const std::string& under, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(under))
        if (entry.path().filename() == name) return entry.path();
    return "";
}

void SetLaterTime(const std::string& path) {
    // Far enough ahead that every file system's time stamps tell it apart.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
}

// One build system driving the example: CMake with a generator, or Make.
class LumiExample : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (!testsupport::FileExists(Installed("bin/lumi"))) GTEST_SKIP() << "no lumi installed";
        const std::string tool = GetParam() == "Ninja" ? LUMI_NINJA : LUMI_MAKE;
        if (tool.empty()) GTEST_SKIP() << "no build tool for " << GetParam();
        source_ = dir_ / "src";
        build_ = IsMake() ? source_ : dir_ / "build";
        integration::CopyExample(IsMake() ? "example_lumi_make" : "example_lumi_cmake", source_);
        PutArt(source_ + "/art");
    }

    bool IsMake() const { return GetParam() == "Make"; }

    void Configure(const std::vector<std::string>& options = {}) {
        if (IsMake()) return;
        std::vector<std::string> args = {"-S", source_, "-B", build_, "-G", GetParam(),
                                         "-DCMAKE_PREFIX_PATH=" + Installed("")};
        args.insert(args.end(), options.begin(), options.end());
        auto configure = RunDetached(LUMI_CMAKE, args);
        ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    }

    integration::TerminalRun Build(const std::vector<std::string>& makeVariables = {}) {
        if (IsMake()) {
            std::vector<std::string> args = {"-C", source_,
                                             "LUMI_MK=" + Installed("share/lumi/lumi.mk")};
            args.insert(args.end(), makeVariables.begin(), makeVariables.end());
            return RunOnTerminal(LUMI_MAKE, args, source_);
        }
        return RunOnTerminal(LUMI_CMAKE, {"--build", build_}, dir_.path());
    }

    // How many conversions a build's output shows.
    int Conversions(const std::string& output, const std::string& image) const {
        return IsMake() ? Count(output, "-- 'art/" + image + "'")
                        : Count(output, "Converting art/" + image);
    }

    ScratchDir dir_;
    std::string source_;
    std::string build_;
};

TEST_P(LumiExample, BuildsTheGameAndRebuildsOnlyWhatChanged) {
    Configure();
    auto first = Build();
    ASSERT_TRUE(first.finished) << first.output;
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    auto game = RunDetached(build_ + "/game", {});
    EXPECT_EQ(game.out, ExpectedGameOutput(source_ + "/art"));
    EXPECT_EQ(game.out.rfind("64 32 ", 0), 0u) << game.out;

    const std::string shipObject = FindFile(build_, IsMake() ? "ship.o" : "ship.c.o");
    ASSERT_FALSE(shipObject.empty());
    const long long shipBuilt = ModifiedTime(shipObject);

    auto second = Build();
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(Conversions(second.output, "ship.png"), 0) << second.output;

    // A touched picture is converted again, but its unchanged outputs keep
    // their time, so nothing is compiled again.
    SetLaterTime(source_ + "/art/ship.png");
    auto touched = Build();
    EXPECT_EQ(touched.exitStatus, 0) << touched.output;
    EXPECT_EQ(Conversions(touched.output, "ship.png"), 1) << touched.output;
    EXPECT_EQ(ModifiedTime(shipObject), shipBuilt);

    // Changing the option file, and adding one, convert that picture again.
    WriteFileBytes(source_ + "/art/ship.lumi", "--tiles --transparent 3\n");
    SetLaterTime(source_ + "/art/ship.lumi");
    WriteFileBytes(source_ + "/art/sky.lumi", "--transparent 2\n");
    SetLaterTime(source_ + "/art/sky.lumi");
    auto changed = Build();
    ASSERT_EQ(changed.exitStatus, 0) << changed.output;
    EXPECT_EQ(Conversions(changed.output, "ship.png"), 1) << changed.output;
    EXPECT_EQ(Conversions(changed.output, "sky.pcx"), 1) << changed.output;
    auto regame = RunDetached(build_ + "/game", {});
    EXPECT_EQ(regame.out, ExpectedGameOutput(source_ + "/art"));
    EXPECT_NE(regame.out, game.out);
}

TEST_P(LumiExample, BuildsWithTheArmCompiler) {
    if (!HaveProgram(kArmCompiler)) GTEST_SKIP() << "no " << kArmCompiler;
    const std::string flags = "-mcpu=arm7tdmi -mthumb -O2 -Wall -Wextra -Wpedantic -Werror";
    integration::TerminalRun build;
    if (IsMake()) {
        build = Build({"objects", "CC=" + kArmCompiler, "CFLAGS=" + flags});
    } else {
        Configure({"-DCMAKE_SYSTEM_NAME=Generic", "-DCMAKE_C_COMPILER=" + kArmCompiler,
                   "-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY", "-DCMAKE_C_FLAGS=" + flags});
        build = Build();
    }
    ASSERT_EQ(build.exitStatus, 0) << build.output;
    const std::string object = FindFile(build_, IsMake() ? "ship.o" : "ship.c.o");
    ASSERT_FALSE(object.empty());
    auto symbols = RunDetached("arm-none-eabi-nm", {object});
    EXPECT_NE(symbols.out.find(" R shipTiles"), std::string::npos) << symbols.out;
    EXPECT_NE(symbols.out.find(" R shipPal"), std::string::npos) << symbols.out;
}

INSTANTIATE_TEST_SUITE_P(BuildSystems, LumiExample,
                         ::testing::Values(std::string("Ninja"), std::string("Unix Makefiles"),
                                           std::string("Make")),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
