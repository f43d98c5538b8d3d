// Image: decoding into float pixels (".png" in the path means RGBA), cropping with the
// rectangle clipped to the picture, and the texture painted from the pixels.
#include "harness.h"
#include "image.h"
#include "image_bytes.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <climits>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The decoder's allocations that cannot be had give null in the sanitizer build as they do
// without it, rather than ending the process: some tests below cap the address space.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

static std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "vornak_" + std::to_string(getpid()) + "_" + name;
}

// A PNG with rows given top row first.
static std::string writePng(const std::string& name, int w, int h, int channels, const std::vector<unsigned char>& bytes) {
    std::string path = tempPath(name);
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, channels, bytes.data(), w * channels), 0);
    return path;
}

static std::vector<unsigned char> fileBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back((unsigned char)c);
    std::fclose(f);
    return bytes;
}

static void expectPixels(const std::vector<glm::vec4>& got, const std::vector<glm::vec4>& want, const std::string& what,
                         float tolerance = 1e-5f) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(got[i][k], want[i][k], tolerance) << what << ", pixel " << i << " channel " << k;
}

// A texture holds 8 bits a channel.
static void expectTexture(GLuint texture, const std::vector<glm::vec4>& want, const std::string& what) {
    expectPixels(readTexturePixels(texture), want, what, 0.5f / 255.0f + 1e-5f);
}

static const std::vector<unsigned char> redAndHalfBlue = {255, 0, 0, 255, 0, 0, 255, 128};
static const glm::vec4 R(1, 0, 0, 1), B(0, 0, 1, 128 / 255.0f);

// 3 x 2 image whose pixel (x, y) is (x, y, 0, 1) / 10.
static std::vector<glm::vec4> grid(int w, int h) {
    std::vector<glm::vec4> out;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) out.emplace_back(x / 10.0f, y / 10.0f, 0, 1);
    return out;
}
static glm::vec4 at(int x, int y) { return glm::vec4(x / 10.0f, y / 10.0f, 0, 1); }

// ---- a small PNG file that declares a huge picture ----

// Bits packed as deflate packs them: values least significant bit first, Huffman codes
// most significant bit first.
struct Bits {
    std::vector<unsigned char> bytes;
    int used = 8;
    void put(uint32_t value, int n) {
        for (int i = 0; i < n; i++) {
            if (used == 8) bytes.push_back(0), used = 0;
            bytes.back() |= (unsigned char)(((value >> i) & 1) << used++);
        }
    }
    void code(uint32_t code, int n) {
        for (int i = n - 1; i >= 0; i--) put(code >> i, 1);
    }
};

// A zlib stream of n zero bytes, about a thousandth of that: one deflate block whose codes
// make "repeat the last byte 258 times" two bits.
static std::vector<unsigned char> zlibZeros(uint64_t n) {
    Bits z;
    z.put(1, 1); // last block
    z.put(2, 2); // dynamic codes
    z.put(286 - 257, 5);
    z.put(1 - 1, 5);
    z.put(18 - 4, 4);
    // Code-length code lengths in their fixed order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1:
    // symbol 18 (a run of zeros) gets 1 bit, the lengths 1 and 2 get 2 bits each.
    const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (int s : order) z.put(s == 18 ? 1 : (s == 1 || s == 2) ? 2 : 0, 3);
    auto length = [&](int l) { z.code(l == 1 ? 2 : 3, 2); };     // canonical: 1 -> 10, 2 -> 11
    auto zeros = [&](int n) { z.code(0, 1), z.put((uint32_t)n - 11, 7); };
    // Literal 0 and end of block 2 bits, length 258 (symbol 285) 1 bit; distance 1 1 bit.
    length(2), zeros(138), zeros(117), length(2), zeros(28), length(1), length(1);
    z.code(2, 2); // literal 0 (code 10)
    uint64_t left = n - 1;
    for (; left >= 258; left -= 258) z.code(0, 1), z.code(0, 1); // 258 more zeros at distance 1
    for (; left > 0; left--) z.code(2, 2);
    z.code(3, 2); // end of block (code 11)

    std::vector<unsigned char> stream = {0x78, 0x01};
    stream.insert(stream.end(), z.bytes.begin(), z.bytes.end());
    put32be(stream, (uint32_t)((n % 65521) << 16 | 1)); // Adler-32 of zeros
    return stream;
}

// A PNG of the given header around one chunk of image data; a palette picture gets a
// palette of one black entry.
static std::vector<unsigned char> pngFile(uint32_t w, uint32_t h, int depth, int color, int interlace,
                                          const std::vector<unsigned char>& idat) {
    std::vector<unsigned char> ihdr;
    put32be(ihdr, w);
    put32be(ihdr, h);
    ihdr.insert(ihdr.end(), {(unsigned char)depth, (unsigned char)color, 0, 0, (unsigned char)interlace});
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pngChunk(png, "IHDR", ihdr);
    if (color == 3) pngChunk(png, "PLTE", {0, 0, 0});
    pngChunk(png, "IDAT", idat);
    pngChunk(png, "IEND", {});
    return png;
}

// A complete, valid RGBA PNG of w x h black transparent pixels, about a thousandth of its
// raw size.
static std::vector<unsigned char> hugePng(uint32_t w, uint32_t h) {
    return pngFile(w, h, 8, 6, 0, zlibZeros((uint64_t)h * (1 + 4 * (uint64_t)w))); // a filter byte a row, all zero
}

// The 68 bytes of a 1 x 1 PNG whose image data chunk claims 1,300,000,000 bytes.
static std::vector<unsigned char> pngOfAnOverlongChunk() {
    std::vector<unsigned char> png = pngFile(1, 1, 8, 6, 0, zlibStored({0, 1, 2, 3, 4}));
    png.resize(68);
    const size_t length = 8 + 25; // the IDAT chunk's length field, after the signature and IHDR
    png[length] = 0x4D, png[length + 1] = 0x7C, png[length + 2] = 0x6D, png[length + 3] = 0x00;
    return png;
}

// The most memory the process has held so far, in MiB.
static long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// ============================================================================
// Decoding, without a texture
// ============================================================================

TEST(DecodeImage, ConvertsBytesToFloatsWithTheRequestedComponents) {
    std::vector<unsigned char> rgba = fileBytes(writePng("rb.png", 2, 1, 4, redAndHalfBlue));
    std::vector<unsigned char> rgb = fileBytes(writePng("rgb.png", 2, 1, 3, {255, 0, 0, 0, 51, 255}));
    std::vector<unsigned char> grey = fileBytes(writePng("grey.png", 2, 1, 1, {255, 51}));
    std::vector<unsigned char> greyAlpha = fileBytes(writePng("ga.png", 2, 1, 2, {255, 128, 51, 255}));
    // 16 bits a channel, both bytes alike: the decoder keeps one of them (which one depends
    // on its version).
    const std::string pgm16 = std::string("P5 2 1 65535 ") + std::string("\xFF\xFF\x80\x80", 4);
    const std::string ppm16 = std::string("P6 2 1 65535 ") + std::string("\xFF\xFF\x00\x00\x80\x80\x00\x00\x33\x33\xFF\xFF", 12);
    std::vector<unsigned char> grey16(pgm16.begin(), pgm16.end()), rgb16(ppm16.begin(), ppm16.end());
    const float half = 128 / 255.0f, fifth = 51 / 255.0f;
    struct Case { const char* what; const std::vector<unsigned char>* file; int requested, channels; std::vector<glm::vec4> pixels; };
    const Case cases[] = {
        {"grey file, 4 components: grey in red, green and blue", &grey, 4, 1, {glm::vec4(1), glm::vec4(fifth, fifth, fifth, 1)}},
        {"grey and alpha file, 4 components", &greyAlpha, 4, 2, {glm::vec4(1, 1, 1, half), glm::vec4(fifth, fifth, fifth, 1)}},
        {"grey and alpha file, 3 components: the alpha is 1", &greyAlpha, 3, 2, {glm::vec4(1), glm::vec4(fifth, fifth, fifth, 1)}},
        {"16-bit grey PNM, 4 components", &grey16, 4, 1, {glm::vec4(1), glm::vec4(half, half, half, 1)}},
        {"16-bit RGB PNM, 4 components", &rgb16, 4, 3, {glm::vec4(1, 0, half, 1), glm::vec4(0, fifth, 1, 1)}},
        {"RGBA file, 4 components", &rgba, 4, 4, {R, B}},
        {"RGBA file, 3 components: the alpha is 1", &rgba, 3, 4, {R, glm::vec4(0, 0, 1, 1)}},
        {"RGB file, 4 components: the decoder fills alpha 255", &rgb, 4, 3, {R, glm::vec4(0, 0.2f, 1, 1)}},
        {"RGB file, 3 components", &rgb, 3, 3, {R, glm::vec4(0, 0.2f, 1, 1)}},
    };
    setImageFlip(false);
    for (const Case& c : cases) {
        int w = -1, h = -1, channels = -1;
        std::vector<glm::vec4> pixels;
        std::string problem = "stale";
        ASSERT_TRUE(decodeImage(c.file->data(), c.file->size(), c.requested, w, h, channels, pixels, problem)) << c.what;
        EXPECT_EQ(problem, "") << c.what;
        EXPECT_EQ(w, 2) << c.what;
        EXPECT_EQ(h, 1) << c.what;
        EXPECT_EQ(channels, c.channels) << c.what;
        expectPixels(pixels, c.pixels, c.what);
    }
}

// A PNM file: its header, then the samples as given.
static std::vector<unsigned char> pnm(const std::string& header, const std::vector<unsigned char>& samples) {
    std::vector<unsigned char> file(header.begin(), header.end());
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

TEST(DecodeImage, SixteenBitPnmSamplesAreBigEndianAndKeepTheirHighByte) {
    const float b9 = 0xB9 / 255.0f, one = 1 / 255.0f, fe = 0xFE / 255.0f, x33 = 0x33 / 255.0f, x80 = 0x80 / 255.0f;
    const float x7f = 0x7F / 255.0f, three = 3 / 255.0f;
    struct Case { const char* what; std::vector<unsigned char> file; int flip, w, h, channels; std::vector<glm::vec4> pixels; };
    const Case cases[] = {
        {"grey: B9 82 is 185, 00 FF is 0", pnm("P5 2 1 65535\n", {0xB9, 0x82, 0x00, 0xFF}), 0, 2, 1, 1,
         {glm::vec4(b9, b9, b9, 1), glm::vec4(0, 0, 0, 1)}},
        {"RGB: each channel its own high byte", pnm("P6\n2 1\n65535\n", {0xB9, 0x82, 0x00, 0xFF, 0x80, 0x01,
                                                                        0x01, 0x80, 0xFE, 0x01, 0x33, 0x99}),
         0, 2, 1, 3, {glm::vec4(b9, 0, x80, 1), glm::vec4(one, fe, x33, 1)}},
        {"a comment in the header", pnm("P5\n# made by hand\n1 1\n65535\n", {0x7F, 0x80}), 0, 1, 1, 1,
         {glm::vec4(x7f, x7f, x7f, 1)}},
        {"flipped: the file's bottom row first", pnm("P5 1 2 65535 ", {0xB9, 0x82, 0x01, 0xFE}), 1, 1, 2, 1,
         {glm::vec4(one, one, one, 1), glm::vec4(b9, b9, b9, 1)}},
        {"maxval 1023: the high byte, as for every depth, not rescaled", pnm("P5 1 1 1023 ", {0x03, 0xFF}), 0, 1, 1, 1,
         {glm::vec4(three, three, three, 1)}},
        {"8 bits a sample as before", pnm("P5 2 1 255 ", {0xB9, 0x82}), 0, 2, 1, 1,
         {glm::vec4(b9, b9, b9, 1), glm::vec4(0x82 / 255.0f, 0x82 / 255.0f, 0x82 / 255.0f, 1)}},
    };
    for (const Case& c : cases) {
        setImageFlip(c.flip != 0);
        int w = 0, h = 0, channels = 0;
        std::vector<glm::vec4> pixels;
        std::string problem;
        ASSERT_TRUE(decodeImage(c.file.data(), c.file.size(), 4, w, h, channels, pixels, problem)) << c.what;
        EXPECT_EQ(glm::ivec3(w, h, channels), glm::ivec3(c.w, c.h, c.channels)) << c.what;
        expectPixels(pixels, c.pixels, c.what);
    }
    setImageFlip(false);
}

TEST(DecodeImage, APnmHeaderNumberBeyondAnIntOrACutShortPictureIsRefused) {
    const std::string why = "a PNM header number beyond 2147483647";
    struct Case { const char* what; std::string header; std::string problem; };
    const Case cases[] = {
        {"the width", "P5 2147483648 1 255 ", why},
        {"the height, after a comment line", "P6 1\n# 99999999999\n22888888888888 255 ", why},
        {"the maximum value", "P5 1 1 99999999999 ", why},
        {"the largest int: refused by the pixel bound instead", "P5 2147483647 1 255 ",
         "2147483647 x 1 pixels, more than the 16777216 an image may have"},
        {"digits in a comment are no number", "P5 # 99999999999\n1 1 255 ", ""},
        // The three sample bytes 7, 7, 7 follow each header.
        {"a grey picture whose samples are all there", "P5 3 1 255 ", ""},
        {"a grey picture cut short", "P5 2 2 255 ", "a PNM picture cut short: 3 of its 4 sample bytes"},
        {"a 16-bit colour picture cut short", "P6 1 1 65535 ", "a PNM picture cut short: 3 of its 6 sample bytes"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file = pnm(c.header, {7, 7, 7});
        int w = 5, h = 5, channels = 5;
        std::vector<glm::vec4> pixels(3);
        std::string problem = "stale";
        EXPECT_EQ(decodeImage(file.data(), file.size(), 4, w, h, channels, pixels, problem), c.problem.empty()) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
}

// A PSD file of RGB colour mode, 8 bits a sample and raw planes: every sample of channel 0,
// then of channel 1, and so on.
static std::vector<unsigned char> psd(int channels, int w, int h, const std::vector<unsigned char>& planes) {
    std::vector<unsigned char> file = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, (unsigned char)channels};
    put32be(file, (uint32_t)h);
    put32be(file, (uint32_t)w);
    file.insert(file.end(), {0, 8, 0, 3});      // depth 8, RGB mode
    file.insert(file.end(), 12, 0);             // no colour table, resources, layers
    file.insert(file.end(), {0, 0});            // raw
    file.insert(file.end(), planes.begin(), planes.end());
    return file;
}

// stb removes a white matte from a PSD of four channels or more; a pixel too dark for its
// alpha would go out of range there and is refused. The others decode, opaque or not.
TEST(DecodeImage, APsdWhoseMatteRemovalGoesOutOfRangeIsRefusedUnread) {
    const std::vector<unsigned char> rgba = psd(4, 1, 1, {0, 0, 0, 128});
    ASSERT_EQ(rgba.size(), 44u) << "the 1 x 1 RGBA file whose matte removal overflows";
    const char* matte = "a PSD pixel at 0, 0 of colour 0 and alpha 128, darker than that alpha allows: the "
                              "decoder's removal of the white matte would convert it out of range";
    struct Case { const char* what; std::vector<unsigned char> file; const char* problem; std::vector<glm::vec4> pixels; };
    const Case cases[] = {
        {"RGB, 2 x 1", psd(3, 2, 1, {255, 0, 51, 102, 0, 255}), "", {glm::vec4(1, 0.2f, 0, 1), glm::vec4(0, 0.4f, 1, 1)}},
        {"RGBA of a half-transparent black", rgba, matte, {}},
        {"five channels, opaque", psd(5, 1, 1, {9, 9, 9, 255, 255}), "", {glm::vec4(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1)}},
    };
    for (const Case& c : cases) {
        int w = 5, h = 5, channels = 5;
        std::vector<glm::vec4> pixels(3);
        std::string problem = "stale";
        EXPECT_EQ(decodeImage(c.file.data(), c.file.size(), 4, w, h, channels, pixels, problem), c.pixels.size() > 0) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        expectPixels(pixels, c.pixels, c.what);
    }
}

// A BMP header of a w x h picture at 8 bits a pixel, compressed as given (1 is RLE).
static std::vector<unsigned char> bmp8(int w, int h, int compression) {
    auto le32 = [](std::vector<unsigned char>& out, uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back((unsigned char)(v >> shift));
    };
    std::vector<unsigned char> file = {'B', 'M'};
    le32(file, 54 + 1024 + 64), le32(file, 0), le32(file, 54 + 1024);
    le32(file, 40), le32(file, (uint32_t)w), le32(file, (uint32_t)h);
    file.insert(file.end(), {1, 0, 8, 0}); // one plane, 8 bits
    le32(file, (uint32_t)compression), le32(file, 64), le32(file, 0), le32(file, 0), le32(file, 256), le32(file, 0);
    file.insert(file.end(), 1024 + 64, 0); // the palette, then the pixels
    return file;
}

// Bytes the decoder cannot read give nothing, and why: its own reason after "the decoder
// fails: ".
TEST(DecodeImage, UndecodableBytesGiveNothingAndSayWhy) {
    std::vector<unsigned char> png = fileBytes(writePng("cut.png", 2, 1, 4, redAndHalfBlue));
    const std::string plainPgm = "P2\n2 1\n255\n0 255\n";
    // A chunk the decoder does not know, which it names in its reason, after the header.
    std::vector<unsigned char> oddChunk(png.begin(), png.begin() + 33);
    pngChunk(oddChunk, "A\nBC", {});
    oddChunk.insert(oddChunk.end(), png.begin() + 33, png.end());
    struct Case { const char* what; std::vector<unsigned char> bytes; std::string problem; };
    const Case cases[] = {
        {"no bytes", {}, "no bytes"},
        {"not an image", {'h', 'e', 'l', 'l', 'o'}, "the decoder fails: unknown image type"},
        {"a PNG cut after its signature", std::vector<unsigned char>(png.begin(), png.begin() + 12),
         "a PNG that ends before its IEND chunk"},
        {"a PNG cut before its IEND chunk", std::vector<unsigned char>(png.begin(), png.end() - 12),
         "a PNG that ends before its IEND chunk"},
        {"a plain-text PGM", std::vector<unsigned char>(plainPgm.begin(), plainPgm.end()),
         "the decoder fails: unknown image type"},
        {"an RLE BMP", bmp8(4, 4, 1), "the decoder fails: BMP RLE"},
        {"a chunk with a line feed in its name", oddChunk, "the decoder fails: A?BC PNG chunk not known"},
        {"a picture of no pixels, which the decoder takes", {'P', '6', ' ', '0', ' ', '2', ' ', '2', '5', '5', ' '},
         "a picture of no pixels"},
    };
    for (const Case& c : cases) {
        int w = 5, h = 5, channels = 5;
        std::vector<glm::vec4> pixels(3);
        std::string problem = "stale";
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), 4, w, h, channels, pixels, problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_EQ(w + h + channels, 0) << c.what;
        EXPECT_TRUE(pixels.empty()) << c.what;
    }
}

// Some of the decoder's failures give no reason of their own, such as image data whose
// deflate block is of the reserved type: the line says so, and never repeats the reason of
// an earlier decode or check.
TEST(DecodeImage, AReasonIsNeverLeftOverFromAnEarlierDecode) {
    const std::vector<unsigned char> good = fileBytes(writePng("good.png", 2, 1, 4, redAndHalfBlue));
    const std::vector<unsigned char> reserved = pngFile(1, 1, 8, 6, 0, {0x78, 0x01, 0x07}); // last block, type 3
    const std::vector<unsigned char> junk = {'h', 'e', 'l', 'l', 'o'};
    for (const auto* before : {&good, &junk}) {
        int w = 0, h = 0, channels = 0;
        std::vector<glm::vec4> pixels;
        std::string problem;
        decodeImage(before->data(), before->size(), 4, w, h, channels, pixels, problem);
        EXPECT_FALSE(decodeImage(reserved.data(), reserved.size(), 4, w, h, channels, pixels, problem));
        EXPECT_EQ(problem, "the decoder fails: no reason given") << (before == &good ? "after a good PNG" : "after junk");
    }
}

TEST(ImageSize, TheBoundIsOnThePixelCount) {
    struct Case { int w, h; const char* problem; };
    const Case cases[] = {
        {4096, 4096, ""},
        {4097, 4096, "4097 x 4096 pixels, more than the 16777216 an image may have"},
        {16777216, 1, ""},
        {1, 16777217, "1 x 16777217 pixels, more than the 16777216 an image may have"},
        {65536, 65536, "65536 x 65536 pixels, more than the 16777216 an image may have"},
        {0, 0, ""},
        {4096, -4096, ""}, // a top-down BMP's height, as the header reader gives it
        {11, -11599872, "11 x 11599872 pixels, more than the 16777216 an image may have"},
    };
    for (const Case& c : cases) EXPECT_EQ(imageSizeProblem(c.w, c.h), c.problem) << c.w << " x " << c.h;
}

TEST(DecodeImage, APictureBeyondTheBoundIsRefusedBeforeItsPixels) {
    // The builder makes valid files: a small picture made the same way decodes.
    std::vector<unsigned char> small = hugePng(64, 48);
    int w = 0, h = 0, channels = 0;
    std::vector<glm::vec4> pixels;
    std::string problem;
    ASSERT_TRUE(decodeImage(small.data(), small.size(), 4, w, h, channels, pixels, problem));
    EXPECT_EQ(glm::ivec3(w, h, channels), glm::ivec3(64, 48, 4));
    EXPECT_EQ(pixels.back(), glm::vec4(0));

    long before = peakMiB();
    struct Case { uint32_t w, h; const char* problem; };
    const Case cases[] = {
        {16384, 16384, "16384 x 16384 pixels, more than the 16777216 an image may have"}, // 1 GiB of bytes
        {4097, 4096, "4097 x 4096 pixels, more than the 16777216 an image may have"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file = hugePng(c.w, c.h);
        EXPECT_LT(file.size(), (size_t)c.w * c.h / 256) << "a small file";
        w = h = channels = 5;
        pixels.assign(3, glm::vec4(1));
        EXPECT_FALSE(decodeImage(file.data(), file.size(), 4, w, h, channels, pixels, problem)) << c.problem;
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(w + h + channels, 0) << c.problem;
        EXPECT_TRUE(pixels.empty()) << c.problem;
    }
    // A top-down BMP, whose height its header gives as negative, of no pixel data: the decoder
    // would make 127 million pixels of it.
    std::vector<unsigned char> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 11, 0, 0, 0,
                                      0x00, 0x00, 0x4F, 0xFF, 1, 0, 24, 0};
    bmp.resize(54);
    EXPECT_FALSE(decodeImage(bmp.data(), bmp.size(), 3, w, h, channels, pixels, problem));
    EXPECT_EQ(problem, "11 x 11599872 pixels, more than the 16777216 an image may have");
    EXPECT_LT(peakMiB() - before, 64) << "no pixel of a refused picture was decoded";
}

// What the decoder says when a file's data would take more memory than its picture may.
static bool refusedAtTheBudget(const std::string& problem, uint32_t w, uint32_t h, size_t fileSize) {
    const std::string head = "the decoder asks for more than the ";
    const std::string tail = " bytes a " + std::to_string(w) + " x " + std::to_string(h) + " picture in a file of " +
                             std::to_string(fileSize) + " bytes may take";
    return problem.size() > head.size() + tail.size() && problem.compare(0, head.size(), head) == 0 &&
           problem.compare(problem.size() - tail.size(), tail.size(), tail) == 0;
}

// The image data of a PNG inflates to rows of a filter byte and packed samples, in one pass
// or seven (interlaced). Each picture below is given exactly that, which decodes, that and
// 64 KiB more, which decodes too, and 64 MiB, which outgrows what the picture may take.
TEST(DecodeImage, PngImageDataThatInflatesFarPastItsPictureIsRefused) {
    struct Case { uint32_t w, h; int depth, color, interlace; size_t need; };
    const Case cases[] = {
        {5, 3, 8, 6, 0, 3 * 21},                   // RGBA: three rows of 1 + 20 bytes
        {5, 3, 8, 6, 1, 5 + 5 + 0 + 5 + 13 + 18 + 21}, // the seven passes; the third is empty
        {13, 7, 1, 0, 1, 2 + 2 + 2 + 4 + 4 + 8 + 9},  // 1-bit grey, rows rounded up to bytes
        {3, 2, 16, 6, 1, 9 + 0 + 0 + 9 + 0 + 9 + 25}, // 16-bit RGBA
        {4, 4, 4, 3, 0, 4 * 3},                    // 4-bit palette indices
        {300, 200, 8, 2, 0, 200 * 901},            // RGB, larger than the budget's 1 MiB for tables
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + ", " +
                                 std::to_string(c.depth) + "-bit colour type " + std::to_string(c.color) +
                                 (c.interlace ? ", interlaced" : "");
        int w = 0, h = 0, channels = 0;
        std::vector<glm::vec4> pixels;
        std::string problem;
        for (size_t extra : {(size_t)0, (size_t)65536}) {
            std::vector<unsigned char> file = pngFile(c.w, c.h, c.depth, c.color, c.interlace, zlibZeros(c.need + extra));
            EXPECT_TRUE(decodeImage(file.data(), file.size(), 4, w, h, channels, pixels, problem))
                << what << " and " << extra << " bytes to spare: " << problem;
            EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(c.w, c.h)) << what;
        }
        std::vector<unsigned char> file = pngFile(c.w, c.h, c.depth, c.color, c.interlace, zlibZeros(64 << 20));
        EXPECT_FALSE(decodeImage(file.data(), file.size(), 4, w, h, channels, pixels, problem)) << what;
        EXPECT_TRUE(refusedAtTheBudget(problem, c.w, c.h, file.size())) << what << ": " << problem;
    }
}

// A picture whose image data holds more than it needs still decodes pixel for pixel.
TEST(DecodeImage, PngImageDataWithBytesToSpareDecodesAsWithout) {
    // 3 x 2, top row red, green, blue; bottom row white, black, half-transparent grey.
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                             255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
    std::vector<unsigned char> raw;
    for (int row = 0; row < 2; row++) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + row * 12, rgba.begin() + row * 12 + 12);
    }
    const std::vector<unsigned char> exact = pngFile(3, 2, 8, 6, 0, zlibStored(raw));
    raw.insert(raw.end(), 100, 0x55);
    const std::vector<unsigned char> padded = pngFile(3, 2, 8, 6, 0, zlibStored(raw));
    std::vector<glm::vec4> want;
    for (size_t i = 0; i < rgba.size(); i += 4)
        want.emplace_back(rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f);
    for (const auto* file : {&exact, &padded}) {
        int w = 0, h = 0, channels = 0;
        std::vector<glm::vec4> pixels;
        std::string problem;
        ASSERT_TRUE(decodeImage(file->data(), file->size(), 4, w, h, channels, pixels, problem)) << problem;
        EXPECT_EQ(glm::ivec3(w, h, channels), glm::ivec3(3, 2, 4));
        expectPixels(pixels, want, file == &exact ? "exact" : "padded");
    }
}

// Small files that took gigabytes or ended the process: image data that inflates to 1 GiB
// for a 1 x 1 or a 1024 x 1024 picture, a chunk that claims 1.3 GB of a 68-byte file, and a
// 4096 x 4096 16-bit picture, for which the decoder asks 128 MiB at once, of 100 bytes. Each
// is refused with the address space capped at 96 MiB more than the process holds, so
// neither a peak nor a single allocation beyond that happened, and none ends the process.
TEST(DecodeImage, APngThatClaimsOrInflatesToGigabytesIsRefusedInLittleMemory) {
    struct Case { const char* what; uint32_t w, h; std::vector<unsigned char> file; std::string problem; };
    const Case cases[] = {
        {"1 GiB of image data", 1, 1, pngFile(1, 1, 8, 6, 0, zlibZeros((uint64_t)1 << 30)), ""},
        {"1 GiB of image data for a larger picture", 1024, 1024, pngFile(1024, 1024, 8, 6, 0, zlibZeros((uint64_t)1 << 30)), ""},
        {"a chunk past the end", 1, 1, pngOfAnOverlongChunk(), "a PNG chunk of 1300000000 bytes, past the end of the file"},
        {"128 MiB asked for at once", 4096, 4096, pngFile(4096, 4096, 16, 6, 0, zlibStored(std::vector<unsigned char>(100))),
         "the decoder fails: out of memory for 134221824 bytes"}, // a filter byte and 8 bytes a pixel a row
    };
    ASSERT_LT(cases[0].file.size(), (size_t)2 << 20) << "a small file";
    ASSERT_EQ(cases[2].file.size(), 68u);
    withAddressSpaceLimit(96, [&] {
        for (const Case& c : cases) {
            int w = 5, h = 5, channels = 5;
            std::vector<glm::vec4> pixels;
            std::string problem;
            EXPECT_FALSE(decodeImage(c.file.data(), c.file.size(), 4, w, h, channels, pixels, problem)) << c.what;
            if (c.problem.empty()) EXPECT_TRUE(refusedAtTheBudget(problem, c.w, c.h, c.file.size())) << c.what << ": " << problem;
            else EXPECT_EQ(problem, c.problem) << c.what;
            EXPECT_EQ(w + h + channels, 0) << c.what;
        }
    });
}

// The stb writer's output, gathered in memory.
static void appendTo(void* to, void* data, int n) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(to);
    bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + n);
}

// w x h pixels of n bytes whose values run differently along x and y, so a flip shows.
static std::vector<unsigned char> ramp(int w, int h, int n) {
    std::vector<unsigned char> out((size_t)w * h * n);
    for (size_t i = 0; i < out.size(); i++) {
        const size_t p = i / n, x = p % w, y = p / w;
        out[i] = (unsigned char)(x * 3 + y * 7 + (i % n) * 50);
    }
    return out;
}

// A GIF whose 1024 x 1024 screen holds one 1 x 1 image: the decoder works on the whole screen.
static std::vector<unsigned char> screenGif() {
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x04, 0x00, 0x04, 0x80, 0, 0,
                                      10, 20, 30, 200, 100, 50}; // a global table of two colours
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});   // the image at (0, 0), 1 x 1
    gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0, 0x3B});          // LZW: clear, 0, end; the trailer
    return gif;
}

// A raw 8-bit RGB PSD of the given pixels.
static std::vector<unsigned char> psdFile(int w, int h, const std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    put32be(psd, (uint32_t)h);
    put32be(psd, (uint32_t)w);
    psd.insert(psd.end(), {0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // no tables; raw
    for (int c = 0; c < 3; c++)
        for (size_t p = 0; p < (size_t)w * h; p++) psd.push_back(rgb[p * 3 + c]);
    return psd;
}

// The decoder may hold what the worst of every format needs for its picture: each picture
// below, large enough that the budget's room for tables is small beside it, decodes under
// its budget to what the decoder alone gives, byte for byte.
TEST(DecodeImage, EveryFormatDecodesWithinItsBudgetAsTheDecoderAlone) {
    const int side = 1024;
    const std::vector<unsigned char> rgb = ramp(side, side, 3), rgba = ramp(side, side, 4);
    std::vector<float> light(rgb.size());
    for (size_t i = 0; i < rgb.size(); i++) light[i] = rgb[i] / 64.0f;
    struct Case { std::string what; std::vector<unsigned char> file; };
    std::vector<Case> cases;
    auto written = [&](const char* what, const std::function<void(std::vector<unsigned char>*)>& write) {
        std::vector<unsigned char> file;
        write(&file);
        cases.push_back({what, file});
    };
    written("JPEG", [&](auto* f) { stbi_write_jpg_to_func(appendTo, f, side, side, 3, rgb.data(), 80); });
    written("JPEG of one column", [&](auto* f) { stbi_write_jpg_to_func(appendTo, f, 1, 60000, 3, rgb.data(), 80); });
    written("BMP", [&](auto* f) { stbi_write_bmp_to_func(appendTo, f, side, side, 4, rgba.data()); });
    written("TGA", [&](auto* f) { stbi_write_tga_to_func(appendTo, f, side, side, 4, rgba.data()); });
    written("HDR", [&](auto* f) { stbi_write_hdr_to_func(appendTo, f, side, side, 3, light.data()); });
    written("PNG", [&](auto* f) { stbi_write_png_to_func(appendTo, f, side, side, 4, rgba.data(), side * 4); });
    cases.push_back({"PPM", pnm("P6 1024 1024 255\n", rgb)});
    cases.push_back({"PSD", psdFile(side, side, rgb)});
    cases.push_back({"GIF", screenGif()});
    // Every kind of PNG image data, interlaced or not: zeros are a valid picture of each.
    for (int color : {0, 2, 3, 4, 6})
        for (int depth : {1, 8, 16})
            for (int interlace : {0, 1}) {
                if ((color != 0 && color != 3 && depth == 1) || (color == 3 && depth == 16)) continue;
                const int samples = color == 2 ? 3 : color == 4 ? 2 : color == 6 ? 4 : 1;
                const size_t row = 1 + ((size_t)side * samples * depth + 7) / 8;
                std::vector<unsigned char> data = zlibZeros(row * side * (interlace ? 2 : 1)); // the passes need more
                cases.push_back({"PNG, " + std::to_string(depth) + "-bit colour type " + std::to_string(color) +
                                     (interlace ? ", interlaced" : ""),
                                 pngFile(side, side, depth, color, interlace, data)});
            }
    for (const Case& c : cases) {
        int w = 0, h = 0, channels = 0;
        std::string problem;
        ImagePixels got = decodeImageBytes(c.file.data(), c.file.size(), 4, w, h, channels, problem);
        ASSERT_TRUE(got) << c.what << ": " << problem;
        int sw = 0, sh = 0, sc = 0;
        unsigned char* alone = stbi_load_from_memory(c.file.data(), (int)c.file.size(), &sw, &sh, &sc, 4);
        ASSERT_NE(alone, nullptr) << c.what;
        EXPECT_EQ(glm::ivec3(w, h, channels), glm::ivec3(sw, sh, sc)) << c.what;
        EXPECT_EQ(std::memcmp(got.get(), alone, (size_t)sw * sh * 4), 0) << c.what;
        stbi_image_free(alone);
    }
}

// A JPEG from the encoder, and a Huffman table segment listing `codes` codes (all 0).
static std::vector<unsigned char> smallJpeg() {
    std::vector<unsigned char> rgb(4 * 4 * 3, 90), out;
    stbi_write_jpg_to_func([](void* to, void* data, int n) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(to);
        bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + n);
    }, &out, 4, 4, 3, rgb.data(), 90);
    return out;
}
static std::vector<unsigned char> huffmanTable(int codes) {
    const int length = 2 + 17 + codes;
    std::vector<unsigned char> dht = {0xFF, 0xC4, (unsigned char)(length >> 8), (unsigned char)length, 0x10};
    for (int i = 0; i < 16; i++) dht.push_back((unsigned char)(i == 15 ? std::min(codes, 255) : i == 14 ? std::max(codes - 255, 0) : 0));
    dht.insert(dht.end(), (size_t)codes, 0);
    return dht;
}
static std::vector<unsigned char> spliced(std::vector<unsigned char> file, size_t at, const std::vector<unsigned char>& part) {
    file.insert(file.begin() + (long)at, part.begin(), part.end());
    return file;
}

TEST(DecodeImage, AJpegTableOfMoreThan256CodesIsRefusedUnread) {
    const std::vector<unsigned char> jpeg = smallJpeg(), many = huffmanTable(257);
    const std::string why = "a JPEG Huffman table lists more than 256 codes";
    ASSERT_EQ(std::vector<unsigned char>(jpeg.end() - 2, jpeg.end()), (std::vector<unsigned char>{0xFF, 0xD9}));
    struct Case { const char* what; std::vector<unsigned char> file; std::string problem; };
    const Case cases[] = {
        {"the encoder's own file", jpeg, ""},
        {"257 codes before the frame", spliced(jpeg, 2, many), why},
        {"256 codes", spliced(jpeg, 2, huffmanTable(256)), ""},
        {"257 codes after the scan data", spliced(jpeg, jpeg.size() - 2, many), why},
        {"257 codes after two restart intervals after the scan data",
         spliced(jpeg, jpeg.size() - 2, spliced(many, 0, {0xFF, 0xDD, 0, 4, 0, 1, 0xFF, 0xDD, 0, 4, 0, 2})), why},
        {"257 codes past the end of the image, where the decoder never reads", spliced(jpeg, jpeg.size(), many), ""},
        {"fill bytes before the start of the image", spliced(spliced(jpeg, 2, many), 0, {0xFF, 0xFF}), why},
        {"the table's bytes in a file that is no JPEG", spliced({'P', '6', ' '}, 3, many), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jpegProblem(c.file.data(), c.file.size()), c.problem) << c.what;
        if (c.problem.empty()) continue;
        int w = 5, h = 5, channels = 5;
        std::vector<glm::vec4> pixels(3);
        std::string problem;
        EXPECT_FALSE(decodeImage(c.file.data(), c.file.size(), 4, w, h, channels, pixels, problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_EQ(w + h + channels, 0) << c.what;
        EXPECT_TRUE(pixels.empty()) << c.what;
    }
    int w = 0, h = 0, channels = 0;
    std::vector<glm::vec4> pixels;
    std::string problem;
    EXPECT_TRUE(decodeImage(jpeg.data(), jpeg.size(), 3, w, h, channels, pixels, problem)) << "a sound JPEG decodes";
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(4, 4));
}

// One Huffman table segment holding several tables, each listing the given number of codes
// (all of length 16, values 0): DC table 0, AC table 0, DC table 1, and so on.
static std::vector<unsigned char> huffmanSegment(const std::vector<int>& tables) {
    std::vector<unsigned char> body;
    for (size_t t = 0; t < tables.size(); t++) {
        body.push_back((unsigned char)((t % 2) << 4 | t / 2));
        for (int i = 0; i < 16; i++) body.push_back((unsigned char)(i == 15 ? std::min(tables[t], 255) : i == 14 ? std::max(tables[t] - 255, 0) : 0));
        body.insert(body.end(), (size_t)tables[t], 0);
    }
    const size_t length = 2 + body.size();
    std::vector<unsigned char> dht = {0xFF, 0xC4, (unsigned char)(length >> 8), (unsigned char)length};
    dht.insert(dht.end(), body.begin(), body.end());
    return dht;
}

TEST(DecodeImage, EveryTableOfAJpegTableSegmentIsChecked) {
    const std::vector<unsigned char> jpeg = smallJpeg();
    const std::string why = "a JPEG Huffman table lists more than 256 codes";
    struct Case { const char* what; std::vector<int> tables; std::string problem; };
    const Case cases[] = {
        {"two sound tables", {12, 256}, ""},
        {"the second of two lists 257 codes", {12, 257}, why},
        {"the third of three lists 300 codes", {1, 2, 300}, why},
        {"the first of two lists 257 codes", {257, 3}, why},
    };
    for (const Case& c : cases) {
        // Before the encoder's own tables, which take the same numbers back for the scan.
        std::vector<unsigned char> file = spliced(jpeg, 2, huffmanSegment(c.tables));
        EXPECT_EQ(jpegProblem(file.data(), file.size()), c.problem) << c.what;
        int w = 0, h = 0, channels = 0;
        std::vector<glm::vec4> pixels;
        std::string problem;
        EXPECT_EQ(decodeImage(file.data(), file.size(), 3, w, h, channels, pixels, problem), c.problem.empty()) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_EQ(pixels.size(), c.problem.empty() ? 16u : 0u) << c.what;
    }
}

// ============================================================================
// The file bound
// ============================================================================

// A file of `size` zero bytes that takes no room on disk.
static std::string sparseFile(const std::string& name, size_t size) {
    std::string path = tempPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (!file) return path;
    EXPECT_EQ(ftruncate(fileno(file), (off_t)size), 0);
    std::fclose(file);
    return path;
}

TEST(ReadImageFile, ReadsAFileUpToTheBoundThatFitsTheLargestPicture) {
    EXPECT_EQ(maxImageFileBytes, 167772160u) << "160 MiB: 16-bit RGBA at the pixel bound, a byte a pixel, 16 MiB";
    const std::string tooBig = "more than the 167772160 bytes an image file may have";
    struct Case { const char* what; std::string path; size_t size; std::string problem; };
    const Case cases[] = {
        {"an endless device", "/dev/zero", 0, tooBig},
        {"a file one byte over", sparseFile("over.bin", maxImageFileBytes + 1), 0, tooBig},
        {"a file of a gigabyte", sparseFile("gigabyte.bin", (size_t)1 << 30), 0, tooBig},
        {"a file right at the bound", sparseFile("at.bin", maxImageFileBytes), maxImageFileBytes, ""},
        {"an empty file", sparseFile("empty.bin", 0), 0, ""},
        {"a missing file", tempPath("missing.bin"), 0, "the file cannot be opened: No such file or directory"},
        {"a folder", ::testing::TempDir(), 0, "the file cannot be read: Is a directory"},
    };
    for (const Case& c : cases) {
        std::string problem = "stale";
        EXPECT_EQ(readImageFile(c.path.c_str(), problem).size(), c.size) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
    // A /proc file says its size is 0 and is read to its real end all the same.
    std::string problem = "stale";
    std::vector<unsigned char> status = readImageFile("/proc/self/status", problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(std::string(status.begin(), status.begin() + std::min<size_t>(5, status.size())), "Name:");
    EXPECT_GT(status.size(), 200u) << "more than one line of it";
}

// A source without a size is read in blocks that are never copied while it is read, so an
// endless one is refused holding the bound and a block, not the bound and the buffer it
// grew from.
TEST(ReadImageFile, AnEndlessDeviceIsRefusedHoldingNoMoreThanTheBound) {
    withAddressSpaceLimit((maxImageFileBytes >> 20) + 32, [] {
        std::string problem;
        EXPECT_TRUE(readImageFile("/dev/zero", problem).empty());
        EXPECT_EQ(problem, "more than the 167772160 bytes an image file may have");
    });
    // Joined at the end, the blocks of a pipe give its bytes in order: 2.5 MiB of a pattern
    // that repeats every 251 bytes, so a block out of place or cut short shows.
    const std::string fifo = tempPath("pipe.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<unsigned char> sent((5u << 20) / 2);
    for (size_t i = 0; i < sent.size(); i++) sent[i] = (unsigned char)(i % 251);
    std::thread writer([&] {
        if (FILE* out = std::fopen(fifo.c_str(), "wb")) {
            std::fwrite(sent.data(), 1, sent.size(), out);
            std::fclose(out);
        }
    });
    std::string problem = "stale";
    std::vector<unsigned char> got = readImageFile(fifo.c_str(), problem);
    writer.join();
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(got == sent) << got.size() << " bytes of " << sent.size();
}

// Where the decoder's work fits but the pixels a load makes of it do not, or the file's bytes
// do not, a load gives nothing and says that memory ran out: a 4096 x 4096 grey PNG decodes
// in 32 MiB, but as RGBA floats it takes 256 MiB; a file of 150 MiB does not fit at all.
// Which allocation fails first depends on what the heap held before; none may throw.
TEST(DecodeImage, NoLoadThrowsForWantOfMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's operator new ends the process where memory runs out";
#endif
    const std::vector<unsigned char> grey = pngFile(4096, 4096, 8, 0, 0, zlibZeros(4096 * 4097));
    const std::string greyPath = tempPath("grey.png");
    std::ofstream(greyPath, std::ios::binary).write((const char*)grey.data(), (std::streamsize)grey.size());
    const std::string bigPath = sparseFile("big.bin", 150 << 20);
    const std::string outOfMemory = "out of memory for ";
    withAddressSpaceLimit(96, [&] {
        int w = 5, h = 5, channels = 5;
        std::vector<glm::vec4> pixels;
        std::string problem;
        EXPECT_FALSE(decodeImage(grey.data(), grey.size(), 4, w, h, channels, pixels, problem));
        EXPECT_NE(problem.find(outOfMemory), std::string::npos) << problem;
        EXPECT_EQ(w + h + channels, 0);
        EXPECT_TRUE(loadImagePixels(greyPath.c_str()).empty());
        {
            CaptureStdout out;
            Image image(greyPath.c_str(), false);
            EXPECT_EQ(glm::ivec2(image.width, image.height), glm::ivec2(0));
            EXPECT_EQ(out.text().rfind("Failed to load image " + greyPath + ": ", 0), 0u) << out.text();
            EXPECT_NE(out.text().find(outOfMemory), std::string::npos) << out.text();
        }
        EXPECT_TRUE(readImageFile(bigPath.c_str(), problem).empty());
        EXPECT_EQ(problem, "the file cannot be read: out of memory for 157286400 bytes");
    });
}

// ============================================================================
// Cropping, without a texture
// ============================================================================

TEST(CropPixels, TakesTheRectangleClippedToTheImage) {
    struct Case { const char* what; int x, y, w, h; glm::ivec4 clipped; std::vector<glm::vec4> pixels; };
    const Case cases[] = {
        {"inside", 1, 0, 2, 2, {1, 0, 2, 2}, {at(1, 0), at(2, 0), at(1, 1), at(2, 1)}},
        {"whole image", 0, 0, 3, 2, {0, 0, 3, 2}, grid(3, 2)},
        {"zero width", 1, 1, 0, 1, {1, 1, 0, 1}, {}},
        {"zero height", 1, 1, 2, 0, {1, 1, 2, 0}, {}},
        {"negative size", 1, 1, -2, -1, {1, 1, 0, 0}, {}},
        {"left and top outside", -1, -1, 2, 2, {0, 0, 1, 1}, {at(0, 0)}},
        {"right and bottom beyond", 2, 1, 5, 5, {2, 1, 1, 1}, {at(2, 1)}},
        {"wholly outside", 7, 0, 2, 2, {7, 0, 0, 2}, {}},
        {"edges beyond int", INT_MAX, INT_MAX, INT_MAX, INT_MAX, {INT_MAX, INT_MAX, 0, 0}, {}},
        {"huge size from the far negative", INT_MIN, 0, INT_MAX, 1, {0, 0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        std::vector<glm::vec4> got = cropPixels(grid(3, 2), 3, 2, x, y, w, h);
        EXPECT_EQ(glm::ivec4(x, y, w, h), c.clipped) << c.what;
        expectPixels(got, c.pixels, c.what);
    }
}

TEST(CropPixels, AListShorterThanItsSizeReadsTransparentPastItsEnd) {
    int x = 0, y = 0, w = 2, h = 2;
    std::vector<glm::vec4> got = cropPixels({R, B, R}, 2, 2, x, y, w, h);
    expectPixels(got, {R, B, R, glm::vec4(0)}, "short list");
}

// ============================================================================
// Image with its texture
// ============================================================================

TEST_F(FrameworkTest, PngFileGivesRgbaPixelsAndTheirTexture) {
    Image image(writePng("two.png", 2, 1, 4, redAndHalfBlue).c_str(), false);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.channels, 4);
    expectPixels(image.pixels, {R, B}, "pixels");
    ASSERT_NE(image.texture, 0u);
    EXPECT_EQ(getTextureSize(image.texture, GL_TEXTURE_2D), glm::ivec2(2, 1));
    // Only the opaque texel: the painter blends translucent colours onto its clear target.
    expectPixels({readTexturePixels(image.texture).at(0)}, {R}, "texture", 0.5f / 255.0f);
}

TEST_F(FrameworkTest, ComponentsFollowTheLowerCasePngInThePath) {
    struct Case { const char* what; std::string name; int channels; std::vector<unsigned char> bytes; std::vector<glm::vec4> pixels; };
    const Case cases[] = {
        {"RGB .png: alpha 1, channels 3", "rgb.png", 3, {255, 0, 0, 0, 0, 255}, {R, glm::vec4(0, 0, 1, 1)}},
        {".PNG in capitals is read as RGB", "caps.PNG", 4, redAndHalfBlue, {R, glm::vec4(0, 0, 1, 1)}},
        {".png in the middle of the path counts", "a.png.bin", 4, redAndHalfBlue, {R, B}},
    };
    for (const Case& c : cases) {
        std::string path = tempPath(c.name);
        ASSERT_NE(stbi_write_png(path.c_str(), 2, 1, c.channels, c.bytes.data(), 2 * c.channels), 0);
        Image image(path.c_str(), false);
        EXPECT_EQ(image.channels, c.channels) << c.what;
        expectPixels(image.pixels, c.pixels, c.what);
    }
}

TEST_F(FrameworkTest, FlipPutsTheFilesBottomRowFirst) {
    std::string path = writePng("column.png", 1, 2, 4, {255, 0, 0, 255, 0, 0, 255, 255});
    expectPixels(Image(path.c_str(), false).pixels, {R, glm::vec4(0, 0, 1, 1)}, "as stored");
    expectPixels(Image(path.c_str(), true).pixels, {glm::vec4(0, 0, 1, 1), R}, "flipped");
}

TEST_F(FrameworkTest, UnreadableFileGivesAnEmptyImageAndOneLineSayingWhy) {
    struct Case { std::string path, why; };
    const Case cases[] = {
        {tempPath("missing.png"), "the file cannot be opened: No such file or directory"},
        {writeTempFile("garbage.png", "not a picture"), "the decoder fails: unknown image type"},
    };
    for (const Case& c : cases) {
        CaptureStdout out;
        Image image(c.path.c_str(), false);
        EXPECT_EQ(out.lines(), std::vector<std::string>{"Failed to load image " + c.path + ": " + c.why});
        EXPECT_EQ(image.width + image.height + image.channels, 0) << c.path;
        EXPECT_TRUE(image.pixels.empty()) << c.path;
        EXPECT_EQ(image.texture, 0u) << c.path;
    }
}

TEST_F(FrameworkTest, EveryImageLoadRefusesAHugePictureAnOverlongJpegTableAndAPsdPixelTooDarkForItsAlphaWithOneLine) {
    std::vector<unsigned char> png = hugePng(16384, 16384), jpeg = spliced(smallJpeg(), 2, huffmanTable(300));
    std::vector<unsigned char> rgbaPsd = psd(4, 1, 1, {0, 0, 0, 128});
    struct Case { std::string path, why; };
    const Case cases[] = {
        {writeTempFile("huge.png", std::string(png.begin(), png.end())),
         ": 16384 x 16384 pixels, more than the 16777216 an image may have"},
        {writeTempFile("tables.jpg", std::string(jpeg.begin(), jpeg.end())), ": a JPEG Huffman table lists more than 256 codes"},
        {writeTempFile("matte.psd", std::string(rgbaPsd.begin(), rgbaPsd.end())),
         ": a PSD pixel at 0, 0 of colour 0 and alpha 128, darker than that alpha allows: the decoder's removal of "
         "the white matte would convert it out of range"},
    };
    long before = peakMiB();
    for (const Case& c : cases) {
        const std::string& path = c.path;
        {
            CaptureStdout out;
            Image image(path.c_str(), false);
            EXPECT_EQ(out.lines(), std::vector<std::string>{"Failed to load image " + path + c.why});
            EXPECT_EQ(image.width + image.height + image.channels, 0) << path;
            EXPECT_TRUE(image.pixels.empty()) << path;
            EXPECT_EQ(image.texture, 0u) << path;
        }
        {
            CaptureStdout out;
            GLuint texture = loadTexture(path.c_str(), GL_LINEAR, GL_REPEAT, false);
            EXPECT_EQ(out.lines(), (std::vector<std::string>{"Failed to load texture " + path + c.why,
                                                             "Loaded texture " + path + " " + std::to_string(texture)}));
            EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(0, 0)) << path << ": a texture without an image";
        }
        {
            CaptureStdout out;
            loadCubemap(std::vector<std::string>(6, path), false);
            EXPECT_EQ(out.lines(), std::vector<std::string>(6, "Cubemap texture failed to load at path: " + path + c.why));
        }
        {
            CaptureStdout out;
            EXPECT_TRUE(loadImagePixels(path.c_str()).empty()) << path;
            EXPECT_EQ(out.text(), "") << path;
        }
    }
    EXPECT_LT(peakMiB() - before, 64) << "no pixel of a refused picture was decoded";
}

TEST_F(FrameworkTest, AnImageOfAnEndlessDeviceIsRefusedAtTheFileBound) {
    long before = peakMiB();
    CaptureStdout out;
    Image image("/dev/zero", false);
    EXPECT_EQ(out.lines(), std::vector<std::string>{
                               "Failed to load image /dev/zero: more than the 167772160 bytes an image file may have"});
    EXPECT_EQ(image.width + image.height + image.channels, 0);
    EXPECT_EQ(image.texture, 0u);
    EXPECT_LT(peakMiB() - before, 512) << "the bound, not a gigabyte, was read";
}

TEST_F(FrameworkTest, SixteenBitPnmFilesLoadTheirHighBytesThroughEveryLoad) {
    // 2 x 1: the samples B9 82 and 01 FE, whose high bytes are 185 and 1.
    const std::vector<unsigned char> file = pnm("P5 2 1 65535 ", {0xB9, 0x82, 0x01, 0xFE});
    const std::string path = writeTempFile("deep.pgm", std::string(file.begin(), file.end()));
    const glm::vec4 b9(185 / 255.0f, 185 / 255.0f, 185 / 255.0f, 1), one(1 / 255.0f, 1 / 255.0f, 1 / 255.0f, 1);
    Image image(path.c_str(), false);
    expectPixels(image.pixels, {b9, one}, "Image");
    expectPixels(loadImagePixels(path.c_str()), {b9, one}, "loadImagePixels");
    CaptureStdout out;
    GLuint texture = loadTexture(path.c_str(), GL_NEAREST, GL_REPEAT, false);
    EXPECT_EQ(readTexturePixels255(texture), (std::vector<glm::ivec3>{glm::ivec3(185), glm::ivec3(1)})) << "loadTexture";
}

TEST_F(FrameworkTest, PixelListConstructorKeepsTheValuesAndPaints) {
    Image image(grid(3, 2), 3, 2, 7);
    EXPECT_EQ(glm::ivec3(image.width, image.height, image.channels), glm::ivec3(3, 2, 7));
    expectPixels(image.pixels, grid(3, 2), "pixels");
    expectTexture(image.texture, grid(3, 2), "texture, row 0 at the bottom");
}

TEST_F(FrameworkTest, CropReplacesTheImageAndCroppedLeavesItAlone) {
    const std::vector<glm::vec4> part = {at(1, 0), at(2, 0), at(1, 1), at(2, 1)};
    Image source(grid(3, 2), 3, 2, 3); // 3 channels: both keep the image's own count
    GLuint before = source.texture;

    Image copy = source.cropped(1, 0, 2, 2);
    EXPECT_EQ(glm::ivec3(copy.width, copy.height, copy.channels), glm::ivec3(2, 2, 3));
    expectPixels(copy.pixels, part, "cropped");
    expectTexture(copy.texture, part, "cropped texture");
    EXPECT_EQ(glm::ivec2(source.width, source.height), glm::ivec2(3, 2));
    EXPECT_EQ(source.texture, before);

    source.crop(1, 0, 2, 2);
    EXPECT_EQ(glm::ivec3(source.width, source.height, source.channels), glm::ivec3(2, 2, 3));
    expectPixels(source.pixels, part, "crop");
    EXPECT_NE(source.texture, before);
    EXPECT_TRUE(glIsTexture(before)) << "the old texture is not deleted";
    expectTexture(source.texture, part, "crop texture");
}

TEST_F(FrameworkTest, EmptyAndOutsideCropsGiveTextureZeroAndClippedOnesFit) {
    struct Case { const char* what; int x, y, w, h; glm::ivec2 size; };
    const Case cases[] = {
        {"zero width", 0, 0, 0, 2, {0, 2}}, {"zero height", 0, 0, 3, 0, {3, 0}},
        {"wholly outside", 5, 5, 2, 2, {0, 0}}, {"hanging over the corner", 2, 1, 4, 4, {1, 1}},
    };
    for (const Case& c : cases) {
        Image source(grid(3, 2), 3, 2, 4);
        Image copy = source.cropped(c.x, c.y, c.w, c.h);
        source.crop(c.x, c.y, c.w, c.h);
        for (const Image* image : {&source, &copy}) {
            EXPECT_EQ(glm::ivec2(image->width, image->height), c.size) << c.what;
            EXPECT_EQ(image->pixels.size(), (size_t)c.size.x * c.size.y) << c.what;
            EXPECT_EQ(image->texture != 0, c.size.x * c.size.y > 0) << c.what;
        }
    }
}
