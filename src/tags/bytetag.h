// ByteTag: kind 1, a named unsigned byte.
#pragma once
#include "tag.h"

class ByteTag : public virtual Tag {
public:
    std::string name;
    // Stays 0 until load reads a well-formed tag.
    unsigned char value = 0;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 1; }
    // A writable reference: a caller's change is what getPayload and toBytes write next.
    unsigned char& getValue() { return value; }
};
