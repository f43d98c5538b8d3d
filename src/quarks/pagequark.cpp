// PageQuark: wheel scrolling with its step factors and clamp, the content size from the
// children as drawn, the styled background on screen and the rounded mask, the children's
// off-screen target (made, remade and freed with the page's size) and the masked content
// draw, which gives back the state it found.
#include "pagequark.h"
#include "paragraphquark.h"
#include "vornak.h"
#include <algorithm>
#include <iostream>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/string_cast.hpp>

PageQuark::PageQuark(glm::vec3 position, glm::vec3 scale, float layer)
    : Quark(position, layer, scale, glm::vec3(0.0f)) {
    setBool(0, true);
}

// The three targets: the children's texture and framebuffer and the mask.
static void freeTargets(PageQuark& page) {
    deleteTexture(&page.contentTexture);
    deleteFramebuffer(&page.contentFramebuffer);
    deleteTexture(&page.pageTexture);
}

PageQuark::~PageQuark() { freeTargets(*this); }

// ============================================================================
// Children
// ============================================================================

// Offsets within the content: none below 0, none past the content less the page.
static void clampScroll(PageQuark& page) {
    page.scrollY = std::max(std::min(page.scrollY, page.contentH - 2 * page.scale.y), 0.0f);
    page.scrollX = std::max(std::min(page.scrollX, page.contentW - 2 * page.scale.x), 0.0f);
}

void PageQuark::addChild(const std::string& name, Quark* child) {
    if (!child) return;
    children[name] = child;
    computeContentSize();
    clampScroll(*this);
}

bool PageQuark::removeChild(const std::string& name) {
    if (children.erase(name) == 0) return false;
    computeContentSize();
    clampScroll(*this);
    return true;
}

// The right and bottom edges of a child as it is drawn, in page pixels. A quark is centred
// on its position with half size scale; a paragraph's position is the lower-left corner of
// its box, as wide as its float slot 2.
static glm::vec2 drawnExtent(Quark& child) {
    if (dynamic_cast<ParagraphQuark*>(&child)) return glm::vec2(child.position.x + child.getFloat(2), child.position.y);
    return glm::vec2(child.position + child.scale);
}

// The content's extent as the children are now.
static glm::vec2 childrenExtent(const PageQuark& page) {
    glm::vec2 extent(0.0f);
    for (const auto& [name, child] : page.children) extent = glm::max(extent, drawnExtent(*child));
    return extent;
}

void PageQuark::computeContentSize() {
    contentW = contentH = 0;
    for (const auto& [name, child] : children) {
        const glm::vec2 e = drawnExtent(*child);
        std::cout << name << ": " << glm::to_string(e) << '\n';
        contentW = std::max(contentW, e.x);
        contentH = std::max(contentH, e.y);
    }
    std::cout.flush(); // once for all the lines
    measuredContent = glm::vec2(contentW, contentH);
}

// A child that changed its size or place since the content was measured takes the content
// size with it, quietly (this runs every frame), and the scroll keeps within the new limits.
static void followChildSizes(PageQuark& page) {
    const glm::vec2 extent = childrenExtent(page);
    if (extent == page.measuredContent) return;
    page.measuredContent = extent;
    page.contentW = extent.x;
    page.contentH = extent.y;
    clampScroll(page);
}

// ============================================================================
// Scrolling
// ============================================================================

static bool keyHeld(unsigned key) { return key < keyStates.size() && keyStates[key]; }

void PageQuark::update() {
    followChildSizes(*this);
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
    clampScroll(*this);
}

// ============================================================================
// Drawing
// ============================================================================

static void setShapeUniforms(PageQuark& page) {
    currentVec4Uniforms["bounds"] = glm::vec4(page.scale, 1);
    currentFloatUniforms["rounding"] = page.getFloat(2);
    currentFloatUniforms["bevel"] = page.getFloat(3);
}

// The styled background on screen, in the page's colour.
static void drawBackground(PageQuark& page) {
    setShapeUniforms(page);
    GLuint texture = 0;
    if (page.style == 0 || page.style == 1) {
        currentShader = buttonShader;
    } else if (page.style == 3) {
        currentShader = loadShader("res/shaders/buttonOutline.shader", true);
    } else {
        return;
    }
    if (page.style == 1) {
        texture = loadTexture("res/textures/DalmorixButton.png", GL_NEAREST, GL_REPEAT, true);
        currentColMult = glm::vec4(2, 2, 2, 1) * page.getVec4(1);
    }
    draw(texture, page.getVec4(0), page.layer, 6);
}

// The mask: the page's whole rounded rectangle in white, whatever the style draws on screen,
// so the content fills the page's shape with a background, an outline or none.
static void drawMask(PageQuark& page) {
    setShapeUniforms(page);
    currentShader = buttonShader;
    draw(0, glm::vec4(1.0f), 0, 6);
}

// Marks a page whose size was refused, so the refusal is reported once.
static const glm::ivec2 refusedTarget(-1, -1);

// The page's size in whole pixels, or refusedTarget when it is no sane size.
static glm::ivec2 pixelSize(const PageQuark& page, bool report) {
    int w = 0, h = 0;
    if (!widgetTargetSize("a page", 2 * page.scale.x, 2 * page.scale.y, &w, &h, report)) return refusedTarget;
    return {w, h};
}

void PageQuark::createTarget() {
    const glm::ivec2 size = pixelSize(*this, targetSize != refusedTarget);
    freeTargets(*this);
    targetSize = size;
    maskRounding = getFloat(2);
    if (size.x < 1 || size.y < 1) return; // nothing to draw into; tried again at the next draw
    const SavedGlState outside = saveGlState();

    // The children's target, the page's size.
    beginRenderToTexture(&contentTexture, size.x, size.y, GL_LINEAR, GL_RGBA);
    contentFramebuffer = boundFramebuffer();

    // The mask is read through its alpha, so the target keeps one; its framebuffer is needed
    // only for this one draw.
    beginRenderToTexture(&pageTexture, size.x, size.y, GL_LINEAR, GL_RGBA);
    GLuint maskFramebuffer = boundFramebuffer();
    // The mask is in the page's own pixels, wherever the page sits, and upright: the
    // content quad it is read through turns it with the page. The draw state is set here in
    // full, since the caller's draws may have reset it.
    applyState();
    currentParent = glm::mat4(1.0f);
    currentUiMode = true;
    currentDrawMode = 0;
    currentTransform = modelMatrix(scale, scale, 0, 0, 0, glm::mat4(1.0f));
    drawMask(*this);
    restoreGlState(outside);
    deleteFramebuffer(&maskFramebuffer);
}

void PageQuark::draw() {
    // A page that is only drawn follows its children too, before drawing them: a child that
    // shrank since must not leave this frame scrolled past the content's end.
    followChildSizes(*this);
    const DrawStateCopy callerState = copyDrawState();
    const SavedGlState callerGl = saveGlState();
    // The page lies over what was drawn before it at its layer, its background as its
    // content does; the content lies level with the background, drawn after it.
    glDepthFunc(GL_LEQUAL);
    applyState();
    drawBackground(*this);
    const bool resized = pageTexture != 0 && pixelSize(*this, false) != targetSize;
    if (pageTexture == 0 || resized || getFloat(2) != maskRounding) createTarget();
    if (resized) clampScroll(*this); // a page grown since the last wheel turn may have less to scroll

    if (pageTexture != 0) { // a page under a pixel, or refused, has no content to show
        glBindFramebuffer(GL_FRAMEBUFFER, contentFramebuffer);
        glViewport(0, 0, targetSize.x, targetSize.y);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);

        // Children draw upright in page pixels, moved up and left by the scroll offsets, each
        // with the page's own placement alone as its parent. A child's draw may remove
        // children: walk a copy, and pass over any that is no longer on the page.
        const glm::mat4 scroll = translationMatrix(glm::vec3(-scrollX, -scrollY, 0));
        const std::vector<std::pair<std::string, Quark*>> order(children.begin(), children.end());
        for (const auto& [name, child] : order) {
            const auto now = children.find(name);
            if (now == children.end() || now->second != child) continue;
            currentParent = scroll;
            currentShader = standardShader;
            currentDrawMode = 0;
            child->draw();
        }

        restoreGlState(callerGl);
        glDepthFunc(GL_LEQUAL);
        putBackDrawState(callerState);
        applyState();
        currentDrawMode = 0;
        currentUiMode = true;
        currentShader = standardShader;
        currentMaskTexture = pageTexture;
        currentTransform = modelMatrix(position, scale, rotation.x, rotation.y, rotation.z, glm::mat4(1.0f));
        // The target was drawn top-down, so its first row is the page's bottom.
        currentUvTransform = currentUvTransform * flipV;
        ::draw(contentTexture, glm::vec4(0.0f), layer, 0);
    }
    if (!autoReset) putBackDrawState(callerState); // else the last draw has reset it, as asked
    restoreGlState(callerGl);
}
