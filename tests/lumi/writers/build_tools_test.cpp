// The dependency file as Make and Ninja read it: names with blanks, `#`, `$`
// and backslashes must come back as the files they name, so that touching an
// option file reruns the conversion and deleting one stops neither tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lumi/diagnostics.h"
#include "lumi/writers/dependency_file.h"
#include "run_program.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

bool Installed(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::error_code error;
        if (fs::is_regular_file(fs::path(dir) / name, error)) return true;
    }
    return false;
}

const std::vector<std::string> kOutputs = {"out dir/ship #1.h", "out dir/ship #1.c"};
const std::string kImage = "art dir/ship #1 $x.png";
const std::string kOptions = "art dir/ship #1 $x.lumi";
const std::string kPalette = "art dir/back\\slash.pal";

// The outputs newer than every prerequisite, so the build starts up to date.
void WriteTree(const ScratchDir& dir) {
    fs::create_directories(dir / "art dir");
    fs::create_directories(dir / "out dir");
    const auto now = fs::file_time_type::clock::now();
    for (const std::string& input : {kImage, kOptions, kPalette}) {
        WriteFileBytes(dir / input, "x");
        fs::last_write_time(dir / input, now - std::chrono::seconds(100));
    }
    for (const std::string& output : kOutputs) {
        WriteFileBytes(dir / output, "x");
        fs::last_write_time(dir / output, now - std::chrono::seconds(50));
    }
    WriteFileBytes(dir / "deps.d", FormatDependencyFile(kOutputs, {kImage, kOptions, kPalette}));
}

void TouchOptionFile(const ScratchDir& dir) {
    fs::last_write_time(dir / kOptions,
                        fs::file_time_type::clock::now() + std::chrono::seconds(100));
}

TEST(DependencyFileInMake, NamesTheFilesSoATouchedOptionFileRemakesAndADeletedOneDoesNotStop) {
    if (!Installed("make")) GTEST_SKIP() << "make is not installed";
    ScratchDir dir;
    WriteTree(dir);
    // The first rule in deps.d is the goal; the pattern rule gives it a recipe.
    WriteFileBytes(dir / "Makefile", "include deps.d\n%.h:\n\t@echo remade\n");

    ProgramResult result = RunProgram("make", {"-q"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err << result.out;

    TouchOptionFile(dir);
    result = RunProgram("make", {"-q"}, dir.path());
    EXPECT_EQ(result.exitStatus, 1) << result.err << result.out;

    fs::remove(dir / kOptions);
    result = RunProgram("make", {}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "remade\n");
}

TEST(DependencyFileInNinja, NamesTheFilesSoATouchedOptionFileRebuildsAndADeletedOneDoesNotStop) {
    if (!Installed("ninja")) GTEST_SKIP() << "ninja is not installed";
    ScratchDir dir;
    WriteTree(dir);
    WriteFileBytes(dir / "build.ninja",
                   "rule convert\n"
                   "  command = touch \"out dir/ship #1.h\" \"out dir/ship #1.c\"\n"
                   "  depfile = deps.d\n"
                   "build out$ dir/ship$ #1.h out$ dir/ship$ #1.c: convert\n");

    // The first run has no log yet and runs the rule; then all is up to date.
    ProgramResult result = RunProgram("ninja", {}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.out;
    result = RunProgram("ninja", {"-n"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("no work to do"), std::string::npos) << result.out;

    TouchOptionFile(dir);
    result = RunProgram("ninja", {"-n"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("[1/1]"), std::string::npos) << result.out;

    fs::remove(dir / kOptions);
    result = RunProgram("ninja", {}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err << result.out;
}

// Names with every byte the writer passes on, bare or escaped: `:` (escaped),
// and `]`, `!`, `(`, `)`, `{`, `}`, `,`, `@`, `+`, an inner `~` and UTF-8 (as
// they are). Make and Ninja must each read back exactly these files.
const std::string kOddTarget = "ship:1!(2){3},@+~4].h";
const std::vector<std::string> kOddInputs = {"art:1.png", "a]b!c(d)e{f}g,h@i+j~k\xC3\xA9.png",
                                             "back\\slash$q#r.lumi"};

void WriteOddTree(const ScratchDir& dir) {
    const auto now = fs::file_time_type::clock::now();
    for (const std::string& input : kOddInputs) {
        WriteFileBytes(dir / input, "x");
        fs::last_write_time(dir / input, now - std::chrono::seconds(100));
    }
    WriteFileBytes(dir / kOddTarget, "x");
    fs::last_write_time(dir / kOddTarget, now - std::chrono::seconds(50));
    WriteFileBytes(dir / "deps.d", FormatDependencyFile({kOddTarget}, kOddInputs));
}

TEST(DependencyFileInMake, ReadsBackNamesWithEveryCharacterThatIsWritten) {
    if (!Installed("make")) GTEST_SKIP() << "make is not installed";
    ScratchDir dir;
    WriteOddTree(dir);
    // The recipe prints the target and each prerequisite on a line of its own.
    WriteFileBytes(dir / "Makefile",
                   "include deps.d\n%.h:\n\t@: $(info $@)$(foreach p,$^,$(info $p))\n");
    ProgramResult result = RunProgram("make", {"-q"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err << result.out;

    for (const std::string& input : kOddInputs) {
        fs::last_write_time(dir / input,
                            fs::file_time_type::clock::now() + std::chrono::seconds(100));
        result = RunProgram("make", {}, dir.path());
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, kOddTarget + "\n" + kOddInputs[0] + "\n" + kOddInputs[1] + "\n" +
                                  kOddInputs[2] + "\n")
            << input;
        WriteOddTree(dir);
    }
}

TEST(DependencyFileInNinja, ReadsBackNamesWithEveryCharacterThatIsWritten) {
    if (!Installed("ninja")) GTEST_SKIP() << "ninja is not installed";
    ScratchDir dir;
    WriteOddTree(dir);
    WriteFileBytes(dir / "build.ninja",
                   "rule convert\n"
                   "  command = :\n"
                   "  depfile = deps.d\n"
                   "  deps = gcc\n"
                   "build ship$:1!(2){3},@+~4].h: convert\n");
    ProgramResult result = RunProgram("ninja", {}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.out;
    // Ninja keeps what it read from the dependency file in its log.
    result = RunProgram("ninja", {"-t", "deps"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::size_t listed = result.out.find("#deps 3");
    EXPECT_EQ(result.out.substr(0, kOddTarget.size() + 1), kOddTarget + ":") << result.out;
    EXPECT_NE(listed, std::string::npos) << result.out;
    for (const std::string& input : kOddInputs)
        EXPECT_NE(result.out.find("    " + input + "\n"), std::string::npos) << result.out;

    for (const std::string& input : kOddInputs) {
        fs::last_write_time(dir / input,
                            fs::file_time_type::clock::now() + std::chrono::seconds(100));
        result = RunProgram("ninja", {"-n"}, dir.path());
        EXPECT_NE(result.out.find("[1/1]"), std::string::npos) << input << ": " << result.out;
        fs::last_write_time(dir / input,
                            fs::file_time_type::clock::now() - std::chrono::seconds(200));
    }
}

// Which characters the writer takes is decided by trying each on the tools:
// a name is written when some spelling of it (bare, behind a backslash, `$$`
// for `$`) comes back as exactly that file from both GNU Make and Ninja, and
// refused when none does. For each case below, the writer's spelling must be
// one that both read back, or, where it refuses, no spelling may be.
struct SpelledName {
    std::string input;   // the prerequisite, as the file is named
    std::string target;  // the target for Make, as the file is named
    // How a dependency file could write them: {input, target}.
    std::vector<std::pair<std::string, std::string>> spellings;
    // Files that a misread name could reach instead (wildcard matches).
    std::vector<std::string> decoys = {};
};

std::vector<SpelledName> NamesToTry() {
    std::vector<SpelledName> names;
    const std::string characters = " #$:;|=%*?[]'\"`&<>^!(){},@+~\t\x01\x7F\xC3";
    for (char c : characters) {
        const std::string one(1, c);
        SpelledName name{"a" + one + "b.png", "t" + one + "u.h", {}};
        if (c == '\xC3')
            name = {
                "a\xC3\xA9"
                "b.png",
                "t\xC3\xA9u.h",
                {}};
        name.spellings.push_back({name.input, name.target});
        name.spellings.push_back({"a\\" + one + "b.png", "t\\" + one + "u.h"});
        if (c == '$') name.spellings.push_back({"a$$b.png", "t$$u.h"});
        if (c == '*' || c == '?') name.decoys = {"aXb.png"};
        names.push_back(name);
    }
    // A wildcard class, a home directory, an archive member, a backslash
    // before the characters that take one.
    names.push_back(
        {"a[x]b.png", "t.h", {{"a[x]b.png", "t.h"}, {"a\\[x]b.png", "t.h"}}, {"axb.png"}});
    names.push_back({"~/a.png", "t.h", {{"~/a.png", "t.h"}, {"\\~/a.png", "t.h"}}});
    names.push_back({"lib(m)", "t.h", {{"lib(m)", "t.h"}, {"lib\\(m\\)", "t.h"}}});
    for (const char* c : {"#", ":"}) {
        const std::string one = c;
        names.push_back({"a\\" + one + "b.png",
                         "t.h",
                         {{"a\\" + one + "b.png", "t.h"},
                          {"a\\\\" + one + "b.png", "t.h"},
                          {"a\\\\\\" + one + "b.png", "t.h"}}});
    }
    return names;
}

// A fresh directory with the files, the target newer than the input's decoys
// and older than the input, so a correct reading remakes it.
void WriteSpelledTree(const ScratchDir& dir, const SpelledName& name, const std::string& target) {
    const auto now = fs::file_time_type::clock::now();
    auto write = [&](const std::string& file, std::chrono::seconds age) {
        const fs::path path = fs::path(dir.path()) / file;
        fs::create_directories(path.parent_path());
        WriteFileBytes(path.string(), "x");
        fs::last_write_time(path, now - age);
    };
    for (const std::string& decoy : name.decoys) write(decoy, std::chrono::seconds(300));
    write(target, std::chrono::seconds(200));
    write(name.input, std::chrono::seconds(100));
}

bool MakeReadsBack(const SpelledName& name, const std::pair<std::string, std::string>& spelled) {
    ScratchDir dir;
    WriteSpelledTree(dir, name, name.target);
    WriteFileBytes(dir / "deps.d", spelled.second + ": " + spelled.first + "\n");
    WriteFileBytes(dir / "Makefile", "include deps.d\n%.h:\n\t@: $(info T=$@)$(info P=$^)\n");
    const ProgramResult result = RunProgram("make", {}, dir.path());
    return result.exitStatus == 0 && result.out == "T=" + name.target + "\nP=" + name.input + "\n";
}

bool NinjaReadsBack(const SpelledName& name, const std::string& spelledInput) {
    ScratchDir dir;
    WriteSpelledTree(dir, name, "t.h");
    WriteFileBytes(dir / "deps.d", "t.h: " + spelledInput + "\n");
    WriteFileBytes(dir / "build.ninja",
                   "rule convert\n  command = :\n  depfile = deps.d\n  deps = gcc\n"
                   "build t.h: convert\n");
    if (RunProgram("ninja", {}, dir.path()).exitStatus != 0) return false;
    const ProgramResult deps = RunProgram("ninja", {"-t", "deps"}, dir.path());
    return deps.exitStatus == 0 && deps.out.find("#deps 1,") != std::string::npos &&
           deps.out.find("\n    " + name.input + "\n") != std::string::npos;
}

TEST(DependencyFileInMakeAndNinja, WritesExactlyTheNamesBothReadBack) {
    if (!Installed("make") || !Installed("ninja")) GTEST_SKIP() << "make or ninja is missing";
    for (const SpelledName& name : NamesToTry()) {
        SCOPED_TRACE(name.input);
        std::vector<std::pair<std::string, std::string>> readBack;
        for (const auto& spelled : name.spellings) {
            if (MakeReadsBack(name, spelled) && NinjaReadsBack(name, spelled.first))
                readBack.push_back(spelled);
        }
        std::optional<std::pair<std::string, std::string>> written;
        try {
            written = {EscapeMakePath(name.input), EscapeMakePath(name.target)};
        } catch (const ConversionError&) {
        }
        if (written) {
            EXPECT_NE(std::find(readBack.begin(), readBack.end(), *written), readBack.end())
                << "written as " << written->first << ", which a tool misreads";
        } else {
            EXPECT_TRUE(readBack.empty())
                << "refused, but both tools read " << readBack.front().first;
        }
    }
}

}  // namespace
}  // namespace lumi
