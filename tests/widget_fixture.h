// A fixture for widget tests that draw: the window's framebuffer bound with its full
// viewport, cleared to opaque black, depth testing off, a fresh draw state (restored after).
#pragma once
#include "harness.h"

class WidgetTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (!IsSkipped()) prepareWindow();
    }
    // Also after anything that draws off-screen (loading a font does).
    void prepareWindow() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screenWidth, screenHeight);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        resetDrawState();
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        resetDrawState();
    }
};
