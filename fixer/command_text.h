// Taking the command text and splitting it into the at most three words that
// decide what amendo does.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace amendo {

// The command text in two forms of the same length: as typed (what the file
// system is given) and upper-cased (what is shown and what the rewrite derives
// its texts from). Blanks sit at the same positions in both, so both split alike.
struct CommandText {
    std::string typed;
    std::string upper;
};

// The program's arguments joined with single blanks, the way a command tail reads.
std::string JoinArguments(std::span<const char* const> arguments);

// What follows the program name in a whole command line, as typed: a program
// name in double quotes runs to the next double quote, any other to the first
// space or tab. The one space or tab that ends the name is left out; every
// blank after it stays, so repeated blanks still give empty words.
std::string_view TailAfterProgramName(std::string_view commandLine);

// Skips leading blanks, ends the text at the first CR or NUL and upper-cases a to z.
CommandText TakeCommandText(std::string_view tail);

inline constexpr int kMaxWords = 3;
inline constexpr std::size_t kScanLimit = 100;

struct CommandWords {
    std::array<std::string, kMaxWords> slots;
    int count = 0;
};

// Only a blank ends a word, and only within the first 100 positions; a run of
// blanks yields empty words, and a blank in the last position belongs to the
// last word.
CommandWords SplitCommandText(std::string_view text);

// The two file names: word 1 is the input, word 2 the output (the input when
// empty); a third word only selects the dialogue that asks first.
struct FileNames {
    std::string input;
    std::string output;
};

FileNames NamesFromWords(const CommandWords& words);

}  // namespace amendo
