// Whole-file reading and writing of raw bytes, used by the mesh formats and the image.
#pragma once
#include <vector>

// Every byte of the file at path, in file order. Empty for an empty file, for a file that
// cannot be opened, and when asText is true (no text reading exists).
std::vector<unsigned char> readFileBytes(const char* path, bool asText);

// Creates or truncates the file at path and writes size bytes from data. Prints
// "FILE: <path> Size: <size>" first and, if the file cannot be opened, the error line
// ERROR! Couldn't load file "<path>"!; a size below 1 writes nothing.
void writeFileBytes(const char* path, const char* data, int size);
