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
        {"tab\there", "tab\\\there"},
        {"ship#2.png", "ship\\#2.png"},
        {"$HOME.png", "$$HOME.png"},
        {"$$", "$$$$"},
        // Backslashes stay as they are unless a blank follows them, where
        // each is doubled and one more escapes the blank.
        {"C:\\art\\ship.png", "C:\\art\\ship.png"},
        {"a\\ b", "a\\\\\\ b"},
        {"a\\\\ b", "a\\\\\\\\\\ b"},
    };
    for (const auto& [path, escaped] : cases) EXPECT_EQ(EscapeMakePath(path), escaped) << path;
}

TEST(EscapeMakePath, RefusesWhatNeitherToolCanRead) {
    for (const std::string path : {"", "a\nb", "a\rb", "dir\\"})
        EXPECT_THROW(EscapeMakePath(path), ConversionError) << path;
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
