// PageQuark: a scrollable panel. Named child quarks are drawn off-screen, offset by the
// scroll position, and the result is shown through the page's own rounded background.
#pragma once
#include "gl.h"
#include "quark.h"
#include "sliderquark.h"
#include <map>
#include <string>

// Slots beyond the base layout: float 2 corner rounding, float 3 bevel; vec4 0 is the
// background colour and vec4 1 tints the textured style. position is the page's centre and
// scale its half size, in window pixels; children are placed and drawn in page pixels from
// its top left corner, upright, and moved by the scroll offsets.
class PageQuark : public Quark {
public:
    int style = 0;                 // 0 plain button, 1 textured button, 3 outline, other: no background
    SliderQuark sliderA;           // spare sliders for the owner; the page neither updates nor draws them
    SliderQuark sliderB;
    float contentW = 0;            // right-most extent of the children, page pixels
    float contentH = 0;            // lowest extent of the children, page pixels
    float scrollY = 0;             // vertical scroll offset, 0 at the top
    float scrollX = 0;             // horizontal scroll offset, 0 at the left
    GLuint contentTexture = 0;     // colour of the children's render target
    GLuint contentFramebuffer = 0; // the children are drawn into it; made with pageTexture
    GLuint pageTexture = 0;        // the page's rounded rectangle, the content's mask
    std::map<std::string, Quark*> children; // drawn in key order; not owned
    glm::ivec2 targetSize{0, 0};   // pixel size of the three targets; made anew when the page's changes
    float maskRounding = 0;        // corner rounding the mask was drawn with; a change remakes it
    glm::vec2 measuredContent{0.0f}; // the children's extent when the content size was last computed

    // A screen-space page (bool slot 0 on) centred at position with half size scale.
    PageQuark(glm::vec3 position = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f), float layer = 0.0f);
    PageQuark(const PageQuark&) = delete; // the GL targets have one owner
    PageQuark& operator=(const PageQuark&) = delete;
    ~PageQuark() override;                // frees the targets

    // Both recompute the content size and keep the scroll offsets within it.
    void addChild(const std::string& name, Quark* child); // replaces a child of that name; null is ignored
    bool removeChild(const std::string& name);            // false if there was none

    void update() override;     // hover and wheel scrolling, once per frame
    // Background, children off-screen, content through the mask; the draw state and the GL
    // targets are given back as they were.
    void draw() override;
    void createTarget();        // the content target and the mask, the page's size and rounding
    // contentW and contentH from the children as drawn, a line per child; run again by update
    // and draw when a child's size has changed since.
    void computeContentSize();
};
