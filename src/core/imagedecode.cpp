// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
// Touches no OpenGL.
#include "imagedecode.h"
#include <stb_image.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstring>

// ".png" anywhere in the path means RGBA; anything else is decoded as RGB.
int channelsFor(const char* path) { return std::strstr(path, ".png") ? 4 : 3; }

std::string imageSizeProblem(int width, int height) {
    if ((long long)width * height <= maxImagePixels) return "";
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

std::vector<unsigned char> toChannels(const unsigned char* data, size_t count, int from, int to) {
    std::vector<unsigned char> out(count * (size_t)to);
    for (size_t p = 0; p < count; p++) {
        const unsigned char* in = data + p * (size_t)from;
        unsigned char* px = &out[p * (size_t)to];
        bool grey = from < 3;
        px[0] = in[0];
        px[1] = grey ? in[0] : in[1];
        px[2] = grey ? in[0] : in[2];
        if (to == 4) px[3] = from == 2 ? in[1] : from == 4 ? in[3] : 255;
    }
    return out;
}

std::vector<unsigned char> readImageFile(const char* path, std::string& problem) {
    problem = "more than the " + std::to_string(maxImageFileBytes) + " bytes an image file may have";
    std::vector<unsigned char> bytes;
    // A regular file too big is refused by its size, unread; a smaller one is read at once.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > maxImageFileBytes) return bytes;
        if (!error) bytes.resize((size_t)size + 1);
    }
    size_t have = 0;
    if (FILE* file = std::fopen(path, "rb")) {
        // Then on to the real end, as a pipe or /proc file has no size: the buffer grows by
        // doubling, up to one byte past the bound, which tells a file too big.
        while (have <= maxImageFileBytes) {
            if (have == bytes.size())
                bytes.resize(std::min(std::max(2 * bytes.size(), (size_t)65536), maxImageFileBytes + 1));
            size_t got = std::fread(bytes.data() + have, 1, bytes.size() - have, file);
            if (got == 0) break;
            have += got;
        }
        std::fclose(file);
    }
    if (have > maxImageFileBytes) return std::vector<unsigned char>();
    bytes.resize(have);
    problem.clear();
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

// A 16-bit PNM picture at 8 bits a channel, the high byte of each sample, narrowed in place
// (sample i moves from byte 2i to byte i). stb (2.27) hands the samples over as the file
// stores them, most significant byte first, and its own 8-bit conversion keeps the low byte.
static unsigned char* loadPnm16(const unsigned char* bytes, size_t size, int& width, int& height, int& channels) {
    unsigned char* data = (unsigned char*)stbi_load_16_from_memory(bytes, (int)size, &width, &height, &channels, 0);
    if (!data) return nullptr;
    const size_t count = (size_t)width * (size_t)height * (size_t)channels;
    for (size_t i = 0; i < count; i++) data[i] = data[2 * i];
    return data;
}

static bool isPnm16(const unsigned char* bytes, size_t size) {
    return size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') &&
           stbi_is_16_bit_from_memory(bytes, (int)size);
}

std::string imageBytesProblem(const unsigned char* bytes, size_t size) {
    size_t at = 0;
    std::string problem = jpegTablesProblem([&] { return at < size ? (int)bytes[at++] : -1; });
    if (problem.empty()) problem = psdProblem(bytes, size);
    if (problem.empty()) problem = pnmHeaderProblem(bytes, size);
    return problem;
}

std::vector<unsigned char> decodeImageBytes(const unsigned char* bytes, size_t size, int channels, int& width,
                                            int& height, int& fileChannels, std::string& problem) {
    width = height = fileChannels = 0;
    problem.clear();
    std::vector<unsigned char> pixels;
    if (size == 0 || size > (size_t)INT_MAX) return pixels;
    // The checks and the size from the header first, so that a refused picture is never
    // decoded; the decoded size again for a header the size check could not read.
    int w = 0, h = 0, c = 0;
    problem = imageBytesProblem(bytes, size);
    if (problem.empty() && stbi_info_from_memory(bytes, (int)size, &w, &h, &c)) problem = imageSizeProblem(w, h);
    if (!problem.empty()) return pixels;
    unsigned char* data = isPnm16(bytes, size) ? loadPnm16(bytes, size, w, h, c)
                                               : stbi_load_from_memory(bytes, (int)size, &w, &h, &c, 0);
    if (data) problem = imageSizeProblem(w, h);
    if (data && problem.empty() && w > 0 && h > 0) { // a picture of no pixels decodes to nothing
        pixels = toChannels(data, (size_t)w * (size_t)h, c, channels);
        width = w;
        height = h;
        fileChannels = c;
    }
    stbi_image_free(data);
    return pixels;
}

std::vector<unsigned char> loadBounded(const char* path, int channels, int& width, int& height,
                                       std::string& problem) {
    std::vector<unsigned char> bytes = readImageFile(path, problem);
    if (!problem.empty()) {
        width = height = 0;
        return bytes;
    }
    int fileChannels = 0;
    return decodeImageBytes(bytes.data(), bytes.size(), channels, width, height, fileChannels, problem);
}

std::vector<glm::vec4> loadImagePixels(const char* path) {
    int channels = channelsFor(path);
    int width = 0, height = 0;
    std::string problem;
    std::vector<unsigned char> pixels = loadBounded(path, channels, width, height, problem);
    std::vector<glm::vec4> colors;
    if (pixels.empty()) return colors;
    size_t count = (size_t)width * (size_t)height;
    colors.reserve(count);
    for (size_t p = 0; p < count; p++) {
        const unsigned char* c = &pixels[p * (size_t)channels];
        float alpha = channels == 4 ? c[3] / 255.0f : 1.0f;
        colors.emplace_back(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha);
    }
    return colors;
}
