// Image: decoding into float pixels (".png" in the path means RGBA), cropping with the
// rectangle clipped to the picture, and the texture painted from the pixels.
#include "harness.h"
#include "image.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <climits>
#include <unistd.h>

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

// ============================================================================
// Decoding, without a texture
// ============================================================================

TEST(DecodeImage, ConvertsBytesToFloatsWithTheRequestedComponents) {
    std::vector<unsigned char> rgba = fileBytes(writePng("rb.png", 2, 1, 4, redAndHalfBlue));
    std::vector<unsigned char> rgb = fileBytes(writePng("rgb.png", 2, 1, 3, {255, 0, 0, 0, 51, 255}));
    struct Case { const char* what; const std::vector<unsigned char>* file; int requested, channels; std::vector<glm::vec4> pixels; };
    const Case cases[] = {
        {"RGBA file, 4 components", &rgba, 4, 4, {R, B}},
        {"RGBA file, 3 components: the alpha is 1", &rgba, 3, 4, {R, glm::vec4(0, 0, 1, 1)}},
        {"RGB file, 4 components: the decoder fills alpha 255", &rgb, 4, 3, {R, glm::vec4(0, 0.2f, 1, 1)}},
        {"RGB file, 3 components", &rgb, 3, 3, {R, glm::vec4(0, 0.2f, 1, 1)}},
    };
    stbi_set_flip_vertically_on_load(0);
    for (const Case& c : cases) {
        int w = -1, h = -1, channels = -1;
        std::vector<glm::vec4> pixels;
        ASSERT_TRUE(decodeImage(c.file->data(), c.file->size(), c.requested, w, h, channels, pixels)) << c.what;
        EXPECT_EQ(w, 2) << c.what;
        EXPECT_EQ(h, 1) << c.what;
        EXPECT_EQ(channels, c.channels) << c.what;
        expectPixels(pixels, c.pixels, c.what);
    }
}

TEST(DecodeImage, UndecodableBytesGiveNothing) {
    std::vector<unsigned char> png = fileBytes(writePng("cut.png", 2, 1, 4, redAndHalfBlue));
    struct Case { const char* what; std::vector<unsigned char> bytes; };
    const Case cases[] = {
        {"no bytes", {}},
        {"not an image", {'h', 'e', 'l', 'l', 'o'}},
        {"a PNG cut after its signature", std::vector<unsigned char>(png.begin(), png.begin() + 12)},
    };
    for (const Case& c : cases) {
        int w = 5, h = 5, channels = 5;
        std::vector<glm::vec4> pixels(3);
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), 4, w, h, channels, pixels)) << c.what;
        EXPECT_EQ(w + h + channels, 0) << c.what;
        EXPECT_TRUE(pixels.empty()) << c.what;
    }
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

TEST_F(FrameworkTest, UnreadableFileGivesAnEmptyImageAndOneLine) {
    std::string missing = tempPath("missing.png"), garbage = writeTempFile("garbage.png", "not a picture");
    for (const std::string& path : {missing, garbage}) {
        CaptureStdout out;
        Image image(path.c_str(), false);
        EXPECT_EQ(out.lines(), std::vector<std::string>{"Failed to load image " + path});
        EXPECT_EQ(image.width + image.height + image.channels, 0) << path;
        EXPECT_TRUE(image.pixels.empty()) << path;
        EXPECT_EQ(image.texture, 0u) << path;
    }
}

TEST_F(FrameworkTest, PixelListConstructorKeepsTheValuesAndPaints) {
    Image image(grid(3, 2), 3, 2, 7);
    EXPECT_EQ(glm::ivec3(image.width, image.height, image.channels), glm::ivec3(3, 2, 7));
    expectPixels(image.pixels, grid(3, 2), "pixels");
    expectTexture(image.texture, grid(3, 2), "texture, row 0 at the bottom");
}

TEST_F(FrameworkTest, CropReplacesTheImageAndCroppedLeavesItAlone) {
    const std::vector<glm::vec4> part = {at(1, 0), at(2, 0), at(1, 1), at(2, 1)};
    Image source(grid(3, 2), 3, 2, 4);
    GLuint before = source.texture;

    Image copy = source.cropped(1, 0, 2, 2);
    EXPECT_EQ(glm::ivec3(copy.width, copy.height, copy.channels), glm::ivec3(2, 2, 4));
    expectPixels(copy.pixels, part, "cropped");
    expectTexture(copy.texture, part, "cropped texture");
    EXPECT_EQ(glm::ivec2(source.width, source.height), glm::ivec2(3, 2));
    EXPECT_EQ(source.texture, before);

    source.crop(1, 0, 2, 2);
    EXPECT_EQ(glm::ivec3(source.width, source.height, source.channels), glm::ivec3(2, 2, 4));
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
