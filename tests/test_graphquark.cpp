// GraphQuark: the cumulative fractions, colours and count it hands over, hiding, and the pie
// the program draws from them, in screen and world space, read back from the window.
#include "graphquark.h"
#include "widget_fixture.h"
#include <cmath>

class GraphTest : public WidgetTest {};

TEST(Graph, BuiltBeforeInitHasNoProgram) {
    GraphQuark g(0);
    EXPECT_EQ(g.shader, 0u);
    EXPECT_TRUE(g.getBool(0));
}

TEST(Graph, SumValues) {
    struct Case {
        std::vector<float> values;
        float sum;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{1, 2, 3}, 6.0f},
        {{1e8f, 1, -1e8f}, 0.0f}, // accumulated in float, first to last
        {{-1e8f, 1e8f, 1}, 1.0f},
    };
    for (const Case& c : cases) {
        GraphQuark g(0);
        g.values = c.values;
        EXPECT_EQ(g.sumValues(), c.sum) << c.values.size() << " values";
    }
}

TEST_F(GraphTest, ConstructorLoadsThePieProgram) {
    GraphQuark g(0);
    EXPECT_NE(g.shader, 0u);
    EXPECT_EQ(g.shader, loadShader("res/shaders/PIEGraph.shader", true));
    EXPECT_TRUE(g.getBool(0));
    EXPECT_EQ(g.hidden, 0);
    EXPECT_EQ(GraphQuark(3).hidden, 3);
}

TEST_F(GraphTest, HiddenWritesAndDrawsNothing) {
    GraphQuark g(1);
    g.values = {1, 2};
    g.colors = {glm::vec3(1), glm::vec3(0)};
    EXPECT_EQ(primitivesDrawn([&] { g.draw(); }), 0u);
    EXPECT_TRUE(currentTextureUniforms.empty() && currentFloatUniforms.empty() && currentVec3Uniforms.empty());
    EXPECT_EQ(g.getInt(5), standardShader);
}

TEST_F(GraphTest, UniformsForEachSlice) {
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<glm::vec3> colors;
        std::map<std::string, float> fractions;
        std::map<std::string, glm::vec3> sliceColors;
    };
    const glm::vec3 red(1, 0, 0), green(0, 1, 0), black(0);
    const Case cases[] = {
        {"no values", {}, {red}, {{"slices", 0}}, {}},
        {"1, 1, 2",
         {1, 1, 2},
         {red, green, red},
         {{"slices", 3}, {"values[0]", 0.25f}, {"values[1]", 0.5f}, {"values[2]", 1.0f}},
         {{"colors[0]", red}, {"colors[1]", green}, {"colors[2]", red}}},
        // A value without a colour gets black; nothing is read past the colours.
        {"fewer colours", {1, 3}, {green}, {{"slices", 2}, {"values[0]", 0.25f}, {"values[1]", 1.0f}},
         {{"colors[0]", green}, {"colors[1]", black}}},
    };
    for (const Case& c : cases) {
        resetDrawState();
        GraphQuark g(0);
        g.layer = 5;
        g.values = c.values;
        g.colors = c.colors;
        EXPECT_EQ(primitivesDrawn([&] { g.draw(); }), 2u) << c.name; // drawn whatever the values
        EXPECT_TRUE(currentTextureUniforms.empty()) << c.name;
        EXPECT_EQ(currentFloatUniforms, c.fractions) << c.name;
        EXPECT_EQ(currentVec3Uniforms, c.sliceColors) << c.name;
        EXPECT_EQ(g.getInt(5), g.shader) << c.name;
        GLfloat layer = -1;
        glGetUniformfv(g.shader, glGetUniformLocation(g.shader, "layer"), &layer);
        EXPECT_EQ(layer, 0.0f) << c.name << ": the graph's own layer is not passed";
    }
}

// A pie of 100 pixels' radius at the window's centre, in screen space (pixels) or in world
// space (seen from the camera's start, where a unit at z = 0 is 400 pixels).
static void placeAtCentre(GraphQuark& g, bool ui) {
    g.setBool(0, ui);
    g.position = ui ? glm::vec3(400, 400, 0) : glm::vec3(0);
    g.scale = ui ? glm::vec3(100, 100, 1) : glm::vec3(0.25f, 0.25f, 1);
}

// Slices run clockwise from the top as seen on screen, in screen and in world space: with
// 1, 1, 2 the first quarter (top right) is red, the second (bottom right) green and the left
// half blue; outside the circle nothing is drawn.
TEST_F(GraphTest, DrawnPieShowsEachSliceInItsSector) {
    camera.fov = 90;
    for (bool ui : {true, false}) {
        prepareWindow();
        GraphQuark g(0);
        placeAtCentre(g, ui);
        g.values = {1, 1, 2};
        g.colors = {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)};
        g.draw();
        struct Probe {
            const char* where;
            int x, y; // window pixels, y down
            glm::ivec3 color;
        };
        const Probe probes[] = {
            {"top right", 460, 330, {255, 0, 0}},     {"right, just above centre", 470, 395, {255, 0, 0}},
            {"right, just below centre", 470, 405, {0, 255, 0}}, {"bottom right", 460, 470, {0, 255, 0}},
            {"bottom, just left", 395, 470, {0, 0, 255}},     {"bottom left", 340, 460, {0, 0, 255}},
            {"top left", 340, 340, {0, 0, 255}},              {"top, just left", 395, 330, {0, 0, 255}},
            {"top, just right", 405, 330, {255, 0, 0}},       {"corner outside the circle", 490, 490, {0, 0, 0}},
        };
        for (const Probe& p : probes) EXPECT_EQ(pixelAt(p.x, p.y), p.color) << p.where << (ui ? " (ui)" : " (world)");
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "culling is the caller's again";
    }
}

// The program's last slice is drawn: 63 small green slices, then a 64th as large as all of
// them together, in blue, over the pie's left half.
TEST_F(GraphTest, TheSixtyFourthSliceIsDrawn) {
    GraphQuark g(0);
    placeAtCentre(g, true);
    g.values.assign(maxPieSlices - 1, 1.0f);
    g.values.push_back((float)(maxPieSlices - 1));
    g.colors.assign(maxPieSlices - 1, glm::vec3(0, 1, 0));
    g.colors.push_back(glm::vec3(0, 0, 1));
    ASSERT_EQ(g.values.size(), 64u);
    g.draw();
    EXPECT_EQ(pixelAt(460, 400), glm::ivec3(0, 255, 0));
    EXPECT_EQ(pixelAt(340, 400), glm::ivec3(0, 0, 255));
    EXPECT_EQ(pixelAt(395, 340), glm::ivec3(0, 0, 255)); // just left of the top, where it ends
}

// A chart shows its own slices only: not those of a longer chart drawn before it, in the same
// frame (the earlier chart's entries are still in the override maps) or in a later one (the
// program keeps its uniforms). An empty or all-zero chart shows nothing.
TEST_F(GraphTest, ChartShowsNoSlicesOfAnEarlierOne) {
    const glm::vec3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<glm::vec3> colors;
        glm::ivec3 left, right; // left and right half of the pie
    };
    const Case cases[] = {
        {"no values", {}, {}, {0, 0, 0}, {0, 0, 0}},
        {"all zero", {0, 0}, {green, green}, {0, 0, 0}, {0, 0, 0}},
        {"one slice", {1}, {green}, {0, 255, 0}, {0, 255, 0}},
        {"two slices", {1, 1}, {green, green}, {0, 255, 0}, {0, 255, 0}},
    };
    for (bool sameFrame : {true, false})
        for (const Case& c : cases) {
            prepareWindow();
            GraphQuark earlier(0);
            placeAtCentre(earlier, true);
            earlier.values = {1, 1, 2, 4};
            earlier.colors = {red, red, blue, blue};
            earlier.draw();
            if (!sameFrame) resetDrawState(); // the frame ends: the override maps are emptied
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

            GraphQuark later(0);
            placeAtCentre(later, true);
            later.values = c.values;
            later.colors = c.colors;
            later.draw();
            const char* frame = sameFrame ? " (same frame)" : " (next frame)";
            EXPECT_EQ(pixelAt(340, 400), c.left) << c.name << frame;
            EXPECT_EQ(pixelAt(460, 400), c.right) << c.name << frame;
        }
}

// The count reaches the program as a number: no chart size raises a GL error, at its own
// draw or at a plain draw after it in the same frame. A pie of more slices than the
// program holds says so, in one line, once for its count.
TEST_F(GraphTest, AnySliceCountDrawsWithoutGlErrors) {
    struct Case { size_t count; std::vector<std::string> lines; };
    const Case cases[] = {
        {0, {}}, {1, {}}, {2, {}}, {40, {}}, {64, {}},
        {65, {"Cannot draw a pie of 65 slices: at most 64 are drawn"}},
        {70, {"Cannot draw a pie of 70 slices: at most 64 are drawn"}},
    };
    for (const Case& c : cases) {
        prepareWindow();
        GraphQuark g(0);
        placeAtCentre(g, true);
        g.values.assign(c.count, 1.0f);
        g.colors.assign(c.count, glm::vec3(0, 1, 0));
        std::vector<std::string> lines;
        {
            CaptureStdout out;
            for (int frame = 0; frame < 3; frame++) {
                g.draw();
                Quark after(glm::vec3(100, 100, 0), 0.0f, glm::vec3(10, 10, 1));
                after.setBool(0, true);
                after.draw();
                checkGLError(__FILE__, __LINE__);
            }
            lines = out.lines();
        }
        EXPECT_EQ(lines, c.lines) << c.count << " slices";
        // Nothing past the program's 64 reaches the uniforms of this or any later draw.
        EXPECT_EQ(currentFloatUniforms.count("values[64]") + currentVec3Uniforms.count("colors[64]"), 0u)
            << c.count << " slices";
        // The slices past the program's 64 are not drawn; all those are green anyway.
        EXPECT_EQ(pixelAt(460, 330), c.count ? glm::ivec3(0, 255, 0) : glm::ivec3(0)) << c.count << " slices";
    }
    // A count that changes past the limit is said again, and so is one past it again after a
    // count within it.
    GraphQuark g(0);
    placeAtCentre(g, true);
    CaptureStdout out;
    for (size_t count : {70, 70, 80, 10, 80}) {
        g.values.assign(count, 1.0f);
        g.colors.assign(count, glm::vec3(0, 1, 0));
        g.draw();
    }
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Cannot draw a pie of 70 slices: at most 64 are drawn",
                                                     "Cannot draw a pie of 80 slices: at most 64 are drawn",
                                                     "Cannot draw a pie of 80 slices: at most 64 are drawn"}));
}
