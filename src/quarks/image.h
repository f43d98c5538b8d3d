// A picture kept twice: RGBA float pixels on the CPU, and a texture painted from them.
#pragma once
#include "gl.h"
#include <glm/glm.hpp>
#include <cstddef>
#include <string>
#include <vector>

class Image {
public:
    int width = 0;                 // pixels per row
    int height = 0;                // number of rows
    int channels = 0;              // channels of the source file (1 to 4), or as passed in
    std::vector<glm::vec4> pixels; // row-major, row 0 first, colours 0 to 1
    GLuint texture = 0;            // painted from pixels with nearest filtering; 0 when empty

    // Decodes the file (RGBA when the path contains ".png", RGB with alpha 1 otherwise),
    // flipped vertically when flip is set. A file that cannot be opened or decoded, or is
    // refused unread (see decodeImageBytes), prints "Failed to load image <path>: " and why,
    // and gives an empty 0 x 0 image with texture 0.
    Image(const char* path, bool flip);
    // Keeps the four values as given and paints the texture.
    Image(std::vector<glm::vec4> pixels, int width, int height, int channels);

    // The rectangle of w columns from column x and h rows from row y, clipped to the image:
    // crop replaces this image by it (with a new texture), cropped returns it as a new one.
    void crop(int x, int y, int w, int h);
    Image cropped(int x, int y, int w, int h) const;
};

// Decodes image file bytes as the file constructor does: `requested` bytes per pixel (0 to
// 4, as decodeImageBytes takes them; 3 gives alpha 1, 1 and 2 grey), under this thread's
// flip setting (setImageFlip). False, with everything zero and empty and problem saying
// why, when the bytes do not decode or are refused unread, as decodeImageBytes has it.
bool decodeImage(const unsigned char* bytes, size_t size, int requested, int& width, int& height,
                 int& channels, std::vector<glm::vec4>& pixels, std::string& problem);

// The pixels of the rectangle (x, y, w, h) of a width x height list, row by row. The
// rectangle is first clipped to the image and x, y, w, h become the clipped one (w or h 0
// when nothing is left); a list shorter than width x height reads as transparent past its end.
std::vector<glm::vec4> cropPixels(const std::vector<glm::vec4>& pixels, int width, int height,
                                  int& x, int& y, int& w, int& h);
