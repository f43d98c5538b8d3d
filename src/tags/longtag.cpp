// LongTag: reads and writes kind 4, a signed 64-bit integer.
#include "longtag.h"

// Reads nothing unless the name and the 8-byte payload lie within size.
void LongTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    // The cast reinterprets all 64 bits as signed: eight FF bytes give -1.
    value = (long long)readBig(data, q, 8);
}

int LongTag::getEnd(const unsigned char* data, int size, int pos) { return fixedTagEnd(data, size, pos, 8); }

// The cast keeps the bit pattern: -1 is written as eight FF bytes.
std::vector<char> LongTag::getPayload() const { return bigBytes((unsigned long long)value, 8); }

std::vector<char> LongTag::toBytes() const { return serialisedTag(4, name, {}, getPayload()); }
