// PageQuark: wheel scrolling with its factors and clamp, children and the content size,
// and the drawn page: mirrored children, the masked content, scrolling, the styles.
#include "widget_fixture.h"
#include "pagequark.h"
#include <cmath>

class PageTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::fill(keyStates.begin(), keyStates.end(), false);
        smoothScrollX = smoothScrollY = 0;
        hoveredQuark = nullptr;
    }
};

// A 200 x 100 page with its top left corner at (100, 100).
static const glm::vec3 pageCentre(200, 150, 0), pageHalf(100, 50, 1);

// A screen-space quark in one flat colour: a child as a user would make one.
static Quark colouredQuad(glm::vec3 position, glm::vec3 scale, glm::vec4 colour) {
    Quark q(position, 0, scale);
    q.setBool(0, true);
    q.setVec4(0, colour);
    return q;
}

// ============================================================================
// Scrolling
// ============================================================================

TEST_F(PageTest, WheelScrollsByFactorsAxesAndClamps) {
    // Content 500 x 300 on a 200 x 100 page: scrollX up to 300, scrollY up to 200.
    struct Case {
        const char* what;
        glm::vec2 cursor, content, wheel, startScroll; // wheel: smoothScrollX, smoothScrollY
        std::vector<int> keys;
        glm::vec2 scroll; // (scrollX, scrollY) after the update
    };
    const glm::vec2 big(500, 300), inside(200, 150);
    const Case cases[] = {
        {"outside the page: nothing, not even the clamp", {50, 150}, big, {0, -1}, {0, 1000}, {}, {0, 1000}},
        {"wheel down 1 scrolls 4", inside, big, {0, -1}, {0, 0}, {}, {0, 4}},
        {"with Control: 16", inside, big, {0, -1}, {0, 0}, {GLFW_KEY_LEFT_CONTROL}, {0, 16}},
        {"with Alt: 1", inside, big, {0, -1}, {0, 0}, {GLFW_KEY_LEFT_ALT}, {0, 1}},
        {"with Control and Alt: 16", inside, big, {0, -1}, {0, 0}, {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_LEFT_ALT}, {0, 16}},
        {"right-hand keys do nothing", inside, big, {0, -1}, {0, 0}, {GLFW_KEY_RIGHT_CONTROL}, {0, 4}},
        {"Shift turns the wheel sideways", inside, big, {0, -1}, {0, 0}, {GLFW_KEY_LEFT_SHIFT}, {4, 0}},
        {"content no taller than the page: sideways, y clamped to 0", inside, {500, 100}, {0, -1}, {0, 7}, {},
         {4, 0}},
        {"content shorter than the page: y clamped to 0", inside, {500, 60}, {0, -1}, {0, 7}, {}, {4, 0}},
        {"sideways wheel scrolls x", inside, big, {-2, 0}, {0, 0}, {}, {8, 0}},
        {"sideways wheel, content no wider: y", inside, {200, 300}, {-2, 0}, {0, 0}, {}, {0, 8}},
        {"sideways wheel with Shift: y", inside, big, {-2, 0}, {0, 0}, {GLFW_KEY_LEFT_SHIFT}, {0, 8}},
        {"both wheels", inside, big, {-1, -1}, {0, 0}, {}, {4, 4}},
        {"up past the top: 0", inside, big, {0, 1}, {0, 2}, {}, {0, 0}},
        {"down past the end: content less page", inside, big, {0, -10}, {0, 190}, {}, {0, 200}},
        {"sideways past the end", inside, big, {-10, 0}, {295, 0}, {}, {300, 0}},
        {"no wheel still clamps when over the page", inside, big, {0, 0}, {400, 250}, {}, {300, 200}},
        {"the page's edges count as over it", {300, 200}, big, {0, -1}, {0, 0}, {}, {0, 4}},
        {"fractional wheel", inside, big, {0, -0.25f}, {0, 0}, {}, {0, 1}},
    };
    for (const Case& c : cases) {
        PageQuark page(pageCentre, pageHalf);
        page.contentW = c.content.x;
        page.contentH = c.content.y;
        page.scrollX = c.startScroll.x;
        page.scrollY = c.startScroll.y;
        std::fill(keyStates.begin(), keyStates.end(), false);
        for (int k : c.keys) keyStates[k] = true;
        mouseX = c.cursor.x;
        mouseY = c.cursor.y;
        smoothScrollX = c.wheel.x;
        smoothScrollY = c.wheel.y;
        page.update();
        EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), c.scroll) << c.what;
    }
}

TEST_F(PageTest, HoverClaimsTheFrameworkHoverOnlyOverThePage) {
    PageQuark page(pageCentre, pageHalf);
    sendCursor(99, 150);
    page.update();
    EXPECT_EQ(hoveredQuark, nullptr);
    sendCursor(100, 150);
    page.update();
    EXPECT_EQ(hoveredQuark, &page);
}

TEST_F(PageTest, WheelEventsScrollOverSeveralFrames) {
    PageQuark page(pageCentre, pageHalf);
    page.contentW = 200;
    page.contentH = 1000;
    float last = 0;
    sendScroll(0, -1);
    for (int frame = 0; frame < 5; frame++) {
        sendCursor(200, 150);
        page.update();
        EXPECT_GT(page.scrollY, last) << "frame " << frame; // the decaying wheel keeps scrolling
        last = page.scrollY;
        runFrame();
    }
}

// ============================================================================
// Children and content size
// ============================================================================

TEST_F(PageTest, ChildrenSetTheContentSizeAndPrintTheirExtents) {
    PageQuark page(pageCentre, pageHalf);
    Quark a = colouredQuad({100, 20, 0}, {30, 10, 1}, glm::vec4(1));
    Quark b = colouredQuad({40, 250, 0}, {20, 25, 1}, glm::vec4(1));
    CaptureStdout out;
    page.addChild("b", &b);
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(60, 275));
    page.addChild("a", &a);
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(130, 275));
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"b: vec2(60.000000, 275.000000)",
                                                     "a: vec2(130.000000, 30.000000)",
                                                     "b: vec2(60.000000, 275.000000)"}));
    EXPECT_TRUE(page.removeChild("b"));
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(130, 30));
    EXPECT_FALSE(page.removeChild("b"));
    page.addChild("a", &b); // same name: replaces
    EXPECT_EQ(page.children.size(), 1u);
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(60, 275));
    page.addChild("c", nullptr);
    EXPECT_EQ(page.children.count("c"), 0u);
    EXPECT_TRUE(page.removeChild("a"));
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(0, 0));
}

TEST_F(PageTest, FreshPageStartValues) {
    PageQuark page(pageCentre, pageHalf, 2);
    EXPECT_EQ(page.position, pageCentre);
    EXPECT_EQ(page.scale, pageHalf);
    EXPECT_EQ(page.layer, 2.0f);
    EXPECT_TRUE(page.getBool(0));
    EXPECT_EQ(page.style, 0);
    EXPECT_EQ(glm::vec4(page.contentW, page.contentH, page.scrollX, page.scrollY), glm::vec4(0));
    EXPECT_EQ(page.pageTexture, 0u);
    EXPECT_EQ(page.contentTexture, 0u);
    EXPECT_EQ(page.contentFramebuffer, 0u);
    EXPECT_TRUE(page.children.empty());
}

// ============================================================================
// Drawing
// ============================================================================

// Records the position each draw sees, in the order of the draws.
struct ProbeQuark : Quark {
    std::vector<std::pair<std::string, float>>* log;
    std::string name;
    ProbeQuark(std::vector<std::pair<std::string, float>>* log, std::string name, float y)
        : Quark(glm::vec3(10, y, 0)), log(log), name(name) {}
    void draw() override { log->push_back({name, position.y}); }
};

TEST_F(PageTest, ChildrenAreDrawnMirroredInKeyOrderAndRestored) {
    std::vector<std::pair<std::string, float>> log;
    ProbeQuark low(&log, "b", 0.1f), high(&log, "a", 70), outside(&log, "c", 130.5f);
    PageQuark page(pageCentre, pageHalf);
    page.addChild("b", &low);
    page.addChild("a", &high);
    page.addChild("c", &outside);
    page.draw();
    EXPECT_EQ(log, (std::vector<std::pair<std::string, float>>{{"a", 30}, {"b", 99.9f}, {"c", -30.5f}}));
    EXPECT_EQ(low.position.y, 0.1f);
    EXPECT_EQ(high.position.y, 70.0f);
    EXPECT_EQ(outside.position.y, 130.5f);
    EXPECT_EQ(low.position.x, 10.0f);
}

TEST_F(PageTest, ContentShowsThroughTheRoundedPageOnly) {
    const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    PageQuark page(pageCentre, pageHalf);
    page.setFloat(2, 30); // rounded corners: the page's corner pixels are outside its shape
    page.setVec4(0, blue);
    Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, red);                // the whole page
    Quark mark = colouredQuad({20, 10, 0}, {10, 5, 1}, glm::vec4(0, 1, 0, 1)); // page (10, 5)-(30, 15)
    page.addChild("1 fill", &fill);
    page.addChild("2 mark", &mark);
    page.draw();
    ASSERT_NE(page.pageTexture, 0u);
    struct Probe { const char* what; int x, y; glm::ivec3 colour; };
    const Probe probes[] = {
        {"page centre: the child", 200, 150, {255, 0, 0}},
        {"the mark sits at the page's top left", 120, 110, {0, 255, 0}},
        {"not mirrored to the bottom", 120, 190, {255, 0, 0}},
        {"top left corner, outside the rounding", 101, 101, {0, 0, 0}},
        {"bottom right corner, outside the rounding", 298, 198, {0, 0, 0}},
        {"left of the page", 90, 150, {0, 0, 0}},
        {"below the page", 200, 210, {0, 0, 0}},
    };
    for (const Probe& p : probes) EXPECT_EQ(pixelAt(p.x, p.y), p.colour) << p.what;
    EXPECT_EQ(fill.position, glm::vec3(100, 50, 0));
}

TEST_F(PageTest, ScrolledContentMovesUpAndLeft) {
    // A mark at page (200, 150)-(220, 170), beyond the page's bottom right, scrolled into
    // view; one page drawn again at each step, so the content must not keep old frames.
    PageQuark page(pageCentre, pageHalf);
    Quark mark = colouredQuad({210, 160, 0}, {10, 10, 1}, glm::vec4(0, 1, 0, 1));
    page.addChild("mark", &mark);
    struct Step { const char* what; glm::vec2 scroll; glm::ivec2 markAt; };
    const Step steps[] = {
        {"scrolled down only: still off to the right", {0, 100}, {-1, -1}},
        {"scrolled down and right", {150, 100}, {100 + 50, 100 + 50}},
        {"a little less down", {150, 90}, {100 + 50, 100 + 60}},
    };
    for (const Step& s : steps) {
        glClear(GL_COLOR_BUFFER_BIT);
        page.scrollX = s.scroll.x;
        page.scrollY = s.scroll.y;
        page.draw();
        int green = 0;
        for (int y = 100; y < 200; y++)
            for (int x = 100; x < 300; x++) green += pixelAt(x, y) == glm::ivec3(0, 255, 0);
        if (s.markAt.x < 0) {
            EXPECT_EQ(green, 0) << s.what;
        } else {
            EXPECT_EQ(green, 400) << s.what;
            EXPECT_EQ(pixelAt(s.markAt.x + 10, s.markAt.y + 10), glm::ivec3(0, 255, 0)) << s.what;
        }
    }
}

TEST_F(PageTest, StylesOfTheBackground) {
    struct Case { int style; bool background; GLint buttonFilter; };
    const Case cases[] = {{0, true, 0}, {1, true, GL_NEAREST}, {2, false, 0}, {3, true, 0}, {5, false, 0}};
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        PageQuark page(pageCentre, pageHalf);
        page.style = c.style;
        page.setVec4(0, glm::vec4(0, 0, 1, 1));
        GLuint drawn = primitivesDrawn([&] { page.draw(); });
        // The background on screen and into the mask, then the content.
        EXPECT_EQ(drawn, c.background ? 6u : 2u) << "style " << c.style;
        std::vector<glm::vec4> mask = readTexturePixels(page.pageTexture);
        ASSERT_EQ(mask.size(), 200u * 100u);
        EXPECT_EQ(mask[50 * 200 + 100].a > 0.5f, c.background && c.style != 3) << "style " << c.style;
        if (c.buttonFilter) {
            GLint filter = 0;
            glBindTexture(GL_TEXTURE_2D, resourceCache.at("IMGres/textures/DalmorixButton.png"));
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
            EXPECT_EQ(filter, c.buttonFilter);
        }
    }
}

TEST_F(PageTest, TransparentMaskWithoutBackgroundHidesTheContent) {
    PageQuark page(pageCentre, pageHalf);
    page.style = 2;
    Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, glm::vec4(1, 0, 0, 1));
    page.addChild("fill", &fill);
    page.draw();
    for (glm::vec4 texel : readTexturePixels(page.pageTexture)) ASSERT_EQ(texel.a, 0.0f);
    EXPECT_EQ(pixelAt(200, 150), glm::ivec3(0, 0, 0));
}

TEST_F(PageTest, DrawReturnsToTheTargetThatWasBound) {
    auto [framebuffer, texture, depth] = createFramebuffer(800);
    (void)depth;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    PageQuark page(pageCentre, pageHalf);
    Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, glm::vec4(1, 0, 0, 1));
    page.addChild("fill", &fill);
    page.draw();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, framebuffer);
    EXPECT_EQ(pixelAt(200, 150), glm::ivec3(255, 0, 0));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(pixelAt(200, 150), glm::ivec3(0, 0, 0)); // nothing reached the window
    (void)texture;
}

TEST_F(PageTest, PageUnderAPixelDrawsNoContent) {
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    PageQuark page(glm::vec3(200, 150, 0), glm::vec3(0.2f, 40, 1));
    Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, glm::vec4(1, 0, 0, 1));
    page.addChild("fill", &fill);
    EXPECT_EQ(primitivesDrawn([&] { page.draw(); }), 2u); // the sliver of background only
    EXPECT_EQ(page.pageTexture, 0u);
    EXPECT_EQ(page.contentFramebuffer, 0u);
    EXPECT_EQ(pixelAt(5, 5), glm::ivec3(51, 102, 153)); // the window was not cleared
}
