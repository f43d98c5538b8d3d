// CompoundTag: kind 10, a named run of complete child tags closed by an End (0) byte. It
// holds the parser that walks a whole tree, prints its trace lines and builds the indented
// text dump, and it owns its children: a tree is freed with its root.
#pragma once
#include "tag.h"

class CompoundTag : public virtual Tag {
public:
    std::vector<Tag*> tags; // the children in buffer order, each owned by this compound
    std::string name;
    int end = 0;            // index of the closing End byte; -1 after a malformed parse

    CompoundTag() = default;
    CompoundTag(const CompoundTag&) = delete; // children are owned: no shallow copies
    CompoundTag& operator=(const CompoundTag&) = delete;
    ~CompoundTag() override;

    // Parses the compound at pos and prints its dump followed by an empty line; a
    // malformed buffer prints no dump (getEnd then gives -1).
    void load(const unsigned char* data, int size, int pos) override;
    // end + 1, the index after the End byte (the arguments are not used); -1 when the last
    // parse found the buffer malformed.
    int getEnd(const unsigned char* data, int size, int pos) override;
    std::vector<char> getPayload() const override { return {0}; }
    // Writes the compound, every child and the End byte, printing a "tag: " line per child.
    // Throws std::length_error when its name, or a name or string value anywhere below it,
    // is longer than its two-byte length can hold (Tag::toBytes).
    std::vector<char> toBytes() const override;
    const char* getName() const override { return name.c_str(); }
    int getId() const override { return 10; }

    // Reads the compound whose kind byte is at pos into name, tags and end, printing the
    // trace lines, and returns its dump; indent is one tab per level below the root. A
    // malformed buffer (anything running past size, a missing End byte, compounds nested
    // more than maxTagDepth deep) ends the parse of the whole tree: the children read
    // whole so far stay, the one being read is dropped, end becomes -1 and "" is returned.
    std::string parse(const unsigned char* data, int size, int pos, std::string indent);
    // The first child whose getName text equals name, or null.
    Tag* getTag(std::string name);
    std::vector<Tag*>& getTags() { return tags; }
};
