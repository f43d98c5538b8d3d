// The demo world as built and shown: the four letter-built rulesets it registers, and where
// a painted cell appears in the window.
#include "antgame.h"
#include "harness.h"
#include "random.h"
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
