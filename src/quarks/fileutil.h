// Whole-file reading and writing of raw bytes, used by the mesh formats and the image.
#pragma once
#include <cstddef>
#include <vector>

// The most readFileBytes returns unless told otherwise: 1 GiB, far beyond any mesh the
// framework loads whole, yet a bound on endless sources such as /dev/zero. Image files have
// a bound of their own that fits the largest picture (maxImageFileBytes).
constexpr size_t maxFileBytes = (size_t)1 << 30;

// Every byte of the file at path, in file order, read to its end whatever the file is
// (a pipe or /proc file too), but at most limit bytes: a longer file gives its first limit
// bytes and the line ERROR! Read only the first <limit> bytes of file "<path>"!. Empty for
// an empty file, for a file that cannot be opened, and when asText is true (no text
// reading exists).
std::vector<unsigned char> readFileBytes(const char* path, bool asText, size_t limit = maxFileBytes);

// Creates or truncates the file at path and writes size bytes from data. Prints
// "FILE: <path> Size: <size>" first and, if the file cannot be opened, the error line
// ERROR! Couldn't load file "<path>"!; a size below 1 writes nothing.
void writeFileBytes(const char* path, const char* data, int size);
