// Image files as they come: a small file of every format the decoder reads, whole and cut
// at every length, and the malformed ones it mishandled (endless rows, a crash, pixels
// nobody wrote); the budget of a flat HDR picture; the flip of each thread; and the
// caller's own stb beside the library's.
#include "harness.h"
#include "image.h"
#include "stbdecoder.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

void appendTo(void* to, void* data, int n) {
    auto* bytes = static_cast<Bytes*>(to);
    bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + n);
}

void put16le(Bytes& b, int v) { b.insert(b.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); }
void put32le(Bytes& b, uint32_t v) { put16le(b, (int)(v & 0xFFFF)), put16le(b, (int)(v >> 16)); }
void put16be(Bytes& b, int v) { b.insert(b.end(), {(unsigned char)(v >> 8), (unsigned char)v}); }
void put32be(Bytes& b, uint32_t v) { put16be(b, (int)(v >> 16)), put16be(b, (int)(v & 0xFFFF)); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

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
// padded to four bytes; `offset` moves the start of the pixels (0 for right after the palette).
Bytes bmpIndexed(int w, int h, int bits, int colours, const std::vector<int>& indices, int offset = 0) {
    Bytes b = text("BM");
    const int rowBytes = (w * bits + 7) / 8, stride = (rowBytes + 3) & ~3;
    if (!offset) offset = 14 + 40 + 4 * colours;
    put32le(b, (uint32_t)(offset + stride * h)), put32le(b, 0), put32le(b, (uint32_t)offset);
    put32le(b, 40), put32le(b, (uint32_t)w), put32le(b, (uint32_t)h), put16le(b, 1), put16le(b, bits);
    for (int i = 0; i < 6; i++) put32le(b, 0); // no compression; sizes, resolutions, colour counts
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

// A TGA of a palette of three colours, raw, top row first.
Bytes tgaIndexed(int w, int h) {
    Bytes b = {0, 1, 1, 0, 0, 3, 0, 24, 0, 0, 0, 0};
    put16le(b, w), put16le(b, h), b.insert(b.end(), {8, 0x20});
    b = b + Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (int p = 0; p < w * h; p++) b.push_back((unsigned char)(p * 7 % 3));
    return b;
}

// A PSD of 8-bit RGB, raw or run-length coded (every channel one literal run).
Bytes psd(int w, int h, bool runs) {
    Bytes b = text("8BPS");
    put16be(b, 1), b.insert(b.end(), 6, 0), put16be(b, 3), put32be(b, (uint32_t)h), put32be(b, (uint32_t)w);
    put16be(b, 8), put16be(b, 3), put32be(b, 0), put32be(b, 0), put32be(b, 0), put16be(b, runs);
    const Bytes px = ramp(w, h, 3);
    if (runs) b.insert(b.end(), (size_t)h * 3 * 2, 0); // row byte counts, which the decoder skips
    for (int c = 0; c < 3; c++) {
        if (runs) b.push_back((unsigned char)(w * h - 1));
        for (int p = 0; p < w * h; p++) b.push_back(px[(size_t)p * 3 + c]);
    }
    return b;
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

struct Sample {
    std::string what;
    Bytes file;
};

// A small valid file of every format and kind of data the decoder reads.
std::vector<Sample> samples() {
    return {
        {"PNG", png(5, 3)},
        {"JPEG", jpeg(16, 8)},
        {"BMP, 24 bits", bmp24(5, 3)},
        {"BMP, 8 bits and a palette of 4", bmpIndexed(5, 3, 8, 4, {0, 1, 2, 3, 1})},
        {"BMP, 4 bits and a palette of 3", bmpIndexed(5, 3, 4, 3, {2, 0, 1})},
        {"BMP, 1 bit", bmpIndexed(9, 2, 1, 2, {1, 0, 0})},
        {"TGA, raw", tga(5, 3, 3, false)},
        {"TGA, raw with alpha", tga(5, 3, 4, false)},
        {"TGA, run-length", tga(5, 3, 4, true)},
        {"TGA, a palette", tgaIndexed(5, 3)},
        {"HDR, run-length rows", hdr(9, 3)},
        {"HDR, flat", hdr(3, 2)},
        {"PSD, raw", psd(3, 2, false)},
        {"PSD, run-length", psd(3, 2, true)},
        {"PIC", pic(3, 2)},
        {"PPM", pnm("P6 3 2 255\n", ramp(3, 2, 3))},
        {"PGM, 16 bits", pnm("P5 3 2 65535\n", ramp(3, 2, 2))},
        {"GIF", gif()},
    };
}

struct Decoded {
    bool ok;
    int w, h, channels;
    std::vector<glm::vec4> pixels;
    std::string problem;
};

Decoded decode(const unsigned char* bytes, size_t size, int requested) {
    Decoded d{};
    d.ok = decodeImage(bytes, size, requested, d.w, d.h, d.channels, d.pixels, d.problem);
    return d;
}

} // namespace

// ============================================================================
// Every format, whole and cut short
// ============================================================================

// Whole, each file decodes at every channel count to what the decoder alone gives (a 16-bit
// PNM apart, whose high bytes the library keeps where stb keeps the low ones).
TEST(ImageInputs, EverySampleDecodesAtEveryChannelCountAsTheDecoderAlone) {
    setImageFlip(false);
    for (const Sample& s : samples())
        for (int n = 0; n <= 4; n++) {
            SCOPED_TRACE(s.what + ", " + std::to_string(n) + " channels");
            int w = 0, h = 0, channels = 0;
            std::string problem;
            ImagePixels got = decodeImageBytes(s.file.data(), s.file.size(), n, w, h, channels, problem);
            ASSERT_TRUE(got) << problem;
            if (s.what == "PGM, 16 bits") continue;
            int sw = 0, sh = 0, sc = 0;
            unsigned char* alone = stbi_load_from_memory(s.file.data(), (int)s.file.size(), &sw, &sh, &sc, n);
            ASSERT_NE(alone, nullptr);
            EXPECT_EQ(glm::ivec3(w, h, channels), glm::ivec3(sw, sh, sc));
            EXPECT_EQ(std::memcmp(got.get(), alone, (size_t)sw * sh * (n ? n : sc)), 0);
            std::free(alone);
        }
}

// Cut at every length, and cut and closed by its own last two bytes (a JPEG's end marker,
// which then stops a scan within a block), each file is refused with a reason or decodes;
// either way the same whatever the decoder's memory held before (a picture of bytes nobody
// wrote differs), with no crash, no endless row and no sanitizer report.
TEST(ImageInputs, EverySampleCutAtEveryLengthIsRefusedOrDecodesTheSameOverAnyMemory) {
    setImageFlip(false);
    for (const Sample& s : samples())
        for (size_t length = 0; length <= s.file.size(); length++)
            for (int closed = 0; closed < 2; closed++)
                for (int n = 0; n <= 4; n++) {
                    SCOPED_TRACE(s.what + " cut to " + std::to_string(length) + " bytes" + (closed ? " and closed, " : ", ") +
                                 std::to_string(n) + " channels");
                    Bytes cut(s.file.begin(), s.file.begin() + (long)length);
                    if (closed) cut.insert(cut.end(), s.file.end() - 2, s.file.end());
                    stbMemoryFill(0x00);
                    const Decoded zeros = decode(cut.data(), cut.size(), n);
                    stbMemoryFill(0xFF);
                    const Decoded ones = decode(cut.data(), cut.size(), n);
                    stbMemoryFill(-1);
                    ASSERT_EQ(zeros.ok, ones.ok);
                    EXPECT_EQ(zeros.ok, zeros.problem.empty()) << zeros.problem;
                    ASSERT_EQ(zeros.pixels.size(), ones.pixels.size());
                    EXPECT_TRUE(zeros.pixels == ones.pixels);
                }
}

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
    struct Case { std::string what; Bytes file; std::vector<int> channels; std::string problem; };
    const Case cases[] = {
        // Run-length rows that end early or hold a run of no pixels, on which stb spins for ever.
        {"an HDR row cut short after its mark", text(hdrHeader) + Bytes{2, 2, 0, 8}, {0, 1, 3, 4}, "an HDR picture cut short"},
        {"an HDR row cut short within a run", text(hdrHeader) + Bytes{2, 2, 0, 8, 0x88}, {3}, "an HDR picture cut short"},
        {"an HDR row cut short within a literal run", text(hdrHeader) + Bytes{2, 2, 0, 8, 8, 1, 2}, {3}, "an HDR picture cut short"},
        {"an HDR run of no pixels", text(hdrHeader) + Bytes{2, 2, 0, 8, 0, 1, 1, 1}, {3}, "an HDR row holding a run of no pixels"},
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
            EXPECT_EQ(d.w + d.h + d.channels, 0);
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
        const Decoded d = decode(c.file.data(), c.file.size(), 4);
        EXPECT_TRUE(d.ok) << d.problem;
        EXPECT_EQ(glm::ivec2(d.w, d.h), glm::ivec2(c.w, c.h));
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
    stbMemoryFill(0x00);
    const Decoded zeros = decode(file.data(), file.size(), 3);
    stbMemoryFill(0xFF);
    const Decoded ones = decode(file.data(), file.size(), 3);
    stbMemoryFill(-1);
    ASSERT_TRUE(zeros.ok) << zeros.problem;
    ASSERT_TRUE(ones.ok) << ones.problem;
    EXPECT_TRUE(zeros.pixels == ones.pixels);
    const float copied = ones.pixels[1].x * 255;
    EXPECT_EQ(copied, 0.0f) << "the copied bytes are zeros";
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

// This program has stb of its own (tools/stb_plain.c, stb's defaults), linked beside the
// library's: what its stbi_load gives is freed with free(), as stb's default allocator
// allows, and its flip setting and the library's never reach each other.
TEST(ImageInputs, ACallersOwnStbIsItsOwn) {
    const Bytes file = pnm("P5 1 2 255\n", {10, 250});
    int w = 0, h = 0, channels = 0;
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
