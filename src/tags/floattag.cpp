// FloatTag: reads and writes kind 5, an IEEE 754 single, stored as its bit pattern.
#include "floattag.h"
#include <iostream>

// Reads nothing unless the name and the 4-byte payload lie within size, so a truncated tag prints
// no trace line and keeps its old name and value.
void FloatTag::load(const unsigned char* data, int size, int pos) {
    if (getEnd(data, size, pos) < 0) return;
    // Kept alive for the whole load: when no outer operation is printing, standard output is
    // flushed once as load returns.
    TagPrinting printing;
    name = tagName(data, pos);
    traceLoading("float", name);
    // Ends the trace line; for the name "hp" the whole line is "Loading float: 2hp: hp (hp)".
    std::cout << " (" << name << ")\n";
    int q = pos + 3 + (int)name.size();
    value = readFloat(data, q);
}

int FloatTag::getEnd(const unsigned char* data, int size, int pos) { return fixedTagEnd(data, size, pos, 4); }

std::vector<char> FloatTag::getPayload() const { return bigBytes(floatBits(value), 4); }

std::vector<char> FloatTag::toBytes() const { return serialisedTag(5, name, {}, getPayload()); }
