// Ants: their first steps, where a world cell lives in the grid (also far from the
// origin), batches and chunk borders, turns and moves, ants sharing a cell, and long
// walks checked against a plain-array Langton's ant written independently here.
#include "ant.h"
#include "harness.h"
#include <climits>
#include <set>

namespace {

const glm::ivec3 white(255, 255, 255), black(0, 0, 0);

using AntTest = FrameworkTest;

// Floor division and remainder by the chunk size, the long way round.
long long floorDiv32(long long v) { return (v - ((v % 32) + 32) % 32) / 32; }
int mod32(long long v) { return (int)(((v % 32) + 32) % 32); }

// Colour of a world cell as the grid holds it (white where there is no chunk).
glm::ivec3 gridCell(long long x, long long y) {
    auto column = chunks.find((int)floorDiv32(x));
    if (column == chunks.end()) return white;
    auto chunk = column->second.find((int)floorDiv32(y));
    if (chunk == column->second.end()) return white;
    return chunk->second.getCell(mod32(x), mod32(y));
}

// Langton's ant on a plain array: on white turn right and paint black, on black turn
// left and paint white, then step forward. Direction 0 steps to -y, 1 to +x, 2 to +y,
// 3 to -x. Coordinates are relative to the start; the array is centred on it.
struct LangtonReference {
    static constexpr int size = 1024, half = 512;
    std::vector<unsigned char> isBlack = std::vector<unsigned char>(size * size, 0);
    long long x = 0, y = 0;
    int dir = 0;
    std::set<std::pair<int, int>> chunkMoves; // (dX, dY) of every chunk change seen
    long long startX, startY;

    LangtonReference(long long sx, long long sy) : startX(sx), startY(sy) {}
    unsigned char& at(long long rx, long long ry) { return isBlack[(size_t)((ry + half) * size + (rx + half))]; }
    void run(int steps) {
        static const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
        for (int i = 0; i < steps; i++) {
            unsigned char& cell = at(x, y);
            dir = cell ? (dir + 3) % 4 : (dir + 1) % 4;
            cell = !cell;
            long long cx = floorDiv32(startX + x), cy = floorDiv32(startY + y);
            x += dx[dir];
            y += dy[dir];
            long long nx = floorDiv32(startX + x), ny = floorDiv32(startY + y);
            if (nx != cx || ny != cy) chunkMoves.insert({(int)(nx - cx), (int)(ny - cy)});
        }
    }
    int blackCount() const {
        int n = 0;
        for (unsigned char c : isBlack) n += c;
        return n;
    }
    bool blackAtWorld(long long wx, long long wy) {
        long long rx = wx - startX, ry = wy - startY;
        if (rx < -half || rx >= half || ry < -half || ry >= half) return false;
        return at(rx, ry) != 0;
    }
};

// Every cell of every chunk (CPU copy and texture) matches the reference.
void expectGridMatches(LangtonReference& ref) {
    int blacks = 0, others = 0, textureMismatches = 0;
    for (auto& column : chunks)
        for (auto& entry : column.second) {
            Chunk& chunk = entry.second;
            std::vector<glm::ivec3> texels = readTexturePixels255(chunk.texture);
            ASSERT_EQ(texels.size(), 1024u);
            for (int cy = 0; cy < 32; cy++)
                for (int cx = 0; cx < 32; cx++) {
                    long long wx = 32LL * column.first + cx, wy = 32LL * entry.first + cy;
                    glm::ivec3 c = chunk.getCell(cx, cy);
                    bool refBlack = ref.blackAtWorld(wx, wy);
                    if (c == black) blacks++;
                    else if (c != white) others++;
                    EXPECT_EQ(c, refBlack ? black : white) << "cell (" << wx << ", " << wy << ")";
                    if (texels[cx + cy * 32] != c) textureMismatches++;
                }
        }
    EXPECT_EQ(blacks, ref.blackCount());
    EXPECT_EQ(others, 0);
    EXPECT_EQ(textureMismatches, 0);
}

} // namespace

TEST_F(AntTest, RLAntFromTheOriginPaintsTurnsAndMoves) {
    initDefaultRulesets();
    Ant ant({0, 0}, rulesetRL);
    EXPECT_EQ(ant.ruleset, &rulesets[rulesetRL]);
    struct Expect { glm::i64vec2 painted, position; int direction; } steps[] = {
        {{0, 0}, {1, 0}, 1},
        {{1, 0}, {1, 1}, 2},
    };
    for (const Expect& e : steps) {
        ant.step(1);
        EXPECT_EQ(gridCell(e.painted.x, e.painted.y), black);
        EXPECT_EQ(ant.position, e.position);
        EXPECT_EQ(ant.direction, e.direction);
    }
    redrawChangedChunks();
    std::vector<glm::ivec3> texels = readTexturePixels255(chunks[0].at(0).texture);
    EXPECT_EQ(texels[0], black);
    EXPECT_EQ(texels[1], black);
    EXPECT_EQ(texels[33], white);
}

TEST_F(AntTest, ChunkAndLocalCellOfAPosition) {
    struct Case { long long x, y; glm::ivec2 chunk, cell; } cases[] = {
        {0, 0, {0, 0}, {0, 0}},
        {-1, -1, {-1, -1}, {31, 31}},
        {-32, 0, {-1, 0}, {0, 0}},
        {-33, 5, {-2, 0}, {31, 5}},
        {32, 31, {1, 0}, {0, 31}},
        {(1LL << 24) + 1, -(1LL << 24) - 1, {524288, -524289}, {1, 31}},
        // single-precision floats round these to the next multiple of 32
        {(1LL << 25) - 1, -(1LL << 25) - 1, {1048575, -1048577}, {31, 31}},
        {(1LL << 35) + 33, -(1LL << 35) - 1, {(1 << 30) + 1, -(1 << 30) - 1}, {1, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        glm::i64vec2 p(c.x, c.y);
        EXPECT_EQ(chunkOf(p), c.chunk);
        EXPECT_EQ(localCell(p), c.cell);
        // chunk and cell agree: they put the position back together
        EXPECT_EQ(32LL * chunkOf(p).x + localCell(p).x, c.x);
        EXPECT_EQ(32LL * chunkOf(p).y + localCell(p).y, c.y);
    }
}

TEST_F(AntTest, ZeroOrNegativeStepsPaintNothingButMakeAndMarkTheChunk) {
    initDefaultRulesets();
    for (int n : {0, -1, -1000}) {
        SCOPED_TRACE(n);
        chunks.clear();
        changedChunks.clear();
        Ant ant({-5, 40}, rulesetRL);
        ant.step(n);
        ASSERT_EQ(chunks.count(-1), 1u);
        ASSERT_EQ(chunks[-1].count(1), 1u);
        Chunk& chunk = chunks[-1].at(1);
        EXPECT_TRUE(chunk.cells.empty()); // not even read back
        EXPECT_EQ(changedChunks, std::vector<glm::ivec2>{glm::ivec2(-1, 1)});
        redrawChangedChunks();

        chunk.load();
        chunk.setCell(3, 4, black); // painted but not yet shown
        ant.step(n);
        redrawChangedChunks();
        EXPECT_EQ(readTexturePixels255(chunk.texture)[3 + 4 * 32], black);
        EXPECT_EQ(ant.position, glm::i64vec2(-5, 40));
        EXPECT_EQ(ant.direction, 0);
        int painted = 0;
        for (glm::ivec3 c : chunk.cells) painted += c != white;
        EXPECT_EQ(painted, 1);
    }
}

TEST_F(AntTest, BatchEndingAcrossAChunkBorderLeavesTheNewChunkToTheNextBatch) {
    initDefaultRulesets();
    // From (31, 0) facing -y, an RL ant on white turns to +x and steps into chunk (1, 0).
    Ant ant({31, 0}, rulesetRL);
    ant.step(1);
    EXPECT_EQ(ant.position, glm::i64vec2(32, 0));
    EXPECT_EQ(chunks.size(), 1u);
    redrawChangedChunks();
    EXPECT_EQ(readTexturePixels255(chunks[0].at(0).texture)[31], black);

    ant.step(1);
    ASSERT_EQ(chunks.count(1), 1u);
    redrawChangedChunks();
    EXPECT_EQ(readTexturePixels255(chunks[1].at(0).texture)[0], black);
    EXPECT_EQ(ant.position, glm::i64vec2(32, 1));

    // In one batch of two the chunk left is marked and the next one made on the way.
    chunks.clear();
    Ant other({31, 0}, rulesetRL);
    other.step(2);
    ASSERT_EQ(chunks.count(1), 1u);
    redrawChangedChunks();
    EXPECT_EQ(readTexturePixels255(chunks[0].at(0).texture)[31], black);
    EXPECT_EQ(readTexturePixels255(chunks[1].at(0).texture)[0], black);
}

TEST_F(AntTest, TurnsWrapIntoZeroToThree) {
    static const char* const name = "turn";
    struct Case { int from, turn, to; } cases[] = {
        {3, 5, 0}, {0, -1, 3}, {3, 1, 0}, {1, 2, 3}, {2, -6, 0}, {1, 0, 1},
        {0, INT_MAX, 3}, {0, INT_MIN, 0}, {2, INT_MIN + 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " turn " + std::to_string(c.turn));
        rulesets[name] = AntRuleset(AntRule(c.turn, 0, 0, white)); // turn on the spot
        Ant ant({0, 0}, name);
        ant.direction = (int8_t)c.from;
        ant.step(1);
        EXPECT_EQ(ant.direction, c.to);
        EXPECT_EQ(ant.position, glm::i64vec2(0, 0));
    }
}

TEST_F(AntTest, MovesInItsOwnFrame) {
    // move(2, 3): two forward steps and three right steps, the right step of a direction
    // being the forward step of the next.
    struct Case { int direction; glm::i64vec2 to; } cases[] = {
        {0, {13, 8}}, {1, {12, 13}}, {2, {7, 12}}, {3, {8, 7}},
    };
    for (const Case& c : cases) {
        Ant ant({10, 10}, "unused");
        ant.direction = (int8_t)c.direction;
        ant.move(2, 3);
        EXPECT_EQ(ant.position, c.to) << "direction " << c.direction;
    }
}

TEST_F(AntTest, SecondAntOnTheCellReadsWhatTheFirstPainted) {
    initDefaultRulesets();
    Ant first({0, 0}, rulesetRL), second({0, 0}, rulesetRL);
    first.step(1);
    second.step(1);
    EXPECT_EQ(second.direction, 3); // black: left
    EXPECT_EQ(second.position, glm::i64vec2(-1, 0));
    EXPECT_EQ(gridCell(0, 0), white);
    redrawChangedChunks();
    EXPECT_EQ(readTexturePixels255(chunks[0].at(0).texture)[0], white);
}

TEST_F(AntTest, UnregisteredRulesetPaintsWithTheDefaultRuleSilently) {
    static const char* const name = "never registered";
    CaptureStdout out;
    Ant ant({0, 0}, name);
    ASSERT_EQ(rulesets.count(name), 1u);
    EXPECT_TRUE(ant.ruleset->rules.empty());
    ant.step(3); // turn right, paint black, step: around a 2 x 2 square
    EXPECT_EQ(ant.position, glm::i64vec2(0, 1));
    EXPECT_EQ(gridCell(0, 0), black);
    EXPECT_EQ(gridCell(1, 1), black);
    EXPECT_TRUE(out.lines().empty());
}

// A lone RL ant run in batches leaves exactly the reference's cells, in every chunk's
// copy and texture.
struct WalkCase { int steps, batch; long long x, y; };
void PrintTo(const WalkCase& w, std::ostream* os) {
    *os << w.steps << " steps in batches of " << w.batch << " from (" << w.x << ", " << w.y << ")";
}
class LangtonWalk : public FrameworkTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(LangtonWalk, GridMatchesAPlainArrayWalk) {
    const WalkCase& w = GetParam();
    glDisable(GL_CULL_FACE); // as the demo runs
    initDefaultRulesets();
    CaptureStdout out;
    Ant ant({w.x, w.y}, rulesetRL);
    for (int done = 0; done < w.steps; done += w.batch) {
        ant.step(std::min(w.batch, w.steps - done));
        redrawChangedChunks(); // as each frame does before it draws
    }

    LangtonReference ref(w.x, w.y);
    ref.run(w.steps);
    EXPECT_EQ(ant.position, glm::i64vec2(w.x + ref.x, w.y + ref.y));
    EXPECT_EQ(ant.direction, ref.dir);
    for (std::pair<int, int> d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1), std::make_pair(0, -1)})
        EXPECT_EQ(ref.chunkMoves.count(d), 1u) << "walk never crossed a border towards (" << d.first << ", " << d.second << ")";
    expectGridMatches(ref);
    EXPECT_TRUE(out.lines().empty());
    RecordProperty("black cells", ref.blackCount());
}

INSTANTIATE_TEST_SUITE_P(Walks, LangtonWalk,
                         ::testing::Values(WalkCase{11000, 1000, 0, 0},       // into the highway
                                           WalkCase{12345, 1000, -40, 70},
                                           WalkCase{2500, 7, 0, 0},
                                           WalkCase{1500, 1, 32, -1},
                                           // where single-precision chunk maths goes wrong
                                           WalkCase{11000, 1000, (1LL << 25) - 1, -(1LL << 25) - 1},
                                           WalkCase{3000, 1000, -(1LL << 35) + 1, (1LL << 33) - 1}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return std::to_string(info.param.steps) + "StepsInBatchesOf" + std::to_string(info.param.batch) +
                                    "From" + std::to_string(info.index);
                         });
