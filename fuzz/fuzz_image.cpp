// Fuzzes image decoding and cropping as Image does them, without a texture. Byte 0 picks
// the flip (bit 0) and the components: 4 or 3 by bit 1, or with bit 2 set 0, 1 or 2 by the
// bits above. Bytes 1 to 16 are the crop rectangle, the rest is the file. An input that runs
// long is a find, as every decode costs in proportion to its file; so is a picture that
// differs with what the decoder's memory held before: each file is decoded once over heap
// blocks and a stack of zeros and once over ones.
#include "decode_over_memory.h"
#include "image.h"
#include "resources.h"
#include "stbdecoder.h"
#include <stb_image.h> // the decoder alone, for the size of a picture the checks let through
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 17) return 0;
    int rect[4];
    std::memcpy(rect, data + 1, sizeof rect);
    const unsigned char* file = data + 17;
    size_t fileSize = size - 17;
    // Millions of pixels within the bound only measure the allocator and slow the run many
    // times over; beyond the bound they go on, to be refused unread. The header is read only
    // once the bytes pass the checks, as decodeImage does.
    int w = 0, h = 0, c = 0;
    if (imageBytesProblem(file, fileSize).empty() &&
        stbi_info_from_memory(file, (int)fileSize, &w, &h, &c) && (long long)w * h > (1 << 20) &&
        (long long)w * h <= maxImagePixels)
        return 0;
    setImageFlip(data[0] & 1);
    const int requested = data[0] & 4 ? (data[0] >> 3) % 3 : data[0] & 2 ? 4 : 3;
    const DecodedOver zeros = decodeOver(0x00, file, fileSize, requested);
    const DecodedOver ones = decodeOver(0xFF, file, fileSize, requested);
    if (ones.ok != zeros.ok || ones.pixels != zeros.pixels || ones.problem != zeros.problem) std::abort();
    const bool ok = zeros.ok;
    const int width = zeros.width, height = zeros.height, channels = zeros.channels;
    const std::vector<glm::vec4>& pixels = zeros.pixels;
    if (ok != (pixels.size() == (size_t)width * height && width > 0)) std::abort();
    if (ok ? (long long)width * height > maxImagePixels || !zeros.problem.empty() : width + height + channels != 0)
        std::abort();

    int x = rect[0], y = rect[1], cw = rect[2], ch = rect[3];
    std::vector<glm::vec4> part = cropPixels(pixels, width, height, x, y, cw, ch);
    if (part.size() != (size_t)cw * ch || cw < 0 || ch < 0 || (cw && (x < 0 || x + cw > width)) ||
        (ch && (y < 0 || y + ch > height)))
        std::abort();
    return 0;
}
