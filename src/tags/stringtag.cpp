// StringTag: reads and writes kind 8, a length-prefixed run of raw bytes.
#include "stringtag.h"

void StringTag::load(const unsigned char* data, int size, int pos) {
    // The extent check covers the length field and every byte it counts, so the copy below stays
    // within the buffer.
    if (getEnd(data, size, pos) < 0) return;
    name = tagName(data, pos);
    int q = pos + 3 + (int)name.size();
    // Copies the bytes as they are, zero bytes included.
    value.assign((const char*)data + q + 2, readBig(data, q, 2));
}

int StringTag::getEnd(const unsigned char* data, int size, int pos) {
    int q = tagPayloadStart(data, size, pos);
    // The 2-byte length must lie within size before it is read.
    if (q < 0 || tagSpanEnd(size, q, 2) < 0) return -1;
    // With q = 20 and a length of 5, the tag ends at index 27.
    return tagSpanEnd(size, q + 2LL, (long long)readBig(data, q, 2));
}

std::vector<char> StringTag::getPayload() const { return std::vector<char>(value.begin(), value.end()); }

std::vector<char> StringTag::toBytes() const {
    // The value length is checked first and the name length inside serialisedTag, so a throw
    // leaves nothing half built.
    checkTagLength(8, name, "value", value.size());
    return serialisedTag(8, name, bigBytes(value.size(), 2), getPayload());
}
