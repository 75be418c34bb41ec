#include "header_rewrite.h"

#include <optional>
#include <string>

#include "line_repair.h"
#include "platform/files.h"

namespace amendo {

namespace {

constexpr std::uint16_t kRewriteSegment = 0x1F3A;
constexpr ErrorLocation kOpenInput{kRewriteSegment, 0x0100};
constexpr ErrorLocation kCreateTemporary{kRewriteSegment, 0x0200};
constexpr ErrorLocation kReopenTemporary{kRewriteSegment, 0x0300};
constexpr ErrorLocation kOpenOutput{kRewriteSegment, 0x0400};
constexpr ErrorLocation kDeleteTemporary{kRewriteSegment, 0x0500};

}  // namespace

void RunCommentPass(LineReader& input, LineWriter& temporary, std::string_view shownOutputName) {
    std::string line;
    for (long n = 1;; ++n) {
        ReadTextLine(input, line);
        if (n <= kCommentLineCount) {
            WriteTextLine(temporary, CommentLine(static_cast<int>(n), shownOutputName));
        } else {
            WriteTextLine(temporary, line);
        }
        // Tested after the write, so the last line is always handled.
        if (AtEndOfText(input)) break;
    }
}

void RunRepairPass(LineReader& temporary, LineWriter& output, std::string_view key,
                   std::string_view prefix, std::ostream& console) {
    std::string line;
    std::string repaired;
    for (;;) {
        ReadTextLine(temporary, line);
        if (RepairLine(line, key, prefix, repaired)) {
            console.write(repaired.data(), static_cast<std::streamsize>(repaired.size()));
            console.put('\n');
            WriteTextLine(output, repaired);
        } else {
            WriteTextLine(output, line);
        }
        if (AtEndOfText(temporary)) break;
    }
}

void RewriteHeader(const FileNames& typed, const FileNames& shown, std::ostream& console) {
    std::optional<platform::OutputFile> temporary;
    {
        platform::InputFile input(typed.input, kOpenInput);
        LineReader reader(input);
        temporary.emplace(kTemporaryFileName, platform::Creation::Afresh, input.identity(),
                          kCreateTemporary);
        LineWriter writer(*temporary);
        RunCommentPass(reader, writer, shown.output);
        writer.Flush();
        input.Close();
    }
    // The repair pass reads the temporary file through the file this run
    // wrote, never by its name again: another amendo in the same directory may
    // have replaced that name meanwhile, and its lines must not end up here.
    platform::InputFile written(*temporary, kReopenTemporary);
    temporary->Close();
    {
        LineReader reader(written);
        // A name too short for a key fails before the output is touched.
        const std::string key = SearchKey(shown.input);
        const std::string prefix = RepairPrefix(shown.output);
        platform::OutputFile output(typed.output, platform::Creation::Replace, written.identity(),
                                    kOpenOutput);
        LineWriter writer(output);
        RunRepairPass(reader, writer, key, prefix, console);
        writer.Flush();
        output.Close();
    }
    console.flush();
    platform::DeleteOwnFile(kTemporaryFileName, written, kDeleteTemporary);
    written.Close();
}

}  // namespace amendo
