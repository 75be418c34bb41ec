#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files.h"
#include "run_program.h"

namespace amendo {
namespace {

using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

FailureKind OpeningFailure(const std::function<void()>& open) {
    try {
        open();
    } catch (const FatalError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "opening did not fail";
    return FailureKind::Unprintable;
}

TEST(OpeningNamesTest, EmptyAndWildcardNamesFailBeforeTheFileSystemIsAsked) {
    EXPECT_EQ(OpeningFailure([] { InputFile("", {0, 0}); }), FailureKind::BadFileNameOrNumber);
    EXPECT_EQ(OpeningFailure([] {
                  OutputReplacement("", {}, {0, 0});
              }),
              FailureKind::BadFileNameOrNumber);
    EXPECT_EQ(OpeningFailure([] { InputFile("p*.h", {0, 0}); }), FailureKind::BadFileName);
    EXPECT_EQ(OpeningFailure([] {
                  OutputReplacement("p?.h", {}, {0, 0});
              }),
              FailureKind::BadFileName);
}

// Resolving names needs a directory to look into; each test gets its own.
class ResolveNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
        WriteFileBytes(dir / "Pic.H", "x");
        WriteFileBytes(dir / "sub/Tile.h", "x");
    }
    std::string Resolve(const std::string& typed) {
        std::string resolved = os::ResolveName(dir / typed);
        return resolved.substr(dir.path().size() + 1);
    }
    ScratchDir dir;
};

TEST_F(ResolveNameTest, ExactNameWins) {
    WriteFileBytes(dir / "pic.h", "x");
    EXPECT_EQ(Resolve("pic.h"), "pic.h");
    EXPECT_EQ(Resolve("Pic.H"), "Pic.H");
}

TEST_F(ResolveNameTest, OtherLetterCaseFoundInTheSameDirectory) {
    EXPECT_EQ(Resolve("pic.h"), "Pic.H");
    EXPECT_EQ(Resolve("PIC.H"), "Pic.H");
    EXPECT_EQ(Resolve("sub/TILE.H"), "sub/Tile.h");
}

TEST_F(ResolveNameTest, NoMatchKeepsTheTypedName) {
    EXPECT_EQ(Resolve("new.h"), "new.h");
    EXPECT_EQ(Resolve("nodir/pic.h"), "nodir/pic.h");
    EXPECT_EQ(Resolve("pic.hh"), "pic.hh");
}

TEST_F(ResolveNameTest, AmongSeveralSpellingsTheSmallestIsTaken) {
    WriteFileBytes(dir / "pIC.h", "x");
    WriteFileBytes(dir / "PIc.h", "x");
    EXPECT_EQ(Resolve("pic.h"), "PIc.h");
}

}  // namespace
}  // namespace amendo
