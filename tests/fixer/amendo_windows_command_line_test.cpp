// amendo.exe takes its command tail from the raw command line, as typed: the
// program name ends by the rule of the command line (at its closing quote, or
// at the first blank or tab), and everything after it is split by amendo's
// own rules, where quotes are ordinary characters and nothing is expanded.
// Runs only against a Windows build (LUMI_PROGRAM_RUNNER).
#include <gtest/gtest.h>

#include <string>

#include "amendo_test_support.h"

namespace {

using namespace amendo_test;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

const std::string& kInput = kFiveLineHeader;
const std::string kRewritten =
    "// pic.h\r\n" + kCommentLines2To4CrLf + "#define  pic_WIDTH   8\r\n";
const std::string kInPlaceConsole =
    kShortBanner + FileNameLines("PIC.H", "PIC.H") + "// pic.h\n#define  pic_WIDTH   8\n";

std::string Report(const std::string& message) {
    return "\n" + message + " in module AMENDO   at address ";
}

struct LineCase {
    const char* label;
    std::string line;
    int exitStatus;
    std::string consoleStart;  // the console text begins with this
    std::string after;         // pic.h afterwards; empty: untouched
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.label;
}

class RawCommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RawCommandLineTest, TailIsSplitAsTyped) {
    if (!testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "starts amendo.exe with raw command lines; the Windows build runs it";
    const LineCase& c = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "pic.h", kInput);
    testsupport::ProgramResult result = RunAmendoLine(dir.path(), c.line);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out.substr(0, c.consoleStart.size()), c.consoleStart) << result.out;
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), c.after.empty() ? kInput : c.after);
    if (c.exitStatus == 0) {
        EXPECT_FALSE(FileExists(dir / kTemporaryName));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RawCommandLineTest,
    ::testing::Values(
        LineCase{"PlainName", "amendo pic.h", 0, kInPlaceConsole, kRewritten},
        LineCase{"QuotedProgramNameWithBlanks", "\"C:\\Program Files\\lumi\\amendo.exe\" pic.h", 0,
                 kInPlaceConsole, kRewritten},
        LineCase{"QuotedProgramNameRightBeforeTheTail", "\"amendo.exe\"pic.h", 0, kInPlaceConsole,
                 kRewritten},
        LineCase{"TabEndsTheProgramName", "amendo\tpic.h", 0, kInPlaceConsole, kRewritten},
        LineCase{"LeadingBlanksAreSkipped", "amendo    pic.h", 0, kInPlaceConsole, kRewritten},
        // Three words, the middle one empty: the question, which no key answers here.
        LineCase{"TwoBlanksBetweenNamesGiveAnEmptyWord", "amendo pic.h  new.h", 1,
                 kFullBanner + FileNameLines("PIC.H", "PIC.H") + Warning("PIC.H"), ""},
        // Quotes belong to the name, and Windows allows none in a file name.
        LineCase{"QuotesStayInTheWord", "amendo \"pic.h\"", 1,
                 kShortBanner + FileNameLines("\"PIC.H\"", "\"PIC.H\"") + Report("Bad file name"),
                 ""},
        // Two words, "pic.h and new.h": nothing shown, and the first is refused.
        LineCase{"BlanksInsideQuotesStillSplit", "amendo \"pic.h new.h\"", 1,
                 Report("Bad file name"), ""},
        // No wildcard is expanded before amendo sees it.
        LineCase{"WildcardIsNotExpanded", "amendo p*.h", 1,
                 kShortBanner + FileNameLines("P*.H", "P*.H") + Report("Bad file name"), ""},
        // The names come from the file name PIC.H after the backslash, as for pic.h.
        LineCase{"BackslashesArePathSeparators", "amendo .\\pic.h", 0,
                 kShortBanner + FileNameLines(".\\PIC.H", ".\\PIC.H") +
                     "// pic.h\n#define  pic_WIDTH   8\n",
                 kRewritten}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
