// The framework's lifecycle: start-up in its fixed order, the frame bracket, the GL error
// check; the draw calls live below.
#include "vornak.h"
#include <iostream>

bool initialized = false;

// ============================================================================
// Start-up and frame loop
// ============================================================================

void init(std::string title, int width, int height) {
    if (createWindow(std::move(title), width, height) == -1) return;
    checkGLError(__FILE__, __LINE__);
    setupPostProcessing();
    checkGLError(__FILE__, __LINE__);
    initBuiltinResources();
    checkGLError(__FILE__, __LINE__);
    initFreeType();
    checkGLError(__FILE__, __LINE__);
    resetDrawState();
    checkGLError(__FILE__, __LINE__);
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
    if (postProcessing) applyPostProcessing();
}

bool isInitialized() { return initialized; }

void checkGLError(const char* file, int line) {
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
