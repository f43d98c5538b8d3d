// DoubleTag: kind 6, a named IEEE 754 double, kept as its 8-byte bit pattern, big-endian.
#pragma once
#include "tag.h"

class DoubleTag : public virtual Tag {
public:
    std::string name;
    double value = 0;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 6; }
    double& getValue() { return value; }
};
