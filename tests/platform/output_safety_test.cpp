// How every program treats its output where the operating system has
// surprises in store: closed standard streams, outputs that name an open
// descriptor, links the kernel refuses, names too long for the usual new
// file, every signal that ends a process, extended attributes and ACLs, and
// the permissions of files while they are being written. Each case runs the
// built programs on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pcx_encode.h"
#include "platform/output_replacement.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BuiltProgram;
using testsupport::DirectoryEntries;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

const std::string kOld = "the old header, which must survive\r\n";

std::string Picture(int width, int height) {
    pcxtools::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>((i ^ (i >> 9)) & 0x7F);
    for (int c = 0; c < 256; ++c) picture.palette[3 * c] = static_cast<std::uint8_t>(c);
    return pcxtools::EncodePcx(picture);
}

// One program and the files it reads: the converters read pic.pcx, amendo a
// header lumicast made of it.
struct Program {
    std::string name;
    bool isAmendo = false;
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

const Program kPrograms[] = {{"lumicast"}, {"lumitile"}, {"amendo", true}};

// Puts the input in `dir` (a `width` x `height` image, or for amendo its
// header as in.h) and returns the arguments that write `output`.
std::vector<std::string> Prepare(const Program& p, const std::string& dir,
                                 const std::string& output, int width = 64, int height = 32) {
    WriteFileBytes(dir + "/pic.pcx", Picture(width, height));
    if (!p.isAmendo) return {"pic.pcx", output};
    EXPECT_EQ(RunProgram(BuiltProgram("lumicast"), {"pic.pcx", "in.h"}, dir).exitStatus, 0);
    return {"in.h", output};
}

// What the program writes on a plain run, made in a directory of its own.
std::string Expected(const Program& p, const std::string& output, int width = 64, int height = 32) {
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(p, dir.path(), output, width, height);
    EXPECT_EQ(RunProgram(BuiltProgram(p.name), args, dir.path()).exitStatus, 0);
    return ReadFileBytes(dir / output);
}

// Starts a built program in `dir`, detached, its standard streams on
// /dev/null; `inChild` then adjusts what it inherits.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir, const std::function<void()>& inChild = {}) {
    return testsupport::StartDetached(program, args, dir, inChild);
}

int Wait(pid_t pid) {
    return testsupport::WaitForDetached(pid);
}

bool IsNewFileName(const std::string& name) {
    return name.find(os::kNewFileMark) != std::string::npos;
}

std::vector<std::string> NewFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : DirectoryEntries(dir))
        if (IsNewFileName(name)) found.push_back(name);
    return found;
}

class EveryProgram : public ::testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.param.name; });

// Runs `program` in `dir` once plainly and once with each set of standard
// descriptors closed; the output must be the same every time.
void ExpectSameOutputWithStreamsClosed(
    const std::string& program,
    const std::function<std::vector<std::string>(const std::string&)>& prepare) {
    std::string expected;
    {
        ScratchDir dir;
        const std::vector<std::string> args = prepare(dir.path());
        ASSERT_EQ(RunProgram(BuiltProgram(program), args, dir.path()).exitStatus, 0);
        expected = ReadFileBytes(dir / args.back());
    }
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
        ScratchDir dir;
        const std::vector<std::string> args = prepare(dir.path());
        const int status = Wait(Start(program, args, dir.path(), [&] {
            for (int fd : closed) close(fd);
        }));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(ReadFileBytes(dir / args.back()) == expected)
            << closed.size() << " closed: the output differs from a plain run's";
    }
}

// A closed standard output would otherwise be the first descriptor the
// program opens: its messages would land in the output file.
TEST_P(EveryProgram, ClosedStandardStreamsLeaveTheOutputIntact) {
    const Program p = GetParam();
    ExpectSameOutputWithStreamsClosed(
        p.name, [&](const std::string& dir) { return Prepare(p, dir, "out.h", 1024, 600); });
}

// amendo rewriting a header in place, with more than a megabyte of lines to
// show: with standard output closed, its copy of the temporary file would
// become descriptor 1 and take the shown lines in the middle of its content.
TEST(AmendoWithStreamsClosed, RewritesAHeaderInPlaceCompletely) {
    std::string header;
    for (int line = 1; line <= 4; ++line) header += "/* box comment line */\r\n";
    for (int line = 0; line < 5000; ++line)
        header += "#define  n_WIDTH   " + std::to_string(line) + std::string(220, ' ') + "\r\n";
    header += "};";
    ASSERT_GT(header.size(), 1u << 20);
    ExpectSameOutputWithStreamsClosed("amendo", [&](const std::string& dir) {
        WriteFileBytes(dir + "/in.h", header);
        return std::vector<std::string>{"in.h", "in.h"};
    });
}

// `PROGRAM ... /dev/stdout >> all.txt` adds to all.txt, as the shell asked.
TEST_P(EveryProgram, StandardOutputAsOutputAppendsWhereItAppends) {
    const Program p = GetParam();
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(p, dir.path(), "/dev/stdout");
    // A plain run into a pipe shows what goes to standard output, the
    // header included.
    const std::string shown = RunProgram(BuiltProgram(p.name), args, dir.path()).out;
    ASSERT_NE(shown.find("#define"), std::string::npos) << shown;
    WriteFileBytes(dir / "all.txt", "earlier\n");
    const int status = Wait(Start(p.name, args, dir.path(), [&] {
        const int all = open("all.txt", O_WRONLY | O_APPEND);
        dup2(all, 1);
        close(all);
    }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFileBytes(dir / "all.txt"), "earlier\n" + shown);
    EXPECT_EQ(NewFilesIn(dir.path()), std::vector<std::string>{});
}

// A descriptor whose file has been deleted is still written, and no file
// named after the descriptor's link text appears.
TEST_P(EveryProgram, DescriptorOfADeletedFileIsWrittenThrough) {
    const Program p = GetParam();
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(p, dir.path(), "/dev/fd/7");
    const int gone = open((dir / "gone.txt").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(gone, 0);
    unlink((dir / "gone.txt").c_str());
    const int status = Wait(Start(p.name, args, dir.path(), [&] { dup2(gone, 7); }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string written(4096, '\0');
    const ssize_t got = pread(gone, written.data(), written.size(), 0);
    close(gone);
    ASSERT_GT(got, 0);
    written.resize(static_cast<std::size_t>(got));
    EXPECT_NE(written.find("#define"), std::string::npos) << written.substr(0, 80);
    for (const std::string& name : DirectoryEntries(dir.path()))
        EXPECT_EQ(name.find("gone.txt"), std::string::npos) << name;
}

// The kernel refuses a link that leads round in a circle; so does every
// program, and the link stays a link.
TEST_P(EveryProgram, LoopingLinkIsRefusedWithTheKernelsCause) {
    const Program p = GetParam();
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(p, dir.path(), "loop.h");
    ASSERT_EQ(symlink("loop.h", (dir / "loop.h").c_str()), 0);
    const testsupport::ProgramResult result = RunProgram(BuiltProgram(p.name), args, dir.path());
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    struct stat st {};
    ASSERT_EQ(lstat((dir / "loop.h").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    if (!p.isAmendo) {
        EXPECT_NE(result.err.find(std::strerror(ELOOP)), std::string::npos) << result.err;
    }
    EXPECT_EQ(NewFilesIn(dir.path()), std::vector<std::string>{});
}

// The kernel's own rules for following links hold for every program: the
// output is opened through the kernel, so a link it refuses to follow is
// refused, the file behind it keeps its content and the link stays a link.
void ExpectRefusedLink(const Program& p, const std::string& dir, const std::string& target,
                       int cause) {
    const std::vector<std::string> args = Prepare(p, dir, "out.h");
    const testsupport::ProgramResult result = RunProgram(BuiltProgram(p.name), args, dir);
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(target), kOld) << "the file behind the link was replaced";
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/out.h").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    if (!p.isAmendo) {
        EXPECT_NE(result.err.find(std::strerror(cause)), std::string::npos) << result.err;
    }
    EXPECT_EQ(NewFilesIn(dir), std::vector<std::string>{});
}

#ifndef MS_NOSYMFOLLOW
#define MS_NOSYMFOLLOW 256  // Linux 5.10
#endif

// A file system mounted nosymfollow: no link on it is followed.
class NoSymfollowMount {
  public:
    explicit NoSymfollowMount(const std::string& dir) : dir_(dir) {
        mounted_ = mount("lumi-test", dir.c_str(), "tmpfs", MS_NOSYMFOLLOW, nullptr) == 0;
        cause_ = mounted_ ? 0 : errno;
    }
    ~NoSymfollowMount() {
        if (mounted_) umount(dir_.c_str());
    }
    bool mounted() const { return mounted_; }
    int cause() const { return cause_; }

  private:
    std::string dir_;
    bool mounted_ = false;
    int cause_ = 0;
};

TEST_P(EveryProgram, LinkOnANoSymfollowMountIsRefused) {
    ScratchDir outside;
    ScratchDir dir;
    const NoSymfollowMount mount(dir.path());
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a nosymfollow file system here: "
                     << std::strerror(mount.cause());
    WriteFileBytes(outside / "target.h", kOld);
    ASSERT_EQ(symlink((outside / "target.h").c_str(), (dir / "out.h").c_str()), 0);
    ExpectRefusedLink(GetParam(), dir.path(), outside / "target.h", ELOOP);
}

// With fs.protected_symlinks on, a link in a world-writable sticky directory
// is followed only by its owner or the directory's: here it belongs to nobody
// and the program runs as root.
TEST_P(EveryProgram, ProtectedLinkInAStickyDirectoryIsRefused) {
    std::string setting;
    std::ifstream("/proc/sys/fs/protected_symlinks") >> setting;
    if (setting != "1") GTEST_SKIP() << "fs.protected_symlinks is not 1 on this machine";
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the link to another user";
    ScratchDir outside;
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    WriteFileBytes(outside / "target.h", kOld);
    ASSERT_EQ(symlink((outside / "target.h").c_str(), (dir / "out.h").c_str()), 0);
    ASSERT_EQ(lchown((dir / "out.h").c_str(), 65534, 65534), 0);
    ExpectRefusedLink(GetParam(), dir.path(), outside / "target.h", EACCES);
}

// A name of 244 to 255 bytes leaves no room for NAME.lumi-XXXXXX: a shorter
// new file's name keeps the replacement whole, so another hard link of the
// old file keeps the old content (writing in place would change both).
TEST_P(EveryProgram, LongNameIsStillReplacedAsAWhole) {
    const Program p = GetParam();
    for (const std::size_t length : {244u, 250u, 255u}) {
        const std::string name = std::string(length - 2, 'n') + ".h";
        ScratchDir dir;
        const std::vector<std::string> args = Prepare(p, dir.path(), name);
        WriteFileBytes(dir / name, kOld);
        ASSERT_EQ(link((dir / name).c_str(), (dir / "copy.h").c_str()), 0);
        const testsupport::ProgramResult result =
            RunProgram(BuiltProgram(p.name), args, dir.path());
        EXPECT_EQ(result.exitStatus, 0) << length << result.out << result.err;
        EXPECT_NE(ReadFileBytes(dir / name), kOld) << length;
        EXPECT_EQ(ReadFileBytes(dir / "copy.h"), kOld) << length << ": written in place";
        EXPECT_EQ(NewFilesIn(dir.path()), std::vector<std::string>{}) << length;
    }
}

// The ACL in its extended-attribute form: owner rw-, user nobody r--, group
// r--, mask rw-, others ---.
std::string SampleAcl() {
    std::string acl;
    auto put16 = [&](unsigned v) {
        acl += static_cast<char>(v & 0xFF);
        acl += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](unsigned v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put32(2);  // version
    const unsigned kUndefined = 0xFFFFFFFFu;
    put16(0x01), put16(6), put32(kUndefined);  // owner
    put16(0x02), put16(4), put32(65534);       // user nobody
    put16(0x04), put16(4), put32(kUndefined);  // owning group
    put16(0x10), put16(6), put32(kUndefined);  // mask
    put16(0x20), put16(0), put32(kUndefined);  // others
    return acl;
}

std::string Attribute(const std::string& path, const char* name) {
    std::string value(512, '\0');
    const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
    if (got < 0) return "(none: " + std::string(std::strerror(errno)) + ")";
    value.resize(static_cast<std::size_t>(got));
    return value;
}

TEST_P(EveryProgram, ExtendedAttributesAndTheAclAreKept) {
    const Program p = GetParam();
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(p, dir.path(), "out.h");
    const std::string out = dir / "out.h";
    WriteFileBytes(out, kOld);
    const std::string acl = SampleAcl();
    if (setxattr(out.c_str(), "user.lumi", "kept", 4, 0) != 0 ||
        setxattr(out.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes or ACLs: "
                     << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(stat(out.c_str(), &before), 0);
    const testsupport::ProgramResult result = RunProgram(BuiltProgram(p.name), args, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(ReadFileBytes(out), kOld);
    EXPECT_EQ(Attribute(out, "user.lumi"), "kept");
    EXPECT_EQ(Attribute(out, "system.posix_acl_access"), acl);
    struct stat after {};
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
}

// A run caught with its new file part written: the program is stopped there,
// so the file can be looked at, and `whileStopped` runs before it goes on.
// False when no run was caught in time.
bool CatchWhileWriting(const Program& p, const std::string& dir,
                       const std::vector<std::string>& args, const std::string& output,
                       const std::function<void(pid_t, const std::string&)>& whileStopped,
                       int& status, const std::function<void()>& inChild = {}) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        WriteFileBytes(dir + "/" + output, kOld);
        chmod((dir + "/" + output).c_str(), 0644);
        const pid_t pid = Start(p.name, args, dir, inChild);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string newFile;
        bool ended = false;
        while (newFile.empty() && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : NewFilesIn(dir)) {
                struct stat st {};
                if (stat((dir + "/" + name).c_str(), &st) == 0 && st.st_size > 0) newFile = name;
            }
            if ((ended = testsupport::DetachedEnded(pid, status))) break;
        }
        if (ended) continue;
        if (newFile.empty()) {
            testsupport::SignalDetached(pid, SIGKILL);
            status = Wait(pid);
            continue;
        }
        testsupport::StopDetached(pid);
        struct stat st {};
        const bool caught = stat((dir + "/" + newFile).c_str(), &st) == 0;
        if (caught) whileStopped(pid, dir + "/" + newFile);
        testsupport::SignalDetached(pid, SIGCONT);
        status = Wait(pid);
        if (caught) return true;
    }
    return false;
}

// Big enough that writing the output takes a while.
constexpr int kBigWidth = 2048;
constexpr int kBigHeight = 1024;

struct SignalCase {
    Program program;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.program.name << " " << strsignal(c.signal);
}

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, RemovesTheNewFileAndEndsAsTheSignalWould) {
    const SignalCase c = GetParam();
    ScratchDir dir;
    const std::vector<std::string> args =
        Prepare(c.program, dir.path(), "big.h", kBigWidth, kBigHeight);
    const std::vector<std::string> before = [&] {
        WriteFileBytes(dir / "big.h", kOld);
        return DirectoryEntries(dir.path());
    }();
    int status = 0;
    ASSERT_TRUE(CatchWhileWriting(
        c.program, dir.path(), args, "big.h",
        [&](pid_t pid, const std::string&) { kill(pid, c.signal); }, status))
        << "never caught in the middle of the writing";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(ReadFileBytes(dir / "big.h"), kOld);
    std::vector<std::string> after = DirectoryEntries(dir.path());
    // amendo's temporary file stays after a failed run, as it always has.
    std::erase(after, "54327643.837");
    EXPECT_EQ(after, before);
}

std::vector<SignalCase> SignalCases() {
    std::vector<SignalCase> cases;
    for (int sig : {SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGABRT, SIGPIPE})
        cases.push_back({kPrograms[0], sig});
    for (int sig : {SIGPIPE, SIGUSR1, SIGXCPU}) cases.push_back({kPrograms[2], sig});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(SignalCases()),
                         [](const auto& info) {
                             std::string name =
                                 info.param.program.name + "_" + std::to_string(info.param.signal);
                             return name;
                         });

// nohup and the like: a signal the parent ignores stays ignored.
TEST(EndingSignals, AnIgnoredSignalStaysIgnored) {
    ScratchDir dir;
    const std::vector<std::string> args =
        Prepare(kPrograms[0], dir.path(), "big.h", kBigWidth, kBigHeight);
    int status = 0;
    ASSERT_TRUE(CatchWhileWriting(
        kPrograms[0], dir.path(), args, "big.h",
        [&](pid_t pid, const std::string&) { kill(pid, SIGUSR1); }, status,
        [] { signal(SIGUSR1, SIG_IGN); }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFileBytes(dir / "big.h"), Expected(kPrograms[0], "big.h", kBigWidth, kBigHeight));
}

// While it is written, the new file is its owner's alone; it gets the old
// file's mode only when complete.
TEST_P(EveryProgram, NewFileIsPrivateUntilComplete) {
    const Program p = GetParam();
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(p, dir.path(), "big.h", kBigWidth, kBigHeight);
    int status = 0;
    mode_t whileWriting = 0;
    off_t sizeWhileWriting = 0;
    ASSERT_TRUE(CatchWhileWriting(
        p, dir.path(), args, "big.h",
        [&](pid_t, const std::string& newFile) {
            struct stat st {};
            if (stat(newFile.c_str(), &st) == 0) {
                whileWriting = st.st_mode & 07777;
                sizeWhileWriting = st.st_size;
            }
        },
        status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st {};
    ASSERT_EQ(stat((dir / "big.h").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The final mode comes just before the rename, once the content is
    // complete; a run stopped in between shows it on a whole file.
    if (sizeWhileWriting != st.st_size) {
        EXPECT_EQ(whileWriting, 0600u);
    }
}

// The temporary file holds the whole header and stays behind when the output
// fails: only its owner may read it.
TEST(AmendoTemporaryFile, IsItsOwnersAlone) {
    ScratchDir dir;
    const std::vector<std::string> args = Prepare(kPrograms[2], dir.path(), "nodir/out.h");
    const int status = Wait(Start("amendo", args, dir.path(), [] { umask(022); }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    struct stat st {};
    ASSERT_EQ(stat((dir / "54327643.837").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
