// amendo.exe on a real Windows console: wine on a pseudo-terminal gives one.
// The console's own state (its input mode, its screen buffer) is reported by
// console_probe.exe, which shares the console with amendo and starts it with
// an exact command line. Runs only against a Windows build (LUMI_PROGRAM_RUNNER).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "amendo_test_support.h"
#include "exe_test_support.h"
#include "pty_session.h"

namespace {

using namespace amendo_test;
using namespace std::chrono_literals;
using testsupport::FileExists;
using testsupport::PtySession;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

const std::string& kInput = kFiveLineHeader;

// A pseudo-terminal starts its program by path, not through PATH.
std::string InPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// The probe's report, field by field.
struct ProbeReport {
    bool complete = false;
    std::map<std::string, std::string> fields;
    const std::string& operator[](const std::string& key) { return fields[key]; }
};

ProbeReport ParseProbe(const std::string& line) {
    ProbeReport report;
    for (std::size_t start = 0; start < line.size();) {
        std::size_t space = line.find_first_of(" \n", start);
        if (space == std::string::npos) space = line.size();
        const std::string field = line.substr(start, space - start);
        const std::size_t equals = field.find('=');
        if (equals != std::string::npos)
            report.fields[field.substr(0, equals)] = field.substr(equals + 1);
        start = space + 1;
    }
    report.complete = report.fields.count("status") == 1;
    return report;
}

PtySession StartUnderProbe(const ScratchDir& dir, const ScratchDir& lines, const std::string& line,
                           const std::string& program) {
    WriteFileBytes(lines / "line", line);
    testsupport::PtyOptions options;
    options.workDir = dir.path();
    return PtySession(
        InPath(testsupport::ProgramRunner()),
        {testsupport::BuiltProgram("console_probe"), program, lines / "line", lines / "report"},
        options);
}

class WindowsConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::RunsWindowsPrograms())
            GTEST_SKIP() << "drives amendo.exe on a console under wine; the Windows build runs it";
        WriteFileBytes(dir / "pic.h", kInput);
    }
    PtySession Start(const std::string& line, std::string program = "") {
        if (program.empty()) program = testsupport::BuiltProgram("amendo");
        return StartUnderProbe(dir, lines, line, program);
    }
    ProbeReport Finish(PtySession& session) {
        session.WaitForExit(20s);
        return ParseProbe(
            testsupport::FileExists(lines / "report") ? ReadFileBytes(lines / "report") : "");
    }
    ScratchDir dir;
    ScratchDir lines;
};

TEST_F(WindowsConsoleTest, QuestionIsAnsweredByKeysWithoutEnterAndNoneIsEchoed) {
    PtySession amendo = Start("amendo pic.h new.h x");
    ASSERT_TRUE(amendo.WaitForOutput("Do you wish to continue?", 20s)) << amendo.Output();
    // Under wine the terminal is raw only while amendo waits for a key; the
    // kernel would echo a key typed before that moment.
    ASSERT_TRUE(amendo.StillRunningAfter(300ms));
    const std::size_t asked = amendo.Output().size();
    // One key at a time, each once amendo has asked again.
    for (const char* key : {"q", "\x1b[A" /* cursor up */, "\x1bOP" /* F1 */, "Y"}) {
        amendo.Type(key);
        amendo.StillRunningAfter(300ms);
    }
    ProbeReport probe = Finish(amendo);
    ASSERT_TRUE(probe.complete) << amendo.Output();
    EXPECT_EQ(probe["status"], "0");
    EXPECT_EQ(probe["raw"], "1") << "line input and echo off while asking";
    EXPECT_EQ(probe["processed"], "1") << "Ctrl-C must still end the program";
    EXPECT_EQ(probe["after"], probe["before"]) << "the console's mode must come back";
    EXPECT_EQ(Count(amendo.Output(), "Please type either y or n."), 3u) << amendo.Output();
    // Up to amendo's last line: a key typed once amendo has ended is the
    // terminal's again, which echoes it.
    const std::size_t ended = amendo.Output().find("#define  nec_WIDTH", asked);
    const std::string afterQuestion =
        amendo.Output().substr(asked, ended == std::string::npos ? ended : ended - asked);
    EXPECT_EQ(afterQuestion.find_first_of("qY"), std::string::npos)
        << "keys must not be echoed: " << afterQuestion;
    EXPECT_EQ(ReadFileBytes(dir / "new.h").substr(0, 9), "// ew.h\r\n");
}

TEST_F(WindowsConsoleTest, KeyTypedBeforeTheQuestionIsTheAnswer) {
    PtySession amendo = Start("amendo pic.h new.h x");
    amendo.Type("n");
    ProbeReport probe = Finish(amendo);
    ASSERT_TRUE(probe.complete) << amendo.Output();
    EXPECT_EQ(probe["status"], "0");
    EXPECT_EQ(Count(amendo.Output(), "Please type"), 0u);
    EXPECT_FALSE(FileExists(dir / "new.h"));
}

TEST_F(WindowsConsoleTest, TheScreenIsClearedOnStart) {
    // amendo clears even when it then prints nothing but its repaired lines.
    PtySession amendo = Start("amendo pic.h pic.h");
    ProbeReport probe = Finish(amendo);
    ASSERT_TRUE(probe.complete) << amendo.Output();
    EXPECT_EQ(probe["status"], "0");
    EXPECT_EQ(probe["marker"], "0") << "the probe's marker line must be gone";
}

TEST_F(WindowsConsoleTest, TheProbeSeesItsMarkerWhenNothingClears) {
    // Without this the check above could not fail.
    PtySession other = Start("cmd /c rem", "C:\\windows\\system32\\cmd.exe");
    ProbeReport probe = Finish(other);
    ASSERT_TRUE(probe.complete) << other.Output();
    EXPECT_EQ(probe["marker"], "1");
    EXPECT_EQ(probe["raw"], "0");
}

TEST_F(WindowsConsoleTest, CtrlCAtTheQuestionEndsTheProgramAndRestoresTheConsole) {
    PtySession amendo = Start("amendo pic.h new.h x");
    ASSERT_TRUE(amendo.WaitForOutput("Do you wish to continue?", 20s)) << amendo.Output();
    ASSERT_TRUE(amendo.StillRunningAfter(300ms));
    ASSERT_TRUE(exe_test::WaitForConsoleToReadTheTerminal(amendo));
    amendo.Type("\x03");
    ProbeReport probe = Finish(amendo);
    ASSERT_TRUE(probe.complete) << amendo.Output();
    EXPECT_EQ(probe["raw"], "1");
    EXPECT_EQ(probe["after"], probe["before"]);
    EXPECT_FALSE(FileExists(dir / "new.h"));
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), kInput);
}

TEST_F(WindowsConsoleTest, FatalReportWaitsForAFreshKeyUnseen) {
    PtySession amendo = Start("amendo missing.h out.h");
    // Typed ahead, before the report: dropped, not taken as the key press.
    // (Typed once the report shows, the key could come after the short pause:
    // wine's console draws on the terminal some time after the program
    // writes, on a loaded machine more than the pause, and such a key rightly
    // ends the wait.)
    amendo.Type("a");
    ASSERT_TRUE(amendo.WaitForOutput("Hit any key to return to system", 20s)) << amendo.Output();
    EXPECT_NE(amendo.Output().find("File not found in module AMENDO   at address "),
              std::string::npos);
    const std::size_t prompted = amendo.Output().size();
    EXPECT_TRUE(amendo.StillRunningAfter(1s)) << "the key typed ahead ended the wait";
    amendo.Type("b");
    ProbeReport probe = Finish(amendo);
    ASSERT_TRUE(probe.complete) << amendo.Output();
    EXPECT_EQ(probe["status"], "1");
    EXPECT_EQ(probe["raw"], "1");
    EXPECT_EQ(probe["after"], probe["before"]);
    // Only the key typed during the wait: the one typed ahead reaches a
    // terminal that still echoes, and that echo can follow the report on the
    // terminal, as the report may already be drawn (unread) when the key goes.
    const std::string afterPrompt = amendo.Output().substr(prompted);
    EXPECT_EQ(afterPrompt.find('b'), std::string::npos)
        << "the key of the wait must not be echoed: " << afterPrompt;
}

TEST_F(WindowsConsoleTest, ControlBytesOfAHeaderAreShownAsCaretsOnTheConsole) {
    WriteFileBytes(dir / "pic.h", "1\r\n2\r\n3\r\n4\r\n\x1b[2J icData\x01\x7f\t\r\n");
    PtySession amendo = Start("amendo pic.h pic.h");
    ProbeReport probe = Finish(amendo);
    ASSERT_TRUE(probe.complete) << amendo.Output();
    EXPECT_EQ(probe["status"], "0");
    EXPECT_NE(amendo.Output().find("^[[2J picData^A^?"), std::string::npos) << amendo.Output();
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"),
              "// pic.h\r\n" + kCommentLines2To4CrLf + "\x1b[2J picData\x01\x7f\t\r\n")
        << "the file keeps the bytes";
}

}  // namespace
