// amendo's two passes over arbitrary bytes, with arbitrary input and output
// names and buffer sizes, in memory. Besides memory errors it checks the line
// rule against a plain reference (NULs absent, Ctrl-Z ends the data, CR LF,
// CR and LF each end a line), that the comment pass replaces exactly lines 1
// to 4, and that the repair pass changes a line exactly where a repair is
// meant: line 1 at the key's leftmost occurrence, never lines 2 to 4, and from
// line 5 on at every place where the key is a whole word followed by one of
// the four suffixes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "header_rewrite.h"
#include "line_repair.h"
#include "text_lines.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The line rule, written as plainly as possible.
std::vector<std::string> ReferenceLines(std::string_view bytes) {
    std::string data;
    for (char c : bytes) {
        if (c == '\x1a') break;
        if (c != '\0') data += c;
    }
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += data[i];
        }
    }
    const bool endsInLineEnd = !data.empty() && (data.back() == '\r' || data.back() == '\n');
    if (!endsInLineEnd && !data.empty()) lines.push_back(line);
    return lines;
}

// Lines of a file amendo wrote: every line ends in CR LF, and none holds a
// CR, an LF, a NUL or a Ctrl-Z.
std::vector<std::string> WrittenLines(const std::string& bytes) {
    Check(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        Check(end != std::string::npos);
        lines.push_back(bytes.substr(start, end - start));
        Check(lines.back().find_first_of(std::string("\r\n\0\x1a", 4)) == std::string::npos);
        start = end + 2;
    }
    return lines;
}

bool ContinuesIdentifier(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether an identifier repair is meant at `p`, checked without RepairPositions.
bool Qualifies(const std::string& line, std::size_t p, const std::string& key) {
    if (key.empty() || line.compare(p, key.size(), key) != 0) return false;
    if (p > 0 && ContinuesIdentifier(line[p - 1])) return false;
    for (const std::string suffix : {"_WIDTH", "_HEIGHT", "Data", "Palette"}) {
        const std::size_t after = p + key.size();
        if (line.compare(after, suffix.size(), suffix) != 0) continue;
        const std::size_t end = after + suffix.size();
        return end == line.size() || !ContinuesIdentifier(line[end]);
    }
    return false;
}

bool HasControlByte(const std::string& name) {
    for (char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return -1;
    const std::size_t inputLength = data[0] % 24;
    const std::size_t outputLength = data[1] % 24;
    const std::size_t bufferSize = 1 + data[2] % 64;
    data += 3;
    size -= 3;
    if (size < inputLength + outputLength) return -1;
    const std::string inputName(reinterpret_cast<const char*>(data), inputLength);
    const std::string outputName(reinterpret_cast<const char*>(data) + inputLength, outputLength);
    // amendo refuses names with control bytes before any pass runs.
    if (HasControlByte(inputName) || HasControlByte(outputName)) return -1;
    const std::string_view content(reinterpret_cast<const char*>(data) + inputLength + outputLength,
                                   size - inputLength - outputLength);

    const std::vector<std::string> reference = ReferenceLines(content);
    amendo::MemorySink temporary;
    try {
        amendo::MemorySource source(content, bufferSize + 3);
        amendo::LineReader reader(source, bufferSize);
        amendo::LineWriter writer(temporary, bufferSize);
        amendo::RunCommentPass(reader, writer, outputName);
        writer.Flush();
    } catch (const amendo::FatalError& error) {
        // Only an input without data can fail here.
        Check(error.kind() == amendo::FailureKind::InputPastEndOfFile && reference.empty());
        return 0;
    }
    const std::vector<std::string> commented = WrittenLines(temporary.bytes());
    Check(commented.size() == reference.size());
    for (std::size_t i = 0; i < commented.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        Check(commented[i] ==
              (n <= amendo::kCommentLineCount ? amendo::CommentLine(n, outputName) : reference[i]));
    }

    std::string key, prefix;
    try {
        key = amendo::SearchKey(inputName);
        prefix = amendo::RepairPrefix(outputName);
    } catch (const amendo::FatalError& error) {
        // Only a file name too short for a key fails here.
        Check(error.kind() == amendo::FailureKind::IllegalFunctionCall &&
              amendo::FileNamePart(inputName).size() < 3);
        return 0;
    }
    amendo::MemorySink output;
    std::ostringstream console;
    {
        amendo::MemorySource source(temporary.bytes(), bufferSize);
        amendo::LineReader reader(source, bufferSize);
        amendo::LineWriter writer(output, bufferSize);
        amendo::RunRepairPass(reader, writer, key, prefix, console);
        writer.Flush();
    }
    const std::vector<std::string> repaired = WrittenLines(output.bytes());
    Check(repaired.size() == commented.size());
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        const long n = static_cast<long>(i) + 1;
        const std::string& line = commented[i];
        // The places, found without RepairPositions: line 1 the leftmost
        // occurrence, lines 2 to 4 none, from line 5 every qualifying one.
        std::vector<std::size_t> places;
        if (n == 1) {
            if (!key.empty() && line.find(key) != std::string::npos) places = {line.find(key)};
        } else if (n > amendo::kCommentLineCount) {
            for (std::size_t q = 0; q < line.size(); ++q)
                if (Qualifies(line, q, key)) places.push_back(q);
        }
        std::string expected;
        std::size_t copied = 0;
        for (std::size_t q : places) {
            expected += line.substr(copied, q - copied) + prefix;
            copied = q + 1;
        }
        expected += line.substr(copied);
        Check(repaired[i] == expected);
    }
    if (key.empty()) Check(console.str().empty() && output.bytes() == temporary.bytes());
    return 0;
}
