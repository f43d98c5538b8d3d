// StringTag: kind 8, a named run of raw bytes (a 2-byte length, then the bytes); no
// character set is applied. A value of more than 65,535 bytes cannot be written: toBytes
// throws std::length_error.
#pragma once
#include "tag.h"

class StringTag : public virtual Tag {
public:
    std::string name;
    std::string value;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 8; }
    std::string& getValue() { return value; }
};
