#include "text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace amendo {
namespace {

using namespace std::string_literals;

struct LineCase {
    std::string label;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.label;
}

// Every case runs with several buffer and chunk sizes, so each line rule is also
// met where a CR, its LF or a Ctrl-Z falls on a buffer boundary.
class ReadTextLineTest
    : public ::testing::TestWithParam<std::tuple<LineCase, std::size_t, std::size_t>> {};

std::vector<std::string> ReadAllLines(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (!AtEndOfText(reader)) {
        ReadTextLine(reader, line);
        lines.push_back(line);
    }
    return lines;
}

TEST_P(ReadTextLineTest, FollowsTheLineRules) {
    const auto& [c, bufferSize, chunk] = GetParam();
    MemorySource source(c.bytes, chunk);
    LineReader reader(source, bufferSize);
    EXPECT_EQ(ReadAllLines(reader), c.lines);
    EXPECT_TRUE(AtEndOfText(reader));
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadTextLineTest,
    ::testing::Combine(
        ::testing::Values(
            LineCase{.label = "LastLineWithoutLineEnd", .bytes = "abc", .lines = {"abc"}},
            LineCase{.label = "CrLfEndsLine", .bytes = "abc\r\ndef\r\n", .lines = {"abc", "def"}},
            LineCase{.label = "FinalCrLfGivesNoExtraLine", .bytes = "abc\r\n", .lines = {"abc"}},
            LineCase{.label = "DoubleFinalCrLfKeepsEmptyLine",
                     .bytes = "abc\r\n\r\n",
                     .lines = {"abc", ""}},
            LineCase{.label = "LoneCrEndsLine", .bytes = "a\rb", .lines = {"a", "b"}},
            LineCase{.label = "TwoCrsGiveEmptyLine", .bytes = "a\r\rb", .lines = {"a", "", "b"}},
            LineCase{.label = "LoneLfEndsLine", .bytes = "a\nb\nc", .lines = {"a", "b", "c"}},
            LineCase{
                .label = "LfAfterCrLfIsAnEmptyLine", .bytes = "a\r\n\nb", .lines = {"a", "", "b"}},
            LineCase{
                .label = "LfThenCrAreTwoLineEnds", .bytes = "a\n\rb\r\n", .lines = {"a", "", "b"}},
            LineCase{.label = "LfThenCrLfs", .bytes = "text\n\r\n\r\n", .lines = {"text", "", ""}},
            LineCase{.label = "FinalLfGivesNoExtraLine", .bytes = "text\n", .lines = {"text"}},
            LineCase{.label = "CrCrLfIsAnEmptyLine", .bytes = "a\r\r\nb", .lines = {"a", "", "b"}},
            LineCase{.label = "CrNulLfCountsOnce", .bytes = "a\r\0\nb"s, .lines = {"a", "b"}},
            LineCase{
                .label = "CrNulsLfCountsOnce", .bytes = "a\r\0\0\0\nb\r\0\n"s, .lines = {"a", "b"}},
            LineCase{.label = "MixedLineEnds",
                     .bytes = "a\nb\r\nc\rd\n\ne",
                     .lines = {"a", "b", "c", "d", "", "e"}},
            LineCase{.label = "NulsAtTheEndAreAbsent", .bytes = "a\r\n\0\0"s, .lines = {"a"}},
            LineCase{.label = "NulsBeforeTheFirstLine", .bytes = "\0\0a"s, .lines = {"a"}},
            LineCase{.label = "LfCrCr", .bytes = "a\n\r\rb", .lines = {"a", "", "", "b"}},
            LineCase{.label = "NulDropped", .bytes = "a\0b\0\r\n\0"s, .lines = {"ab"}},
            LineCase{.label = "NulBetweenLfAndCrIsInvisible",
                     .bytes = "a\n\0\rb"s,
                     .lines = {"a", "", "b"}},
            LineCase{.label = "OnlyNulIsNoData", .bytes = "\0"s, .lines = {}},
            LineCase{.label = "CtrlZEndsData",
                     .bytes = "ab\r\ncd\x1a"
                              "ef\r\ngh",
                     .lines = {"ab", "cd"}},
            LineCase{.label = "CtrlZAtStartMeansNoData",
                     .bytes = "\x1a"
                              "abc",
                     .lines = {}},
            LineCase{.label = "CtrlZRightAfterLineEnd", .bytes = "ab\r\n\x1a\r\n", .lines = {"ab"}},
            LineCase{.label = "LfAfterCtrlZNotConsumed", .bytes = "ab\r\x1a\n", .lines = {"ab"}},
            LineCase{.label = "EmptyLineOnly", .bytes = "\r\n", .lines = {""}},
            LineCase{.label = "OtherControlAndHighBytesStay",
                     .bytes = "\t\x01\x19\x1b\x0c\x7f\xff\xc3\xa9\r\n",
                     .lines = {"\t\x01\x19\x1b\x0c\x7f\xff\xc3\xa9"}},
            LineCase{
                .label = "SpecialBytesInsideLongRuns",
                .bytes =
                    "0123456789abcdefghijklmnopqrst\0uvwxyz0123456789ABCDEFGHIJ\nKLMNOPQRSTU\r\n"
                    "0123456789abcdef\r\n0123456789abcde\r\n"s,
                .lines = {"0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ", "KLMNOPQRSTU",
                          "0123456789abcdef", "0123456789abcde"}},
            // Past the first 16 bytes of a line, where whole blocks are scanned at once.
            LineCase{.label = "CtrlZInsideALongRun",
                     .bytes = "0123456789abcdefghijklmnopq\x1a"
                              "rstuvwxyz0123456789ABCDEFGHIJ\r\nnot data\r\n",
                     .lines = {"0123456789abcdefghijklmnopq"}},
            LineCase{.label = "LineLongerThanAnyBuffer",
                     .bytes = kLong + "\r\ny",
                     .lines = {kLong, "y"}}),
        ::testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{17}, kDefaultBufferSize),
        ::testing::Values(std::size_t{1}, std::size_t{3}, static_cast<std::size_t>(-1))),
    [](const auto& info) {
        return std::get<0>(info.param).label + "_buffer" + std::to_string(std::get<1>(info.param)) +
               "_chunk" +
               (std::get<2>(info.param) == static_cast<std::size_t>(-1)
                    ? std::string("All")
                    : std::to_string(std::get<2>(info.param)));
    });

class ReadPastEndTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadPastEndTest, AskingForALineWithNoDataLeftFails) {
    MemorySource source(GetParam());
    LineReader reader(source);
    std::string line;
    while (!AtEndOfText(reader)) ReadTextLine(reader, line);
    try {
        ReadTextLine(reader, line);
        FAIL() << "no failure";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.kind(), FailureKind::InputPastEndOfFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadPastEndTest,
                         ::testing::Values(""s, "\0"s, "\0\0\x1a"s, "\x1a"s,
                                           "\x1a"
                                           "abc",
                                           "abc", "abc\r\n"));

struct WriteCase {
    std::string label;
    std::vector<std::string> lines;
    std::string bytes;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.label;
}

class WriteTextLineTest : public ::testing::TestWithParam<std::tuple<WriteCase, std::size_t>> {};

TEST_P(WriteTextLineTest, WritesBytesUnchangedThenCrLf) {
    const auto& [c, bufferSize] = GetParam();
    MemorySink sink;
    {
        LineWriter writer(sink, bufferSize);
        for (const auto& line : c.lines) WriteTextLine(writer, line);
        writer.Flush();
    }
    EXPECT_EQ(sink.bytes(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteTextLineTest,
    ::testing::Combine(
        ::testing::Values(
            WriteCase{.label = "Plain", .lines = {"ab", "cd"}, .bytes = "ab\r\ncd\r\n"},
            WriteCase{.label = "EmptyLine", .lines = {""}, .bytes = "\r\n"},
            WriteCase{.label = "LineEndBytesInsideStay",
                      .lines = {"a\n\r", "b\x1a"},
                      .bytes = "a\n\r\r\nb\x1a\r\n"},
            WriteCase{.label = "LongLine", .lines = {kLong, "z"}, .bytes = kLong + "\r\nz\r\n"}),
        ::testing::Values(std::size_t{2}, std::size_t{3}, kDefaultBufferSize)),
    [](const auto& info) {
        return std::get<0>(info.param).label + "_buffer" + std::to_string(std::get<1>(info.param));
    });

TEST(LineWriterTest, BufferedLinesReachTheSinkWhenTheWriterIsDropped) {
    MemorySink sink;
    {
        LineWriter writer(sink);
        WriteTextLine(writer, "kept");
    }
    EXPECT_EQ(sink.bytes(), "kept\r\n");
}

}  // namespace
}  // namespace amendo
