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

// Writes size bytes from data as the file at path, creating it or replacing its contents; a
// size below 1 writes an empty file. Prints "FILE: <path> Size: <size>" first and, when the
// file cannot be opened, written or closed, the error line ERROR! Couldn't load file
// "<path>"! followed by the call that failed and the system's reason ("write: No space
// left on device"). A regular file is replaced only once all the new bytes are on the disk:
// they go to a new file beside it, which takes its permissions, owner and group and is
// renamed over it, so a failed write leaves the old file as it was. A device, a pipe, a
// symbolic link's target, a file with more than one name, and one whose folder takes no new
// file or whose owner cannot be kept are written in place.
void writeFileBytes(const char* path, const char* data, long long size);
