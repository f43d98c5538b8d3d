// The cost of a deep tree's parse, counted in bytes allocated rather than timed. This program
// replaces the global operator new to count them, so it stands apart from the other tag tests.
#include "compoundtag.h"
#include "tag_trees.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <iostream>
#include <new>
#include <streambuf>

// Bytes asked of operator new while `countingAllocations` is on. Replacing the global
// operator for this test program lets the cost test count the work a load does instead of
// timing it.
static bool countingAllocations = false;
static size_t allocatedBytes = 0;

// All kept out of line: inlined, the compiler would see free() given memory from operator new.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (countingAllocations) allocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Counts the characters written to std::cout while alive and keeps none of them, so that
// capturing the output allocates nothing.
struct CountStdout : std::streambuf {
    size_t written = 0;
    std::streambuf* saved = std::cout.rdbuf(this);
    ~CountStdout() override { std::cout.rdbuf(saved); }
    int_type overflow(int_type c) override {
        written++;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        written += (size_t)n;
        return n;
    }
};

struct LoadCost {
    size_t printed;   // characters written to standard output
    size_t allocated; // bytes asked of operator new
};

LoadCost loadCost(const TagBuffer& buffer) {
    CountStdout out;
    allocatedBytes = 0;
    countingAllocations = true;
    {
        CompoundTag root;
        root.load(buffer.data(), (int)buffer.size(), 0);
    }
    countingAllocations = false;
    return {out.written, allocatedBytes};
}

} // namespace

TEST(TagCompound, ADeepTreeLoadsWithWorkLinearInItsBufferAndOutput) {
    // Byte tags under nested compounds: every line of their dump carries one tab per level,
    // so the load prints hundreds of times the buffer's size. Written once, the dump is
    // allocated a small number of times its size (the text grows by doubling). Handing each
    // level's dump up to its parent copies it once per level: hundreds of times that.
    struct Case { const char* what; int nesting, byteTags; };
    const Case cases[] = {
        {"flat", 0, 1000},
        {"512 deep, no byte tags", 512, 0},
        {"512 deep, 1000 byte tags", 512, 1000},
        {"100 deep, 5000 byte tags", 100, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TagBuffer buffer = deepAndWide(c.nesting, c.byteTags);
        LoadCost cost = loadCost(buffer);
        EXPECT_GT(cost.printed, buffer.size());
        EXPECT_LT(cost.allocated, 8 * (buffer.size() + cost.printed))
            << "printed " << cost.printed << " bytes, allocated " << cost.allocated;
    }
}
