// Painting new RGBA textures off-screen with the colour-texture program: solid fills,
// colour lists (one quad per texel), padded copies and soft-dot splats.
#pragma once
#include "gl.h"
#include <glm/glm.hpp>
#include <vector>

extern GLuint colorsTextureProgram; // built lazily, outside the resource cache
extern GLuint colorsTextureVao;     // the unit quad's vertex array
extern GLuint colorsTextureVbo;     // the unit quad: 4 vertices (x, y, u, v)
extern GLuint splatKernelTexture;   // 3x3, only the centre texel non-zero

GLuint solidColorTexture(glm::vec4 color, int width, int height);
GLuint textureFromColors(std::vector<glm::vec4> colors, int width, int height, GLint filter);
GLuint textureFromPixels255(std::vector<glm::ivec3> pixels, int width, int height, GLint filter);
GLuint padTexture(GLuint texture, unsigned padX, unsigned padY);
GLuint splatTextureFromColors(std::vector<glm::vec4> colors, int width, int height, int padX, int padY);
GLuint splatTexture(GLuint texture);
GLuint splatTextureTinted(GLuint texture);
