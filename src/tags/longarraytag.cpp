// LongArrayTag: reads and writes kind 12, a counted array of signed 64-bit integers.
#include "longarraytag.h"

// Reads nothing unless the count and count times 8 element bytes lie within size, so every element
// read below is in bounds.
void LongArrayTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    // The cast makes the count signed: a negative count leaves value empty and skips the loop.
    int count = (int)readBig(data, q, 4);
    value.assign(count < 0 ? 0 : count, 0);
    // Element i stands after the 4 count bytes, 8 bytes apart: element 2 starts at q + 20.
    for (int i = 0; i < count; i++) value[i] = (long long)readBig(data, q + 4 + 8 * i, 8);
}

int LongArrayTag::getEnd(const unsigned char* data, int size, int pos) { return arrayTagEnd(data, size, pos, 8); }

std::vector<char> LongArrayTag::getPayload() const {
    std::vector<char> out;
    for (long long v : value) putBig(out, (unsigned long long)v, 8);
    return out;
}

// The count is written in 4 bytes and the elements in 8 bytes each.
std::vector<char> LongArrayTag::toBytes() const { return serialisedTag(12, name, bigBytes(value.size(), 4), getPayload()); }
