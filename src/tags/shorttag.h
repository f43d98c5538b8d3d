// ShortTag: kind 2, a named signed 16-bit integer (2 bytes, big-endian).
#pragma once
#include "tag.h"

// load fills name and value from a buffer; toBytes writes them back under kind 2, with the value
// in 2 big-endian bytes.
class ShortTag : public virtual Tag {
public:
    std::string name;
    short value = 0;

    void load(const unsigned char* data, int size, int pos) override;
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override;
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 2; }
    // Returns a reference, so a caller can change value in place before calling toBytes.
    short& getValue() { return value; }
};
