/*
 * Checks the string functions that turn paths into names. MakeDefaultOutputName makes the header's
 * path from the image's, and DeriveIdentifierStem takes the stem for identifiers from a header's
 * path. HoldsControlCharacter and IsIdentifierStem then classify such a stem independently of each
 * other. The tests pass literal strings and touch no files.
 */
#include <gtest/gtest.h>

#include "output_names.h"

namespace converters {
namespace {

// Both slashes separate components on every platform, and dots in directory names stay. Cutting at
// the first dot loses inner parts too: ship.big.pcx becomes ship.h.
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

// A fixed-size name buffer would cut this 500-character stem.
TEST(DefaultOutputName, HasNoLengthLimit) {
    const std::string stem(500, 'x');
    EXPECT_EQ(MakeDefaultOutputName("d/" + stem + ".pcx"), "d/" + stem + ".h");
}

// The stem runs from after the last separator to the next dot. Without a separator the first
// character is lost as well, and a colon does not count as one, so c:pic.h gives :pic.
TEST(IdentifierStem, ComesFromTheLastPathComponent) {
    struct Case {
        const char* path;
        const char* stem;
    } cases[] = {
        {"pic.h", "ic"},  // no directory: the first character is dropped
        {"test.h", "est"},
        {"p.h", ""},
        {"pic", "ic"},
        {"my.pic.h", "y"},
        {"c:pic.h", ":pic"},
        {"gfx\\pic.h", "pic"},
        {"..\\gfx\\pic.h", "pic"},
        {"\\pic.h", "pic"},
        {"gfx/pic.h", "pic"},
        {"./pic.h", "pic"},
        {"../art.d/pic.h", "pic"},  // a dot before the last separator plays no part
        {"a b/x y.h", "x y"},
        {"", ""},
        {"p", ""},
        {"dir/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DeriveIdentifierStem(c.path), c.stem) << c.path;
}

// The directory part matters here: without it the first of the 400 characters would be dropped.
TEST(IdentifierStem, HasNoLengthLimit) {
    const std::string name(400, 'q');
    EXPECT_EQ(DeriveIdentifierStem("dir/" + name + ".h"), name);
}

// Bytes from 128 up must not count. Where char is signed they are negative, so a bare comparison
// with 32 would take them for control characters.
TEST(IdentifierStem, ControlCharactersAreBytes0To31And127) {
    struct Case {
        // A std::string, because a plain C string would end at the zero byte that one case tests.
        std::string stem;
        bool control;
    } cases[] = {
        {"ship", false},
        {"a\nb", true},
        {"\r", true},
        {std::string(1, '\0'), true},
        {"tab\there", true},
        {"x\x1f", true},
        {"x\x7f", true},
        {"x\x80", false},
        {"\xc3\xa9t\xc3\xa9", false},
        {"a b", false},
        {"~", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HoldsControlCharacter(c.stem), c.control) << c.stem;
}

// A digit is accepted except in first place, and the empty stem is refused. Letters outside ASCII
// are refused although they pass the control character check.
TEST(IdentifierStem, ValidIdentifiersAreAsciiLettersDigitsAndUnderscores) {
    struct Case {
        const char* stem;
        bool valid;
    } cases[] = {
        {"ship", true},
        {"_ship", true},
        {"Ship_2", true},
        {"s", true},
        {"", false},
        {"2ship", false},
        {"my ship", false},
        {"my-ship", false},
        {"fx/pic", false},
        {":pic", false},
        {"\xc3\xa9t\xc3\xa9", false},
        {"ship$", false},
        {"a\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsIdentifierStem(c.stem), c.valid) << c.stem;
}

}  // namespace
}  // namespace converters
