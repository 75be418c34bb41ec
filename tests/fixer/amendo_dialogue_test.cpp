// The built amendo at a terminal: the overwrite question answered by keys, the
// fatal report's closing key wait, and the terminal left as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>

#include "amendo_test_support.h"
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
// The sequence moves the cursor home and then erases the display. It holds two escape bytes, so
// the tests that compare escape counts with this constant expect 2.
const std::string kClearScreen = "\x1b[H\x1b[2J";

// Both flags must be off. With just one of them off the settings are neither raw nor cooked, so
// KeysAreCooked is not the negation of this.
bool KeysAreRaw(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO)) == 0;
}
bool KeysAreCooked(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

// GoogleTest builds a new fixture object for each test, so every test starts with a fresh
// directory holding just pic.h.
class TerminalDialogueTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteFileBytes(dir / "pic.h", kInput); }
    // The options come in by value, so setting workDir leaves the caller's copy alone. Relative
    // names in args then resolve inside the scratch directory.
    PtySession Start(const std::vector<std::string>& args, testsupport::PtyOptions options = {}) {
        options.workDir = dir.path();
        return PtySession(testsupport::BuiltProgram("amendo"), args, options);
    }
    ScratchDir dir;
};

TEST_F(TerminalDialogueTest, ClearsTheScreenAndAsksWithoutEchoingKeys) {
    // The third argument brings up the question: a run with two names, as in
    // ControlBytesOfAHeaderCannotDriveTheTerminal, ends without any key.
    PtySession amendo = Start({"pic.h", "new.h", "x"});
    ASSERT_TRUE(amendo.WaitForOutput("Do you wish to continue?"));
    // Offset 0 means that nothing is printed before the clear; a clear further on would wipe text
    // already shown.
    EXPECT_EQ(amendo.Output().find(kClearScreen), 0u);
    // Seeing the prompt does not prove that the key mode is already set. The pause leaves time for
    // that and shows that amendo waits for an answer.
    ASSERT_TRUE(amendo.StillRunningAfter(200ms));
    EXPECT_TRUE(KeysAreRaw(amendo.Settings()));
    amendo.Type("y");
    EXPECT_EQ(amendo.WaitForExit(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "new.h").substr(0, 8), "// ew.h\r");
    EXPECT_TRUE(KeysAreCooked(amendo.Settings()));
    // The y must be consumed, not left in the terminal for the next program that reads from it.
    EXPECT_EQ(amendo.UnreadInput(), "");
}

TEST_F(TerminalDialogueTest, CursorKeyCountsAsOneOtherKey) {
    PtySession amendo = Start({"pic.h", "new.h", "x"});
    ASSERT_TRUE(amendo.WaitForOutput("Do you wish to continue?"));
    // Cursor up arrives as three bytes. Taken one by one they would bring three reminders instead
    // of the single one counted below.
    amendo.Type("\x1b[A");
    ASSERT_TRUE(amendo.WaitForOutput("Please type either y or n."));
    // Gives further reminders time to appear before n ends the run; without the pause a late one
    // could be missed.
    ASSERT_TRUE(amendo.StillRunningAfter(300ms));
    amendo.Type("n");
    EXPECT_EQ(amendo.WaitForExit(), 0);
    EXPECT_EQ(Count(amendo.Output(), "Please type either y or n."), 1u);
    EXPECT_EQ(Count(amendo.Output(), "WARNING! this will overwrite NEW.H."), 1u);
    EXPECT_FALSE(FileExists(dir / "new.h"));
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), kInput);
    EXPECT_TRUE(KeysAreCooked(amendo.Settings()));
}

TEST_F(TerminalDialogueTest, KeyTypedBeforeTheQuestionIsTheAnswer) {
    PtySession amendo = Start({"pic.h", "new.h", "x"});
    // Sent without waiting for the prompt, so the key may be queued before amendo changes the
    // terminal settings. That change must not discard pending input.
    amendo.Type("Y");
    EXPECT_EQ(amendo.WaitForExit(), 0);
    EXPECT_TRUE(FileExists(dir / "new.h"));
    EXPECT_EQ(Count(amendo.Output(), "Please type"), 0u);
}

class SignalDuringQuestionTest : public TerminalDialogueTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringQuestionTest, TerminalIsRestored) {
    PtySession amendo = Start({"pic.h", "new.h", "x"});
    ASSERT_TRUE(amendo.WaitForOutput("Do you wish to continue?"));
    ASSERT_TRUE(amendo.StillRunningAfter(100ms));
    // Without this check the final KeysAreCooked could pass on a terminal whose settings had never
    // been changed.
    ASSERT_TRUE(KeysAreRaw(amendo.Settings()));
    if (GetParam() == SIGINT) {
        // The terminal driver turns this byte into SIGINT only while ISIG is set, a flag
        // KeysAreRaw does not look at.
        amendo.Type("\x03");  // Ctrl-C at the keyboard
    } else {
        amendo.SendSignal(GetParam());
    }
    // Together with the signal number this demands that amendo dies of the signal after restoring
    // the terminal, instead of exiting with a status of its own.
    EXPECT_EQ(amendo.WaitForExit(), -1);
    EXPECT_EQ(amendo.TerminatingSignal(), GetParam());
    EXPECT_TRUE(KeysAreCooked(amendo.Settings()));
    EXPECT_FALSE(FileExists(dir / "new.h"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringQuestionTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST_F(TerminalDialogueTest, FatalReportWaitsForAFreshKeyAtTheTerminal) {
    PtySession amendo = Start({"missing.h", "out.h"});
    ASSERT_TRUE(amendo.WaitForOutput("Hit any key to return to system"));
    EXPECT_NE(amendo.Output().find("File not found in module AMENDO   at address "),
              std::string::npos);
    // Typed during the short pause: dropped, not taken as the key press.
    amendo.Type("a");
    EXPECT_TRUE(amendo.StillRunningAfter(700ms));
    EXPECT_TRUE(KeysAreRaw(amendo.Settings()));
    amendo.Type("b");
    EXPECT_EQ(amendo.WaitForExit(), 1);
    EXPECT_TRUE(KeysAreCooked(amendo.Settings()));
    const std::string& shown = amendo.Output();
    const std::string prompt = "Hit any key to return to system";
    // The search starts behind the prompt because the report itself contains both letters, for
    // instance in "at address".
    EXPECT_EQ(shown.find_first_of("ab", shown.find(prompt) + prompt.size()), std::string::npos)
        << "keys must not be echoed";
}

TEST_F(TerminalDialogueTest, NoKeyWaitWhenOutputIsRedirected) {
    testsupport::PtyOptions options;
    options.stdoutFile = dir / "console.txt";
    PtySession amendo = Start({"missing.h", "out.h"}, options);
    EXPECT_EQ(amendo.WaitForExit(3s), 1);
    const std::string console = ReadFileBytes(dir / "console.txt");
    EXPECT_NE(console.find("\nFile not found in module AMENDO   at address "), std::string::npos);
    EXPECT_EQ(console.find("Hit any key"), std::string::npos);
    EXPECT_EQ(console.find('\x1b'), std::string::npos) << "no screen clear into a file";
}

TEST_F(TerminalDialogueTest, NoKeyWaitWhenInputIsRedirected) {
    // The file does hold a byte that could serve as the key, so it is the missing prompt that
    // shows the wait was skipped.
    WriteFileBytes(dir / "keys.txt", "k");
    testsupport::PtyOptions options;
    options.stdinFile = dir / "keys.txt";
    PtySession amendo = Start({"missing.h", "out.h"}, options);
    EXPECT_EQ(amendo.WaitForExit(3s), 1);
    EXPECT_NE(amendo.Output().find("File not found"), std::string::npos);
    EXPECT_EQ(amendo.Output().find("Hit any key"), std::string::npos);
}

TEST_F(TerminalDialogueTest, RedirectedInputAnswersTheQuestionAtATerminal) {
    // The question mark is neither answer and costs one reminder; the y then answers. Redirected
    // input suppresses the closing key wait but not this question.
    WriteFileBytes(dir / "keys.txt", "?y");
    testsupport::PtyOptions options;
    options.stdinFile = dir / "keys.txt";
    PtySession amendo = Start({"pic.h", "new.h", "x"}, options);
    EXPECT_EQ(amendo.WaitForExit(), 0);
    EXPECT_EQ(Count(amendo.Output(), "Please type either y or n."), 1u);
    EXPECT_TRUE(FileExists(dir / "new.h"));
}

TEST_F(TerminalDialogueTest, ControlBytesOfAHeaderCannotDriveTheTerminal) {
    // Four plain lines come first because the comment lines replace them. The control bytes sit in
    // the fifth line, which is kept and also gets its identifier repaired.
    WriteFileBytes(dir / "pic.h", "1\r\n2\r\n3\r\n4\r\n\x1b]0;owned\x07\x1b[2J icData\x7f\r\n");
    PtySession amendo = Start({"pic.h", "pic.h"});
    EXPECT_EQ(amendo.WaitForExit(), 0);
    const std::string& shown = amendo.Output();
    // On screen a control byte becomes a caret and a letter or sign: escape is ^[, bell is ^G and
    // delete is ^?.
    EXPECT_NE(shown.find("^[]0;owned^G^[[2J picData^?"), std::string::npos) << shown;
    // The screen clear at the start is the only escape sequence on screen.
    EXPECT_EQ(Count(shown, "\x1b"), Count(kClearScreen, "\x1b"));
    // The caret form is for display only; the file keeps the raw bytes.
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"),
              "// pic.h\r\n" + kCommentLines2To4CrLf + "\x1b]0;owned\x07\x1b[2J picData\x7f\r\n");
}

TEST_F(TerminalDialogueTest, ControlBytesOfANameCannotDriveTheTerminal) {
    PtySession amendo = Start({"pic.h", "o\x1b]0;owned\x07\x1b[2J.h", "ask"});
    ASSERT_TRUE(amendo.WaitForOutput("Do you wish to continue?"));
    amendo.Type("n");
    EXPECT_EQ(amendo.WaitForExit(), 0);
    const std::string& shown = amendo.Output();
    // Names are shown in upper case, so the harmless part of the sequence changes from owned to
    // OWNED as well.
    EXPECT_NE(shown.find("Output file: O^[]0;OWNED^G^[[2J.H\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("overwrite O^[]0;OWNED^G^[[2J.H. Do you"), std::string::npos) << shown;
    EXPECT_EQ(Count(shown, "\x1b"), Count(kClearScreen, "\x1b"));
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), kInput);
}

TEST_F(TerminalDialogueTest, VersionAtATerminalClearsNothing) {
    PtySession amendo = Start({"--version"});
    EXPECT_EQ(amendo.WaitForExit(), 0);
    // Comparing the whole output rules out a screen clear without a separate check.
    EXPECT_EQ(amendo.Output(), "amendo " LUMI_VERSION "\r\n");
}

}  // namespace
