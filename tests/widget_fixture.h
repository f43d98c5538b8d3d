// A fixture for widget tests that draw: the window's framebuffer bound with its full
// viewport, cleared to opaque black with its depth, the GL state init leaves (depth
// testing and culling on), the mouse buttons released and a fresh draw state (restored
// after).
#pragma once
#include "harness.h"

// The window as a fresh black target. Call it again after anything that draws off-screen
// (loading a font does).
inline void prepareWindow() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    resetDrawState();
}

class WidgetTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (IsSkipped()) return;
        prepareWindow();
        for (int b = 0; b < 3; b++) mouseDown[b] = mousePressed[b] = mouseReleased[b] = false;
    }
    void TearDown() override {
        if (!isInitialized()) return; // skipped: there is no GL to give back
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        resetDrawState();
    }
    // Pixel of the bound framebuffer at (x, y) counted from the top, as 0-255 colour.
    static glm::ivec3 pixelAt(int x, int y) { return glm::ivec3(readPixel(x, screenHeight - 1 - y)); }
};
