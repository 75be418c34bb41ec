#include "header_rewrite.h"

#include <optional>
#include <string>

#include "error_locations.h"
#include "files.h"
#include "line_repair.h"

namespace amendo {

namespace {

// A control byte in a name would end up in comment line 1, where a Ctrl-Z ends
// the data for the repair pass and an LF splits the line.
void CheckNameBytes(std::string_view name) {
    for (char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 1 && b <= 31) || b == 127) {
            throw FatalError(FailureKind::BadFileName, location::kControlByteInName);
        }
    }
}

}  // namespace

void RunCommentPass(LineReader& input, LineWriter& temporary, std::string_view outputName) {
    std::string line;
    for (long n = 1;; ++n) {
        ReadTextLine(input, line);
        if (n <= kCommentLineCount) {
            WriteTextLine(temporary, CommentLine(static_cast<int>(n), outputName));
        } else {
            WriteTextLine(temporary, line);
        }
        // Tested after the write, so the last line is always handled.
        if (AtEndOfText(input)) break;
    }
}

void RunRepairPass(LineReader& temporary, LineWriter& output, std::string_view key,
                   std::string_view prefix, std::ostream& console, ConsoleKind consoleKind) {
    std::string line;
    std::string repaired;
    for (long n = 1;; ++n) {
        ReadTextLine(temporary, line);
        if (RepairLine(line, n, key, prefix, repaired)) {
            const std::string& shown =
                consoleKind == ConsoleKind::Terminal ? ShownOnTerminal(repaired) : repaired;
            console.write(shown.data(), static_cast<std::streamsize>(shown.size()));
            console.put('\n');
            WriteTextLine(output, repaired);
        } else {
            WriteTextLine(output, line);
        }
        if (AtEndOfText(temporary)) break;
    }
}

void RewriteHeader(const FileNames& names, std::ostream& console, ConsoleKind consoleKind) {
    CheckNameBytes(names.input);
    CheckNameBytes(names.output);
    std::optional<OutputFile> temporary;
    {
        InputFile input(names.input, location::kOpenInput);
        LineReader reader(input);
        temporary.emplace(kTemporaryFileName, input.identity(), location::kCreateTemporary);
        LineWriter writer(*temporary);
        RunCommentPass(reader, writer, names.output);
        writer.Flush();
        input.Close();
    }
    // The repair pass reads the temporary file through the file this run
    // wrote, never by its name again: another amendo in the same directory may
    // have replaced that name meanwhile, and its lines must not end up here.
    InputFile written(*temporary, location::kReopenTemporary);
    temporary->Close();
    {
        LineReader reader(written);
        // A name too short for a key fails before the output is touched.
        const std::string key = SearchKey(names.input);
        const std::string prefix = RepairPrefix(names.output);
        OutputReplacement output(names.output, written.identity(), location::kOpenOutput);
        LineWriter writer(output);
        RunRepairPass(reader, writer, key, prefix, console, consoleKind);
        writer.Flush();
        output.Commit();
    }
    console.flush();
    DeleteOwnFile(kTemporaryFileName, written, location::kDeleteTemporary);
    written.Close();
}

}  // namespace amendo
