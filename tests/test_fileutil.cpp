// Whole-file byte reading and writing: bytes pass unchanged, files that cannot seek and
// files beyond the bound, the "FILE: " line and the error line, empty and missing files.
#include "fileutil.h"
#include "harness.h"
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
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
                                                     "ERROR! Couldn't load file \"" + path + "\"!"}));
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}
