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
            LineCase{"LastLineWithoutLineEnd", "abc", {"abc"}},
            LineCase{"CrLfEndsLine", "abc\r\ndef\r\n", {"abc", "def"}},
            LineCase{"FinalCrLfGivesNoExtraLine", "abc\r\n", {"abc"}},
            LineCase{"DoubleFinalCrLfKeepsEmptyLine", "abc\r\n\r\n", {"abc", ""}},
            LineCase{"LoneCrEndsLine", "a\rb", {"a", "b"}},
            LineCase{"TwoCrsGiveEmptyLine", "a\r\rb", {"a", "", "b"}},
            LineCase{"LoneLfEndsLine", "a\nb\nc", {"a", "b", "c"}},
            LineCase{"LfAfterCrLfIsAnEmptyLine", "a\r\n\nb", {"a", "", "b"}},
            LineCase{"LfThenCrAreTwoLineEnds", "a\n\rb\r\n", {"a", "", "b"}},
            LineCase{"LfThenCrLfs", "text\n\r\n\r\n", {"text", "", ""}},
            LineCase{"FinalLfGivesNoExtraLine", "text\n", {"text"}},
            LineCase{"CrCrLfIsAnEmptyLine", "a\r\r\nb", {"a", "", "b"}},
            LineCase{"CrNulLfCountsOnce", "a\r\0\nb"s, {"a", "b"}},
            LineCase{"CrNulsLfCountsOnce", "a\r\0\0\0\nb\r\0\n"s, {"a", "b"}},
            LineCase{"MixedLineEnds", "a\nb\r\nc\rd\n\ne", {"a", "b", "c", "d", "", "e"}},
            LineCase{"NulsAtTheEndAreAbsent", "a\r\n\0\0"s, {"a"}},
            LineCase{"NulsBeforeTheFirstLine", "\0\0a"s, {"a"}},
            LineCase{"LfCrCr", "a\n\r\rb", {"a", "", "", "b"}},
            LineCase{"NulDropped", "a\0b\0\r\n\0"s, {"ab"}},
            LineCase{"NulBetweenLfAndCrIsInvisible", "a\n\0\rb"s, {"a", "", "b"}},
            LineCase{"OnlyNulIsNoData", "\0"s, {}},
            LineCase{"CtrlZEndsData",
                     "ab\r\ncd\x1a"
                     "ef\r\ngh",
                     {"ab", "cd"}},
            LineCase{"CtrlZAtStartMeansNoData",
                     "\x1a"
                     "abc",
                     {}},
            LineCase{"CtrlZRightAfterLineEnd", "ab\r\n\x1a\r\n", {"ab"}},
            LineCase{"LfAfterCtrlZNotConsumed", "ab\r\x1a\n", {"ab"}},
            LineCase{"EmptyLineOnly", "\r\n", {""}},
            LineCase{"OtherControlAndHighBytesStay",
                     "\t\x01\x19\x1b\x0c\x7f\xff\xc3\xa9\r\n",
                     {"\t\x01\x19\x1b\x0c\x7f\xff\xc3\xa9"}},
            LineCase{"SpecialBytesInsideLongRuns",
                     "0123456789abcdefghijklmnopqrst\0uvwxyz0123456789ABCDEFGHIJ\nKLMNOPQRSTU\r\n"
                     "0123456789abcdef\r\n0123456789abcde\r\n"s,
                     {"0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ", "KLMNOPQRSTU",
                      "0123456789abcdef", "0123456789abcde"}},
            LineCase{"LineLongerThanAnyBuffer", kLong + "\r\ny", {kLong, "y"}}),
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
    ::testing::Combine(::testing::Values(WriteCase{"Plain", {"ab", "cd"}, "ab\r\ncd\r\n"},
                                         WriteCase{"EmptyLine", {""}, "\r\n"},
                                         WriteCase{"LineEndBytesInsideStay",
                                                   {"a\n\r", "b\x1a"},
                                                   "a\n\r\r\nb\x1a\r\n"},
                                         WriteCase{"LongLine", {kLong, "z"}, kLong + "\r\nz\r\n"}),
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
