// ListTag: kind 9, a named list of unnamed elements of one kind (the element kind byte, a
// 4-byte count, then the elements). The elements stay raw bytes until getValues decodes
// them; a list of arrays, lists or compounds takes one raw byte per element.
#pragma once
#include "tag.h"

// The decoded elements of a list: only the vector of the list's element kind is filled.
struct ListValues {
    std::vector<char> chars;          // kind 1
    std::vector<short> shorts;        // kind 2
    std::vector<int> ints;            // kind 3
    std::vector<long long> longs;     // kind 4
    std::vector<float> floats;        // kind 5
    std::vector<double> doubles;      // kind 6
    std::vector<std::string> strings; // kind 8
    std::string text;                 // every element rendered, each followed by ", "
};

class ListTag : public virtual Tag {
public:
    int elementType = 0;    // element kind from the header, 0 to 255
    int elementSize = 0;    // element width in bytes (1 for strings and every other kind)
    int count = 0;          // count from the header, written back as read (even negative)
    std::string name;
    std::vector<char> data; // the raw element bytes, in buffer order

    // Appends the elements to data (a list is loaded once).
    void load(const unsigned char* buffer, int size, int pos) override;
    int getEnd(const unsigned char* buffer, int size, int pos) override;
    std::vector<char> getPayload() const override { return data; }
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 9; }
    // Decodes the whole elements in data and renders them as text.
    ListValues getValues() const;
};
