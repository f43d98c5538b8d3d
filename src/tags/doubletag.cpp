// DoubleTag: reads and writes kind 6, an IEEE 754 double, stored as its bit pattern.
#include "doubletag.h"

void DoubleTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    value = readDouble(data, q);
}

int DoubleTag::getEnd(const unsigned char* data, int size, int pos) { return fixedTagEnd(data, size, pos, 8); }

std::vector<char> DoubleTag::getPayload() const { return bigBytes(doubleBits(value), 8); }

std::vector<char> DoubleTag::toBytes() const { return serialisedTag(6, name, {}, getPayload()); }
