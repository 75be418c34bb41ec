#include "command_text.h"

namespace amendo {

std::string JoinArguments(std::span<const char* const> arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    return tail;
}

std::string_view TailAfterProgramName(std::string_view commandLine) {
    std::size_t end = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        end = commandLine.find('"', 1);
        end = end == std::string_view::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find_first_of(" \t");
        if (end == std::string_view::npos) end = commandLine.size();
    }
    if (end < commandLine.size() && (commandLine[end] == ' ' || commandLine[end] == '\t')) ++end;
    return commandLine.substr(end);
}

CommandText TakeCommandText(std::string_view tail) {
    std::size_t start = 0;
    while (start < tail.size() && tail[start] == ' ') ++start;
    std::size_t end = start;
    while (end < tail.size() && tail[end] != '\r' && tail[end] != '\0') ++end;

    CommandText text;
    text.typed.assign(tail.substr(start, end - start));
    text.upper = text.typed;
    for (char& c : text.upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

CommandWords SplitCommandText(std::string_view text) {
    CommandWords words;
    std::size_t wordStart = 1;  // positions count from 1
    const std::size_t length = text.size();
    for (std::size_t p = 1; p <= kScanLimit && words.count < kMaxWords; ++p) {
        if (p > length) break;  // past the end nothing ends a word
        const bool atLast = p == length;
        if (text[p - 1] != ' ' && !atLast) continue;
        if (atLast) {
            words.slots[words.count++].assign(text.substr(wordStart - 1, p - wordStart + 1));
            break;
        }
        words.slots[words.count++].assign(text.substr(wordStart - 1, p - wordStart));
        wordStart = p + 1;
    }
    return words;
}

FileNames NamesFromWords(const CommandWords& words) {
    FileNames names{words.slots[0], words.slots[1]};
    if (names.output.empty()) names.output = names.input;
    return names;
}

}  // namespace amendo
