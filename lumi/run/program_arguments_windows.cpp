#include "lumi/run/program_arguments.h"

#include <windows.h>

#include "converters/command_line.h"

// A MinGW runtime built to expand wildcards would turn *.png into the matching
// names before main; the words come from the raw command line instead.
extern "C" {
int _dowildcard = 0;
}

namespace lumi::run {

namespace {

std::string Utf8FromWide(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

}  // namespace

// The classic programs' splitter, on the line in UTF-8: a multi-byte UTF-8
// character holds no byte below 0x80, so it is never taken for a blank, a
// quote or a backslash, and no byte needs a partner.
std::vector<std::string> ProgramArguments(int, char**) {
    const wchar_t* line = GetCommandLineW();
    return converters::SplitCommandLine(Utf8FromWide(line ? line : L""),
                                        [](unsigned char) { return false; })
        .arguments;
}

}  // namespace lumi::run
