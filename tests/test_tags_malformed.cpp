// Malformed buffers: every reader stays inside the buffer it is given. A tag that runs past
// the end is not read (getEnd -1); a compound parse stops at the first fault, keeps the
// children it read whole, prints no dump and reports getEnd -1. Every buffer here is a
// heap block of exactly its size, so the sanitizer build sees any read past it.
#include "bytearraytag.h"
#include "bytetag.h"
#include "compoundtag.h"
#include "doubletag.h"
#include "floattag.h"
#include "harness.h"
#include "intarraytag.h"
#include "inttag.h"
#include "listtag.h"
#include "longarraytag.h"
#include "longtag.h"
#include "shorttag.h"
#include "stringtag.h"
#include "tag_trees.h"
#include <climits>
#include <functional>
#include <memory>

namespace {

using MakeTag = std::function<Tag*()>;
// This returns a factory, so each cut below loads into a fresh tag with default contents.
template <class T> MakeTag make() { return [] { return new T; }; }

// The copy is a buffer of exactly n bytes, so any read past the cut leaves the block.
TagBuffer prefix(const TagBuffer& b, size_t n) { return TagBuffer(b.begin(), b.begin() + n); }

struct Parsed {
    // The root is on the heap, so every Parsed owns and frees its tree.
    std::unique_ptr<CompoundTag> root{new CompoundTag};
    std::vector<std::string> lines;
    TagBuffer written; // toBytes of what the parse kept
    // This holds getEnd's answer after the load: -1 for a buffer that was not read whole.
    int end;
};

Parsed parseAt(const TagBuffer& buffer, int pos = 0) {
    Parsed p;
    CaptureStdout out;
    p.root->load(buffer.data(), (int)buffer.size(), pos);
    // The lines are taken before toBytes runs. The "tag: " lines from the write-back therefore
    // never appear in them.
    p.lines = out.lines();
    p.end = p.root->getEnd(buffer.data(), (int)buffer.size(), pos);
    p.written = writtenBytes(p.root->toBytes());
    return p;
}

// A dump's lines, or the empty line that follows one.
bool printedADump(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.empty() || l.rfind("CompoundTag(", 0) == 0) return true;
    return false;
}

// Compounds nested `depth` levels below an outer one, every one closed.
TagBuffer nested(int depth) {
    TagBuffer b;
    // depth + 1 headers (10 0 0), each an unnamed compound. depth 1 gives two headers.
    for (int i = 0; i <= depth; i++) b += tagBytes({10, 0, 0});
    // One End byte closes each level. depth 1 gives 6 + 2 = 8 bytes.
    return b + TagBuffer(depth + 1, 0);
}

} // namespace

// ============================================================================
// Single tags
// ============================================================================

TEST(TagMalformed, ATagCutShortIsNotReadAtAll) {
    struct Case { const char* what; MakeTag make; TagBuffer tag; } cases[] = {
        {"byte", make<ByteTag>(), tagHeader(1, "nm") + tagBytes({7})},
        {"short", make<ShortTag>(), tagHeader(2, "nm") + tagBytes({1, 2})},
        {"int", make<IntTag>(), tagHeader(3, "nm") + bigEndian(5, 4)},
        {"long", make<LongTag>(), tagHeader(4, "nm") + bigEndian(5, 8)},
        {"float", make<FloatTag>(), tagHeader(5, "nm") + bigEndian(0x3F800000, 4)},
        {"double", make<DoubleTag>(), tagHeader(6, "nm") + bigEndian(0x3FF0000000000000ULL, 8)},
        {"byte array", make<ByteArrayTag>(), tagHeader(7, "nm") + bigEndian(3, 4) + tagBytes({1, 2, 3})},
        {"string", make<StringTag>(), tagHeader(8, "nm") + tagBytes({0, 3}) + textBytes("abc")},
        {"list of ints", make<ListTag>(), tagHeader(9, "nm") + tagBytes({3}) + bigEndian(2, 4) + bigEndian(1, 8)},
        {"list of strings", make<ListTag>(), tagHeader(9, "nm") + tagBytes({8}) + bigEndian(2, 4) + tagBytes({0, 1, 'a', 0, 2, 'b', 'c'})},
        {"int array", make<IntArrayTag>(), tagHeader(11, "nm") + bigEndian(2, 4) + bigEndian(1, 8)},
        {"long array", make<LongArrayTag>(), tagHeader(12, "nm") + bigEndian(1, 4) + bigEndian(1, 8)},
        {"compound", make<CompoundTag>(), tagHeader(10, "nm") + tagHeader(1, "b") + tagBytes({1, 0})},
    };
    for (const Case& c : cases) {
        // Every proper prefix is tried, from no bytes up to one byte short of the whole tag.
        for (size_t cut = 0; cut < c.tag.size(); cut++) {
            SCOPED_TRACE(std::string(c.what) + ", cut at " + std::to_string(cut));
            TagBuffer shortBuffer = prefix(c.tag, cut);
            // Each cut gets its own tag, so a partial state from an earlier cut cannot carry over.
            std::unique_ptr<Tag> t(c.make());
            CaptureStdout out;
            t->load(shortBuffer.data(), (int)shortBuffer.size(), 0);
            EXPECT_EQ(t->getEnd(shortBuffer.data(), (int)shortBuffer.size(), 0), -1);
            EXPECT_FALSE(printedADump(out.lines()));
            // The remaining checks apply only to the other kinds. They print nothing and keep the
            // empty name.
            if (c.tag[0] == 10) continue; // a compound starts its trace before it meets the end
            EXPECT_EQ(out.text(), "");
            EXPECT_STREQ(t->getName(), "");
        }
    }
}

TEST(TagMalformed, ALoadThatDoesNotFitLeavesTheTagAsItWas) {
    TagBuffer first = tagHeader(8, "kept") + tagBytes({0, 2}) + textBytes("ok");
    // This keeps 12 bytes: the header for "other" (8 bytes), the length 0 9, then "to". The
    // 9-character value needs 21 bytes.
    TagBuffer cut = prefix(tagHeader(8, "other") + tagBytes({0, 9}) + textBytes("too short"), 12);
    StringTag s;
    s.load(first.data(), (int)first.size(), 0);
    // The second load does not fit. s must still write exactly the tag from the first load.
    s.load(cut.data(), (int)cut.size(), 0);
    EXPECT_EQ(writtenBytes(s.toBytes()), first);

    // A list of two bytes, 'x' and 'y'. The cut leaves 'y' out.
    TagBuffer list = tagHeader(9, "l") + tagBytes({1}) + bigEndian(2, 4) + tagBytes({'x', 'y'});
    TagBuffer cutList = prefix(list, list.size() - 1);
    ListTag l;
    l.load(list.data(), (int)list.size(), 0);
    l.load(cutList.data(), (int)cutList.size(), 0);
    EXPECT_EQ(writtenBytes(l.toBytes()), list) << "no half list is appended";
}

TEST(TagMalformed, IndicesOutsideTheBufferReadNothing) {
    TagBuffer buffer = tagHeader(3, "i") + bigEndian(1, 4);
    int size = (int)buffer.size();
    // These starts are before the buffer, at or past its end, and 3 bytes short of the 7-byte tag.
    // INT_MAX is the largest start an int allows.
    for (int pos : {-1, -3, size, size - 3, size + 5, INT_MAX}) {
        SCOPED_TRACE(pos);
        IntTag i;
        i.load(buffer.data(), size, pos);
        EXPECT_EQ(i.getEnd(buffer.data(), size, pos), -1);
        // A compound parse from the same starts also reports -1.
        EXPECT_EQ(parseAt(buffer, pos).end, -1);
    }
}

// ============================================================================
// Compounds
// ============================================================================

TEST(TagMalformed, CutMixedTreeKeepsTheChildrenReadWhole) {
    // Where each child of the root ends: b, i, l, then c with its End byte.
    const size_t childEnds[] = {12, 20, 33, 46};
    for (size_t cut = 0; cut < mixedTree.size(); cut++) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Parsed p = parseAt(prefix(mixedTree, cut));
        EXPECT_EQ(p.end, -1);
        EXPECT_EQ(p.root->end, -1);
        EXPECT_FALSE(printedADump(p.lines));
        // keptEnd starts at 7, the end of the root's header (10 0 4 "root"). A cut before 7 stops
        // inside the header and keeps nothing.
        size_t kept = 0, keptEnd = 7;
        for (size_t e : childEnds)
            if (e <= cut) kept++, keptEnd = e;
        EXPECT_EQ(p.root->getTags().size(), cut < 7 ? 0 : kept);
        if (cut >= 7) {
            // The write-back is the tree up to the last whole child plus the root's End byte. For
            // cut 25 that is 20 bytes and then 0.
            EXPECT_EQ(p.written, prefix(mixedTree, keptEnd) + tagBytes({0}));
        }
    }
}

TEST(TagMalformed, CutGeneratedTreeKeepsAWholePrefix) {
    // The tree must first parse whole, so that every failure below comes from the cut alone.
    TagBuffer tree = randomTree(83, {3, 10, 8}); // every kind, nested compounds
    ASSERT_EQ(parseAt(tree).end, (int)tree.size());
    // From the first cut after the root's own header ("root"; cuts inside it as above).
    for (size_t cut = 7; cut < tree.size(); cut++) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Parsed p = parseAt(prefix(tree, cut));
        ASSERT_EQ(p.end, -1);
        EXPECT_FALSE(printedADump(p.lines));
        // What was kept is whole children from the front: written out, it is the tree's
        // own bytes up to where the last kept child ends, then the End byte.
        ASSERT_LE(p.written.size() - 1, cut);
        EXPECT_EQ(prefix(p.written, p.written.size() - 1), prefix(tree, p.written.size() - 1));
        EXPECT_EQ(p.written.back(), 0);
    }
}

TEST(TagMalformed, CorruptedBuffersEndTheParse) {
    const TagBuffer root = tagHeader(10, "r"), byte = tagHeader(1, "b") + tagBytes({1});
    // kept is how many children the root holds after the fault. Only children read whole before it
    // count.
    struct Case { const char* what; TagBuffer buffer; size_t kept; } cases[] = {
        {"empty buffer", {}, 0},
        {"name length cut", tagBytes({10, 0}), 0},
        {"root name past the end", tagBytes({10, 0, 5, 'a', 'b'}), 0},
        {"no End byte", root + byte, 1},
        {"a skipped kind byte is the last byte", root + byte + tagBytes({13}), 1},
        {"child name past the end", root + byte + tagBytes({1, 0xFF, 0xFF, 'a', 0}), 1},
        {"string longer than the rest", root + tagHeader(8, "s") + tagBytes({0x10, 0}) + textBytes("abc") + tagBytes({0}), 0},
        {"byte array count past the end", root + byte + tagHeader(7, "a") + bigEndian(100, 4) + tagBytes({1, 2, 3, 0}), 1},
        {"byte array count 7FFFFFFF", root + tagHeader(7, "a") + bigEndian(0x7FFFFFFF, 4) + tagBytes({0}), 0},
        {"int array count 40000000: times 4 wraps 32 bits to 0",
         root + tagHeader(11, "a") + bigEndian(0x40000000, 4) + tagBytes({0}), 0},
        {"int array count 7FFFFFFF", root + tagHeader(11, "a") + bigEndian(0x7FFFFFFF, 4) + tagBytes({0}), 0},
        {"long array count 20000000: times 8 wraps 32 bits to 0",
         root + byte + tagHeader(12, "a") + bigEndian(0x20000000, 4) + tagBytes({0}), 1},
        {"list of longs count 20000000: times 8 wraps to 0",
         root + tagHeader(9, "l") + tagBytes({4}) + bigEndian(0x20000000, 4) + tagBytes({0}), 0},
        {"list of shorts count 7FFFFFFF", root + tagHeader(9, "l") + tagBytes({2}) + bigEndian(0x7FFFFFFF, 4) + tagBytes({0}), 0},
        {"list of raw compounds past the end", root + tagHeader(9, "l") + tagBytes({10}) + bigEndian(9, 4) + tagBytes({0}), 0},
        {"list header cut", root + tagHeader(9, "l") + tagBytes({8, 0, 0}), 0},
        {"second string of a list past the end",
         root + byte + tagHeader(9, "l") + tagBytes({8}) + bigEndian(2, 4) + tagBytes({0, 1, 'a', 0, 9, 'b', 0}), 1},
        {"list of 7FFFFFFF empty strings",
         root + tagHeader(9, "l") + tagBytes({8}) + bigEndian(0x7FFFFFFF, 4) + tagBytes({0, 0, 0, 0, 0}), 0},
        {"inner compound closed, root not", root + byte + tagHeader(10, "c") + tagBytes({0}), 2},
        {"inner compound not closed", root + tagHeader(10, "c") + byte, 0},
        {"a child compound's name past the end", root + byte + tagBytes({10, 0, 9, 'c', 0, 0}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p = parseAt(c.buffer);
        EXPECT_EQ(p.end, -1);
        EXPECT_FALSE(printedADump(p.lines));
        EXPECT_EQ(p.root->getTags().size(), c.kept);
    }
}

TEST(TagMalformed, NestingDeeperThan512IsMalformed) {
    // The bound is part of what a caller can rely on: 512 levels below the root parse.
    struct Case { int depth; bool whole; } cases[] = {
        {1, true}, {512, true}, {513, false}, {100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        TagBuffer buffer = nested(c.depth);
        Parsed p = parseAt(buffer);
        // A whole tree ends at its last End byte. A deeper one reports -1.
        EXPECT_EQ(p.end, c.whole ? (int)buffer.size() : -1);
        if (c.whole) EXPECT_EQ(p.written, buffer);
        else EXPECT_EQ(p.root->getTags().size(), 0u);
    }
}
