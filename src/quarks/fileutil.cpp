// Whole-file byte reading and writing. Binary mode throughout, so that bytes such as
// 0D 0A and 1A pass unchanged; reads go block by block to the real end of the data.
#include "fileutil.h"
#include <fstream>
#include <iostream>

std::vector<unsigned char> readFileBytes(const char* path, bool asText) {
    std::vector<unsigned char> bytes;
    if (asText) return bytes;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return bytes;
    // The size from a seek is only a hint: a folder opens and "seeks" to a huge end, and a
    // file may change while read. Reading in blocks until the stream ends bounds both.
    file.seekg(0, std::ios::end);
    std::streamoff hint = file.tellg();
    file.seekg(0, std::ios::beg);
    if (hint > 0 && hint < ((std::streamoff)1 << 31)) bytes.reserve((size_t)hint);
    char block[65536];
    while (file.read(block, sizeof block) || file.gcount() > 0)
        bytes.insert(bytes.end(), block, block + file.gcount());
    return bytes;
}

void writeFileBytes(const char* path, const char* data, int size) {
    std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
    std::cout << "FILE: " << path << " Size: " << size << std::endl;
    if (!file.is_open()) {
        file.close();
        std::cout << "ERROR! Couldn't load file \"" << path << "\"!" << std::endl;
        return;
    }
    if (size > 0) file.write(data, size);
    file.close();
}
