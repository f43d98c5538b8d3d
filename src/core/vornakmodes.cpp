// Post-processing: its settings, the multisample, screen and bloom targets, and the pass
// chain that turns the off-screen frame into the window's picture (resolve, colour
// correction, bloom, composite).
#include "vornakmodes.h"
#include "vornak.h"
#include <cstdio>
#include <iostream>

bool postProcessing = false;
float vignette = 0.5f;
float bloom = 1.2f;
float blurIterations = 10.0f;
float clipAt = 1.0f;
namespace vornak { float gamma = 1.0f; }
glm::vec4 hsvAdd(0, 0, 0, 0);
// Each non-empty list gets one correctionPass per frame, HSV before RGB, and only its first
// maxCorrections matrices are uploaded.
std::vector<glm::mat4x3> hsvCorrections;
glm::vec4 hsvMult(1, 1, 1, 1);
glm::vec4 rgbAdd(0, 0, 0, 0);
std::vector<glm::mat4x3> rgbCorrections;
glm::vec4 rgbMult(1, 1, 1, 1);
glm::vec4 vignetteColor(0.2f, 0.2f, 0.2f, 1);

// Zero until initPostProcessing generates them; resize and apply re-specify and attach these
// objects rather than create them.
GLuint multisampleFramebuffer = 0, multisampleColorTexture = 0, multisampleDepthStencil = 0;
GLuint screenFramebuffer = 0, screenTexture = 0;
GLuint bloomFramebuffer = 0, bloomTexture = 0;
GLuint blurShader = 0, bloomClipShader = 0;
GLuint stagingTexture = 0;

// bloomTexture holds something other than black (an old bloom image or undefined storage);
// the composite always adds it, so a frame without a bloom pass clears it first.
static bool bloomNeedsClear = true;

// The correction program reads at most this many matrices.
static const int maxCorrections = 32;

// ============================================================================
// Targets
// ============================================================================

static void specifyColorTexture(GLuint texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Null data allocates storage at the new size with undefined contents, so whatever the texture
    // held before is lost.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
}

static void specifyMultisample(int width, int height) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampleColorTexture);
    // Four samples with fixed sample locations, the same count as the depth-stencil renderbuffer:
    // a framebuffer is only complete when its attachments agree on the sample count, so both must
    // be re-specified together.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGB, width, height, GL_TRUE);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepthStencil);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, width, height);
}

// A linear, edge-clamped RGB texture of the given size without data.
static GLuint createColorTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    specifyColorTexture(texture, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Tests whatever is bound to GL_FRAMEBUFFER, so each caller binds its target first.
static bool framebufferComplete() {
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void setupPostProcessing() { initPostProcessing(); }

// Builds every target at the current framebuffer size: the 4-sample colour texture and
// depth-stencil the scene draws into, the single-sample screen target that receives the resolve,
// the bloom target, the staging copy, and the blur and bloom-clip programs. An incomplete target
// is only reported on stdout; set-up carries on.
void initPostProcessing() {
    // screenWidth and screenHeight must already hold the framebuffer size, so this runs after the
    // window and context exist.
    const int w = screenWidth, h = screenHeight;

    glGenFramebuffers(1, &multisampleFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    glGenTextures(1, &multisampleColorTexture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampleColorTexture);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGB, w, h, GL_TRUE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                           multisampleColorTexture, 0);
    checkGLError(__FILE__, __LINE__);
    glGenRenderbuffers(1, &multisampleDepthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepthStencil);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, multisampleDepthStencil);
    checkGLError(__FILE__, __LINE__);
    if (!framebufferComplete()) std::cout << "Multi-Sampler Framebuffer is not complete!" << std::endl;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenFramebuffers(1, &screenFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    screenTexture = createColorTexture(w, h);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenTexture, 0);
    checkGLError(__FILE__, __LINE__);
    if (!framebufferComplete()) std::cout << "Regular Framebuffer is not complete!" << std::endl;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenFramebuffers(1, &bloomFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomFramebuffer);
    bloomTexture = createColorTexture(w, h);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bloomTexture, 0);
    if (!framebufferComplete()) std::cout << "Bloom Framebuffer is not complete!" << std::endl;
    stagingTexture = createColorTexture(w, h);
    // The new bloomTexture has undefined storage, so the first frame without a bloom pass clears
    // it.
    bloomNeedsClear = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    checkGLError(__FILE__, __LINE__);

    blurShader = loadShader("res/shaders/post/blur.shader", true);
    bloomClipShader = loadShader("res/shaders/post/BLOOMclip.shader", true);
}

// Makes the multisample framebuffer the target of the scene's draws, re-attaching its colour
// texture and depth-stencil and selecting attachment 0; applyPostProcessing later resolves from
// it.
void beginPostProcessing() {
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                           multisampleColorTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, multisampleDepthStencil);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

// Re-specifies each image in place at the new size, so the framebuffers keep their attachments but
// every image's contents become undefined until redrawn.
void resizePostProcessing(int width, int height) {
    specifyColorTexture(screenTexture, width, height);
    specifyColorTexture(bloomTexture, width, height);
    specifyMultisample(width, height);
    specifyColorTexture(stagingTexture, width, height);
    bloomNeedsClear = true;
}

// ============================================================================
// Pass chain
// ============================================================================

// Copies colour attachment 0 of the bound framebuffer into stagingTexture, which stays bound
// on unit 0: the pass then samples the copy while it renders over the original.
static void stageTarget(int w, int h) {
    // Unit 0 is made active so this binding replaces what the pass bound there; the copy reads the
    // read framebuffer, which a bind to GL_FRAMEBUFFER also set.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, stagingTexture);
    // Copies the w by h region from the lower-left corner into the staging texture, which has the
    // same size as the targets after init and resize.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

// Six indices from the bound vertex array's element buffer: the full-target quad of quadVAO, which
// applyPostProcessing binds before the first pass.
static void drawQuad() { glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr); }

// One colour-correction pass over screenTexture, rendered through bloomFramebuffer.
static void correctionPass(const std::vector<glm::mat4x3>& corrections, bool hsv, const char* incomplete,
                           int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, bloomFramebuffer);
    // Attaching screenTexture here makes the corrected image replace the screen image in place;
    // the bloom phase reattaches bloomTexture before drawing into this framebuffer.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenTexture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    if (!framebufferComplete()) std::cout << incomplete << std::endl;
    const GLuint s = colorCorrectionShader;
    glUseProgram(s);
    setUniformBool(s, "hsv", hsv);
    // Must follow the attach: the copy reads the screen image just attached, so the program
    // samples the uncorrected copy while drawing over the original.
    stageTarget(w, h);
    setUniformTexture(s, "image", stagingTexture, 0);
    setUniformInt(s, "length", (int)corrections.size());
    char name[24];
    for (size_t i = 0; i < corrections.size() && i < (size_t)maxCorrections; ++i) {
        // The longest name, corrections[31], is 15 characters, well inside the 24-byte buffer.
        std::snprintf(name, sizeof name, "corrections[%zu]", i);
        glUniformMatrix4x3fv(glGetUniformLocation(s, name), 1, GL_FALSE, &corrections[i][0][0]);
    }
    drawQuad();
}

// Blur draws in one direction, each reading the previous bloom image.
static void blurDraws(bool horizontal, int w, int h) {
    setUniformBool(blurShader, "horizontal", horizontal);
    // The counter is converted to float before comparing, so a blurIterations of 2.5 stops after i
    // = 2.
    for (int i = 0; (float)i < blurIterations; ++i) {
        // Each draw first copies the current bloom image into stagingTexture, which the blur
        // program samples, so draw n blurs the output of draw n − 1.
        stageTarget(w, h);
        drawQuad();
    }
}

// Runs after the scene has been drawn through beginPostProcessing: resolve, HSV then RGB
// correction, bloom or its clear, and the composite into the default framebuffer.
void applyPostProcessing() {
    // The passes cover the target with one quad each: no depth, no culling, no blending.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean cullFace = glIsEnabled(GL_CULL_FACE);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Size comes from screenTexture itself, so every copy and blit below stays within the images
    // actually allocated.
    const glm::ivec2 size = getTextureSize(screenTexture, GL_TEXTURE_2D);
    const int w = size.x, h = size.y;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFramebuffer);
    // Equal source and destination rectangles: a blit from a multisample source resolves its
    // samples only at the same size.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindVertexArray(quadVAO);

    if (!hsvCorrections.empty()) {
        correctionPass(hsvCorrections, true, "Bloom FBO is not complete in HSV correction phase!", w, h);
        checkGLError(__FILE__, __LINE__);
    }
    if (!rgbCorrections.empty()) {
        correctionPass(rgbCorrections, false, "Bloom FBO is not complete in RGB correction phase!", w, h);
        checkGLError(__FILE__, __LINE__);
    }

    if (bloom > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, bloomFramebuffer);
        glActiveTexture(GL_TEXTURE0);
        // Re-specified at w by h every frame with unit 0 active, then attached, so the bloom image
        // always matches the screen image's size.
        specifyColorTexture(bloomTexture, w, h);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bloomTexture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        if (!framebufferComplete()) std::cout << "Bloom FBO is not complete in bloom phase!" << std::endl;

        glUseProgram(bloomClipShader);
        setUniformFloat(bloomClipShader, "clipAt", clipAt);
        // The clip pass reads the possibly corrected screen image and writes the whole of
        // bloomTexture.
        setUniformTexture(bloomClipShader, "image", screenTexture, 0);
        drawQuad();
        checkGLError(__FILE__, __LINE__);

        glUseProgram(blurShader);
        setUniformTexture(blurShader, "image", stagingTexture, 0);
        // A bloom of 1.2 gives the blur a bloomAmount of 0.12.
        setUniformFloat(blurShader, "bloomAmount", bloom / 10);
        blurDraws(true, w, h);
        blurDraws(false, w, h);
        // bloomTexture now holds this frame's bloom, so a later frame with bloom off must clear
        // it.
        bloomNeedsClear = true;
    } else if (bloomNeedsClear) {
        // Cleared once, then skipped until a bloom pass or a resize leaves the texture holding
        // something again.
        static const GLfloat black[4] = {0, 0, 0, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, bloomFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bloomTexture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glClearBufferfv(GL_COLOR, 0, black);
        bloomNeedsClear = false;
    }

    // The composite writes the window's picture, reading screenTexture on unit 0 and bloomTexture
    // on unit 1.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint s = postShader;
    glUseProgram(s);
    setUniformTexture(s, "screen", screenTexture, 0);
    setUniformTexture(s, "bloom", bloomTexture, 1);
    setUniformFloat(s, "vignette", vignette);
    setUniformFloat(s, "gamma", vornak::gamma);
    setUniformVec4(s, "vignetteColor", vignetteColor);
    setUniformVec4(s, "hsvAdd", hsvAdd);
    setUniformVec4(s, "hsvMult", hsvMult);
    setUniformVec4(s, "rgbAdd", rgbAdd);
    setUniformVec4(s, "rgbMult", rgbMult);
    drawQuad();

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Only the capabilities that were on at entry are re-enabled, so the caller's depth, culling
    // and blending state come back unchanged.
    if (depthTest) glEnable(GL_DEPTH_TEST);
    if (cullFace) glEnable(GL_CULL_FACE);
    if (blend) glEnable(GL_BLEND);
}
