// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
// Touches no OpenGL.
#include "imagedecode.h"
#include "stbmemory.h"
#include <stb_image.h>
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

// ".png" anywhere in the path means RGBA; anything else is decoded as RGB.
int channelsFor(const char* path) { return std::strstr(path, ".png") ? 4 : 3; }

std::string imageSizeProblem(long long width, long long height) {
    width = std::llabs(width), height = std::llabs(height);
    if (width * height <= maxImagePixels) return "";
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(maxImagePixels) + " an image may have";
}

std::string jpegTablesProblem(const std::function<int()>& next) {
    // The markers are walked as the decoder walks them: fill bytes 0xFF skipped, segments
    // skipped by their length, anything else (scan data, junk) passed byte by byte, up to
    // the end of the image. A byte past the end reads as 0, as in the decoder.
    int b = next();
    if (b != 0xFF) return "";
    while (b == 0xFF) b = next();
    if (b != 0xD8) return ""; // no JPEG
    auto byte = [&] { int c = next(); return c < 0 ? 0 : c; };
    for (b = next(); b >= 0;) {
        if (b != 0xFF) {
            b = next();
            continue;
        }
        int m = next();
        while (m == 0xFF) m = next();
        if (m < 0 || m == 0xD9) return "";
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) { // no length follows
            b = next();
            continue;
        }
        int length = byte() << 8;
        length = (length | byte()) - 2;
        if (m != 0xC4) {
            for (int i = 0; i < length; i++) next();
        }
        // Tables: class and number, 16 code counts, then the values they list.
        while (m == 0xC4 && length > 0) {
            int q = byte();
            if (q >> 4 > 1 || (q & 15) > 3) return ""; // the decoder stops here
            int codes = 0;
            for (int i = 0; i < 16; i++) codes += byte();
            if (codes > 256) return "a JPEG Huffman table lists more than 256 codes";
            for (int i = 0; i < codes; i++) next();
            length -= 17 + codes;
        }
        b = next();
    }
    return "";
}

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

// stb removes a white matte from a PSD picture with a fourth channel, and for a colour darker
// than that matte allows it converts a float far out of range to a byte: undefined, and
// wrong colours where it goes through. Such pictures are refused before decoding.
static std::string psdProblem(const unsigned char* bytes, size_t size) {
    if (size < 14 || std::memcmp(bytes, "8BPS", 4) != 0) return "";
    int channels = bytes[12] << 8 | bytes[13];
    if (channels < 4) return "";
    return "a PSD picture of " + std::to_string(channels) + " channels, more than the 3 of RGB that are read";
}

// stb (2.27) reads the three numbers of a PNM header (width, height, maximum value) into an
// int without a limit, so a long run of digits overflows it: undefined. The header is
// walked here as the decoder walks it, blanks and comment lines skipped alike, and a number
// beyond an int refuses the file before decoding.
static std::string pnmHeaderProblem(const unsigned char* bytes, size_t size) {
    size_t at = 0;
    auto next = [&] { return at < size ? (char)bytes[at++] : (char)0; };
    auto atEnd = [&] { return at >= size; };
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    if (next() != 'P') return "";
    char kind = next();
    if (kind != '5' && kind != '6') return "";
    char c = next();
    long long values[3] = {0, 0, 0}; // width, height, maximum value
    for (long long& value : values) {
        while (true) {
            while (!atEnd() && blank(c)) c = next();
            if (atEnd() || c != '#') break;
            while (!atEnd() && c != '\n' && c != '\r') c = next();
        }
        while (!atEnd() && c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > INT_MAX) return "a PNM header number beyond " + std::to_string(INT_MAX);
            c = next();
        }
    }
    // The samples follow the one blank after the maximum value. stb (2.27) does not check that
    // they are all there and would hand back a cut-short picture's missing bytes unwritten.
    // A picture over the pixel bound is left to that refusal.
    const long long pixels = values[0] * values[1];
    if (pixels > maxImagePixels) return "";
    const long long samples = pixels * (kind == '6' ? 3 : 1) * (values[2] > 255 ? 2 : 1);
    const long long present = (long long)(size - at);
    if (present < samples)
        return "a PNM picture cut short: " + std::to_string(present) + " of its " + std::to_string(samples) +
               " sample bytes";
    return "";
}

// A 16-bit PNM picture (grey or RGB) as `to` bytes a pixel at 8 bits a channel: the high byte
// of each sample. stb (2.27) hands the samples over as the file stores them, most
// significant byte first, while its own 8-bit conversion keeps the low byte, and its channel
// conversion reads past the buffer of such a picture: both are done here.
static unsigned char* loadPnm16(const unsigned char* bytes, size_t size, int to, int& width, int& height,
                                int& channels) {
    unsigned char* data = (unsigned char*)stbi_load_16_from_memory(bytes, (int)size, &width, &height, &channels, 0);
    if (!data) return nullptr;
    const size_t count = (size_t)width * (size_t)height;
    unsigned char* out = (unsigned char*)stbMemoryAlloc(count * (size_t)to);
    if (out) {
        const bool grey = channels == 1;
        for (size_t p = 0; p < count; p++) {
            const unsigned char* in = data + 2 * p * (size_t)channels;
            unsigned char* px = out + p * (size_t)to;
            px[0] = in[0];
            px[1] = in[grey ? 0 : 2];
            px[2] = in[grey ? 0 : 4];
            if (to == 4) px[3] = 255;
        }
    }
    stbi_image_free(data);
    return out;
}

static bool isPnm(const unsigned char* bytes, size_t size) {
    return size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6');
}

// ============================================================================
// PNG: chunks within the file
// ============================================================================

// stb (2.27) trusts a PNG's chunk lengths: it reserves an image data chunk's length before
// it reads it, so a short file that claims a gigabyte would reserve a gigabyte.

static uint32_t be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static bool isPng(const unsigned char* bytes, size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(bytes, signature, 8) == 0;
}

// Walks the chunks as the decoder does, up to IEND (whose length it never reads). Says why a
// chunk that runs past the end of the file, or a file without IEND, which the decoder never
// takes, is refused; "" otherwise.
static std::string walkPng(const unsigned char* bytes, size_t size) {
    for (size_t at = 8; size - at >= 8;) {
        const uint32_t length = be32(bytes + at), type = be32(bytes + at + 4);
        at += 8;
        if (type == be32((const unsigned char*)"IEND")) return "";
        if (length > size - at)
            return "a PNG chunk of " + std::to_string(length) + " bytes, past the end of the file";
        at += std::min<size_t>((size_t)length + 4, size - at); // the data and its CRC
    }
    return "a PNG that ends before its IEND chunk";
}

// stb keeps its last failure's reason, and a few of its failures set none. A reason set just
// before a call tells "none" from one left over: an inflation that always fails gives it,
// "output buffer limit" (one stored byte into no room), which a load never gives as its
// buffers grow.
static const char* presetReason() {
    static const unsigned char oneStoredByte[] = {0x78, 0x01, 0x01, 0x01, 0x00, 0xFE, 0xFF, 0x00};
    char none = 0;
    stbi_zlib_decode_buffer(&none, 0, (const char*)oneStoredByte, (int)sizeof oneStoredByte);
    return stbi_failure_reason();
}

std::string imageBytesProblem(const unsigned char* bytes, size_t size) {
    size_t at = 0;
    std::string problem = jpegTablesProblem([&] { return at < size ? (int)bytes[at++] : -1; });
    if (problem.empty()) problem = psdProblem(bytes, size);
    if (problem.empty()) problem = pnmHeaderProblem(bytes, size);
    if (problem.empty() && isPng(bytes, size)) problem = walkPng(bytes, size);
    return problem;
}

// ============================================================================
// Decoding under a memory budget
// ============================================================================

// What one decode may hold at once: four times its picture at four channels (eight bytes a
// pixel at 16 bits), the sides rounded up to the 16 of a JPEG's blocks; twice the file, as a
// PNG's image data is gathered in a buffer that doubles; and 1 MiB for tables. The working
// buffers of every format fit: an interlaced 16-bit PNG holds about three and a half such
// pictures at once, a progressive JPEG or an HDR file (floats) about four. Image data that
// inflates past what its picture needs outgrows it and is refused there, so a 1 MB file of
// a 1 x 1 picture stops at 3 MB where it could have taken gigabytes.
static size_t decodeBudget(long long width, long long height, bool sixteenBit, size_t fileSize) {
    const size_t pixels = (size_t)((width + 15) / 16 * 16) * (size_t)((height + 15) / 16 * 16);
    return 4 * pixels * 4 * (sixteenBit ? 2 : 1) + 2 * fileSize + ((size_t)1 << 20);
}

// Sets the decoder's budget for as long as it lives; none is left in place after.
struct DecodeBudget {
    explicit DecodeBudget(size_t bytes) { stbMemoryBudget(bytes); }
    ~DecodeBudget() { stbMemoryBudget(SIZE_MAX); }
};

std::string outOfMemory(size_t bytes) {
    return "out of memory for " + std::to_string(bytes) + " bytes";
}

void FreeImagePixels::operator()(unsigned char* pixels) const { stbi_image_free(pixels); }

ImagePixels decodeImageBytes(const unsigned char* bytes, size_t size, int channels, int& width, int& height,
                             int& fileChannels, std::string& problem) {
    width = height = fileChannels = 0;
    problem.clear();
    if (size == 0 || size > (size_t)INT_MAX) {
        problem = size == 0 ? "no bytes" : "more than the " + std::to_string(INT_MAX) + " bytes the decoder takes";
        return nullptr;
    }
    // The checks and the size from the header first, so that a refused picture is never
    // decoded; the decoded size again for a header the size check could not read, whose
    // budget is then that of the largest picture.
    int w = 0, h = 0, c = 0;
    problem = imageBytesProblem(bytes, size);
    const bool known = problem.empty() && stbi_info_from_memory(bytes, (int)size, &w, &h, &c);
    if (known) problem = imageSizeProblem(w, h);
    if (!problem.empty()) return nullptr;
    const long long budgetW = known ? std::llabs(w) : 4096, budgetH = known ? std::llabs(h) : 4096;
    const bool sixteenBit = stbi_is_16_bit_from_memory(bytes, (int)size);
    const size_t budget = decodeBudget(budgetW, budgetH, sixteenBit, size);
    DecodeBudget scope(budget);
    const char* preset = presetReason();
    ImagePixels pixels(sixteenBit && isPnm(bytes, size) ? loadPnm16(bytes, size, channels, w, h, c)
                                            : stbi_load_from_memory(bytes, (int)size, &w, &h, &c, channels));
    if (!pixels) {
        const StbMemoryReport memory = stbMemoryReport();
        if (memory.refused) {
            problem = "the decoder asks for more than the " + std::to_string(budget) + " bytes a " +
                      std::to_string(budgetW) + " x " + std::to_string(budgetH) + " picture in a file of " +
                      std::to_string(size) + " bytes may take";
        } else if (memory.failed) {
            problem = "the decoder fails: " + outOfMemory(memory.failed);
        } else {
            // The reason may quote the file (a chunk's name): only printable characters reach the line.
            const char* reason = stbi_failure_reason();
            if (!reason || reason == preset || !*reason) reason = "no reason given";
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
    for (size_t p = 0; p < count; p++) {
        const unsigned char* c = &pixels[p * (size_t)channels];
        float alpha = channels == 4 ? c[3] / 255.0f : 1.0f;
        colors.emplace_back(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha);
    }
    return colors;
}
