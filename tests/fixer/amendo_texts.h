// amendo's fixed console texts and comment lines, and CR LF line splitting:
// plain data, shared by the unit tests (which also run on Windows) and by the
// tests that run the built amendo.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace amendo_test {

inline const std::string kFullBanner =
    "Amendo - lumitile / lumicast .h file fixer\n"
    "by Milo Tarrant [a.k.a. The Copper Newt] - http://newt.example.org/\n"
    "\n"
    "lumicast & lumitile by Velmar - http://velmar.example.org/\n"
    "\n"
    "usage: amendo input.h output.h\n"
    "if output.h is not specified, output.h is the same as input.h\n"
    "\n";

inline const std::string kShortBanner =
    "Amendo - lumitile / lumicast .h file fixer by Milo Tarrant [a.k.a. The Copper Newt].\n"
    "lumicast & lumitile by Velmar.\n"
    "\n"
    "usage: amendo input.h output.h\n"
    "if output.h is not specified, output.h is the same as input.h\n"
    "\n";

inline const std::string kTemporaryName = "54327643.837";

// Four box-comment lines and one define with the dropped first letter.
inline const std::string kFiveLineHeader = "1\r\n2\r\n3\r\n4\r\n#define  ic_WIDTH   8\r\n";

// How often `piece` stands in `text`, overlapping matches included.
inline std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

inline std::string FileNameLines(const std::string& in, const std::string& out) {
    return " Input file: " + in + "\nOutput file: " + out + "\n\n";
}

inline std::string Warning(const std::string& name) {
    return "WARNING! this will overwrite " + name + ". Do you wish to continue?\n";
}

inline const std::string kPleaseType = "Please type either y or n.\n";

// Comment lines 2 to 4, the same for every header.
inline const std::vector<std::string> kCommentLines2To4 = {
    "// by Velmar's LUMICAST program",
    "//",
    "// slightly modified by The Copper Newt's AMENDO program :)",
};

// Splits at CR LF; a final piece without CR LF is a line too.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Comment lines 2 to 4 as they stand in a file.
inline const std::string kCommentLines2To4CrLf = JoinCrLf(kCommentLines2To4);

}  // namespace amendo_test
