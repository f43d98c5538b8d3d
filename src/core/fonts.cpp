// Font rasterising and text measurement.
#include "fonts.h"

std::map<std::string, std::map<char, vornak::world::Character>> fonts;
std::map<std::string, int> fontSizes;
FT_Library freeTypeLibrary = nullptr;

void initFreeType() {}
