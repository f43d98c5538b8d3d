// CompoundTag: the parser of whole tag trees with its trace lines and text dump, the
// writer of a compound and its children, child lookup, and the ownership of children.
#include "compoundtag.h"
#include "bytearraytag.h"
#include "bytetag.h"
#include "doubletag.h"
#include "floattag.h"
#include "intarraytag.h"
#include "inttag.h"
#include "listtag.h"
#include "longarraytag.h"
#include "longtag.h"
#include "shorttag.h"
#include "stringtag.h"
#include <iostream>

CompoundTag::~CompoundTag() {
    for (Tag* child : tags) delete child;
}

// ============================================================================
// Parsing
// ============================================================================

namespace {

const char hexDigits[] = "0123456789abcdef";

// A byte as lower-case hexadecimal without leading zeros.
std::string hexByte(unsigned char b) {
    std::string s;
    if (b >= 16) s += hexDigits[b >> 4];
    s += hexDigits[b & 15];
    return s;
}

template <class T, class Render> std::string joined(const std::vector<T>& values, Render render) {
    std::string text;
    for (size_t i = 0; i < values.size(); i++) {
        if (i > 0) text += ", ";
        text += render(values[i]);
    }
    return text;
}

// A new child of kind k (1 to 9, 11, 12) with its message line, its dump prefix and its
// value line's text, read right after its load.
struct ChildKind {
    const char* message;
    const char* prefix;
    Tag* (*create)();
    std::string (*render)(Tag*);
};

template <class T> T* as(Tag* t) { return dynamic_cast<T*>(t); }
std::string decimal(long long v) { return std::to_string(v); }

const ChildKind childKinds[13] = {
    {},
    {"Adding Byte...", "\tByteTag(", [] { return (Tag*)new ByteTag; },
     [](Tag* t) { return hexByte(as<ByteTag>(t)->getValue()); }},
    {"Adding Short...", "\tShortTag(", [] { return (Tag*)new ShortTag; },
     [](Tag* t) { return decimal(as<ShortTag>(t)->getValue()); }},
    {"Adding Int...", "\tIntTag(", [] { return (Tag*)new IntTag; },
     [](Tag* t) { return decimal(as<IntTag>(t)->getValue()); }},
    {"Adding Long...", "\tLongTag(", [] { return (Tag*)new LongTag; },
     [](Tag* t) { return decimal(as<LongTag>(t)->getValue()); }},
    {"Adding Float...", "\tFloatTag(", [] { return (Tag*)new FloatTag; },
     [](Tag* t) { return formatG(as<FloatTag>(t)->getValue()); }},
    {"Adding Double...", "\tDoubleTag(", [] { return (Tag*)new DoubleTag; },
     [](Tag* t) { return formatG(as<DoubleTag>(t)->getValue()); }},
    {"Adding Byte Array...", "\tByteArrayTag(", [] { return (Tag*)new ByteArrayTag; },
     [](Tag* t) { return joined(as<ByteArrayTag>(t)->getValue(), [](char b) { return hexByte(b); }); }},
    {"Adding String String...", "\tStringTag(", [] { return (Tag*)new StringTag; },
     [](Tag* t) { return as<StringTag>(t)->getValue(); }},
    {"Adding List...", "\tListTag(", [] { return (Tag*)new ListTag; },
     [](Tag* t) { return as<ListTag>(t)->getValues().text; }},
    {},
    {"Adding Int Array...", "\tIntArrayTag(", [] { return (Tag*)new IntArrayTag; },
     [](Tag* t) { return joined(as<IntArrayTag>(t)->getValue(), decimal); }},
    {"Adding Long Array...", "\tLongArrayTag(", [] { return (Tag*)new LongArrayTag; },
     [](Tag* t) { return joined(as<LongArrayTag>(t)->getValue(), decimal); }},
};

// Reads the compound at pos into c, printing its trace lines, and appends its dump to text.
// Nested compounds append to the same text, so each dump line is written once however deep
// it lies (returning each level's dump to its parent would copy it once per level). False
// when the buffer is malformed; c.end is then -1.
bool parseCompound(CompoundTag& c, const unsigned char* data, int size, int pos, const std::string& indent,
                   std::string& text) {
    // The indent holds one tab per level, so its length is this compound's depth.
    if ((int)indent.size() > maxTagDepth || tagPayloadStart(data, size, pos) < 0) {
        c.end = -1;
        return false;
    }
    c.name = tagName(data, pos);
    std::cout << "Loading compound: " << c.name << " (" << c.name << ")\n";
    text.append(indent).append("CompoundTag(").append(c.name).append("): {\n");
    pos += 3 + (int)c.name.size();
    while (pos < size) {
        int k = data[pos];
        std::cout << "ID: " << k << '\n';
        if (k == 0) {
            c.end = pos;
            std::cout << "Ending... Index:" << c.end << '\n';
            text.append(indent).append("};\n");
            return true;
        }
        if (k > 12) {
            pos++;
            continue;
        }
        Tag* child;
        if (k == 10) {
            std::cout << "Adding Compound...\n";
            CompoundTag* compound = new CompoundTag;
            parseCompound(*compound, data, size, pos, indent + "\t", text);
            child = compound;
        } else {
            std::cout << childKinds[k].message << '\n';
            child = childKinds[k].create();
            child->load(data, size, pos);
        }
        int next = child->getEnd(data, size, pos);
        if (next < 0) {
            delete child;
            c.end = -1;
            return false;
        }
        if (k != 10) {
            text.append(indent).append(childKinds[k].prefix).append(child->getName()).append(") {\n");
            text.append(indent).append("\t\t").append(childKinds[k].render(child)).append("\n");
            text.append(indent).append("\t};\n");
        }
        pos = next;
        c.tags.push_back(child);
    }
    c.end = -1; // the buffer ended before the End byte
    return false;
}

} // namespace

std::string CompoundTag::parse(const unsigned char* data, int size, int pos, std::string indent) {
    TagPrinting printing;
    std::string text;
    if (!parseCompound(*this, data, size, pos, indent, text)) text.clear();
    return text;
}

void CompoundTag::load(const unsigned char* data, int size, int pos) {
    TagPrinting printing;
    std::string text = parse(data, size, pos, "");
    if (end >= 0) std::cout << text << '\n';
}

int CompoundTag::getEnd(const unsigned char*, int, int) { return end < 0 ? -1 : end + 1; }

// ============================================================================
// Writing and lookup
// ============================================================================

std::vector<char> CompoundTag::toBytes() const {
    TagPrinting printing;
    std::vector<char> out = serialisedTag(10, name, {}, {});
    for (size_t i = 0; i < tags.size(); i++) {
        std::cout << "tag: " << i << " " << tags[i]->getName() << '\n';
        std::vector<char> child = tags[i]->toBytes();
        out.insert(out.end(), child.begin(), child.end());
    }
    out.push_back(0);
    return out;
}

Tag* CompoundTag::getTag(std::string name) {
    for (Tag* child : tags)
        if (name == child->getName()) return child;
    return nullptr;
}
