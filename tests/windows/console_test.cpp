// The converters' closing key wait on a real Windows console: wine gives a
// program started on a pseudo-terminal a console whose input is that terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exe_test_support.h"
#include "pcx_encode.h"
#include "pty_session.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BuiltProgram;
using testsupport::PtyOptions;
using testsupport::PtySession;
using testsupport::ScratchDir;

// The console draws its text with cursor and erase sequences between the
// characters, and blanks as moves to the right; this is the text as shown.
std::string ScreenText(const std::string& terminalOutput) {
    std::string text;
    for (std::size_t i = 0; i < terminalOutput.size(); ++i) {
        if (terminalOutput[i] != '\x1b') {
            text += terminalOutput[i];
        } else if (i + 1 < terminalOutput.size() && terminalOutput[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < terminalOutput.size() &&
                   !(terminalOutput[end] >= '@' && terminalOutput[end] <= '~'))
                ++end;
            if (end < terminalOutput.size() && terminalOutput[end] == 'C') {
                const std::string count = terminalOutput.substr(i + 2, end - i - 2);
                text.append(count.empty() ? 1 : std::stoul(count), ' ');
            }
            i = end;
        } else {
            ++i;
        }
    }
    return text;
}

bool WaitForScreenText(PtySession& session, const std::string& text,
                       std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ScreenText(session.Output()).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Reads whatever the terminal shows in the meantime.
        session.WaitForOutput("\x01 never shown", 50ms);
    }
    return true;
}

PtySession StartOnConsole(const std::vector<std::string>& args, const PtyOptions& options = {}) {
    std::vector<std::string> command{BuiltProgram("lumicast")};
    command.insert(command.end(), args.begin(), args.end());
    return PtySession(testsupport::ProgramRunner(), command, options);
}

struct KeyCase {
    const char* name;
    std::string typed;  // what the terminal sends for the key
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ConsoleKeyWait : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyWait, EndsOnTheKey) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    PtySession session = StartOnConsole({});
    ASSERT_TRUE(WaitForScreenText(session, "LUMICAST  filename [outputfile]")) << session.Output();
    EXPECT_TRUE(session.StillRunningAfter(500ms)) << "ended without a key";
    ASSERT_TRUE(exe_test::WaitForConsoleToReadTheTerminal(session));
    session.Type(GetParam().typed);
    EXPECT_EQ(session.WaitForExit(5s), 2) << ScreenText(session.Output());
}

TEST(ConsoleKeyWait, LeavesTheKeyForTheNextProgram) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    // The command prompt runs lumicast, then a program that reads the
    // console's input; it must find the key that ended the wait.
    const std::string commands = exe_test::WinePath(BuiltProgram("lumicast")) + " & " +
                                 exe_test::WinePath(BuiltProgram("pending_key"));
    PtySession session(testsupport::ProgramRunner(), {"cmd", "/c", commands});
    ASSERT_TRUE(WaitForScreenText(session, "[outputfile]")) << session.Output();
    EXPECT_TRUE(session.StillRunningAfter(300ms));
    ASSERT_TRUE(exe_test::WaitForConsoleToReadTheTerminal(session));
    session.Type("k");
    EXPECT_EQ(session.WaitForExit(5s), 0) << ScreenText(session.Output());
    EXPECT_NE(ScreenText(session.Output()).find("pending key: k"), std::string::npos)
        << ScreenText(session.Output());
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleKeyWait,
                         ::testing::Values(KeyCase{"letter", "k"}, KeyCase{"cursor_up", "\x1b[A"},
                                           KeyCase{"f1", "\x1bOP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleKeyWait, KeyTypedAheadEndsItAtOnce) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    // A picture big enough that writing its header takes a moment; the key is
    // typed once the console shows the size lines, while the header is written.
    ScratchDir dir;
    const int side = 2048;
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side, 7);
    testsupport::WriteFileBytes(dir / "big.pcx", pcxtools::PcxHeader(side - 1, side - 1) +
                                                     pcxtools::RleEncode(pixels) +
                                                     pcxtools::PaletteBlock({}));
    PtyOptions options;
    options.workDir = dir.path();
    PtySession session = StartOnConsole({"big.pcx"}, options);
    ASSERT_TRUE(WaitForScreenText(session, "bits_per_pixel")) << session.Output();
    ASSERT_TRUE(exe_test::WaitForConsoleToReadTheTerminal(session));
    session.Type("q");
    EXPECT_EQ(session.WaitForExit(10s), 0) << ScreenText(session.Output());
    const std::string header = testsupport::ReadFileBytes(dir / "big.h");
    EXPECT_EQ(header.substr(header.size() - 2), "};") << "the header is complete";
}

// A picture whose header (about 21 MB) takes a while to write.
std::string BigPicture() {
    const int side = 2048;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i ^ (i >> 11)) & 0x7F);
    return pcxtools::PcxHeader(side - 1, side - 1) + pcxtools::RleEncode(pixels) +
           pcxtools::PaletteBlock({});
}

// Whether the run's new file (big.h.lumi-XXXXXX) is in the directory.
bool HasNewFile(const ScratchDir& dir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("big.h.lumi-", 0) == 0 && name.size() == 17) return true;
    }
    return false;
}

TEST(ConsoleEnding, CtrlCWhileWritingLeavesNoPartialHeaderAndNoNewFile) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    ScratchDir dir;
    testsupport::WriteFileBytes(dir / "big.pcx", BigPicture());
    const std::string old = "the old header, which must survive\r\n";
    testsupport::WriteFileBytes(dir / "big.h", old);
    PtyOptions options;
    options.workDir = dir.path();
    PtySession session = StartOnConsole({"big.pcx"}, options);
    // Ctrl-C typed as the size lines show, when the writing begins, once
    // wine's console reads the terminal. The header is written in a few
    // milliseconds, about what the key takes from the terminal through wine's
    // console to the program, so the Ctrl-C may come before or after the
    // rename: the header is then old or complete, never partial, and the run
    // ends on the Ctrl-C either way.
    ASSERT_TRUE(WaitForScreenText(session, "bits_per_pixel")) << session.Output();
    ASSERT_TRUE(exe_test::WaitForConsoleToReadTheTerminal(session));
    session.Type("\x03");
    const int status = session.WaitForExit(10s);
    ASSERT_GE(status, 0) << "still running after Ctrl-C";
    // STATUS_CONTROL_C_EXIT, of which wine passes on the low byte.
    EXPECT_EQ(status, 0x3A) << "not ended by Ctrl-C";
    const std::string header = testsupport::ReadFileBytes(dir / "big.h");
    EXPECT_TRUE(header == old || header.ends_with("};")) << "a partial header";
    RecordProperty("old_header_kept", header == old ? 1 : 0);
    EXPECT_FALSE(exe_test::LeftBehind([&] { return HasNewFile(dir); })) << "the new file was left";
}

TEST(ConsoleKeyWait, RedirectedInputDoesNotEndIt) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    ScratchDir dir;
    testsupport::WriteFileBytes(dir / "keys.txt", "yyyy\r\n\r\n");
    PtyOptions options;
    options.stdinFile = dir / "keys.txt";
    PtySession session = StartOnConsole({}, options);
    ASSERT_TRUE(WaitForScreenText(session, "[outputfile]")) << session.Output();
    // wine's console reads its keys from standard input when that is the
    // terminal; here it is a file, so no key can reach the console at all and
    // the program is ended by the session.
    EXPECT_TRUE(session.StillRunningAfter(1500ms)) << "the redirected input ended the wait";
}

TEST(ConsoleKeyWait, RedirectedOutputEndsItAtOnce) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    ScratchDir dir;
    PtyOptions options;
    options.stdoutFile = dir / "out.txt";
    PtySession session = StartOnConsole({}, options);
    EXPECT_EQ(session.WaitForExit(5s), 2);
    EXPECT_EQ(testsupport::WithLfLineEnds(testsupport::ReadFileBytes(dir / "out.txt")),
              "Usage:\nLUMICAST  filename [outputfile]");
}

}  // namespace
