// An image decoded over memory that holds a pattern: every block the decoder takes comes
// filled with it, and so does the stack its calls run on. Two decodes of one file over
// different patterns give different pictures where the decoder hands out a byte it never
// wrote, from the heap or from its stack. The fuzz target and the tests use it alike.
#pragma once
#include "image.h"
#include "stbdecoder.h"
#include <cstring>
#include <string>
#include <vector>

struct DecodedOver {
    bool ok = false;
    int width = 0, height = 0, channels = 0;
    std::vector<glm::vec4> pixels;
    std::string problem;
};

// Fills 64 KiB of the stack below the caller's frame, where the decode's calls will run, with
// `byte`. The empty asm claims to read the area, so the compiler keeps the fill.
__attribute__((noinline)) inline void fillStackBelow(unsigned char byte) {
    unsigned char area[64 << 10];
    std::memset(area, byte, sizeof area);
    asm volatile("" : : "r"(area) : "memory");
}

inline DecodedOver decodeOver(unsigned char byte, const unsigned char* file, size_t size, int requested) {
    DecodedOver d;
    vornakStbMemoryFill(byte);
    fillStackBelow(byte);
    d.ok = decodeImage(file, size, requested, d.width, d.height, d.channels, d.pixels, d.problem);
    vornakStbMemoryFill(-1);
    return d;
}
