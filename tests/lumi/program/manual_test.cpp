// The manual page and the program agree on the options: every option that
// lumi --help lists is described in man/lumi.1.
#include <gtest/gtest.h>

#include <set>
#include <string>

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

}  // namespace
}  // namespace lumitest
