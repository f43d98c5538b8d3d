// LongArrayTag: kind 12, a named array of signed 64-bit integers: a 4-byte count, then
// the elements, 8 bytes each, big-endian.
#pragma once
#include "tag.h"

class LongArrayTag : public virtual Tag {
public:
    std::string name;
    std::vector<long long> value;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 12; }
    std::vector<long long>& getValue() { return value; }
};
