// The framework: start-up, the frame bracket, the GL error check and the draw calls.
// Including this header brings in every framework module.
#pragma once
#include "builtins.h"
#include "camera.h"
#include "drawstate.h"
#include "fonts.h"
#include "gl.h"
#include "painters.h"
#include "resources.h"
#include "uniforms.h"
#include "vornakmodes.h"
#include "window.h"
#include <glm/glm.hpp>
#include <string>
#include <vector>

extern bool initialized; // set as the last step of init

void init(std::string title, int width, int height);
void beginFrame();
void endFrame();
bool isInitialized();
void checkGLError(const char* file, int line);

// ---- draw calls ----
int prepareDraw(GLuint texture, glm::vec4 color, float layer, int count);
void draw(GLuint texture, glm::vec4 color, float layer, int count);
void drawInstanced(std::vector<glm::mat4> instances, GLuint texture, glm::vec4 color, float layer, int count);
void drawText(const std::string& text, const char* font, GLuint texture, glm::vec4 color, float layer,
              int count, float unused, float lineGap);
void drawGlyphs(const std::string& text, const char* font, GLuint texture, glm::vec4 color, float layer,
                int count, float unused, float lineGap);
// One glyph: the quad of currentVAO placed by `model`, the glyph's coverage on unit 2, drawn
// with the program prepareDraw has set up. For text placed glyph by glyph.
void drawGlyph(const vornak::world::Character& glyph, const glm::mat4& model, int count);
void unbindTextures(unsigned n);
std::string flattenNewlines(std::string text);
