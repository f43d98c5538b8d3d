// Chunks: the CPU copy and its index arithmetic, read-back and redraw of the texture
// (each cell on exactly its texel), store and reset, and the grid.
#include "chunk.h"
#include "harness.h"
#include <set>

namespace {

const glm::ivec3 white(255, 255, 255);

using ChunkTest = FrameworkTest;

std::vector<glm::ivec3> shown(const Chunk& c) { return readTexturePixels255(c.texture); }

std::vector<glm::ivec3> allWhite() { return std::vector<glm::ivec3>(chunkWidth * chunkHeight, white); }

} // namespace

TEST_F(ChunkTest, NewChunkIsWhiteBeforeAndAfterTheFirstLoad) {
    Chunk c;
    EXPECT_TRUE(c.stale);
    EXPECT_TRUE(c.cells.empty());
    for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(31, 31), glm::ivec2(7, 20)}) EXPECT_EQ(c.getCell(p.x, p.y), white);

    c.load();
    EXPECT_FALSE(c.stale);
    EXPECT_EQ(c.cells, allWhite());
    c.cells[5] = {1, 2, 3};
    c.load(); // current: no second read-back
    EXPECT_EQ(c.cells[5], glm::ivec3(1, 2, 3));
}

TEST_F(ChunkTest, CellIndexIsXPlusYTimesWidthAndOnlyTheIndexIsChecked) {
    struct Case { int x, y, index; } cases[] = {
        {0, 0, 0},
        {31, 31, 1023},
        {32, 0, 32},  // wraps into cell (0, 1)
        {-1, 1, 31},  // wraps back into cell (31, 0)
        {0, 32, -1},  // past the end: white, nothing stored
        {-1, 0, -1},  // before the start
        {5, -1, -1},
        {2147483647, 2147483647, -1}, // no overflow into a valid index
    };
    Chunk c;
    c.setCell(0, 0, {1, 2, 3}); // empty copy: dropped
    EXPECT_TRUE(c.cells.empty());
    EXPECT_EQ(c.getCell(0, 0), white);

    c.load();
    for (int i = 0; i < 1024; i++) c.cells[i] = {i, 0, 7};
    for (const Case& k : cases) {
        SCOPED_TRACE("(" + std::to_string(k.x) + ", " + std::to_string(k.y) + ")");
        EXPECT_EQ(c.getCell(k.x, k.y), k.index < 0 ? white : glm::ivec3(k.index, 0, 7));

        std::vector<glm::ivec3> before = c.cells;
        c.setCell(k.x, k.y, {-5, 500, 9});
        std::vector<int> changed;
        for (int i = 0; i < 1024; i++)
            if (c.cells[i] != before[i]) changed.push_back(i);
        EXPECT_EQ(changed, k.index < 0 ? std::vector<int>{} : std::vector<int>{k.index});
        c.cells = before;
    }
}

TEST_F(ChunkTest, PaintedCellsLandOnExactlyTheirTexelsClampedToBytes) {
    struct Case { int x, y; glm::ivec3 color, texel; } cases[] = {
        {0, 0, {0, 0, 0}, {0, 0, 0}},
        {31, 0, {1, 2, 3}, {1, 2, 3}},
        {0, 31, {128, 127, 254}, {128, 127, 254}},
        {31, 31, {255, 255, 254}, {255, 255, 254}},
        {17, 9, {300, -20, 128}, {255, 0, 128}}, // the copy keeps it unclamped
        {18, 9, {0, 0, 255}, {0, 0, 255}},       // right next to another painted cell
    };
    // Culling on (as after start-up) and off (as in the demo) must not matter.
    for (bool culling : {true, false}) {
        SCOPED_TRACE(culling ? "culling on" : "culling off");
        if (culling) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
        Chunk c;
        c.load();
        std::vector<glm::ivec3> expected = allWhite();
        for (const Case& k : cases) {
            c.setCell(k.x, k.y, k.color);
            expected[k.x + k.y * 32] = k.texel;
        }
        c.redraw();
        EXPECT_EQ(shown(c), expected);
        EXPECT_EQ(c.getCell(17, 9), glm::ivec3(300, -20, 128));

        // A fresh copy of the same texture reads every byte back unchanged.
        Chunk reread = c;
        reread.cells.clear();
        reread.stale = true;
        reread.load();
        EXPECT_EQ(reread.cells, expected);
    }
}

TEST_F(ChunkTest, RedrawOfAnEmptyCopyClearsToWhite) {
    Chunk c;
    c.load();
    c.setCell(3, 4, {0, 0, 0});
    c.redraw();
    ASSERT_EQ(shown(c)[3 + 4 * 32], glm::ivec3(0, 0, 0));

    c.cells.clear();
    c.redraw();
    EXPECT_EQ(shown(c), allWhite());
}

TEST_F(ChunkTest, StoreRendersDropsTheCopyAndTheNextLoadReadsItBack) {
    Chunk c;
    c.store(); // stale: nothing, not even the first redraw
    EXPECT_EQ(chunkQuadVAO, 0u);
    EXPECT_TRUE(c.stale);

    c.load();
    c.setCell(10, 20, {12, 34, 56});
    c.store();
    EXPECT_TRUE(c.stale);
    EXPECT_TRUE(c.cells.empty());
    EXPECT_EQ(shown(c)[10 + 20 * 32], glm::ivec3(12, 34, 56));

    c.load();
    std::vector<glm::ivec3> expected = allWhite();
    expected[10 + 20 * 32] = {12, 34, 56};
    EXPECT_EQ(c.cells, expected);
}

TEST_F(ChunkTest, ResetReplacesTheTextureByANewWhiteOne) {
    Chunk c;
    c.load();
    c.setCell(1, 1, {0, 0, 0});
    c.redraw();
    unsigned old = c.texture;

    unsigned made = c.reset();
    EXPECT_NE(made, old);
    EXPECT_EQ(c.texture, made);
    EXPECT_TRUE(c.cells.empty());
    EXPECT_FALSE(c.stale); // left as it was
    EXPECT_EQ(shown(c), allWhite());
    EXPECT_EQ(readTexturePixels255(old)[1 + 32], glm::ivec3(0, 0, 0)); // not deleted
}

TEST_F(ChunkTest, SharedQuadAndProgramAreMadeByTheFirstRedrawOnly) {
    EXPECT_EQ(chunkQuadVAO, 0u);
    EXPECT_EQ(chunkQuadVBO, 0u);
    EXPECT_EQ(chunkProgram, 0u);
    Chunk a, b;
    EXPECT_EQ(chunkQuadVAO, 0u); // construction does not make them

    a.redraw();
    GLuint vao = chunkQuadVAO, vbo = chunkQuadVBO, program = chunkProgram;
    EXPECT_NE(vao, 0u);
    EXPECT_NE(vbo, 0u);
    EXPECT_NE(program, 0u);
    EXPECT_EQ(loadShader("res/shaders/colorstexture.shader", true), program); // through the cache

    b.load();
    b.setCell(0, 0, {0, 0, 0});
    b.redraw();
    a.redraw();
    EXPECT_EQ(chunkQuadVAO, vao);
    EXPECT_EQ(chunkQuadVBO, vbo);
    EXPECT_EQ(chunkProgram, program);
    EXPECT_EQ(shown(b)[0], glm::ivec3(0, 0, 0));
}

TEST_F(ChunkTest, ChartChunkPrintsEveryTimeAndMakesAChunkOnce) {
    CaptureStdout out;
    chartChunk({0, 0});
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 1u);
    unsigned texture = chunks[0].at(0).texture;
    chartChunk({0, 0});
    chartChunk({-1, 0});
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Charted 0 : 0", "Charted 0 : 0", "Charted -1 : 0"}));
    EXPECT_EQ(chunks[0].size(), 1u);
    EXPECT_EQ(chunks[0].at(0).texture, texture);
    EXPECT_EQ(chunks.size(), 2u);
    EXPECT_EQ(shown(chunks[-1].at(0)), allWhite());
}

TEST_F(ChunkTest, GridChunksKeepTheirAddressWhileTheGridGrows) {
    Chunk* first = getOrCreateChunk({0, 0});
    std::set<unsigned> textures{first->texture};
    for (int i = 1; i <= 40; i++) textures.insert(getOrCreateChunk({i % 7 - 3, i / 7 - 3})->texture);
    EXPECT_EQ(getOrCreateChunk({0, 0}), first);
    EXPECT_EQ(&chunks[0].at(0), first);
    size_t count = 0;
    for (auto& column : chunks) count += column.second.size();
    EXPECT_EQ(textures.size(), count); // each chunk its own texture
}
