// Configuring the project where no libspng is to be found: the configure step
// fails and names what to install, unless -DLUMI_PNG=OFF asks for a lumi that
// refuses PNG files, which then builds and reads BMP and PCX as ever.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "integration_support.h"
#include "run_program.h"

namespace {

using integration::RunDetached;
using testsupport::ScratchDir;

// Runs cmake through env with `environment` (env's own arguments).
testsupport::ProgramResult Configure(const ScratchDir& dir, std::vector<std::string> environment,
                                     const std::vector<std::string>& options) {
    std::vector<std::string> args = std::move(environment);
    const std::vector<std::string> cmake = {LUMI_CMAKE, "-S",          LUMI_PROJECT_DIR,
                                            "-B",       dir / "build", "-DLUMI_BUILD_TESTS=OFF"};
    args.insert(args.end(), cmake.begin(), cmake.end());
    args.insert(args.end(), options.begin(), options.end());
    return RunDetached("env", args);
}

// pkg-config looking into an empty directory only finds no libspng, whether
// or not the machine has one.
std::vector<std::string> NoPcFiles(const ScratchDir& dir) {
    return {"PKG_CONFIG_LIBDIR=" + (dir / "no-pc-files")};
}

TEST(PngOption, AMissingLibspngFailsTheConfigureStepNamingWhatToDo) {
    struct Case {
        std::string what;
        bool cross;  // a cross build never takes the build machine's .pc files
        std::string advice;
    };
    const std::vector<Case> cases = {
        {"native", false, "libspng not found (Debian: apt-get install libspng-dev pkg-config)"},
        {"cross, no PKG_CONFIG_LIBDIR", true,
         "libspng not found (set PKG_CONFIG_LIBDIR to the target's pkg-config directory, or "
         "LUMI_SPNG_SOURCE_DIR to a libspng source tree)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        auto configure =
            c.cross ? Configure(dir, {"-u", "PKG_CONFIG_LIBDIR"}, {"-DCMAKE_SYSTEM_NAME=Linux"})
                    : Configure(dir, NoPcFiles(dir), {});
        const std::string shown = integration::Unwrapped(configure.out + configure.err);
        EXPECT_NE(configure.exitStatus, 0) << shown;
        EXPECT_NE(shown.find(c.advice), std::string::npos) << shown;
        EXPECT_NE(shown.find("-DLUMI_PNG=OFF builds a lumi that refuses PNG files"),
                  std::string::npos)
            << shown;
    }
}

TEST(PngOption, LumiPngOffBuildsALumiThatRefusesPngFiles) {
    ScratchDir dir;
    auto configure = Configure(dir, NoPcFiles(dir), {"-DLUMI_PNG=OFF"});
    ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    auto build = RunDetached(LUMI_CMAKE, {"--build", dir / "build", "--target", "lumi", "-j4"});
    ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;

    const std::string lumi = dir / "build/bin/lumi";
    const std::string samples = std::string(LUMI_PROJECT_DIR) + "/samples/";
    auto png = RunDetached(lumi, {"-d", dir / "out", samples + "ship.png"});
    EXPECT_EQ(png.exitStatus, 1);
    EXPECT_EQ(png.err, "lumi: " + samples +
                           "ship.png: this build of lumi reads no PNG files (it was built "
                           "without libspng)\n");
    auto pcx = RunDetached(lumi, {"-d", dir / "out", samples + "ship.pcx"});
    EXPECT_EQ(pcx.exitStatus, 0) << pcx.err;
    EXPECT_TRUE(testsupport::FileExists(dir / "out/ship.h"));
}

}  // namespace
