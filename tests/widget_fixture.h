// A fixture for widget tests that draw: the window's framebuffer bound with its full
// viewport, cleared to opaque black with its depth, the GL state init leaves (depth
// testing and culling on), the mouse buttons released and a fresh draw state (restored
// after).
#pragma once
#include "harness.h"
#include "quark.h"
#include <sstream>
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/gtx/string_cast.hpp>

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

// Every value of a draw-state copy, and of a saved GL state, for comparing what a draw
// gives back in one go.
inline std::string describe(const DrawStateCopy& s) {
    std::ostringstream out;
    out << s.shader << ' ' << s.vao << ' ' << s.mask << ' ' << s.distance << ' ' << s.add << ' ' << s.mult << ' '
        << glm::to_string(s.colMult) << glm::to_string(s.colAdd) << glm::to_string(s.transform)
        << glm::to_string(s.parent) << glm::to_string(s.uvTransform) << ' ' << s.glyphClip << ' ' << s.softEdge << ' '
        << s.pixelScale << ' ' << s.drawMode << s.uiMode << s.monospace << s.alphaTest << s.antiAlias << s.billboard;
    for (const auto& [k, v] : s.textures) out << ' ' << k << '=' << v;
    for (const auto& [k, v] : s.floats) out << ' ' << k << '=' << v;
    for (const auto& [k, v] : s.vec3s) out << ' ' << k << '=' << glm::to_string(v);
    for (const auto& [k, v] : s.vec4s) out << ' ' << k << '=' << glm::to_string(v);
    for (const auto& [k, v] : s.mat4s) out << ' ' << k << '=' << glm::to_string(v);
    return out.str();
}

inline std::vector<GLint> describe(const SavedGlState& s) {
    return {s.drawFramebuffer, s.readFramebuffer, s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3],
            s.depthFunc, s.program, s.vertexArray, s.arrayBuffer, s.activeTexture,
            (GLint)(s.clearColor[0] * 1000), (GLint)(s.clearColor[1] * 1000), (GLint)(s.clearColor[2] * 1000),
            (GLint)(s.clearColor[3] * 1000), s.scissorTest, s.colorMask[0], s.colorMask[1], s.colorMask[2],
            s.colorMask[3], s.blend, s.logicOp, s.blendSrcRgb, s.blendDstRgb, s.blendSrcAlpha, s.blendDstAlpha,
            s.blendEquationRgb, s.blendEquationAlpha, s.polygonMode[0], s.polygonMode[1]};
}

// A caller's state unlike the defaults, drawing into a target of its own: what a draw that
// gives its state back must leave as it found it. leaveCallersState puts back what the
// fixture's teardown does not.
inline void enterCallersState() {
    GLuint target = 0;
    beginRenderToTexture(&target, 400, 300, GL_NEAREST, GL_RGBA);
    glViewport(10, 20, 300, 200);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glDepthFunc(GL_GREATER);
    glUseProgram(standardShader);
    glBindVertexArray(cubeVAO);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE3);
    currentParent = translationMatrix(glm::vec3(3, 4, 0));
    currentShader = instancingShader;
    currentUiMode = false;
    currentDrawMode = 1;
    billboard = true;
    currentFloatUniforms["mine"] = 2;
}
inline void leaveCallersState() {
    billboard = false;
    glDepthFunc(GL_LESS);
    glActiveTexture(GL_TEXTURE0);
}
