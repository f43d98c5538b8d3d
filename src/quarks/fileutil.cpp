// Whole-file byte reading and writing. Binary mode throughout, so that bytes such as
// 0D 0A and 1A pass unchanged; reads go block by block to the real end of the data.
#include "fileutil.h"
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

std::vector<unsigned char> readFileBytes(const char* path, bool asText, size_t limit) {
    std::vector<unsigned char> bytes;
    if (asText) return bytes;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return bytes;
    // No seek for the size: a pipe or a /proc file cannot seek, and /dev/zero seeks to 0
    // but never ends. A regular file's size only sizes the buffer.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) bytes.reserve((size_t)std::min<std::uintmax_t>(size, limit));
    }
    char block[65536];
    while (bytes.size() < limit) {
        file.read(block, (std::streamsize)std::min(sizeof block, limit - bytes.size()));
        if (file.gcount() == 0) break;
        bytes.insert(bytes.end(), block, block + file.gcount());
    }
    if (bytes.size() >= limit && file && file.peek() != std::ifstream::traits_type::eof())
        std::cout << "ERROR! Read only the first " << limit << " bytes of file \"" << path << "\"!" << std::endl;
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
