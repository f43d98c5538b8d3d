// PageQuark: wheel scrolling with its step factors and clamp, the styled background on
// screen and as a mask, the children's off-screen target and the masked content draw.
#include "pagequark.h"
#include "vornak.h"
#include <algorithm>
#include <iostream>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/string_cast.hpp>

PageQuark::PageQuark(glm::vec3 position, glm::vec3 scale, float layer)
    : Quark(position, layer, scale, glm::vec3(0.0f)) {
    setBool(0, true);
}

// ============================================================================
// Children
// ============================================================================

void PageQuark::addChild(const std::string& name, Quark* child) {
    if (!child) return;
    children[name] = child;
    computeContentSize();
}

bool PageQuark::removeChild(const std::string& name) {
    if (children.erase(name) == 0) return false;
    computeContentSize();
    return true;
}

void PageQuark::computeContentSize() {
    contentW = contentH = 0;
    for (const auto& [name, child] : children) {
        glm::vec2 e = glm::vec2(child->position + child->scale);
        std::cout << name << ": " << glm::to_string(e) << std::endl;
        contentW = std::max(contentW, e.x);
        contentH = std::max(contentH, e.y);
    }
}

// ============================================================================
// Scrolling
// ============================================================================

static bool keyHeld(unsigned key) { return key < keyStates.size() && keyStates[key]; }

void PageQuark::update() {
    if (!(mouseX >= position.x - scale.x && mouseX <= position.x + scale.x && mouseY >= position.y - scale.y &&
          mouseY <= position.y + scale.y))
        return;
    hoveredQuark = this;

    const bool shift = keyHeld(GLFW_KEY_LEFT_SHIFT);
    const double k = keyHeld(GLFW_KEY_LEFT_CONTROL) ? 16 : keyHeld(GLFW_KEY_LEFT_ALT) ? 1 : 4;
    // A wheel turns the other axis when its own has nothing to scroll, or with Shift.
    if (smoothScrollY != 0) {
        if (contentH <= 2 * scale.y || shift) scrollX = (float)(scrollX - smoothScrollY * k);
        else scrollY = (float)(scrollY - smoothScrollY * k);
    }
    if (smoothScrollX != 0) {
        if (contentW <= 2 * scale.x || shift) scrollY = (float)(scrollY - smoothScrollX * k);
        else scrollX = (float)(scrollX - smoothScrollX * k);
    }
    scrollY = std::max(std::min(scrollY, contentH - 2 * scale.y), 0.0f);
    scrollX = std::max(std::min(scrollX, contentW - 2 * scale.x), 0.0f);
}

// ============================================================================
// Drawing
// ============================================================================

// The styled background, on screen in the page's colour or into the mask target in white.
static void drawBackground(PageQuark& page, bool target) {
    currentVec4Uniforms["bounds"] = glm::vec4(page.scale, 1);
    currentFloatUniforms["rounding"] = page.getFloat(2);
    currentFloatUniforms["bevel"] = page.getFloat(3);
    GLuint texture = 0;
    if (page.style == 0 || page.style == 1) {
        currentShader = buttonShader;
    } else if (page.style == 3) {
        currentShader = loadShader("res/shaders/buttonOutline.shader", true);
    } else {
        return;
    }
    if (page.style == 1) {
        // The cache keys on the path: whichever filter loads first stays.
        texture = loadTexture("res/textures/DalmorixButton.png", target ? GL_LINEAR : GL_NEAREST, GL_REPEAT, true);
        if (target) currentColAdd = glm::vec4(1, 1, 1, 0);
        else currentColMult = glm::vec4(2, 2, 2, 1) * page.getVec4(1);
    }
    if (target) draw(texture, glm::vec4(1.0f), 0, 6);
    else draw(texture, page.getVec4(0), page.layer, 6);
}

// The framebuffer bound for drawing: the window, or a target such as post-processing's.
// The page returns to it after drawing into its own targets.
static GLuint boundFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return (GLuint)bound;
}

void PageQuark::createTarget() {
    const int w = (int)(2 * scale.x), h = (int)(2 * scale.y);
    if (w < 1 || h < 1) return; // nothing to draw into; tried again at the next draw
    const GLuint outside = boundFramebuffer();

    // The children's target, the page's size.
    beginRenderToTexture(&contentTexture, w, h, GL_LINEAR, GL_RGBA);
    contentFramebuffer = boundFramebuffer();

    // The mask is read through its alpha, so the target keeps one.
    beginRenderToTexture(&pageTexture, w, h, GL_LINEAR, GL_RGBA);
    currentTransform = modelMatrix(scale, scale, rotation.x, rotation.y, rotation.z, glm::mat4(1.0f));
    drawBackground(*this, true);
    glBindFramebuffer(GL_FRAMEBUFFER, outside);
}

void PageQuark::draw() {
    applyState();
    drawBackground(*this, false);
    if (pageTexture == 0) createTarget();
    if (contentFramebuffer == 0) return; // a page under a pixel has no content to show

    const GLuint outside = boundFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, contentFramebuffer);
    glViewport(0, 0, (int)(2 * scale.x), (int)(2 * scale.y));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    // Children are drawn mirrored in y: the content texture is shown with its first row at
    // the page's top. The mirror also turns the y offset into an upward move; x needs the
    // offset negated to move the content left as scrollX grows.
    const glm::mat4 scroll = translationMatrix(glm::vec3(-scrollX, scrollY, 0));
    currentParent = currentParent * scroll;
    currentShader = standardShader;
    currentDrawMode = 0;
    for (const auto& [name, child] : children) {
        const float y = child->position.y;
        child->position.y = 2 * scale.y - y;
        child->draw();
        child->position.y = y;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, outside);
    glViewport(0, 0, screenWidth, screenHeight);
    applyState();
    currentParent = currentParent * translationMatrix(glm::vec3(scrollX, -scrollY, 0));
    currentDrawMode = 0;
    currentUiMode = true;
    currentShader = standardShader;
    currentMaskTexture = pageTexture;
    currentTransform = modelMatrix(position, scale, rotation.x, rotation.y, rotation.z, glm::mat4(1.0f));
    ::draw(contentTexture, glm::vec4(0.0f), 0, 0);
}
