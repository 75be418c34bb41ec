// Taking the command text and splitting it into the at most three words that
// decide what amendo does.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace amendo {

// The program's arguments joined with single blanks, the way a command tail reads.
std::string JoinArguments(std::span<const char* const> arguments);

// What follows the program name in a whole command line, as typed: a program
// name in double quotes runs to the next double quote, any other to the first
// space or tab. The one space or tab that ends the name is left out; every
// blank after it stays, so repeated blanks still give empty words.
std::string_view TailAfterProgramName(std::string_view commandLine);

// The command tail: everything the user typed after the program name. Where
// the system keeps the whole line as typed (`typedLine`), every blank stays
// where the user typed it; where the shell has split it, the arguments are
// joined with single blanks, so repeated blanks are lost.
std::string CommandTail(const std::optional<std::string>& typedLine,
                        std::span<const char* const> arguments);

// Skips leading blanks and ends the text at the first CR or NUL. The text stays
// as typed: the file system gets the names so, and only what is shown is
// upper-cased.
std::string TakeCommandText(std::string_view tail);

// a to z become A to Z; every other byte stays.
std::string UpperCased(std::string_view text);

// What the command text asks for: a rewrite, or one of the two texts that
// exist for people and scripts asking about the program.
enum class Request { Rewrite, Help, Version };

// Help or Version only when the text is exactly --help or --version.
Request RequestIn(std::string_view text);

inline constexpr int kMaxWords = 3;

struct CommandWords {
    std::array<std::string, kMaxWords> slots;
    int count = 0;
};

// Only a blank ends a word, anywhere in the text; a run of blanks yields empty
// words, a blank in the last position belongs to the last word, and words
// after the third are ignored.
CommandWords SplitCommandText(std::string_view text);

// The two file names: word 1 is the input, word 2 the output (the input when
// empty); a third word only selects the dialogue that asks first.
struct FileNames {
    std::string input;
    std::string output;
};

FileNames NamesFromWords(const CommandWords& words);

}  // namespace amendo
