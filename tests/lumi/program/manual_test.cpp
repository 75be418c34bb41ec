// The manual page and the program agree on the options: every option that
// lumi --help lists is described in man/lumi.1; and every define the header
// can hold is named in both.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lumi_program.h"

namespace lumitest {
namespace {

// The long option names in a help text: "--" followed by letters and '-'.
std::set<std::string> LongOptions(const std::string& help) {
    std::set<std::string> names;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < help.size() && ((help[end] >= 'a' && help[end] <= 'z') || help[end] == '-'))
            ++end;
        if (end > at + 2) names.insert(help.substr(at + 2, end - at - 2));
        at = end - 2;
    }
    return names;
}

TEST(Manual, DescribesEveryOptionOfTheHelp) {
    ScratchDir dir;
    const ProgramResult help = Lumi({"--help"}, dir.path());
    ASSERT_EQ(help.exitStatus, 0);
    const std::set<std::string> names = LongOptions(help.out);
    EXPECT_GE(names.size(), 17u) << help.out;
    const std::string manual = ReadFileBytes(std::string(LUMI_MANUAL_DIR) + "/lumi.1.in");
    for (const std::string& name : names) {
        // Each option heads an entry: a line ".It ... Fl \-name ...".
        bool described = false;
        std::size_t start = 0;
        while (start < manual.size() && !described) {
            std::size_t end = manual.find('\n', start);
            if (end == std::string::npos) end = manual.size();
            const std::string line = manual.substr(start, end - start) + ' ';
            described =
                line.rfind(".It ", 0) == 0 && line.find("Fl \\-" + name + ' ') != std::string::npos;
            start = end + 1;
        }
        EXPECT_TRUE(described) << "--" << name;
    }
    for (const char* shortForm :
         {".It Fl o Ar", ".It Fl d Ar", ".It Fl n Ar", ".It Fl f Ar", ".It Fl v ,", ".It Fl q ,"})
        EXPECT_NE(manual.find(shortForm), std::string::npos) << shortForm;
}

// The names after "#define " in a header, the include guard left out.
std::set<std::string> DefineNames(const std::string& header) {
    std::set<std::string> names;
    for (std::size_t at = header.find("#define "); at != std::string::npos;
         at = header.find("#define ", at + 1)) {
        const std::size_t start = at + 8;
        const std::string name = header.substr(start, header.find_first_of(" \n", start) - start);
        if (name.rfind("LUMI_", 0) != 0) names.insert(name);
    }
    return names;
}

TEST(Manual, NamesEveryDefineOfTheHeaderAsHelpDoes) {
    const std::vector<std::vector<std::string>> conversions = {
        {"--bpp", "16"},
        {"--bpp", "4"},
        {"--sprite", "8x16", "--bpp", "4"},
        {"--map", "--map-layout", "screenblocks", "--compress", "auto"},
        {"--map", "--bpp", "4", "--palette-bank", "2", "--tile-offset", "8"},
    };
    ScratchDir dir;
    std::vector<std::uint8_t> indices(16 * 16);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 2);
    WriteFileBytes(dir / "pic.bmp", Bmp8(16, 16, {{0, 0, 0}, {255, 255, 255}}, indices));
    std::set<std::string> names;
    for (std::vector<std::string> args : conversions) {
        args.insert(args.end(), {"-n", "ship", "-f", "bin", "pic.bmp"});
        const ProgramResult run = Lumi(args, dir.path());
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        for (const std::string& name : DefineNames(ReadFileBytes(dir / "pic.h")))
            names.insert(name);
    }
    for (const char* expected : {"shipTilesCompression", "shipMapScreenSize", "shipObjShape"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
    const std::string help = Lumi({"--help"}, dir.path()).out;
    const std::string manual = ReadFileBytes(std::string(LUMI_MANUAL_DIR) + "/lumi.1.in");
    for (const std::string& name : names) {
        EXPECT_NE(help.find(name), std::string::npos) << name << " in --help";
        // A symbol in the manual is a variable name: "Va name" or in a list
        // of them after one.
        EXPECT_TRUE(manual.find("Va " + name + "\n") != std::string::npos ||
                    manual.find("Va " + name + " ") != std::string::npos ||
                    manual.find(", " + name) != std::string::npos)
            << name << " in the manual";
    }
}

}  // namespace
}  // namespace lumitest
