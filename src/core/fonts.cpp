// TrueType fonts rasterised once into one padded RGBA texture per character code, the two
// font tables keyed by the caller's font name, and text measurement.
#include "fonts.h"
#include FT_BITMAP_H
#include "drawstate.h"
#include "gl.h"
#include "painters.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

std::map<std::string, std::map<char, vornak::world::Character>> fonts;
std::map<std::string, int> fontSizes;
FT_Library freeTypeLibrary = nullptr;

void initFreeType() {
    if (FT_Init_FreeType(&freeTypeLibrary)) {
        std::cout << "ERROR::FREETYPE: Could not init FreeType Library" << std::endl;
    }
}

// A single-channel texture of the rendered coverage bitmap. Rows are copied out tightly when
// FreeType pads or flips them, and bitmaps that are not 8-bit grey (a font's embedded
// one-bit bitmaps) are converted first, so the upload never reads past the bitmap.
static GLuint coverageTexture(const FT_Bitmap& rendered) {
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const FT_Bitmap* bitmap = &rendered;
    if (rendered.pixel_mode != FT_PIXEL_MODE_GRAY && rendered.buffer) {
        if (FT_Bitmap_Convert(freeTypeLibrary, &rendered, &converted, 1) == 0) {
            // Converted levels run 0 to num_grays - 1; stretch them to full coverage.
            unsigned levels = converted.num_grays > 1 ? converted.num_grays - 1 : 1;
            size_t bytes = (size_t)converted.rows * (size_t)std::abs(converted.pitch);
            for (size_t i = 0; i < bytes; i++) converted.buffer[i] = (unsigned char)(converted.buffer[i] * 255u / levels);
            bitmap = &converted;
        }
    }
    unsigned width = bitmap->width, rows = bitmap->rows;
    const unsigned char* pixels = bitmap->buffer;
    std::vector<unsigned char> tight;
    if (pixels && bitmap->pitch != (int)width) {
        tight.assign((size_t)width * rows, 0);
        unsigned stride = (unsigned)std::abs(bitmap->pitch);
        unsigned copied = std::min(width, stride);
        for (unsigned y = 0; y < rows; y++) {
            // A negative pitch stores the rows bottom-up; keep the top row first like the rest.
            unsigned from = bitmap->pitch < 0 ? rows - 1 - y : y;
            const unsigned char* row = pixels + (size_t)from * stride;
            std::copy(row, row + copied, tight.begin() + (size_t)y * width);
        }
        pixels = tight.data();
    }
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY && bitmap == &rendered && pixels) {
        tight.assign((size_t)width * rows, 0); // a format we cannot read: a blank glyph
        pixels = tight.data();
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, (GLsizei)width, (GLsizei)rows, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    FT_Bitmap_Done(freeTypeLibrary, &converted);
    return texture;
}

// FreeType's own words for an error, from the table its header spells out.
static const char* freeTypeMessage(FT_Error error) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
    static const struct {
        int code;
        const char* message;
    } messages[] =
#include FT_ERRORS_H
    for (const auto& m : messages)
        if (m.code == error && m.message) return m.message;
    return "unknown error";
}

// Why a font file did not load: the system's reason when it cannot be opened or read (the
// library calls that "cannot open resource", or a folder an "unknown file format"), else
// the font library's.
static std::string fontFileProblem(const char* path, FT_Error error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return std::string("the file cannot be opened: ") + std::strerror(errno);
    if (std::fgetc(file.get()) == EOF && std::ferror(file.get()))
        return std::string("the file cannot be read: ") + std::strerror(errno);
    return std::string("the font library cannot read it: ") + freeTypeMessage(error);
}

void loadFont(const char* path, std::string name, int pixelSize, unsigned char count) {
    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Face(freeTypeLibrary, path, 0, &face)) {
        std::cout << "Failed to load font " << name << std::endl;
        std::cout << "Failed to load font file " << path << ": " << fontFileProblem(path, error) << std::endl;
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixelSize);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // glyph rows are tightly packed; later uploads rely on it too
    fontSizes.insert({name, pixelSize});

    unsigned failed = 0;
    std::map<char, vornak::world::Character> glyphs;
    for (unsigned char c = 0; c < count; c++) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) {
            failed++;
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        GLuint coverage = coverageTexture(slot->bitmap);
        GLuint padded = padTexture(coverage, 1, 1);
        glyphs[(char)c] = vornak::world::Character{
            padded,
            glm::ivec2((int)slot->bitmap.width + 2, (int)slot->bitmap.rows + 2),
            glm::ivec2(slot->bitmap_left - 1, slot->bitmap_top - 1),
            glm::ivec2((int)slot->advance.x, (int)slot->advance.y),
        };
    }
    if (failed != 0) std::cout << "ERROR::FREETYPE: Failed to load " << failed << " GLyph(s)" << std::endl;
    fonts.insert({name, std::move(glyphs)});
    FT_Done_Face(face);
    std::cout << "Loaded font " << path << "(" << name << ") with " << (int)count << " glyphs" << std::endl;
}

glm::vec2 measureText(const std::string& text, const char* font, float charSpacing, float lineSpacing) {
    float width = 0, height = 0;
    if (text.empty()) return glm::vec2(0, (float)fontSizes[font]);
    // Lookups register what they miss: an unknown font gets an empty table, an unknown
    // character a default record that adds only the spacing.
    std::map<char, vornak::world::Character>& glyphs = fonts[font];
    for (char c : text) {
        vornak::world::Character g = glyphs[c];
        if (currentMonospace) g = glyphs['m'];
        width += (float)g.advance.x / 64.0f + charSpacing;
        if (g.advance.y > 0) height += (float)(g.advance.y >> 6) + lineSpacing;
    }
    return glm::vec2(width, (float)fontSizes[font] + height);
}
