#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "amendo_texts.h"
#include "header_rewrite.h"
#include "line_repair.h"

namespace amendo {
namespace {

using namespace std::string_literals;

std::string CommentPass(const std::string& input, const std::string& outputName) {
    MemorySource source(input);
    LineReader reader(source);
    MemorySink sink;
    LineWriter writer(sink);
    RunCommentPass(reader, writer, outputName);
    writer.Flush();
    return sink.bytes();
}

struct CommentPassCase {
    std::string label;
    std::string input;
    std::string temporary;
};

void PrintTo(const CommentPassCase& c, std::ostream* os) {
    *os << c.label;
}

class CommentPassTest : public ::testing::TestWithParam<CommentPassCase> {};

TEST_P(CommentPassTest, ReplacesLinesOneToFourAndCopiesTheRest) {
    EXPECT_EQ(CommentPass(GetParam().input, "PIC.H"), GetParam().temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CommentPassTest,
    ::testing::Values(
        CommentPassCase{.label = "BoxCommentReplaced",
                        .input = "1\r\n2\r\n3\r\n4\r\n#define  ic_WIDTH   5\r\n};",
                        .temporary = "// ic.h\r\n" + amendo_test::kCommentLines2To4CrLf +
                                     "#define  ic_WIDTH   5\r\n};\r\n"},
        CommentPassCase{.label = "ThreeLinesGiveThreeCommentLines",
                        .input = "1\r\n2\r\n3",
                        .temporary = "// ic.h\r\n// by Velmar's LUMICAST program\r\n//\r\n"},
        CommentPassCase{.label = "OneLine", .input = "only", .temporary = "// ic.h\r\n"},
        CommentPassCase{
            .label = "LfOnlyFileKeepsEveryLine",
            .input = "a\nb\nc\nd\ne\nf\n",
            .temporary = "// ic.h\r\n" + amendo_test::kCommentLines2To4CrLf + "e\r\nf\r\n"},
        CommentPassCase{
            .label = "CrOnlyFileKeepsEveryLine",
            .input = "a\rb\rc\rd\re\rf\r",
            .temporary = "// ic.h\r\n" + amendo_test::kCommentLines2To4CrLf + "e\r\nf\r\n"},
        CommentPassCase{
            .label = "MixedLineEndsKeepEveryLine",
            .input = "a\r\nb\nc\rd\n\re\r\0\nf"s,
            .temporary = "// ic.h\r\n" + amendo_test::kCommentLines2To4CrLf + "\r\ne\r\nf\r\n"},
        CommentPassCase{.label = "NothingAfterCtrlZ",
                        .input = "1\r\n2\r\n3\r\n4\r\n5\x1a"
                                 "6\r\n",
                        .temporary = "// ic.h\r\n" + amendo_test::kCommentLines2To4CrLf + "5\r\n"},
        CommentPassCase{
            .label = "FinalLfBecomesCrLf",
            .input = "1\r\n2\r\n3\r\n4\r\ntext\n",
            .temporary = "// ic.h\r\n" + amendo_test::kCommentLines2To4CrLf + "text\r\n"}),
    [](const auto& info) { return info.param.label; });

TEST(CommentPassTest, EveryLineOfALongInputArrives) {
    std::string input;
    const int lineCount = 25000;
    for (int i = 1; i <= lineCount; ++i) input += "line " + std::to_string(i) + "\r\n";
    std::string temporary = CommentPass(input, "PIC.H");
    EXPECT_EQ(temporary.substr(temporary.size() - 12), "line 25000\r\n");
    std::size_t lineEnds = 0;
    for (std::size_t at = temporary.find("\r\n"); at != std::string::npos;
         at = temporary.find("\r\n", at + 2))
        ++lineEnds;
    EXPECT_EQ(lineEnds, static_cast<std::size_t>(lineCount));
}

TEST(CommentPassTest, EmptyInputFailsAtTheFirstLineWritingNothing) {
    MemorySource source("");
    LineReader reader(source);
    MemorySink sink;
    {
        LineWriter writer(sink);
        EXPECT_THROW(RunCommentPass(reader, writer, "PIC.H"), FatalError);
    }
    EXPECT_EQ(sink.bytes(), "");
}

struct RepairPassCase {
    std::string label;
    std::string inputName;
    std::string outputName;
    std::string temporary;
    std::string output;
    std::string console;
};

void PrintTo(const RepairPassCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairPassTest : public ::testing::TestWithParam<RepairPassCase> {};

TEST_P(RepairPassTest, RepairsEveryLineAndShowsTheRepairedOnes) {
    const RepairPassCase& c = GetParam();
    MemorySource source(c.temporary);
    LineReader reader(source);
    MemorySink sink;
    LineWriter writer(sink);
    std::ostringstream console;
    RunRepairPass(reader, writer, SearchKey(c.inputName), RepairPrefix(c.outputName), console);
    writer.Flush();
    EXPECT_EQ(sink.bytes(), c.output);
    EXPECT_EQ(console.str(), c.console);
}

const std::string kSmallTemporary =
    "// ic.h\r\n// ic_WIDTH\r\n// icData\r\n// icPalette\r\n#define  ic_WIDTH   2\r\n"
    "\r\nconst u16 icData[] = {\r\n                    0x0201,};";

INSTANTIATE_TEST_SUITE_P(
    Names, RepairPassTest,
    ::testing::Values(
        RepairPassCase{.label = "SameName",
                       .inputName = "PIC.H",
                       .outputName = "PIC.H",
                       .temporary = kSmallTemporary,
                       .output = "// pic.h\r\n// ic_WIDTH\r\n// icData\r\n// icPalette\r\n"
                                 "#define  pic_WIDTH   2\r\n\r\nconst u16 picData[] = {\r\n"
                                 "                    0x0201,};\r\n",
                       .console = "// pic.h\n#define  pic_WIDTH   2\nconst u16 picData[] = {\n"},
        RepairPassCase{.label = "KeyFromInputPrefixFromOutput",
                       .inputName = "PIC.H",
                       .outputName = "NEW.H",
                       .temporary = kSmallTemporary,
                       .output = "// nec.h\r\n// ic_WIDTH\r\n// icData\r\n// icPalette\r\n"
                                 "#define  nec_WIDTH   2\r\n\r\nconst u16 necData[] = {\r\n"
                                 "                    0x0201,};\r\n",
                       .console = "// nec.h\n#define  nec_WIDTH   2\nconst u16 necData[] = {\n"},
        RepairPassCase{.label = "EmptyKeyRepairsNothing",
                       .inputName = "A.H",
                       .outputName = "A.H",
                       .temporary = kSmallTemporary,
                       .output = kSmallTemporary + "\r\n",
                       .console = ""},
        RepairPassCase{.label = "LfCrIsTwoLineEnds",
                       .inputName = "A.H",
                       .outputName = "A.H",
                       .temporary = "text\n\r\n",
                       .output = "text\r\n\r\n",
                       .console = ""}),
    [](const auto& info) { return info.param.label; });

TEST(ShownOnTerminalTest, ControlBytesBecomeVisible) {
    EXPECT_EQ(ShownOnTerminal("\x1b[2Jab\x01\x1a\x1f\x7f"), "^[[2Jab^A^Z^_^?");
    EXPECT_EQ(ShownOnTerminal("tab\there \x80\xff ~"), "tab\there \x80\xff ~");
    EXPECT_EQ(ShownOnTerminal(""), "");
}

TEST(RepairPassTest, TerminalSeesControlBytesSafelyTheFileUnchanged) {
    const std::string temporary = "// ic.h\r\n2\r\n3\r\n4\r\n\x1b]0;x\x07icData\x7f\r\n";
    for (ConsoleKind kind : {ConsoleKind::Terminal, ConsoleKind::FileOrPipe}) {
        MemorySource source(temporary);
        LineReader reader(source);
        MemorySink sink;
        LineWriter writer(sink);
        std::ostringstream console;
        RunRepairPass(reader, writer, "ic", "pi", console, kind);
        writer.Flush();
        EXPECT_EQ(sink.bytes(), "// pic.h\r\n2\r\n3\r\n4\r\n\x1b]0;x\x07picData\x7f\r\n");
        EXPECT_EQ(console.str(), kind == ConsoleKind::Terminal
                                     ? "// pic.h\n^[]0;x^GpicData^?\n"
                                     : "// pic.h\n\x1b]0;x\x07picData\x7f\n");
    }
}

}  // namespace
}  // namespace amendo
