// What the tags print and when it leaves the process: the bytes of a tree's trace, dump and
// "tag: " lines against a recording of them, one flush at the end of each operation that
// prints (also one that ends by an exception), and every line seen by a process that stops
// without flushing right after its operations ended.
#include "bytearraytag.h"
#include "compoundtag.h"
#include "floattag.h"
#include "flush_count.h"
#include "shorttag.h"
#include "stringtag.h"
#include "tag_trees.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What printingTree's load and then its write printed before these lines went out a flush
// at a time, kept as it was then.
std::string recordedPrinting() {
    std::string text = fileText("tests/fixtures/tags_printed.txt");
    EXPECT_FALSE(text.empty()) << "tests/fixtures/ is read from the repository root";
    return text;
}

} // namespace

TEST(TagOutput, ATreeLoadedAndWrittenPrintsTheRecordedBytesFlushingOnceEach) {
    const TagBuffer tree = printingTree();
    CountFlushes out;
    CompoundTag root;
    root.load(tree.data(), (int)tree.size(), 0);
    const size_t loaded = out.text.size();
    std::vector<char> written = root.toBytes();
    ASSERT_EQ(root.getEnd(nullptr, 0, 0), (int)tree.size());
    EXPECT_EQ(written.size(), tree.size() - 1) << "all but the skipped kind byte";
    EXPECT_EQ(out.text, recordedPrinting());
    EXPECT_EQ(out.flushedAt, (std::vector<size_t>{loaded, out.text.size()}));
}

TEST(TagOutput, EachOperationThatPrintsFlushesOnceWhenItEnds) {
    const TagBuffer tree = printingTree();
    const TagBuffer shortTag = tagHeader(2, "s") + tagBytes({0, 1});
    const TagBuffer floatTag = tagHeader(5, "f") + bigEndian(0x3F800000, 4);
    const TagBuffer byteArray = tagHeader(7, "a") + bigEndian(2, 4) + tagBytes({1, 2});
    CompoundTag parsed;
    {
        CountFlushes quiet;
        parsed.load(tree.data(), (int)tree.size(), 0);
    }
    // A compound whose last child's value is too long to write: its write ends by an
    // exception after the "tag: " lines of the children before it and of that child.
    CompoundTag refused;
    for (const char* n : {"x", "y"}) {
        auto* s = new StringTag;
        s->name = n;
        refused.tags.push_back(s);
    }
    dynamic_cast<StringTag&>(*refused.tags[1]).value.assign(maxTagLength + 1, 'v');

    struct Case { const char* what; std::function<void()> run; std::string printed; };
    const Case cases[] = {
        {"compound load", [&] { CompoundTag c; c.load(tree.data(), (int)tree.size(), 0); }, ""},
        {"compound parse", [&] { CompoundTag c; c.parse(tree.data(), (int)tree.size(), 0, "\t"); }, ""},
        {"compound write", [&] { parsed.toBytes(); }, ""},
        {"short load", [&] { ShortTag t; t.load(shortTag.data(), (int)shortTag.size(), 0); }, "Loading short: 1s: s (s)\n"},
        {"float load", [&] { FloatTag t; t.load(floatTag.data(), (int)floatTag.size(), 0); }, "Loading float: 1f: f (f)\n"},
        {"byte array load", [&] { ByteArrayTag t; t.load(byteArray.data(), (int)byteArray.size(), 0); },
         "Loading byte array: 1a: a (2b) 0 : 0 : 0 : 2\n"},
        {"refused write", [&] { EXPECT_THROW(refused.toBytes(), std::length_error); }, "tag: 0 x\ntag: 1 y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountFlushes out;
        c.run();
        EXPECT_GT(out.text.size(), 0u);
        if (!c.printed.empty()) {
            EXPECT_EQ(out.text, c.printed);
        }
        EXPECT_EQ(out.flushedAt, std::vector<size_t>{out.text.size()});
    }
}

TEST(TagOutput, AProcessThatStopsAfterItsOperationsHasPrintedEveryLine) {
    // A child process whose standard output is a file loads the tree, and writes it back
    // too in the second run, through the C library's buffer as a program does, then ends
    // without flushing anything itself.
    const std::string recorded = recordedPrinting();
    const size_t loaded = recorded.find("tag: 0 b\n");
    ASSERT_NE(loaded, std::string::npos);
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "load and write" : "load");
        char path[] = "/tmp/tags_output_XXXXXX";
        int file = mkstemp(path);
        ASSERT_GE(file, 0);
        std::cout.flush();
        std::fflush(stdout);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(file, 1);
            std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); // as for a file, also when run from a terminal
            const TagBuffer tree = printingTree();
            CompoundTag root;
            root.load(tree.data(), (int)tree.size(), 0);
            if (write) root.toBytes();
            std::cout << "a line the program never flushes\n";
            _exit(0);
        }
        close(file);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(fileText(path), write ? recorded : recorded.substr(0, loaded));
        unlink(path);
    }
}
