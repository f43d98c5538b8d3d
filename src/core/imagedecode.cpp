// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
// Touches no OpenGL.
#include "imagedecode.h"
#include <stb_image.h>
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

// stbi_load under the checks: the JPEG tables and the header's size first, the decoded
// size again for a header the size check could not read. Empty for a file refused (problem
// says why) or undecodable (problem empty), else width x height pixels of `channels` bytes.
std::vector<unsigned char> loadBounded(const char* path, int channels, int& width, int& height,
                                       std::string& problem) {
    int fileChannels = 0;
    problem.clear();
    if (FILE* file = std::fopen(path, "rb")) {
        problem = jpegTablesProblem([file] { return std::fgetc(file); });
        std::fclose(file);
    }
    if (problem.empty() && stbi_info(path, &width, &height, &fileChannels)) problem = imageSizeProblem(width, height);
    std::vector<unsigned char> pixels;
    if (!problem.empty()) return pixels;
    unsigned char* data = stbi_load(path, &width, &height, &fileChannels, 0);
    if (data) problem = imageSizeProblem(width, height);
    if (data && problem.empty()) pixels = toChannels(data, (size_t)width * (size_t)height, fileChannels, channels);
    stbi_image_free(data);
    return pixels;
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
