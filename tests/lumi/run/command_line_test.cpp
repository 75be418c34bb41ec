#include "lumi/run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe_settings.h"

namespace lumi::run {
namespace {

using testing::Describe;
using Args = std::vector<std::string>;

// The whole outcome of a command line on one line.
std::string DescribeLine(const CommandLine& line) {
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
    if (line.outputBase) add("output=" + *line.outputBase);
    if (line.outputDirectory) add("output-dir=" + *line.outputDirectory);
    if (line.symbol) add("name=" + *line.symbol);
    if (line.depfile) add("depfile=" + *line.depfile);
    const std::string image = Describe(line.imageOptions);
    if (!image.empty()) add(image);
    std::string images;
    for (const std::string& path : line.images) images += "[" + path + "]";
    add("images=" + images);
    return text;
}

struct ParseCase {
    Args args;
    std::string expected;
};

TEST(CommandLine, EachOptionInEachSpelling) {
    const ParseCase cases[] = {
        {{"ship.png"}, "images=[ship.png]"},
        {{"-o", "out/x", "ship.png"}, "output=out/x images=[ship.png]"},
        {{"-oout/x", "ship.png"}, "output=out/x images=[ship.png]"},
        {{"--output", "out/x", "ship.png"}, "output=out/x images=[ship.png]"},
        {{"--output=out/x", "ship.png"}, "output=out/x images=[ship.png]"},
        // A value may start with a dash or hold an equals sign.
        {{"-o", "-x", "ship.png"}, "output=-x images=[ship.png]"},
        {{"--output=a=b", "ship.png"}, "output=a=b images=[ship.png]"},
        {{"-d", "build", "a.png", "b.png"}, "output-dir=build images=[a.png][b.png]"},
        {{"-dbuild", "a.png"}, "output-dir=build images=[a.png]"},
        {{"--output-dir", "build", "a.png"}, "output-dir=build images=[a.png]"},
        {{"--output-dir=build", "a.png"}, "output-dir=build images=[a.png]"},
        {{"-n", "hero", "ship.png"}, "name=hero images=[ship.png]"},
        {{"-nhero", "ship.png"}, "name=hero images=[ship.png]"},
        {{"--name", "_hero2", "ship.png"}, "name=_hero2 images=[ship.png]"},
        {{"--name=hero", "ship.png"}, "name=hero images=[ship.png]"},
        {{"-f", "asm", "s.png"}, "format=asm images=[s.png]"},
        {{"-fbin", "s.png"}, "format=bin images=[s.png]"},
        {{"--format", "bin", "s.png"}, "format=bin images=[s.png]"},
        {{"--format=c", "s.png"}, "images=[s.png]"},
        {{"-f", "asm", "-f", "c", "s.png"}, "images=[s.png]"},
        {{"--bpp", "4", "s.png"}, "bpp=4 images=[s.png]"},
        {{"--bpp=16", "s.png"}, "bpp=16 images=[s.png]"},
        {{"--bpp", "4", "--bpp=8", "s.png"}, "images=[s.png]"},
        {{"--bitmap", "s.png"}, "images=[s.png]"},
        {{"--tiles", "s.png"}, "tiles images=[s.png]"},
        {{"--tiles", "--tiles", "s.png"}, "tiles images=[s.png]"},
        {{"--sprite", "16x32", "s.png"}, "sprite=16x32 images=[s.png]"},
        {{"--sprite=64x32", "s.png"}, "sprite=64x32 images=[s.png]"},
        {{"--sprite", "8X8", "s.png"}, "sprite=8x8 images=[s.png]"},
        {{"--sprite", "8x8", "--sprite", "32x64", "s.png"}, "sprite=32x64 images=[s.png]"},
        {{"--transparent", "0", "s.png"}, "transparent=0 images=[s.png]"},
        {{"--transparent=255", "s.png"}, "transparent=255 images=[s.png]"},
        {{"--transparent", "#FF00aa", "s.png"}, "transparent=#ff00aa images=[s.png]"},
        {{"--transparent=#000000", "s.png"}, "transparent=#000000 images=[s.png]"},
        {{"--palette-count", "1", "s.png"}, "palette-count=1 images=[s.png]"},
        {{"--palette-count=256", "s.png"}, "palette-count=256 images=[s.png]"},
        {{"--no-palette", "s.png"}, "no-palette images=[s.png]"},
        {{"--palette-only", "s.png"}, "palette-only images=[s.png]"},
        {{"--depfile", "s.d", "s.png"}, "depfile=s.d images=[s.png]"},
        {{"--depfile=s.d", "s.png"}, "depfile=s.d images=[s.png]"},
        {{"-v", "s.png"}, "verbose images=[s.png]"},
        {{"--verbose", "s.png"}, "verbose images=[s.png]"},
        {{"-q", "s.png"}, "quiet images=[s.png]"},
        {{"--quiet", "s.png"}, "quiet images=[s.png]"},
        // Short flags bundle, and the last of a bundle may take a value.
        {{"-vq", "s.png"}, "verbose quiet images=[s.png]"},
        {{"-vfasm", "s.png"}, "format=asm verbose images=[s.png]"},
        {{"-qo", "x", "s.png"}, "output=x quiet images=[s.png]"},
        // Options may follow the images; "--" ends the options; "-" is an IMAGE.
        {{"a.png", "--tiles", "b.png"}, "tiles images=[a.png][b.png]"},
        {{"--tiles", "--", "--bpp", "-v"}, "tiles images=[--bpp][-v]"},
        {{"--", "--"}, "images=[--]"},
        {{"-"}, "images=[-]"},
        // Everything together.
        {{"-d", "out", "-f", "asm", "--bpp", "4", "--sprite", "32x16", "--transparent", "#102030",
          "--palette-count", "16", "--palette-only", "-v", "--depfile", "d", "a.png", "b.bmp"},
         "output-dir=out depfile=d format=asm bpp=4 sprite=32x16 transparent=#102030 "
         "palette-count=16 palette-only verbose images=[a.png][b.bmp]"},
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        try {
            const CommandLine line = ParseCommandLine(c.args);
            EXPECT_EQ(line.request, CommandLine::Request::Convert);
            EXPECT_EQ(DescribeLine(line), c.expected);
        } catch (const UsageError& error) {
            ADD_FAILURE() << "usage error: " << error.what();
        }
    }
}

TEST(CommandLine, EveryGbaObjectShapeIsASprite) {
    const char* shapes[] = {"8x8",   "16x16", "32x32", "64x64", "16x8",  "32x8",
                            "32x16", "64x32", "8x16",  "8x32",  "16x32", "32x64"};
    for (const char* shape : shapes) {
        const CommandLine line = ParseCommandLine({"--sprite", shape, "s.png"});
        EXPECT_EQ(Describe(line.imageOptions), std::string("sprite=") + shape);
    }
}

struct ErrorCase {
    Args args;
    std::string message;
};

TEST(CommandLine, UsageErrorsAndTheirMessages) {
    const std::string shapes =
        "8x8, 16x16, 32x32, 64x64, 16x8, 32x8, 32x16, 64x32, 8x16, 8x32, 16x32, 32x64";
    const std::string transparent =
        "--transparent needs a palette index from 0 to 255 or a colour '#RRGGBB', not ";
    const ErrorCase cases[] = {
        {{}, "no IMAGE given"},
        {{"--tiles", "-v"}, "no IMAGE given"},
        {{
             "--",
         },
         "no IMAGE given"},
        {{"--bogus", "s.png"}, "unknown option '--bogus'"},
        {{"--bogus=1", "s.png"}, "unknown option '--bogus'"},
        // Long names are exact: no abbreviations.
        {{"--out", "x", "s.png"}, "unknown option '--out'"},
        {{"-x", "s.png"}, "unknown option '-x'"},
        {{"-vx", "s.png"}, "unknown option '-x'"},
        {{"-h"}, "unknown option '-h'"},
        {{"s.png", "--bpp"}, "option '--bpp' needs a value"},
        {{"s.png", "-o"}, "option '-o' needs a value"},
        {{"s.png", "-vn"}, "option '-n' needs a value"},
        {{"--tiles=yes", "s.png"}, "option '--tiles' takes no value"},
        {{"--verbose=", "s.png"}, "option '--verbose' takes no value"},
        {{"--output=", "s.png"}, "--output needs a path, not an empty word"},
        {{"-d", "", "s.png"}, "--output-dir needs a directory, not an empty word"},
        {{"--depfile=", "s.png"}, "--depfile needs a path, not an empty word"},
        {{"-f", "elf", "s.png"}, "--format must be c, asm or bin, not 'elf'"},
        {{"--format=C", "s.png"}, "--format must be c, asm or bin, not 'C'"},
        {{"--bpp", "3", "s.png"}, "--bpp must be 4, 8 or 16, not '3'"},
        {{"--bpp=32", "s.png"}, "--bpp must be 4, 8 or 16, not '32'"},
        {{"--bpp=", "s.png"}, "--bpp must be 4, 8 or 16, not ''"},
        {{"--bpp", "eight", "s.png"}, "--bpp must be 4, 8 or 16, not 'eight'"},
        {{"--sprite", "24x24", "s.png"},
         "--sprite 24x24 is not a GBA object shape; the shapes are " + shapes},
        {{"--sprite", "128x128", "s.png"},
         "--sprite 128x128 is not a GBA object shape; the shapes are " + shapes},
        {{"--sprite", "0x0", "s.png"},
         "--sprite 0x0 is not a GBA object shape; the shapes are " + shapes},
        {{"--sprite", "64x8", "s.png"},
         "--sprite 64x8 is not a GBA object shape; the shapes are " + shapes},
        {{"--sprite", "16", "s.png"},
         "--sprite needs WIDTHxHEIGHT in pixels, such as 16x16, not '16'"},
        {{"--sprite", "x16", "s.png"},
         "--sprite needs WIDTHxHEIGHT in pixels, such as 16x16, not 'x16'"},
        {{"--sprite", "16x", "s.png"},
         "--sprite needs WIDTHxHEIGHT in pixels, such as 16x16, not '16x'"},
        {{"--sprite", "16x16x", "s.png"},
         "--sprite needs WIDTHxHEIGHT in pixels, such as 16x16, not '16x16x'"},
        {{"--sprite", "16*16", "s.png"},
         "--sprite needs WIDTHxHEIGHT in pixels, such as 16x16, not '16*16'"},
        {{"--transparent", "256", "s.png"}, transparent + "'256'"},
        {{"--transparent", "-1", "s.png"}, transparent + "'-1'"},
        {{"--transparent", "#FFF", "s.png"}, transparent + "'#FFF'"},
        {{"--transparent", "#GG0000", "s.png"}, transparent + "'#GG0000'"},
        {{"--transparent", "FF00FF", "s.png"}, transparent + "'FF00FF'"},
        {{"--transparent", "red", "s.png"}, transparent + "'red'"},
        {{"--transparent=", "s.png"}, transparent + "''"},
        {{"--palette-count", "0", "s.png"}, "--palette-count must be from 1 to 256, not '0'"},
        {{"--palette-count", "257", "s.png"}, "--palette-count must be from 1 to 256, not '257'"},
        {{"--palette-count", "99999999", "s.png"},
         "--palette-count must be from 1 to 256, not '99999999'"},
        {{"--palette-count=-5", "s.png"}, "--palette-count must be from 1 to 256, not '-5'"},
        {{"-n", "1ship", "s.png"},
         "--name '1ship' is not a C identifier (letters, digits and '_', not starting with a "
         "digit)"},
        {{"--name=my-ship", "s.png"},
         "--name 'my-ship' is not a C identifier (letters, digits and '_', not starting with a "
         "digit)"},
        {{"--name=", "s.png"},
         "--name '' is not a C identifier (letters, digits and '_', not starting with a digit)"},
        {{"-o", "x", "a.png", "b.png"},
         "--output names the outputs of one IMAGE, but 2 were given"},
        {{"-n", "x", "a.png", "b.png", "c.png"},
         "--name names the symbols of one IMAGE, but 3 were given"},
        {{"-o", "x", "-d", "out", "s.png"},
         "--output and --output-dir exclude each other: --output gives the whole path"},
        {{"--tiles", "--sprite", "8x8", "s.png"},
         "--tiles and --sprite exclude each other: give at most one layout"},
        {{"--bitmap", "s.png", "--tiles"},
         "--bitmap and --tiles exclude each other: give at most one layout"},
        {{"--sprite=8x8", "--bitmap", "s.png"},
         "--sprite and --bitmap exclude each other: give at most one layout"},
        {{"--no-palette", "--palette-only", "s.png"},
         "--no-palette and --palette-only exclude each other: give at most one of --no-palette and "
         "--palette-only"},
        {{"--bpp", "16", "--tiles", "s.png"},
         "--bpp 16 (direct colour) needs the bitmap layout, not --tiles"},
        {{"--sprite", "8x8", "--bpp=16", "s.png"},
         "--bpp 16 (direct colour) needs the bitmap layout, not --sprite"},
        {{"--bpp", "16", "--palette-only", "s.png"},
         "--palette-only and --bpp 16 exclude each other: direct colour has no palette"},
        // The first problem on the line is the one reported.
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
    };
    for (const ErrorCase& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) joined += "[" + arg + "]";
        SCOPED_TRACE(joined);
        try {
            const CommandLine line = ParseCommandLine(c.args);
            ADD_FAILURE() << "accepted as " << DescribeLine(line);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_FALSE(error.line().has_value());
        }
    }
}

TEST(CommandLine, HelpAndVersionEndTheParsingWhereTheyStand) {
    struct Case {
        Args args;
        CommandLine::Request request;
    } const cases[] = {
        {{"--help"}, CommandLine::Request::Help},
        {{"--version"}, CommandLine::Request::Version},
        // No IMAGE needed, and what follows is not looked at.
        {{"--help", "--bogus", "-o"}, CommandLine::Request::Help},
        {{"--tiles", "--version", "--bpp=3"}, CommandLine::Request::Version},
        {{"a.png", "b.png", "-o", "x", "--help"}, CommandLine::Request::Help},
        {{"--version", "--help"}, CommandLine::Request::Version},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.args).request, c.request) << c.args.front();
    }
    // After "--" it is an IMAGE.
    EXPECT_EQ(ParseCommandLine({"--", "--help"}).images, Args{"--help"});
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = HelpText();
    const std::vector<std::string> names = AllLongOptionNames();
    EXPECT_GE(names.size(), 17u);
    for (const std::string& name : names) {
        EXPECT_NE(help.find("--" + name), std::string::npos) << name;
    }
    for (const char* shortForm : {"-o, --output", "-d, --output-dir", "-n, --name", "-f, --format",
                                  "-v, --verbose", "-q, --quiet"}) {
        EXPECT_NE(help.find(shortForm), std::string::npos) << shortForm;
    }
    EXPECT_EQ(help.rfind("Usage: lumi [OPTION]... IMAGE...\n", 0), 0u);
    // Lines fit an 80-column terminal.
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLine, VersionIsTheProjectVersion) {
    const std::string version = VersionText();
    EXPECT_EQ(version, std::string("lumi ") + LUMI_VERSION + "\n");
    // MAJOR.MINOR.PATCH: three numbers between dots.
    std::vector<std::string> numbers{""};
    for (char c : version.substr(5, version.size() - 6)) {
        if (c == '.') {
            numbers.emplace_back();
        } else {
            EXPECT_TRUE(c >= '0' && c <= '9') << version;
            numbers.back() += c;
        }
    }
    ASSERT_EQ(numbers.size(), 3u) << version;
    for (const std::string& number : numbers) EXPECT_FALSE(number.empty()) << version;
}

TEST(CommandLine, CommandLineOptionsOverrideEarlierOnes) {
    // What an option file set, the command line's value replaces; what the
    // command line leaves alone stays.
    ImageSettings settings;
    ApplyOptions(ParseCommandLine(
                     {"--bpp", "4", "--tiles", "--no-palette", "--transparent", "3", "-q", "s.png"})
                     .imageOptions,
                 settings);
    ApplyOptions(ParseCommandLine({"--sprite", "16x16", "--palette-only", "-f", "bin", "s.png"})
                     .imageOptions,
                 settings);
    EXPECT_EQ(Describe(settings), "format=bin bpp=4 sprite=16x16 transparent=3 palette-only quiet");
    ApplyOptions(ParseCommandLine({"--bitmap", "--transparent=#ffffff", "s.png"}).imageOptions,
                 settings);
    EXPECT_EQ(Describe(settings), "format=bin bpp=4 transparent=#ffffff palette-only quiet");
}

}  // namespace
}  // namespace lumi::run
