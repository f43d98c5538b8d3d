// ShortTag: reads and writes kind 2, a signed 16-bit integer.
#include "shorttag.h"
#include <iostream>

// Reads nothing unless the name and the 2-byte payload lie within size, so a truncated tag prints
// no trace line.
void ShortTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    // Kept alive for the whole load: when it is the outermost printing operation, standard output
    // is flushed once as load returns.
    TagPrinting printing;
    name = tagName(data, pos);
    traceLoading("short", name);
    std::cout << " (" << name << ")\n";
    int q = pos + 3 + (int)name.size();
    // The cast reinterprets the 16 bits as signed: bytes FF FE give -2.
    value = (short)readBig(data, q, 2);
}

int ShortTag::getEnd(const unsigned char* data, int size, int pos) { return fixedTagEnd(data, size, pos, 2); }

// The cast keeps the bit pattern: -2 is written as FF FE.
std::vector<char> ShortTag::getPayload() const { return bigBytes((unsigned short)value, 2); }

std::vector<char> ShortTag::toBytes() const { return serialisedTag(2, name, {}, getPayload()); }
