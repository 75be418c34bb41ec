// The Debian package that CPack makes from the install step: what it holds,
// and that the programs and the Make include work from wherever it is unpacked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integration_support.h"
#include "run_program.h"

namespace {

using integration::RunDetached;
using testsupport::FileExists;
using testsupport::ScratchDir;

namespace fs = std::filesystem;

TEST(DebianPackage, HoldsEverythingInstalledAndRunsFromAnUnpackedRoot) {
    if (std::string(LUMI_DPKG).empty() || std::string(LUMI_DPKG_DEB).empty())
        GTEST_SKIP() << "dpkg is not installed";
    ScratchDir dir;
    auto pack = RunDetached(
        LUMI_CPACK, {"-G", "DEB", "--config", std::string(LUMI_BUILD_DIR) + "/CPackConfig.cmake",
                     "-B", dir.path()});
    ASSERT_EQ(pack.exitStatus, 0) << pack.out << pack.err;
    std::string package;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".deb") package = entry.path().string();
    ASSERT_FALSE(package.empty()) << pack.out;

    auto fields = RunDetached(LUMI_DPKG_DEB, {"--field", package, "Package", "Version"});
    EXPECT_EQ(fields.out, "Package: lumi\nVersion: 1.0.0\n");

    const std::string root = dir / "root";
    auto unpack = RunDetached(LUMI_DPKG, {"-x", package, root});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.err;
    for (const char* file :
         {"usr/bin/lumicast", "usr/bin/lumitile", "usr/bin/amendo", "usr/share/man/man1/lumicast.1",
          "usr/share/man/man1/lumitile.1", "usr/share/man/man1/amendo.1",
          "usr/lib/cmake/lumi/lumiConfig.cmake", "usr/lib/cmake/lumi/lumiConfigVersion.cmake",
          "usr/lib/cmake/lumi/lumiTargets.cmake", "usr/lib/cmake/lumi/lumi_run.cmake",
          "usr/share/lumi/lumi.mk"})
        EXPECT_TRUE(FileExists(root + "/" + file)) << file;

    auto version = RunDetached(root + "/usr/bin/lumicast", {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "lumicast 1.0.0\n");
    EXPECT_EQ(version.err, "");

    // The CMake package names the programs relative to its own place too.
    const std::string source = dir / "cmake_game";
    integration::CopyExample("example_cmake", source);
    fs::create_directories(source + "/art");
    fs::copy_file(integration::SampleImage(), source + "/ship.pcx");
    fs::copy_file(integration::SampleImage(), source + "/art/ship.pcx");
    auto configure = RunDetached(LUMI_CMAKE, {"-S", source, "-B", source + "/build",
                                              "-DCMAKE_PREFIX_PATH=" + root + "/usr"});
    ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    auto build = RunDetached(LUMI_CMAKE, {"--build", source + "/build"});
    EXPECT_EQ(build.exitStatus, 0) << build.out << build.err;
    EXPECT_NE(build.out.find("lumi: ship.pcx -> gen/ship.h"), std::string::npos) << build.out;
    EXPECT_NE(testsupport::ReadFileBytes(source + "/build/CMakeCache.txt")
                  .find("lumi_DIR:PATH=" + root + "/usr/lib/cmake/lumi"),
              std::string::npos);

    // The include finds the programs beside itself, wherever the tree is.
    if (std::string(LUMI_MAKE).empty()) return;
    const std::string game = dir / "game";
    integration::CopyExample("example_make", game);
    fs::copy_file(integration::SampleImage(), game + "/ship.pcx");
    auto make = RunDetached(LUMI_MAKE,
                            {"LUMI_MK=" + root + "/usr/share/lumi/lumi.mk", "gen/tiles.h"}, game);
    EXPECT_EQ(make.exitStatus, 0) << make.out << make.err;
    EXPECT_EQ(make.out, "lumi: ship.pcx -> gen/tiles.h\n");
    EXPECT_EQ(
        testsupport::ReadFileBytes(game + "/gen/tiles.h"),
        integration::ReferenceHeader("lumitile", integration::SampleImage(), "tiles.h", false));
}

}  // namespace
