// Whole-file byte reading and writing: bytes pass unchanged, files that cannot seek and
// files beyond the bound, the "FILE: " line and the error line, empty and missing files; a
// failed write said with its reason and the old file kept whole; what is written in place.
#include "fileutil.h"
#include "harness.h"
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "vornak_" + std::to_string(getpid()) + "_" + name;
}

static std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

static std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ReadFileBytes, ReturnsEveryByteInOrder) {
    struct Case { const char* what; std::string content; };
    const Case cases[] = {
        {"empty file", ""},
        {"line ends and the DOS end-of-file byte", std::string("\x0D\x0A\x1A\x0A\x0D", 5)},
        {"zero and high bytes", std::string("\x00\xFF\x80\x00", 4)},
        {"a longer text", std::string(5000, 'q') + "end"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = writeTempFile("read" + std::to_string(n++), c.content);
        EXPECT_EQ(readFileBytes(path.c_str(), false), bytesOf(c.content)) << c.what;
    }
}

TEST(ReadFileBytes, MissingFileAndTextReadingGiveEmptySilently) {
    std::string path = writeTempFile("text", "abc");
    CaptureStdout out;
    EXPECT_TRUE(readFileBytes(tempPath("no-such-file").c_str(), false).empty());
    EXPECT_TRUE(readFileBytes(::testing::TempDir().c_str(), false).empty()) << "a folder";
    EXPECT_TRUE(readFileBytes(path.c_str(), true).empty()) << "no text reading exists";
    EXPECT_EQ(out.text(), "");
}

TEST(ReadFileBytes, ReadsFilesThatCannotSeekToTheirEnd) {
    // A named pipe whose writer sends more than one pipe buffer and one read block.
    std::string fifo = tempPath("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    signal(SIGPIPE, SIG_IGN); // a reader that stops early fails the test, not the process
    std::string sent;
    for (int i = 0; i < 200000; i++) sent += (char)(i * 7 % 251);
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY); // waits for the reader
        for (size_t at = 0; fd >= 0 && at < sent.size();) {
            ssize_t n = write(fd, sent.data() + at, sent.size() - at);
            if (n <= 0) break;
            at += (size_t)n;
        }
        if (fd >= 0) close(fd);
    });
    CaptureStdout out;
    std::vector<unsigned char> got = readFileBytes(fifo.c_str(), false);
    writer.join();
    EXPECT_EQ(got, bytesOf(sent)) << "a pipe";

    // A /proc file reports size 0 and cannot seek to its end, yet holds text.
    std::vector<unsigned char> status = readFileBytes("/proc/self/status", false);
    EXPECT_EQ(std::string(status.begin(), status.begin() + std::min<size_t>(status.size(), 5)), "Name:");
    EXPECT_NE(std::string(status.begin(), status.end()).find("\nPid:"), std::string::npos);
    EXPECT_EQ(out.text(), "");
}

TEST(ReadFileBytes, TheBoundCutsALongerFileWithOneLine) {
    std::string ten = writeTempFile("ten", "0123456789");
    struct Case { const char* what; std::string path; size_t limit; std::string bytes; bool cut; };
    const Case cases[] = {
        {"an endless device", "/dev/zero", 1000, std::string(1000, '\0'), true},
        {"an endless device, beyond one read block", "/dev/zero", 100000, std::string(100000, '\0'), true},
        {"a regular file longer than the bound", ten, 4, "0123", true},
        {"a regular file exactly as long as the bound", ten, 10, "0123456789", false},
        {"a regular file shorter than the bound", ten, 11, "0123456789", false},
    };
    for (const Case& c : cases) {
        CaptureStdout out;
        EXPECT_EQ(readFileBytes(c.path.c_str(), false, c.limit), bytesOf(c.bytes)) << c.what;
        std::vector<std::string> want;
        if (c.cut)
            want.push_back("ERROR! Read only the first " + std::to_string(c.limit) + " bytes of file \"" + c.path + "\"!");
        EXPECT_EQ(out.lines(), want) << c.what;
    }
}

TEST(WriteFileBytes, WritesTheBytesAndPrintsTheFileLine) {
    struct Case { const char* what; std::string before, data; };
    const Case cases[] = {
        {"new file", "", std::string("\x0D\x0A\x1A\x00z", 5)},
        {"longer file is truncated", std::string(100, 'x'), "short"},
        {"size 0 empties the file", "old contents", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = tempPath("write" + std::to_string(n++));
        if (!c.before.empty()) std::ofstream(path, std::ios::binary) << c.before;
        CaptureStdout out;
        writeFileBytes(path.c_str(), c.data.data(), (int)c.data.size());
        EXPECT_EQ(out.lines(), std::vector<std::string>{"FILE: " + path + " Size: " + std::to_string(c.data.size())})
            << c.what;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << c.what << ": the file exists";
        EXPECT_EQ(fileText(path), c.data) << c.what;
    }
}

TEST(WriteFileBytes, UncreatableFilePrintsTheErrorLineAndWritesNothing) {
    std::string path = tempPath("no-such-folder/out.qrk");
    CaptureStdout out;
    writeFileBytes(path.c_str(), "abc", 3);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"FILE: " + path + " Size: 3",
                                                     "ERROR! Couldn't load file \"" + path +
                                                         "\"! open: No such file or directory"}));
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

// ---- replacing a file whole, and what is written in place ----

namespace {
// A fresh folder of the test's own, open to every user.
struct Folder {
    std::string path;
    Folder() {
        std::string pattern = ::testing::TempDir() + "vornak_write_XXXXXX";
        path = mkdtemp(&pattern[0]) ? pattern : "";
        chmod(path.c_str(), 0777);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Its entries, which show any temporary file left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path)) out.push_back(entry.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct stat statOf(const std::string& path, bool follow = true) {
    struct stat st{};
    EXPECT_EQ(follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The device /dev/NAME (major 1, the given minor: 3 null, 7 full), as a node made in the
// folder when this process is root: a write that wrongly replaced it would replace that node,
// never the system's. Without root the system's own is used, which this process cannot
// replace.
std::string deviceNode(const Folder& folder, const std::string& name, unsigned minor) {
    if (geteuid() != 0) return "/dev/" + name;
    const std::string node = folder / name;
    return mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? node : "";
}

// Runs f in a child process, as the user nobody when this one is root, so that a folder's
// and a file's permissions bind it; true when the child ended normally.
bool asAnotherUser(const std::function<void()>& f) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        f();
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// A write that fails is said with the system's reason: the disk is full, or the file would
// pass the process's size limit. The old file is left whole, and no temporary file behind.
TEST(WriteFileBytes, AFailedWriteIsSaidAndLeavesTheOldFileWhole) {
    Folder folder;
    {
        const std::string full = deviceNode(folder, "full", 7);
        ASSERT_FALSE(full.empty());
        CaptureStdout out;
        writeFileBytes(full.c_str(), "abcdef", 6);
        EXPECT_EQ(out.lines(), (std::vector<std::string>{
                                   "FILE: " + full + " Size: 6",
                                   "ERROR! Couldn't load file \"" + full + "\"! write: No space left on device"}));
        EXPECT_TRUE(S_ISCHR(statOf(full, false).st_mode)) << "the device is written, not replaced";
        if (geteuid() == 0) std::filesystem::remove(full);
    }
    const std::string path = folder / "mesh.qrk", old(4096, 'o');
    std::ofstream(path, std::ios::binary) << old;
    const std::string longer(10000, 'n');
    signal(SIGXFSZ, SIG_IGN); // the limit fails the write instead of ending the process
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit capped = saved;
    capped.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    CaptureStdout out;
    writeFileBytes(path.c_str(), longer.data(), (long long)longer.size());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"FILE: " + path + " Size: 10000",
                                                     "ERROR! Couldn't load file \"" + path +
                                                         "\"! write: File too large"}));
    EXPECT_TRUE(fileText(path) == old) << "the old file is cut or changed";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"mesh.qrk"});
}

// A regular file is replaced, not rewritten: a reader that has it open still reads the old
// bytes, and the new file keeps its permissions (and, where this process may set them, its
// owner and group). A new file takes the permissions a new file gets.
TEST(WriteFileBytes, ARegularFileIsReplacedWholeWithItsPermissions) {
    Folder folder;
    const std::string path = folder / "mesh.qrk";
    std::ofstream(path, std::ios::binary) << "old bytes";
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const int reader = open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    {
        CaptureStdout out;
        writeFileBytes(path.c_str(), "new", 3);
        EXPECT_EQ(out.lines(), std::vector<std::string>{"FILE: " + path + " Size: 3"});
    }
    char seen[16] = {};
    EXPECT_EQ(read(reader, seen, sizeof seen), 9);
    EXPECT_STREQ(seen, "old bytes") << "the reader's file was cut instead of replaced";
    close(reader);
    EXPECT_EQ(fileText(path), "new");
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"mesh.qrk"});

    const mode_t mask = umask(022);
    const std::string fresh = folder / "fresh.qrk";
    CaptureStdout out;
    writeFileBytes(fresh.c_str(), "x", 1);
    umask(mask);
    EXPECT_EQ(statOf(fresh).st_mode & 07777, 0644u);
}

// What a replacement would change, rather than write, is written in place: a device, a
// symbolic link (the link stays, its target takes the bytes), a file of two names (both see
// the bytes), a pipe (its reader gets them).
TEST(WriteFileBytes, DevicesLinksAndPipesAreWrittenInPlace) {
    Folder folder;
    const std::string target = folder / "target", link = folder / "link";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string first = folder / "first", second = folder / "second";
    std::ofstream(first) << "old";
    ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // the write need not wait for it
    ASSERT_GE(reader, 0);
    const std::string null = deviceNode(folder, "null", 3);
    ASSERT_FALSE(null.empty());

    struct Case { const char* what; std::string path, check; bool link; };
    const Case cases[] = {
        {"the null device", null, "", false},
        {"a symbolic link", link, target, true},
        {"a file of two names", first, second, false},
        {"a pipe", fifo, "", false},
    };
    for (const Case& c : cases) {
        CaptureStdout out;
        writeFileBytes(c.path.c_str(), "written", 7);
        EXPECT_EQ(out.lines(), std::vector<std::string>{"FILE: " + c.path + " Size: 7"}) << c.what;
        if (!c.check.empty()) {
            EXPECT_EQ(fileText(c.check), "written") << c.what;
        }
        if (c.link) {
            EXPECT_TRUE(S_ISLNK(statOf(c.path, false).st_mode)) << c.what << " is still a link";
        }
    }
    char piped[16] = {};
    EXPECT_EQ(read(reader, piped, sizeof piped), 7);
    EXPECT_STREQ(piped, "written");
    close(reader);
    EXPECT_TRUE(S_ISCHR(statOf(null, false).st_mode)) << "the device is written, not replaced";
    if (geteuid() == 0) std::filesystem::remove(null);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"first", "link", "pipe", "second", "target"}));
}

// A file that may be written but not replaced is written in place: its folder takes no new
// file, or its owner is another user whom this process cannot give a file to.
TEST(WriteFileBytes, AFileThatCannotBeReplacedIsWrittenInPlace) {
    Folder folder;
    const std::string closed = folder.path + "/closed", inClosed = closed + "/mesh.qrk";
    ASSERT_EQ(mkdir(closed.c_str(), 0777), 0);
    std::ofstream(inClosed) << "old";
    ASSERT_EQ(chmod(inClosed.c_str(), 0666), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    EXPECT_TRUE(asAnotherUser([&] {
        CaptureStdout quiet;
        writeFileBytes(inClosed.c_str(), "written", 7);
    }));
    EXPECT_EQ(fileText(inClosed), "written") << "a file in a folder that takes no new file";
    chmod(closed.c_str(), 0777);

    if (geteuid() != 0) GTEST_SKIP() << "a file of another user's needs root to make";
    const std::string foreign = folder / "foreign.qrk";
    std::ofstream(foreign) << "old";
    ASSERT_EQ(chmod(foreign.c_str(), 0666), 0);
    EXPECT_TRUE(asAnotherUser([&] {
        CaptureStdout quiet;
        writeFileBytes(foreign.c_str(), "written", 7);
    }));
    EXPECT_EQ(fileText(foreign), "written");
    EXPECT_EQ(statOf(foreign).st_uid, 0u) << "the owner is kept";
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"closed", "foreign.qrk"}));
}

// A size past 2 GiB is written whole: the null device takes it without reading the pages,
// which are never touched.
TEST(WriteFileBytes, ASizePastTwoGiBIsWrittenWhole) {
    Folder folder;
    const std::string null = deviceNode(folder, "null", 3);
    ASSERT_FALSE(null.empty());
    const long long size = (1ll << 31) + 5;
    void* pages = mmap(nullptr, (size_t)size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    CaptureStdout out;
    writeFileBytes(null.c_str(), (const char*)pages, size);
    munmap(pages, (size_t)size);
    EXPECT_EQ(out.lines(), std::vector<std::string>{"FILE: " + null + " Size: 2147483653"});
}
