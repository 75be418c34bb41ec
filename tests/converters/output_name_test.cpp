#include <gtest/gtest.h>

#include "converter_run.h"

namespace converters {
namespace {

TEST(DefaultOutputName, CutsTheLastComponentAtItsFirstDot) {
    struct Case {
        const char* image;
        const char* header;
    } cases[] = {
        {"ship.pcx", "ship.h"},
        {"ship.big.pcx", "ship.h"},
        {"ship", "ship.h"},
        {"", ".h"},
        {".pcx", ".h"},
        {"art\\ship.pcx", "art\\ship.h"},
        {"art/ship.pcx", "art/ship.h"},
        {"my.art/ship.pcx", "my.art/ship.h"},
        {"my.art\\ship.pcx", "my.art\\ship.h"},
        {"../art/ship.pcx", "../art/ship.h"},
        {"..\\art\\ship.pcx", "..\\art\\ship.h"},
        {"my ship.pcx", "my ship.h"},
        {"*.pcx", "*.h"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeDefaultOutputName(c.image), c.header) << c.image;
}

TEST(DefaultOutputName, HasNoLengthLimit) {
    const std::string stem(500, 'x');
    EXPECT_EQ(MakeDefaultOutputName("d/" + stem + ".pcx"), "d/" + stem + ".h");
}

}  // namespace
}  // namespace converters
