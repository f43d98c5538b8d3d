// The demo world: construction, the view's zoom and pan, the mouse cell, stepping with
// the modifier keys, new ants, chunk culling, and the pixels of a real frame.
#include "antgame.h"
#include "harness.h"
#include "random.h"
#include <cmath>
#include <set>

// Built before main, so before init: must do nothing but set its two fields.
static AntGame builtBeforeInit;

TEST(AntGame, BuiltBeforeInitOnlySetsItsFields) {
    EXPECT_TRUE(builtBeforeInit.ants.empty());
    EXPECT_EQ(builtBeforeInit.mouseCell, glm::i64vec2(0, 0));
    EXPECT_TRUE(keyHeldCallbacks.empty());
    EXPECT_TRUE(rulesets.empty());
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(randomState, 1u);
}

// Brings the framework and one world up, the way main does.
class AntGameTest : public FrameworkTest {
protected:
    std::vector<std::string> constructionLines;
    unsigned long stateBefore = 0, stateAfter = 0;
    void SetUp() override {
        FrameworkTest::SetUp();
        glDisable(GL_CULL_FACE);
        stateBefore = randomState;
        CaptureStdout out;
        game = new AntGame();
        stateAfter = randomState;
        constructionLines = out.lines();
        smoothScrollY = 0;
    }
    // Runs one frame of the program with nothing but the world.
    void frame() {
        beginFrame();
        renderFrame();
        endFrame();
    }
};

TEST_F(AntGameTest, ConstructionRegistersKeysChartsChunksAndDraws126Numbers) {
    std::vector<unsigned> keys;
    for (auto& [key, cb] : keyHeldCallbacks) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<unsigned>{65, 68, 83, 87}));
    EXPECT_EQ(camera.fov, 90.0f);
    EXPECT_EQ(constructionLines,
              (std::vector<std::string>{"Charted 0 : 0", "Charted -1 : 0", "Charted -1 : -1", "Charted 0 : -1"}));
    EXPECT_EQ(rulesets.size(), 7u);
    ASSERT_EQ(game->ants.size(), 1u);
    EXPECT_EQ(game->ants[0].position, glm::i64vec2(0, 0));
    EXPECT_EQ(game->ants[0].ruleset->rules.size(), 12u);
    size_t charted = 0;
    for (auto& [x, column] : chunks) charted += column.size();
    EXPECT_EQ(charted, 4u);

    // Replaying the sequence: the four letter-built rulesets drew 126 numbers, in this order.
    randomState = stateBefore;
    const char* letters[] = {"LRRRRRLLR", "LLRRRLRLRLLR", "RRLLLRLLLRRR", "FFFFFFFRL"};
    std::vector<AntRuleset> replayed;
    for (const char* l : letters) replayed.push_back(makeRuleset(l, 0, 0, 0));
    EXPECT_EQ(randomState, stateAfter);
    randomState = stateBefore;
    for (int i = 0; i < 126; i++) randomInt();
    EXPECT_EQ(randomState, stateAfter);
    std::vector<const AntRuleset*> registered;
    for (auto& [name, ruleset] : rulesets)
        if (ruleset.rules.size() >= 9) registered.push_back(&ruleset);
    ASSERT_EQ(registered.size(), 4u);
    for (const AntRuleset& r : replayed) {
        bool found = false;
        for (const AntRuleset* g : registered) {
            if (g->rules.size() != r.rules.size()) continue;
            bool same = true;
            auto a = g->rules.begin();
            for (auto b = r.rules.begin(); b != r.rules.end(); ++a, ++b)
                same = same && a->first == b->first && a->second.turn == b->second.turn &&
                       a->second.forward == b->second.forward && a->second.color == b->second.color;
            found = found || same;
        }
        EXPECT_TRUE(found) << "a letter-built ruleset drew its colours out of order";
    }
    EXPECT_EQ(game->ants[0].ruleset->rules.size(), 12u);
}

TEST_F(AntGameTest, MouseCellOfTheFirstFrame) {
    struct Case { float x, y; glm::i64vec2 cell; };
    const Case cases[] = {
        {400, 400, {0, 0}},
        {0, 0, {-10, 9}}, // 1 / 0.1f is a little under 10
        {799, 799, {9, -10}},
        {500, 380, {2, 0}},
    };
    for (const Case& c : cases) {
        viewX = viewY = 0;
        viewZoom = 0.1f;
        mouseX = c.x;
        mouseY = c.y;
        game->update();
        EXPECT_EQ(game->mouseCell, c.cell) << c.x << ", " << c.y;
    }
}

TEST_F(AntGameTest, MouseCellUsesTheViewAfterThisFramesPan) {
    viewX = 5.5f;
    viewY = -3;
    viewVelocityX = 1; // moves the view to x = 6.5 before the cell is computed
    viewZoom = 0.25f;  // half the view spans 4 cells
    mouseX = 700;      // 300 px right of centre: 3 cells
    mouseY = 100;      // 300 px above centre: 3 cells
    game->update();
    EXPECT_EQ(game->mouseCell, glm::i64vec2(9, 0)); // floor(6.5 + 3), floor(-3 + 3)
}

TEST_F(AntGameTest, ZoomFollowsTheScrollAndNeverStaysZero) {
    smoothScrollY = 2;
    game->update();
    // In double precision from the float start value, then stored as float.
    EXPECT_EQ(viewZoom, (float)((double)0.1f + (std::pow(2.0, (double)0.1f) - 1) * (2 * 0.05)));
    EXPECT_EQ(panStep, (float)(0.005 / (double)viewZoom));
    smoothScrollY = 0;
    viewZoom = 0;
    game->update();
    EXPECT_EQ(viewZoom, 1.0f);
}

static GLuint trianglesDrawnAfterZoom();

// One frame of wheel input as the framework delivers it: the world updates with this
// frame's scroll, then the frame end decays it and the poll adds the next notch.
static void wheelFrame(double notch) {
    game->update();
    resetMouseFrame();
    if (notch != 0) sendScroll(0, notch);
}

TEST_F(AntGameTest, ZoomingInStopsAtTheCapAndTheWayBackIsShort) {
    // A notch every two frames from zoom 5 ran away to infinity within four frames.
    viewZoom = 5;
    for (int i = 0; i < 40; i++) {
        wheelFrame(i % 2 == 0 ? 1 : 0);
        ASSERT_TRUE(std::isfinite(viewZoom)) << "frame " << i;
        ASSERT_LE(viewZoom, maxViewZoom) << "frame " << i;
        ASSERT_TRUE(std::isfinite(panStep) && panStep > 0) << "frame " << i;
    }
    EXPECT_EQ(viewZoom, maxViewZoom);
    EXPECT_GT(trianglesDrawnAfterZoom(), 0u) << "the view still draws at the cap";

    // Back out a notch every two frames: the start zoom is reached again, and soon.
    int notches = 0;
    for (int i = 0; i < 200 && viewZoom > 0.1f; i++) {
        bool notch = i % 2 == 0;
        notches += notch;
        wheelFrame(notch ? -1 : 0);
        ASSERT_TRUE(std::isfinite(viewZoom)) << "frame " << i;
    }
    EXPECT_LE(viewZoom, 0.1f);
    EXPECT_GT(viewZoom, 0.0f);
    EXPECT_LE(notches, 30);
}

TEST_F(AntGameTest, NoWheelInputMakesTheZoomInfiniteOrNaN) {
    struct Case { float zoom; double scroll; float expected; };
    const Case cases[] = {
        {5, 1e6, maxViewZoom},   // far past the cap in one frame
        {0.5f, 1e300, maxViewZoom},
        {-1, 1e300, -1},        // would reach -infinity: the view stays put
        {-1, 1e3, -1 - (float)((1 - std::pow(2.0, -1.0)) * 1e3 * 0.05)}, // finite: untouched
    };
    for (const Case& c : cases) {
        viewZoom = c.zoom;
        smoothScrollY = c.scroll;
        game->update();
        EXPECT_EQ(viewZoom, c.expected) << c.zoom << " scrolled " << c.scroll;
    }
}

TEST_F(AntGameTest, NewAntsStayWhereChunksAndStepsAreExact) {
    // Zoomed out beyond any integer range, the corners' cells are clamped to +-2^35.
    viewZoom = 1e-30f;
    struct Case { float x, y; glm::i64vec2 cell; };
    const Case cases[] = {
        {0, 0, {-maxAntCell, maxAntCell}},
        {799, 799, {maxAntCell, -maxAntCell}},
    };
    for (const Case& c : cases) {
        mouseX = c.x;
        mouseY = c.y;
        mouseReleased[0] = true;
        game->update();
        mouseReleased[0] = false;
        EXPECT_EQ(game->mouseCell, c.cell);
        EXPECT_EQ(game->ants.back().position, c.cell);
    }
    // Walking there paints chunks there, 2^30 chunks out, and none near the origin.
    std::set<std::pair<int, int>> before;
    for (auto& [x, column] : chunks)
        for (auto& [y, chunk] : column) before.insert({x, y});
    mouseDown[1] = true;
    keyStates[GLFW_KEY_LEFT_SHIFT] = true;
    game->update();
    for (size_t i = 1; i < game->ants.size(); i++) {
        glm::ivec2 home = chunkOf(game->ants[i].position);
        EXPECT_GE(std::abs((int64_t)home.x), ((int64_t)1 << 30) - 1) << "ant " << i;
        EXPECT_GE(std::abs((int64_t)home.y), ((int64_t)1 << 30) - 1) << "ant " << i;
    }
    for (auto& [x, column] : chunks)
        for (auto& [y, chunk] : column)
            if (!before.count({x, y})) {
                EXPECT_GE(std::min(std::abs((int64_t)x), std::abs((int64_t)y)), ((int64_t)1 << 30) - 1)
                    << "chunk " << x << "," << y << " was painted near the origin";
            }
}

TEST_F(AntGameTest, PanVelocityMovesTheViewAndDecays) {
    viewVelocityX = 1;
    viewVelocityY = -2;
    game->update();
    EXPECT_EQ(viewX, 1.0f);
    EXPECT_EQ(viewY, -2.0f);
    EXPECT_FLOAT_EQ(viewVelocityX, 0.8f);
    game->update();
    EXPECT_FLOAT_EQ(viewX, 1.8f);
    EXPECT_FLOAT_EQ(viewVelocityX, 0.64f);
    EXPECT_FLOAT_EQ(viewVelocityY, -1.28f);
}

TEST_F(AntGameTest, HeldPanKeysPushTheViewInTheSameFrame) {
    sendKey(GLFW_KEY_W, GLFW_PRESS);
    sendKey(GLFW_KEY_D, GLFW_PRESS);
    beginFrame(); // held-key callbacks: the first frame uses the start value of panStep
    EXPECT_FLOAT_EQ(viewVelocityY, 0.1f);
    EXPECT_FLOAT_EQ(viewVelocityX, 0.1f);
    renderFrame();
    EXPECT_FLOAT_EQ(viewY, 0.1f);
    endFrame();
    sendKey(GLFW_KEY_W, GLFW_RELEASE);
    sendKey(GLFW_KEY_S, GLFW_PRESS);
    sendKey(GLFW_KEY_A, GLFW_PRESS);
    sendKey(GLFW_KEY_D, GLFW_RELEASE);
    beginFrame();
    EXPECT_FLOAT_EQ(viewVelocityY, 0.08f - 0.005f / 0.1f);
    EXPECT_FLOAT_EQ(viewVelocityX, 0.08f - 0.005f / 0.1f);
    endFrame();
}

TEST_F(AntGameTest, RightButtonStepsEachAntByTheLeftModifiers) {
    static const char* const straight = "straight";
    rulesets[straight] = makeRuleset("F", 10, 0.5f, 0.5f); // white -> white, no turn: walks down
    struct Case { std::vector<int> keys; int64_t steps; };
    const Case cases[] = {
        {{}, 1},
        {{GLFW_KEY_LEFT_SHIFT}, 10},
        {{GLFW_KEY_LEFT_ALT}, 10},
        {{GLFW_KEY_LEFT_SHIFT, GLFW_KEY_LEFT_CONTROL}, 100},
        {{GLFW_KEY_LEFT_SHIFT, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_LEFT_ALT}, 1000},
        {{GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_RIGHT_CONTROL, GLFW_KEY_RIGHT_ALT}, 1},
    };
    for (const Case& c : cases) {
        game->ants = {Ant(glm::i64vec2(0, 0), straight), Ant(glm::i64vec2(5, 0), straight)};
        for (int k = 0; k < 348; k++) keyStates[k] = false;
        for (int k : c.keys) keyStates[k] = true;
        mouseDown[1] = true;
        game->update();
        EXPECT_EQ(game->ants[0].position, glm::i64vec2(0, -c.steps));
        EXPECT_EQ(game->ants[1].position, glm::i64vec2(5, -c.steps));
        mouseDown[1] = false;
        game->update();
        EXPECT_EQ(game->ants[0].position, glm::i64vec2(0, -c.steps)) << "no steps without the button";
    }
}

TEST_F(AntGameTest, LeftReleaseAddsAnRLAntThatFirstMovesNextFrame) {
    mouseX = 500;
    mouseY = 380; // cell (2, 0)
    mouseDown[1] = true;
    mouseReleased[0] = true;
    game->update();
    ASSERT_EQ(game->ants.size(), 2u);
    EXPECT_EQ(game->ants[1].position, glm::i64vec2(2, 0));
    EXPECT_EQ(game->ants[1].ruleset, &rulesets[rulesetRL]);
    mouseReleased[0] = false;
    game->update();
    EXPECT_EQ(game->ants[1].position, glm::i64vec2(3, 0)); // white: turn right, then forward
    mouseReleased[0] = true;
    game->update(); // also on a cell that already holds an ant
    EXPECT_EQ(game->ants.size(), 3u);
}

// Triangles drawn by one AntGame::draw: two per chunk, ant and highlight.
static GLuint trianglesDrawn() {
    GLuint count = primitivesDrawn([] { game->draw(); });
    resetDrawState();
    return count;
}

static GLuint trianglesDrawnAfterZoom() { return trianglesDrawn(); }

TEST_F(AntGameTest, OnlyChunksOverlappingTheViewAreDrawn) {
    for (int x : {-3, -2, 1, 2}) chartChunk(glm::ivec2(x, 0));
    chartChunk(glm::ivec2(0, 5));
    EXPECT_EQ(trianglesDrawn(), 2u * (4 + 1 + 1)); // the four charted at start, the ant, the highlight
    viewX = -40; // lo.x = -50, hi.x = -30: columns -2 to 0
    EXPECT_EQ(trianglesDrawn(), 2u * (2 + 1 + 2 + 1 + 1)); // (-2,0) (-1,-1) (-1,0) (0,-1) (0,0)
}

// ---- pixels of a real frame ----

static glm::u8vec4 pixelAt(int x, int yDown) { return readPixel(x, 799 - yDown); }

TEST_F(AntGameTest, AFrameShowsChunksTheAntAndTheHighlightedCell) {
    mouseX = 500;
    mouseY = 380; // cell (2, 0); a cell is 40 pixels at zoom 0.1, cell (0, 0) is x 400-440, y 360-400
    beginFrame();
    renderFrame();
    EXPECT_EQ(pixelAt(420, 380), glm::u8vec4(255, 0, 0, 255)) << "the ant, in the centre of its cell";
    EXPECT_EQ(pixelAt(409, 370), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(403, 363), glm::u8vec4(255, 255, 255, 255)) << "the ant covers two thirds of its cell";
    EXPECT_EQ(pixelAt(100, 100), glm::u8vec4(255, 255, 255, 255)) << "a white chunk";
    EXPECT_EQ(pixelAt(500, 380), glm::u8vec4(255, 255, 255, 255)) << "the outline is hollow";
    int yellow = 0;
    for (int x = 480; x < 520; x++) {
        glm::u8vec4 p = pixelAt(x, 380);
        if (p.r > 230 && p.g > 230 && p.b < 80) yellow++;
    }
    EXPECT_GE(yellow, 2) << "the outline's left and right edges";
    endFrame();

    viewX = 30; // cells beyond x = 32 hold no chunk: the grey background shows
    beginFrame();
    renderFrame();
    EXPECT_EQ(pixelAt(790, 100), glm::u8vec4(204, 204, 204, 255));
    EXPECT_EQ(pixelAt(10, 100), glm::u8vec4(255, 255, 255, 255));
    endFrame();
}

TEST_F(AntGameTest, RunningAntsPaintTheChunkTextures) {
    mouseDown[1] = true;
    keyStates[GLFW_KEY_LEFT_SHIFT] = true;
    for (int i = 0; i < 5; i++) frame(); // the convolution ant takes 10 steps a frame
    int painted = 0;
    for (auto& [x, column] : chunks)
        for (auto& [y, chunk] : column) {
            if (chunk.stale) continue; // never stepped on
            std::vector<glm::ivec3> shown = readTexturePixels255(chunk.texture);
            ASSERT_EQ(shown.size(), chunk.cells.size());
            for (size_t i = 0; i < shown.size(); i++) {
                EXPECT_EQ(shown[i], glm::clamp(chunk.cells[i], 0, 255)) << "chunk " << x << "," << y << " cell " << i;
                painted += chunk.cells[i] != glm::ivec3(255);
            }
        }
    EXPECT_GT(painted, 0);
}
