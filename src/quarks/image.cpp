// Image: decoding into float pixels, cropping with the rectangle clipped to the picture, and
// painting the texture. Decoding and cropping touch no OpenGL; only the constructors and
// crop paint.
#include "image.h"
#include "painters.h"
#include "resources.h"
#include <algorithm>
#include <iostream>
#include <new>

// Turns image file bytes into RGBA float pixels, crops pixel lists, and builds Image objects that
// keep the pixels together with a nearest-filtered texture painted from them. decodeImage has
// decodeImageBytes do the decoding, then turns each decoded pixel into a colour with decodedColor.
// The file constructor reads the file, decodes it and paints the texture. crop and cropped both go
// through cropPixels, which also rewrites the rectangle as the clipped one, so the new width and
// height always match the returned list.
bool decodeImage(const unsigned char* bytes, size_t size, int requested, int& width, int& height,
                 int& channels, std::vector<glm::vec4>& pixels, std::string& problem) {
    pixels.clear();
    ImagePixels converted = decodeImageBytes(bytes, size, requested, width, height, channels, problem);
    if (!converted) return false;
    const size_t count = (size_t)width * (size_t)height;
    // A failed reserve is reported like a failed decode: problem is set, the sizes are zeroed and
    // pixels stays empty from the clear above.
    try {
        pixels.reserve(count);
    } catch (const std::bad_alloc&) {
        problem = outOfMemory(count * sizeof(glm::vec4));
        width = height = channels = 0;
        return false;
    }
    // Bytes per decoded pixel are the requested count when one was asked for, else the file's own;
    // a 3-channel file with requested 0 steps 3 bytes per pixel.
    const int n = requested ? requested : channels;
    for (size_t p = 0; p < count; p++) pixels.push_back(decodedColor(&converted[p * (size_t)n], n));
    return true;
}

std::vector<glm::vec4> cropPixels(const std::vector<glm::vec4>& pixels, int width, int height,
                                  int& x, int& y, int& w, int& h) {
    // 64-bit edges: x + w may not fit an int.
    long long x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Example: x = -2, w = 5 on a width of 4 gives x0 = 0 and x1 = 3, so the caller's x becomes 0
    // and w becomes 3.
    long long x1 = std::min((long long)x + w, (long long)width), y1 = std::min((long long)y + h, (long long)height);
    x = (int)x0;
    y = (int)y0;
    w = (int)std::max(x1 - x0, 0LL);
    h = (int)std::max(y1 - y0, 0LL);
    std::vector<glm::vec4> out;
    out.reserve((size_t)w * (size_t)h);
    for (long long i = y0; i < y0 + h; i++)
        for (long long j = x0; j < x0 + w; j++) {
            size_t at = (size_t)(i * width + j);
            out.push_back(at < pixels.size() ? pixels[at] : glm::vec4(0));
        }
    return out;
}

Image::Image(const char* path, bool flip) {
    setImageFlip(flip); // this thread's setting, left as set
    int requested = channelsFor(path);
    std::string problem;
    std::vector<unsigned char> bytes = readImageFile(path, problem);
    // A read error skips the decode, since the || stops at the first true test.
    if (!problem.empty() || !decodeImage(bytes.data(), bytes.size(), requested, width, height, channels, pixels, problem)) {
        std::cout << "Failed to load image " << path << ": " << problem << std::endl;
        return;
    }
    texture = textureFromColors(pixels, width, height, GL_NEAREST);
}

Image::Image(std::vector<glm::vec4> pixels, int width, int height, int channels)
    : width(width), height(height), channels(channels), pixels(std::move(pixels)) {
    texture = textureFromColors(this->pixels, width, height, GL_NEAREST);
}

void Image::crop(int x, int y, int w, int h) {
    pixels = cropPixels(pixels, width, height, x, y, w, h);
    width = w;
    height = h;
    texture = textureFromColors(pixels, w, h, GL_NEAREST); // the old texture is not deleted
}

Image Image::cropped(int x, int y, int w, int h) const {
    std::vector<glm::vec4> part = cropPixels(pixels, width, height, x, y, w, h);
    // w and h are the clipped sizes here, because cropPixels rewrote them.
    return Image(std::move(part), w, h, channels);
}
