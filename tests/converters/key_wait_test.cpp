// The closing key wait, driven through a pseudo-terminal as a user meets it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

#include "pty_session.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BuiltProgram;
using testsupport::PtySession;

// Why these cases are for the POSIX programs only.
const char* const kPosixOnly =
    "a POSIX terminal (termios, /dev/tty, job control); the Windows console's key "
    "wait is driven in tests/windows";

bool Canonical(const termios& t) {
    return (t.c_lflag & ICANON) != 0;
}
bool Echoing(const termios& t) {
    return (t.c_lflag & ECHO) != 0;
}

// Starts `executable` on a terminal in `dir`, which gets a copy of the sample.
PtySession StartInSampleDir(const std::string& executable, const std::vector<std::string>& args,
                            const testsupport::ScratchDir& dir) {
    testsupport::WriteFileBytes(
        dir / "ship.pcx", testsupport::ReadFileBytes(std::string(LUMI_SAMPLE_DIR) + "/ship.pcx"));
    testsupport::PtyOptions options;
    options.workDir = dir.path();
    return PtySession(executable, args, options);
}

// The same for a converter.
PtySession StartBesideSample(const std::string& program, const std::vector<std::string>& args,
                             const testsupport::ScratchDir& dir) {
    return StartInSampleDir(BuiltProgram(program), args, dir);
}

class KeyWait : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyWait, WaitsForAKeyAndLeavesItUnread) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    PtySession session(BuiltProgram(GetParam()), {});
    // The fresh terminal's settings: by the time this test reads the
    // terminal the program may have changed them already.
    const termios before = session.InitialSettings();
    ASSERT_TRUE(session.WaitForOutput("LUMICAST  filename [outputfile]"));
    // The usage comes first and the wait changes the terminal after it; a key
    // typed before that moment is the terminal's to echo, so the key waits
    // for the change, however long a loaded machine takes to get there.
    ASSERT_TRUE(session.WaitForSettings([](const termios& t) {
        return !Canonical(t) && !Echoing(t);
    })) << "the wait never set the terminal for single unechoed keys";
    EXPECT_TRUE(session.StillRunningAfter(300ms)) << "ended without a key";

    session.Type("k");
    EXPECT_EQ(session.WaitForExit(), 2);
    const termios after = session.Settings();
    EXPECT_EQ(Canonical(after), Canonical(before));
    EXPECT_EQ(Echoing(after), Echoing(before));
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(session.UnreadInput(), "k") << "the key press belongs to the shell";
    EXPECT_EQ(session.Output().find('k'), std::string::npos) << "the key must not be echoed";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, KeyWait, ::testing::Values("lumicast", "lumitile"));

TEST(KeyWait, RedirectedInputNeitherEndsNorShortensTheWait) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    testsupport::ScratchDir dir;
    testsupport::WriteFileBytes(dir / "keys.txt", "yyyy\n\n");
    testsupport::PtyOptions options;
    options.stdinFile = dir / "keys.txt";
    PtySession session(BuiltProgram("lumicast"), {}, options);
    ASSERT_TRUE(session.WaitForOutput("[outputfile]"));
    EXPECT_TRUE(session.StillRunningAfter(300ms));
    session.Type(" ");
    EXPECT_EQ(session.WaitForExit(), 2);
}

TEST(KeyWait, KeyTypedBeforeTheWaitEndsItAtOnce) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    testsupport::ScratchDir dir;
    PtySession session = StartBesideSample("lumitile", {"ship.pcx"}, dir);
    session.Type("q");  // typed while the program starts and converts
    EXPECT_EQ(session.WaitForExit(5s), 0);
    EXPECT_TRUE(testsupport::FileExists(dir / "ship.h"));
    EXPECT_EQ(session.UnreadInput(), "q");
}

class SignalDuringWait : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringWait, RestoresTheTerminal) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    PtySession session(BuiltProgram("lumicast"), {});
    const termios before = session.InitialSettings();
    ASSERT_TRUE(session.WaitForOutput("[outputfile]"));
    ASSERT_TRUE(session.WaitForSettings([](const termios& t) { return !Canonical(t); }));
    session.SendSignal(GetParam());
    EXPECT_EQ(session.WaitForExit(), -1);
    EXPECT_EQ(session.TerminatingSignal(), GetParam());
    const termios after = session.Settings();
    EXPECT_EQ(Canonical(after), Canonical(before));
    EXPECT_EQ(Echoing(after), Echoing(before));
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalDuringWait,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

TEST(KeyWait, CtrlCAtTheKeyboardRestoresTheTerminal) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    PtySession session(BuiltProgram("lumitile"), {});
    ASSERT_TRUE(session.WaitForOutput("[outputfile]"));
    ASSERT_TRUE(session.WaitForSettings([](const termios& t) { return !Canonical(t); }));
    session.Type("\x03");
    session.WaitForExit();
    EXPECT_EQ(session.TerminatingSignal(), SIGINT);
    EXPECT_TRUE(Canonical(session.Settings()));
    EXPECT_TRUE(Echoing(session.Settings()));
}

TEST(KeyWait, EndsAtOnceWithoutATerminal) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    const auto start = std::chrono::steady_clock::now();
    testsupport::ProgramRun run;
    run.program = BuiltProgram("lumicast");
    run.timeout = 5s;
    auto result = testsupport::RunProgram(run);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(KeyWait, CtrlZHandsBackANormalTerminalUntilResumed) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    // A job-control shell, so Ctrl-Z really stops the program and fg resumes
    // it; stty reports the terminal's mode while the program is stopped.
    PtySession session("/bin/bash", {"--norc", "-c",
                                     "set -m; '" + BuiltProgram("lumicast") +
                                         "'; echo; echo STOPPED $(stty -a | grep -o -- '-*icanon')"
                                         "; fg >/dev/null; echo ENDED $?"});
    ASSERT_TRUE(session.WaitForOutput("[outputfile]"));
    ASSERT_TRUE(session.WaitForSettings([](const termios& t) { return !Canonical(t); }));
    session.Type("\x1a");
    ASSERT_TRUE(session.WaitForOutput("STOPPED"));
    ASSERT_TRUE(session.WaitForOutput("icanon"));
    EXPECT_NE(session.Output().find("STOPPED icanon"), std::string::npos)
        << "stopped with the terminal still in waiting mode: " << session.Output();
    // Resumed by fg: the wait goes on in waiting mode and a key ends it.
    EXPECT_TRUE(session.WaitForSettings([](const termios& t) { return !Canonical(t); }));
    EXPECT_EQ(session.Output().find("ENDED"), std::string::npos);
    session.Type("x");
    EXPECT_TRUE(session.WaitForOutput("ENDED 2"));
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_TRUE(Canonical(session.Settings()));
}

// A shell command that runs `program` with `args`, followed by `after`.
std::string ShellCommand(const std::string& program, const std::string& args,
                         const std::string& after) {
    std::string command = "'";
    command += BuiltProgram(program);
    command += "' ";
    command += args;
    command += after;
    return command;
}

// Output into a file or a pipe is not on the screen, so there is nothing to
// keep readable: the wait would only hang a build that captures the output.
TEST(KeyWait, NoWaitWhenStandardOutputGoesToAFile) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    testsupport::ScratchDir dir;
    testsupport::PtyOptions options;
    options.workDir = dir.path();
    options.stdoutFile = dir / "log.txt";
    testsupport::WriteFileBytes(
        dir / "ship.pcx", testsupport::ReadFileBytes(std::string(LUMI_SAMPLE_DIR) + "/ship.pcx"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"ship.pcx"}}) {
        PtySession session(BuiltProgram("lumitile"), args, options);
        EXPECT_EQ(session.WaitForExit(5s), args.empty() ? 2 : 0) << "waited for a key";
        EXPECT_EQ(session.UnreadInput(), "");
    }
    EXPECT_TRUE(testsupport::FileExists(dir / "ship.h"));
    EXPECT_NE(testsupport::ReadFileBytes(dir / "log.txt").find("bits_per_pixel"),
              std::string::npos);
}

TEST(KeyWait, NoWaitWhenStandardOutputGoesToAPipe) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    testsupport::ScratchDir dir;
    PtySession session = StartInSampleDir(
        "/bin/sh",
        {"-c", ShellCommand("lumicast", "ship.pcx out.h", " | tr a-z A-Z; echo \"ENDED $?\"")},
        dir);
    EXPECT_TRUE(session.WaitForOutput("ENDED 0", 5s)) << session.Output();
    EXPECT_NE(session.Output().find("WTF?HEIGHT"), std::string::npos);
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_TRUE(testsupport::FileExists(dir / "out.h"));
}

TEST(KeyWait, BackgroundJobEndsWithoutWaitingOrBeingStopped) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    // A job-control shell puts the job in its own process group, which is not
    // the terminal's foreground group; changing the terminal's settings from
    // there would stop it with SIGTTOU.
    testsupport::ScratchDir dir;
    PtySession session = StartInSampleDir(
        "/bin/bash",
        {"--norc", "-c",
         "set -m; " + ShellCommand("lumicast", "ship.pcx out.h", " & wait $!; echo \"ENDED $?\"")},
        dir);
    EXPECT_TRUE(session.WaitForOutput("ENDED", 5s)) << session.Output();
    EXPECT_NE(session.Output().find("ENDED 0"), std::string::npos) << session.Output();
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_TRUE(testsupport::FileExists(dir / "out.h"));
}

TEST(KeyWait, HelpAndVersionDoNotWait) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    for (const char* option : {"--help", "--version"}) {
        PtySession session(BuiltProgram("lumitile"), {option});
        EXPECT_EQ(session.WaitForExit(5s), 0) << option;
        EXPECT_NE(session.Output().find("lumitile"), std::string::npos);
    }
}

struct FailureWait {
    const char* name;
    std::vector<std::string> args;
    const char* lastOutput;
};

void PrintTo(const FailureWait& c, std::ostream* os) {
    *os << c.name;
}

class WaitAfterFailure : public ::testing::TestWithParam<FailureWait> {};

TEST_P(WaitAfterFailure, StillWaitsForAKey) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    testsupport::ScratchDir dir;
    PtySession session = StartBesideSample("lumicast", GetParam().args, dir);
    ASSERT_TRUE(session.WaitForOutput(GetParam().lastOutput));
    EXPECT_TRUE(session.StillRunningAfter(300ms));
    session.Type("\n");
    EXPECT_EQ(session.WaitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WaitAfterFailure,
    ::testing::Values(FailureWait{"unreadable_image", {"missing.pcx"}, "failed to open pcx file"},
                      FailureWait{"output_not_opened",
                                  {"ship.pcx", "no/such/dir.h"},
                                  "lumicast: no/such/dir.h: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// With standard output in a file there is no key wait, and the terminal shows
// standard error alone.
std::string DiagnosticsOnTerminal(const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& files) {
    testsupport::ScratchDir dir;
    for (const auto& [name, bytes] : files) testsupport::WriteFileBytes(dir / name, bytes);
    testsupport::PtyOptions options;
    options.workDir = dir.path();
    options.stdoutFile = dir / "out.txt";
    PtySession session(BuiltProgram("lumicast"), args, options);
    EXPECT_EQ(session.WaitForExit(), 1);
    return session.Output();
}

TEST(NamesOnTheTerminal, ShowControlCharactersAsCarets) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    const std::string sample =
        testsupport::ReadFileBytes(std::string(LUMI_SAMPLE_DIR) + "/ship.pcx");
    // An escape sequence that would clear the screen, a line feed, a tab and
    // the delete byte, in the refused output name.
    EXPECT_EQ(DiagnosticsOnTerminal({"ship.pcx", "a\x1b[2J\nb\t\x7f.h"}, {{"ship.pcx", sample}}),
              "lumicast: a^[[2J^Jb^I^?.h: the header name holds a control character\r\n");
    // The image's name in the refusal of another format.
    std::string png = "\x89PNG\r\n\x1a\n";
    png.resize(1000, '\0');
    EXPECT_EQ(
        DiagnosticsOnTerminal({"x\x1b]0;title\x07.png", "out.h"}, {{"x\x1b]0;title\x07.png", png}}),
        "lumicast: x^[]0;title^G.png: not a 256-colour PCX image (a PNG image; lumi "
        "converts it)\r\n");
}

}  // namespace
