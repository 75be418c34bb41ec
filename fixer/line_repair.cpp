#include "line_repair.h"

#include "error_locations.h"

namespace amendo {

std::string LowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string SearchKey(std::string_view inputName) {
    if (inputName.size() < 3) {
        throw FatalError(FailureKind::IllegalFunctionCall, location::kShortInputName);
    }
    return LowerCased(inputName.substr(1, inputName.size() - 3));
}

std::string RepairPrefix(std::string_view outputName) {
    return LowerCased(outputName.substr(0, 2));
}

namespace {

// Bytes that continue a C identifier; every other byte, 128 to 255 included,
// is a boundary.
bool ContinuesIdentifier(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr std::string_view kSuffixes[] = {"_WIDTH", "_HEIGHT", "Data", "Palette"};

bool IsIdentifierAt(std::string_view line, std::size_t at, std::string_view key) {
    if (at > 0 && ContinuesIdentifier(line[at - 1])) return false;
    const std::string_view rest = line.substr(at + key.size());
    for (std::string_view suffix : kSuffixes) {
        if (!rest.starts_with(suffix)) continue;
        return rest.size() == suffix.size() || !ContinuesIdentifier(rest[suffix.size()]);
    }
    return false;
}

}  // namespace

std::size_t RepairPosition(std::string_view line, long lineNumber, std::string_view key) {
    if (key.empty() || (lineNumber >= 2 && lineNumber <= kCommentLineCount)) {
        return std::string_view::npos;
    }
    std::size_t at = line.find(key);
    if (lineNumber == 1) return at;
    while (at != std::string_view::npos && !IsIdentifierAt(line, at, key)) {
        at = line.find(key, at + 1);
    }
    return at;
}

bool RepairLine(std::string_view line, long lineNumber, std::string_view key,
                std::string_view prefix, std::string& repaired) {
    const std::size_t at = RepairPosition(line, lineNumber, key);
    if (at == std::string_view::npos) return false;
    repaired.assign(line.substr(0, at));
    repaired.append(prefix);
    repaired.append(line.substr(at + 1));
    return true;
}

std::string CommentLine(int n, std::string_view outputName) {
    switch (n) {
        case 1:
            return "// " + LowerCased(outputName.substr(outputName.empty() ? 0 : 1));
        case 2:
            return "// by Velmar's LUMICAST program";
        case 3:
            return "//";
        default:
            return "// slightly modified by The Copper Newt's AMENDO program :)";
    }
}

}  // namespace amendo
