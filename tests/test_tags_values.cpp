// The single tags loaded on their own: scalar, string, array and list kinds; their values,
// extents, payloads, bytes written back, trace lines, and the list's decoded elements.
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
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using MakeTag = std::function<Tag*()>;
// Returns a factory that allocates a default-constructed T. Each call's caller owns the result,
// which the loops below hold in a std::unique_ptr.
template <class T> MakeTag make() { return [] { return new T; }; }

// Writes each element with std::to_string, with one blank between elements and none at the ends.
// For example, {-1, 2} gives "-1 2", and an empty vector gives "".
template <class V> std::string joined(const std::vector<V>& values) {
    std::string s;
    for (const V& v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
}

// Each char goes through unsigned char before it is widened, so a byte 0x80 appears as 128, not
// -128. This keeps byte arrays comparable with the expected texts.
std::string byteValues(const std::vector<char>& v) {
    std::vector<int> u;
    for (char c : v) u.push_back((unsigned char)c);
    return joined(u);
}

// Every kind's value as plain text: numbers in decimal, floats with all their digits,
// array elements separated by blanks (bytes taken as unsigned).
std::string valueText(Tag* t) {
    // Each dynamic_cast that succeeds appends that kind's value. A tag of none of these kinds
    // yields "". Precision 17 keeps every bit of a double visible: 0.1 prints as
    // 0.10000000000000001, while float 1.0 still prints as "1".
    std::ostringstream s;
    s.precision(17);
    // The cast to int makes the byte print as a number rather than as a character.
    if (auto* x = dynamic_cast<ByteTag*>(t)) s << (int)x->getValue();
    if (auto* x = dynamic_cast<ShortTag*>(t)) s << x->getValue();
    if (auto* x = dynamic_cast<IntTag*>(t)) s << x->getValue();
    if (auto* x = dynamic_cast<LongTag*>(t)) s << x->getValue();
    if (auto* x = dynamic_cast<FloatTag*>(t)) s << x->getValue();
    if (auto* x = dynamic_cast<DoubleTag*>(t)) s << x->getValue();
    if (auto* x = dynamic_cast<StringTag*>(t)) s << x->getValue();
    if (auto* x = dynamic_cast<ByteArrayTag*>(t)) s << byteValues(x->getValue());
    if (auto* x = dynamic_cast<IntArrayTag*>(t)) s << joined(x->getValue());
    if (auto* x = dynamic_cast<LongArrayTag*>(t)) s << joined(x->getValue());
    return s.str();
}

// A few bytes before the tag, so that every reader is seen to start at its index.
const TagBuffer lead = tagBytes({0xEE, 0xEE});

} // namespace

// ============================================================================
// Scalar, string and array kinds
// ============================================================================

TEST(TagValues, LoadReadsTheValueAndWritesTheSameBytesBack) {
    // A 300-byte name needs the length bytes 01 2C, so the high length byte is used as well as the
    // low one.
    const std::string name300(300, 'n');
    // Each case gives the tag bytes from the kind byte onward. The expected trace lists the lines
    // that load prints; it is empty for the kinds whose load prints nothing.
    struct Case {
        const char* what;
        MakeTag make;
        int id;
        TagBuffer tag;       // from the kind byte to the tag's last byte
        std::string value;   // valueText after the load
        TagBuffer payload;   // getPayload
        std::vector<std::string> trace;
    } cases[] = {
        {"byte 80 is unsigned", make<ByteTag>(), 1, tagHeader(1, "v") + tagBytes({0x80}), "128", tagBytes({0x80}), {}},
        {"short FF FE", make<ShortTag>(), 2, tagBytes({2, 0, 1, 0x76, 0xFF, 0xFE}), "-2", tagBytes({0xFF, 0xFE}),
         {"Loading short: 1v: v (v)"}},
        {"short, empty name", make<ShortTag>(), 2, tagHeader(2, "") + tagBytes({1, 2}), "258", tagBytes({1, 2}),
         {"Loading short: 0:  ()"}},
        {"short, name abc", make<ShortTag>(), 2, tagHeader(2, "abc") + tagBytes({0x7F, 0xFF}), "32767",
         tagBytes({0x7F, 0xFF}), {"Loading short: 3abc: abc (abc)"}},
        {"short, 300-byte name", make<ShortTag>(), 2, tagBytes({2, 0x01, 0x2C}) + textBytes(name300) + tagBytes({0, 7}),
         "7", tagBytes({0, 7}), {"Loading short: 300" + name300 + ": " + name300 + " (" + name300 + ")"}},
        {"int 1", make<IntTag>(), 3, tagBytes({3, 0, 1, 0x76, 0, 0, 0, 1}), "1", tagBytes({0, 0, 0, 1}), {}},
        {"int 80 00 00 00", make<IntTag>(), 3, tagHeader(3, "i") + tagBytes({0x80, 0, 0, 0}), "-2147483648",
         tagBytes({0x80, 0, 0, 0}), {}},
        {"long 258, empty name", make<LongTag>(), 4, tagBytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}), "258",
         tagBytes({0, 0, 0, 0, 0, 0, 1, 2}), {}},
        {"long -1", make<LongTag>(), 4, tagHeader(4, "l") + bigEndian(~0ULL, 8), "-1", bigEndian(~0ULL, 8), {}},
        {"float 1.0", make<FloatTag>(), 5, tagBytes({5, 0, 0, 0x3F, 0x80, 0, 0}), "1", tagBytes({0x3F, 0x80, 0, 0}),
         {"Loading float: 0:  ()"}},
        {"float, name 7x runs into the length", make<FloatTag>(), 5, tagHeader(5, "7x") + tagBytes({0xC0, 0x20, 0, 0}),
         "-2.5", tagBytes({0xC0, 0x20, 0, 0}), {"Loading float: 27x: 7x (7x)"}},
        {"double -2.5", make<DoubleTag>(), 6, tagHeader(6, "d") + tagBytes({0xC0, 4, 0, 0, 0, 0, 0, 0}), "-2.5",
         tagBytes({0xC0, 4, 0, 0, 0, 0, 0, 0}), {}},
        {"double 0.1 keeps every bit", make<DoubleTag>(), 6, tagHeader(6, "d") + bigEndian(0x3FB999999999999AULL, 8),
         "0.10000000000000001", bigEndian(0x3FB999999999999AULL, 8), {}},
        {"string ok", make<StringTag>(), 8, tagBytes({8, 0, 1, 0x76, 0, 2, 0x6F, 0x6B}), "ok", textBytes("ok"), {}},
        {"string of length 0", make<StringTag>(), 8, tagHeader(8, "s") + tagBytes({0, 0}), "", {}, {}},
        {"string of 65535 bytes", make<StringTag>(), 8, tagHeader(8, "s") + tagBytes({0xFF, 0xFF}) + TagBuffer(65535, 'z'),
         std::string(65535, 'z'), TagBuffer(65535, 'z'), {}},
        {"byte array 01 02 03", make<ByteArrayTag>(), 7, tagBytes({7, 0, 0, 0, 0, 0, 3, 1, 2, 3}), "1 2 3",
         tagBytes({1, 2, 3}), {"Loading byte array: 0:  (3b) 0 : 0 : 0 : 3"}},
        {"byte array keeps 80 to FF", make<ByteArrayTag>(), 7, tagHeader(7, "abc") + bigEndian(5, 4) + tagBytes({0x80, 0x81, 0xFE, 0xFF, 0}),
         "128 129 254 255 0", tagBytes({0x80, 0x81, 0xFE, 0xFF, 0}), {"Loading byte array: 3abc: abc (5b) 0 : 0 : 0 : 5"}},
        {"byte array of count 0", make<ByteArrayTag>(), 7, tagHeader(7, "e") + bigEndian(0, 4), "", {},
         {"Loading byte array: 1e: e (0b) 0 : 0 : 0 : 0"}},
        {"int array -1 2", make<IntArrayTag>(), 11,
         tagBytes({0x0B, 0, 1, 0x76, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}), "-1 2",
         tagBytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}), {}},
        {"int array FF FF FF FE", make<IntArrayTag>(), 11, tagHeader(11, "") + bigEndian(1, 4) + tagBytes({0xFF, 0xFF, 0xFF, 0xFE}),
         "-2", tagBytes({0xFF, 0xFF, 0xFF, 0xFE}), {}},
        {"long array 1", make<LongArrayTag>(), 12, tagBytes({0x0C, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}), "1",
         bigEndian(1, 8), {}},
        {"long array of count 0, 300-byte name", make<LongArrayTag>(), 12, tagHeader(12, name300) + bigEndian(0, 4), "", {}, {}},
    };
    // Every tag is loaded at index 2, behind the two lead bytes, and followed by one extra 0xEE. A
    // reader that starts early or reads too far changes the value or the end. For "int 1", the 8
    // tag bytes give an end of 2 + 8 = 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Tag> t(c.make());
        TagBuffer buffer = lead + c.tag + tagBytes({0xEE});
        CaptureStdout out;
        t->load(buffer.data(), (int)buffer.size(), 2);
        EXPECT_EQ(out.lines(), c.trace);
        EXPECT_EQ(valueText(t.get()), c.value);
        EXPECT_EQ(t->getEnd(buffer.data(), (int)buffer.size(), 2), 2 + (int)c.tag.size());
        // getPayload holds the value bytes only, without the kind byte, name length or name.
        EXPECT_EQ(writtenBytes(t->getPayload()), c.payload);
        // toBytes must reproduce the tag exactly, from the kind byte to its last byte.
        EXPECT_EQ(writtenBytes(t->toBytes()), c.tag);
        EXPECT_EQ(t->getId(), c.id);
        // The capture is checked again after getEnd, getPayload and toBytes, so none of those may
        // print.
        EXPECT_EQ(out.lines(), c.trace) << "only load prints";
    }
}

// The name "a\0b\xff" has length 4 in its header. It is kept as those four raw bytes, while
// getName, being a C string, stops at the zero and gives "a".
TEST(TagValues, NamesAreRawBytesAndGetNameEndsAtTheFirstZero) {
    const std::string name("a\0b\xff", 4);
    TagBuffer buffer = tagHeader(3, name) + bigEndian(9, 4);
    IntTag t;
    t.load(buffer.data(), (int)buffer.size(), 0);
    EXPECT_EQ(t.name, name);
    EXPECT_STREQ(t.getName(), "a");
    EXPECT_EQ(t.getEnd(buffer.data(), (int)buffer.size(), 0), (int)buffer.size());
    EXPECT_EQ(writtenBytes(t.toBytes()), buffer);
}

// The count FF FF FF FF reads as -1. The byte array's trace shows it both as -1 and as four 255
// bytes.
TEST(TagValues, ANegativeArrayCountHoldsNothingAndIsWrittenAsZero) {
    struct Case { MakeTag make; int id; std::vector<std::string> trace; } cases[] = {
        {make<ByteArrayTag>(), 7, {"Loading byte array: 1a: a (-1b) 255 : 255 : 255 : 255"}},
        {make<IntArrayTag>(), 11, {}},
        {make<LongArrayTag>(), 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Element-sized bytes follow the count: none of them may be taken.
        TagBuffer buffer = tagHeader(c.id, "a") + bigEndian(0xFFFFFFFF, 4) + TagBuffer(8, 0x11);
        std::unique_ptr<Tag> t(c.make());
        CaptureStdout out;
        t->load(buffer.data(), (int)buffer.size(), 0);
        EXPECT_EQ(out.lines(), c.trace);
        EXPECT_EQ(valueText(t.get()), "");
        // The end covers 1 kind byte, 2 length bytes, the 1-byte name and the 4-byte count, which
        // is 8. None of the eight 0x11 bytes that follow is consumed.
        EXPECT_EQ(t->getEnd(buffer.data(), (int)buffer.size(), 0), 1 + 7);
        // The negative count is written back as 0 with no elements.
        EXPECT_EQ(writtenBytes(t->toBytes()), tagHeader(c.id, "a") + bigEndian(0, 4));
    }
}

// A second load into the same object replaces the name and the value rather than appending. The
// int array goes from three elements to {7}, the byte array to {9}, and the string's name and
// value both shrink.
TEST(TagValues, LoadingAgainReplacesNameAndValue) {
    TagBuffer first = tagHeader(11, "first") + bigEndian(3, 4) + bigEndian(1, 4) + bigEndian(2, 4) + bigEndian(3, 4);
    TagBuffer second = tagHeader(11, "2nd") + bigEndian(1, 4) + bigEndian(7, 4);
    IntArrayTag ints;
    ints.load(first.data(), (int)first.size(), 0);
    ints.load(second.data(), (int)second.size(), 0);
    EXPECT_EQ(ints.name, "2nd");
    EXPECT_EQ(ints.value, std::vector<int>{7});

    TagBuffer bytes1 = tagHeader(7, "x") + bigEndian(2, 4) + tagBytes({1, 2});
    TagBuffer bytes2 = tagHeader(7, "y") + bigEndian(1, 4) + tagBytes({9});
    ByteArrayTag bytes;
    // The capture only swallows the byte array's trace lines; they are not checked here.
    CaptureStdout out;
    bytes.load(bytes1.data(), (int)bytes1.size(), 0);
    bytes.load(bytes2.data(), (int)bytes2.size(), 0);
    EXPECT_EQ(bytes.value, std::vector<char>{9});

    TagBuffer s1 = tagHeader(8, "long name") + tagBytes({0, 3}) + textBytes("abc");
    TagBuffer s2 = tagHeader(8, "n") + tagBytes({0, 1}) + textBytes("z");
    StringTag s;
    s.load(s1.data(), (int)s1.size(), 0);
    s.load(s2.data(), (int)s2.size(), 0);
    EXPECT_EQ(s.name, "n");
    EXPECT_EQ(s.value, "z");
}

// ============================================================================
// Lists
// ============================================================================

namespace {

// The vectors of a ListValues that hold anything, as "name: elements".
std::string filled(const ListValues& v) {
    // Builds "kind: elements" for each non-empty vector of the ListValues, joined by "; ", so an
    // all-empty ListValues gives "".
    std::string s;
    auto add = [&](const char* what, const std::string& elements, bool any) {
        if (any) s += std::string(s.empty() ? "" : "; ") + what + ": " + elements;
    };
    std::ostringstream floats, doubles;
    // Floats and doubles go through the stream's default precision of 6, each followed by a blank.
    // So 1e+08 and 3.14159 appear as written in the cases, with a trailing blank.
    for (float f : v.floats) floats << f << " ";
    for (double d : v.doubles) doubles << d << " ";
    std::string strings;
    for (const std::string& str : v.strings) strings += "[" + str + "]";
    // Byte elements are shown as raw characters, so 65 and 66 read "AB".
    add("chars", std::string(v.chars.begin(), v.chars.end()), !v.chars.empty());
    add("shorts", joined(v.shorts), !v.shorts.empty());
    add("ints", joined(v.ints), !v.ints.empty());
    add("longs", joined(v.longs), !v.longs.empty());
    add("floats", floats.str(), !v.floats.empty());
    add("doubles", doubles.str(), !v.doubles.empty());
    add("strings", strings, !v.strings.empty());
    return s;
}

// Builds kind 9, the name header, the element kind byte, then the count as four big-endian bytes,
// then the element bytes unchanged. The count is cast to unsigned, so -1 is written as FF FF FF FF
// and 0x80000005 keeps its set top bit.
TagBuffer listOf(int element, long long count, const TagBuffer& elements, const std::string& name = "l") {
    return tagHeader(9, name) + tagBytes({element}) + bigEndian((unsigned long long)count, 4) + elements;
}

} // namespace

// elementSize is 1 for strings, compounds and unknown kinds, and the kind's width otherwise. text
// lists every element followed by ", ". Compounds and kind 255 give one empty entry per raw byte.
TEST(TagLists, ElementsAreKeptRawDecodedByKindAndRendered) {
    struct Case {
        const char* what;
        TagBuffer tag;
        int elementSize;
        std::string filled, text;
    } cases[] = {
        {"bytes as characters", listOf(1, 2, tagBytes({65, 66})), 1, "chars: AB", "A, B, "},
        {"shorts", listOf(2, 2, tagBytes({0xFF, 0xFE, 1, 44})), 2, "shorts: -2 300", "-2, 300, "},
        {"ints", listOf(3, 1, bigEndian(0x80000000, 4)), 4, "ints: -2147483648", "-2147483648, "},
        {"longs", listOf(4, 2, bigEndian(1, 8) + bigEndian(~0ULL, 8)), 8, "longs: 1 -1", "1, -1, "},
        {"floats in %g", listOf(5, 3, bigEndian(0x3FC00000, 4) + bigEndian(0x4CBEBC20, 4) + bigEndian(0x3727C5AC, 4)), 4,
         "floats: 1.5 1e+08 1e-05 ", "1.5, 1e+08, 1e-05, "},
        // 1e+300 and 1.0000049999 render as inf and 1.00001 through a float.
        {"doubles in %g", listOf(6, 4, bigEndian(0x4000000000000000, 8) + bigEndian(0x400921FB54442D18, 8) +
                                           bigEndian(0x7E37E43C8800759C, 8) + bigEndian(0x3FF000053E268301, 8)), 8,
         "doubles: 2 3.14159 1e+300 1 ", "2, 3.14159, 1e+300, 1, "},
        {"strings", listOf(8, 2, tagBytes({0, 1, 'a', 0, 2, 'b', 'c'})), 1, "strings: [a][bc]", "a, bc, "},
        {"empty strings", listOf(8, 2, tagBytes({0, 0, 0, 0})), 1, "strings: [][]", ", , "},
        {"compounds: one raw byte each", listOf(10, 3, tagBytes({1, 2, 3})), 1, "", ", , , "},
        {"kind 255: one raw byte each", listOf(255, 2, tagBytes({7, 8})), 1, "", ", , "},
        {"kind 0 with count 0", listOf(0, 0, {}), 1, "", ""},
        {"ints with count 0", listOf(3, 0, {}), 4, "", ""},
        {"strings with a negative count", listOf(8, -1, {}), 1, "", ""},
        {"longs, count with the top bit set", listOf(4, 0x80000005LL, {}), 8, "", ""},
        {"empty name", listOf(2, 1, tagBytes({0, 5}), ""), 2, "shorts: 5", "5, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three trailing 0xEE bytes follow the list, so a reader that uses the count to run past
        // the elements would move the end.
        TagBuffer buffer = lead + c.tag + tagBytes({0xEE, 0xEE, 0xEE});
        ListTag list;
        CaptureStdout out;
        list.load(buffer.data(), (int)buffer.size(), 2);
        EXPECT_EQ(out.text(), "") << "a list loads silently";
        EXPECT_EQ(list.getEnd(buffer.data(), (int)buffer.size(), 2), 2 + (int)c.tag.size());
        // The element kind byte follows the name. The name length sits in tag[1] and tag[2]; for
        // the name "l" that is 3 + 1 = 4.
        EXPECT_EQ(list.elementType, c.tag[3 + c.tag[1] * 256 + c.tag[2]]) << "the element kind byte, unsigned";
        EXPECT_EQ(list.elementSize, c.elementSize);
        // Unlike the arrays, the list writes its count exactly as read, so a negative count or one
        // with the top bit set survives the round trip.
        EXPECT_EQ(writtenBytes(list.toBytes()), c.tag) << "written back exactly as read, count included";
        ListValues values = list.getValues();
        EXPECT_EQ(filled(values), c.filled);
        EXPECT_EQ(values.text, c.text);
    }
}

// The payload starts after the element kind byte and the count, so it is just the seven raw string
// element bytes.
TEST(TagLists, PayloadIsTheRawElementBytes) {
    TagBuffer elements = tagBytes({0, 1, 'a', 0, 2, 'b', 'c'});
    TagBuffer buffer = listOf(8, 2, elements, "words");
    ListTag list;
    list.load(buffer.data(), (int)buffer.size(), 0);
    EXPECT_EQ(list.name, "words");
    EXPECT_EQ(list.elementType, 8);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(writtenBytes(list.getPayload()), elements);
    EXPECT_EQ(list.getId(), 9);
}

// Each case depends on the second load appending its element bytes to the first's data while
// taking the second's element kind.
TEST(TagLists, DecodingStopsAtAnElementThatIsNotWhole) {
    // A second load appends its elements to the first's; the mixed bytes must never be
    // decoded past their end.
    const TagBuffer bytes = listOf(1, 3, tagBytes({1, 2, 3}));
    struct Case {
        const char* what;
        TagBuffer first, second;
        size_t dataSize;
        std::string filled;
    } cases[] = {
        {"a long, then 3 bytes left over", bytes, listOf(4, 1, bigEndian(0x0405060708090A0BULL, 8)), 11,
         "longs: 72623859790382856"},
        // data 01 02 03 00 01 78: the first string length reads as 0x0102
        {"a string length past the end", bytes, listOf(8, 1, tagBytes({0, 1, 'x'})), 6, ""},
        // data 01 00 05: one short, then a single byte that is no short
        {"one byte short of a second short", listOf(1, 1, tagBytes({1})), listOf(2, 1, tagBytes({0, 5})), 3,
         "shorts: 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListTag list;
        list.load(c.first.data(), (int)c.first.size(), 0);
        list.load(c.second.data(), (int)c.second.size(), 0);
        // The data size checked first confirms the append before the decoding is judged.
        ASSERT_EQ(list.data.size(), c.dataSize);
        EXPECT_EQ(filled(list.getValues()), c.filled);
    }
}

// ============================================================================
// Lengths the layout cannot hold
// ============================================================================

namespace {

// A tag of kind T named `name`, its other fields as constructed.
template <class T> T* named(const std::string& name) {
    // The caller owns the new tag.
    T* t = new T;
    t->name = name;
    return t;
}
using MakeNamed = Tag* (*)(const std::string&);
// A plain function, so the kinds table can hold function pointers of one type.
template <class T> Tag* namedTag(const std::string& name) { return named<T>(name); }

// n bytes of every value, zero included, so that a name cut or shifted shows.
std::string longText(size_t n) {
    // Byte i is i * 7 % 251. That gives 00 07 0E 15 1C 23 2A at the start, which is the escaped
    // prefix the refusal messages are checked against.
    std::string s(n, ' ');
    for (size_t i = 0; i < n; i++) s[i] = (char)(i * 7 % 251);
    return s;
}

// The message of the std::length_error that f throws, or "" when it throws none.
std::string refusal(const std::function<void()>& f) {
    // Only std::length_error is caught. Any other exception leaves the test and fails it.
    try {
        f();
    } catch (const std::length_error& e) {
        return e.what();
    }
    return "";
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// 65535 is the largest length that two bytes can hold, and every one of the twelve kinds must
// write it as FF FF followed by the name unchanged.
TEST(TagLengths, NamesOf65535BytesRoundTripAndLongerOnesAreRefused) {
    const struct { const char* kind; MakeNamed make; } kinds[] = {
        {"ByteTag", namedTag<ByteTag>},           {"ShortTag", namedTag<ShortTag>},
        {"IntTag", namedTag<IntTag>},             {"LongTag", namedTag<LongTag>},
        {"FloatTag", namedTag<FloatTag>},         {"DoubleTag", namedTag<DoubleTag>},
        {"ByteArrayTag", namedTag<ByteArrayTag>}, {"StringTag", namedTag<StringTag>},
        {"ListTag", namedTag<ListTag>},           {"CompoundTag", namedTag<CompoundTag>},
        {"IntArrayTag", namedTag<IntArrayTag>},   {"LongArrayTag", namedTag<LongArrayTag>},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // The capture keeps the loads' and writes' trace lines off the test output.
        CaptureStdout quiet;
        std::unique_ptr<Tag> longest(k.make(longText(65535)));
        TagBuffer bytes = writtenBytes(longest->toBytes());
        ASSERT_GT(bytes.size(), 3u + 65535);
        EXPECT_EQ(TagBuffer(bytes.begin() + 1, bytes.begin() + 3), tagBytes({0xFF, 0xFF}));
        EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 3 + 65535), longText(65535));
        // A fresh tag with an empty name loads the written bytes. It must end exactly at their
        // size and write them again byte for byte.
        std::unique_ptr<Tag> back(k.make(""));
        back->load(bytes.data(), (int)bytes.size(), 0);
        EXPECT_EQ(back->getEnd(bytes.data(), (int)bytes.size(), 0), (int)bytes.size());
        EXPECT_EQ(writtenBytes(back->toBytes()), bytes);

        // Taken modulo 65536 these lengths would become 0, 4464 and 0, so only a refusal, not a
        // cut length, satisfies the check.
        for (size_t n : {65536, 70000, 131072}) {
            std::unique_ptr<Tag> tooLong(k.make(longText(n)));
            const std::string message = refusal([&] { tooLong->toBytes(); });
            // The name's first bytes stand in the message, those that are not printable escaped.
            EXPECT_TRUE(holds(message, std::string(k.kind) + " \"\\x00\\x07\\x0e\\x15\\x1c#*") &&
                        holds(message, "name of " + std::to_string(n) + " bytes"))
                << n << ": " << message;
        }
    }
}

TEST(TagLengths, StringValuesOf65535BytesRoundTripAndLongerOnesAreRefused) {
    // Written alone, as a compound's child and two compounds deep: no wrong length anywhere.
    using Place = std::function<std::unique_ptr<Tag>(Tag*)>;
    // The unique_ptr takes ownership of the string tag.
    const Place alone = [](Tag* s) { return std::unique_ptr<Tag>(s); };
    // A byte child comes before the string, so the string is written after other bytes in the
    // compound.
    const Place inCompound = [](Tag* s) {
        auto* c = named<CompoundTag>("c");
        c->tags = {named<ByteTag>("before"), s};
        return std::unique_ptr<Tag>(c);
    };
    // release hands the inner compound to the outer one's children.
    const Place twoDeep = [&](Tag* s) {
        auto* outer = named<CompoundTag>("outer");
        outer->tags = {inCompound(s).release()};
        return std::unique_ptr<Tag>(outer);
    };
    for (const Place& place : {alone, inCompound, twoDeep}) {
        CaptureStdout quiet;
        for (size_t n : {65535, 65536, 70000, 131072}) {
            SCOPED_TRACE(n);
            auto* s = named<StringTag>("s");
            s->value = longText(n);
            std::unique_ptr<Tag> tree = place(s);
            // Up to 65535 bytes, the exact string tag bytes (the header, FF FF and the value) must
            // appear somewhere in the tree's output.
            if (n <= 65535) {
                TagBuffer bytes = writtenBytes(tree->toBytes());
                TagBuffer stringTag = tagHeader(8, "s") + tagBytes({0xFF, 0xFF}) + textBytes(longText(n));
                EXPECT_NE(std::search(bytes.begin(), bytes.end(), stringTag.begin(), stringTag.end()), bytes.end());
                continue;
            }
            // The refusal must name the StringTag "s" and the value's real length, also when the
            // string is nested one or two compounds deep.
            const std::string message = refusal([&] { tree->toBytes(); });
            EXPECT_TRUE(holds(message, "StringTag \"s\"") && holds(message, "value of " + std::to_string(n) + " bytes"))
                << message;
        }
    }
}
