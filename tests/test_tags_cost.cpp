// The cost of a deep tree's parse, counted in bytes allocated rather than timed. This program
// replaces the global operator new to count them, so it stands apart from the other tag tests.
#include "allocation_count.h"
#include "compoundtag.h"
#include "tag_trees.h"
#include <gtest/gtest.h>

namespace {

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
