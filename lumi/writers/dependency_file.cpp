#include "lumi/writers/dependency_file.h"

#include "lumi/diagnostics.h"

namespace lumi {

std::string EscapeMakePath(std::string_view path) {
    if (path.empty()) throw ConversionError("a dependency file cannot name an empty path");
    std::string out;
    out.reserve(path.size() + 8);
    // Backslashes are literal except in a run that ends in a blank: there
    // each stands for half of itself.
    std::size_t backslashes = 0;
    for (char c : path) {
        if (c == '\n' || c == '\r')
            throw ConversionError("a dependency file cannot name a path with a line break");
        if (c == ' ' || c == '\t') {
            out.append(backslashes, '\\');
            out += '\\';
        } else if (c == '#') {
            out += '\\';
        } else if (c == '$') {
            out += '$';
        }
        out += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    // Before the separator that follows, a final backslash would escape it in
    // Make and mean a different thing in Ninja; no file name ends so.
    if (backslashes != 0)
        throw ConversionError("a dependency file cannot name a path that ends in a backslash");
    return out;
}

std::string FormatDependencyFile(const std::vector<std::string>& targets,
                                 const std::vector<std::string>& prerequisites) {
    if (targets.empty()) throw ConversionError("a dependency file needs a target");
    std::string text;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i != 0) text += ' ';
        text += EscapeMakePath(targets[i]);
    }
    text += ':';
    for (const std::string& prerequisite : prerequisites)
        text += ' ' + EscapeMakePath(prerequisite);
    text += '\n';
    for (std::size_t i = 1; i < prerequisites.size(); ++i)
        text += EscapeMakePath(prerequisites[i]) + ":\n";
    return text;
}

}  // namespace lumi
