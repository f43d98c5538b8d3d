// ByteArrayTag: kind 7, a named array of bytes: a 4-byte count, then the bytes as they
// stand.
#pragma once
#include "tag.h"

class ByteArrayTag : public virtual Tag {
public:
    std::string name;
    std::vector<char> value;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 7; }
    std::vector<char>& getValue() { return value; }
};
