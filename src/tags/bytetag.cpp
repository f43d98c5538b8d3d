// ByteTag: reads and writes kind 1, one unsigned byte.
#include "bytetag.h"

void ByteTag::load(const unsigned char* data, int size, int pos) {
    // A buffer that getEnd refuses leaves name and value untouched.
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    // The one payload byte sits right after the three header bytes and the name.
    value = data[q];
}

int ByteTag::getEnd(const unsigned char* data, int size, int pos) { return fixedTagEnd(data, size, pos, 1); }

std::vector<char> ByteTag::getPayload() const { return bigBytes(value, 1); }

std::vector<char> ByteTag::toBytes() const { return serialisedTag(1, name, {}, getPayload()); }
