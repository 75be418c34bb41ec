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

const std::string kInput = "box 1\r\nbox 2\r\nbox 3\r\nbox 4\r\n#define  ic_WIDTH   8\r\n};";
const std::string kComments =
    "// by Velmar's LUMICAST program\r\n//\r\n"
    "// slightly modified by The Copper Newt's AMENDO program :)\r\n";
// The comment pass of kInput for the output name OUT.H.
const std::string kCommentPass = "// ut.h\r\n" + kComments + "#define  ic_WIDTH   8\r\n};\r\n";

// The address in a report: four upper-case hex digits, a colon, four more.
bool IsAddress(const std::string& text) {
    if (text.size() != 9 || text[4] != ':') return false;
    for (std::size_t i = 0; i < 9; ++i) {
        if (i == 4) continue;
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F')))
            return false;
    }
    return true;
}

// Whether `console` ends with exactly the report for `message`.
bool EndsWithReport(const std::string& console, const std::string& message) {
    const std::string lead = "\n" + message + " in module AMENDO   at address ";
    const std::size_t size = lead.size() + 9 + 1;
    if (console.size() < size) return false;
    const std::string tail = console.substr(console.size() - size);
    return tail.compare(0, lead.size(), lead) == 0 && IsAddress(tail.substr(lead.size(), 9)) &&
           tail.back() == '\n';
}

std::string AddressIn(const std::string& console) {
    const std::string marker = "at address ";
    std::size_t at = console.find(marker);
    return at == std::string::npos ? "" : console.substr(at + marker.size(), 9);
}

struct FailureCase {
    std::string label;
    std::function<void(ScratchDir&)> setUp;
    std::vector<std::string> args;
    std::string message;
    std::string consoleBefore;                      // printed before the report
    std::map<std::string, std::string> filesAfter;  // exact contents afterwards
    std::vector<std::string> absent;                // must not exist afterwards
    const char* notOnWindows = nullptr;             // why it cannot run against a Windows build
    std::string windowsMessage = "";                // the message there, when it differs
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class FatalErrorTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FatalErrorTest, ReportsAndLeavesTheFilesAsFarAsTheyGot) {
    const FailureCase& c = GetParam();
    const bool windows = testsupport::RunsWindowsPrograms();
    if (windows && c.notOnWindows) GTEST_SKIP() << c.notOnWindows;
    const std::string message = windows && !c.windowsMessage.empty() ? c.windowsMessage : c.message;
    ScratchDir dir;
    if (c.setUp) c.setUp(dir);
    testsupport::ProgramResult result = RunAmendo(dir.path(), c.args);
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_GE(result.out.size(), c.consoleBefore.size());
    EXPECT_EQ(result.out.substr(0, c.consoleBefore.size()), c.consoleBefore);
    const std::string report = result.out.substr(c.consoleBefore.size());
    EXPECT_TRUE(EndsWithReport(report, message) && report.rfind("\n" + message, 0) == 0)
        << result.out;
    EXPECT_EQ(result.out.find("Hit any key"), std::string::npos);
    for (const auto& [name, bytes] : c.filesAfter) {
        ASSERT_TRUE(FileExists(dir / name)) << name;
        EXPECT_EQ(ReadFileBytes(dir / name), bytes) << name;
    }
    for (const auto& name : c.absent) EXPECT_FALSE(FileExists(dir / name)) << name;
}

void WithInput(ScratchDir& dir) {
    WriteFileBytes(dir / "in.h", kInput);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FatalErrorTest,
    ::testing::Values(
        FailureCase{"MissingInput",
                    nullptr,
                    {"missing.h", "out.h"},
                    "File not found",
                    "",
                    {},
                    {"out.h", kTemporaryName}},
        FailureCase{"MissingInputDirectory",
                    nullptr,
                    {"nodir/in.h", "out.h"},
                    "Path not found",
                    "",
                    {},
                    {"out.h", kTemporaryName}},
        FailureCase{"TabJoinsTwoNamesIntoOneMissingFile",
                    WithInput,
                    {"in.h\tout.h"},
                    "File not found",
                    kShortBanner + FileNameLines("IN.H\tOUT.H", "IN.H\tOUT.H"),
                    {{"in.h", kInput}},
                    {kTemporaryName},
                    nullptr,
                    // Windows allows no control characters in a file name.
                    "Bad file name"},
        FailureCase{"WildcardInName",
                    WithInput,
                    {"i*.h", "out.h"},
                    "Bad file name",
                    "",
                    {{"in.h", kInput}},
                    {"out.h", kTemporaryName}},
        FailureCase{"InputIsADirectory",
                    [](ScratchDir& dir) { mkdir((dir / "in.h").c_str(), 0755); },
                    {"in.h", "out.h"},
                    "Path/File access error",
                    "",
                    {},
                    {"out.h", kTemporaryName}},
        FailureCase{"EmptyInput",
                    [](ScratchDir& dir) { WriteFileBytes(dir / "in.h", ""); },
                    {"in.h", "out.h"},
                    "Input past end of file",
                    "",
                    {{kTemporaryName, ""}},
                    {"out.h"}},
        FailureCase{"InputBeginsWithCtrlZ",
                    [](ScratchDir& dir) { WriteFileBytes(dir / "in.h", "\x1a" + kInput); },
                    {"in.h", "out.h"},
                    "Input past end of file",
                    "",
                    {{kTemporaryName, ""}},
                    {"out.h"}},
        FailureCase{"TemporaryNameAsInput",
                    [](ScratchDir& dir) { WriteFileBytes(dir / kTemporaryName, kInput); },
                    {kTemporaryName, "out.h"},
                    "File already open",
                    "",
                    {{kTemporaryName, kInput}},
                    {"out.h"}},
        FailureCase{"TemporaryNameAsOutput",
                    WithInput,
                    {"in.h", kTemporaryName},
                    "File already open",
                    "",
                    {{"in.h", kInput},
                     {kTemporaryName,
                      "// 4327643.837\r\n" + kComments + "#define  ic_WIDTH   8\r\n};\r\n"}},
                    {}},
        FailureCase{"TemporaryNameTakenByADirectory",
                    [](ScratchDir& dir) {
                        WithInput(dir);
                        mkdir((dir / kTemporaryName).c_str(), 0755);
                    },
                    {"in.h", "out.h"},
                    "Path/File access error",
                    "",
                    {{"in.h", kInput}},
                    {"out.h"}},
        FailureCase{
            "MissingOutputDirectory",
            WithInput,
            {"in.h", "nodir/out.h"},
            "Path not found",
            "",
            {{"in.h", kInput},
             {kTemporaryName, "// odir/out.h\r\n" + kComments + "#define  ic_WIDTH   8\r\n};\r\n"}},
            {}},
        FailureCase{"OutputIsADirectory",
                    [](ScratchDir& dir) {
                        WithInput(dir);
                        mkdir((dir / "out.h").c_str(), 0755);
                    },
                    {"in.h", "out.h"},
                    "Path/File access error",
                    "",
                    {{"in.h", kInput}, {kTemporaryName, kCommentPass}},
                    {}},
        FailureCase{
            "OutputOnAFullDevice",
            WithInput,
            {"in.h", "/dev/full"},
            "Device I/O error",
            "#defi/de  ic_WIDTH   8\n",
            {{"in.h", kInput},
             {kTemporaryName, "// dev/full\r\n" + kComments + "#define  ic_WIDTH   8\r\n};\r\n"}},
            {},
            "/dev/full is a Linux device"},
        FailureCase{"TwoCharacterInputName",
                    [](ScratchDir& dir) { WriteFileBytes(dir / "ab", kInput); },
                    {"ab", "out.h"},
                    "Illegal function call",
                    "",
                    {{"ab", kInput}, {kTemporaryName, kCommentPass}},
                    {"out.h"}},
        FailureCase{"OneCharacterNameInPlace",
                    [](ScratchDir& dir) { WriteFileBytes(dir / "a", kInput); },
                    {"a"},
                    "Illegal function call",
                    kShortBanner + FileNameLines("A", "A"),
                    {{"a", kInput},
                     {kTemporaryName, "// \r\n" + kComments + "#define  ic_WIDTH   8\r\n};\r\n"}},
                    {}}),
    [](const auto& info) { return info.param.label; });

TEST(FatalErrorTest, DifferentStepsReportDifferentAddresses) {
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", kInput);
    const std::string openingInput = AddressIn(RunAmendo(dir.path(), {"missing.h", "out.h"}).out);
    const std::string openingOutput = AddressIn(RunAmendo(dir.path(), {"in.h", "nodir/out.h"}).out);
    ASSERT_TRUE(IsAddress(openingInput));
    ASSERT_TRUE(IsAddress(openingOutput));
    EXPECT_NE(openingInput, openingOutput);
}

// Real disk exhaustion, made by a file size limit: writes past it fail the way
// they fail on a full disk, and what fitted stays in the file.
struct DiskFullCase {
    std::string label;
    std::size_t limit;
    bool temporaryComplete;  // the failure comes in the repair pass
};

void PrintTo(const DiskFullCase& c, std::ostream* os) {
    *os << c.label;
}

class DiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(DiskFullTest, KeepsWhatFitted) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "the file size limit is set with prlimit (POSIX); the Windows disk-full "
                        "codes are mapped in files_windows_test";
    ScratchDir dir;
    // Every row repaired at its x makes the output longer than the temporary file.
    std::string input = "1\r\n2\r\n3\r\n4\r\n";
    for (int i = 0; i < 2000; ++i) input += "    0x0000, 0x0001, 0x0002,\r\n";
    WriteFileBytes(dir / "ax.h", input);
    std::string temporary = "// x2.h\r\n" + kComments;
    std::string output = "// ax2.h\r\n" + kComments;
    for (int i = 0; i < 2000; ++i) {
        temporary += "    0x0000, 0x0001, 0x0002,\r\n";
        output += "    0ax0000, 0x0001, 0x0002,\r\n";
    }
    ASSERT_LT(temporary.size(), output.size());

    testsupport::ProgramRun run;
    run.program = "/usr/bin/prlimit";
    run.args = {"--fsize=" + std::to_string(GetParam().limit), testsupport::BuiltProgram("amendo"),
                "ax.h", "ax2.h"};
    run.workDir = dir.path();
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Disk full")) << result.out;
    EXPECT_EQ(ReadFileBytes(dir / "ax.h"), input);
    if (GetParam().temporaryComplete) {
        EXPECT_EQ(ReadFileBytes(dir / kTemporaryName), temporary);
        EXPECT_EQ(ReadFileBytes(dir / "ax2.h"), output.substr(0, GetParam().limit));
    } else {
        EXPECT_EQ(ReadFileBytes(dir / kTemporaryName), temporary.substr(0, GetParam().limit));
        EXPECT_FALSE(FileExists(dir / "ax2.h"));
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, DiskFullTest,
                         ::testing::Values(DiskFullCase{"DuringCommentPass", 20000, false},
                                           DiskFullCase{"DuringRepairPass", 60000, true}),
                         [](const auto& info) { return info.param.label; });

TEST(AccessTest, ReadOnlyOutputIsRefusedAndKeptIntact) {
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", kInput);
    WriteFileBytes(dir / "out.h", "read only\r\n");
    chmod((dir / "out.h").c_str(), 0444);
    testsupport::ProgramRun run;
    run.workDir = dir.path();
    testsupport::ProgramResult result;
    if (testsupport::RunsWindowsPrograms()) {
        // The file carries the read-only attribute, which amendo.exe honours
        // whoever runs it.
        result = RunAmendo(dir.path(), {"in.h", "out.h"});
    } else if (geteuid() == 0) {
        // Root writes to read-only files anyway; run as an ordinary user instead.
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv when run as root";
        chmod(dir.path().c_str(), 0777);
        chmod((dir / "in.h").c_str(), 0644);
        run.program = "/usr/bin/setpriv";
        run.args = {"--reuid=65534",  "--regid=65534",
                    "--clear-groups", testsupport::BuiltProgram("amendo"),
                    "in.h",           "out.h"};
    } else {
        run.program = testsupport::BuiltProgram("amendo");
        run.args = {"in.h", "out.h"};
    }
    if (!testsupport::RunsWindowsPrograms()) result = testsupport::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Path/File access error")) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "read only\r\n");
    EXPECT_EQ(ReadFileBytes(dir / kTemporaryName), kCommentPass);
}

TEST(AccessTest, ReadOnlyDirectoryRefusesTheTemporaryFileAndKeepsTheInput) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "a directory's permissions are POSIX (setpriv); Windows ignores the "
                        "read-only attribute of a directory";
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", kInput);
    testsupport::ProgramRun run;
    run.workDir = dir.path();
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv when run as root";
        run.program = "/usr/bin/setpriv";
        run.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                    testsupport::BuiltProgram("amendo"), "in.h"};
    } else {
        run.program = testsupport::BuiltProgram("amendo");
        run.args = {"in.h"};
    }
    chmod((dir / "in.h").c_str(), 0644);
    chmod(dir.path().c_str(), 0555);
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(EndsWithReport(result.out, "Path/File access error")) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "in.h"), kInput);
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
}

}  // namespace
