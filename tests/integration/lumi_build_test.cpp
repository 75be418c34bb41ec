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

// The first file under `under` named one of `names`.
std::string FindFile(const std::string& under, const std::vector<std::string>& names) {
    for (const auto& entry : fs::recursive_directory_iterator(under))
        for (const std::string& name : names)
            if (entry.path().filename() == name) return entry.path();
    return "";
}

// The object made of ship's converted data: Make's rule, or CMake's (.obj
// for a bare-metal target).
std::string FindShipObject(const std::string& build) {
    return FindFile(build, {"ship.o", "ship.c.o", "ship.c.obj"});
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

    // How many conversions of a picture a build ran: lumi's verbose line for
    // the header, "wrote" or "kept" (the examples pass --verbose).
    static int Conversions(const std::string& output, const std::string& stem) {
        return Count(output, "gfx/" + stem + ".h");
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

    const std::string shipObject = FindShipObject(build_);
    ASSERT_FALSE(shipObject.empty());
    const long long shipBuilt = ModifiedTime(shipObject);

    auto second = Build();
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(Conversions(second.output, "ship"), 0) << second.output;

    // A touched picture is converted again (Make may run the command once for
    // each of its outputs), but its unchanged outputs keep their time, so
    // nothing is compiled again.
    integration::Touch(source_ + "/art/ship.png");
    auto touched = Build();
    EXPECT_EQ(touched.exitStatus, 0) << touched.output;
    EXPECT_GE(Conversions(touched.output, "ship"), 1) << touched.output;
    EXPECT_EQ(Conversions(touched.output, "sky"), 0) << touched.output;
    EXPECT_EQ(ModifiedTime(shipObject), shipBuilt);

    // Changing the option file, and adding one, convert that picture again.
    WriteFileBytes(source_ + "/art/ship.lumi", "--tiles --transparent 3\n");
    WriteFileBytes(source_ + "/art/sky.lumi", "--transparent 2\n");
    auto changed = Build();
    ASSERT_EQ(changed.exitStatus, 0) << changed.output;
    EXPECT_GE(Conversions(changed.output, "ship"), 1) << changed.output;
    EXPECT_GE(Conversions(changed.output, "sky"), 1) << changed.output;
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
    const std::string object = FindShipObject(build_);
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
