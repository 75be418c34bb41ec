#include "line_repair.h"

#include <algorithm>

#include "error_locations.h"

namespace amendo {

std::string LowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view FileNamePart(std::string_view path, PathStyle style) {
    std::size_t start = 0;
    if (style == PathStyle::Windows) {
        // A drive-relative name such as c:pic.h names pic.h on drive C.
        if (path.size() >= 2 && path[1] == ':') start = 2;
        const std::size_t separator = path.find_last_of("/\\");
        if (separator != std::string_view::npos && separator >= start) start = separator + 1;
    } else {
        const std::size_t separator = path.rfind('/');
        if (separator != std::string_view::npos) start = separator + 1;
    }
    return path.substr(start);
}

std::string SearchKey(std::string_view inputName, PathStyle style) {
    const std::string_view fileName = FileNamePart(inputName, style);
    if (fileName.size() < 3) {
        throw FatalError(FailureKind::IllegalFunctionCall, location::kShortInputName);
    }
    return LowerCased(fileName.substr(1, fileName.size() - 3));
}

std::string RepairPrefix(std::string_view outputName, PathStyle style) {
    return LowerCased(FileNamePart(outputName, style).substr(0, 2));
}

std::string RepairedStem(std::string_view key, std::string_view prefix) {
    if (key.empty()) return {};
    return std::string(prefix) + std::string(key.substr(1));
}

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Bytes that continue a C identifier; every other byte, 128 to 255 included,
// is a boundary.
bool ContinuesIdentifier(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9');
}

bool IsIdentifierAt(std::string_view line, std::size_t at, std::string_view key) {
    if (at > 0 && ContinuesIdentifier(line[at - 1])) return false;
    const std::string_view rest = line.substr(at + key.size());
    for (std::string_view suffix : graphics::classic_header::kNameSuffixes) {
        if (!rest.starts_with(suffix)) continue;
        return rest.size() == suffix.size() || !ContinuesIdentifier(rest[suffix.size()]);
    }
    return false;
}

}  // namespace

bool IsIdentifierStem(std::string_view stem) {
    return !stem.empty() && IsLetter(stem[0]) &&
           std::all_of(stem.begin() + 1, stem.end(), ContinuesIdentifier);
}

std::vector<std::size_t> RepairPositions(std::string_view line, long lineNumber,
                                         std::string_view key) {
    std::vector<std::size_t> positions;
    if (key.empty() || (lineNumber >= 2 && lineNumber <= kCommentLineCount)) return positions;
    if (lineNumber == 1) {
        const std::size_t at = line.find(key);
        if (at != std::string_view::npos) positions.push_back(at);
        return positions;
    }
    // A qualifying name ends in a suffix and a boundary, so the next one can
    // only begin after it: the places never overlap.
    for (std::size_t at = line.find(key); at != std::string_view::npos;
         at = line.find(key, at + 1)) {
        if (IsIdentifierAt(line, at, key)) positions.push_back(at);
    }
    return positions;
}

bool RepairLine(std::string_view line, long lineNumber, std::string_view key,
                std::string_view prefix, std::string& repaired) {
    const std::vector<std::size_t> positions = RepairPositions(line, lineNumber, key);
    if (positions.empty()) return false;
    repaired.clear();
    std::size_t copied = 0;
    for (std::size_t at : positions) {
        repaired.append(line.substr(copied, at - copied));
        repaired.append(prefix);
        copied = at + 1;
    }
    repaired.append(line.substr(copied));
    return true;
}

std::string CommentLine(int n, std::string_view outputName, PathStyle style) {
    switch (n) {
        case 1: {
            const std::string_view fileName = FileNamePart(outputName, style);
            return "// " + LowerCased(fileName.substr(fileName.empty() ? 0 : 1));
        }
        case 2:
            return "// by Velmar's LUMICAST program";
        case 3:
            return "//";
        default:
            return "// slightly modified by The Copper Newt's AMENDO program :)";
    }
}

}  // namespace amendo
