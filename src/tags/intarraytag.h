// IntArrayTag: kind 11, a named array of signed 32-bit integers: a 4-byte count, then the
// elements, 4 bytes each, big-endian.
#pragma once
#include "tag.h"

class IntArrayTag : public virtual Tag {
public:
    std::string name;
    std::vector<int> value;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 11; }
    std::vector<int>& getValue() { return value; }
};
