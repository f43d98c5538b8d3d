// Reads a small tag tree, writes it back and checks that the bytes came back the same.
#include "compoundtag.h"
#include "inttag.h"
#include <iostream>
#include <vector>

int main() {
    // compound "game" { int "score" = 42 }
    std::vector<unsigned char> bytes = {10, 0, 4, 'g', 'a', 'm', 'e', 3, 0, 5, 's', 'c', 'o', 'r', 'e', 0, 0, 0, 42, 0};
    CompoundTag root;
    root.load(bytes.data(), (int)bytes.size(), 0);
    auto* score = dynamic_cast<IntTag*>(root.getTag("score"));
    std::vector<char> out = root.toBytes();
    bool same = out == std::vector<char>(bytes.begin(), bytes.end());
    return score && score->getValue() == 42 && same ? 0 : 1;
}
