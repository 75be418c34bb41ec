// amendo's two passes over arbitrary bytes, with arbitrary input and output
// names and buffer sizes, in memory. Besides memory errors it checks what
// every rewrite must give: each pass ends its output in CR LF, no NUL
// survives, and with an empty key nothing is repaired or shown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fatal_error.h"
#include "header_rewrite.h"
#include "line_repair.h"
#include "text_lines.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckWrittenLines(const std::string& bytes) {
    Check(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    Check(bytes.find('\0') == std::string::npos);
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
    // The command text ends at a NUL or CR, so no name holds one.
    if ((inputName + outputName).find_first_of(std::string("\0\r", 2)) != std::string::npos)
        return -1;
    const std::string_view content(reinterpret_cast<const char*>(data) + inputLength + outputLength,
                                   size - inputLength - outputLength);

    amendo::MemorySink temporary;
    try {
        amendo::MemorySource source(content, bufferSize + 3);
        amendo::LineReader reader(source, bufferSize);
        amendo::LineWriter writer(temporary, bufferSize);
        amendo::RunCommentPass(reader, writer, outputName);
        writer.Flush();
    } catch (const amendo::FatalError& error) {
        // Only an input without data can fail here.
        Check(error.kind() == amendo::FailureKind::InputPastEndOfFile);
        return 0;
    }
    CheckWrittenLines(temporary.bytes());

    std::string key, prefix;
    try {
        key = amendo::SearchKey(inputName);
        prefix = amendo::RepairPrefix(outputName);
    } catch (const amendo::FatalError& error) {
        Check(error.kind() == amendo::FailureKind::IllegalFunctionCall && inputName.size() < 3);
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
    CheckWrittenLines(output.bytes());
    if (key.empty()) Check(console.str().empty());
    return 0;
}
