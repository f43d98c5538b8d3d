// Compounds: the parse with its trace lines and dump, the bytes written back with their
// "tag: " lines, child lookup, round trips of generated trees and ownership of children.
#include "compoundtag.h"
#include "harness.h"
#include "shorttag.h"
#include "stringtag.h"
#include "tag_trees.h"
#include <iostream>
#include <memory>

namespace {

// The lines that loading `buffer` at pos prints, and the root it leaves.
std::vector<std::string> loadLines(CompoundTag& root, const TagBuffer& buffer, int pos = 0) {
    // The capture has to exist before load() so that every trace line and dump line from the parse
    // is collected. As the expectations show, the lines end with an empty string after the dump.
    CaptureStdout out;
    root.load(buffer.data(), (int)buffer.size(), pos);
    return out.lines();
}

// What writing prints and returns.
std::vector<std::string> writeLines(const CompoundTag& root, TagBuffer& bytes) {
    CaptureStdout out;
    // toBytes() prints one "tag: " line per child it writes, so it runs inside the capture.
    // writtenBytes turns its result into a TagBuffer that can be compared with the input.
    bytes = writtenBytes(root.toBytes());
    return out.lines();
}

// The dump lines of a root holding one child tag, the lines from "ID: " of the child on.
std::vector<std::string> oneChild(const TagBuffer& child) {
    CompoundTag root;
    // The root header for "r" is four bytes (kind 10, length 0 1, 'r'), the child follows, and one
    // End byte closes the root.
    std::vector<std::string> lines = loadLines(root, tagHeader(10, "r") + child + tagBytes({0}));
    // This drops the root's own "Loading compound: r (r)" line, so callers compare from the
    // child's "ID: " line on.
    return std::vector<std::string>(lines.begin() + 1, lines.end());
}

} // namespace

TEST(TagCompound, MixedTreeTracesDumpsAndWritesBack) {
    CompoundTag root;
    std::vector<std::string> expected = {
        "Loading compound: root (root)", "ID: 1", "Adding Byte...", "ID: 3", "Adding Int...", "ID: 9",
        "Adding List...", "ID: 10", "Adding Compound...", "Loading compound: c (c)", "ID: 8",
        "Adding String String...", "ID: 0", "Ending... Index:45", "ID: 13", "ID: 0", "Ending... Index:47",
        "CompoundTag(root): {", "\tByteTag(b) {", "\t\ta", "\t};", "\tIntTag(i) {", "\t\t-2", "\t};",
        "\tListTag(l) {", "\t\t1, 300, ", "\t};", "\tCompoundTag(c): {", "\t\tStringTag(s) {", "\t\t\thi",
        "\t\t};", "\t};", "};", ""};
    // The inner compound c closes at index 45 and the root at 47. The unknown kind byte at 46 only
    // prints "ID: 13" before the root's End byte is met.
    EXPECT_EQ(loadLines(root, mixedTree), expected);
    // The field end holds the index of the compound's End byte. getEnd is one past it, 48, which
    // is the length of mixedTree.
    EXPECT_EQ(root.end, 47);
    // After a parse getEnd answers from the stored end, which is why a null buffer of size 0 is
    // enough here.
    EXPECT_EQ(root.getEnd(nullptr, 0, 0), 48);
    EXPECT_EQ(root.getTags().size(), 4u);

    TagBuffer written;
    // Each "tag: " index counts from 0 within its own compound. That is why s, the only child of
    // c, is written as "tag: 0 s" after c's own line.
    EXPECT_EQ(writeLines(root, written), (std::vector<std::string>{"tag: 0 b", "tag: 1 i", "tag: 2 l", "tag: 3 c", "tag: 0 s"}));
    TagBuffer withoutSkipped = mixedTree;
    // Byte 46 is the kind 13 that the parse skipped. It is never stored, so the written bytes are
    // the input without it.
    withoutSkipped.erase(withoutSkipped.begin() + 46);
    EXPECT_EQ(written, withoutSkipped);
}

TEST(TagCompound, TwelveByteExampleEndsWhereItsBytesEnd) {
    // The root is named "hi" (0A 00 02 68 69). A short named "v" starts at 5 (02 00 01 76) with
    // value bytes 01 02 = 258. The End byte is at 11, so the root ends at 12.
    TagBuffer buffer = tagBytes({0x0A, 0, 2, 0x68, 0x69, 2, 0, 1, 0x76, 1, 2, 0});
    CompoundTag root;
    loadLines(root, buffer);
    EXPECT_EQ(root.getEnd(buffer.data(), (int)buffer.size(), 0), 12);
    ASSERT_EQ(root.getTags().size(), 1u);
    Tag* s = root.getTags()[0];
    // The short's extent is kind, two length bytes, one name byte and two value bytes: 5 + 6 = 11.
    EXPECT_EQ(s->getEnd(buffer.data(), (int)buffer.size(), 5), 11);
    EXPECT_EQ(dynamic_cast<ShortTag&>(*s).getValue(), 258);
    TagBuffer written;
    writeLines(root, written);
    EXPECT_EQ(written, buffer);
}

TEST(TagCompound, EmptyCompoundsWithAndWithoutANameAndAtAnyIndex) {
    // For "xy" at index 5 the header fills 5..9 (3 + 2 bytes) and the End byte sits at 10, which
    // gives "Index:10". An empty name gives a 3-byte header and End at 3.
    struct Case { std::string name; int pos; std::vector<std::string> lines; } cases[] = {
        {"x", 0, {"Loading compound: x (x)", "ID: 0", "Ending... Index:4", "CompoundTag(x): {", "};", ""}},
        {"", 0, {"Loading compound:  ()", "ID: 0", "Ending... Index:3", "CompoundTag(): {", "};", ""}},
        {"xy", 5, {"Loading compound: xy (xy)", "ID: 0", "Ending... Index:10", "CompoundTag(xy): {", "};", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagBuffer tag = tagHeader(10, c.name) + tagBytes({0});
        // The 0xEE bytes before the tag show that the parse starts at pos. The 0xEE after it shows
        // that the parse stops at the End byte without reading further.
        TagBuffer buffer = TagBuffer(c.pos, 0xEE) + tag + tagBytes({0xEE});
        CompoundTag root;
        EXPECT_EQ(loadLines(root, buffer, c.pos), c.lines);
        // end is pos + 3 header bytes + the name's length: 5 + 3 + 2 = 10 for "xy".
        EXPECT_EQ(root.end, c.pos + 3 + (int)c.name.size());
        EXPECT_EQ(root.getEnd(nullptr, 0, 0), root.end + 1);
        TagBuffer written;
        // A compound without children writes no "tag: " lines at all.
        EXPECT_EQ(writeLines(root, written), std::vector<std::string>{});
        EXPECT_EQ(written, tag);
    }
}

TEST(TagCompound, KindPayloadAndEndBeforeAndAfterAParse) {
    // The payload is a lone End byte whatever the children; before any parse the extent
    // is that one byte, and the bytes written are an empty unnamed compound.
    TagBuffer buffer = tagHeader(10, "r") + tagHeader(1, "b") + tagBytes({7, 0});
    // fresh is never loaded. It shows the defaults: an extent of one byte and an unnamed header
    // when written.
    CompoundTag fresh, parsed;
    loadLines(parsed, buffer);
    struct Case { const char* what; CompoundTag& tag; int end; TagBuffer written; } cases[] = {
        {"new", fresh, 1, tagBytes({10, 0, 0, 0})},
        {"parsed", parsed, (int)buffer.size(), buffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tag.getId(), 10);
        // The payload is the End byte alone, both before and after a parse.
        EXPECT_EQ(writtenBytes(c.tag.getPayload()), tagBytes({0}));
        // For parsed, getEnd is the whole buffer: header 4 + byte tag 5 + End 1 = 10 bytes.
        EXPECT_EQ(c.tag.getEnd(buffer.data(), (int)buffer.size(), 0), c.end);
        TagBuffer written;
        writeLines(c.tag, written);
        EXPECT_EQ(written, c.written);
    }
}

TEST(TagCompound, EachKindAddsItsMessageTraceAndDumpLines) {
    struct Case { const char* what; TagBuffer child; std::vector<std::string> lines; } cases[] = {
        {"byte 10 in hex", tagHeader(1, "b") + tagBytes({10}), {"ID: 1", "Adding Byte..."}},
        {"short", tagHeader(2, "s") + tagBytes({0x80, 0}), {"ID: 2", "Adding Short...", "Loading short: 1s: s (s)"}},
        {"int", tagHeader(3, "i") + bigEndian(2147483647, 4), {"ID: 3", "Adding Int..."}},
        {"long", tagHeader(4, "l") + bigEndian(0x8000000000000000ULL, 8), {"ID: 4", "Adding Long..."}},
        {"float", tagHeader(5, "f") + bigEndian(0x3FC00000, 4), {"ID: 5", "Adding Float...", "Loading float: 1f: f (f)"}},
        {"double", tagHeader(6, "d") + bigEndian(0x3EE4F8B588E368F1ULL, 8), {"ID: 6", "Adding Double..."}},
        {"byte array", tagHeader(7, "a") + bigEndian(3, 4) + tagBytes({1, 10, 255}),
         {"ID: 7", "Adding Byte Array...", "Loading byte array: 1a: a (3b) 0 : 0 : 0 : 3"}},
        {"string", tagHeader(8, "t") + tagBytes({0, 3}) + textBytes("a b"), {"ID: 8", "Adding String String..."}},
        {"list", tagHeader(9, "l") + tagBytes({3, 0, 0, 0, 1}) + bigEndian(-7, 4), {"ID: 9", "Adding List..."}},
        {"int array", tagHeader(11, "i") + bigEndian(2, 4) + bigEndian(-1, 4) + bigEndian(2, 4), {"ID: 11", "Adding Int Array..."}},
        {"long array", tagHeader(12, "l") + bigEndian(1, 4) + bigEndian(-5, 8), {"ID: 12", "Adding Long Array..."}},
    };
    const std::vector<std::vector<std::string>> dumps = {
        {"\tByteTag(b) {", "\t\ta", "\t};"},
        {"\tShortTag(s) {", "\t\t-32768", "\t};"},
        {"\tIntTag(i) {", "\t\t2147483647", "\t};"},
        {"\tLongTag(l) {", "\t\t-9223372036854775808", "\t};"},
        {"\tFloatTag(f) {", "\t\t1.5", "\t};"},
        {"\tDoubleTag(d) {", "\t\t1e-05", "\t};"},
        {"\tByteArrayTag(a) {", "\t\t1, a, ff", "\t};"},
        {"\tStringTag(t) {", "\t\ta b", "\t};"},
        {"\tListTag(l) {", "\t\t-7, ", "\t};"},
        {"\tIntArrayTag(i) {", "\t\t-1, 2", "\t};"},
        {"\tLongArrayTag(l) {", "\t\t-5", "\t};"},
    };
    // cases and dumps both hold eleven entries and are paired by index. The loop bound comes from
    // dumps.
    for (size_t i = 0; i < dumps.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected = c.lines;
        // The root header takes bytes 0..3, so the child's bytes end at 3 + size and the End byte
        // is at 4 + size. For the byte tag that is 4 + 5 = 9.
        expected.insert(expected.end(), {"ID: 0", "Ending... Index:" + std::to_string(4 + c.child.size())});
        expected.push_back("CompoundTag(r): {");
        // The dump writes the byte 10 as "a" and the byte array as "1, a, ff", so byte values are
        // printed in hex. The short 0x8000 reads as -32768.
        expected.insert(expected.end(), dumps[i].begin(), dumps[i].end());
        expected.insert(expected.end(), {"};", ""});
        EXPECT_EQ(oneChild(c.child), expected);
    }
}

TEST(TagCompound, ValueLinesOfNumbersAndEmptyArrays) {
    // Only the value line (the child's third dump line from the end of the output).
    struct Case { TagBuffer child; std::string value; } cases[] = {
        {tagHeader(1, "b") + tagBytes({255}), "\t\tff"},
        {tagHeader(1, "b") + tagBytes({0}), "\t\t0"},
        {tagHeader(5, "f") + bigEndian(0x40000000, 4), "\t\t2"},
        {tagHeader(5, "f") + bigEndian(0x4CBEBC20, 4), "\t\t1e+08"},
        {tagHeader(6, "d") + bigEndian(0x400921FB54442D18ULL, 8), "\t\t3.14159"},
        {tagHeader(6, "d") + bigEndian(0x412E848000000000ULL, 8), "\t\t1e+06"},
        {tagHeader(6, "d") + bigEndian(0x3F1A36E2EB1C432DULL, 8), "\t\t0.0001"},
        // Doubles render from all their bits: through a float these two give inf and 1.00001.
        {tagHeader(6, "d") + bigEndian(0x7E37E43C8800759CULL, 8), "\t\t1e+300"},
        {tagHeader(6, "d") + bigEndian(0x3FF000053E268301ULL, 8), "\t\t1"}, // 1.0000049999
        {tagHeader(7, "a") + bigEndian(0, 4), "\t\t"},
        {tagHeader(11, "a") + bigEndian(0, 4), "\t\t"},
        {tagHeader(12, "a") + bigEndian(0, 4), "\t\t"},
        {tagHeader(9, "l") + tagBytes({5}) + bigEndian(0, 4), "\t\t"},
        {tagHeader(8, "s") + tagBytes({0, 2, 0, 'x'}), std::string("\t\t\0x", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The last four lines are the value line, "\t};", "};" and the empty line, so the value is
        // at size - 4.
        std::vector<std::string> lines = oneChild(c.child);
        // Any child dump has at least four lines, so this guards the index below before it is
        // used.
        ASSERT_GE(lines.size(), 4u);
        // A zero length yields an empty value line for all three array kinds and for the list. The
        // string keeps its zero byte inside its value line.
        EXPECT_EQ(lines[lines.size() - 4], c.value);
    }
}

TEST(TagCompound, KindBytesAbove12AreSkippedOneByteEach) {
    for (int k : {13, 100, 255}) {
        SCOPED_TRACE(k);
        // After the 3-byte unnamed header, two bytes of kind k sit at 3 and 4. The byte tag "b"
        // with value 3 fills 5..9 and the End byte is at 10.
        TagBuffer buffer = tagHeader(10, "") + tagBytes({k, k, 1, 0, 1, 'b', 3, 0});
        CompoundTag root;
        std::vector<std::string> lines = loadLines(root, buffer);
        std::vector<std::string> expected = {"Loading compound:  ()", "ID: " + std::to_string(k), "ID: " + std::to_string(k),
                                             "ID: 1", "Adding Byte...", "ID: 0", "Ending... Index:10"};
        // Only the trace is compared. Each unknown kind byte prints its "ID: " line and is passed
        // over one byte at a time.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected);
        TagBuffer written;
        writeLines(root, written);
        // The skipped kind bytes are not kept, so the written root holds only the byte tag.
        EXPECT_EQ(written, tagHeader(10, "") + tagBytes({1, 0, 1, 'b', 3, 0}));
    }
}

TEST(TagCompound, NestedCompoundsIndentTheirDumpAndWriteTheirOwnTagLines) {
    TagBuffer buffer = tagHeader(10, "a") + tagHeader(10, "b") + tagHeader(10, "c") + tagHeader(1, "x") + tagBytes({1, 0}) +
                       tagBytes({0}) + tagHeader(3, "y") + bigEndian(2, 4) + tagBytes({0});
    CompoundTag root;
    std::vector<std::string> lines = loadLines(root, buffer);
    // The last line is the empty one, and the 12 lines before it are the dump. Every level of
    // nesting adds one tab.
    std::vector<std::string> dump(lines.end() - 13, lines.end() - 1);
    EXPECT_EQ(dump, (std::vector<std::string>{"CompoundTag(a): {", "\tCompoundTag(b): {", "\t\tCompoundTag(c): {",
                                              "\t\t\tByteTag(x) {", "\t\t\t\t1", "\t\t\t};", "\t\t};", "\t};",
                                              "\tIntTag(y) {", "\t\t2", "\t};", "};"}));
    EXPECT_EQ(lines.back(), "");
    TagBuffer written;
    // The writing goes depth first. b, c and x are each the first child of their compound, so each
    // is index 0. y is the root's second child, index 1, and is written after all of b.
    EXPECT_EQ(writeLines(root, written), (std::vector<std::string>{"tag: 0 b", "tag: 0 c", "tag: 0 x", "tag: 1 y"}));
    EXPECT_EQ(written, buffer);
}

TEST(TagCompound, NamesWithAZeroByteAndOf300Bytes) {
    const std::string zero("n\0m", 3), long300(300, 'q');
    // The root and the first child are both named "n\0m". The second child's name is 300 bytes
    // long, too long for a one-byte length field.
    TagBuffer buffer = tagHeader(10, zero) + tagHeader(1, zero) + tagBytes({1}) + tagHeader(1, long300) + tagBytes({2}) +
                       tagBytes({0});
    CompoundTag root;
    std::vector<std::string> lines = loadLines(root, buffer);
    // The trace line prints the root's name with its zero byte.
    EXPECT_EQ(lines[0], "Loading compound: " + zero + " (" + zero + ")");
    EXPECT_EQ(lines[7], "CompoundTag(" + zero + "): {") << "the compound's own header keeps the whole name";
    EXPECT_EQ(lines[8], "\tByteTag(n) {") << "a child's header ends at the zero";
    EXPECT_EQ(lines[11], "\tByteTag(" + long300 + ") {");
    EXPECT_EQ(root.name, zero);

    TagBuffer written;
    // A child's "tag: " line also stops its name at the zero byte. The bytes written still carry
    // the whole name.
    EXPECT_EQ(writeLines(root, written), (std::vector<std::string>{"tag: 0 n", "tag: 1 " + long300}));
    EXPECT_EQ(written, buffer);
    // The root header is bytes 0..5 and the first child is 6..12 (header 6 + value 1). The second
    // child's kind is at 13, so its length field is at 14 and 15.
    EXPECT_EQ(written[14], 0x01) << "300 is written as 01 2C";
    EXPECT_EQ(written[15], 0x2C);
}

TEST(TagCompound, GetTagFindsTheFirstChildOfAName) {
    // Two children share the name "dup". The first holds "1" and the second "2", with x and a
    // compound c between them.
    TagBuffer buffer = tagHeader(10, "r") + tagHeader(8, "dup") + tagBytes({0, 1, '1'}) + tagHeader(1, "x") + tagBytes({5}) +
                       tagHeader(8, "dup") + tagBytes({0, 1, '2'}) + tagHeader(10, "c") + tagBytes({0}) + tagBytes({0});
    CompoundTag root;
    loadLines(root, buffer);
    struct Case { const char* name; Tag* found; } cases[] = {
        {"dup", root.getTags()[0]},
        {"x", root.getTags()[1]},
        {"c", root.getTags()[3]},
        {"missing", nullptr},
        {"", nullptr},
        {"du", nullptr},
    };
    // Matching is by the whole name, and the first child with that name wins. A prefix such as
    // "du", an empty name or an absent name finds nothing.
    for (const Case& c : cases) EXPECT_EQ(root.getTag(c.name), c.found) << c.name;
    EXPECT_EQ(dynamic_cast<StringTag&>(*root.getTag("dup")).value, "1");
}

// ============================================================================
// Round trips and ownership
// ============================================================================

TEST(TagCompound, GeneratedTreesWriteBackTheirExactBytes) {
    std::vector<std::pair<std::string, TagBuffer>> trees;
    // Sixty seeded trees give coverage that changes with the seed but can be repeated.
    for (unsigned seed = 1; seed <= 60; seed++) trees.push_back({"seed " + std::to_string(seed), randomTree(seed, {4, 10, 40})});
    trees.push_back({"deep", randomTree(7, {12, 3, 5})});
    // 65535 is the largest value of the two-byte name length. The string's length FF FF gives
    // 65535 bytes of 0x80, followed by an empty unnamed compound inside the root.
    trees.push_back({"long string and names",
                     tagHeader(10, std::string(65535, 'r')) + tagHeader(8, std::string(300, 's')) + tagBytes({0xFF, 0xFF}) +
                         TagBuffer(65535, 0x80) + tagHeader(10, "") + tagBytes({0, 0})});
    // The counts are elements, not bytes. 100000 ints take 4 bytes each and 50000 longs take 8, so
    // each gives 400000 bytes. The list is of kind 6, doubles, at 8 bytes each.
    trees.push_back({"big arrays", tagHeader(10, "") + tagHeader(7, "b") + bigEndian(200000, 4) + TagBuffer(200000, 0xAB) +
                                       tagHeader(11, "i") + bigEndian(100000, 4) + TagBuffer(400000, 0xCD) +
                                       tagHeader(12, "l") + bigEndian(50000, 4) + TagBuffer(400000, 0xEF) +
                                       tagHeader(9, "d") + tagBytes({6}) + bigEndian(50000, 4) + TagBuffer(400000, 0x3F) +
                                       tagBytes({0})});
    for (const auto& t : trees) {
        SCOPED_TRACE(t.first);
        CaptureStdout out;
        CompoundTag root;
        root.load(t.second.data(), (int)t.second.size(), 0);
        // The parse must consume exactly the buffer before the bytes written back can be compared
        // with it.
        ASSERT_EQ(root.getEnd(nullptr, 0, 0), (int)t.second.size());
        // toBytes has to reproduce the input byte for byte, including the long names and the large
        // arrays.
        EXPECT_EQ(writtenBytes(root.toBytes()), t.second);
    }
}

TEST(TagCompound, ATreeIsFreedWithItsRoot) {
    // LeakSanitizer (on for this test in the sanitizer build) fails the process if any
    // child of these trees outlives its root.
    CaptureStdout out;
    for (unsigned seed = 100; seed < 110; seed++) {
        TagBuffer tree = randomTree(seed);
        // The root is held as a Tag and deleted through that base pointer. Children that are not
        // freed through the root would show up as leaks.
        std::unique_ptr<Tag> root(new CompoundTag);
        root->load(tree.data(), (int)tree.size(), 0);
        // This checks that the whole tree was parsed. Otherwise the ownership check would cover
        // only part of it.
        ASSERT_EQ(root->getEnd(tree.data(), (int)tree.size(), 0), (int)tree.size());
    }
}

TEST(TagCompound, ByteTagsUnder512CompoundsPrintNearly400TimesTheirSize) {
    // Each of 256 more byte tags (4 bytes each, values 0 to 255 once) adds its trace lines
    // "ID: 1" and "Adding Byte..." (21 characters with their line feeds) and its dump lines
    // at depth 513: 513 tabs + "ByteTag() {", 514 tabs + the value in hex, 513 tabs + "};"
    // (1556 with their line feeds, plus the value: 16 values of one digit, 240 of two). The
    // indices of the "Ending..." lines have four digits in both trees.
    auto printed = [](const TagBuffer& buffer) {
        CaptureStdout out;
        CompoundTag root;
        root.load(buffer.data(), (int)buffer.size(), 0);
        EXPECT_EQ(root.getEnd(nullptr, 0, 0), (int)buffer.size());
        // This counts every character the load printed, trace and dump together.
        return out.text().size();
    };
    // Both trees have the same 512 levels. The difference leaves only the output of the 256 extra
    // byte tags.
    const size_t added = printed(deepAndWide(512, 512)) - printed(deepAndWide(512, 256));
    EXPECT_EQ(added, 256u * (21 + 1556) + 16 * 1 + 240 * 2); // 404208 for 1024 bytes
}
