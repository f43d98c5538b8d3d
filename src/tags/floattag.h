// FloatTag: kind 5, a named IEEE 754 single, kept as its 4-byte bit pattern, big-endian.
#pragma once
#include "tag.h"

class FloatTag : public virtual Tag {
public:
    std::string name;
    float value = 0;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 5; }
    float& getValue() { return value; }
};
