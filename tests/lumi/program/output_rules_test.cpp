// The built lumi on outputs whose old content resembles the new one: an old
// output that starts with the new bytes and goes on, or stops short of them,
// is rewritten, never kept; and the dependency file names a path with
// backslashes before a blank the way Make and Ninja read it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumi_program.h"

namespace lumitest {
namespace {

// 8 x 8 pixels at 8 bpp: 64 bytes of bitmap, each byte its own index.
std::string Art() {
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;
    for (unsigned i = 0; i < 64; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i)});
        indices.push_back(static_cast<std::uint8_t>(i));
    }
    return Bmp8(8, 8, palette, indices);
}

// Each output of the image in turn replaced by a file that starts like its
// content and goes on, or stops short of it: the run rewrites it to its exact
// content and says so; the other outputs are kept.
TEST(PartlyMatchingOldOutput, IsRewrittenToTheNewContentNotKept) {
    ScratchDir dir;
    WriteFileBytes(dir / "art.bmp", Art());
    const std::vector<std::string> args = {"-f", "bin", "--depfile", "art.d", "-v", "art.bmp"};
    ASSERT_EQ(Lumi(args, dir.path()).exitStatus, 0);
    const std::vector<std::string> outputs = {"art.h", "art.img.bin", "art.pal.bin", "art.d"};
    std::vector<std::string> made;
    for (const std::string& name : outputs) made.push_back(ReadFileBytes(dir / name));
    ASSERT_EQ(made[1].size(), 64u);
    ASSERT_NE(made[0].find("#define artBitmapLen 64\n"), std::string::npos) << made[0];

    for (const bool longer : {true, false}) {
        for (std::size_t changed = 0; changed < outputs.size(); ++changed) {
            SCOPED_TRACE(outputs[changed] + (longer ? " longer" : " shorter"));
            const std::string& content = made[changed];
            WriteFileBytes(dir / outputs[changed],
                           longer ? content + content : content.substr(0, content.size() / 2));
            const ProgramResult r = Lumi(args, dir.path());
            ASSERT_EQ(r.exitStatus, 0) << r.err;
            std::string said;
            for (std::size_t i = 0; i < outputs.size(); ++i)
                said += i == changed ? "lumi: wrote " + outputs[i] + "\n"
                                     : "lumi: kept " + outputs[i] + " (unchanged)\n";
            EXPECT_EQ(r.out, said);
            for (std::size_t i = 0; i < outputs.size(); ++i)
                EXPECT_EQ(ReadFileBytes(dir / outputs[i]), made[i]) << outputs[i];
        }
    }
    EXPECT_EQ(
        testsupport::DirectoryEntries(dir.path()),
        (std::vector<std::string>{"art.bmp", "art.d", "art.h", "art.img.bin", "art.pal.bin"}));
}

// A run of backslashes before a blank stands for half as many in Make's and
// Ninja's reading, so each is doubled and the blank escaped; elsewhere a
// backslash is literal.
TEST(DependencyFile, DoublesBackslashesOnlyBeforeABlank) {
    struct Case {
        const char* folder;  // the image's folder, with backslashes
        const char* named;   // as the dependency file names it
    };
    const Case cases[] = {
        {"a\\ b", "a\\\\\\ b"},     {"two\\\\ b", "two\\\\\\\\\\ b"},
        {"lit\\eral", "lit\\eral"}, {"back\\\\slashes", "back\\\\slashes"},
        {"a b", "a\\ b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ScratchDir dir;
        std::filesystem::create_directory(dir / c.folder);
        WriteFileBytes(dir / c.folder + "/art.bmp", Art());
        const ProgramResult r = Lumi(
            {"-f", "bin", "--depfile", "art.d", std::string(c.folder) + "/art.bmp"}, dir.path());
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::string depfile = ReadFileBytes(dir / "art.d");
        EXPECT_NE(depfile.find(std::string(": ") + c.named + "/art.bmp\n"), std::string::npos)
            << depfile;
    }
}

}  // namespace
}  // namespace lumitest
