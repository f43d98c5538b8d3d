// PageQuark: wheel scrolling with its factors and clamp, children and the content size,
// and the drawn page: upright children, the masked content, scrolling, the styles, pages in
// pages, the state a draw gives back, and the page's own GL objects.
#include "widget_fixture.h"
#include "graphquark.h"
#include "pagequark.h"
#include "paragraphquark.h"
#include "sliderquark.h"
#include <cmath>
#include <sstream>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/string_cast.hpp>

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
        {"back past the left: 0", inside, big, {1, 0}, {2, 0}, {}, {0, 0}},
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
    // The page covers (100, 100)-(300, 200), edges included.
    struct Case { glm::vec2 cursor; bool over; };
    const Case cases[] = {
        {{99, 150}, false}, {{100, 150}, true}, {{300, 150}, true}, {{301, 150}, false},
        {{200, 99}, false}, {{200, 100}, true}, {{200, 200}, true}, {{200, 201}, false},
    };
    for (const Case& c : cases) {
        PageQuark page(pageCentre, pageHalf);
        hoveredQuark = nullptr;
        sendCursor(c.cursor.x, c.cursor.y);
        page.update();
        EXPECT_EQ(hoveredQuark == &page, c.over) << glm::to_string(c.cursor);
    }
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

// Records the position and the parent's offset each draw sees, in the order of the draws;
// a probe may remove children of `page` while it is drawn.
struct ProbeQuark : Quark {
    std::vector<std::pair<std::string, glm::vec3>>* log;
    std::string name;
    PageQuark* page = nullptr;
    std::vector<std::string> removes;
    ProbeQuark(std::vector<std::pair<std::string, glm::vec3>>* log, std::string name, float y)
        : Quark(glm::vec3(10, y, 0)), log(log), name(name) {}
    void draw() override {
        log->push_back({name, glm::vec3(position.y, currentParent[3].x, currentParent[3].y)});
        for (const std::string& other : removes) page->removeChild(other);
    }
};

TEST_F(PageTest, ChildrenAreDrawnInKeyOrderAtTheirOwnPlaceUnderTheScroll) {
    std::vector<std::pair<std::string, glm::vec3>> log;
    ProbeQuark low(&log, "b", 0.1f), high(&log, "a", 70), outside(&log, "c", 130.5f);
    PageQuark page(pageCentre, pageHalf);
    page.addChild("b", &low);
    page.addChild("a", &high);
    page.addChild("c", &outside);
    page.scrollX = 5;
    page.scrollY = 7;
    page.draw();
    // (position y as drawn, parent's x and y offset)
    EXPECT_EQ(log, (std::vector<std::pair<std::string, glm::vec3>>{
                       {"a", {70, -5, -7}}, {"b", {0.1f, -5, -7}}, {"c", {130.5f, -5, -7}}}));
    EXPECT_EQ(low.position, glm::vec3(10, 0.1f, 0));
}

TEST_F(PageTest, AChildMayRemoveChildrenWhileItIsDrawn) {
    // "a" removes itself and "b" from inside its draw: "b" is not drawn, "c" still is.
    std::vector<std::pair<std::string, glm::vec3>> log;
    ProbeQuark a(&log, "a", 10), b(&log, "b", 20), c(&log, "c", 30);
    PageQuark page(pageCentre, pageHalf);
    a.page = &page;
    a.removes = {"a", "b"};
    page.addChild("a", &a);
    page.addChild("b", &b);
    page.addChild("c", &c);
    page.draw();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, "a");
    EXPECT_EQ(log[1].first, "c");
    EXPECT_EQ(page.children.size(), 1u);
}

// A light page at (100, 100)-(500, 400) whose children are a paragraph, a pie of a red
// quarter and a green rest, and a slider with its handle at the track's low end: none of
// them looks the same upside down.
struct UprightScene {
    PageQuark page{glm::vec3(300, 250, 0), glm::vec3(200, 150, 1)};
    ParagraphQuark text{glm::vec3(10, 130, 0), "Upright words", 300, 32, 0, "arial"};
    GraphQuark pie{0};
    SliderQuark slider;
    static constexpr glm::vec4 ground{0.95f, 0.95f, 0.9f, 1};
    UprightScene() {
        page.setVec4(0, ground);
        pie.position = {300, 90, 0};
        pie.scale = {60, 60, 1};
        pie.values = {1, 3};
        pie.colors = {{1, 0, 0}, {0, 1, 0}};
        slider.setBool(0, true);
        slider.position = {150, 250, 0};
        slider.scale = {100, 10, 1};
        slider.handle = HitBox({50, 240, 0}, {70, 260, 0});
        slider.setVec4(3, {0.9f, 0.2f, 0.2f, 1});
        slider.setVec4(7, {0.3f, 0.4f, 0.8f, 1});
        page.addChild("pie", &pie);
        page.addChild("slider", &slider);
        page.addChild("text", &text);
    }
    // The children as the page would show them: straight onto the window at the page's top
    // left, moved by the scroll, on the page's colour; the text rendered afresh, on its own.
    void drawDirectly() {
        resetDrawState();
        text.render();
        glClearColor(ground.r, ground.g, ground.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (Quark* child : {(Quark*)&pie, (Quark*)&slider, (Quark*)&text}) {
            resetDrawState();
            currentParent = translationMatrix(glm::vec3(100 - page.scrollX, 100 - page.scrollY, 0));
            child->draw();
        }
        resetDrawState();
    }
};

TEST_F(PageTest, ChildrenLookAsTheyDoDrawnDirectlyAndScrollTheSameWay) {
    loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
    // Each child's rectangle in page pixels: (x0, y0, x1, y1).
    struct Region { const char* child; glm::ivec4 box; };
    const Region regions[] = {{"text", {10, 66, 310, 130}}, {"pie", {240, 30, 360, 150}}, {"slider", {50, 240, 250, 260}}};
    const glm::vec2 scrolls[] = {{0, 0}, {0, 30}, {40, 0}, {25, 45}};
    for (glm::vec2 scroll : scrolls) {
        UprightScene scene; // fresh each time: the paragraph renders inside the page
        scene.page.scrollX = scroll.x;
        scene.page.scrollY = scroll.y;
        prepareWindow();
        scene.page.draw();
        const std::vector<glm::u8vec4> inPage = readPixels(0, 0, 800, 800);
        scene.drawDirectly();
        const std::vector<glm::u8vec4> direct = readPixels(0, 0, 800, 800);
        const glm::ivec4 ground = glm::ivec4(glm::round(UprightScene::ground * 255.0f));
        for (const Region& r : regions) {
            int content = 0, differ = 0; // pixels unlike the ground, and unlike each other
            for (int y = r.box.y; y < r.box.w; y++)
                for (int x = r.box.x; x < r.box.z; x++) {
                    const glm::ivec2 at = glm::ivec2(100 + x, 100 + y) - glm::ivec2(scroll);
                    if (at.x < 100 || at.y < 100 || at.x >= 500 || at.y >= 400) continue; // outside the page
                    const size_t i = (size_t)(799 - at.y) * 800 + at.x;
                    const glm::ivec4 a(inPage[i]), b(direct[i]);
                    content += glm::any(glm::greaterThan(glm::abs(b - ground), glm::ivec4(48)));
                    differ += glm::any(glm::greaterThan(glm::abs(a - b), glm::ivec4(48)));
                }
            EXPECT_GT(content, 300) << r.child << " shows, scrolled by " << glm::to_string(scroll);
            EXPECT_LT(differ, content / 20) << r.child << " as drawn directly, scrolled by " << glm::to_string(scroll);
        }
    }
    // The direct picture is itself the right way up: red in the pie's top right quarter,
    // the slider's handle at its track's low end.
    UprightScene scene;
    prepareWindow();
    scene.page.draw();
    EXPECT_EQ(pixelAt(100 + 300 + 25, 100 + 90 - 25), glm::ivec3(255, 0, 0));
    EXPECT_EQ(pixelAt(100 + 300 + 25, 100 + 90 + 25), glm::ivec3(0, 255, 0));
    EXPECT_EQ(pixelAt(100 + 60, 100 + 250), glm::ivec3(230, 51, 51));
}

TEST_F(PageTest, ContentShowsThroughTheRoundedPageOnly) {
    // At any layer: with depth testing on (as init leaves it) the content lies level with
    // the page's own background and still shows over it; and when every draw resets the
    // draw state.
    const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    struct Case { float layer; bool reset; };
    for (const Case& c : {Case{0, false}, Case{3, false}, Case{-2, false}, Case{0, true}}) {
        const float layer = c.layer;
        prepareWindow();
        autoReset = c.reset;
        PageQuark page(pageCentre, pageHalf, layer);
        page.setFloat(2, 30); // rounded corners: the page's corner pixels are outside its shape
        page.setVec4(0, blue);
        Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, red);                // the whole page
        Quark mark = colouredQuad({20, 10, 0}, {10, 5, 1}, glm::vec4(0, 1, 0, 1)); // page (10, 5)-(30, 15)
        page.addChild("1 fill", &fill);
        page.addChild("2 mark", &mark);
        page.draw();
        autoReset = false;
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
        for (const Probe& p : probes)
            EXPECT_EQ(pixelAt(p.x, p.y), p.colour) << p.what << ", layer " << layer << (c.reset ? ", autoReset" : "");
        EXPECT_EQ(fill.position, glm::vec3(100, 50, 0));
    }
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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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

// ============================================================================
// What a draw gives back
// ============================================================================

// Every value of a draw-state copy, for comparing two in one go.
static std::string describe(const DrawStateCopy& s) {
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

static std::vector<GLint> describe(const SavedGlState& s) {
    return {s.drawFramebuffer, s.readFramebuffer, s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3],
            s.depthFunc, s.program, s.vertexArray, s.arrayBuffer, s.activeTexture,
            (GLint)(s.clearColor[0] * 1000), (GLint)(s.clearColor[1] * 1000), (GLint)(s.clearColor[2] * 1000),
            (GLint)(s.clearColor[3] * 1000)};
}

TEST_F(PageTest, DrawGivesBackTheDrawStateAndTheGlState) {
    // Children that change the draw state themselves, among them a page and a pie.
    PageQuark page(pageCentre, pageHalf);
    page.style = 1;
    page.setFloat(2, 20);
    PageQuark inner(glm::vec3(50, 50, 0), glm::vec3(30, 30, 1));
    GraphQuark pie(0);
    pie.values = {1, 2};
    Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, glm::vec4(1, 0, 0, 1));
    page.addChild("inner", &inner);
    page.addChild("pie", &pie);
    page.addChild("fill", &fill);

    // A caller's state unlike the defaults, drawing into a target of its own.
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
    const std::string stateBefore = describe(copyDrawState());
    const std::vector<GLint> glBefore = describe(saveGlState());

    for (int draw = 0; draw < 2; draw++) { // the first draw also makes the targets
        page.draw();
        EXPECT_EQ(describe(copyDrawState()), stateBefore) << "draw " << draw;
        EXPECT_EQ(describe(saveGlState()), glBefore) << "draw " << draw;
    }
    glDepthFunc(GL_LESS);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(PageTest, AQuadDrawnAfterThePageIsWhole) {
    // Whatever the page's style, the page's mask is its own: a quad drawn next keeps its
    // corners.
    for (int style : {0, 1, 2, 3}) {
        prepareWindow();
        PageQuark page(pageCentre, pageHalf);
        page.style = style;
        page.setFloat(2, 30);
        page.draw();
        Quark after = colouredQuad({600, 600, 0}, {50, 50, 1}, glm::vec4(1, 0, 0, 1));
        after.draw();
        for (glm::ivec2 corner : {glm::ivec2(551, 551), glm::ivec2(648, 551), glm::ivec2(551, 648), glm::ivec2(648, 648)})
            EXPECT_EQ(pixelAt(corner.x, corner.y), glm::ivec3(255, 0, 0)) << "style " << style << " at " << glm::to_string(corner);
    }
}

TEST_F(PageTest, PagesInsidePagesShowTheirContentAndTheirParentsLaterChildren) {
    // The outer page covers (100, 100)-(500, 400); inside it a page at (20, 25)-(180, 125) of
    // its pixels, all red, and after it (by name) a green mark. The outer page is scrolled:
    // everything in it moves up by 20, the inner content once, not twice.
    PageQuark outer(glm::vec3(300, 250, 0), glm::vec3(200, 150, 1));
    PageQuark inner(glm::vec3(100, 75, 0), glm::vec3(80, 50, 1));
    Quark fill = colouredQuad({80, 50, 0}, {80, 50, 1}, glm::vec4(1, 0, 0, 1));
    Quark mark = colouredQuad({300, 200, 0}, {50, 30, 1}, glm::vec4(0, 1, 0, 1));
    Quark tall = colouredQuad({10, 400, 0}, {1, 1, 1}, glm::vec4(0, 0, 0, 0)); // makes the content scroll
    inner.addChild("fill", &fill);
    outer.addChild("a inner", &inner);
    outer.addChild("b mark", &mark);
    outer.addChild("c tall", &tall);
    outer.setVec4(0, glm::vec4(0, 0, 1, 1));
    outer.scrollY = 20;
    outer.draw();
    struct Probe { const char* what; int x, y; glm::ivec3 colour; };
    const Probe probes[] = {
        {"inner content, top left", 125, 106, {255, 0, 0}},
        {"inner content, bottom right", 275, 203, {255, 0, 0}},
        {"below the inner page: the outer ground", 200, 210, {0, 0, 255}},
        {"the later child", 400, 280, {0, 255, 0}},
        {"outside the outer page", 50, 50, {0, 0, 0}},
    };
    for (const Probe& p : probes) EXPECT_EQ(pixelAt(p.x, p.y), p.colour) << p.what;
}

TEST_F(PageTest, PageInATargetThatIsNotSquare) {
    // An 800 by 500 window: the page keeps to the pixels of the target it is drawn into.
    GLuint target = 0;
    beginRenderToTexture(&target, 800, 500, GL_NEAREST, GL_RGBA);
    framebufferSizeCallback(window, 800, 500);
    PageQuark page(glm::vec3(600, 400, 0), glm::vec3(100, 50, 1)); // (500, 350)-(700, 450)
    page.setVec4(0, glm::vec4(0, 0, 1, 1));
    Quark mark = colouredQuad({150, 75, 0}, {50, 25, 1}, glm::vec4(1, 0, 0, 1)); // its bottom right quarter
    page.addChild("mark", &mark);
    page.draw();
    auto at = [](int x, int y) { return glm::ivec3(readPixel(x, 499 - y)); };
    EXPECT_EQ(at(650, 425), glm::ivec3(255, 0, 0));
    EXPECT_EQ(at(550, 375), glm::ivec3(0, 0, 255));
    EXPECT_EQ(at(550, 425), glm::ivec3(0, 0, 255));
    EXPECT_EQ(at(450, 400), glm::ivec3(0, 0, 0));
    framebufferSizeCallback(window, 800, 800);
}

TEST_F(PageTest, TexturedStyleIsTintedOnScreen) {
    // The button texture times twice vec4 slot 1: a tint without red and blue leaves green.
    struct Case { glm::vec4 tint; glm::bvec3 lit; };
    const Case cases[] = {{{0, 0.5f, 0, 1}, {false, true, false}}, {{0.5f, 0, 0.5f, 1}, {true, false, true}}};
    for (const Case& c : cases) {
        prepareWindow();
        PageQuark page(pageCentre, pageHalf);
        page.style = 1;
        page.setVec4(1, c.tint);
        page.draw();
        glm::ivec3 got = pixelAt(200, 150);
        for (int i = 0; i < 3; i++) EXPECT_EQ(got[i] > 20, c.lit[i]) << glm::to_string(c.tint) << " channel " << i;
    }
}

// ============================================================================
// Children coming and going; the page's own size
// ============================================================================

TEST_F(PageTest, RemovingChildrenKeepsTheScrollWithinTheContent) {
    PageQuark page(pageCentre, pageHalf); // 200 by 100
    Quark wide = colouredQuad({400, 20, 0}, {50, 10, 1}, glm::vec4(1));  // content 450 wide
    Quark tall = colouredQuad({20, 290, 0}, {10, 10, 1}, glm::vec4(1));  // content 300 high
    Quark small = colouredQuad({20, 130, 0}, {10, 10, 1}, glm::vec4(1)); // content 140 high
    page.addChild("tall", &tall);
    page.addChild("wide", &wide);
    page.scrollX = 250;
    page.scrollY = 200; // both at their ends
    page.addChild("small", &small);
    EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), glm::vec2(250, 200));
    page.removeChild("tall"); // content 140 high: 40 to scroll
    EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), glm::vec2(250, 40));
    page.removeChild("wide");
    EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), glm::vec2(0, 40));
    page.removeChild("small");
    EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), glm::vec2(0, 0));
}

TEST_F(PageTest, APageThatChangesSizeRemakesItsTargets) {
    PageQuark page(pageCentre, pageHalf);
    Quark fill = colouredQuad({150, 75, 0}, {150, 75, 1}, glm::vec4(1, 0, 0, 1)); // 300 by 150
    page.addChild("fill", &fill);
    page.draw();
    page.scrollX = 100;
    page.scrollY = 50; // scrolled to the end: the grown page has nothing to scroll
    const GLuint first[3] = {page.contentTexture, page.contentFramebuffer, page.pageTexture};
    struct Step { glm::vec3 centre, half; glm::ivec2 pixels; };
    const Step steps[] = {{{250, 175, 0}, {150, 75, 1}, {300, 150}}, {{150, 125, 0}, {50, 25, 1}, {100, 50}}};
    for (const Step& s : steps) {
        prepareWindow();
        page.position = s.centre;
        page.scale = s.half;
        page.draw();
        EXPECT_EQ(getTextureSize(page.contentTexture, GL_TEXTURE_2D), s.pixels);
        EXPECT_EQ(getTextureSize(page.pageTexture, GL_TEXTURE_2D), s.pixels);
        // The content fills the page to its bottom right corner, and the mask covers it.
        const glm::ivec2 bottomRight = glm::ivec2(s.centre + s.half) - 4;
        EXPECT_EQ(pixelAt(bottomRight.x, bottomRight.y), glm::ivec3(255, 0, 0)) << glm::to_string(s.pixels);
    }
    EXPECT_FALSE(glIsTexture(first[0]) && first[0] != page.contentTexture && first[0] != page.pageTexture);
    EXPECT_FALSE(glIsFramebuffer(first[1]) && first[1] != page.contentFramebuffer);
}

TEST_F(PageTest, TheMaskFollowsTheStyleAndTheRounding) {
    PageQuark page(pageCentre, pageHalf);
    Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, glm::vec4(1, 0, 0, 1));
    page.addChild("fill", &fill);
    struct Step { const char* what; int style; float rounding; glm::ivec3 centre, corner; };
    const Step steps[] = {
        {"no background: nothing shows", 2, 0, {0, 0, 0}, {0, 0, 0}},
        {"a background: the content shows to the corner", 0, 0, {255, 0, 0}, {255, 0, 0}},
        {"rounded: the corner is cut", 0, 30, {255, 0, 0}, {0, 0, 0}},
        {"textured and rounded", 1, 30, {255, 0, 0}, {0, 0, 0}},
        {"sharp again", 1, 0, {255, 0, 0}, {255, 0, 0}},
    };
    for (const Step& s : steps) {
        prepareWindow();
        page.style = s.style;
        page.setFloat(2, s.rounding);
        page.draw();
        EXPECT_EQ(pixelAt(200, 150), s.centre) << s.what;
        EXPECT_EQ(pixelAt(103, 103), s.corner) << s.what;
    }
}

// Live texture and framebuffer names among the first few thousand.
static glm::ivec2 liveObjects() {
    glm::ivec2 live(0);
    for (GLuint name = 1; name < 5000; name++) live += glm::ivec2(glIsTexture(name), glIsFramebuffer(name));
    return live;
}

TEST_F(PageTest, DestroyedPagesLeaveNoGlObjectsOfTheirOwn) {
    PageQuark warm(pageCentre, pageHalf); // loads what the cache keeps for good
    warm.style = 1;
    warm.draw();
    const glm::ivec2 before = liveObjects();
    for (int i = 0; i < 200; i++) {
        PageQuark page(pageCentre, pageHalf);
        page.style = i % 4;
        page.draw();
        if (i % 2) {
            page.scale *= 1.5f; // remade once before it goes
            page.draw();
        }
    }
    EXPECT_EQ(liveObjects(), before);
}

TEST_F(PageTest, ASizeThatIsNoNumberOrTooLargeIsRefusedOnce) {
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case { glm::vec3 half; const char* line; };
    const Case cases[] = {
        {{nan, 50, 1}, "Cannot render a page of nan x 100 pixels: at most 8192 a side"},
        {{100, inf, 1}, "Cannot render a page of 200 x inf pixels: at most 8192 a side"},
        {{1e30f, 50, 1}, "Cannot render a page of 2e+30 x 100 pixels: at most 8192 a side"},
        {{5000, 50, 1}, "Cannot render a page of 10000 x 100 pixels: at most 8192 a side"},
        {{-100, 50, 1}, "Cannot render a page of -200 x 100 pixels: at most 8192 a side"},
    };
    for (const Case& c : cases) {
        PageQuark page(pageCentre, pageHalf);
        Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, glm::vec4(1, 0, 0, 1));
        page.addChild("fill", &fill);
        page.draw(); // made at a sane size first
        CaptureStdout out;
        page.scale = c.half;
        for (int i = 0; i < 3; i++) page.draw();
        EXPECT_EQ(out.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(page.contentTexture, 0u);
        EXPECT_EQ(page.pageTexture, 0u);
        page.scale = pageHalf; // sane again: the content comes back
        prepareWindow();
        page.draw();
        EXPECT_EQ(pixelAt(200, 150), glm::ivec3(255, 0, 0)) << c.line;
    }
}
