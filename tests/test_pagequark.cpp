// PageQuark: wheel scrolling with its factors and clamp, children and the content size,
// and the drawn page: upright children, the masked content, scrolling, the styles, pages in
// pages, the state a draw gives back, and the page's own GL objects.
#include "widget_fixture.h"
#include "flush_count.h"
#include "graphquark.h"
#include "pagequark.h"
#include "paragraphquark.h"
#include "particlequark.h"
#include "sliderquark.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/string_cast.hpp>

// A window pixel, counted from the top, and the colour it should show.
struct Probe { const char* what; int x, y; glm::ivec3 colour; };

class PageTest : public WidgetTest {
protected:
    template <size_t N> static void expectPixels(const Probe (&probes)[N], const std::string& context) {
        for (const Probe& p : probes) EXPECT_EQ(pixelAt(p.x, p.y), p.colour) << p.what << context;
    }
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

// Without a display the page's tests are skipped, set-up and tear-down alike: this test
// program run again with no display names none as failed, and ends well.
TEST(PageWithoutDisplay, TestsAreSkipped) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" + self +
                            "' --gtest_filter='PageTest.FreshPageStartValues:PageTest.StylesOfTheBackground' 2>&1";
    FILE* run = popen(cmd.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, run)) > 0;) output.append(chunk, n);
    const int status = pclose(run);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  SKIPPED ] 2 tests"), std::string::npos) << output;
    EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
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

// A child added or removed prints a line for every child, flushed once for them all.
TEST_F(PageTest, TheChildrensLinesAreFlushedOnceAnAddOrRemove) {
    PageQuark page(pageCentre, pageHalf);
    std::vector<Quark> children(40, colouredQuad({10, 20, 0}, {5, 5, 1}, glm::vec4(1)));
    for (size_t i = 0; i + 1 < children.size(); i++) page.addChild("child " + std::to_string(i), &children[i]);
    CountFlushes out;
    page.addChild("last", &children.back());
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 40);
    EXPECT_EQ(out.flushes, 1u);
    EXPECT_EQ(out.flushed, out.text.size());
    EXPECT_TRUE(page.removeChild("last"));
    EXPECT_EQ(out.flushes, 2u);
    EXPECT_EQ(out.flushed, out.text.size());
}

TEST_F(PageTest, ContentSizeFollowsEachChildAsItIsDrawn) {
    // A 200 by 200 page at (100, 100)-(300, 300). A paragraph's position is the lower-left
    // corner of its box: three lines at size 24 are 3 x 36 + 12 = 120 pixels high, so a box
    // ending at y 150 spans 30 to 150 and fits the page; it is 180 wide from x 10.
    loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
    PageQuark page(glm::vec3(200, 200, 0), glm::vec3(100, 100, 1));
    ParagraphQuark text({10, 150, 0}, "one\ntwo\nthree", 180, 24, 0, "arial");
    Quark dot = colouredQuad({100, 20, 0}, {5, 5, 1}, glm::vec4(1)); // reaches (105, 25)
    ASSERT_EQ(text.scale.y, 120.0f);
    CaptureStdout out;
    page.addChild("dot", &dot);
    page.addChild("text", &text);
    EXPECT_EQ(out.lines().back(), "text: vec2(190.000000, 150.000000)");
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(190, 150));
    // The wheel over the page: nothing to scroll either way.
    auto wheel = [&](float down) {
        mouseX = mouseY = 200;
        smoothScrollY = -down;
        page.update();
        smoothScrollY = 0;
    };
    wheel(100);
    EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), glm::vec2(0, 0));

    // The owner lets the text grow by three lines, keeping its top at 30: 228 high, it ends
    // at y 258 and gives 58 pixels to scroll. Nothing was added: the page notices.
    text.setString(0, "one\ntwo\nthree\nfour\nfive\nsix");
    text.layout();
    text.position.y = 30 + text.scale.y;
    out.clear();
    wheel(100);
    EXPECT_EQ(out.lines(), std::vector<std::string>{}) << "followed quietly: it may change every frame";
    EXPECT_EQ(page.contentH, 258.0f);
    EXPECT_EQ(page.scrollY, 58.0f); // as far as the text reaches, and no further

    // A page that is only drawn notices too: a box 300 wide from x 10 gives 110 to scroll
    // sideways; narrowed back to 150 with the page scrolled to its end, none is left.
    text.setFloat(2, 300);
    page.draw();
    EXPECT_EQ(page.contentW, 310.0f);
    page.scrollX = 110;
    text.setFloat(2, 150);
    page.draw();
    EXPECT_EQ(glm::vec2(page.contentW, page.scrollX), glm::vec2(160, 0));
    // So does a quark whose owner moves or grows it: the dot now reaches (305, 325).
    dot.scale = {5, 105, 1};
    dot.position = {300, 220, 0};
    page.draw();
    EXPECT_EQ(glm::vec2(page.contentW, page.contentH), glm::vec2(305, 325));
    // Unchanged children measure nothing again.
    out.clear();
    page.draw();
    page.update();
    EXPECT_TRUE(out.lines().empty());
}

TEST_F(PageTest, AChildThatShrankIsFollowedBeforeTheDrawShowsIt) {
    // A blue page at (100, 100)-(300, 200), scrolled to the bottom of a red column 400 high
    // with a green mark at page (10, 60)-(30, 80). The column shrinks to 150: the very next
    // draw, with no update, already shows the content at the clamped scroll of 50.
    PageQuark page(pageCentre, pageHalf);
    page.setVec4(0, glm::vec4(0, 0, 1, 1));
    Quark column = colouredQuad({100, 200, 0}, {100, 200, 1}, glm::vec4(1, 0, 0, 1));
    Quark mark = colouredQuad({20, 70, 0}, {10, 10, 1}, glm::vec4(0, 1, 0, 1));
    page.addChild("column", &column);
    page.addChild("mark", &mark);
    page.scrollY = 300;
    page.draw();
    column.position = {100, 75, 0};
    column.scale = {100, 75, 1};
    prepareWindow();
    page.draw();
    EXPECT_EQ(page.scrollY, 50.0f);
    const Probe probes[] = {
        {"the mark, moved up by the scroll", 120, 120, {0, 255, 0}},
        {"the column's last rows", 200, 195, {255, 0, 0}},
        {"where a flip would put the mark", 120, 180, {255, 0, 0}},
    };
    expectPixels(probes, "");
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
    std::vector<std::pair<std::string, Quark*>> adds;
    ProbeQuark(std::vector<std::pair<std::string, glm::vec3>>* log, std::string name, float y)
        : Quark(glm::vec3(10, y, 0)), log(log), name(name) {}
    void draw() override {
        log->push_back({name, glm::vec3(position.y, currentParent[3].x, currentParent[3].y)});
        for (const std::string& other : removes) page->removeChild(other);
        for (const auto& [other, child] : adds) page->addChild(other, child);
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

TEST_F(PageTest, ChildrenComingAndGoingInADrawChangeTheNextDrawOnly) {
    // The children a draw walks are those it found when it began, less any removed or
    // replaced on the way; one added meanwhile, or in a replaced one's place, is drawn from
    // the next draw on.
    struct Case {
        const char* what;
        std::string drawer;                                    // the child that changes the page
        std::vector<std::string> removes;                      // what it removes, then
        std::vector<std::pair<std::string, std::string>> adds; // (name, probe) it adds
        std::vector<std::string> first, second;                // the probes drawn by two draws
    };
    const Case cases[] = {
        {"removes a later child", "a", {"c"}, {}, {"a", "b"}, {"a", "b"}},
        {"removes itself and a later child", "a", {"a", "b"}, {}, {"a", "c"}, {"c"}},
        {"removes itself and adds a later child", "b", {"b"}, {{"z", "z"}}, {"a", "b", "c"}, {"a", "c", "z"}},
        {"adds an earlier and a later child", "b", {}, {{"a2", "a2"}, {"z", "z"}}, {"a", "b", "c"},
         {"a", "a2", "b", "c", "z"}},
        // The child it replaced is not drawn; the new one is drawn in its place next time.
        {"replaces a later child", "a", {}, {{"b", "z"}}, {"a", "c"}, {"a", "z", "c"}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, glm::vec3>> log;
        ProbeQuark a(&log, "a", 10), b(&log, "b", 20), cc(&log, "c", 30), a2(&log, "a2", 40), z(&log, "z", 50);
        std::map<std::string, ProbeQuark*> probes{{"a", &a}, {"b", &b}, {"c", &cc}, {"a2", &a2}, {"z", &z}};
        PageQuark page(pageCentre, pageHalf);
        ProbeQuark& drawer = *probes[c.drawer];
        drawer.page = &page;
        drawer.removes = c.removes;
        for (const auto& [name, probe] : c.adds) drawer.adds.push_back({name, probes[probe]});
        page.addChild("a", &a);
        page.addChild("b", &b);
        page.addChild("c", &cc);
        for (const std::vector<std::string>* expected : {&c.first, &c.second}) {
            log.clear();
            page.draw();
            drawer.removes.clear();
            drawer.adds.clear();
            std::vector<std::string> drawn;
            for (const auto& entry : log) drawn.push_back(entry.first);
            EXPECT_EQ(drawn, *expected) << c.what;
        }
    }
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
    // draw state. With a background, an outline or none (styles 2 and 5), the children
    // show within the page's rounded rectangle and nowhere else.
    const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    struct Case { float layer; bool reset; int style; };
    const Case cases[] = {{0, false, 0}, {3, false, 0}, {-2, false, 0}, {0, true, 0},
                          {0, false, 1}, {0, false, 2}, {0, false, 3}, {0, false, 5}, {0, true, 2}};
    for (const Case& c : cases) {
        const float layer = c.layer;
        prepareWindow();
        autoReset = c.reset;
        PageQuark page(pageCentre, pageHalf, layer);
        page.style = c.style;
        page.setFloat(2, 30); // rounded corners: the page's corner pixels are outside its shape
        page.setVec4(0, blue);
        Quark fill = colouredQuad({100, 50, 0}, {100, 50, 1}, red);                // the whole page
        Quark mark = colouredQuad({20, 10, 0}, {10, 5, 1}, glm::vec4(0, 1, 0, 1)); // page (10, 5)-(30, 15)
        page.addChild("1 fill", &fill);
        page.addChild("2 mark", &mark);
        page.draw();
        autoReset = false;
        ASSERT_NE(page.pageTexture, 0u);
        const Probe probes[] = {
            {"page centre: the child", 200, 150, {255, 0, 0}},
            {"the mark sits at the page's top left", 120, 110, {0, 255, 0}},
            {"not mirrored to the bottom", 120, 190, {255, 0, 0}},
            {"by the left edge", 102, 150, {255, 0, 0}},
            {"by the bottom edge", 200, 197, {255, 0, 0}},
            {"top left corner, outside the rounding", 101, 101, {0, 0, 0}},
            {"bottom right corner, outside the rounding", 298, 198, {0, 0, 0}},
            {"left of the page", 90, 150, {0, 0, 0}},
            {"below the page", 200, 210, {0, 0, 0}},
        };
        expectPixels(probes, ", layer " + std::to_string(layer) + ", style " + std::to_string(c.style) +
                                 (c.reset ? ", autoReset" : ""));
        EXPECT_EQ(fill.position, glm::vec3(100, 50, 0));
    }
}

TEST_F(PageTest, RotatedContentFillsThePageShapeAsTheBackgroundDoes) {
    // A 300 by 160 page at (400, 400) turned by 0.35 radians, corners rounded by 30. Drawn
    // once with no children, its blue background marks the page's shape; drawn again with a
    // red child that fills it, every pixel of that shape is the child's and none outside.
    const glm::vec3 centre(400, 400, 0), half(150, 80, 1);
    auto makePage = [&](PageQuark& page) {
        page.rotation = {0, 0, 0.35f};
        page.setFloat(2, 30);
        page.setVec4(0, glm::vec4(0, 0, 1, 1));
    };
    prepareWindow();
    {
        PageQuark bare(centre, half);
        makePage(bare);
        bare.draw();
    }
    const std::vector<glm::u8vec4> shape = readPixels(0, 0, 800, 800);

    prepareWindow();
    PageQuark page(centre, half);
    makePage(page);
    Quark fill = colouredQuad({150, 80, 0}, {150, 80, 1}, glm::vec4(1, 0, 0, 1));
    Quark mark = colouredQuad({25, 15, 0}, {15, 10, 1}, glm::vec4(0, 1, 0, 1)); // page (10, 5)-(40, 25)
    page.addChild("1 fill", &fill);
    page.addChild("2 mark", &mark);
    page.draw();
    const std::vector<glm::u8vec4> content = readPixels(0, 0, 800, 800);

    // Pixels away from the shape's edge, whose neighbours are all inside or all outside:
    // the one-pixel band of the edge is shaded by each draw in its own way.
    auto all = [&](int x, int y, glm::ivec4 colour) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (glm::ivec4(shape[(size_t)(y + dy) * 800 + x + dx]) != colour) return false;
        return true;
    };
    int inside = 0, hidden = 0, spilled = 0;
    for (int y = 1; y < 799; y++)
        for (int x = 1; x < 799; x++) {
            const glm::ivec4 got(content[(size_t)y * 800 + x]);
            if (all(x, y, glm::ivec4(0, 0, 255, 255))) {
                inside++;
                hidden += got.b > 0; // the background shows where the child should be
            } else if (all(x, y, glm::ivec4(0, 0, 0, 255))) {
                spilled += got.r > 0 || got.g > 0; // the child outside the page's shape
            }
        }
    EXPECT_GT(inside, 40000);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(spilled, 0);
    // The mark turns with the page: its middle, (-125, -65) from the page's centre, turned
    // by 0.35 radians (cos 0.9394, sin 0.3429) lies at (-95.1, -103.9) from it.
    EXPECT_EQ(pixelAt(305, 296), glm::ivec3(0, 255, 0));
    // Turned the other way it would lie at (-139.7, -18.2), where the fill is.
    EXPECT_EQ(pixelAt(260, 382), glm::ivec3(255, 0, 0));
}

TEST_F(PageTest, APageDrawnAfterAnotherAtItsLayerShowsWhole) {
    // Two pages at one layer, as init leaves the depth test: the later one, green at
    // (150, 125)-(350, 225), lies over the earlier blue one at (100, 100)-(300, 200), its
    // background as well as its content (a red mark at its bottom right).
    for (float layer : {0.0f, 2.0f}) {
        prepareWindow();
        PageQuark first(pageCentre, pageHalf, layer), second(pageCentre + glm::vec3(50, 25, 0), pageHalf, layer);
        first.setVec4(0, glm::vec4(0, 0, 1, 1));
        second.setVec4(0, glm::vec4(0, 1, 0, 1));
        Quark mark = colouredQuad({180, 80, 0}, {10, 10, 1}, glm::vec4(1, 0, 0, 1)); // second's (170, 70)-(190, 90)
        second.addChild("mark", &mark);
        first.draw();
        second.draw();
        const Probe probes[] = {
            {"the first alone", 120, 110, {0, 0, 255}},
            {"both: the second's background", 200, 150, {0, 255, 0}},
            {"both: the second's content", 330, 205, {255, 0, 0}},
            {"the second alone", 320, 215, {0, 255, 0}},
        };
        expectPixels(probes, ", layer " + std::to_string(layer));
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
        // The background on screen if the style has one, the mask, then the content.
        EXPECT_EQ(drawn, c.background ? 6u : 4u) << "style " << c.style;
        // The mask is the page's whole shape whatever the style: an outline too is filled.
        std::vector<glm::vec4> mask = readTexturePixels(page.pageTexture);
        ASSERT_EQ(mask.size(), 200u * 100u);
        EXPECT_EQ(mask[50 * 200 + 100].a, 1.0f) << "style " << c.style;
        EXPECT_EQ(mask[2 * 200 + 3].a, 1.0f) << "style " << c.style;
        if (c.buttonFilter) {
            GLint filter = 0;
            glBindTexture(GL_TEXTURE_2D, resourceCache.at("IMGres/textures/DalmorixButton.png"));
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
            EXPECT_EQ(filter, c.buttonFilter);
        }
    }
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

    enterCallersState();
    const std::string stateBefore = describe(copyDrawState());
    const std::vector<GLint> glBefore = describe(saveGlState());

    for (int draw = 0; draw < 2; draw++) { // the first draw also makes the targets
        page.draw();
        EXPECT_EQ(describe(copyDrawState()), stateBefore) << "draw " << draw;
        EXPECT_EQ(describe(saveGlState()), glBefore) << "draw " << draw;
    }
    leaveCallersState();
}

TEST_F(PageTest, DrawGivesBackTheProgramAndArrayBufferItsChildrenChanged) {
    // The caller uses a program the page never ends on and has an array buffer bound; a
    // world-space particle child binds and unbinds the instance buffer as it draws.
    PageQuark page(pageCentre, pageHalf);
    ParticleQuark sparks;
    sparks.addInstance(glm::vec3(50, 50, 0), glm::vec3(5), glm::vec3(0));
    page.addChild("sparks", &sparks);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glUseProgram(buttonShader);
    for (int draw = 0; draw < 2; draw++) {
        page.draw();
        GLint program = 0, arrayBuffer = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        EXPECT_EQ((GLuint)program, buttonShader) << "draw " << draw;
        EXPECT_EQ((GLuint)arrayBuffer, buffer) << "draw " << draw;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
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
    const Probe probes[] = {
        {"inner content, top left", 125, 106, {255, 0, 0}},
        {"inner content, bottom right", 275, 203, {255, 0, 0}},
        {"below the inner page: the outer ground", 200, 210, {0, 0, 255}},
        {"the later child", 400, 280, {0, 255, 0}},
        {"outside the outer page", 50, 50, {0, 0, 0}},
    };
    expectPixels(probes, "");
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

TEST_F(PageTest, ReplacingAChildByASmallerOneKeepsTheScrollWithinTheContent) {
    PageQuark page(pageCentre, pageHalf); // 200 by 100
    Quark big = colouredQuad({300, 290, 0}, {50, 10, 1}, glm::vec4(1));   // content 350 by 300
    Quark small = colouredQuad({230, 130, 0}, {10, 10, 1}, glm::vec4(1)); // content 240 by 140
    page.addChild("list", &big);
    page.scrollX = 150;
    page.scrollY = 200; // both at their ends
    page.addChild("list", &small);
    EXPECT_EQ(glm::vec2(page.scrollX, page.scrollY), glm::vec2(40, 40));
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
        {"no background: the content shows to the corner", 2, 0, {255, 0, 0}, {255, 0, 0}},
        {"no background, rounded: the corner is cut", 2, 30, {255, 0, 0}, {0, 0, 0}},
        {"an outline, rounded", 3, 30, {255, 0, 0}, {0, 0, 0}},
        {"an outline, sharp", 3, 0, {255, 0, 0}, {255, 0, 0}},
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
