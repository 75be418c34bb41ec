// Fatal errors of the built amendo: the report, the exit status, and what each
// failure leaves behind on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "amendo_test_support.h"

namespace {

using namespace amendo_test;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// The first four lines give way to comment lines. The last line has no line end on purpose: the
// comment pass adds one, as kCommentPass shows.
const std::string kInput = "box 1\r\nbox 2\r\nbox 3\r\nbox 4\r\n#define  ic_WIDTH   8\r\n};";
// The comment pass of kInput for the output name OUT.H.
const std::string kCommentPass =
    "// ut.h\r\n" + kCommentLines2To4CrLf + "#define  ic_WIDTH   8\r\n};\r\n";

// The address in a report: four upper-case hex digits, a colon, four more.
bool IsAddress(const std::string& text) {
    // The length is tested first, so text[4] exists when it is read. The empty string that
    // AddressIn returns for a missing address is rejected here too.
    if (text.size() != 9 || text[4] != ':') return false;
    for (std::size_t i = 0; i < 9; ++i) {
        if (i == 4) continue;
        // Lower-case digits do not count: 1A2B:00FF passes, 1a2b:00FF stops at index 1.
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F')))
            return false;
    }
    return true;
}

// Whether `console` ends with exactly the report for `message`.
bool EndsWithReport(const std::string& console, const std::string& message) {
    const std::string lead = "\n" + message + " in module AMENDO   at address ";
    // Nine characters of address and one closing line feed follow the lead.
    const std::size_t size = lead.size() + 9 + 1;
    // Without this guard the unsigned subtraction below would wrap around on short output and
    // substr would throw.
    if (console.size() < size) return false;
    const std::string tail = console.substr(console.size() - size);
    return tail.compare(0, lead.size(), lead) == 0 && IsAddress(tail.substr(lead.size(), 9)) &&
           tail.back() == '\n';
}

// Takes the nine characters after the first marker. Without a marker the result is empty, and
// output that breaks off early gives a shorter string; IsAddress refuses both.
std::string AddressIn(const std::string& console) {
    const std::string marker = "at address ";
    std::size_t at = console.find(marker);
    return at == std::string::npos ? "" : console.substr(at + marker.size(), 9);
}

// One row of the table below. The rows use designated initializers, which must follow the order of
// declaration, so a new field has to be placed with that in mind. The last two fields have
// defaults and may be left out of a row.
struct FailureCase {
    std::string label;
    // May be null, in which case the run starts in an empty directory.
    std::function<void(ScratchDir&)> setUp;
    std::vector<std::string> args;
    std::string message;
    std::string consoleBefore;                      // printed before the report
    std::map<std::string, std::string> filesAfter;  // exact contents afterwards
    std::vector<std::string> absent;                // must not exist afterwards
    const char* notOnWindows = nullptr;             // why it cannot run against a Windows build
    std::string windowsMessage = "";                // the message there, when it differs
};

// GoogleTest finds this overload through the argument's type and uses it to print the parameter,
// so a failure names the row instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class FatalErrorTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FatalErrorTest, ReportsAndLeavesTheFilesAsFarAsTheyGot) {
    const FailureCase& c = GetParam();
    const bool windows = testsupport::RunsWindowsPrograms();
    if (windows && c.notOnWindows) GTEST_SKIP() << c.notOnWindows;
    // An empty windowsMessage means that the same message is expected on both platforms.
    const std::string message = windows && !c.windowsMessage.empty() ? c.windowsMessage : c.message;
    ScratchDir dir;
    if (c.setUp) c.setUp(dir);
    testsupport::ProgramResult result = RunAmendo(dir.path(), c.args);
    EXPECT_EQ(result.exitStatus, 1);
    // An assertion rather than an expectation, because the substr calls below would throw or
    // compare too little on shorter output.
    ASSERT_GE(result.out.size(), c.consoleBefore.size());
    EXPECT_EQ(result.out.substr(0, c.consoleBefore.size()), c.consoleBefore);
    const std::string report = result.out.substr(c.consoleBefore.size());
    // The rfind with position 0 is a test for the beginning, so nothing may stand between
    // consoleBefore and the report. EndsWithReport checks the other end, so nothing may follow it
    // either.
    EXPECT_TRUE(EndsWithReport(report, message) && report.rfind("\n" + message, 0) == 0)
        << result.out;
    // The output is captured and not a terminal, so the report must come without the prompt for a
    // key.
    EXPECT_EQ(result.out.find("Hit any key"), std::string::npos);
    for (const auto& [name, bytes] : c.filesAfter) {
        ASSERT_TRUE(FileExists(dir / name)) << name;
        EXPECT_EQ(ReadFileBytes(dir / name), bytes) << name;
    }
    for (const auto& name : c.absent) EXPECT_FALSE(FileExists(dir / name)) << name;
    // This check is separate from the temporary file: several rows expect kTemporaryName to remain
    // and still require this list to be empty.
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

// Shared by the rows as their setUp and called directly by other setups and tests that need a
// valid in.h.
void WithInput(ScratchDir& dir) {
    WriteFileBytes(dir / "in.h", kInput);
}

// What a row expects of kTemporaryName shows how far the run got. Absent means it failed before
// creating the file, empty means it failed on the first line, and full comment-pass text means it
// failed later, for instance at the output. The first comment line is the output's base name
// without its first character: /dev/full gives "// ull" and the name a gives nothing after the
// slashes. Rows with a single argument also expect the banner and the name lines. The labels
// become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Failures, FatalErrorTest,
    ::testing::Values(
        FailureCase{.label = "MissingInput",
                    .setUp = nullptr,
                    .args = {"missing.h", "out.h"},
                    .message = "File not found",
                    .consoleBefore = "",
                    .filesAfter = {},
                    .absent = {"out.h", kTemporaryName}},
        FailureCase{.label = "MissingInputDirectory",
                    .setUp = nullptr,
                    .args = {"nodir/in.h", "out.h"},
                    .message = "Path not found",
                    .consoleBefore = "",
                    .filesAfter = {},
                    .absent = {"out.h", kTemporaryName}},
        FailureCase{.label = "TabInANameIsABadName",
                    .setUp = WithInput,
                    .args = {"in.h\tout.h"},
                    .message = "Bad file name",
                    .consoleBefore = kShortBanner + FileNameLines("IN.H\tOUT.H", "IN.H\tOUT.H"),
                    .filesAfter = {{"in.h", kInput}},
                    .absent = {kTemporaryName}},
        FailureCase{.label = "CtrlZInTheOutputName",
                    .setUp = WithInput,
                    .args = {"in.h", "o\x1au.h"},
                    .message = "Bad file name",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput}},
                    .absent = {kTemporaryName, "o\x1au.h"}},
        FailureCase{.label = "LineFeedInTheOutputName",
                    .setUp = WithInput,
                    .args = {"in.h", "o\nu.h"},
                    .message = "Bad file name",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput}},
                    .absent = {kTemporaryName, "o\nu.h"}},
        FailureCase{.label = "EscapeInTheInputName",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / "i\x1b.h", kInput); },
                    .args = {"i\x1b.h", "out.h"},
                    .message = "Bad file name",
                    .consoleBefore = "",
                    .filesAfter = {{"i\x1b.h", kInput}},
                    .absent = {kTemporaryName, "out.h"}},
        FailureCase{.label = "DeleteByteInTheInputName",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / "i\x7f.h", kInput); },
                    .args = {"i\x7f.h"},
                    .message = "Bad file name",
                    .consoleBefore = kShortBanner + FileNameLines("I\x7f.H", "I\x7f.H"),
                    .filesAfter = {{"i\x7f.h", kInput}},
                    .absent = {kTemporaryName}},
        FailureCase{.label = "WildcardInName",
                    .setUp = WithInput,
                    .args = {"i*.h", "out.h"},
                    .message = "Bad file name",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput}},
                    .absent = {"out.h", kTemporaryName}},
        FailureCase{.label = "InputIsADirectory",
                    .setUp = [](ScratchDir& dir) { mkdir((dir / "in.h").c_str(), 0755); },
                    .args = {"in.h", "out.h"},
                    .message = "Path/File access error",
                    .consoleBefore = "",
                    .filesAfter = {},
                    .absent = {"out.h", kTemporaryName}},
        FailureCase{.label = "EmptyInput",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / "in.h", ""); },
                    .args = {"in.h", "out.h"},
                    .message = "Input past end of file",
                    .consoleBefore = "",
                    .filesAfter = {{kTemporaryName, ""}},
                    .absent = {"out.h"}},
        FailureCase{.label = "InputBeginsWithCtrlZ",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / "in.h", "\x1a" + kInput); },
                    .args = {"in.h", "out.h"},
                    .message = "Input past end of file",
                    .consoleBefore = "",
                    .filesAfter = {{kTemporaryName, ""}},
                    .absent = {"out.h"}},
        FailureCase{.label = "TemporaryNameAsInput",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / kTemporaryName, kInput); },
                    .args = {kTemporaryName, "out.h"},
                    .message = "File already open",
                    .consoleBefore = "",
                    .filesAfter = {{kTemporaryName, kInput}},
                    .absent = {"out.h"}},
        FailureCase{.label = "TemporaryNameAsOutput",
                    .setUp = WithInput,
                    .args = {"in.h", kTemporaryName},
                    .message = "File already open",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput},
                                   {kTemporaryName, "// 4327643.837\r\n" + kCommentLines2To4CrLf +
                                                        "#define  ic_WIDTH   8\r\n};\r\n"}},
                    .absent = {}},
        FailureCase{.label = "TemporaryNameTakenByADirectory",
                    .setUp =
                        [](ScratchDir& dir) {
                            // A valid input is needed first; otherwise the run would already stop
                            // with "File not found".
                            WithInput(dir);
                            // A directory of that name cannot be opened for writing, so the
                            // failure falls on the temporary file, before any output is touched.
                            mkdir((dir / kTemporaryName).c_str(), 0755);
                        },
                    .args = {"in.h", "out.h"},
                    .message = "Path/File access error",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput}},
                    .absent = {"out.h"}},
        FailureCase{.label = "MissingOutputDirectory",
                    .setUp = WithInput,
                    .args = {"in.h", "nodir/out.h"},
                    .message = "Path not found",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput},
                                   {kTemporaryName, "// ut.h\r\n" + kCommentLines2To4CrLf +
                                                        "#define  ic_WIDTH   8\r\n};\r\n"}},
                    .absent = {}},
        FailureCase{.label = "OutputIsADirectory",
                    .setUp =
                        [](ScratchDir& dir) {
                            WithInput(dir);
                            // The directory blocks only the output name, so the comment pass
                            // completes and its whole text stays in the temporary file.
                            mkdir((dir / "out.h").c_str(), 0755);
                        },
                    .args = {"in.h", "out.h"},
                    .message = "Path/File access error",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput}, {kTemporaryName, kCommentPass}},
                    .absent = {}},
        FailureCase{.label = "OutputOnAFullDevice",
                    .setUp = WithInput,
                    .args = {"in.h", "/dev/full"},
                    .message = "Device I/O error",
                    .consoleBefore = "",
                    .filesAfter = {{"in.h", kInput},
                                   {kTemporaryName, "// ull\r\n" + kCommentLines2To4CrLf +
                                                        "#define  ic_WIDTH   8\r\n};\r\n"}},
                    .absent = {},
                    .notOnWindows = "/dev/full is a Linux device"},
        FailureCase{.label = "TwoCharacterInputName",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / "ab", kInput); },
                    .args = {"ab", "out.h"},
                    .message = "Illegal function call",
                    .consoleBefore = "",
                    .filesAfter = {{"ab", kInput}, {kTemporaryName, kCommentPass}},
                    .absent = {"out.h"}},
        FailureCase{.label = "OneCharacterNameInPlace",
                    .setUp = [](ScratchDir& dir) { WriteFileBytes(dir / "a", kInput); },
                    .args = {"a"},
                    .message = "Illegal function call",
                    .consoleBefore = kShortBanner + FileNameLines("A", "A"),
                    .filesAfter = {{"a", kInput},
                                   {kTemporaryName, "// \r\n" + kCommentLines2To4CrLf +
                                                        "#define  ic_WIDTH   8\r\n};\r\n"}},
                    .absent = {}}),
    [](const auto& info) { return info.param.label; });

// The address tells a bug report which step failed, so each failing step the
// user can meet shows one of its own, and the same step always the same one.
TEST(FatalErrorTest, EachFailingStepReportsAnAddressOfItsOwn) {
    // A smaller row than FailureCase: only the address matters here, and the name serves to tell
    // which step owns it.
    struct Step {
        std::string name;
        std::function<void(ScratchDir&)> setUp;
        std::vector<std::string> args;
    };
    // A null setUp means that the in.h written for every run is enough. The steps must fail at
    // different places, since the test demands a separate address for each row.
    const std::vector<Step> steps = {
        {"opening the input", nullptr, {"missing.h", "out.h"}},
        {"making the temporary file",
         [](ScratchDir& dir) { mkdir((dir / kTemporaryName).c_str(), 0755); },
         {"in.h", "out.h"}},
        {"reading the first line",
         [](ScratchDir& dir) { WriteFileBytes(dir / "in.h", ""); },
         {"in.h", "out.h"}},
        {"opening the output", nullptr, {"in.h", "nodir/out.h"}},
        {"a name without a key",
         [](ScratchDir& dir) { WriteFileBytes(dir / "ab", kInput); },
         {"ab", "out.h"}},
        {"a control byte in a name", nullptr, {"in.h", "o\x1bu.h"}},
    };
    // Maps an address to the step that showed it first.
    std::map<std::string, std::string> stepAt;
    for (const Step& step : steps) {
        // The first run must bring a new address and the second must show the same one again.
        for (int run = 0; run < 2; ++run) {
            // A new directory for each run, so that a temporary file left by the first cannot
            // influence the second.
            ScratchDir dir;
            // Has to come before the step's own setUp, which may overwrite in.h, as the empty file
            // for "reading the first line" does.
            WithInput(dir);
            if (step.setUp) step.setUp(dir);
            const std::string address = AddressIn(RunAmendo(dir.path(), step.args).out);
            ASSERT_TRUE(IsAddress(address)) << step.name;
            // If the address is already known, emplace changes nothing and returns the existing
            // entry, so the message below can name the step that had it first.
            const auto [at, added] = stepAt.emplace(address, step.name);
            // In run 0 only a new address passes, which catches two steps sharing one. In run 1 a
            // known address passes if it belongs to the same step.
            EXPECT_TRUE(added || (run == 1 && at->second == step.name))
                << step.name << " shows " << address << ", the address of " << at->second;
        }
    }
    // Catches what the check above lets through: a second run that shows yet another new address.
    // With six steps the map would then hold seven entries.
    EXPECT_EQ(stepAt.size(), steps.size());
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, while Clang is asked through __has_feature.
// That question stands in a nested #if because a preprocessor without __has_feature could not
// parse it in the same condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// With no free file handle, a file that cannot be made is reported as such,
// not as a missing file, and nothing is left behind.
TEST(FatalErrorTest, NoFreeFileHandleForTheTemporaryFileIsTooManyFiles) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "the handle limit is set with prlimit (POSIX)";
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' own checks need file handles and fail without them";
    ScratchDir dir;
    WithInput(dir);
    // The lowest handle limit at which amendo starts at all leaves it one free
    // handle, whatever the test runner left open: the input takes it. Below
    // that limit the loader cannot open the program's libraries.
    testsupport::ProgramResult result;
    // A limit of n allows the handles 0 to n - 1, so 4 leaves just handle 3 beside the three
    // standard streams. Handles inherited from the test runner push the first workable limit
    // higher. If no limit below 256 works, the last result goes on to the checks and fails them.
    for (int limit = 4; limit < 256; ++limit) {
        testsupport::ProgramRun run;
        // prlimit sets the limit and then runs the given command under it, so the test process
        // keeps its own limits.
        run.program = "/usr/bin/prlimit";
        run.args = {"--nofile=" + std::to_string(limit), testsupport::BuiltProgram("amendo"),
                    "in.h", "out.h"};
        run.workDir = dir.path();
        result = testsupport::RunProgram(run);
        // The loader's complaint means that amendo's own code never ran. The first run without it
        // is the one to judge.
        if (result.err.find("error while loading shared libraries") == std::string::npos) break;
    }
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_TRUE(EndsWithReport(result.out, "Too many files")) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "in.h"), kInput);
    // The input took the last handle, so creating this file is the step that fails.
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
    EXPECT_FALSE(FileExists(dir / "out.h"));
}

// Real disk exhaustion, made by a file size limit: writes past it fail the way
// they fail on a full disk.
struct DiskFullCase {
    std::string label;
    // Must begin with a, because the expected output below is built with that letter written out.
    std::string output;     // the output name
    std::string oldOutput;  // its content before the run; empty: no such file
    // If false, the limit is half the temporary file's size and the comment pass itself fails.
    bool inRepairPass;      // the limit lies between the temporary file's and the output's size
};

void PrintTo(const DiskFullCase& c, std::ostream* os) {
    *os << c.label;
}

class DiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(DiskFullTest, LeavesTheOutputUntouched) {
    const DiskFullCase& c = GetParam();
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "the file size limit is set with prlimit (POSIX); the Windows disk-full "
                        "codes are mapped in files_windows_test";
    ScratchDir dir;
    // Every row names the identifier, so the output is longer than the
    // temporary file, and a limit can fall between the two.
    std::string input = "1\r\n2\r\n3\r\n4\r\n";
    // Each row grows from 28 to 29 bytes when xData becomes axData, so 2000 rows make the output
    // 2000 bytes longer.
    for (int i = 0; i < 2000; ++i) input += "    xData, 0x0001, 0x0002,\r\n";
    WriteFileBytes(dir / "ax.h", input);
    // An empty oldOutput creates nothing, so the run starts without an output file.
    if (!c.oldOutput.empty()) WriteFileBytes(dir / c.output, c.oldOutput);
    // The comment pass drops the first character of the name and the repair pass restores it:
    // ax2.h gives "// x2.h" in the temporary file and "// ax2.h" in the output.
    std::string temporary = "// " + c.output.substr(1) + "\r\n" + kCommentLines2To4CrLf;
    std::string output = "// a" + c.output.substr(1) + "\r\n" + kCommentLines2To4CrLf;
    for (int i = 0; i < 2000; ++i) {
        temporary += "    xData, 0x0001, 0x0002,\r\n";
        output += "    axData, 0x0001, 0x0002,\r\n";
    }
    // The actual gap is 2001 bytes, 2000 from the rows and one from the first line. The check
    // guards the room needed for a limit between the two sizes.
    ASSERT_LT(temporary.size() + 1000, output.size());
    // The midpoint lies about 1000 bytes above the temporary file's size and as far below the
    // output's, so the first file fits and the second does not.
    const std::size_t limit =
        c.inRepairPass ? (temporary.size() + output.size()) / 2 : temporary.size() / 2;

    testsupport::ProgramRun run;
    run.program = "/usr/bin/prlimit";
    // The limit counts bytes per file. Crossing it also raises SIGXFSZ, which ends a process by
    // default, so the expected status 1 and report require that amendo survives the signal.
    run.args = {"--fsize=" + std::to_string(limit), testsupport::BuiltProgram("amendo"), "ax.h",
                c.output};
    run.workDir = dir.path();
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Disk full")) << result.out;
    EXPECT_EQ(ReadFileBytes(dir / "ax.h"), input);
    // For the in-place case the old content is the input itself, although its oldOutput is empty.
    // For the others an empty string means that the output must not exist afterwards.
    const std::string before = c.output == "ax.h" ? input : c.oldOutput;
    if (before.empty()) {
        EXPECT_FALSE(FileExists(dir / c.output));
    } else {
        EXPECT_EQ(ReadFileBytes(dir / c.output), before);
    }
    // A failed repair pass leaves the complete temporary file. A failed comment pass leaves
    // exactly the bytes that fit under the limit, so the part before the failure must have been
    // written out.
    EXPECT_EQ(ReadFileBytes(dir / kTemporaryName),
              c.inRepairPass ? temporary : temporary.substr(0, limit));
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

// The repair pass is cut short in three situations: no output yet, an older output, and an output
// that is the input. The comment pass needs one case, as it fails before the output matters.
INSTANTIATE_TEST_SUITE_P(Limits, DiskFullTest,
                         ::testing::Values(DiskFullCase{.label = "DuringCommentPass",
                                                        .output = "ax2.h",
                                                        .oldOutput = "",
                                                        .inRepairPass = false},
                                           DiskFullCase{.label = "DuringRepairPassNewOutput",
                                                        .output = "ax2.h",
                                                        .oldOutput = "",
                                                        .inRepairPass = true},
                                           DiskFullCase{.label = "DuringRepairPassOldOutput",
                                                        .output = "ax2.h",
                                                        .oldOutput = "old header\r\n",
                                                        .inRepairPass = true},
                                           DiskFullCase{.label = "DuringRepairPassInPlace",
                                                        .output = "ax.h",
                                                        .oldOutput = "",
                                                        .inRepairPass = true}),
                         [](const auto& info) { return info.param.label; });

TEST(AccessTest, ReadOnlyOutputIsRefusedAndKeptIntact) {
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", kInput);
    WriteFileBytes(dir / "out.h", "read only\r\n");
    chmod((dir / "out.h").c_str(), 0444);
    chmod((dir / "in.h").c_str(), 0644);
    // The run may happen under another user, who must be able to create the temporary file here.
    // It also means the directory would permit replacing out.h, so the refusal has to come from
    // the file's own mode.
    chmod(dir.path().c_str(), 0777);
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("amendo");
    run.args = {"in.h", "out.h"};
    run.workDir = dir.path();
    testsupport::ProgramResult result;
    if (testsupport::RunsWindowsPrograms()) {
        // The file carries the read-only attribute, which amendo.exe honours
        // whoever runs it.
        result = RunAmendo(dir.path(), {"in.h", "out.h"});
    } else {
        // Root is not bound by permission bits, so the run has to go through an ordinary user. The
        // helper adapts run for that and returns false where it cannot.
        if (!AsOrdinaryUser(run)) GTEST_SKIP() << "needs setpriv when run as root";
        result = testsupport::RunProgram(run);
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Path/File access error")) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "read only\r\n");
    // The whole comment pass is there, which shows that the run got as far as the output before it
    // was refused.
    EXPECT_EQ(ReadFileBytes(dir / kTemporaryName), kCommentPass);
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

TEST(AccessTest, ReadOnlyDirectoryRefusesTheTemporaryFileAndKeepsTheInput) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "a directory's permissions are POSIX (setpriv); Windows ignores the "
                        "read-only attribute of a directory";
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", kInput);
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("amendo");
    run.args = {"in.h"};
    run.workDir = dir.path();
    // Comes before the directory is made read-only, so a skip leaves it writable for cleaning up.
    if (!AsOrdinaryUser(run)) GTEST_SKIP() << "needs setpriv when run as root";
    chmod((dir / "in.h").c_str(), 0644);
    // Without write permission no new entry can be made, while the input can still be found and
    // read.
    chmod(dir.path().c_str(), 0555);
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    // Write permission returns before the checks, so the scratch directory can be emptied whatever
    // their outcome.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Path/File access error")) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "in.h"), kInput);
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
}

// A writable output in a directory where no new file can be made is written
// in place, as it always was.
TEST(AccessTest, WritableOutputInAReadOnlyDirectoryIsWrittenInPlace) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "a directory's permissions are POSIX (setpriv); Windows ignores the "
                        "read-only attribute of a directory";
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "ro").c_str(), 0755), 0);
    WriteFileBytes(dir / "in.h", kInput);
    WriteFileBytes(dir / "ro/out.h", "old\r\n");
    // The file is writable for everyone although its directory will not be, which leaves writing
    // in place as the way to succeed.
    chmod((dir / "ro/out.h").c_str(), 0666);
    chmod((dir / "in.h").c_str(), 0644);
    // The temporary file belongs in the working directory, not in ro, so this one must stay
    // writable for the ordinary user.
    chmod(dir.path().c_str(), 0777);
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("amendo");
    run.args = {"in.h", "ro/out.h"};
    run.workDir = dir.path();
    if (!AsOrdinaryUser(run)) GTEST_SKIP() << "needs setpriv when run as root";
    // Done last, after out.h exists and after the possible skip.
    chmod((dir / "ro").c_str(), 0555);
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    chmod((dir / "ro").c_str(), 0755);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    // These are the same bytes as kCommentPass: for the input name in.h the repair pass finds
    // nothing to change in this text.
    EXPECT_EQ(ReadFileBytes(dir / "ro/out.h"),
              "// ut.h\r\n" + kCommentLines2To4CrLf + "#define  ic_WIDTH   8\r\n};\r\n");
    // Looks in ro and not in the working directory, because a new file meant to replace the output
    // would have been made beside it.
    EXPECT_EQ(LeftoverNewFiles(dir / "ro"), std::vector<std::string>{});
}

// In a sticky directory (like /tmp) an ordinary user may write another
// user's writable file, but not rename over it: the rename fails, is
// reported, and the output stays as it was.
TEST(AccessTest, RefusedRenameIsReportedAndLeavesTheOutput) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "a sticky directory and another owner are POSIX (setpriv); the refused "
                        "rename on Windows is tested in files_windows_test";
    // The files written here belong to root, and the run then happens as a different user; that
    // difference of owners is what the sticky bit acts on.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the output another owner";
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", kInput);
    WriteFileBytes(dir / "out.h", "old\r\n");
    chmod((dir / "out.h").c_str(), 0666);
    chmod((dir / "in.h").c_str(), 0644);
    // The leading 1 is the sticky bit. Anyone may create files here, but replacing an entry takes
    // the owner of the file or of the directory, or root. Mode 0666 on out.h still permits plain
    // writing, so only the rename is refused.
    chmod(dir.path().c_str(), 01777);
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("amendo");
    run.args = {"in.h", "out.h"};
    run.workDir = dir.path();
    if (!AsOrdinaryUser(run)) GTEST_SKIP() << "needs setpriv when run as root";
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Path/File access error")) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "old\r\n");
    // Both passes had their input and the failure came at the very end, so the temporary file is
    // complete.
    EXPECT_EQ(ReadFileBytes(dir / kTemporaryName), kCommentPass);
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
    const std::string renaming = AddressIn(result.out);
    WriteFileBytes(dir / "in2.h", kInput);
    // A missing output directory fails when the output is opened. Its report supplies the address
    // of that step for comparison with the one from the refused rename.
    const std::string opening = AddressIn(RunAmendo(dir.path(), {"in2.h", "nodir/out.h"}).out);
    EXPECT_NE(renaming, opening) << "the rename has an address of its own";
}

}  // namespace
