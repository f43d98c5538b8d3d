// GraphQuark: the cumulative fractions and colours it hands over, hiding, and the pie the
// program draws from them, read back from the window.
#include "graphquark.h"
#include "widget_fixture.h"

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
        {"no values", {}, {red}, {}, {}},
        {"1, 1, 2",
         {1, 1, 2},
         {red, green, red},
         {{"values[0]", 0.25f}, {"values[1]", 0.5f}, {"values[2]", 1.0f}},
         {{"colors[0]", red}, {"colors[1]", green}, {"colors[2]", red}}},
        // A value without a colour gets black; nothing is read past the colours.
        {"fewer colours", {1, 3}, {green}, {{"values[0]", 0.25f}, {"values[1]", 1.0f}},
         {{"colors[0]", green}, {"colors[1]", black}}},
    };
    for (const Case& c : cases) {
        resetDrawState();
        GraphQuark g(0);
        g.layer = 5;
        g.values = c.values;
        g.colors = c.colors;
        EXPECT_EQ(primitivesDrawn([&] { g.draw(); }), 2u) << c.name; // drawn whatever the values
        EXPECT_EQ(currentTextureUniforms, (std::map<std::string, unsigned int>{{"slices", c.values.size()}}))
            << c.name;
        EXPECT_EQ(currentFloatUniforms, c.fractions) << c.name;
        EXPECT_EQ(currentVec3Uniforms, c.sliceColors) << c.name;
        EXPECT_EQ(g.getInt(5), g.shader) << c.name;
        GLfloat layer = -1;
        glGetUniformfv(g.shader, glGetUniformLocation(g.shader, "layer"), &layer);
        EXPECT_EQ(layer, 0.0f) << c.name << ": the graph's own layer is not passed";
    }
}

// Slices run clockwise from the top: with 1, 1, 2 the first quarter (top right) is red, the
// second (bottom right) green and the left half blue; outside the circle nothing is drawn.
TEST_F(GraphTest, DrawnPieShowsEachSliceInItsSector) {
    GraphQuark g(0);
    g.position = glm::vec3(400, 400, 0);
    g.scale = glm::vec3(100, 100, 1);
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
    for (const Probe& p : probes) {
        glm::u8vec4 c = readPixel(p.x, screenHeight - 1 - p.y);
        EXPECT_EQ(glm::ivec3(c), p.color) << p.where;
    }
}

// The program keeps its uniforms between frames: a chart drawn after a longer one, once the
// draw state was restored, shows only its own slices, never the earlier chart's.
TEST_F(GraphTest, LaterChartShowsNoSlicesOfAnEarlierOne) {
    const glm::vec3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<glm::vec3> colors;
        glm::ivec3 left, right; // left and right half of the pie
    };
    const Case cases[] = {
        {"no values", {}, {}, {0, 0, 0}, {0, 0, 0}},
        {"one slice", {1}, {green}, {0, 255, 0}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        GraphQuark earlier(0);
        earlier.position = glm::vec3(400, 400, 0);
        earlier.scale = glm::vec3(100, 100, 1);
        earlier.values = {1, 1, 2, 4};
        earlier.colors = {red, red, blue, blue};
        earlier.draw();
        prepareWindow(); // the frame ends: the override maps are emptied, the window cleared

        GraphQuark later(0);
        later.position = earlier.position;
        later.scale = earlier.scale;
        later.values = c.values;
        later.colors = c.colors;
        later.draw();
        EXPECT_EQ(pixelAt(340, 400), c.left) << c.name;
        EXPECT_EQ(pixelAt(460, 400), c.right) << c.name;
    }
}
