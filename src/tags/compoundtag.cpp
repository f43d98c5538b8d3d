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

} // namespace

std::string CompoundTag::parse(const unsigned char* data, int size, int pos, std::string indent) {
    // The indent holds one tab per level, so its length is this compound's depth.
    if ((int)indent.size() > maxTagDepth || tagPayloadStart(data, size, pos) < 0) {
        end = -1;
        return "";
    }
    name = tagName(data, pos);
    std::cout << "Loading compound: " << name << " (" << name << ")" << std::endl;
    std::string text = indent + "CompoundTag(" + name + "): {\n";
    pos += 3 + (int)name.size();
    while (pos < size) {
        int k = data[pos];
        std::cout << "ID: " << k << std::endl;
        if (k == 0) {
            end = pos;
            std::cout << "Ending... Index:" << end << std::endl;
            text += indent + "};\n";
            return text;
        }
        if (k > 12) {
            pos++;
            continue;
        }
        Tag* child;
        if (k == 10) {
            std::cout << "Adding Compound..." << std::endl;
            CompoundTag* compound = new CompoundTag;
            text += compound->parse(data, size, pos, indent + "\t");
            child = compound;
        } else {
            std::cout << childKinds[k].message << std::endl;
            child = childKinds[k].create();
            child->load(data, size, pos);
        }
        int next = child->getEnd(data, size, pos);
        if (next < 0) {
            delete child;
            end = -1;
            return "";
        }
        if (k != 10) {
            text += indent + childKinds[k].prefix + child->getName() + ") {\n";
            text += indent + "\t\t" + childKinds[k].render(child) + "\n";
            text += indent + "\t};\n";
        }
        pos = next;
        tags.push_back(child);
    }
    end = -1; // the buffer ended before the End byte
    return "";
}

void CompoundTag::load(const unsigned char* data, int size, int pos) {
    std::string text = parse(data, size, pos, "");
    if (end >= 0) std::cout << text << std::endl;
}

int CompoundTag::getEnd(const unsigned char*, int, int) { return end < 0 ? -1 : end + 1; }

// ============================================================================
// Writing and lookup
// ============================================================================

std::vector<char> CompoundTag::toBytes() const {
    std::vector<char> out = serialisedTag(10, name, {}, {});
    for (size_t i = 0; i < tags.size(); i++) {
        std::cout << "tag: " << i << " " << tags[i]->getName() << std::endl;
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
