// LongTag: kind 4, a named signed 64-bit integer (8 bytes, big-endian).
#pragma once
#include "tag.h"

// load fills name and value from a buffer; toBytes writes them back under kind 4, with the value
// in 8 big-endian bytes.
class LongTag : public virtual Tag {
public:
    std::string name;
    long long value = 0;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 4; }
    // Returns a reference, so a caller can change value in place before calling toBytes.
    long long& getValue() { return value; }
};
