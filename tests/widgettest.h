// Fixture for the widget tests that draw: the window bound as an 800 x 800 black target
// with depth testing and culling off, the draw state and the mouse buttons reset.
#pragma once
#include "harness.h"

class WidgetDrawTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (IsSkipped()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screenWidth, screenHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        resetDrawState();
        for (int b = 0; b < 3; b++) mouseDown[b] = mousePressed[b] = mouseReleased[b] = false;
    }
    // Pixel of the bound framebuffer at (x, y) counted from the top, as 0-255 colour.
    static glm::ivec3 pixelAt(int x, int y) { return glm::ivec3(readPixel(x, screenHeight - 1 - y)); }
};
