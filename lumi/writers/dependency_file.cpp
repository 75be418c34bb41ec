#include "lumi/writers/dependency_file.h"

#include <cstdio>

#include "lumi/diagnostics.h"

namespace lumi {

namespace {

// Why a byte cannot stand in a path that both GNU Make and Ninja read back as
// written, whether bare or behind a backslash; nothing for a byte that can.
// Tried on GNU Make 4.3 and Ninja 1.11: Ninja's reader ends a name at these
// bytes, and before any of them but ':', '#' and a blank it keeps the
// backslash as part of the name; Make gives the others a meaning of its own.
const char* Unwritable(char c) {
    switch (c) {
        case ';':
            return "Make reads ';' as the start of the rule's commands";
        case '|':
            return "Make reads '|' as the start of order-only prerequisites";
        case '=':
            return "Make reads a rule with '=' as a variable assignment";
        case '%':
            return "Make reads '%' as a pattern";
        case '*':
            return "Make reads '*' as a wildcard, and Ninja does not take it escaped";
        case '?':
            return "Make reads '?' as a wildcard, and Ninja does not take it escaped";
        case '\t':
            return "Ninja does not take a tab escaped";
        case '\'':
            return "Ninja ends a name at ''' and does not take it escaped";
        case '"':
            return "Ninja ends a name at '\"' and does not take it escaped";
        case '`':
            return "Ninja ends a name at '`' and does not take it escaped";
        case '&':
            return "Ninja ends a name at '&' and does not take it escaped";
        case '<':
            return "Ninja ends a name at '<' and does not take it escaped";
        case '>':
            return "Ninja ends a name at '>' and does not take it escaped";
        case '^':
            return "Ninja ends a name at '^' and does not take it escaped";
        default:
            return nullptr;
    }
}

[[noreturn]] void Refuse(std::string_view path, const std::string& cause) {
    throw ConversionError("'" + std::string(path) +
                          "' cannot be named in a dependency file: " + cause);
}

}  // namespace

std::string EscapeMakePath(std::string_view path) {
    if (path.empty()) throw ConversionError("a dependency file cannot name an empty path");
    // A path with a line break or a control character is not shown: it would
    // break or drive the line on the terminal.
    for (char c : path) {
        if (c == '\n' || c == '\r')
            throw ConversionError("a dependency file cannot name a path with a line break");
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(byte));
            throw ConversionError(
                "a dependency file cannot name a path with a control character (byte " +
                std::string(code) + "): Ninja ends a name there");
        }
    }
    if (path.front() == '~') Refuse(path, "Make reads a leading '~' as a home directory");
    // A '[' with a ']' after it is a wildcard class; a lone one is literal.
    const std::size_t bracket = path.find('[');
    if (bracket != std::string_view::npos && path.find(']', bracket) != std::string_view::npos)
        Refuse(path, "Make reads '[...]' as a wildcard, and Ninja does not take it escaped");
    if (path.back() == ')' && path.find('(') != std::string_view::npos)
        Refuse(path, "Make reads NAME(MEMBER) as a member of an archive");

    std::string out;
    out.reserve(path.size() + 8);
    // Backslashes are literal except in a run that ends in a blank: there
    // each stands for half of itself.
    std::size_t backslashes = 0;
    for (char c : path) {
        if (const char* cause = Unwritable(c)) Refuse(path, cause);
        if (c == ' ') {
            out.append(backslashes, '\\');
            out += '\\';
        } else if (c == '#' || c == ':') {
            // Make wants the backslashes before these doubled, Ninja as they are.
            if (backslashes != 0)
                Refuse(path, std::string("Make and Ninja read a backslash before '") + c +
                                 "' differently");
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
