// Splitting a raw command line the way Windows programs do.
#include "platform/command_line_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using os::SplitCommandLine;

// Code page 932 (Shift JIS): lead bytes 0x81-0x9F and 0xE0-0xFC. Its second
// bytes include 0x5C, the backslash, as in "表" (0x95 0x5C).
bool ShiftJisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool NoLead(unsigned char) {
    return false;
}

struct SplitCase {
    const char* name;
    std::string line;
    std::string program;
    std::vector<std::string> arguments;
    bool shiftJis = false;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheWordsAsTyped) {
    const SplitCase& c = GetParam();
    const auto words = SplitCommandLine(c.line, c.shiftJis ? ShiftJisLead : NoLead);
    EXPECT_EQ(words.program, c.program);
    EXPECT_EQ(words.arguments, c.arguments);
}

const std::string kTable = "\x95\x5C";  // one Shift JIS character

INSTANTIATE_TEST_SUITE_P(
    Rules, Split,
    ::testing::Values(
        // Rule 1: the program name.
        SplitCase{"plain_program_name", "lumicast ship.pcx", "lumicast", {"ship.pcx"}},
        SplitCase{"program_name_alone", "lumicast", "lumicast", {}},
        SplitCase{"empty_line", "", "", {}},
        SplitCase{"quoted_program_name_with_blank",
                  R"("C:\Program Files\lumi\lumicast.exe" a)",
                  R"(C:\Program Files\lumi\lumicast.exe)",
                  {"a"}},
        SplitCase{"program_name_backslashes_before_quote_are_plain",
                  R"("C:\lumi\" a)",
                  R"(C:\lumi\)",
                  {"a"}},
        SplitCase{"unclosed_quote_in_program_name", R"("C:\my lumi)", R"(C:\my lumi)", {}},
        SplitCase{"program_name_ends_at_tab", "lumicast\tship.pcx", "lumicast", {"ship.pcx"}},
        SplitCase{
            "quote_inside_unquoted_program_name", R"(lu"mi cast a)", R"(lu"mi)", {"cast", "a"}},
        SplitCase{
            "word_right_after_quoted_program_name", R"("lumicast"x y)", "lumicast", {"x", "y"}},
        // Rule 2: separators.
        SplitCase{"repeated_blanks", "lumicast   a  \t b   ", "lumicast", {"a", "b"}},
        SplitCase{"blanks_before_first_argument", "lumicast \t\t a", "lumicast", {"a"}},
        // Rule 3: quoted stretches.
        SplitCase{"quoted_blank",
                  R"(lumicast "my ship.pcx" out.h)",
                  "lumicast",
                  {"my ship.pcx", "out.h"}},
        SplitCase{"quotes_in_mid_word",
                  R"(lumicast gfx\"my ship".pcx)",
                  "lumicast",
                  {R"(gfx"my)", "ship.pcx"}},
        SplitCase{"stretch_inside_word", R"(lumicast a"b c"d e)", "lumicast", {"ab cd", "e"}},
        SplitCase{"empty_quotes_are_an_empty_word", R"(lumicast "" b)", "lumicast", {"", "b"}},
        SplitCase{"unclosed_quote_runs_to_the_end", R"(lumicast "a b  )", "lumicast", {"a b  "}},
        SplitCase{"tab_in_quotes", "lumicast \"a\tb\"", "lumicast", {"a\tb"}},
        // Rule 4: two quotes inside a stretch.
        SplitCase{
            "doubled_quote_ends_the_stretch", R"(lumicast "a""b" c)", "lumicast", {R"(a"b c)"}},
        SplitCase{"doubled_quote_then_blank", R"(lumicast "a"" b)", "lumicast", {R"(a")", "b"}},
        SplitCase{"two_quotes_outside_a_stretch", R"(lumicast a""b c)", "lumicast", {"ab", "c"}},
        SplitCase{"three_quotes", R"(lumicast """ a)", "lumicast", {R"(")", "a"}},
        // Rule 5: backslashes before a quote.
        SplitCase{"one_backslash_quote", R"(lumicast a\"b)", "lumicast", {R"(a"b)"}},
        SplitCase{"two_backslashes_quote", R"(lumicast a\\"b c")", "lumicast", {R"(a\b c)"}},
        SplitCase{"three_backslashes_quote", R"(lumicast a\\\"b)", "lumicast", {R"(a\"b)"}},
        SplitCase{"four_backslashes_quote", R"(lumicast a\\\\"b c")", "lumicast", {R"(a\\b c)"}},
        SplitCase{"quoted_directory_ending_in_backslash",
                  R"(lumicast "C:\art\\" b)",
                  "lumicast",
                  {R"(C:\art\)", "b"}},
        SplitCase{"escaped_quote_inside_stretch", R"(lumicast "a \" b")", "lumicast", {R"(a " b)"}},
        SplitCase{"even_backslashes_then_doubled_quote",
                  R"(lumicast "a\\"" b)",
                  "lumicast",
                  {R"(a\")", "b"}},
        // Rule 6: other backslashes.
        SplitCase{"backslashes_in_paths",
                  R"(lumicast art\ship.pcx \\server\share\x.h)",
                  "lumicast",
                  {R"(art\ship.pcx)", R"(\\server\share\x.h)"}},
        SplitCase{"trailing_backslashes", R"(lumicast a\\ b\)", "lumicast", {R"(a\\)", R"(b\)"}},
        // Rule 7: double-byte characters.
        SplitCase{"second_byte_backslash_before_quote",
                  "lumicast \"" + kTable + "\" x",
                  "lumicast",
                  {kTable, "x"},
                  true},
        SplitCase{"second_byte_backslash_in_path",
                  "lumicast " + kTable + "\\" + kTable + ".pcx",
                  "lumicast",
                  {kTable + "\\" + kTable + ".pcx"},
                  true},
        SplitCase{"second_byte_backslash_without_code_page",
                  "lumicast \"" + kTable + "\" x",
                  "lumicast",
                  {"\x95\" x"}},
        SplitCase{"double_byte_program_name",
                  "\"" + kTable + "\\lumicast\" a",
                  kTable + "\\lumicast",
                  {"a"},
                  true},
        SplitCase{"lead_byte_at_the_end", "lumicast a\x95", "lumicast", {"a\x95"}, true},
        // UTF-8 (lumi's line): no byte of a multi-byte character is below
        // 0x80, so the rules see only its ASCII neighbours.
        SplitCase{"utf8_names_intact",
                  "lumi \"\xc3\xa9toile \xe6\x98\x9f.png\" -d \xe6\x98\x9f\\",
                  "lumi",
                  {"\xc3\xa9toile \xe6\x98\x9f.png", "-d", "\xe6\x98\x9f\\"}},
        // Rule 8: wildcards stay.
        SplitCase{"wildcards_unchanged", "lumicast *.pcx ?.h", "lumicast", {"*.pcx", "?.h"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
