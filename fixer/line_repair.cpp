#include "line_repair.h"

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
        throw FatalError(FailureKind::IllegalFunctionCall, kShortInputNameLocation);
    }
    return LowerCased(inputName.substr(1, inputName.size() - 3));
}

std::string RepairPrefix(std::string_view outputName) {
    return LowerCased(outputName.substr(0, 2));
}

bool RepairLine(std::string_view line, std::string_view key, std::string_view prefix,
                std::string& repaired) {
    if (key.empty()) return false;
    std::size_t at = line.find(key);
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
