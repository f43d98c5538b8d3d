// Whole-file byte reading and writing: bytes pass unchanged, the "FILE: " line and the
// error line, empty and missing files.
#include "fileutil.h"
#include "harness.h"
#include <fstream>
#include <sys/stat.h>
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
