// Fuzz target for the tag parser: any input parses within its bounds, and a tree that
// parses whole writes bytes that parse back to exactly themselves.
#include "compoundtag.h"
#include <cstdint>
#include <cstdlib>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool silenced = (std::cout.rdbuf(nullptr), true); // trace lines would drown the run
    (void)silenced;
    if (size > (size_t)INT32_MAX) return 0;
    CompoundTag root;
    root.load(data, (int)size, 0);
    int end = root.getEnd(data, (int)size, 0);
    if (end < 0) return 0;
    if (end > (int)size) abort();
    std::vector<char> written = root.toBytes();
    CompoundTag again;
    const unsigned char* bytes = (const unsigned char*)written.data();
    again.load(bytes, (int)written.size(), 0);
    if (again.getEnd(bytes, (int)written.size(), 0) != (int)written.size() || again.toBytes() != written) abort();
    return 0;
}
