// Image files as they come: a small file of every format and variant the decoder reads,
// whole (as the decoder alone reads it, or as the file holds it where the decoder misreads
// it) and cut at every length over dirtied memory; the malformed ones it mishandled (endless
// rows, a crash, pixels nobody wrote, colours out of range); the budget of a flat HDR
// picture; the flip of each thread; and the caller's own stb beside the library's.
#include "harness.h"
#include "../fuzz/decode_over_memory.h"
#include "image.h"
#include "image_bytes.h"
#include "imagewalk.h"
#include "stbdecoder.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <array>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void appendTo(void* to, void* data, int n) {
    auto* bytes = static_cast<Bytes*>(to);
    bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + n);
}

// w x h pixels of n bytes, no two alike along x or along y, so that a flip or a mirror shows.
Bytes ramp(int w, int h, int n) {
    Bytes out((size_t)w * h * n);
    for (size_t i = 0; i < out.size(); i++) {
        const size_t p = i / n;
        out[i] = (unsigned char)(p % w * 40 + p / w * 90 + i % n * 20 + 10);
    }
    return out;
}

// ---- files the stb writer makes ----

Bytes png(int w, int h) {
    Bytes out, px = ramp(w, h, 4);
    stbi_write_png_to_func(appendTo, &out, w, h, 4, px.data(), w * 4);
    return out;
}
Bytes jpeg(int w, int h) {
    Bytes out, px = ramp(w, h, 3);
    stbi_write_jpg_to_func(appendTo, &out, w, h, 3, px.data(), 90);
    return out;
}
Bytes bmp24(int w, int h) {
    Bytes out, px = ramp(w, h, 3);
    stbi_write_bmp_to_func(appendTo, &out, w, h, 3, px.data());
    return out;
}
Bytes bmp32(int w, int h) {
    Bytes out, px = ramp(w, h, 4);
    stbi_write_bmp_to_func(appendTo, &out, w, h, 4, px.data());
    return out;
}
Bytes tga(int w, int h, int n, bool runs) {
    Bytes out, px = ramp(w, h, n);
    stbi_write_tga_with_rle = runs;
    stbi_write_tga_to_func(appendTo, &out, w, h, n, px.data());
    stbi_write_tga_with_rle = 1;
    return out;
}
// Rows 8 to 32767 wide are written run-length coded, others flat.
Bytes hdr(int w, int h, glm::vec3 colour = glm::vec3(-1)) {
    Bytes out, px = ramp(w, h, 3);
    std::vector<float> light(px.size());
    for (size_t i = 0; i < px.size(); i++) light[i] = colour.x < 0 ? px[i] / 64.0f : colour[(int)(i % 3)];
    stbi_write_hdr_to_func(appendTo, &out, w, h, 3, light.data());
    return out;
}

// ---- files made here ----

// A BMP of 1, 4 or 8 bits a pixel: the palette, then the rows, bottom row first, each
// padded to four bytes; `offset` moves the start of the pixels (0 for right after the
// palette). Headers longer than 40 bytes hold zeros past those 40: no masks, no colour space.
Bytes bmpIndexed(int w, int h, int bits, int colours, const std::vector<int>& indices, int offset = 0, int header = 40) {
    Bytes b = text("BM");
    const int rowBytes = (w * bits + 7) / 8, stride = (rowBytes + 3) & ~3;
    if (!offset) offset = 14 + header + 4 * colours;
    put32le(b, (uint32_t)(offset + stride * h)), put32le(b, 0), put32le(b, (uint32_t)offset);
    put32le(b, (uint32_t)header), put32le(b, (uint32_t)w), put32le(b, (uint32_t)h), put16le(b, 1), put16le(b, bits);
    for (int i = 0; i < 6; i++) put32le(b, 0); // no compression; sizes, resolutions, colour counts
    b.insert(b.end(), (size_t)header - 40, 0);
    for (int c = 0; c < colours; c++) b.insert(b.end(), {(unsigned char)(c * 50), (unsigned char)(200 - c * 30), (unsigned char)(c * 90 % 256), 0});
    for (int y = 0; y < h; y++) {
        Bytes row((size_t)stride, 0);
        for (int x = 0; x < w; x++) {
            const int i = indices[(size_t)(y * w + x) % indices.size()], at = x * bits;
            row[(size_t)at / 8] |= (unsigned char)(i << (8 - bits - at % 8));
        }
        b = b + row;
    }
    return b;
}

// A run-length TGA of 16 x 16 24-bit pixels: `runs` packets that repeat one pixel 128 times.
Bytes tgaRuns(int runs) {
    Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 24, 0};
    for (int r = 0; r < runs; r++) b.insert(b.end(), {0xFF, (unsigned char)(r * 90), 40, 200});
    return b;
}

// A TGA of a palette of three colours, raw, top row first, whose colour map's first entry is
// numbered `first`: the pixels index it from there, so every `first` gives the same picture.
Bytes tgaIndexed(int w, int h, int first = 0) {
    Bytes b = {0, 1, 1};
    put16le(b, first), b.insert(b.end(), {3, 0, 24, 0, 0, 0, 0});
    put16le(b, w), put16le(b, h), b.insert(b.end(), {8, 0x20});
    b = b + Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (int p = 0; p < w * h; p++) b.push_back((unsigned char)(first + p * 7 % 3));
    return b;
}

// The samples of a w x h picture of n channels for psd(): colours from the ramp, light
// enough for any alpha, and alpha (the fourth channel) running through 255, 0, 128 and 200.
std::vector<int> psdSamples(int w, int h, int n, int depth) {
    const Bytes px = ramp(w, h, n);
    std::vector<int> out;
    for (size_t i = 0; i < px.size(); i++) {
        const int v = i % n == 3 ? std::vector<int>{255, 0, 128, 200}[i / n % 4] : 130 + px[i] % 126;
        out.push_back(depth == 16 ? v << 8 | v : v);
    }
    return out;
}

// A 3 x 2 PSD of four channels, opaque or clear, whose rows all code as literal runs, keeping
// `keep` bytes of its samples: after its header and, run-length coded, its row byte counts.
Bytes psdCut(bool runs, int depth, size_t keep) {
    std::vector<int> samples;
    for (int p = 0; p < 6; p++)
        for (int c = 0; c < 4; c++) {
            const int v = c == 3 ? (p % 2 ? 0 : 255) : 20 + 40 * p + 7 * c;
            samples.push_back(depth == 16 ? v << 8 | (v ^ 0x55) : v);
        }
    const Bytes whole = psd(3, 2, 4, depth, runs, samples);
    return Bytes(whole.begin(), whole.begin() + (long)std::min(whole.size() - 40 - (runs ? 16 : 0), keep) + 40 + (runs ? 16 : 0));
}

// A PNG of w x h pixels of a colour type and depth, interlaced (Adam7) or not, its samples
// spread over every value of the depth. A palette picture takes indices below `colours`
// from a PLTE of that many entries and, with `alphas`, a tRNS of that many.
Bytes pngOf(int w, int h, int colour, int depth, bool interlaced, int colours = 0, int alphas = 0) {
    const int samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    auto sample = [&](int x, int y, int k) {
        const uint32_t v = (uint32_t)(x * 97 + y * 57 + k * 31 + 3) * 2654435761u >> 12;
        return colour == 3 ? v % (uint32_t)colours : v & ((1u << depth) - 1);
    };
    Bytes raw;
    auto rows = [&](int x0, int y0, int dx, int dy) { // one pass: rows of a filter byte and samples
        const int pw = (w - x0 + dx - 1) / dx, ph = (h - y0 + dy - 1) / dy;
        for (int j = 0; j < ph && pw > 0; j++) {
            raw.push_back(0);
            uint32_t bits = 0;
            int count = 0;
            for (int i = 0; i < pw; i++)
                for (int k = 0; k < samples; k++) {
                    const uint32_t v = sample(x0 + i * dx, y0 + j * dy, k);
                    if (depth == 16) {
                        raw.insert(raw.end(), {(unsigned char)(v >> 8), (unsigned char)v});
                        continue;
                    }
                    bits = bits << depth | v, count += depth;
                    if (count == 8) raw.push_back((unsigned char)bits), bits = 0, count = 0;
                }
            if (count) raw.push_back((unsigned char)(bits << (8 - count)));
        }
    };
    if (!interlaced) rows(0, 0, 1, 1);
    else
        for (const auto& pass : {std::array<int, 4>{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}})
            rows(pass[0], pass[1], pass[2], pass[3]);
    Bytes header, png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, palette, alpha;
    put32be(header, (uint32_t)w), put32be(header, (uint32_t)h);
    header.insert(header.end(), {(unsigned char)depth, (unsigned char)colour, 0, 0, (unsigned char)interlaced});
    for (int i = 0; i < colours; i++) palette.insert(palette.end(), {(unsigned char)(i * 60), (unsigned char)(255 - i * 40), (unsigned char)(i * 90)});
    for (int i = 0; i < alphas; i++) alpha.push_back((unsigned char)(i * 70 + 20));
    pngChunk(png, "IHDR", header);
    if (colours) pngChunk(png, "PLTE", palette);
    if (alphas) pngChunk(png, "tRNS", alpha);
    pngChunk(png, "IDAT", zlibStored(raw));
    pngChunk(png, "IEND", {});
    return png;
}

// A palette PNG of one row of w pixels at 1 to 8 bits: a PLTE and, when given, a tRNS, then
// the row's indices.
Bytes palettePng(int w, int depth, const Bytes& palette, const Bytes& alpha, const std::vector<int>& indices) {
    Bytes header, png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, row((size_t)1 + (w * depth + 7) / 8, 0);
    put32be(header, (uint32_t)w), put32be(header, 1), header.insert(header.end(), {(unsigned char)depth, 3, 0, 0, 0});
    for (int x = 0; x < w; x++) row[1 + (size_t)x * depth / 8] |= (unsigned char)(indices[(size_t)x] << (8 - depth - x * depth % 8));
    pngChunk(png, "IHDR", header), pngChunk(png, "PLTE", palette);
    if (!alpha.empty()) pngChunk(png, "tRNS", alpha);
    pngChunk(png, "IDAT", zlibStored(row)), pngChunk(png, "IEND", {});
    return png;
}

// An OS/2 BMP (a 12-byte header, palette entries of 3 bytes) of 1, 4 or 8 bits a pixel with
// a palette of every colour its indices reach, or of 24 bits; rows bottom first, each padded
// to four bytes. `own` receives its pixels as RGB, top row first: every index is used, the
// last ones too.
Bytes os2Bmp(int w, int h, int bits, Bytes& own) {
    const int colours = bits == 24 ? 0 : 1 << bits, stride = ((w * bits + 7) / 8 + 3) & ~3;
    auto entry = [](int i) { return Bytes{(unsigned char)(i * 37 + 5), (unsigned char)(i * 91 + 17), (unsigned char)(255 - i * 13)}; };
    auto index = [&](int x, int y) { return colours - 1 - (x * 5 + y * 3) % colours; };
    Bytes b = text("BM");
    put32le(b, (uint32_t)(26 + 3 * colours + stride * h)), put32le(b, 0), put32le(b, (uint32_t)(26 + 3 * colours));
    put32le(b, 12), put16le(b, w), put16le(b, h), put16le(b, 1), put16le(b, bits);
    for (int i = 0; i < colours; i++) b.insert(b.end(), {entry(i)[2], entry(i)[1], entry(i)[0]});
    own.clear();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) own = own + (colours ? entry(index(x, y)) : entry(x * 7 + y * 11));
    for (int y = h - 1; y >= 0; y--) {
        Bytes row((size_t)stride, 0);
        for (int x = 0; x < w; x++) {
            if (!colours) {
                const Bytes c = entry(x * 7 + y * 11);
                row[(size_t)x * 3] = c[2], row[(size_t)x * 3 + 1] = c[1], row[(size_t)x * 3 + 2] = c[0];
                continue;
            }
            const int at = x * bits;
            row[(size_t)at / 8] |= (unsigned char)(index(x, y) << (8 - bits - at % 8));
        }
        b = b + row;
    }
    return b;
}

// A file of tests/images/, made once with Debian's tools (see the sample list).
Bytes fixture(const std::string& name) {
    std::ifstream in("tests/images/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A PIC of RGB and a second packet of alpha, raw, or the packets alone (`packets` = false
// gives the header and one mixed run-length RGB packet, with no data).
Bytes pic(int w, int h, bool packets = true) {
    Bytes b;
    put32be(b, 0x5380F634), b.insert(b.end(), 84, 0), b = b + text("PICT");
    put16be(b, w), put16be(b, h), b.insert(b.end(), 8, 0);
    if (!packets) return b + Bytes{0, 8, 2, 0xE0};
    b = b + Bytes{1, 8, 0, 0xE0, 0, 8, 0, 0x10};
    const Bytes px = ramp(w, h, 4);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) b.insert(b.end(), &px[(size_t)(y * w + x) * 4], &px[(size_t)(y * w + x) * 4 + 3]);
        for (int x = 0; x < w; x++) b.push_back(px[(size_t)(y * w + x) * 4 + 3]);
    }
    return b;
}

Bytes pnm(const std::string& header, const Bytes& samples) { return text(header) + samples; }

// A GIF of 1 x 1 pixel from a global table of two colours.
Bytes gif() {
    return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 10, 20, 30, 200, 100, 50,
                 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
}

// The 8 x 2 OS/2 BMP of one bit a pixel that ImageMagick writes (-monochrome BMP2:), white
// but for its black top-left pixel.
Bytes imageMagickOs2Bmp(Bytes& own) {
    own.assign(8 * 2 * 3, 255);
    own[0] = own[1] = own[2] = 0;
    return Bytes{'B', 'M', 0x28, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0x0C, 0, 0, 0, 8, 0, 2, 0, 1, 0, 1, 0,
                 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x7F, 0, 0, 0};
}

// An HDR row of 8 whose every component starts with a literal run of no pixels.
Bytes hdrWithEmptyLiterals() {
    Bytes b = text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n") + Bytes{2, 2, 0, 8};
    for (int k = 0; k < 4; k++) b = b + Bytes{0, 8} + Bytes(8, (unsigned char)(10 + 40 * k));
    return b;
}

struct Sample {
    std::string what;
    Bytes file;
    Bytes own = {};  // where stb misreads the file: its own pixels as RGB, top row first,
    Bytes same = {}; // or the same picture in a form stb reads right
};

// A small valid file of every format and kind of data the decoder reads. The JPEG files of
// tests/images/ are one 32 x 32 picture of gradients that libjpeg-turbo's cjpeg wrote at
// quality 90: restart.jpg with a restart interval of one block (-restart 1B),
// progressive.jpg progressive, progressive_restart.jpg progressive with a restart interval
// of a row of blocks (-restart 1).
std::vector<Sample> samples() {
    std::vector<Sample> all = {
        {"PNG written by stb", png(5, 3)},
        {"PNG, a palette of 3 at 8 bits", pngOf(9, 5, 3, 8, false, 3)},
        {"PNG, a palette of 3 at 2 bits, two with alpha, interlaced", pngOf(9, 5, 3, 2, true, 3, 2)},
        {"PNG, a palette of 1 at 1 bit", pngOf(9, 5, 3, 1, false, 1)},
        {"JPEG, baseline", jpeg(16, 8)},
        {"JPEG, baseline with a restart interval", fixture("restart.jpg")},
        {"JPEG, progressive", fixture("progressive.jpg")},
        {"JPEG, progressive with a restart interval", fixture("progressive_restart.jpg")},
        {"JPEG, progressive, a component refined before another's DC scan", fixture("progressive_separate_dc.jpg")},
        {"BMP, 24 bits", bmp24(5, 3)},
        {"BMP, 32 bits, a header of 108", bmp32(5, 3)},
        {"BMP, 8 bits and a palette of 4", bmpIndexed(5, 3, 8, 4, {0, 1, 2, 3, 1})},
        {"BMP, 8 bits, a header of 56", bmpIndexed(5, 3, 8, 4, {3, 1, 0, 2}, 0, 56)},
        {"BMP, 8 bits, a header of 108", bmpIndexed(5, 3, 8, 4, {3, 1, 0, 2}, 0, 108)},
        {"BMP, 8 bits, a header of 124", bmpIndexed(5, 3, 8, 4, {3, 1, 0, 2}, 0, 124)},
        {"BMP, 4 bits and a palette of 3", bmpIndexed(5, 3, 4, 3, {2, 0, 1})},
        {"BMP, 1 bit", bmpIndexed(9, 2, 1, 2, {1, 0, 0})},
        {"TGA, raw", tga(5, 3, 3, false)},
        {"TGA, raw with alpha", tga(5, 3, 4, false)},
        {"TGA, run-length", tga(5, 3, 4, true)},
        {"TGA, a palette", tgaIndexed(5, 3)},
        {"TGA, a colour map from entry 1", tgaIndexed(5, 3, 1), {}, tgaIndexed(5, 3)},
        {"TGA, a colour map from entry 200", tgaIndexed(5, 3, 200), {}, tgaIndexed(5, 3)},
        {"HDR, run-length rows", hdr(9, 3)},
        {"HDR, run-length rows with literal runs of no pixels", hdrWithEmptyLiterals()},
        {"HDR, flat", hdr(3, 2)},
        {"PIC", pic(3, 2)},
        {"PPM", pnm("P6 3 2 255\n", ramp(3, 2, 3))},
        {"PGM, 16 bits", pnm("P5 3 2 65535\n", ramp(3, 2, 2))},
        {"PPM, 16 bits", pnm("P6 2 2 65535\n", ramp(2, 2, 6))},
        {"GIF", gif()},
    };
    for (int colour : {0, 2, 3, 4, 6})
        for (int depth : {1, 2, 4, 8, 16}) {
            if ((colour == 3 && depth == 16) || (colour != 0 && colour != 3 && depth < 8)) continue;
            for (bool interlaced : {false, true})
                all.push_back({"PNG, colour type " + std::to_string(colour) + " at " + std::to_string(depth) + " bits" +
                                   (interlaced ? ", interlaced" : ""),
                               pngOf(9, 5, colour, depth, interlaced, colour == 3 ? 1 << depth : 0)});
        }
    for (int channels : {3, 4})
        for (int depth : {8, 16})
            for (bool runs : {false, true})
                all.push_back({"PSD, " + std::to_string(channels) + " channels at " + std::to_string(depth) + " bits" +
                                   (runs ? ", run-length" : ", raw"),
                               psd(3, 2, channels, depth, runs, psdSamples(3, 2, channels, depth)), {},
                               depth == 16 && runs ? psd(3, 2, channels, depth, false, psdSamples(3, 2, channels, depth)) : Bytes()});
    for (int bits : {1, 4, 8, 24}) {
        Sample os2{"BMP, OS/2, " + std::to_string(bits) + " bits", {}};
        os2.file = os2Bmp(9, 3, bits, os2.own);
        all.push_back(os2);
    }
    Sample magick{"BMP, OS/2, 1 bit, as ImageMagick writes it", {}};
    magick.file = imageMagickOs2Bmp(magick.own);
    all.push_back(magick);
    return all;
}

// A sample's own RGB pixels as a load of n bytes a pixel gives them (0 for its own 3): grey
// by stb's luma, alpha 255, flipped when asked.
Bytes ownPixels(const Bytes& rgb, int w, int h, int n, bool flip) {
    Bytes out;
    for (int row = 0; row < h; row++) {
        const unsigned char* p = &rgb[(size_t)(flip ? h - 1 - row : row) * w * 3];
        for (int x = 0; x < w; x++, p += 3) {
            const unsigned char luma = (unsigned char)((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
            if (n == 1 || n == 2) out.push_back(luma);
            else out.insert(out.end(), p, p + 3);
            if (n == 2 || n == 4) out.push_back(255);
        }
    }
    return out;
}

using Decoded = DecodedOver;

Decoded decode(const unsigned char* bytes, size_t size, int requested) {
    Decoded d;
    d.ok = decodeImage(bytes, size, requested, d.width, d.height, d.channels, d.pixels, d.problem);
    return d;
}

// The file decoded over a heap and a stack of zeros, which must give what a decode over ones
// gives: a picture that differs holds bytes nobody wrote.
Decoded decodedOverAnyMemory(const Bytes& file, int requested) {
    const Decoded zeros = decodeOver(0x00, file.data(), file.size(), requested);
    const Decoded ones = decodeOver(0xFF, file.data(), file.size(), requested);
    EXPECT_EQ(zeros.problem, ones.problem);
    EXPECT_TRUE(zeros.pixels == ones.pixels) << "a picture that differs with the memory";
    return zeros;
}

} // namespace

// ============================================================================
// Every format, whole and cut short
// ============================================================================

class EverySample : public ::testing::TestWithParam<size_t> {};

// Whole, each file decodes at every channel count, flipped or not, to what the decoder alone
// gives; where the decoder misreads it, to its own pixels (OS/2 BMPs) or to what the decoder
// alone gives for the same picture in a form it reads right (a TGA colour map from entry 0,
// 16-bit PSD samples stored raw). A 16-bit PNM keeps
// the high byte of each sample where stb keeps the low one: at its own channels it gives the
// high bytes of stb's 16-bit load (SixteenBitPnmDecodesAtEveryChannelCount has the others).
TEST_P(EverySample, DecodesAsTheDecoderAloneOrToItsOwnPixels) {
    const Sample s = samples()[GetParam()];
    ASSERT_FALSE(s.file.empty()) << "tests/images/ is read from the repository root";
    const bool sixteenBitPnm = (s.what.rfind("PGM", 0) == 0 || s.what.rfind("PPM", 0) == 0) && s.what.find("16 bits") != std::string::npos;
    for (bool flip : {false, true})
        for (int n = 0; n <= 4; n++) {
            SCOPED_TRACE(std::to_string(n) + " channels" + (flip ? ", flipped" : ""));
            if (sixteenBitPnm && n) continue;
            setImageFlip(flip);
            stbi_set_flip_vertically_on_load(flip);
            int w = 0, h = 0, channels = 0, sw = 0, sh = 0, sc = 0;
            std::string problem;
            ImagePixels got = decodeImageBytes(s.file.data(), s.file.size(), n, w, h, channels, problem);
            ASSERT_TRUE(got) << problem;
            Bytes want;
            if (!s.own.empty()) {
                want = ownPixels(s.own, w, h, n, flip);
                sw = w, sh = (int)(s.own.size() / 3 / w), sc = 3;
            } else if (sixteenBitPnm) {
                stbi_us* alone = stbi_load_16_from_memory(s.file.data(), (int)s.file.size(), &sw, &sh, &sc, 0);
                ASSERT_NE(alone, nullptr);
                for (size_t i = 0; i < (size_t)sw * sh * sc; i++) want.push_back(((unsigned char*)alone)[2 * i]);
                stbi_image_free(alone);
            } else {
                const Bytes& file = s.same.empty() ? s.file : s.same;
                unsigned char* alone = stbi_load_from_memory(file.data(), (int)file.size(), &sw, &sh, &sc, n);
                ASSERT_NE(alone, nullptr);
                want.assign(alone, alone + (size_t)sw * sh * (n ? n : sc));
                stbi_image_free(alone);
            }
            EXPECT_EQ(glm::ivec3(w, h, channels), glm::ivec3(sw, sh, sc));
            EXPECT_EQ(Bytes(got.get(), got.get() + (size_t)w * h * (n ? n : channels)), want);
        }
    setImageFlip(false);
    stbi_set_flip_vertically_on_load(0);
}

// Cut at every length, and cut and closed by its own last two bytes (a JPEG's end marker,
// which then stops a scan within a block or a restart interval), each file is refused with a
// reason or decodes; either way the same over a heap and a stack of zeros and of ones (a
// picture of bytes nobody wrote differs), with no crash, no endless row and no sanitizer
// report.
TEST_P(EverySample, CutAtEveryLengthIsRefusedOrDecodesTheSameOverAnyMemory) {
    const Sample s = samples()[GetParam()];
    setImageFlip(false);
    for (size_t length = 0; length <= s.file.size(); length++)
        for (int closed = 0; closed < 2; closed++)
            for (int n = 0; n <= 4; n++) {
                SCOPED_TRACE("cut to " + std::to_string(length) + " bytes" + (closed ? " and closed, " : ", ") +
                             std::to_string(n) + " channels");
                Bytes cut(s.file.begin(), s.file.begin() + (long)length);
                if (closed) cut.insert(cut.end(), s.file.end() - 2, s.file.end());
                const DecodedOver zeros = decodeOver(0x00, cut.data(), cut.size(), n);
                const DecodedOver ones = decodeOver(0xFF, cut.data(), cut.size(), n);
                ASSERT_EQ(zeros.ok, ones.ok);
                EXPECT_EQ(zeros.ok, zeros.problem.empty()) << zeros.problem;
                EXPECT_EQ(zeros.problem, ones.problem);
                ASSERT_EQ(zeros.pixels.size(), ones.pixels.size());
                ASSERT_TRUE(zeros.pixels == ones.pixels);
            }
}

INSTANTIATE_TEST_SUITE_P(ImageInputs, EverySample, ::testing::Range<size_t>(0, samples().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = samples()[info.param].what;
                             for (char& c : name)
                                 if (!std::isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// ============================================================================
// Files the decoder mishandles, refused with their reason
// ============================================================================

// An HDR picture of two rows of 8 whose first row is run-length coded and whose second
// starts without the mark: stb then takes those four bytes for the first pixel and reads
// the other 15 flat, from the start of the picture.
static Bytes hdrTurningFlat(size_t flatPixels) {
    return text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n") +
           Bytes{2, 2, 0, 8, 0x88, 5, 0x88, 5, 0x88, 5, 0x88, 5} + Bytes{1, 1, 1, 1} + Bytes(4 * flatPixels, 7);
}

// Where the segment of marker m starts in a JPEG, and how long it is with its marker.
static size_t jpegSegment(const Bytes& file, int m, size_t& length) {
    size_t at = 2;
    while (file[at + 1] != m) at += 2 + (size_t)(file[at + 2] << 8 | file[at + 3]);
    length = 2 + (size_t)(file[at + 2] << 8 | file[at + 3]);
    return at;
}

// The encoder's JPEG (quantisation tables 0 and 1; Huffman tables DC 0, AC 0, DC 1, AC 1;
// one scan of its three components) with the table numbered `from` (class and number, as
// the file writes them) of its quantisation (0xDB) or Huffman (0xC4) segment renumbered.
static Bytes jpegRenumbered(int marker, int from, int to) {
    Bytes file = jpeg(16, 8);
    size_t length = 0, at = jpegSegment(file, marker, length);
    const size_t end = at + length;
    for (at += 4; at < end;) {
        if (file[at] == from) {
            file[at] = (unsigned char)to;
            return file;
        }
        int codes = 0;
        for (int i = 1; i <= 16 && marker == 0xC4; i++) codes += file[at + i];
        at += marker == 0xDB ? 65 : 17 + codes;
    }
    ADD_FAILURE() << "no table " << from;
    return file;
}

// The encoder's JPEG whose scan names, as its component `component`, the id `id`.
static Bytes jpegScanNaming(int component, int id) {
    Bytes file = jpeg(16, 8);
    size_t length = 0;
    file[jpegSegment(file, 0xDA, length) + 5 + 2 * component] = (unsigned char)id;
    return file;
}

TEST(ImageInputs, MalformedFilesAreRefusedWithTheirReason) {
    const std::string hdrHeader = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
    const Bytes tga64 = tga(64, 64, 3, false), flatHdr = hdr(3, 2);
    const Bytes tgaOneRow(tga64.begin(), tga64.begin() + 18 + 64 * 3), flatHdrCut(flatHdr.begin(), flatHdr.end() - 4);
    const std::string cutTga = "a TGA picture cut short: 192 of its 12288 pixel bytes";
    const std::string pastPalette = "a BMP pixel index of 5, past its palette of 2 colours";
    const std::string noTable = "a JPEG scan decodes by a Huffman table that the file does not define before it";
    auto matte = [](int x, int y, int colour, int alpha) {
        return "a PSD pixel at " + std::to_string(x) + ", " + std::to_string(y) + " of colour " + std::to_string(colour) +
               " and alpha " + std::to_string(alpha) +
               ", darker than that alpha allows: the decoder's removal of the white matte would convert it out of range";
    };
    struct Case { std::string what; Bytes file; std::vector<int> channels; std::string problem; };
    const Case cases[] = {
        // Run-length rows that end early, on which stb spins for ever reading literal runs of no
        // pixels.
        {"an HDR row cut short after its mark", text(hdrHeader) + Bytes{2, 2, 0, 8}, {0, 1, 3, 4}, "an HDR picture cut short"},
        {"an HDR row cut short within a run", text(hdrHeader) + Bytes{2, 2, 0, 8, 0x88}, {3}, "an HDR picture cut short"},
        {"an HDR row cut short within a literal run", text(hdrHeader) + Bytes{2, 2, 0, 8, 8, 1, 2}, {3}, "an HDR picture cut short"},
        {"HDR literal runs of no pixels up to the end", text(hdrHeader) + Bytes{2, 2, 0, 8, 0, 0, 0}, {3}, "an HDR picture cut short"},
        {"flat HDR pixels cut short", flatHdrCut, {3, 4}, "an HDR picture cut short"},
        {"HDR rows turning flat, cut short", hdrTurningFlat(14), {4}, "an HDR picture cut short"},
        // A PIC whose packets end early: stb converts the picture it failed to read.
        {"a PIC cut short", pic(1, 1, false), {0, 1, 2, 3, 4}, "the decoder fails: bad file"},
        // Pixels nobody wrote: a raw TGA cut short (stale heap), indices past a short palette
        // (stale stack).
        {"a raw TGA holding one row of 64", tgaOneRow, {3, 4}, cutTga},
        {"a run-length TGA of half its packets", tgaRuns(1), {3}, "a TGA picture cut short: run-length packets for 128 of its 256 pixels"},
        {"a run-length TGA of no packets", tgaRuns(0), {4}, "a TGA picture cut short: run-length packets for 0 of its 256 pixels"},
        {"BMP indices 5 and 200 of a palette of 2", bmpIndexed(2, 1, 8, 2, {5, 200}), {3, 4}, pastPalette},
        {"a 4-bit BMP index past a palette of 3", bmpIndexed(3, 1, 4, 3, {0, 2, 3}), {4}, "a BMP pixel index of 3, past its palette of 3 colours"},
        {"an OS/2 BMP index past a palette of 3",
         text("BM") + Bytes{39, 0, 0, 0, 0, 0, 0, 0, 35, 0, 0, 0, 12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 8, 0} + Bytes(9, 90) +
             Bytes{1, 7, 0, 0},
         {3}, "a BMP pixel index of 7, past its palette of 3 colours"},
        {"BMP pixels that start inside the header", bmpIndexed(2, 2, 8, 4, {0}, 30), {4}, "a BMP pixel index of 0, past its palette of 0 colours"},
        {"BMP indices past the palette, compressed by a number below 0, which stb takes for none",
         [] {
             Bytes b = bmpIndexed(2, 1, 8, 2, {5, 200});
             std::fill(b.begin() + 30, b.begin() + 34, 0xFF);
             return b;
         }(),
         {3}, pastPalette},
        // JPEG tables the file never defines, which stb reads from memory it never wrote.
        {"a JPEG without its AC table 0", jpegRenumbered(0xC4, 0x10, 0x13), {3}, noTable},
        {"a JPEG without its DC table 1", jpegRenumbered(0xC4, 0x01, 0x02), {3}, noTable},
        {"a JPEG without its quantisation table 1", jpegRenumbered(0xDB, 0x01, 0x03), {3},
         "a JPEG scan of a component whose quantisation table the file does not define before it"},
        {"a JPEG whose scan names its second component twice and its third never", jpegScanNaming(2, 2), {3},
         "a JPEG component that no scan fills"},
        // PSD pixels whose white matte stb would remove out of range: a colour darker than its
        // alpha allows (at alpha 128, 126 and below), as stb reads the channels.
        {"an 8-bit raw PSD of colour 0 at alpha 128", psd(1, 1, 4, 8, false, {0, 0, 0, 128}), {4}, matte(0, 0, 0, 128)},
        {"an 8-bit raw PSD of colour 126 at alpha 128", psd(1, 1, 4, 8, false, {200, 126, 200, 128}), {3}, matte(0, 0, 126, 128)},
        {"an 8-bit run-length PSD whose second pixel is too dark for its alpha",
         psd(2, 1, 4, 8, true, {255, 255, 255, 255, 200, 90, 255, 100}), {0, 4}, matte(1, 0, 90, 100)},
        {"an 8-bit run-length PSD too dark for its alpha, whose row byte counts (which stb skips) are zeros", [] {
             Bytes b = psd(2, 1, 4, 8, true, {255, 255, 255, 255, 200, 90, 255, 100});
             std::fill(b.begin() + 40, b.begin() + 48, 0);
             return b;
         }(), {4}, matte(1, 0, 90, 100)},
        {"a 16-bit raw PSD, by the high bytes", psd(1, 1, 4, 16, false, {0x10FF, 0xFFFF, 0xFFFF, 0x80FF}), {4}, matte(0, 0, 16, 128)},
        {"a 16-bit run-length PSD, by the high bytes", psd(2, 1, 4, 16, true, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x10FF, 0xFFFF, 0xFFFF, 0x8000}),
         {4}, matte(1, 0, 16, 128)},
        // PSD pixels past the end of the file, which stb reads as zeros however many there are.
        {"a raw PSD cut within its alpha", psdCut(false, 8, 19), {4}, "a PSD picture cut short: 19 of its 24 sample bytes"},
        {"a run-length PSD cut within its alpha", psdCut(true, 8, 30), {3},
         "a PSD picture cut short: run-length data for 21 of its 24 sample bytes"},
        {"a run-length PSD cut within a literal run", psdCut(true, 8, 6), {3},
         "a PSD picture cut short: run-length data for 3 of its 24 sample bytes"},
        {"a run-length PSD of no runs", psdCut(true, 8, 0), {4}, "a PSD picture cut short: run-length data for 0 of its 24 sample bytes"},
        {"a 16-bit run-length PSD cut within its blue", psdCut(true, 16, 28), {4},
         "a PSD picture cut short: run-length data for 24 of its 48 sample bytes"},
        {"a 16-bit run-length PSD whose run passes the end of its channel", [] {
             Bytes b = psd(1, 1, 3, 16, true, {0x1111, 0x2222, 0x3333});
             b[b.size() - 2] = 257 - 4; // the last channel's run of 2 bytes, made one of 4
             return b;
         }(), {4}, "a 16-bit PSD run past the end of its channel"},
        // stb's own refusals stay: a TGA colour map of no entries, wherever it starts, and a
        // tRNS longer than the palette before it.
        {"a TGA colour map of no entries from entry 1", [] {
             Bytes b = tgaIndexed(5, 3, 1);
             b[5] = 0; // no entries: the file's three are taken for pixels
             return b;
         }(), {4}, "the decoder fails: bad palette"},
        {"a PNG of a tRNS longer than its PLTE", palettePng(2, 8, {10, 20, 30}, {128, 128}, {0, 0}), {4},
         "the decoder fails: bad tRNS len"},
        // Channel counts no load gives.
        {"5 channels", pnm("P5 2 1 255\n", {1, 2}), {5}, "5 channels asked of an image, which has 0 (its own) to 4"},
        {"-1 channels", pnm("P5 2 1 255\n", {1, 2}), {-1}, "-1 channels asked of an image, which has 0 (its own) to 4"},
    };
    for (const Case& c : cases)
        for (int n : c.channels) {
            SCOPED_TRACE(c.what + ", " + std::to_string(n) + " channels");
            const Decoded d = decode(c.file.data(), c.file.size(), n);
            EXPECT_FALSE(d.ok);
            EXPECT_EQ(d.problem, c.problem);
            EXPECT_EQ(d.width + d.height + d.channels, 0);
            EXPECT_TRUE(d.pixels.empty());
        }
}

// The same files whole, or mended, decode: the checks refuse only what they must.
TEST(ImageInputs, TheMalformedFilesWholeOrMendedDecode) {
    const std::string hdrHeader = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
    struct Case { std::string what; Bytes file; int w, h; };
    const Case cases[] = {
        {"an HDR row of runs and literals", text(hdrHeader) + Bytes{2, 2, 0, 8, 0x88, 9, 0x88, 8, 4, 1, 2, 3, 4, 0x84, 7, 0x88, 130},
         8, 1},
        {"an HDR row of 128 in runs of 127 and 1 and one literal run of 128",
         text("#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 128\n") + Bytes{2, 2, 0, 128} + Bytes{0xFF, 9, 0x81, 9} +
             Bytes{0xFF, 9, 0x81, 9} + Bytes{0xFF, 9, 0x81, 9} + Bytes{128} + Bytes(128, 130),
         128, 1},
        {"HDR rows turning flat", hdrTurningFlat(15), 8, 2},
        {"an HDR row whose every run is a literal run of no pixels and one of 8",
         text(hdrHeader) + Bytes{2, 2, 0, 8, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0x88, 9, 0x88, 10, 0, 0x88, 11}, 8, 1},
        {"a PSD of colour 127 at alpha 128, the darkest that alpha allows", psd(1, 1, 4, 8, false, {127, 127, 127, 128}), 1, 1},
        {"a raw PSD whole", psdCut(false, 8, SIZE_MAX), 3, 2},
        {"a run-length PSD whole", psdCut(true, 8, SIZE_MAX), 3, 2},
        {"a raw TGA whole", tga(64, 64, 3, false), 64, 64},
        {"a run-length TGA of all its packets", tgaRuns(2), 16, 16},
        {"a run-length TGA whose last packet reaches past the picture", tgaRuns(3), 16, 16},
        {"BMP indices within a palette of 2", bmpIndexed(2, 1, 8, 2, {1, 0}), 2, 1},
        {"a 4-bit BMP whose odd last nibble is past the palette", [] {
             Bytes b = bmpIndexed(3, 1, 4, 3, {0, 2, 1});
             b[b.size() - 3] |= 0x0F; // the nibble after the last pixel, which no pixel reads
             return b;
         }(), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = 0, h = 0, channels = 0, sw = 0, sh = 0, sc = 0;
        std::string problem;
        ImagePixels got = decodeImageBytes(c.file.data(), c.file.size(), 4, w, h, channels, problem);
        ASSERT_TRUE(got) << problem;
        EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(c.w, c.h));
        unsigned char* alone = stbi_load_from_memory(c.file.data(), (int)c.file.size(), &sw, &sh, &sc, 4);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(Bytes(got.get(), got.get() + (size_t)w * h * 4), Bytes(alone, alone + (size_t)sw * sh * 4));
        stbi_image_free(alone);
    }
}

// A PNG of 3 x 1 RGB pixels whose image data, one fixed-code deflate block, copies three
// bytes from a distance of 0: a code no stream may use, which stb takes for a copy of its
// output onto itself.
static Bytes pngCopyingFromDistance0() {
    Bytes data = {0x78, 0x01};
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n, bool huffman) { // Huffman codes go most significant bit first
        for (int i = 0; i < n; i++) {
            bits |= (huffman ? value >> (n - 1 - i) & 1 : value >> i & 1) << count++;
            if (count == 8) data.push_back((unsigned char)bits), bits = 0, count = 0;
        }
    };
    put(1, 1, false), put(1, 2, false);                             // the last block, fixed codes
    for (int literal : {0, 10, 20, 30}) put(0x30 + literal, 8, true); // filter 0, then a pixel
    put(1, 7, true), put(30, 5, true);                              // length 3, distance code 30
    for (int literal : {40, 50, 60}) put(0x30 + literal, 8, true);
    put(0, 7, true);                                                // end of block
    if (count) data.push_back((unsigned char)bits);
    data.insert(data.end(), 4, 0); // the checksum, which stb does not read
    auto chunk = [](const char* type, const Bytes& body) {
        Bytes c;
        put32be(c, (uint32_t)body.size());
        c = c + text(type) + body;
        c.insert(c.end(), 4, 0); // the CRC, which stb does not read
        return c;
    };
    Bytes header;
    put32be(header, 3), put32be(header, 1), header.insert(header.end(), {8, 2, 0, 0, 0});
    return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", {});
}

// What stb makes of such a copy is the same on every run: its buffer starts as zeros.
TEST(ImageInputs, PngImageDataCopiedFromADistanceOf0IsTheSameOverAnyMemory) {
    const Bytes file = pngCopyingFromDistance0();
    const Decoded zeros = decodeOver(0x00, file.data(), file.size(), 3);
    const Decoded ones = decodeOver(0xFF, file.data(), file.size(), 3);
    ASSERT_TRUE(zeros.ok) << zeros.problem;
    ASSERT_TRUE(ones.ok) << ones.problem;
    EXPECT_TRUE(zeros.pixels == ones.pixels);
    const float copied = ones.pixels[1].x * 255;
    EXPECT_EQ(copied, 0.0f) << "the copied bytes are zeros";
}

// Where the scan of a JPEG with a restart interval starts (its SOS marker), and its first
// restart marker.
static size_t jpegScan(const Bytes& file, int marker, size_t from = 0) {
    for (size_t at = from; at + 1 < file.size(); at++)
        if (file[at] == 0xFF && file[at + 1] == marker) return at;
    ADD_FAILURE() << "no marker " << marker;
    return file.size() - 2;
}

// A JPEG with a restart interval whose scan a marker cuts, or whose restart segment holds
// more bytes than its blocks use: stb ends the scan with that interval and never writes the
// blocks after it. They start as zeros, the same on every run: zero samples, which a colour
// picture shows as the dark green of Y, Cb and Cr 0, and zero coefficients of a progressive
// one, the grey of 128. The second file keeps every restart marker of its scan: the junk's
// end, a comment segment, holds them up to the end of the image.
TEST(ImageInputs, AJpegScanThatARestartIntervalEndsEarlyIsTheSameOverAnyMemory) {
    const Bytes baseline = fixture("restart.jpg"), progressive = fixture("progressive_restart.jpg");
    auto cut = [](const Bytes& file, size_t data) { // after so many bytes of the first scan's data
        const size_t scan = jpegScan(file, 0xDA), header = 2 + (size_t)(file[scan + 2] << 8 | file[scan + 3]);
        return Bytes(file.begin(), file.begin() + (long)(scan + header + data)) + Bytes{0xFF, 0xD9};
    };
    auto junk = [](const Bytes& file) {
        const size_t restart = jpegScan(file, 0xD0, jpegScan(file, 0xDA)), comment = file.size() - 2 - restart + 2;
        return Bytes(file.begin(), file.begin() + (long)restart) + Bytes{0x55, 0x55, 0x55, 0x55} +
               Bytes{0xFF, 0xFE, (unsigned char)(comment >> 8), (unsigned char)comment} +
               Bytes(file.begin() + (long)restart, file.end() - 2) + Bytes{0xFF, 0xD9};
    };
    const glm::vec4 darkGreen(0, 135 / 255.0f, 0, 1), grey(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
    struct Case { std::string what; Bytes file; glm::vec4 last; };
    const Case cases[] = {
        {"baseline, cut by the end of the image within its first block", cut(baseline, 2), darkGreen},
        {"baseline, a restart segment of junk", junk(baseline), darkGreen},
        {"progressive, cut by the end of the image within its first row", cut(progressive, 2), grey},
    };
    for (const Case& c : cases)
        for (int n : {3, 4}) {
            SCOPED_TRACE(c.what + ", " + std::to_string(n) + " channels");
            const Decoded zeros = decodeOver(0x00, c.file.data(), c.file.size(), n);
            const Decoded ones = decodeOver(0xFF, c.file.data(), c.file.size(), n);
            ASSERT_TRUE(zeros.ok) << zeros.problem;
            ASSERT_TRUE(zeros.pixels == ones.pixels);
            ASSERT_EQ(zeros.pixels.size(), 32u * 32);
            for (int k = 0; k < 4; k++) EXPECT_NEAR(zeros.pixels.back()[k], c.last[k], 1.5f / 255) << "the last pixel, never decoded";
        }
}

// stb looks a palette PNG's indices up in a palette on its stack that PLTE fills only as far
// as it reaches: an index past it draws opaque black, whatever the stack held. Indices within
// it draw their colours, with tRNS alpha where it gives one.
TEST(ImageInputs, APngPaletteIndexPastItsPlteDrawsOpaqueBlackOverAnyMemory) {
    auto rgba = [](int r, int g, int b, int a) { return glm::vec4((float)(r / 255.0), (float)(g / 255.0), (float)(b / 255.0), (float)(a / 255.0)); };
    const glm::vec4 black = rgba(0, 0, 0, 255), first = rgba(10, 20, 30, 255), second = rgba(255, 255, 0, 255);
    struct Case { std::string what; Bytes file; std::vector<glm::vec4> want; };
    const Case cases[] = {
        {"8 bits, index 200 of a palette of 1", palettePng(2, 8, {10, 20, 30}, {}, {0, 200}), {first, black}},
        {"1 bit, index 1 of a palette of 1", palettePng(2, 1, {10, 20, 30}, {}, {1, 0}), {black, first}},
        {"4 bits, index 15 of a palette of 2, the first at alpha 128", palettePng(3, 4, {10, 20, 30, 255, 255, 0}, {128}, {0, 15, 1}),
         {rgba(10, 20, 30, 128), black, second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded zeros = decodedOverAnyMemory(c.file, 4);
        ASSERT_TRUE(zeros.ok) << zeros.problem;
        EXPECT_TRUE(zeros.pixels == c.want);
    }
}

// A PNG may hold several PLTE chunks, and stb takes each over the entries the ones before it
// wrote, colour and alpha 255, and each tRNS over the alpha: entries that only an earlier,
// longer PLTE holds keep its colours and the alpha a tRNS gave them after it, and an index
// past every one draws opaque black. Every index within the palette draws what stb alone draws.
// The copy the decoder is handed grows by one palette at most, however many PLTE chunks the
// file holds.
TEST(ImageInputs, APngOfSeveralPltesDrawsTheEntriesStbKeepsAndGrowsByOnePaletteAtMost) {
    // IHDR, then PLTE ("P") and tRNS ("T") chunks in the order given, then the image data.
    auto png = [](const std::vector<std::pair<char, Bytes>>& chunks, const std::vector<int>& indices) {
        Bytes header, png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, row = {0};
        put32be(header, (uint32_t)indices.size()), put32be(header, 1), header.insert(header.end(), {8, 3, 0, 0, 0});
        for (int index : indices) row.push_back((unsigned char)index);
        pngChunk(png, "IHDR", header);
        for (const auto& chunk : chunks) pngChunk(png, chunk.first == 'P' ? "PLTE" : "tRNS", chunk.second);
        pngChunk(png, "IDAT", zlibStored(row)), pngChunk(png, "IEND", {});
        return png;
    };
    auto rgba = [](int r, int g, int b, int a) { return glm::vec4((float)(r / 255.0), (float)(g / 255.0), (float)(b / 255.0), (float)(a / 255.0)); };
    Bytes ten, sevens(10, 7);
    for (int i = 0; i < 30; i++) ten.push_back((unsigned char)(i + 1));
    std::vector<int> firstTen;
    std::vector<glm::vec4> stbsTen;
    for (int i = 0; i < 10; i++) {
        firstTen.push_back(i);
        stbsTen.push_back(i < 3 ? rgba(200 + i, 100 + i, 50 + i, 255) : rgba(3 * i + 1, 3 * i + 2, 3 * i + 3, 7));
    }
    struct Case { std::string what; Bytes file; std::vector<glm::vec4> want; size_t withinPalette; };
    const Case cases[] = {
        {"a PLTE of 4, then one of 1", png({{'P', {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {'P', {200, 201, 202}}}, {0, 1, 2, 3, 250}),
         {rgba(200, 201, 202, 255), rgba(4, 5, 6, 255), rgba(7, 8, 9, 255), rgba(10, 11, 12, 255), rgba(0, 0, 0, 255)}, 4},
        {"a PLTE of 10, a tRNS of 10 and a PLTE of 3", [&] {
             std::vector<int> indices = firstTen;
             indices.push_back(200);
             return png({{'P', ten}, {'T', sevens}, {'P', {200, 100, 50, 201, 101, 51, 202, 102, 52}}}, indices);
         }(),
         [&] {
             std::vector<glm::vec4> want = stbsTen;
             want.push_back(rgba(0, 0, 0, 255));
             return want;
         }(), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded zeros = decodedOverAnyMemory(c.file, 4);
        ASSERT_TRUE(zeros.ok) << zeros.problem;
        EXPECT_TRUE(zeros.pixels == c.want);
        int w = 0, h = 0, n = 0;
        unsigned char* alone = stbi_load_from_memory(c.file.data(), (int)c.file.size(), &w, &h, &n, 4);
        ASSERT_NE(alone, nullptr);
        for (size_t p = 0; p < c.withinPalette; p++)
            EXPECT_EQ(zeros.pixels[p] * 255.0f, glm::vec4(alone[4 * p], alone[4 * p + 1], alone[4 * p + 2], alone[4 * p + 3])) << "index " << p;
        stbi_image_free(alone);
    }

    const Bytes many = png(std::vector<std::pair<char, Bytes>>(1000, {'P', Bytes{9, 9, 9}}), {0, 1});
    Bytes copy;
    ASSERT_TRUE(mendedForDecoder(STB_FORMAT_PNG, many.data(), many.size(), copy));
    EXPECT_LE(copy.size(), many.size() + 3 * 256);
}

// A TGA colour map may start past entry 0: its pixels index it from its first entry's
// number. The decoder alone misreads such a file; it decodes as ImageMagick reads it (its
// pixels below, as `convert FILE txt:-` gives them), an index below the map or past it as
// opaque black, raw or run-length, at entries of 16, 24 and 32 bits.
TEST(ImageInputs, ATgaColourMapThatStartsPastEntry0DrawsAsImageMagickDrawsIt) {
    // A TGA of one row: a colour map from entry `first` of the given entries (as the file
    // stores them, BGR or BGRA or 16 bits), then 8-bit indices, raw, or run-length as one
    // packet repeating the first index twice and one raw packet of the rest.
    auto tga = [](int first, int bits, const std::vector<Bytes>& entries, const Bytes& indices, bool runs, const Bytes& id = {}) {
        Bytes b = {(unsigned char)id.size(), 1, (unsigned char)(runs ? 9 : 1)};
        put16le(b, first), put16le(b, (int)entries.size()), b.push_back((unsigned char)bits), b.insert(b.end(), 4, 0);
        put16le(b, (int)indices.size()), put16le(b, 1), b.insert(b.end(), {8, 0x20});
        b = b + id;
        for (const Bytes& entry : entries) b = b + entry;
        if (!runs) return b + indices;
        return b + Bytes{0x81, indices[0], (unsigned char)(indices.size() - 3)} + Bytes(indices.begin() + 2, indices.end());
    };
    const Bytes red = {0, 0, 255}, green = {0, 255, 0}, blue = {255, 0, 0};
    using P = std::array<int, 4>;
    struct Case { std::string what; Bytes file; std::vector<P> want; };
    const Case cases[] = {
        {"the 3 pixels of a map from entry 1", tga(1, 24, {red, green, blue}, {1, 2, 3}, false), {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}},
        {"indices below and past a map from entry 1", tga(1, 24, {red, green, blue}, {0, 1, 2, 3, 4, 9}, false),
         {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
        {"32-bit entries from entry 2", tga(2, 32, {{0, 0, 255, 128}, {0, 255, 0, 255}, {255, 0, 0, 64}}, {2, 3, 4, 0, 5}, false),
         {{255, 0, 0, 128}, {0, 255, 0, 255}, {0, 0, 255, 64}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
        {"16-bit entries from entry 1", tga(1, 16, {{0x1F, 0x00}, {0xE0, 0x03}, {0x00, 0x7C}}, {1, 2, 3, 0}, false),
         {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}}},
        {"run-length, after an image id, from entry 1", tga(1, 24, {red, green, blue}, {3, 3, 1, 2, 0}, true, {'a', 'b'}),
         {{0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded zeros = decodedOverAnyMemory(c.file, 4);
        ASSERT_TRUE(zeros.ok) << zeros.problem;
        ASSERT_EQ(zeros.pixels.size(), c.want.size());
        for (size_t p = 0; p < c.want.size(); p++)
            EXPECT_EQ(glm::ivec4(glm::round(zeros.pixels[p] * 255.0f)), glm::ivec4(c.want[p][0], c.want[p][1], c.want[p][2], c.want[p][3])) << "pixel " << p;
    }
}

// A PAM file's header values and samples, as ImageMagick writes them.
struct Pam {
    int width = 0, height = 0, depth = 0, maxval = 0;
    Bytes samples;
};
static Pam pam(const Bytes& file) {
    Pam p;
    const std::string text(file.begin(), file.end());
    const size_t end = text.find("ENDHDR\n");
    std::sscanf(text.c_str() + text.find("WIDTH"), "WIDTH %d", &p.width);
    std::sscanf(text.c_str() + text.find("HEIGHT"), "HEIGHT %d", &p.height);
    std::sscanf(text.c_str() + text.find("DEPTH"), "DEPTH %d", &p.depth);
    std::sscanf(text.c_str() + text.find("MAXVAL"), "MAXVAL %d", &p.maxval);
    p.samples.assign(file.begin() + (long)(end + 7), file.end());
    return p;
}

// stb reads run-length PSD data a byte a sample at 16 bits too, which gives garbage (and
// refused files, for alpha those files do not hold). 16-bit run-length files that ImageMagick
// wrote (convert -depth 16 -compress RLE) decode to its own pixels, the high byte of each of
// its 16-bit samples (tests/images/*.pam, from convert FILE -depth 16 pam:).
TEST(ImageInputs, SixteenBitRunLengthPsdsFromImageMagickDecodeToItsPixels) {
    for (const std::string name : {"rgb16_rle", "rgba16_rle"}) {
        SCOPED_TRACE(name);
        const Bytes file = fixture(name + ".psd");
        const Pam want = pam(fixture(name + ".pam"));
        ASSERT_FALSE(file.empty()) << "tests/images/ is read from the repository root";
        ASSERT_EQ(want.maxval, 65535);
        const Decoded zeros = decodedOverAnyMemory(file, 4);
        ASSERT_TRUE(zeros.ok) << zeros.problem;
        ASSERT_EQ(glm::ivec2(zeros.width, zeros.height), glm::ivec2(want.width, want.height));
        for (size_t p = 0; p < zeros.pixels.size(); p++)
            for (int k = 0; k < 4; k++) {
                const int sample = k < want.depth ? want.samples[2 * (p * (size_t)want.depth + (size_t)k)] : 255;
                EXPECT_EQ(zeros.pixels[p][k] * 255.0f, (float)sample) << "pixel " << p << ", channel " << k;
            }
    }
}

// The scans of a progressive JPEG in another order: each scan moved with the segments (its
// Huffman tables) between it and the scan before.
static Bytes jpegScansReordered(const Bytes& file, const std::vector<int>& order) {
    size_t at = 2, frameEnd = 0, start = 0;
    std::vector<Bytes> scans;
    while (file[at + 1] != 0xD9) {
        const int marker = file[at + 1];
        const size_t length = (size_t)(file[at + 2] << 8 | file[at + 3]);
        if (marker == 0xC2) frameEnd = start = at + 2 + length;
        if (marker != 0xDA) {
            at += 2 + length;
            continue;
        }
        at += 2 + length;
        while (!(file[at] == 0xFF && file[at + 1] != 0 && (file[at + 1] < 0xD0 || file[at + 1] > 0xD7))) at++;
        scans.emplace_back(file.begin() + (long)start, file.begin() + (long)at);
        start = at;
    }
    Bytes out(file.begin(), file.begin() + (long)frameEnd);
    for (int scan : order) out = out + scans.at((size_t)scan);
    return out + Bytes{0xFF, 0xD9};
}

// stb clears a progressive component's blocks only in its first DC scan: a scan that refines
// AC coefficients before it reads how far to go from coefficients nobody wrote, and decodes
// or fails by what the memory held. Such a file is refused the same over every fill; scans
// that only code AC coefficients first before the DC scan, which writes over them, decode
// the same over every fill, as the decoder alone decodes them. The fixture is a 64 x 48 grey
// picture from cjpeg -progressive, whose scans are DC first, AC 1-5, AC 6-63, AC refinement,
// DC refinement, AC refinement.
TEST(ImageInputs, AProgressiveJpegRefinedBeforeItsDcScanIsRefusedOverAnyMemory) {
    const Bytes file = fixture("progressive_grey.jpg");
    ASSERT_FALSE(file.empty()) << "tests/images/ is read from the repository root";
    const std::string refused = "a JPEG scan that refines a component before its first DC scan, whose coefficients "
                                "the decoder would refine as its memory held them";
    struct Case { std::vector<int> order; std::string problem; };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 0}, refused},
        {{1, 2, 3, 0, 4, 5}, refused},
        {{0, 1, 2, 3, 4, 5}, ""},
        {{1, 2, 0, 3, 4, 5}, ""},
    };
    for (const Case& c : cases) {
        const Bytes reordered = jpegScansReordered(file, c.order);
        std::vector<Decoded> decoded;
        for (int fill : {0x00, 0x01, 0x55, 0xAA, 0xFF}) {
            SCOPED_TRACE("scans " + ::testing::PrintToString(c.order) + " over " + std::to_string(fill));
            decoded.push_back(decodeOver((unsigned char)fill, reordered.data(), reordered.size(), 1));
            EXPECT_EQ(decoded.back().problem, c.problem);
            EXPECT_EQ(decoded.back().ok, c.problem.empty());
            EXPECT_TRUE(decoded.back().pixels == decoded.front().pixels);
            EXPECT_EQ(decoded.back().pixels.size(), c.problem.empty() ? 64u * 48 : 0u);
        }
        if (!c.problem.empty()) continue;
        int w = 0, h = 0, n = 0;
        unsigned char* alone = stbi_load_from_memory(reordered.data(), (int)reordered.size(), &w, &h, &n, 1);
        ASSERT_NE(alone, nullptr);
        for (size_t p = 0; p < decoded.front().pixels.size(); p++)
            EXPECT_EQ(decoded.front().pixels[p].x * 255.0f, (float)alone[p]) << "pixel " << p;
        stbi_image_free(alone);
    }
    EXPECT_TRUE(jpegScansReordered(file, {0, 1, 2, 3, 4, 5}) == file);
}

// The HDR file of a run-length row cut after its mark, as a load from a path reads it.
TEST(ImageInputs, AnHdrFileCutShortLoadsAsNothing) {
    const std::string path = ::testing::TempDir() + "vornak_" + std::to_string(getpid()) + "_sky.hdr";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\x02\x02", f);
    std::fputc(0, f), std::fputc(8, f);
    std::fclose(f);
    EXPECT_TRUE(loadImagePixels(path.c_str()).empty());
    std::remove(path.c_str());
}

// ============================================================================
// Channel counts, budget, flip
// ============================================================================

// A 16-bit PNM at every channel count: its high bytes, grey as it is or from colour by its
// luma, alpha 255 where asked.
TEST(ImageInputs, SixteenBitPnmDecodesAtEveryChannelCount) {
    const Bytes grey = pnm("P5 2 1 65535\n", {0xB9, 0x82, 0x12, 0xFF});
    const Bytes rgb = pnm("P6 1 1 65535\n", {0x80, 0x00, 0x40, 0x00, 0x20, 0x00});
    const int luma = (0x8000 * 77 + 0x4000 * 150 + 0x2000 * 29) >> 16; // stb's weights of 256
    struct Case { const char* what; const Bytes* file; int n; Bytes want; };
    const Case cases[] = {
        {"grey, its own", &grey, 0, {0xB9, 0x12}},
        {"grey, 1", &grey, 1, {0xB9, 0x12}},
        {"grey, 2", &grey, 2, {0xB9, 255, 0x12, 255}},
        {"grey, 3", &grey, 3, {0xB9, 0xB9, 0xB9, 0x12, 0x12, 0x12}},
        {"grey, 4", &grey, 4, {0xB9, 0xB9, 0xB9, 255, 0x12, 0x12, 0x12, 255}},
        {"RGB, its own", &rgb, 0, {0x80, 0x40, 0x20}},
        {"RGB, 1", &rgb, 1, {(unsigned char)luma}},
        {"RGB, 2", &rgb, 2, {(unsigned char)luma, 255}},
        {"RGB, 4", &rgb, 4, {0x80, 0x40, 0x20, 255}},
    };
    setImageFlip(false);
    for (const Case& c : cases) {
        int w = 0, h = 0, channels = 0;
        std::string problem;
        ImagePixels got = decodeImageBytes(c.file->data(), c.file->size(), c.n, w, h, channels, problem);
        ASSERT_TRUE(got) << c.what << ": " << problem;
        EXPECT_EQ(Bytes(got.get(), got.get() + c.want.size()), c.want) << c.what;
    }
}

// A picture of one colour compresses to little, and the decoder holds it as floats: five
// bytes a channel. Each decodes as the decoder alone decodes it.
TEST(ImageInputs, AFlatColourHdrDecodesWithinItsBudget) {
    const glm::vec3 colour(0x5a / 255.0f, 0x7f / 255.0f, 0x33 / 255.0f);
    for (int side : {600, 1024, 2048}) {
        const Bytes file = hdr(side, side, colour);
        for (int n : {3, 4}) {
            SCOPED_TRACE(std::to_string(side) + " a side, " + std::to_string(n) + " channels");
            int w = 0, h = 0, channels = 0;
            std::string problem;
            ImagePixels got = decodeImageBytes(file.data(), file.size(), n, w, h, channels, problem);
            ASSERT_TRUE(got) << problem;
            unsigned char* alone = stbi_load_from_memory(file.data(), (int)file.size(), &w, &h, &channels, n);
            ASSERT_NE(alone, nullptr);
            EXPECT_EQ(std::memcmp(got.get(), alone, (size_t)side * side * n), 0);
            std::free(alone);
        }
    }
}

// Two threads decode at once, one flipped and one not: each sees its own setting.
TEST(ImageInputs, EachThreadDecodesUnderItsOwnFlip) {
    const Bytes file = pnm("P5 1 2 255\n", {10, 250}); // top row 10, bottom row 250
    std::atomic<int> ready{0}, wrong{0};
    auto run = [&](bool flip) {
        setImageFlip(flip);
        ready++;
        while (ready < 2) std::this_thread::yield();
        for (int i = 0; i < 200; i++) {
            int w = 0, h = 0, channels = 0;
            std::string problem;
            ImagePixels got = decodeImageBytes(file.data(), file.size(), 1, w, h, channels, problem);
            if (!got || got[0] != (flip ? 250 : 10)) wrong++;
        }
    };
    std::thread flipped(run, true), upright(run, false);
    flipped.join();
    upright.join();
    EXPECT_EQ(wrong, 0);
}

// ============================================================================
// The caller's own stb
// ============================================================================

// C functions of this program's own beside its stb, under names such a program may well
// choose: the library's decoder names none of them, so the program links.
extern "C" unsigned char* stbLoad(const unsigned char* bytes, int size, int* w, int* h, int* channels, int n) {
    return stbi_load_from_memory(bytes, size, w, h, channels, n);
}
extern "C" void stbFree(void* pixels) { stbi_image_free(pixels); }

// This program has stb of its own (tools/stb_plain.c, stb's defaults), linked beside the
// library's: what its stbi_load gives is freed with free(), as stb's default allocator
// allows, and its flip setting and the library's never reach each other.
TEST(ImageInputs, ACallersOwnStbIsItsOwn) {
    const Bytes file = pnm("P5 1 2 255\n", {10, 250});
    int w = 0, h = 0, channels = 0;
    unsigned char* mine = stbLoad(file.data(), (int)file.size(), &w, &h, &channels, 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine[0], 10);
    stbFree(mine);
    unsigned char* own = stbi_load_from_memory(file.data(), (int)file.size(), &w, &h, &channels, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own[0], 10);
    std::free(own);

    stbi_set_flip_vertically_on_load(1);
    setImageFlip(false);
    std::string problem;
    ImagePixels library = decodeImageBytes(file.data(), file.size(), 1, w, h, channels, problem);
    ASSERT_TRUE(library) << problem;
    EXPECT_EQ(library[0], 10) << "the caller's flip does not reach the library";
    setImageFlip(true);
    stbi_set_flip_vertically_on_load(0);
    own = stbi_load_from_memory(file.data(), (int)file.size(), &w, &h, &channels, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own[0], 10) << "the library's flip does not reach the caller";
    std::free(own);
    setImageFlip(false);
}
