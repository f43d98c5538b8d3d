// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
// Touches no OpenGL.
#include "imagedecode.h"
#include "imagewalk.h"
#include "stbdecoder.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

// ".png" anywhere in the path means RGBA; anything else is decoded as RGB.
int channelsFor(const char* path) { return std::strstr(path, ".png") ? 4 : 3; }

std::string imageSizeProblem(long long width, long long height) {
    width = std::llabs(width), height = std::llabs(height);
    if (width * height <= maxImagePixels) return "";
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(maxImagePixels) + " an image may have";
}

std::string outOfMemory(size_t bytes) {
    return "out of memory for " + std::to_string(bytes) + " bytes";
}

static thread_local bool flipOnLoad = false;
void setImageFlip(bool flip) { flipOnLoad = flip; }
bool imageFlip() { return flipOnLoad; }

// ============================================================================
// Reading a file
// ============================================================================

// The block in which a file without a size is read.
static constexpr size_t imageReadBlock = (size_t)1 << 20;

std::vector<unsigned char> readImageFile(const char* path, std::string& problem) {
    const std::string tooBig = "more than the " + std::to_string(maxImageFileBytes) + " bytes an image file may have";
    problem.clear();
    std::vector<unsigned char> bytes;
    // A regular file too big is refused by its size, unread; a smaller one is read at once.
    std::error_code error;
    std::uintmax_t size = 0;
    if (std::filesystem::is_regular_file(path, error)) {
        size = std::filesystem::file_size(path, error);
        if (error) size = 0;
        if (size > maxImageFileBytes) {
            problem = tooBig;
            return bytes;
        }
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        problem = std::string("the file cannot be opened: ") + std::strerror(errno);
        return bytes;
    }
    size_t total = (size_t)size;
    try {
        bytes.resize((size_t)size);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
        // Then on to the real end, as a pipe, a device or a /proc file has no size: in blocks,
        // up to one byte past the bound, which tells a file too big. No buffer is copied while
        // the file is read, so an endless one is refused holding the bound and a block; one
        // that ends within it is joined at the end, when its bytes are briefly held twice.
        struct Block {
            std::unique_ptr<unsigned char[]> data;
            size_t size;
        };
        std::vector<Block> blocks;
        total = bytes.size();
        for (int c; total <= maxImageFileBytes && (c = std::fgetc(file.get())) != EOF;) {
            const size_t room = std::min(imageReadBlock, maxImageFileBytes + 1 - total);
            Block block{std::unique_ptr<unsigned char[]>(new unsigned char[room]), 1};
            block.data[0] = (unsigned char)c;
            block.size += std::fread(block.data.get() + 1, 1, room - 1, file.get());
            total += block.size;
            blocks.push_back(std::move(block));
        }
        const int readError = std::ferror(file.get()) ? errno : 0; // a directory, say, or a failing disk
        if (total > maxImageFileBytes || readError) {
            problem = readError ? std::string("the file cannot be read: ") + std::strerror(readError) : tooBig;
            return std::vector<unsigned char>();
        }
        bytes.reserve(total);
        for (Block& block : blocks) {
            bytes.insert(bytes.end(), block.data.get(), block.data.get() + block.size);
            block.data.reset();
        }
    } catch (const std::bad_alloc&) {
        problem = "the file cannot be read: " + outOfMemory(total);
        return std::vector<unsigned char>();
    }
    return bytes;
}

static std::string tooManyBytes() { return "more than the " + std::to_string(INT_MAX) + " bytes the decoder takes"; }

// Points bytes and size at what the decoder is to read, a mended copy kept in `mended` of a
// valid file it would misread or else the file's own bytes, and says why those are refused,
// or "". Given zeroed, it receives the blocks that start as zeros.
static std::string decoderBytes(StbFormat format, const unsigned char*& bytes, size_t& size,
                                std::vector<unsigned char>& mended, BlocksToZero* zeroed) {
    const size_t fileSize = size;
    try {
        if (mendedForDecoder(format, bytes, size, mended)) {
            if (mended.size() > (size_t)INT_MAX) return tooManyBytes();
            bytes = mended.data(), size = mended.size();
        }
        return formatProblem(format, bytes, size, zeroed);
    } catch (const std::bad_alloc&) {
        return outOfMemory(fileSize);
    }
}

std::string imageBytesProblem(const unsigned char* bytes, size_t size) {
    if (size > (size_t)INT_MAX) return "";
    std::vector<unsigned char> mended;
    return decoderBytes(vornakStbFormat(bytes, (int)size), bytes, size, mended, nullptr);
}

// ============================================================================
// Decoding under a memory budget
// ============================================================================

// What one decode may hold at once: four times its picture at four channels (eight bytes a
// pixel at 16 bits), the sides rounded up to the 16 of a JPEG's blocks; twice the file, as a
// PNG's image data is gathered in a buffer that doubles; and 1 MiB for tables. The working
// buffers of every format fit: an interlaced 16-bit PNG holds about three and a half such
// pictures at once, a progressive JPEG about four. An HDR picture is held as floats, four
// bytes a channel, beside the bytes it turns into and a row of the file: five bytes a
// channel and a row. Image data that inflates past what its picture needs outgrows this and
// is refused there, so a 1 MB file of a 1 x 1 picture stops at 3 MB where it could have taken
// gigabytes.
static size_t decodeBudget(StbFormat format, long long width, long long height, bool sixteenBit, int channels,
                           size_t fileSize) {
    const size_t pixels = (size_t)((width + 15) / 16 * 16) * (size_t)((height + 15) / 16 * 16);
    size_t picture = 4 * pixels * 4 * (sixteenBit ? 2 : 1);
    if (format == STB_FORMAT_HDR)
        picture = std::max(picture, 5 * (size_t)(channels ? channels : 3) * pixels + 4 * (size_t)width);
    return picture + 2 * fileSize + ((size_t)1 << 20);
}

// Sets the decoder's budget for as long as it lives; none is left in place after.
struct DecodeBudget {
    explicit DecodeBudget(size_t bytes) { vornakStbMemoryBudget(bytes); }
    ~DecodeBudget() { vornakStbMemoryBudget(SIZE_MAX); }
};

// The blocks of the decode that start as zeros, for as long as it lives.
struct ZeroedBlocks {
    explicit ZeroedBlocks(const BlocksToZero& blocks) { vornakStbZeroBlocksOf(blocks.sizes, blocks.count); }
    ~ZeroedBlocks() { vornakStbZeroBlocksOf(nullptr, 0); }
};

// A 16-bit PNM picture (grey or RGB) as `to` bytes a pixel (0 for its own count) at 8 bits a
// channel: the high byte of each sample, and grey from colour by its luma, as stb takes it.
// stb (2.27) hands the samples over as the file stores them, most significant byte first,
// while its own 8-bit conversion keeps the low byte, and its channel conversion reads past
// the buffer of such a picture: both are done here.
static unsigned char* loadPnm16(const unsigned char* bytes, size_t size, int to, int& width, int& height,
                                int& channels) {
    unsigned char* data = (unsigned char*)vornakStbLoad16(bytes, (int)size, &width, &height, &channels, imageFlip());
    if (!data) return nullptr;
    if (to == 0) to = channels;
    const size_t count = (size_t)width * (size_t)height;
    unsigned char* out = (unsigned char*)vornakStbAlloc(count * (size_t)to);
    if (out) {
        const bool grey = channels == 1;
        for (size_t p = 0; p < count; p++) {
            const unsigned char* in = data + 2 * p * (size_t)channels;
            unsigned char* px = out + p * (size_t)to;
            auto sample = [&](int k) { return (unsigned)(in[2 * k] << 8 | in[2 * k + 1]); };
            if (to >= 3) {
                px[0] = in[0];
                px[1] = in[grey ? 0 : 2];
                px[2] = in[grey ? 0 : 4];
            } else {
                px[0] = grey ? in[0] : (unsigned char)((sample(0) * 77 + sample(1) * 150 + sample(2) * 29) >> 16);
            }
            if (to == 2 || to == 4) px[to - 1] = 255;
        }
    }
    vornakStbFree(data);
    return out;
}

void FreeImagePixels::operator()(unsigned char* pixels) const { vornakStbFree(pixels); }

ImagePixels decodeImageBytes(const unsigned char* bytes, size_t size, int channels, int& width, int& height,
                             int& fileChannels, std::string& problem) {
    width = height = fileChannels = 0;
    problem.clear();
    if (channels < 0 || channels > 4) {
        problem = std::to_string(channels) + " channels asked of an image, which has 0 (its own) to 4";
        return nullptr;
    }
    if (size == 0 || size > (size_t)INT_MAX) {
        problem = size == 0 ? "no bytes" : tooManyBytes();
        return nullptr;
    }
    // The decoder reads a mended copy of a valid file it would misread. The checks and the
    // size from the header come first, so that a refused picture is never decoded; the
    // decoded size again for a header the size check could not read, whose budget is then
    // that of the largest picture.
    const size_t fileSize = size;
    const StbFormat format = vornakStbFormat(bytes, (int)size);
    std::vector<unsigned char> mended;
    BlocksToZero blocks;
    problem = decoderBytes(format, bytes, size, mended, &blocks);
    int w = 0, h = 0, c = 0;
    const bool known = problem.empty() && vornakStbInfo(bytes, (int)size, &w, &h, &c);
    if (known) problem = w == 0 || h == 0 ? "a picture of no pixels" : imageSizeProblem(w, h);
    if (!problem.empty()) return nullptr;
    const long long budgetW = known ? std::llabs(w) : 4096, budgetH = known ? std::llabs(h) : 4096;
    const bool sixteenBit = vornakStbIs16Bit(bytes, (int)size);
    const size_t budget = decodeBudget(format, budgetW, budgetH, sixteenBit, channels, fileSize);
    DecodeBudget scope(budget);
    ZeroedBlocks zeros(blocks);
    vornakStbClearFailure();
    ImagePixels pixels(sixteenBit && format == STB_FORMAT_PNM
                           ? loadPnm16(bytes, size, channels, w, h, c)
                           : vornakStbLoad(bytes, (int)size, format, &w, &h, &c, channels, imageFlip()));
    if (!pixels) {
        const StbMemoryReport memory = vornakStbMemoryReport();
        if (memory.refused) {
            problem = "the decoder asks for more than the " + std::to_string(budget) + " bytes a " +
                      std::to_string(budgetW) + " x " + std::to_string(budgetH) + " picture in a file of " +
                      std::to_string(fileSize) + " bytes may take";
        } else if (memory.failed) {
            problem = "the decoder fails: " + outOfMemory(memory.failed);
        } else {
            // The reason may quote the file (a chunk's name): only printable characters reach the line.
            const char* reason = vornakStbFailure();
            if (!reason || !*reason) reason = "no reason given";
            problem = "the decoder fails: ";
            for (const char* r = reason; *r; r++) problem += *r >= ' ' && *r <= '~' ? *r : '?';
        }
        return nullptr;
    }
    problem = imageSizeProblem(w, h);
    if (problem.empty() && (w <= 0 || h <= 0)) problem = "a picture of no pixels";
    if (!problem.empty()) return nullptr;
    width = w;
    height = h;
    fileChannels = c;
    return pixels;
}

ImagePixels loadBounded(const char* path, int channels, int& width, int& height, std::string& problem) {
    std::vector<unsigned char> bytes = readImageFile(path, problem);
    if (!problem.empty()) {
        width = height = 0;
        return nullptr;
    }
    int fileChannels = 0;
    return decodeImageBytes(bytes.data(), bytes.size(), channels, width, height, fileChannels, problem);
}

glm::vec4 decodedColor(const unsigned char* pixel, int n) {
    auto channel = [](unsigned char value) { return (float)(value / 255.0); };
    const float first = channel(pixel[0]), alpha = n == 2 || n == 4 ? channel(pixel[n - 1]) : 1.0f;
    if (n < 3) return glm::vec4(first, first, first, alpha);
    return glm::vec4(first, channel(pixel[1]), channel(pixel[2]), alpha);
}

std::vector<glm::vec4> loadImagePixels(const char* path) {
    int channels = channelsFor(path);
    int width = 0, height = 0;
    std::string problem;
    ImagePixels pixels = loadBounded(path, channels, width, height, problem);
    std::vector<glm::vec4> colors;
    if (!pixels) return colors;
    size_t count = (size_t)width * (size_t)height;
    try {
        colors.reserve(count);
    } catch (const std::bad_alloc&) {
        return colors;
    }
    for (size_t p = 0; p < count; p++) colors.push_back(decodedColor(&pixels[p * (size_t)channels], channels));
    return colors;
}
