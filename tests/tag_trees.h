// Tag buffers built byte by byte for the tag tests and benchmark: literal bytes, headers,
// and generated well-formed trees of every kind (seeded, so every run builds the same).
#pragma once
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

using TagBuffer = std::vector<unsigned char>;

inline TagBuffer tagBytes(std::initializer_list<int> bytes) {
    TagBuffer out;
    for (int b : bytes) out.push_back((unsigned char)b);
    return out;
}

inline TagBuffer& operator+=(TagBuffer& a, const TagBuffer& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline TagBuffer operator+(TagBuffer a, const TagBuffer& b) { return a += b; }

// A tree with a child of every shape the parse treats apart: root { byte b = 10, int i = -2,
// list l of shorts 1 and 300, compound c { string s = "hi" }, then a kind byte 13 }.
inline const TagBuffer mixedTree = tagBytes({10, 0, 4, 'r', 'o', 'o', 't', 1, 0, 1, 'b', 10, 3, 0, 1, 'i', 255, 255,
                                             255, 254, 9, 0, 1, 'l', 2, 0, 0, 0, 2, 0, 1, 1, 44, 10, 0, 1, 'c', 8,
                                             0, 1, 's', 0, 2, 'h', 'i', 0, 13, 0});

// The low `width` bytes of v, most significant first.
inline TagBuffer bigEndian(unsigned long long v, int width) {
    TagBuffer out;
    for (int i = width - 1; i >= 0; i--) out.push_back((unsigned char)(v >> (8 * i)));
    return out;
}

inline TagBuffer textBytes(const std::string& s) { return TagBuffer(s.begin(), s.end()); }

// Kind byte, 2-byte name length and name.
inline TagBuffer tagHeader(int kind, const std::string& name) {
    return tagBytes({kind}) + bigEndian(name.size(), 2) + textBytes(name);
}

// A tree that reaches every line the tags print: a child of each kind (those that trace
// their own load among them), lists of numbers, strings and raw bytes, a negative and an
// empty array count, a skipped kind byte, names empty, with a zero byte and running into
// their length, and compounds nested two deep.
inline TagBuffer printingTree() {
    TagBuffer deepest = tagHeader(10, "") + tagHeader(8, "deep") + tagBytes({0, 1, 'x'}) + tagHeader(12, "none") +
                        bigEndian(0, 4) + tagBytes({0});
    TagBuffer inner = tagHeader(10, "inner") + tagHeader(2, "") + tagBytes({0, 7}) + tagHeader(5, "f") +
                      bigEndian(0x40000000, 4) + tagHeader(7, "e") + bigEndian(0, 4) + deepest + tagBytes({0});
    return tagHeader(10, "printed") + tagHeader(1, "b") + tagBytes({0x80}) + tagHeader(2, "s") + tagBytes({0xFF, 0xFE}) +
           tagHeader(3, "i") + bigEndian(123456, 4) + tagHeader(4, "l") + bigEndian(-9000000000LL, 8) +
           tagHeader(5, "7x") + bigEndian(0x3FC00000, 4) + tagHeader(6, "d") + bigEndian(0x3EE4F8B588E368F1ULL, 8) +
           tagHeader(7, "bytes") + bigEndian(3, 4) + tagBytes({1, 10, 255}) + tagHeader(7, "") + bigEndian(-1, 4) +
           tagHeader(8, "str") + tagBytes({0, 8}) + textBytes("hi there") +
           tagHeader(9, "shorts") + tagBytes({2}) + bigEndian(2, 4) + tagBytes({0, 1, 1, 44}) +
           tagHeader(9, "words") + tagBytes({8}) + bigEndian(2, 4) + tagBytes({0, 1, 'a', 0, 2, 'b', 'c'}) +
           tagHeader(9, "floats") + tagBytes({5}) + bigEndian(2, 4) + bigEndian(0x3FC00000, 4) + bigEndian(0x4CBEBC20, 4) +
           tagHeader(9, "raw") + tagBytes({10}) + bigEndian(3, 4) + tagBytes({1, 2, 3}) +
           tagHeader(11, "ia") + bigEndian(2, 4) + bigEndian(-1, 4) + bigEndian(2, 4) +
           tagHeader(12, "la") + bigEndian(1, 4) + bigEndian(-5, 8) + tagBytes({13}) + inner +
           tagHeader(3, std::string("a\0b", 3)) + bigEndian(9, 4) + tagBytes({0});
}

// ============================================================================
// Generated trees
// ============================================================================

struct TreeShape {
    int maxDepth = 4;     // compounds below the root
    int maxChildren = 8;  // per compound
    int maxElements = 40; // per array and list
};

// Appends one random well-formed child of the compound kinds 1 to 12 (and nothing whose
// bytes would not come back from a write: no negative counts, no kind bytes above 12).
inline void putRandomTag(TagBuffer& out, std::mt19937& rng, const TreeShape& shape, int depth);

inline std::string randomName(std::mt19937& rng) {
    switch (rng() % 8) {
    case 0: return "";
    case 1: return std::string(300, 'n');
    case 2: return std::string("a\0b", 3);
    default: {
        std::string s(rng() % 12, ' ');
        for (char& c : s) c = (char)(rng() % 256);
        return s;
    }
    }
}

inline TagBuffer randomString(std::mt19937& rng, int maxLength) {
    TagBuffer s(rng() % (maxLength + 1));
    for (unsigned char& c : s) c = (unsigned char)rng();
    return bigEndian(s.size(), 2) + s;
}

inline TagBuffer randomBytes(std::mt19937& rng, size_t n) {
    TagBuffer out(n);
    for (unsigned char& c : out) c = (unsigned char)rng();
    return out;
}

inline void putRandomCompound(TagBuffer& out, std::mt19937& rng, const TreeShape& shape, int depth,
                              const std::string& name) {
    out += tagHeader(10, name);
    int children = (int)(rng() % (shape.maxChildren + 1));
    for (int i = 0; i < children; i++) putRandomTag(out, rng, shape, depth + 1);
    out.push_back(0);
}

inline void putRandomTag(TagBuffer& out, std::mt19937& rng, const TreeShape& shape, int depth) {
    static const int widths[13] = {1, 1, 2, 4, 8, 4, 8, 1, 1, 1, 1, 1, 1};
    int kind = 1 + (int)(rng() % 12);
    if (kind == 10 && depth >= shape.maxDepth) kind = 3;
    std::string name = randomName(rng);
    unsigned n = rng() % (shape.maxElements + 1);
    switch (kind) {
    case 10: putRandomCompound(out, rng, shape, depth, name); return;
    case 7: case 11: case 12: {
        int width = kind == 7 ? 1 : kind == 11 ? 4 : 8;
        out += tagHeader(kind, name) + bigEndian(n, 4) + randomBytes(rng, n * width);
        return;
    }
    case 8: out += tagHeader(kind, name) + randomString(rng, 40); return;
    case 9: {
        int element = (int)(rng() % 13); // 0, 7 and 9 to 12 are raw bytes, one per element
        out += tagHeader(9, name) + tagBytes({element}) + bigEndian(n, 4);
        for (unsigned i = 0; i < n; i++)
            out += element == 8 ? randomString(rng, 6) : randomBytes(rng, widths[element]);
        return;
    }
    default: out += tagHeader(kind, name) + randomBytes(rng, widths[kind]); return;
    }
}

// A root compound named "root" holding random children.
inline TagBuffer randomTree(unsigned seed, const TreeShape& shape = TreeShape()) {
    std::mt19937 rng(seed);
    TagBuffer out;
    putRandomCompound(out, rng, shape, 0, "root");
    return out;
}

// A tree of at least `bytes` bytes: a root holding generated compounds one after another.
inline TagBuffer bigTree(size_t bytes, const TreeShape& shape = TreeShape()) {
    std::mt19937 rng(1);
    TagBuffer out = tagHeader(10, "big");
    while (out.size() < bytes) putRandomCompound(out, rng, shape, 1, "part");
    out.push_back(0);
    return out;
}

// Unnamed compounds nested `nesting` levels below an unnamed root, the innermost holding
// `byteTags` unnamed byte tags: 4 bytes each, 4 for every compound. Every dump line below
// the nesting carries one tab per level, so the dump is far larger than the buffer.
inline TagBuffer deepAndWide(int nesting, int byteTags) {
    TagBuffer out;
    for (int i = 0; i <= nesting; i++) out += tagHeader(10, "");
    for (int i = 0; i < byteTags; i++) out += tagHeader(1, "") + tagBytes({i & 0xFF});
    return out + TagBuffer(nesting + 1, 0);
}

// What a writer returned, as unsigned bytes, to compare with a buffer.
inline TagBuffer writtenBytes(const std::vector<char>& v) { return TagBuffer(v.begin(), v.end()); }
