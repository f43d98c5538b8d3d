// ByteArrayTag: reads and writes kind 7, a counted array of raw bytes.
#include "bytearraytag.h"
#include <iostream>

void ByteArrayTag::load(const unsigned char* data, int size, int pos) {
    // A buffer that getEnd refuses leaves name and value as they were, so a failed load changes
    // nothing.
    if (getEnd(data, size, pos) < 0) return;
    TagPrinting printing;
    name = tagName(data, pos);
    traceLoading("byte array", name);
    int q = pos + 3 + (int)name.size();
    int count = (int)readBig(data, q, 4);
    // These four printed bytes are the count itself, big-endian, not the first elements; the
    // elements start at q + 4.
    std::cout << " (" << count << "b) " << (int)data[q] << " : " << (int)data[q + 1] << " : "
              << (int)data[q + 2] << " : " << (int)data[q + 3] << '\n';
    // A negative count gives an empty value instead of a reversed range.
    value.assign(data + q + 4, data + q + 4 + (count < 0 ? 0 : count));
}

int ByteArrayTag::getEnd(const unsigned char* data, int size, int pos) { return arrayTagEnd(data, size, pos, 1); }

std::vector<char> ByteArrayTag::getPayload() const { return value; }

std::vector<char> ByteArrayTag::toBytes() const { return serialisedTag(7, name, bigBytes(value.size(), 4), getPayload()); }
