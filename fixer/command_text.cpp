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

std::string CommandTail(const std::optional<std::string>& typedLine,
                        std::span<const char* const> arguments) {
    // A wildcard in a typed name is refused as "Bad file name", never expanded.
    if (typedLine) return std::string(TailAfterProgramName(*typedLine));
    return JoinArguments(arguments);
}

std::string TakeCommandText(std::string_view tail) {
    std::size_t start = 0;
    while (start < tail.size() && tail[start] == ' ') ++start;
    std::size_t end = start;
    while (end < tail.size() && tail[end] != '\r' && tail[end] != '\0') ++end;
    return std::string(tail.substr(start, end - start));
}

std::string UpperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

Request RequestIn(std::string_view text) {
    if (text == "--help") return Request::Help;
    if (text == "--version") return Request::Version;
    return Request::Rewrite;
}

CommandWords SplitCommandText(std::string_view text) {
    CommandWords words;
    std::size_t wordStart = 0;
    for (std::size_t p = 0; p < text.size() && words.count < kMaxWords; ++p) {
        const bool atLast = p + 1 == text.size();
        if (atLast) {
            // The last word runs to the end, a final blank included.
            words.slots[words.count++].assign(text.substr(wordStart));
            break;
        }
        if (text[p] != ' ') continue;
        words.slots[words.count++].assign(text.substr(wordStart, p - wordStart));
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
