// The README's tags example and its way of keeping standard output quiet, each compiled and
// run as written.
#include "tags_includes.inc"
#include "harness.h"
#include "quiet_includes.inc"
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unistd.h>

namespace {

// What reaches the process's standard output (file descriptor 1) while f runs.
std::string standardOutputOf(const std::function<void()>& f) {
    std::cout.flush();
    std::fflush(stdout);
    std::string path = writeTempFile("stdout", "");
    int file = open(path.c_str(), O_WRONLY | O_TRUNC);
    int saved = dup(1);
    dup2(file, 1);
    close(file);
    f();
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// compound "r" { byte "b" = 1 }, loaded and written back: a trace, a dump, a "tag: " line.
void loadAndWrite() {
    const unsigned char bytes[] = {10, 0, 1, 'r', 1, 0, 1, 'b', 1, 0};
    CompoundTag root;
    root.load(bytes, (int)sizeof bytes, 0);
    root.toBytes();
}

} // namespace

TEST(TagReadme, ExampleReadsTheScoreAndLoadsTheBytesItWrites) {
    CaptureStdout printed;
#include "tags.inc"
    EXPECT_EQ(end, 20);
    EXPECT_EQ(score, 42);
    EXPECT_EQ(again, bytes) << "written back byte for byte";
    EXPECT_EQ(copy.getEnd(again.data(), (int)again.size(), 0), 20);
    auto* copied = dynamic_cast<IntTag*>(copy.getTag("score"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getValue(), 42);
    // Both loads print the dump.
    std::vector<std::string> lines = printed.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CompoundTag(game): {"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\tIntTag(score) {"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t\t42"), 2);
}

TEST(TagReadme, QuietOutputDropsTheLibrariesLinesAndKeepsTheProgramsOwn) {
    // The libraries' lines reach standard output as they are...
    std::string loud = standardOutputOf(loadAndWrite);
    EXPECT_NE(loud.find("CompoundTag(r): {\n"), std::string::npos) << loud;
    EXPECT_NE(loud.find("tag: 0 b\n"), std::string::npos) << loud;
    // ...and none of them once the README's two lines have run, while the program's own
    // stream and printf still print, and std::cout prints again once given its buffer back.
    std::string quiet = standardOutputOf([] {
#include "quiet.inc"
        loadAndWrite();
        out << "the program's own line" << std::endl;
        std::printf("a printf line\n");
        std::cout.rdbuf(console);
        std::cout << "back" << std::endl;
    });
    EXPECT_EQ(quiet, "the program's own line\na printf line\nback\n");
}
