#include "lumi/writers/dependency_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lumi/diagnostics.h"

namespace lumi {
namespace {

TEST(EscapeMakePath, EscapesWhatMakeAndNinjaWouldSplitOrExpand) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"art/ship.png", "art/ship.png"},
        {"my art/ship one.png", "my\\ art/ship\\ one.png"},
        {"ship#2.png", "ship\\#2.png"},
        {"$HOME.png", "$$HOME.png"},
        {"$$", "$$$$"},
        {"C:/art/ship:2.png", "C\\:/art/ship\\:2.png"},
        // Bytes both tools take as they are.
        {"a]b!c(d)e{f}g,h@i+j~k\xC3\xA9.png", "a]b!c(d)e{f}g,h@i+j~k\xC3\xA9.png"},
        {"(ship).png", "(ship).png"},
        {"a[b.png", "a[b.png"},
        {"a]b[c.png", "a]b[c.png"},
        // Backslashes stay as they are unless a blank follows them, where
        // each is doubled and one more escapes the blank.
        {"C:\\art\\ship.png", "C\\:\\art\\ship.png"},
        {"a\\ b", "a\\\\\\ b"},
        {"a\\\\ b", "a\\\\\\\\\\ b"},
    };
    for (const auto& [path, escaped] : cases) EXPECT_EQ(EscapeMakePath(path), escaped) << path;
}

TEST(EscapeMakePath, RefusesWhatNeitherToolCanRead) {
    for (const std::string path : {"", "a\nb", "a\rb", "dir\\",
                                   "a\x01"
                                   "b",
                                   "a\x1B[2Jb", "a\x7F"})
        EXPECT_THROW(EscapeMakePath(path), ConversionError) << path;
}

// What GNU Make or Ninja would read as something else, bare and escaped: the
// message names the path and the character.
TEST(EscapeMakePath, RefusesWhatOneToolReadsAsSomethingElseNamingTheCharacter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a;b.png", "';'"},
        {"a|b.png", "'|'"},
        {"a=b.png", "'='"},
        {"a%b.png", "'%'"},
        {"a*b.png", "'*'"},
        {"a?b.png", "'?'"},
        {"a[b].png", "'[...]'"},
        {"a'b.png", "'''"},
        {"a\"b.png", "'\"'"},
        {"a`b.png", "'`'"},
        {"a&b.png", "'&'"},
        {"a<b.png", "'<'"},
        {"a>b.png", "'>'"},
        {"a^b.png", "'^'"},
        {"a\tb.png", "tab"},
        {"~/ship.png", "'~'"},
        {"lib(ship)", "NAME(MEMBER)"},
        {"a\\#b.png", "'#'"},
        {"a\\:b.png", "':'"},
    };
    for (const auto& [path, named] : cases) {
        try {
            EscapeMakePath(path);
            ADD_FAILURE() << path << " was accepted";
        } catch (const ConversionError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(named), std::string::npos) << message;
        }
    }
}

TEST(DependencyFile, OneRuleAndAnEmptyRuleForEachPrerequisiteAfterTheImage) {
    EXPECT_EQ(FormatDependencyFile({"out/ship.h", "out/ship.c"},
                                   {"art/ship one.png", "art/ship one.lumi"}),
              "out/ship.h out/ship.c: art/ship\\ one.png art/ship\\ one.lumi\n"
              "art/ship\\ one.lumi:\n");
    EXPECT_EQ(FormatDependencyFile({"ship.h"}, {"ship.png"}), "ship.h: ship.png\n");
    EXPECT_EQ(FormatDependencyFile({"ship.h"}, {}), "ship.h:\n");
    EXPECT_THROW(FormatDependencyFile({}, {"ship.png"}), ConversionError);
}

}  // namespace
}  // namespace lumi
