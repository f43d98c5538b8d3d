// IntTag: kind 3, a named signed 32-bit integer (4 bytes, big-endian).
#pragma once
#include "tag.h"

// load fills name and value from a buffer; toBytes writes them back under kind 3, with the name
// length in two bytes.
class IntTag : public virtual Tag {
public:
    std::string name;
    int value = 0;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 3; }
    // Returns a reference, so a caller can change value in place before calling toBytes.
    int& getValue() { return value; }
};
