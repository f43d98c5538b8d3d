// The framework's lifecycle: start-up in its fixed order, the frame bracket, the GL error
// check; the draw calls live below.
#include "vornak.h"
#include <iostream>

// Set only as the last step of init, so it stays false when window creation fails.
bool initialized = false;

// ============================================================================
// Start-up and frame loop
// ============================================================================

void init(std::string title, int width, int height) {
    // A failed window ends start-up before any GL call is made.
    if (createWindow(std::move(title), width, height) == -1) return;
    // Each step is followed by a check, so a printed error carries the line of the step that
    // raised it.
    checkGLError(__FILE__, __LINE__);
    setupPostProcessing();
    checkGLError(__FILE__, __LINE__);
    initBuiltinResources();
    checkGLError(__FILE__, __LINE__);
    initFreeType();
    checkGLError(__FILE__, __LINE__);
    resetDrawState();
    checkGLError(__FILE__, __LINE__);
    // Depth test, back-face culling, blending by source alpha and multisampling are switched on
    // once here; later code assumes them.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_MULTISAMPLE);
    initialized = true;
}

void beginFrame() {
    updateKeys();
    updateTiming();
    if (postProcessing) beginPostProcessing();
}

void endFrame() {
    presentFrame();
    resetDrawState();
    // The draw state is reset every frame, so settings made in one frame do not carry into the
    // next.
    if (postProcessing) applyPostProcessing();
}

bool isInitialized() { return initialized; }

void checkGLError(const char* file, int line) {
    // GL can hold several error flags at once, so it is read until it reports none; each one
    // prints on its own line, and a code not listed prints with an empty name.
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        const char* name = "";
        switch (code) {
        case 0x0500: name = "INVALID_ENUM"; break;
        case 0x0501: name = "INVALID_VALUE"; break;
        case 0x0502: name = "INVALID_OPERATION"; break;
        case 0x0505: name = "OUT_OF_MEMORY"; break;
        case 0x0506: name = "INVALID_FRAMEBUFFER_OPERATION"; break;
        case 0xFFFFFFFF: name = "INVALID_INDEX"; break;
        }
        std::cout << name << " | " << file << " (" << line << ")" << std::endl;
    }
}

// ============================================================================
// Draw calls
// ============================================================================

#include <glm/gtc/matrix_transform.hpp>
#include <utility>

// Every draw turns the whole draw state into uniforms on currentShader, in one fixed order,
// then the override maps in key order (the map keys are handed over as they are stored, so
// a draw builds no strings). Units 0-5 are the fixed samplers, 6 and up the texture map.

// Index count of the built-in meshes; any other vertex array has no default.
static int defaultIndexCount() {
    // Two, twelve and twenty triangles of three indices each.
    if (currentVAO == quadVAO) return 6;
    if (currentVAO == cubeVAO) return 36;
    if (currentVAO == icosahedronVAO) return 60;
    return 0;
}

// The camera basis in front of the model's own rotation and scale, keeping its translation.
static glm::mat4 billboardModel(const glm::mat4& m) {
    // Columns are the camera's right, up and front; local keeps the model's rotation and scale
    // without its translation. With m translated to (5,0,0), basis*local leaves column 3 at
    // (0,0,0,1), so the result still sits at (5,0,0).
    glm::mat4 basis(glm::vec4(camera.right, 0), glm::vec4(camera.up, 0), glm::vec4(camera.front, 0),
                    glm::vec4(0, 0, 0, 1));
    glm::mat4 local = m;
    local[3] = glm::vec4(0, 0, 0, 1);
    glm::mat4 translation(1.0f);
    translation[3] = m[3];
    return translation * basis * local;
}

// The size of one window pixel relative to the quad's (-1,-1)..(1,1) extent on screen.
static glm::vec2 pixelSize(const glm::mat4& p, const glm::mat4& v, const glm::mat4& m, float w, float h) {
    glm::vec2 a, b;
    // In UI mode the corners are projected with w = 0, so the ortho's translation drops out;
    // otherwise each corner is divided by the w of the same corner at z = 0.
    if (currentUiMode) {
        glm::vec2 ma = glm::vec2(m * glm::vec4(1, 1, 1, 1));
        glm::vec2 mb = glm::vec2(m * glm::vec4(-1, -1, -1, 1));
        a = glm::vec2(p * glm::vec4(ma, 0, 0));
        b = glm::vec2(p * glm::vec4(mb, 0, 0));
    } else {
        glm::mat4 vm = v * m;
        a = glm::vec2(p * glm::vec4(glm::vec2(vm * glm::vec4(1, 1, 1, 1)), 0, 1)) /
            (p * glm::vec4(glm::vec3(vm * glm::vec4(1, 1, 0, 1)), 1)).w;
        b = glm::vec2(p * glm::vec4(glm::vec2(vm * glm::vec4(-1, -1, -1, 1)), 0, 1)) /
            (p * glm::vec4(glm::vec3(vm * glm::vec4(-1, -1, 0, 1)), 1)).w;
    }
    // A quad 100 pixels wide on an 800-wide screen gives d.x = 0.25, and 400 * 0.25 = 100 pixels,
    // so the x result is currentPixelScale / 100.
    glm::vec2 d = glm::abs(a - b);
    return glm::vec2(currentPixelScale) / (glm::vec2(w / 2, h / 2) * d);
}

// Returns the number of texture units it bound, 6 plus the texture map's size, which the callers
// pass to unbindTextures. The override maps are set after the built-in uniforms, so an entry with
// a built-in's name wins.
int prepareDraw(GLuint texture, glm::vec4 color, float layer, int) {
    const GLuint s = currentShader;
    glUseProgram(s);
    const glm::mat4 view = camera.viewMatrix();
    setUniformMat4(s, "view", view);
    setUniformBool(s, "ui", currentUiMode);

    // Clamping writes back to the globals and keeps w / h and pixelSize from dividing by zero.
    if (screenWidth < 1) screenWidth = 1;
    if (screenHeight < 1) screenHeight = 1;
    const float w = (float)screenWidth, h = (float)screenHeight;

    glm::mat4 projection;
    if (currentUiMode) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // UI coordinates are viewport pixels with y growing downward; flipX and flipY swap edges
        // to mirror.
        float left = 0, right = (float)viewport[2], bottom = (float)viewport[3], top = 0;
        if (flipX) std::swap(left, right);
        if (flipY) std::swap(bottom, top);
        projection = glm::ortho(left, right, bottom, top, -1.0f, 1.0f);
    } else {
        projection = glm::perspective(glm::radians(camera.fov), w / h, nearPlane, farPlane);
    }
    setUniformMat4(s, "ortho", projection);

    glm::mat4 model = currentParent * currentTransform;
    if (billboard && !currentUiMode) model = billboardModel(model);
    setUniformMat4(s, "model", model);
    setUniformFloat(s, "layer", layer);
    // A zero texture means a flat colour draw from inCol.
    setUniformBool(s, "useCol", texture == 0);
    setUniformVec4(s, "inCol", color);
    setUniformVec4(s, "colMult", currentColMult);
    setUniformVec4(s, "colAdd", currentColAdd);
    setUniformBool(s, "useMask", currentMaskTexture != 0);
    setUniformBool(s, "isGlyph", currentDrawMode == 1);
    setUniformBool(s, "useAddTexture", currentAddTexture != 0);
    setUniformBool(s, "useMultTexture", currentMultTexture != 0);
    setUniformFloat(s, "glyphClip", currentGlyphClip);
    setUniformFloat(s, "softEdge", currentSoftEdge);
    setUniformVec2(s, "screen", glm::vec2(w, h));
    // Without antiAlias, "pixel" keeps whatever value was last set on this program.
    if (currentAntiAlias) setUniformVec2(s, "pixel", pixelSize(projection, view, model, w, h));
    setUniformBool(s, "alphaTest", currentAlphaTest);
    setUniformBool(s, "antiAlias", currentAntiAlias);
    setUniformMat4(s, "uvTransform", currentUvTransform);
    setUniformInt(s, "diffuse", 0);
    setUniformInt(s, "mask", 1);
    setUniformInt(s, "distance", 2);
    setUniformInt(s, "nearestMask", 3);
    setUniformInt(s, "addTex", 4);
    setUniformInt(s, "multTex", 5);

    // Map textures take units from 6 in key order: two entries use 6 and 7, and 8 is returned.
    int unit = 6;
    for (const auto& [name, tex] : currentTextureUniforms) {
        setUniformInt(s, name.c_str(), unit);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, tex);
        ++unit;
    }
    for (const auto& [name, value] : currentFloatUniforms) setUniformFloat(s, name.c_str(), value);
    for (const auto& [name, value] : currentVec4Uniforms) setUniformVec4(s, name.c_str(), value);
    for (const auto& [name, value] : currentVec3Uniforms) setUniformVec3(s, name.c_str(), value);
    for (const auto& [name, value] : currentMat4Uniforms) setUniformMat4(s, name.c_str(), value);

    // Bound after the map loop; a zero entry leaves its unit unbound.
    const GLuint fixedUnits[6] = {texture, currentMaskTexture, currentDistanceTexture,
                                  nearestMaskTexture, currentAddTexture, currentMultTexture};
    for (int i = 0; i < 6; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, fixedUnits[i]);
    }
    return unit;
}

void draw(GLuint texture, glm::vec4 color, float layer, int count) {
    int n = prepareDraw(texture, color, layer, count);
    // Only the built-in meshes have a default; any other vertex array with count 0, and any
    // negative count, draws nothing.
    if (count == 0) count = defaultIndexCount();
    glBindVertexArray(currentVAO);
    if (count > 0) glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    // Unbinds every unit from 0 up, covering the fixed samplers and the map.
    unbindTextures((unsigned)n);
    if (autoReset) resetDrawState();
}

void drawInstanced(std::vector<glm::mat4> instances, GLuint texture, glm::vec4 color, float layer, int count) {
    int n = prepareDraw(texture, color, layer, count);
    // Here count is not defaulted, so 0 draws nothing; only the size of instances reaches GL.
    setUniformMat4(currentShader, "parent", currentParent * currentTransform);
    glBindVertexArray(currentVAO);
    if (count > 0 && !instances.empty())
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, (GLsizei)instances.size());
    unbindTextures((unsigned)n);
    if (autoReset) resetDrawState();
}

void drawText(const std::string& text, const char* font, GLuint texture, glm::vec4 color, float layer,
              int count, float unused, float lineGap) {
    // Defaulted before prepareDraw, unlike draw, and handed on to every glyph.
    if (count == 0) count = defaultIndexCount();
    int n = prepareDraw(texture, color, layer, count);
    // Cleared afterwards, so later draws with this program see it false.
    setUniformBool(currentShader, "textAnaglyph", true);
    drawGlyphs(flattenNewlines(text), font, texture, color, layer, count, unused, lineGap);
    setUniformBool(currentShader, "textAnaglyph", false);
    unbindTextures((unsigned)n);
    if (autoReset) resetDrawState();
}

// The box drawGlyphs fits into the current transform, keeping its aspect: the text's measure
// padded by 10 pixels, and by 30% of the font size below the line.
static glm::vec2 textBox(const std::string& text, const char* font) {
    // A measure of (200, 32) at font size 40 gives a box of (210, 54).
    const glm::vec2 size = measureText(text, font, 0, 0);
    return glm::vec2(size.x + 10, (float)((double)size.y + (fontSizes[font] * 0.3 + 10)));
}

void drawGlyph(const vornak::world::Character& glyph, const glm::mat4& model, int count) {
    setUniformMat4(currentShader, "model", model);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, glyph.texture);
    glBindVertexArray(currentVAO);
    if (count > 0) glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

void drawGlyphs(const std::string& text, const char* font, GLuint, glm::vec4, float, int count, float,
                float lineGap) {
    const std::string fontName(font);
    // std::map::operator[] inserts size 0 for a font not yet known.
    const int fs = fontSizes[fontName];
    if (text.empty()) return; // nothing to lay out, and no glyph table to register
    std::map<char, vornak::world::Character>& glyphs = fonts[fontName];

    const glm::vec2 box = textBox(text, font);
    const float bw = box.x, bh = box.y;

    // Fit the box into the transform, keeping its aspect.
    glm::mat4 fit = currentTransform;
    // Height first follows width by the box's aspect; a box of 210 x 54 on a unit transform gives
    // 0.257. Only when that passes the transform's height is height kept and width derived
    // instead.
    fit[1][1] = (bh / bw) * fit[0][0];
    if (fit[1][1] > currentTransform[1][1]) {
        fit[1][1] = currentTransform[1][1];
        fit[0][0] = (bw / bh) * fit[1][1];
    }
    const glm::mat4 parentFit = currentParent * fit;
    // The vertical offset that centres the line in the box, leaving out the padding and the 30%
    // below the line.
    const double baseline = ((double)(bh - 10) - fs * 0.3) / 2;

    float px = 0, py = 0;
    for (char c : text) {
        // A character missing from the table is inserted with default metrics.
        const vornak::world::Character* g = &glyphs[c];
        glm::vec2 cell(g->size);
        // Monospace takes the cell and the advance from 'm', but each glyph keeps its own drawn
        // size.
        if (currentMonospace) cell = glm::vec2(glyphs['m'].size);
        // The pen position plus half a cell maps to -1..1 across the box width without its
        // 10-pixel padding.
        const float x = (g->bearing.x + px + cell.x / 2) * 2 / (bw - 10) - 1;
        const float q = py - g->bearing.y + g->size.y / 2;
        const float y = (float)(((double)q + baseline) * 2 / bh);
        const glm::mat4 t = modelMatrix(glm::vec3(x, y, 0), glm::vec3(g->size.x / bw, g->size.y / bh, 0), 0, 0, 0,
                                        glm::mat4(1.0f));
        drawGlyph(*g, parentFit * t, count);
        if (currentMonospace) g = &glyphs['m'];
        // Advances are in 64ths of a pixel; x keeps the fraction, while y is shifted down to whole
        // pixels.
        px += g->advance.x / 64.0f;
        // The pen moves down only on a positive vertical advance, with lineGap added.
        if (g->advance.y > 0) py += (g->advance.y >> 6) + lineGap;
    }
}

// Leaves unit n-1 as the active texture unit.
void unbindTextures(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

std::string flattenNewlines(std::string text) {
    // The search resumes at the replaced position, which now holds a space; text arrives by value,
    // so the caller's string is untouched.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text[at] = ' ';
    return text;
}
