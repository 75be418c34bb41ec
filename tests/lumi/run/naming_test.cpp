#include "lumi/run/naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lumi/writers/output_files.h"

namespace lumi::run {
namespace {

struct PathCase {
    std::string path;
    std::string stem;
    std::string optionFile;
    std::string symbol;
};

TEST(DefaultNames, StemOptionFileAndSymbolOfAnImagePath) {
    const PathCase cases[] = {
        {"art/ship.png", "ship", "art/ship.lumi", "ship"},
        {"ship.png", "ship", "ship.lumi", "ship"},
        {"./ship.png", "ship", "./ship.lumi", "ship"},
        {"/abs/dir/ship.PNG", "ship", "/abs/dir/ship.lumi", "ship"},
        {"art/ship", "ship", "art/ship.lumi", "ship"},
        // A dot in a directory name is no extension.
        {"v1.2/ship", "ship", "v1.2/ship.lumi", "ship"},
        {"v1.2/ship.bmp", "ship", "v1.2/ship.lumi", "ship"},
        // Only the last extension goes.
        {"ship.tar.png", "ship.tar", "ship.tar.lumi", "ship_tar"},
        // A leading dot starts no extension.
        {".png", ".png", ".png.lumi", "_png"},
        {"art/.hidden.png", ".hidden", "art/.hidden.lumi", "_hidden"},
        {"my-ship.png", "my-ship", "my-ship.lumi", "my_ship"},
        {"ship v2.pcx", "ship v2", "ship v2.lumi", "ship_v2"},
        {"1up.png", "1up", "1up.lumi", "_1up"},
        {"9.png", "9", "9.lumi", "_9"},
        {"_ok_9.png", "_ok_9", "_ok_9.lumi", "_ok_9"},
        // Every byte of a UTF-8 letter is replaced.
        {"h\xC3\xA9ros.png", "h\xC3\xA9ros", "h\xC3\xA9ros.lumi", "h__ros"},
#ifdef _WIN32
        {"art\\ship.png", "ship", "art\\ship.lumi", "ship"},
        {"C:\\a.b\\ship", "ship", "C:\\a.b\\ship.lumi", "ship"},
#else
        // A backslash is an ordinary byte of a POSIX file name.
        {"art\\ship.png", "art\\ship", "art\\ship.lumi", "art_ship"},
#endif
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StemOf(c.path), c.stem);
        EXPECT_EQ(OptionFilePathFor(c.path), std::optional<std::string>(c.optionFile));
        EXPECT_EQ(SymbolFromFileName(c.path), c.symbol);
        EXPECT_TRUE(IsCIdentifier(SymbolFromFileName(c.path)));
    }
}

// No option file where its name is the image's own or too long to exist: a
// 251-byte stem makes a 256-byte option file name, one byte past the limit.
TEST(DefaultNames, NoOptionFileForAnOptionFileOrANameTooLongToExist) {
    const std::string stem251(251, 's');
    EXPECT_EQ(OptionFilePathFor("art/ship.lumi"), std::nullopt);
    EXPECT_EQ(OptionFilePathFor("art/" + stem251 + ".png"), std::nullopt);
    EXPECT_EQ(OptionFilePathFor(stem251 + "ab"), std::nullopt);
    // 250 bytes give 255, which may exist; the directory does not count.
    const std::string stem250(250, 's');
    EXPECT_EQ(OptionFilePathFor(stem251 + "/" + stem250 + ".png"),
              std::optional<std::string>(stem251 + "/" + stem250 + ".lumi"));
#ifdef _WIN32
    // Windows counts UTF-16 units: 125 two-byte letters are 125 units.
    std::string letters;
    for (int i = 0; i < 125; ++i) letters += "\xC3\xA9";
    EXPECT_EQ(OptionFilePathFor(letters + ".png"), std::optional<std::string>(letters + ".lumi"));
#endif
}

TEST(DefaultNames, OutputBaseIsTheStemInTheOutputDirectory) {
    struct Case {
        std::string image;
        std::string directory;
        std::string base;
    } const cases[] = {
        {"art/ship.png", "", "ship"},
        {"art/ship.png", ".", "ship"},
        {"art/ship.png", "build", "build/ship"},
        {"art/ship.png", "build/", "build/ship"},
        {"ship.tar.png", "out/gfx", "out/gfx/ship.tar"},
        {"ship.png", "/tmp/out", "/tmp/out/ship"},
        {"ship.png", "/", "/ship"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image + " in " + c.directory);
        EXPECT_EQ(DefaultOutputBase(c.image, c.directory), c.base);
    }
}

TEST(DefaultNames, PathsAnOptionFileNamesAreTakenFromItsDirectory) {
    struct Case {
        std::string optionFile;
        std::string path;
        std::string opened;
    } const cases[] = {
        {"art/ship.lumi", "ship.gpl", "art/ship.gpl"},
        {"art/ship.lumi", "../pal/game.act", "art/../pal/game.act"},
        {"ship.lumi", "pal/game.pal", "pal/game.pal"},
        {"/work/art/ship.lumi", "p.png", "/work/art/p.png"},
        {"art/ship.lumi", "/usr/share/p.gpl", "/usr/share/p.gpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optionFile + " names " + c.path);
        EXPECT_EQ(PathBeside(c.optionFile, c.path), c.opened);
    }
}

}  // namespace
}  // namespace lumi::run
