// IntTag: reads and writes kind 3, a signed 32-bit integer.
#include "inttag.h"

// Reads nothing unless the name and the 4-byte payload lie within size.
void IntTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    // The cast reinterprets the 32 bits as signed: bytes FF FF FF FE give -2.
    value = (int)readBig(data, q, 4);
}

int IntTag::getEnd(const unsigned char* data, int size, int pos) { return fixedTagEnd(data, size, pos, 4); }

// The cast keeps the bit pattern: -2 is written as FF FF FF FE.
std::vector<char> IntTag::getPayload() const { return bigBytes((unsigned int)value, 4); }

std::vector<char> IntTag::toBytes() const { return serialisedTag(3, name, {}, getPayload()); }
