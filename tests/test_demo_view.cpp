// The demo world as built and shown: the four letter-built rulesets it registers, where a
// painted cell appears in the window, the frame against one drawn chunk by chunk, the same walk
// far from the origin and at it, panning there, and the coarse tiles of a far-out view.
#include "antgame.h"
#include "chunktiles.h"
#include "harness.h"
#include "random.h"
#include "squares.h"
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/string_cast.hpp>
#include <cstring>

// Brings the framework and one world up, the way main does.
class DemoView : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (IsSkipped()) return;
        glDisable(GL_CULL_FACE);
        ASSERT_EQ(randomState, 1ul) << "the world must draw from the start of the sequence";
        CaptureStdout quiet;
        game = new AntGame();
        smoothScrollY = 0;
    }
    // The registered ruleset whose name reads `name` (the registry is keyed by address).
    static const AntRuleset* ruleset(const char* name) {
        for (auto& [key, rs] : rulesets)
            if (std::strcmp(key, name) == 0) return &rs;
        return nullptr;
    }
};

// The four rulesets, drawn from the sequence in construction order (square, convolution,
// triangle, test). The colours were worked out apart from this code by a small script of the
// generator and the HSV sector formulas (tests/ruleset_colours.py); rules are listed along
// the colour cycle from white, as cell colour, turn, forward step, painted colour.
TEST_F(DemoView, LetterBuiltRulesetsHoldTheWorkedOutColours) {
    struct Rule { glm::ivec3 cell; int turn, forward; glm::ivec3 paint; };
    struct Case { const char* name; std::vector<Rule> rules; };
    const Case cases[] = {
        {"square", {
            {{255, 255, 255}, -1, 1, {117, 145, 159}},
            {{117, 145, 159}, 1, 1, {0, 0, 0}},
            {{0, 0, 0}, 1, 1, {67, 107, 121}},
            {{67, 107, 121}, 1, 1, {33, 65, 134}},
            {{33, 65, 134}, 1, 1, {99, 118, 154}},
            {{99, 118, 154}, 1, 1, {61, 84, 175}},
            {{61, 84, 175}, -1, 1, {76, 93, 131}},
            {{76, 93, 131}, -1, 1, {34, 72, 118}},
            {{34, 72, 118}, 1, 1, {255, 255, 255}},
        }},
        {"convolution", { // channels beyond 0..255 are kept as drawn
            {{255, 255, 255}, -1, 1, {108, 294, 258}},
            {{108, 294, 258}, -1, 1, {0, 0, 0}},
            {{0, 0, 0}, 1, 1, {92, 225, 150}},
            {{92, 225, 150}, 1, 1, {81, 210, 142}},
            {{81, 210, 142}, 1, 1, {39, 237, 278}},
            {{39, 237, 278}, -1, 1, {-2, 225, 223}},
            {{-2, 225, 223}, 1, 1, {51, 189, 121}},
            {{51, 189, 121}, -1, 1, {15, 189, 121}},
            {{15, 189, 121}, 1, 1, {-3, 189, 139}},
            {{-3, 189, 139}, -1, 1, {57, 238, 167}},
            {{57, 238, 167}, -1, 1, {103, 296, 269}},
            {{103, 296, 269}, 1, 1, {255, 255, 255}},
        }},
        {"triangle", {
            {{255, 255, 255}, 1, 1, {104, 154, 58}},
            {{104, 154, 58}, 1, 1, {0, 0, 0}},
            {{0, 0, 0}, -1, 1, {182, 161, 70}},
            {{182, 161, 70}, -1, 1, {87, 115, 33}},
            {{87, 115, 33}, -1, 1, {143, 134, 41}},
            {{143, 134, 41}, 1, 1, {150, 189, 20}},
            {{150, 189, 20}, -1, 1, {159, 171, 20}},
            {{159, 171, 20}, -1, 1, {133, 120, 21}},
            {{133, 120, 21}, -1, 1, {108, 81, 9}},
            {{108, 81, 9}, 1, 1, {154, 142, 61}},
            {{154, 142, 61}, 1, 1, {121, 189, 37}},
            {{121, 189, 37}, 1, 1, {255, 255, 255}},
        }},
        {"test", {
            {{255, 255, 255}, 0, 1, {167, 97, 137}},
            {{167, 97, 137}, 0, 1, {0, 0, 0}},
            {{0, 0, 0}, 0, 1, {93, 36, 87}},
            {{93, 36, 87}, 0, 1, {86, 45, 87}},
            {{86, 45, 87}, 0, 1, {172, 90, 118}},
            {{172, 90, 118}, 0, 1, {207, 136, 166}},
            {{207, 136, 166}, 0, 1, {210, 116, 208}},
            {{210, 116, 208}, 1, 1, {124, 80, 126}},
            {{124, 80, 126}, -1, 1, {255, 255, 255}},
        }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AntRuleset* rs = ruleset(c.name);
        ASSERT_NE(rs, nullptr);
        ASSERT_EQ(rs->rules.size(), c.rules.size());
        for (const Rule& r : c.rules) {
            ASSERT_EQ(rs->rules.count(r.cell), 1u) << r.cell.x << "," << r.cell.y << "," << r.cell.z;
            const AntRule& got = rs->rules.at(r.cell);
            EXPECT_EQ(got.turn, r.turn) << r.cell.x << "," << r.cell.y << "," << r.cell.z;
            EXPECT_EQ(got.forward, r.forward);
            EXPECT_EQ(got.right, 0);
            EXPECT_EQ(got.color, r.paint) << r.cell.x << "," << r.cell.y << "," << r.cell.z;
        }
    }
    EXPECT_EQ(game->ants[0].ruleset, ruleset("convolution"));
}

// A cell painted at a known world position shows where the view maps it: world (wx, wy) at
// ((wx - viewX) * zoom, (wy - viewY) * zoom) in view units, 400 window pixels per unit.
TEST_F(DemoView, APaintedCellShowsWhereTheViewMapsIt) {
    const glm::ivec3 blue(0, 0, 255);
    struct Cell { glm::ivec2 chunk, local; };
    const Cell cells[] = {{{0, 0}, {3, 2}}, {{-1, -1}, {27, 28}}}; // world (3, 2) and (-5, -4)
    for (const Cell& c : cells) {
        Chunk* chunk = getOrCreateChunk(c.chunk);
        chunk->load();
        chunk->setCell(c.local.x, c.local.y, blue);
        chunk->redraw();
    }
    struct View { float x, y, zoom; };
    const View views[] = {{0, 0, 0.1f}, {-0.75f, -0.5f, 0.15f}, {-3, 4, 0.05f}};
    for (const View& v : views) {
        SCOPED_TRACE(::testing::Message() << "view " << v.x << "," << v.y << " zoom " << v.zoom);
        viewX = v.x;
        viewY = v.y;
        viewZoom = v.zoom;
        mouseX = mouseY = 0; // the highlight sits in the corner, away from the cells
        beginFrame();
        renderFrame();
        const float perCell = 400 * v.zoom;
        for (const Cell& c : cells) {
            const glm::ivec2 world = 32 * c.chunk + c.local;
            for (glm::ivec2 step : {glm::ivec2(0, 0), glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1),
                                    glm::ivec2(0, -1)}) {
                glm::vec2 centre = glm::vec2(world + step) + 0.5f;
                int x = (int)(400 + (centre.x - v.x) * perCell);
                int yUp = (int)(400 + (centre.y - v.y) * perCell); // rows from the bottom
                glm::u8vec4 p = readPixel(x, yUp);
                glm::u8vec4 want = step == glm::ivec2(0) ? glm::u8vec4(0, 0, 255, 255) : glm::u8vec4(255);
                EXPECT_EQ(p, want) << "world cell " << world.x + step.x << "," << world.y + step.y << " at pixel "
                                   << x << "," << yUp << " from the bottom";
            }
        }
        endFrame();
    }
}

// ---- the frame's picture ----

namespace {

const glm::i64vec2 farStart((1LL << 35) - (1LL << 10), (1LL << 35) - (1LL << 10));

struct View {
    double x, y;
    float zoom;
    int w, h;
};

void setView(const View& v) {
    viewX = v.x;
    viewY = v.y;
    viewZoom = v.zoom;
    screenWidth = v.w;
    screenHeight = v.h;
}

// The window's lower left w x h pixels after `draw` over a grey clear; the draw state is reset after.
std::vector<glm::u8vec4> pictureOf(const View& v, const std::function<void()>& draw) {
    setView(v);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, v.w, v.h);
    glClearColor(0.8f, 0.8f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    std::vector<glm::u8vec4> pixels = readPixels(0, 0, v.w, v.h);
    resetDrawState();
    return pixels;
}

// The world as one draw call a chunk and an ant would show it, each placed from the view's
// centre in double precision: every chunk's own texture, the red ant squares, the outline.
void drawChunkByChunk() {
    currentUiMode = false;
    currentParent = scaleMatrix(glm::vec3(viewZoom));
    for (auto& [x, column] : chunks)
        for (auto& [y, chunk] : column) {
            currentTransform = rectModelMatrix((float)((double)(32LL * x) - viewX), (float)((double)(32LL * y) - viewY),
                                               32, 32, 0, 0, 0, glm::mat4(1.0f));
            draw(chunk.texture, glm::vec4(1), 0, 0);
        }
    auto marker = [](glm::i64vec2 c) {
        return rectModelMatrix((float)(((double)c.x - viewX) + 1.0 / 6.0), (float)(((double)c.y - viewY) + 1.0 / 6.0),
                               2.0f / 3, 2.0f / 3, 0, 0, 0, glm::mat4(1.0f));
    };
    for (const Ant& ant : game->ants) {
        currentTransform = marker(ant.position);
        draw(0, glm::vec4(1, 0, 0, 1), 0, 0);
    }
    currentShader = loadShader("res/shaders/buttonOutline.shader", true);
    currentFloatUniforms["rounding"] = 0.2f;
    currentFloatUniforms["bevel"] = 1.0f;
    currentVec4Uniforms["bounds"] = glm::vec4(2.0f / 3);
    currentTransform = marker(game->mouseCell);
    draw(0, glm::vec4(1, 1, 0, 1), 0, 0);
}

int differing(const std::vector<glm::u8vec4>& a, const std::vector<glm::u8vec4>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n + (int)(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// An "F" of cells, which shows any mirroring, at world cell (x, y).
void paintF(glm::i64vec2 at, glm::ivec3 colour) {
    const char* rows[] = {"####", "#...", "###.", "#...", "#..."}; // top row first
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 4; c++) {
            if (rows[r][c] != '#') continue;
            glm::i64vec2 cell(at.x + c, at.y + 4 - r);
            Chunk* chunk = getOrCreateChunk(chunkOf(cell));
            chunk->load();
            chunk->setCell(localCell(cell).x, localCell(cell).y, colour);
            markChunkChanged(chunkOf(cell), *chunk);
        }
}

} // namespace

// At the default zoom and closer, in two window sizes, the frame is pixel for pixel the one
// drawn a chunk and an ant at a time (with blending on, as init leaves it): the program's own
// ant after 4,000 steps, three RL ants, an "F" and a colour beyond 0..255.
TEST_F(DemoView, AFrameAtTheDefaultZoomAndCloserIsTheChunkByChunkPicture) {
    CaptureStdout quiet;
    game->ants.push_back(Ant({-40, 13}, rulesetRL));
    game->ants.push_back(Ant({25, -30}, rulesetRL));
    game->ants.push_back(Ant({70, 70}, rulesetRL));
    for (int i = 0; i < 4; i++)
        for (Ant& ant : game->ants) ant.step(1000);
    paintF({-9, 3}, glm::ivec3(20, 40, 200));
    paintF({5, -12}, glm::ivec3(300, -20, 128));
    game->mouseCell = {2, -1};
    const View views[] = {
        {0, 0, 0.1f, 800, 800},      {-13.37, 21.5, 0.1f, 640, 480}, {3.25, -7.75, 0.37f, 800, 800},
        {-5.5, 1.1, 1.0f, 640, 480}, {-20.2, 15.9, 0.05f, 800, 800},
    };
    for (const View& v : views) {
        SCOPED_TRACE(::testing::Message() << "view " << v.x << ", " << v.y << " zoom " << v.zoom << " in " << v.w << " x " << v.h);
        ASSERT_TRUE(glIsEnabled(GL_BLEND)) << "as init leaves it";
        std::vector<glm::u8vec4> batched = pictureOf(v, [] { game->draw(); });
        std::vector<glm::u8vec4> reference = pictureOf(v, drawChunkByChunk);
        EXPECT_EQ(differing(batched, reference), 0);
        int coloured = 0;
        for (glm::u8vec4 p : batched) coloured += p.r != p.g || p.g != p.b;
        EXPECT_GT(coloured, 100) << "the walk and the F are in view";
    }
}

// Chunks are drawn without blending (they are opaque); a frame gives blending back as it found
// it, on or off, near and far out.
TEST_F(DemoView, AFrameGivesBackBlendingAsItFoundIt) {
    CaptureStdout quiet;
    paintF({0, 0}, glm::ivec3(20, 40, 200));
    for (float zoom : {0.1f, 0.0004f})
        for (bool blending : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << (blending ? ", blending" : ", no blending"));
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            pictureOf({0, 0, zoom, 800, 800}, [] { game->draw(); });
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blending);
        }
    glEnable(GL_BLEND);
}

// A batched draw gives back the program, vertex array, array buffer, active unit and the
// texture array bound on unit 0 that it found, whatever draw came before.
TEST_F(DemoView, BatchedSquaresGiveBackTheCallersGLState) {
    GLuint vao = createVertexArray(), buffer = createVertexBuffer(), array = 0;
    glGenTextures(1, &array);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    glActiveTexture(GL_TEXTURE4);
    glUseProgram(standardShader);
    const std::vector<WorldSquare> squares = {{0.1f, 0.2f, 0}, {-0.3f, 0.4f, 1}};
    Chunk chunk;
    const AtlasPlace place = takeChunkAtlasLayer(chunk);
    for (GLuint page : {0u, chunkAtlasPages[(size_t)place.page]}) {
        drawWorldSquares(squares, 0.05f, page, glm::vec4(1, 0, 0, 1));
        GLint program = 0, boundVao = 0, boundBuffer = 0, unit = 0, boundArray = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundVao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &boundArray);
        glActiveTexture(GL_TEXTURE4);
        EXPECT_EQ((GLuint)program, standardShader);
        EXPECT_EQ((GLuint)boundVao, vao);
        EXPECT_EQ((GLuint)boundBuffer, buffer);
        EXPECT_EQ(unit, GL_TEXTURE4);
        EXPECT_EQ((GLuint)boundArray, array);
        EXPECT_EQ(currentShader, standardShader);
    }
}

// An RL ant's 11,000 steps from (2^35 - 2^10, 2^35 - 2^10) and from the origin, each seen
// centred on its start, show the same picture, near and far out.
TEST_F(DemoView, AWalkFarFromTheOriginLooksAsAtTheOrigin) {
    const View offsets[] = {{0.5, 0.5, 0.02f, 800, 800}, {-3.25, 7.5, 0.1f, 640, 480}, {10.5, -20.5, 0.0004f, 800, 800}};
    std::vector<std::vector<glm::u8vec4>> pictures[2];
    for (int far = 0; far < 2; far++) {
        const glm::i64vec2 start = far ? farStart : glm::i64vec2(0, 0);
        clearChunkGrid();
        game->ants = {Ant(start, rulesetRL)};
        for (int i = 0; i < 11; i++) {
            game->ants[0].step(1000);
            redrawChangedChunks();
        }
        game->mouseCell = start + glm::i64vec2(3, -2);
        for (const View& o : offsets) {
            View v = o;
            v.x += (double)start.x;
            v.y += (double)start.y;
            pictures[far].push_back(pictureOf(v, [] { game->draw(); }));
        }
    }
    for (size_t i = 0; i < std::size(offsets); i++) {
        SCOPED_TRACE(::testing::Message() << "zoom " << offsets[i].zoom);
        EXPECT_EQ(differing(pictures[0][i], pictures[1][i]), 0);
        int drawn = 0;
        for (glm::u8vec4 p : pictures[0][i]) drawn += p != glm::u8vec4(204, 204, 204, 255);
        EXPECT_GT(drawn, 100);
    }
}

// Held D for 60 frames moves the view as many cells far out as at the origin, and the cell
// under the cursor is the same cell relative to the view.
TEST_F(DemoView, PanningFarFromTheOriginMovesAsAtTheOrigin) {
    double moved[2] = {0, 0};
    glm::i64vec2 underCursor[2];
    for (int far = 0; far < 2; far++) {
        const glm::i64vec2 start = far ? farStart : glm::i64vec2(0, 0);
        viewX = (double)start.x + 0.25;
        viewY = (double)start.y + 0.75;
        viewVelocityX = viewVelocityY = 0;
        auto frame = [] {
            beginFrame();
            renderFrame();
            endFrame();
        };
        frame(); // the pan step follows the zoom from the first update on
        sendKey(GLFW_KEY_D, GLFW_PRESS);
        for (int i = 0; i < 60; i++) frame();
        sendKey(GLFW_KEY_D, GLFW_RELEASE);
        moved[far] = viewX - ((double)start.x + 0.25);
        mouseX = 123; // set after the frames, whose event polls may move the cursor
        mouseY = 456;
        game->update();
        underCursor[far] = game->mouseCell - start;
        EXPECT_EQ(viewY, (double)start.y + 0.75);
    }
    EXPECT_GT(moved[0], 10);
    EXPECT_NEAR(moved[1], moved[0], 1e-4);
    EXPECT_EQ(underCursor[1], underCursor[0]);
}

// ---- far-out views ----

namespace {

// Chunk (X, Y) painted with one colour, or a checkerboard of black and white cells.
void paintChunk(glm::ivec2 at, glm::ivec3 colour, bool checkered = false) {
    Chunk* chunk = getOrCreateChunk(at);
    chunk->load();
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) chunk->setCell(x, y, checkered ? ((x + y) % 2 ? glm::ivec3(255) : glm::ivec3(0)) : colour);
    markChunkChanged(at, *chunk);
}

// The pixel over world cell (x, y) in an 800 x 800 window, rows from the bottom.
glm::u8vec4 pixelOver(const std::vector<glm::u8vec4>& picture, double x, double y) {
    const double perCell = 400 * viewZoom;
    int px = (int)std::floor(400 + (x - viewX) * perCell), py = (int)std::floor(400 + (y - viewY) * perCell);
    return picture[(size_t)py * 800 + (size_t)px];
}

bool near(glm::u8vec4 got, glm::ivec3 want, int by = 2) {
    return std::abs(got.r - want.r) <= by && std::abs(got.g - want.g) <= by && std::abs(got.b - want.b) <= by;
}

} // namespace

// Where a chunk is far below 16 pixels, tiles stand in for the chunks: each pixel shows the
// average of the cells under it, with the grey background where no chunk is, and a chunk
// changed since shows in the next frame.
TEST_F(DemoView, FarOutEachPixelShowsTheAverageOfTheCellsUnderIt) {
    clearChunkGrid();
    game->ants.clear();
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 8; y++) paintChunk({x, y}, glm::ivec3(0), x >= 4); // black left, checkered right
    paintChunk({16, 0}, glm::ivec3(255, 0, 0));                          // a lone red chunk
    game->mouseCell = {100000, 100000};
    // 8 cells a pixel: level-3 tiles, each texel the average of 8 x 8 cells.
    const View v{128, 128, 2.0f / (8 * 800), 800, 800};
    std::vector<glm::u8vec4> picture = pictureOf(v, [] { game->draw(); });
    struct Probe { double x, y; glm::ivec3 want; const char* what; } probes[] = {
        {60, 60, {0, 0, 0}, "black chunks"},
        {200, 200, {128, 128, 128}, "black and white cells, averaged"},
        {-50, 100, {204, 204, 204}, "no chunk: the background"},
        {300, 100, {204, 204, 204}, "beyond the square"},
        {520, 12, {255, 0, 0}, "the lone chunk, a whole texel wide here"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(pixelOver(picture, p.x, p.y), p.want)) << p.what << ": got " << glm::to_string(glm::ivec4(pixelOver(picture, p.x, p.y)));

    // 64 cells a pixel: a lone chunk covers a quarter of a texel, which shows as a quarter red
    // over the grey.
    const View further{128, 128, 2.0f / (64 * 800), 800, 800};
    picture = pictureOf(further, [] { game->draw(); });
    EXPECT_TRUE(near(pixelOver(picture, 516, 16), glm::ivec3(217, 153, 153), 3))
        << glm::to_string(glm::ivec4(pixelOver(picture, 516, 16)));

    paintChunk({1, 1}, glm::ivec3(0, 0, 255)); // black to blue, picked up by the next frame
    picture = pictureOf(v, [] { game->draw(); });
    EXPECT_TRUE(near(pixelOver(picture, 44, 44), glm::ivec3(0, 0, 255)));
    EXPECT_TRUE(near(pixelOver(picture, 60, 100), glm::ivec3(0, 0, 0)));
}

// However many chunks lie in view, a far-out frame draws a number of squares bounded by the
// window: 4,096 chunks seen at 4 cells a pixel are drawn as a few hundred tiles.
TEST_F(DemoView, FarOutTheSquaresDrawnAreBoundedByTheWindow) {
    clearChunkGrid();
    game->ants.clear();
    for (int x = -32; x < 32; x++)
        for (int y = -32; y < 32; y++) getOrCreateChunk({x, y});
    game->mouseCell = {0, 0};
    struct Case { float cellsPerPixel; GLuint most; } cases[] = {
        {1, 2 * 4096 + 2},       // each chunk 32 pixels wide: drawn as itself
        {4, 2 * 256 + 2 + 200},  // 4 x 4 chunks a tile, and a border of tiles
        {64, 2 * 16 + 2},        // a handful of tiles
    };
    for (const Case& c : cases) {
        setView({0, 0, 2.0f / (c.cellsPerPixel * 800), 800, 800});
        GLuint triangles = primitivesDrawn([] { game->draw(); });
        resetDrawState();
        EXPECT_LE(triangles, c.most) << c.cellsPerPixel << " cells a pixel";
        EXPECT_GT(triangles, 2u) << c.cellsPerPixel << " cells a pixel";
    }
}
