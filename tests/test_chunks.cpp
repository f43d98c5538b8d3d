// Chunks: the CPU copy and its index arithmetic, read-back and redraw of the texture and the
// atlas layer (each cell on exactly its texel), store and reset, the grid and the list of
// changed chunks.
#include "chunk.h"
#include "harness.h"
#include <set>

namespace {

const glm::ivec3 white(255, 255, 255);

using ChunkTest = FrameworkTest;

std::vector<glm::ivec3> shown(const Chunk& c) { return readTexturePixels255(c.texture); }

std::vector<glm::ivec3> allWhite() { return std::vector<glm::ivec3>(chunkWidth * chunkHeight, white); }

// The chunk's layer of the atlas, read back as 0..255 colours, rows from the bottom.
std::vector<glm::ivec3> atlasShown(const Chunk& c) {
    const AtlasPlace place = chunkAtlasLayer(c);
    if (place.page < 0) {
        ADD_FAILURE() << "the chunk's texture has no atlas layer";
        return {};
    }
    GLint layers = 0;
    glBindTexture(GL_TEXTURE_2D_ARRAY, chunkAtlasPages[(size_t)place.page]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
    std::vector<glm::u8vec4> page((size_t)layers * 1024);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, page.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    std::vector<glm::ivec3> layer;
    for (size_t i = 0; i < 1024; i++) layer.push_back(glm::ivec3(page[(size_t)place.layer * 1024 + i]));
    return layer;
}

// What drawing one opaque quad per painted cell into a white 8-bit target leaves: each
// channel clamped to 0..255, white where the copy is white or ends, nothing past cell 1023.
std::vector<glm::ivec3> quadPerCell(const std::vector<glm::ivec3>& cells) {
    std::vector<glm::ivec3> out = allWhite();
    for (size_t i = 0; i < cells.size() && i < out.size(); i++)
        if (cells[i] != white)
            for (int k = 0; k < 3; k++) out[i][k] = cells[i][k] < 0 ? 0 : cells[i][k] > 255 ? 255 : cells[i][k];
    return out;
}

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

// Rounds of paints from a fixed sequence, some of them out of range, some white again, with
// copies cut short or run long, each ended by one redraw: the texture and the atlas layer
// hold what one quad per cell would have drawn.
TEST_F(ChunkTest, AnySequenceOfPaintsShowsAsOneQuadPerCellWould) {
    Chunk c;
    c.load();
    takeChunkAtlasLayer(c);
    unsigned seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)range);
    };
    const size_t sizes[] = {1024, 1024, 700, 0, 1100, 1024};
    for (size_t round = 0; round < std::size(sizes); round++) {
        SCOPED_TRACE("round " + std::to_string(round) + ", a copy of " + std::to_string(sizes[round]));
        c.cells.resize(sizes[round], white);
        for (int paint = 0; paint < 300 && !c.cells.empty(); paint++) {
            glm::ivec3 colour(next(700) - 200, next(700) - 200, next(700) - 200); // about half out of range
            if (next(5) == 0) colour = white;
            c.cells[(size_t)next((int)c.cells.size())] = colour;
        }
        c.cells[0] = glm::ivec3(300, -20, 128);
        c.redraw();
        const std::vector<glm::ivec3> expected = quadPerCell(c.cells);
        EXPECT_EQ(shown(c), expected);
        EXPECT_EQ(atlasShown(c), expected);
    }
}

// The upload sets the unpack state it needs and gives back the caller's, and the texture
// bindings of the active unit.
TEST_F(ChunkTest, RedrawGivesBackTheCallersBindingsAndUnpackState) {
    Chunk c;
    c.load();
    takeChunkAtlasLayer(c);
    c.setCell(5, 9, {10, 20, 30});
    GLuint mine = solidColorTexture(glm::vec4(0, 1, 0, 1), 2, 2), array = 0;
    glGenTextures(1, &array);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, mine);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 2);
    c.redraw();
    GLint unit = 0, bound = 0, boundArray = 0, alignment = 0, rowLength = 0, skipPixels = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &boundArray);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    EXPECT_EQ(unit, GL_TEXTURE3);
    EXPECT_EQ((GLuint)bound, mine);
    EXPECT_EQ((GLuint)boundArray, array);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 7);
    EXPECT_EQ(skipPixels, 2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glActiveTexture(GL_TEXTURE0);
    std::vector<glm::ivec3> expected = allWhite();
    expected[5 + 9 * 32] = {10, 20, 30};
    EXPECT_EQ(shown(c), expected);
    EXPECT_EQ(atlasShown(c), expected);
}

// A texture that no redraw has written holds the white it was made with: the first load
// takes that without reading the GPU, so a texture changed behind the chunk's back is not
// seen. Once redrawn (or after a store), a load reads the texture.
TEST_F(ChunkTest, OnlyATextureARedrawWroteIsReadBack) {
    const unsigned char black[4 * 1024] = {};
    for (bool redrawnFirst : {false, true}) {
        SCOPED_TRACE(redrawnFirst ? "redrawn first" : "as made");
        Chunk c;
        if (redrawnFirst) {
            c.load();
            c.redraw();
            c.cells.clear();
            c.stale = true;
        }
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, black);
        c.load();
        EXPECT_EQ(c.cells, redrawnFirst ? std::vector<glm::ivec3>(1024, glm::ivec3(0)) : allWhite());
    }
    Chunk c;
    c.load();
    c.setCell(4, 4, {9, 9, 9});
    unsigned made = c.reset(); // white again, and known to be
    glBindTexture(GL_TEXTURE_2D, made);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, black);
    c.stale = true;
    c.load();
    EXPECT_EQ(c.cells, allWhite());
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
    takeChunkAtlasLayer(c);
    c.setCell(1, 1, {0, 0, 0});
    c.redraw();
    unsigned old = c.texture;

    unsigned made = c.reset();
    EXPECT_NE(made, old);
    EXPECT_EQ(c.texture, made);
    EXPECT_TRUE(c.cells.empty());
    EXPECT_FALSE(c.stale); // left as it was
    EXPECT_EQ(shown(c), allWhite());
    takeChunkAtlasLayer(c);
    EXPECT_EQ(atlasShown(c), allWhite()); // what the world draws follows the texture
    EXPECT_EQ(readTexturePixels255(old)[1 + 32], glm::ivec3(0, 0, 0)); // not deleted
}

// A chunk's framebuffer renders into its texture, and making the chunk gives back the
// caller's draw and read framebuffers.
TEST_F(ChunkTest, AChunksFramebufferDrawsIntoItsTextureAndMakingOneGivesBackTheFramebuffers) {
    GLuint drawTexture = 0, readTexture = 0;
    const GLuint mineToDraw = createColorTarget(4, 4, GL_NEAREST, GL_RGBA, &drawTexture);
    const GLuint mineToRead = createColorTarget(4, 4, GL_NEAREST, GL_RGBA, &readTexture);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mineToDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mineToRead);
    Chunk c;
    GLint drawn = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ((GLuint)drawn, mineToDraw);
    EXPECT_EQ((GLuint)read, mineToRead);

    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glViewport(0, 0, chunkWidth, chunkHeight);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(shown(c), std::vector<glm::ivec3>(1024, glm::ivec3(0, 0, 255)));
}

// Chunks cost no atlas layer until asked (the world asks when it first draws one up close);
// the layer then holds what the texture shows, which may differ from the CPU copy, and
// follows every redraw of the texture, through any copy of the chunk. A reset chunk's
// framebuffer still holds its old texture, and the layer must show the new one.
TEST_F(ChunkTest, AChunkTakesAnAtlasLayerOnlyWhenAskedAndItShowsTheTexture) {
    Chunk painted, blank, wasReset;
    for (Chunk* c : {&painted, &blank, &wasReset}) {
        c->load();
        EXPECT_EQ(chunkAtlasLayer(*c).page, -1);
    }
    painted.setCell(3, 4, {1, 2, 3});
    painted.redraw();
    Chunk copy = painted; // made before the layer: a redraw through it must still reach the layer
    wasReset.setCell(0, 0, {9, 9, 9});
    wasReset.redraw();
    wasReset.reset();
    wasReset.load();
    wasReset.cells.assign(1024, white);
    wasReset.setCell(31, 31, {7, 8, 9});
    wasReset.redraw();
    EXPECT_EQ(chunkAtlasLayer(painted).page, -1); // redraws take none
    painted.setCell(5, 5, {4, 5, 6}); // not redrawn: the texture does not show it yet

    // The caller's read framebuffer and its read buffer, active unit and bindings are given back.
    GLuint mine = 0, array = 0, target = 0;
    glGenFramebuffers(1, &mine);
    glGenTextures(1, &array);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    createColorTarget(4, 4, GL_NEAREST, GL_RGBA, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mine);
    glReadBuffer(GL_NONE);
    for (Chunk* c : {&painted, &blank, &wasReset}) takeChunkAtlasLayer(*c);
    GLint read = 0, readBuffer = 0, unit = 0, boundArray = 0, bound2D = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(readBuffer, GL_NONE);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &boundArray);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound2D);
    EXPECT_EQ((GLuint)read, mine);
    EXPECT_EQ(unit, GL_TEXTURE2);
    EXPECT_EQ((GLuint)boundArray, array);
    EXPECT_EQ((GLuint)bound2D, target);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);

    std::vector<glm::ivec3> expected = allWhite();
    expected[3 + 4 * 32] = {1, 2, 3};
    EXPECT_EQ(atlasShown(painted), expected);
    EXPECT_EQ(atlasShown(blank), allWhite());
    std::vector<glm::ivec3> resetExpected = allWhite();
    resetExpected[1023] = {7, 8, 9};
    EXPECT_EQ(atlasShown(wasReset), resetExpected);

    const AtlasPlace place = chunkAtlasLayer(painted);
    EXPECT_NE(std::make_pair(place.page, place.layer),
              std::make_pair(chunkAtlasLayer(blank).page, chunkAtlasLayer(blank).layer));
    const AtlasPlace again = takeChunkAtlasLayer(painted); // a second time: the same layer
    EXPECT_EQ(std::make_pair(again.page, again.layer), std::make_pair(place.page, place.layer));
    painted.redraw();
    expected[5 + 5 * 32] = {4, 5, 6};
    EXPECT_EQ(atlasShown(painted), expected);
    copy.setCell(6, 6, {10, 11, 12});
    copy.redraw();
    expected = quadPerCell(copy.cells);
    EXPECT_EQ(atlasShown(painted), expected);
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

// A chunk marked any number of times is on the list once and redrawn once; marks of a chunk
// the grid no longer holds are dropped.
TEST_F(ChunkTest, MarkedChunksAreRedrawnOnceByTheNextRedrawOfChangedChunks) {
    Chunk* a = getOrCreateChunk({2, -3});
    Chunk* b = getOrCreateChunk({-1, 0});
    a->load();
    b->load();
    takeChunkAtlasLayer(*a);
    for (int i = 0; i < 5; i++) {
        a->setCell(i, 0, {0, 0, i});
        markChunkChanged({2, -3}, *a);
        markChunkChanged({-1, 0}, *b);
    }
    EXPECT_EQ(changedChunks, (std::vector<glm::ivec2>{{2, -3}, {-1, 0}}));
    EXPECT_EQ(shown(*a)[4], white); // not before the redraw
    redrawChangedChunks();
    EXPECT_TRUE(changedChunks.empty());
    EXPECT_FALSE(a->changed);
    EXPECT_EQ(shown(*a)[4], glm::ivec3(0, 0, 4));
    EXPECT_EQ(atlasShown(*a)[4], glm::ivec3(0, 0, 4));

    markChunkChanged({2, -3}, *a);
    clearChunkGrid(); // what was marked is gone with the grid
    EXPECT_TRUE(changedChunks.empty());
    Chunk* again = getOrCreateChunk({2, -3});
    markChunkChanged({2, -3}, *again);
    chunks.clear();
    redrawChangedChunks(); // the mark is dropped, nothing dangles
    EXPECT_TRUE(changedChunks.empty());
}
