// The colour-texture painters: new RGBA textures drawn off-screen with the program of
// res/shaders/colorstexture.shader, one quad per texel (or one soft dot per colour).
// Owns the painters' program, their unit quad and the splat kernel, all made on first use.
#include "painters.h"
#include "resources.h"
#include "uniforms.h"
#include <glm/gtc/matrix_transform.hpp>

GLuint colorsTextureProgram = 0;
GLuint colorsTextureVao = 0;
GLuint colorsTextureVbo = 0;
GLuint splatKernelTexture = 0;

static const char* colorsTextureShaderPath = "res/shaders/colorstexture.shader";

// ============================================================================
// Common frame
// ============================================================================

static void ensureProgram() {
    // Returns as soon as a program name is held; createShaderProgram hands back its program name
    // even when a stage fails to compile, so a failed build is kept and not retried on later
    // calls.
    if (colorsTextureProgram != 0) return;
    ShaderSources sources = parseShaderFile(colorsTextureShaderPath);
    colorsTextureProgram = createShaderProgram(sources.vertex, sources.fragment);
}

// Framebuffer and colour texture of the target; the texture stays bound to GL_TEXTURE_2D on
// the active unit. `endPainting` deletes the framebuffer: the texture outlives it.
static GLuint beginTarget(int width, int height, GLint filter, GLuint* framebuffer) {
    // createColorTarget leaves the new framebuffer bound, so everything drawn until endPainting
    // lands in this texture.
    GLuint texture = 0;
    *framebuffer = createColorTarget(width, height, filter, GL_RGBA, &texture);
    return texture;
}

// Program in use, viewport on the target, target cleared, quad bound. Culling is switched
// off for the painting (the program winds the quad front-facing anyway, but a caller may
// cull front faces); `endPainting` puts it back.
static bool beginPainting(int width, int height) {
    // Clearing to (0,0,0,0) means any texel no quad covers stays transparent black.
    glUseProgram(colorsTextureProgram);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (colorsTextureVao == 0) {
        // Four (x, y, u, v) vertices ordered top-left, top-right, bottom-left, bottom-right, which
        // a triangle strip turns into two triangles covering the square from -1 to 1.
        static const float quad[16] = {
            -1, 1, 0, 1,
            1, 1, 1, 1,
            -1, -1, 0, 0,
            1, -1, 1, 0,
        };
        // createVertexArray binds the new array first, so the buffer and attribute layout made
        // next are recorded in it and later painting only has to bind the array.
        colorsTextureVao = createVertexArray();
        colorsTextureVbo = createVertexBuffer();
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_DYNAMIC_DRAW);
        // Attribute 0 takes all four floats of each vertex (position and uv together), with a
        // stride of 4 floats (16 bytes) and offset 0.
        setFloatAttribute(0, 4, 4, 0);
    }
    glBindVertexArray(colorsTextureVao);
    bool culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    if (culling) glDisable(GL_CULL_FACE);
    return culling;
}

// Only culling is put back; the viewport, the program in use and any blending stay as painting
// left them for the caller.
static void endPainting(bool culling, GLuint framebuffer) {
    if (culling) glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

static void drawQuad() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

// Blending that copies opaque texels unchanged and lays soft dots over each other.
static void setPaintBlending() {
    // Colour mixes by source alpha, while alpha adds up: a dot of alpha 0.5 over 0.5 leaves 0.5 +
    // 0.5 × 0.5 = 0.75, and an alpha-1 texel replaces what was there.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

static void ensureSplatKernel() {
    if (splatKernelTexture != 0) return;
    // textureFromColors paints with this same program and framebuffer, so callers make the kernel
    // before they begin their own target.
    std::vector<glm::vec4> kernel(9, glm::vec4(0));
    // Only the centre holds 0.5 in every channel; with GL_LINEAR filtering a quad sampling this
    // 3x3 fades from its middle to zero at the border.
    kernel[4] = glm::vec4(0.5f);
    splatKernelTexture = textureFromColors(kernel, 3, 3, GL_LINEAR);
}

// ============================================================================
// Painters
// ============================================================================

GLuint solidColorTexture(glm::vec4 color, int width, int height) {
    ensureProgram();
    GLuint framebuffer = 0;
    GLuint texture = beginTarget(width, height, GL_NEAREST, &framebuffer);
    bool culling = beginPainting(width, height);
    // A single quad with zero offset fills the target; there is no per-texel loop here.
    setUniformVec4(colorsTextureProgram, "scale", glm::vec4(2.0f * width, 2.0f * height, 0, 0));
    setUniformMat4(colorsTextureProgram, "ortho", glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f));
    setUniformBool(colorsTextureProgram, "useTex", false);
    setUniformVec4(colorsTextureProgram, "offset", glm::vec4(0));
    setUniformVec4(colorsTextureProgram, "inCol", color);
    drawQuad();
    endPainting(culling, framebuffer);
    return texture;
}

GLuint textureFromColors(std::vector<glm::vec4> colors, int width, int height, GLint filter) {
    // A zero or negative size returns 0 before any GL object is made.
    if (width <= 0 || height <= 0) return 0;
    // Multiplied in size_t so a large width × height cannot overflow int.
    size_t needed = (size_t)width * (size_t)height;
    if (colors.size() < needed) colors.resize(needed, glm::vec4(0)); // short lists paint transparent
    ensureProgram();
    GLuint framebuffer = 0;
    GLuint texture = beginTarget(width, height, filter, &framebuffer);
    bool culling = beginPainting(width, height);
    setUniformVec4(colorsTextureProgram, "scale", glm::vec4(0.5f, 0.5f, 0, 0));
    setUniformMat4(colorsTextureProgram, "ortho",
                   glm::ortho(0.0f, (float)width, 0.0f, (float)height, -1.0f, 1.0f));
    setUniformBool(colorsTextureProgram, "useTex", false);
    for (int i = 0; i < width; i++) {
        for (int j = 0; j < height; j++) {
            // Worked numbers: for width 4, i = 0..3 gives x offsets -1, 0, 1, 2.
            glm::vec4 offset((float)i - (float)width / 2.0f + 1.0f, (float)j - (float)height / 2.0f + 1.0f, 0, 0);
            setUniformVec4(colorsTextureProgram, "offset", offset);
            // Colours are row-major, row j starting at j × width; one draw call with two uniform
            // updates per texel.
            setUniformVec4(colorsTextureProgram, "inCol", colors[(size_t)j * width + i]);
            drawQuad();
        }
    }
    endPainting(culling, framebuffer);
    return texture;
}

GLuint textureFromPixels255(std::vector<glm::ivec3> pixels, int width, int height, GLint filter) {
    if (width <= 0 || height <= 0) return 0;
    size_t needed = (size_t)width * (size_t)height;
    const float k = 1.0f / 255.0f;
    std::vector<glm::vec4> colors;
    colors.reserve(needed);
    // Pixels past width × height are dropped; a short list is padded transparent by
    // textureFromColors, and values are scaled by 1/255 without clamping, so 255 gives 1.0 and 128
    // about 0.502, every alpha 1.
    for (size_t p = 0; p < needed && p < pixels.size(); p++)
        colors.emplace_back((float)pixels[p].r * k, (float)pixels[p].g * k, (float)pixels[p].b * k, 1.0f);
    return textureFromColors(std::move(colors), width, height, filter);
}

GLuint padTexture(GLuint texture, unsigned padX, unsigned padY) {
    ensureProgram();
    glm::ivec2 size = getTextureSize(texture, GL_TEXTURE_2D);
    float W = (float)size.x, H = (float)size.y;
    ensureSplatKernel();
    setPaintBlending();

    float fullW = 2.0f * (float)padX + W, fullH = 2.0f * (float)padY + H;
    // Truncated to int for the target; for a 4x4 texture padded by 2 and 3 the target is 8x10.
    int targetW = (int)fullW, targetH = (int)fullH;
    // The new target texture binds on unit 0, and 179 unbinds it so it is not bound for sampling
    // while it is drawn into.
    glActiveTexture(GL_TEXTURE0);
    GLuint framebuffer = 0;
    GLuint padded = beginTarget(targetW, targetH, GL_LINEAR, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    bool culling = beginPainting(targetW, targetH);
    setUniformMat4(colorsTextureProgram, "ortho", glm::ortho(0.0f, fullW, 0.0f, fullH, -1.0f, 1.0f));
    setUniformBool(colorsTextureProgram, "useTex", false);
    setUniformVec4(colorsTextureProgram, "scale", glm::vec4(0.5f, 0.5f, 0, 0));

    // Read-back binds and then unbinds GL_TEXTURE_2D on the active unit; the padded target's
    // framebuffer stays bound.
    std::vector<glm::vec4> texels = readTexturePixels(texture);
    for (int i = 0; (float)i < W; i++) {
        for (int j = 0; (float)j < H; j++) {
            // Offset is i - W/2 + padX: for W = 4 and padX = 2, i = 0 gives 0 and i = 3 gives 3.
            glm::vec4 offset((float)i - W / 2.0f + (float)padX, (float)j - H / 2.0f + (float)padY, 0, 0);
            setUniformVec4(colorsTextureProgram, "offset", offset);
            // Texels come back bottom row first, row-major, so texel (i, j) sits at i + j × width.
            setUniformVec4(colorsTextureProgram, "inCol", texels[(size_t)i + (size_t)j * (size_t)size.x]);
            drawQuad();
        }
    }
    endPainting(culling, framebuffer);
    return padded;
}

GLuint splatTextureFromColors(std::vector<glm::vec4> colors, int width, int height, int padX, int padY) {
    if (width <= 0 || height <= 0) return 0;
    size_t needed = (size_t)width * (size_t)height;
    if (colors.size() < needed) colors.resize(needed, glm::vec4(0));
    ensureProgram();
    ensureSplatKernel();
    setPaintBlending();

    // Each axis grows by twice its pad: a 4x4 grid with pads 6 and 8 paints into 16x20.
    int targetW = width + 2 * padX, targetH = height + 2 * padY;
    glActiveTexture(GL_TEXTURE0);
    GLuint framebuffer = 0;
    GLuint texture = beginTarget(targetW, targetH, GL_LINEAR, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    bool culling = beginPainting(targetW, targetH);
    setUniformMat4(colorsTextureProgram, "ortho",
                   glm::ortho(0.0f, (float)targetW, 0.0f, (float)targetH, -1.0f, 1.0f));
    setUniformBool(colorsTextureProgram, "useTex", true);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, splatKernelTexture);

    // Runs one cell past each edge of the grid; those ring cells draw colour (0,0,0,0), which
    // under the paint blending leaves both colour and alpha of the target unchanged.
    for (int k = -1; k <= width; k++) {
        for (int l = -1; l <= height; l++) {
            glm::vec4 offset((float)k - (float)width / 2.0f + 1.0f, (float)l - (float)height / 2.0f + 1.0f, 0, 0);
            setUniformVec4(colorsTextureProgram, "offset", offset);
            glm::vec4 color(0);
            if (k >= 0 && k < width && l >= 0 && l < height) {
                color = colors[(size_t)l * width + k];
                // Dot size follows the green channel: green 0.5 gives scale 10, green 0 gives
                // scale 0.
                setUniformVec4(colorsTextureProgram, "scale", glm::vec4(20.0f * color.g, 20.0f * color.g, 0, 0));
            }
            setUniformVec4(colorsTextureProgram, "inCol", color);
            drawQuad();
        }
    }
    // Unbinds the kernel from unit 0 before the painting ends.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    endPainting(culling, framebuffer);
    return texture;
}

GLuint splatTexture(GLuint texture) {
    std::vector<glm::vec4> texels = readTexturePixels(texture);
    glm::ivec2 size = getTextureSize(texture, GL_TEXTURE_2D);
    // Pads of 6 columns and 8 rows on each side leave room for dots that reach past the grid.
    return splatTextureFromColors(texels, size.x, size.y, 6, 8);
}

GLuint splatTextureTinted(GLuint texture) {
    std::vector<glm::vec4> texels = readTexturePixels(texture);
    // Each texel keeps its red and becomes blue 1, opaque, with green 0.2, so every dot gets scale
    // 4.
    for (glm::vec4& texel : texels) texel = glm::vec4(texel.r, 0.2f, 1.0f, 1.0f);
    glm::ivec2 size = getTextureSize(texture, GL_TEXTURE_2D);
    return splatTextureFromColors(texels, size.x, size.y, 6, 8);
}
