// TrueType fonts rasterised once into one padded texture per character, and text measurement.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glm/glm.hpp>
#include <map>
#include <string>

namespace vornak::world {
struct Character {
    unsigned int texture = 0; // padded RGBA glyph texture
    glm::ivec2 size{0};       // padded bitmap size (width + 2, rows + 2)
    glm::ivec2 bearing{0};    // (left - 1, top - 1), y up from the baseline
    glm::ivec2 advance{0};    // as FreeType reports it, 1/64 pixel
};
}

extern std::map<std::string, std::map<char, vornak::world::Character>> fonts; // name -> glyphs
extern std::map<std::string, int> fontSizes;                                // name -> pixel size
extern FT_Library freeTypeLibrary;

void initFreeType();
void loadFont(const char* path, std::string name, int pixelSize, unsigned char count);
glm::vec2 measureText(const std::string& text, const char* font, float charSpacing, float lineSpacing);
