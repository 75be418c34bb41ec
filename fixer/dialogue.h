// What amendo shows before the rewrite, chosen by the number of command words,
// and the overwrite question of the three-word case.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "command_text.h"
#include "shown_text.h"

namespace amendo {

enum class NextStep {
    EndNotEnoughArguments,  // no words: banner and error line, nothing touched
    Rewrite,                // go straight on
    AskFirst,               // ask before overwriting the output
};

// A file name as amendo shows it: upper-cased, and on a terminal with its
// control bytes in their visible form.
std::string ShownName(std::string_view name, ConsoleKind consoleKind);

// Prints the messages of the case for the word count and says what comes next.
// The names are shown as ShownName gives them.
NextStep ShowOpeningMessages(int wordCount, const FileNames& names, std::ostream& console,
                             ConsoleKind consoleKind = ConsoleKind::FileOrPipe);

// Warns on `diagnostics` when the names the repair gives (the stem from the
// input's key and the output's prefix, then _WIDTH, _HEIGHT, Data, Palette)
// are not valid C identifiers, as the converters warn about the names they
// write. Nothing for names that repair nothing (a key that is empty or
// missing) or that the rewrite refuses (a control byte or wildcard in them).
void WarnAboutRepairedNames(const FileNames& names, std::ostream& diagnostics);

// The texts for --help (the forms of the command line and where the manual is)
// and --version.
void ShowHelp(std::ostream& console);
void ShowVersion(std::ostream& console);

inline constexpr const char* kNotEnoughArguments = "ERROR #1 - not enough arguments!";

// One key press: the whole text it yields (a cursor key's escape sequence is one
// key). An empty optional means standard input ended.
using KeySource = std::function<std::optional<std::string>()>;

enum class Answer {
    GoOn,        // y or Y
    Decline,     // n or N
    InputEnded,  // standard input ended before an answer came
};

// Names the file about to be overwritten and waits until one of y, Y, n, N arrives.
Answer AskOverwrite(const std::string& overwrittenName, const KeySource& nextKey,
                    std::ostream& console);

}  // namespace amendo
