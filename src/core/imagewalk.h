// How the stb decoder (2.27) reads each image format, walked ahead of it: what it would
// mishandle, refused with the reason; which of its blocks must start as zeros; and the copy
// of a valid file it misreads that it reads right.
#pragma once
#include "stbdecoder.h"
#include <string>
#include <vector>

// Blocks the decoder takes that must start as zeros, by their size.
struct BlocksToZero {
    int count = 0;
    size_t sizes[VORNAK_STB_ZEROED_SIZES] = {};
};

// Why the decoder's reader for `format` would mishandle these bytes (see imageBytesProblem),
// or "". When zeroed is given, it receives the blocks to start as zeros: a PNG's inflated
// data, and the planes of a JPEG that sets a restart interval, whose scans stb may leave
// short. May throw std::bad_alloc.
std::string formatProblem(StbFormat format, const unsigned char* bytes, size_t size, BlocksToZero* zeroed = nullptr);

// For a valid file the decoder misreads, the same picture as bytes it reads right: a palette
// PNG whose PLTE holds fewer colours than its indices reach, with its first PLTE padded with
// opaque black (at most 768 bytes more); an OS/2 BMP of 1, 4 or 8 bits a pixel, with a
// 40-byte header and 4-byte palette entries; a TGA whose colour map starts past entry 0,
// with the map from entry 0, opaque black before the file's first entry (at most 256 KiB
// more); a 16-bit run-length PSD, as the 8-bit run-length PSD of its samples' high bytes (no
// longer than the file's data and a header). False, and copy untouched, when the file's own
// bytes serve or the file is refused as it is. May throw std::bad_alloc.
bool mendedForDecoder(StbFormat format, const unsigned char* bytes, size_t size, std::vector<unsigned char>& copy);
