// The outputs as the tool chains that use them see them: the c and asm
// outputs compiled and assembled by the compilers GBA projects use, their
// object data taken back out and compared with the bin blocks byte for byte,
// and the header included from several files of one program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lumi/writers/output_files.h"
#include "run_program.h"

namespace lumi {
namespace {

using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// One block of each element type with every byte value in it; the half-word
// and byte blocks have odd sizes, so the block after each starts only where
// the alignment puts it.
ConvertedAsset Ship() {
    ConvertedAsset asset;
    std::vector<std::uint8_t> tiles(256);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        tiles[i] = static_cast<std::uint8_t>(i * 37 + 11);
    asset.blocks = {{"shipTiles", "img", ElementType::Word, tiles},
                    {"shipPal", "pal", ElementType::HalfWord, {0x00, 0x00, 0x1F, 0x7C, 0xFF, 0x7F}},
                    {"shipMap", "map", ElementType::Byte, {0x80, 0x01, 0xFE, 0x7F, 0x00}},
                    {"shipFrames", "frames", ElementType::Word, {0xEF, 0xBE, 0xAD, 0xDE}}};
    asset.defines = {{"shipWidth", 16}, {"shipHeight", 16}};
    for (const DataBlock& block : asset.blocks)
        asset.defines.push_back(
            {block.symbol + "Len", static_cast<std::int64_t>(block.bytes.size())});
    return asset;
}

const OutputNaming kNaming{"ship", "LUMI_SHIP_H"};

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    return "";
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string line = program;
    for (const std::string& arg : args) line += ' ' + arg;
    return line;
}

// Runs a tool in `dir`; a failure reports the command and what it printed.
testing::AssertionResult Runs(const std::string& program, const std::vector<std::string>& args,
                              const std::string& dir, std::string* out = nullptr) {
    const ProgramResult result = RunProgram(program, args, dir);
    if (out) *out = result.out;
    if (result.exitStatus == 0 && result.err.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << CommandLine(program, args) << " ended with status " << result.exitStatus << ":\n"
           << result.err << result.out;
}

void WriteOutputs(const ScratchDir& dir, OutputFormat format) {
    const ConvertedAsset ship = Ship();  // the pieces read it
    for (const OutputFile& file : PlanOutputs(ship, format, kNaming))
        WriteFileBytes(dir / file.path, file.bytes.Whole());
}

// The bin format's blocks by symbol: what every other format must hold.
std::map<std::string, std::string> BinBlocks() {
    const ConvertedAsset asset = Ship();
    const std::vector<OutputFile> files = PlanOutputs(asset, OutputFormat::Bin, kNaming);
    std::map<std::string, std::string> blocks;
    for (std::size_t i = 0; i < asset.blocks.size(); ++i)
        blocks[asset.blocks[i].symbol] = files[i + 1].bytes.Whole();
    return blocks;
}

struct ObjectSymbol {
    std::uint64_t offset = 0;
    std::string bytes;
};

// Each global symbol of the object's .rodata with its bytes: the section
// dumped by objcopy, cut at the offsets and sizes nm lists.
std::map<std::string, ObjectSymbol> RodataSymbols(const std::string& binutilsPrefix,
                                                  const ScratchDir& dir,
                                                  const std::string& object) {
    std::map<std::string, ObjectSymbol> symbols;
    EXPECT_TRUE(Runs(binutilsPrefix + "objcopy",
                     {"-O", "binary", "-j", ".rodata", object, "rodata.bin"}, dir.path()));
    std::string listing;
    EXPECT_TRUE(
        Runs(binutilsPrefix + "nm", {"-S", "--defined-only", object}, dir.path(), &listing));
    const std::string section = ReadFileBytes(dir / "rodata.bin");
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string offset, size, type, name;
        if (!(fields >> offset >> size >> type >> name) || type != "R") continue;
        ObjectSymbol symbol{std::stoull(offset, nullptr, 16), ""};
        const std::uint64_t length = std::stoull(size, nullptr, 16);
        if (symbol.offset + length <= section.size())
            symbol.bytes = section.substr(symbol.offset, length);
        symbols[name] = symbol;
    }
    return symbols;
}

void ExpectTheBinBlocks(const std::map<std::string, ObjectSymbol>& symbols) {
    const std::map<std::string, std::string> blocks = BinBlocks();
    EXPECT_EQ(symbols.size(), blocks.size());
    for (const auto& [name, bytes] : blocks) {
        const auto found = symbols.find(name);
        ASSERT_NE(found, symbols.end()) << name << " is not a global read-only symbol";
        EXPECT_TRUE(found->second.bytes == bytes)
            << name << " holds other bytes than its bin block";
        EXPECT_EQ(found->second.offset % 4, 0u) << name << " is not word-aligned";
    }
}

// Two files of a program that include the header, each printing its half of
// the blocks in hex; the typedefs fail to compile where a declared size
// disagrees with its Len define.
std::string UserSource(const char* function, std::size_t first, std::size_t end) {
    const ConvertedAsset asset = Ship();
    std::string text = "#include <stdio.h>\n#include \"ship.h\"\n\n";
    for (std::size_t i = first; i < end; ++i) {
        const std::string& symbol = asset.blocks[i].symbol;
        text += "typedef char " + symbol + "SizeCheck[sizeof(" + symbol + ") == " + symbol +
                "Len ? 1 : -1];\n";
    }
    text += std::string("\nvoid ") + function + "(void);\nvoid " + function + "(void) {\n";
    for (std::size_t i = first; i < end; ++i) {
        const std::string& symbol = asset.blocks[i].symbol;
        text += "    { unsigned long i; for (i = 0; i < sizeof(" + symbol +
                "); ++i) printf(\"%02X\", ((const unsigned char*)" + symbol +
                ")[i]); printf(\"\\n\"); }\n";
    }
    return text + "}\n";
}

const char* const kMainSource =
    "void printFirst(void);\nvoid printSecond(void);\n\n"
    "int main(void) {\n    printFirst();\n    printSecond();\n    return 0;\n}\n";

// What the program prints: each block's bytes in hex, one line each.
std::string ExpectedPrint() {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const DataBlock& block : Ship().blocks) {
        for (std::uint8_t byte : block.bytes) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        text += '\n';
    }
    return text;
}

// The system calls the C library of a bare ARM program needs for printf:
// output goes nowhere, as on a GBA, and only the link counts.
const char* const kSystemCallsSource =
    "#include <sys/stat.h>\n\n"
    "void _exit(int status) { (void)status; for (;;) {} }\n"
    "void* _sbrk(int increment) {\n"
    "    static char heap[65536]; static int used;\n"
    "    void* at = heap + used; used += increment; return at;\n"
    "}\n"
    "int _write(int fd, const char* bytes, int count) { (void)fd; (void)bytes; return count; }\n"
    "int _read(int fd, char* bytes, int count) { (void)fd; (void)bytes; (void)count; return 0; }\n"
    "int _close(int fd) { (void)fd; return -1; }\n"
    "int _lseek(int fd, int offset, int whence) { (void)fd; (void)offset; (void)whence; return 0; "
    "}\n"
    "int _fstat(int fd, struct stat* st) { (void)fd; st->st_mode = S_IFCHR; return 0; }\n"
    "int _isatty(int fd) { (void)fd; return 1; }\n"
    "int _kill(int pid, int sig) { (void)pid; (void)sig; return -1; }\n"
    "int _getpid(void) { return 1; }\n";

void WriteProgramSources(const ScratchDir& dir) {
    WriteFileBytes(dir / "system_calls.c", kSystemCallsSource);
    WriteFileBytes(dir / "first.c", UserSource("printFirst", 0, 2));
    WriteFileBytes(dir / "second.c", UserSource("printSecond", 2, 4));
    WriteFileBytes(dir / "main.c", kMainSource);
}

struct Compiler {
    const char* label;
    const char* program;
    const char* binutilsPrefix;       // "" for the host's objcopy and nm
    const char* language;             // c or c++, for -x
    const char* standard;             // -std=...
    std::vector<std::string> target;  // target flags
    bool runsHere;                    // whether its programs run on this machine
};

void PrintTo(const Compiler& compiler, std::ostream* out) {
    *out << compiler.label;
}

const std::vector<std::string> kWarnings = {"-Wall", "-Wextra", "-Wpedantic", "-Werror"};
const std::vector<std::string> kGba = {"-mcpu=arm7tdmi", "-mthumb"};

std::vector<std::string> CompileArgs(const Compiler& compiler, const std::string& language,
                                     const std::string& source, const std::string& object) {
    // The data of a C++ program is still compiled as C99 where C is asked for.
    const std::string standard = language == compiler.language ? compiler.standard : "-std=c99";
    std::vector<std::string> args = {"-x", language, standard, "-O2"};
    args.insert(args.end(), kWarnings.begin(), kWarnings.end());
    args.insert(args.end(), compiler.target.begin(), compiler.target.end());
    args.insert(args.end(), {"-c", source, "-o", object});
    return args;
}

class CompiledOutputs : public testing::TestWithParam<Compiler> {
  protected:
    void SetUp() override {
        program_ = FindProgram(GetParam().program);
        if (program_.empty()) GTEST_SKIP() << GetParam().program << " is not installed";
    }
    std::string program_;
};

TEST_P(CompiledOutputs, TheObjectHoldsTheBinBlocksWordAligned) {
    const Compiler& compiler = GetParam();
    ScratchDir dir;
    WriteOutputs(dir, OutputFormat::C);
    ASSERT_TRUE(
        Runs(program_, CompileArgs(compiler, compiler.language, "ship.c", "ship.o"), dir.path()));
    ExpectTheBinBlocks(RodataSymbols(compiler.binutilsPrefix, dir, "ship.o"));
}

// The data compiled once as C; the files that include the header in the
// compiler's language, so a C++ program links the C data through the
// header's extern "C". A header that defined the data would link it twice.
TEST_P(CompiledOutputs, TwoFilesIncludingTheHeaderLinkIntoOneProgram) {
    const Compiler& compiler = GetParam();
    ScratchDir dir;
    WriteOutputs(dir, OutputFormat::C);
    WriteProgramSources(dir);
    ASSERT_TRUE(Runs(program_, CompileArgs(compiler, "c", "ship.c", "ship.o"), dir.path()));
    for (const char* name : {"first", "second", "main"})
        ASSERT_TRUE(Runs(program_,
                         CompileArgs(compiler, compiler.language, std::string(name) + ".c",
                                     std::string(name) + ".o"),
                         dir.path()));
    std::vector<std::string> link = compiler.target;
    if (!compiler.runsHere) {
        ASSERT_TRUE(Runs(program_, CompileArgs(compiler, "c", "system_calls.c", "system_calls.o"),
                         dir.path()));
        link.push_back("system_calls.o");
    }
    link.insert(link.end(), {"main.o", "first.o", "second.o", "ship.o", "-o", "game"});
    const ProgramResult linked = RunProgram(program_, link, dir.path());
    ASSERT_EQ(linked.exitStatus, 0) << linked.err;
    EXPECT_EQ(linked.err, "") << "the link warned";
    if (compiler.runsHere) {
        const ProgramResult run = RunProgram(dir / "game", {}, dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, ExpectedPrint());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Compilers, CompiledOutputs,
    testing::Values(Compiler{"gcc_c99", "gcc", "", "c", "-std=c99", {}, true},
                    Compiler{"gcc_cxx", "g++", "", "c++", "-std=c++17", {}, true},
                    Compiler{"clang_c99", "clang", "", "c", "-std=c99", {}, true},
                    Compiler{"clang_cxx", "clang++", "", "c++", "-std=c++17", {}, true},
                    Compiler{"arm_gcc_c99", "arm-none-eabi-gcc", "arm-none-eabi-", "c", "-std=c99",
                             kGba, false},
                    Compiler{"arm_gcc_cxx", "arm-none-eabi-g++", "arm-none-eabi-", "c++",
                             "-std=c++17", kGba, false}),
    [](const testing::TestParamInfo<Compiler>& info) { return std::string(info.param.label); });

class AssembledOutputs : public testing::Test {
  protected:
    void SetUp() override {
        as_ = FindProgram("arm-none-eabi-as");
        gcc_ = FindProgram("arm-none-eabi-gcc");
        if (as_.empty()) GTEST_SKIP() << "arm-none-eabi-as is not installed";
    }
    std::string as_, gcc_;
};

TEST_F(AssembledOutputs, TheObjectHoldsTheBinBlocksAsGlobalSizedObjects) {
    ScratchDir dir;
    WriteOutputs(dir, OutputFormat::Asm);
    ASSERT_TRUE(
        Runs(as_, {"-mcpu=arm7tdmi", "--fatal-warnings", "ship.s", "-o", "ship.o"}, dir.path()));
    ExpectTheBinBlocks(RodataSymbols("arm-none-eabi-", dir, "ship.o"));

    // Typed as data, so a debugger and the linker's map show objects.
    std::string table;
    ASSERT_TRUE(Runs("arm-none-eabi-readelf", {"-s", "-W", "ship.o"}, dir.path(), &table));
    for (const auto& [name, bytes] : BinBlocks()) {
        std::istringstream lines(table);
        bool found = false;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string number, value, size, type, bind, visibility, index, symbol;
            fields >> number >> value >> size >> type >> bind >> visibility >> index >> symbol;
            if (symbol != name) continue;
            found = true;
            EXPECT_EQ(type, "OBJECT") << name;
            EXPECT_EQ(bind, "GLOBAL") << name;
            EXPECT_EQ(std::stoul(size), bytes.size()) << name;
        }
        EXPECT_TRUE(found) << name << " is not in the symbol table";
    }
}

// The header's declarations name what the assembler defines: C files that
// include it link against the assembled data.
TEST_F(AssembledOutputs, FilesIncludingTheHeaderLinkAgainstIt) {
    if (gcc_.empty()) GTEST_SKIP() << "arm-none-eabi-gcc is not installed";
    ScratchDir dir;
    WriteOutputs(dir, OutputFormat::Asm);
    WriteProgramSources(dir);
    ASSERT_TRUE(Runs(as_, {"-mcpu=arm7tdmi", "ship.s", "-o", "ship.o"}, dir.path()));
    const Compiler arm{"arm", "arm-none-eabi-gcc", "arm-none-eabi-", "c", "-std=c99", kGba, false};
    for (const char* name : {"first", "second", "main"})
        ASSERT_TRUE(Runs(gcc_,
                         CompileArgs(arm, "c", std::string(name) + ".c", std::string(name) + ".o"),
                         dir.path()));
    ASSERT_TRUE(Runs(gcc_, CompileArgs(arm, "c", "system_calls.c", "system_calls.o"), dir.path()));
    std::vector<std::string> link = kGba;
    link.insert(link.end(),
                {"system_calls.o", "main.o", "first.o", "second.o", "ship.o", "-o", "game"});
    const ProgramResult linked = RunProgram(gcc_, link, dir.path());
    EXPECT_EQ(linked.exitStatus, 0) << linked.err;
}

}  // namespace
}  // namespace lumi
