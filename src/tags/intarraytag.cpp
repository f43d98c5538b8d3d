// IntArrayTag: reads and writes kind 11, a counted array of signed 32-bit integers.
#include "intarraytag.h"

// Reads nothing unless the count and count times 4 element bytes lie within size, so every element
// read below is in bounds.
void IntArrayTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    // The cast makes the count signed: bytes FF FF FF FF give -1, which leaves value empty and
    // skips the loop.
    int count = (int)readBig(data, q, 4);
    value.assign(count < 0 ? 0 : count, 0);
    // Element i stands after the 4 count bytes, 4 bytes apart: element 2 starts at q + 12.
    for (int i = 0; i < count; i++) value[i] = (int)readBig(data, q + 4 + 4 * i, 4);
}

int IntArrayTag::getEnd(const unsigned char* data, int size, int pos) { return arrayTagEnd(data, size, pos, 4); }

std::vector<char> IntArrayTag::getPayload() const {
    std::vector<char> out;
    for (int v : value) putBig(out, (unsigned int)v, 4);
    return out;
}

// The count written is the current size of value, in 4 bytes, before the element bytes.
std::vector<char> IntArrayTag::toBytes() const { return serialisedTag(11, name, bigBytes(value.size(), 4), getPayload()); }
