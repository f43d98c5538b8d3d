// The cell grid: chunks of 32 x 32 colour cells, each kept as a GL texture, a CPU copy (what
// ants read and paint) and, once the world has drawn it up close, a layer of the chunk atlas
// (what the world draws, many chunks a call); the global grid that holds them and the list of
// chunks waiting for a redraw.
#pragma once
#include "vornak.h"
#include <glm/glm.hpp>
#include <map>
#include <vector>

inline constexpr int chunkWidth = 32;  // cells per chunk in x; also the row stride of cells
inline constexpr int chunkHeight = 32; // cells per chunk in y

// Copies share the GL texture and framebuffer, and so the texture's atlas layer; nothing ever
// deletes them, so destroying a copy (or the temporary a grid entry is copied from) leaves
// them alive.
class Chunk {
public:
    unsigned texture;              // 32 x 32 RGBA, nearest, clamped; white where empty
    bool stale;                    // CPU copy not yet read back from the texture
    std::vector<glm::ivec3> cells; // cell (x, y) at x + y * chunkWidth; empty until load
    unsigned framebuffer;          // colour attachment 0 is texture as made
    bool changed;                  // on changedChunks, waiting for redrawChangedChunks
    bool inGrid;                   // held by the grid, at gridPlace; its redraws reach the coarse tiles
    glm::ivec2 gridPlace;          // (X, Y) in the grid

    // Needs the GL context: makes the framebuffer and the white texture. No atlas layer yet.
    Chunk();

    // Cell colour from the CPU copy; white when the index falls outside it. Only the
    // index is checked, so (32, 0) reads cell (0, 1). Inline: the ants' hot path.
    glm::ivec3 getCell(int x, int y) const {
        long long i = (long long)x + (long long)y * chunkWidth;
        if (i >= 0 && i < chunkWidth * chunkHeight && i < (long long)cells.size()) return cells[(size_t)i];
        return glm::ivec3(255, 255, 255);
    }
    // Stores the colour (unclamped) in the CPU copy; dropped outside it.
    void setCell(int x, int y, glm::ivec3 color) {
        long long i = (long long)x + (long long)y * chunkWidth;
        if (i >= 0 && i < chunkWidth * chunkHeight && i < (long long)cells.size()) cells[(size_t)i] = color;
    }

    // Reads the texture into the CPU copy while stale. A texture that no redraw has written
    // since it was made (by construction or reset) is white, and that copy is made without
    // asking the GPU, which would first finish every draw queued before it.
    void load();
    // Brings the texture and its atlas layer, if any, up to the CPU copy: white where the copy
    // is white or absent, every other cell its colour with each channel clamped to 0..255, as
    // an 8-bit target clamps it. One upload each; the caller's GL bindings are given back.
    void redraw();
    void store();     // when current: redraw, drop the copy, stale again
    unsigned reset(); // drops the copy, replaces texture by a new white one (no layer yet); returns it
};

// Made by the first redraw of any chunk and never released: the cell quad and the painter's
// program. Redraws upload rather than draw, and leave them to programs that use them.
extern GLuint chunkQuadVAO; // the cell quad's vertex array
extern GLuint chunkQuadVBO; // the cell quad: 4 vertices (x, y, u, v)
extern GLuint chunkProgram; // "res/shaders/colorstexture.shader", cached

// The chunk atlas: 2-D texture arrays of 32 x 32 RGBA layers, one for each chunk texture or
// coarse tile the world has drawn, so that it draws every chunk in view with one call a page.
// Pages grow from 64 layers, doubling, up to the GL limit; never released, like the chunks' own
// textures.
extern std::vector<GLuint> chunkAtlasPages;
extern std::vector<int> chunkAtlasPageLayers; // layers each page holds

// A layer of the atlas no one holds yet: the next of the last page, or a new page's first.
void takeAtlasLayer(int& page, int& layer);
// A layer takes a 32 x 32 RGBA picture, rows from the bottom; the caller's bindings are given back.
void uploadAtlasLayer(int page, int layer, const unsigned char* rgba);

// Every chunk by column X, then row Y. Chunks are added on demand and never removed;
// map nodes don't move, so a Chunk* stays valid while the grid grows.
extern std::map<int, std::map<int, Chunk>> chunks;

// Chunks whose cells changed and whose pictures wait for redrawChangedChunks, by grid
// coordinates, so that a grid cleared meanwhile leaves nothing dangling.
extern std::vector<glm::ivec2> changedChunks;

// Where a texture's picture lies in the atlas; page -1 when it has no layer.
struct AtlasPlace {
    int page = -1, layer = -1;
};
// The layer of the atlas that mirrors the chunk's texture (shared by the chunk's copies).
AtlasPlace chunkAtlasLayer(const Chunk& chunk);
// The same, taken first when the texture has none, holding what the texture shows; the layer
// then follows every redraw of the texture. The world takes one when it first draws a chunk up
// close, so the many chunks an ant only passes through cost no atlas memory or second upload.
// The caller's bindings are given back.
AtlasPlace takeChunkAtlasLayer(const Chunk& chunk);

// The chunk at (X, Y), made (white) when missing.
Chunk* getOrCreateChunk(glm::ivec2 p);
// The chunk at (X, Y), or nullptr.
Chunk* findChunk(glm::ivec2 p);
// Prints "Charted X : Y" and makes chunk p when missing.
void chartChunk(glm::ivec2 p);
// Puts chunk p (the grid's chunk at p) on changedChunks unless it is there already.
void markChunkChanged(glm::ivec2 p, Chunk& chunk);
// Redraws every chunk on changedChunks once, however often it was marked, and empties the list.
void redrawChangedChunks();
// The cells a chunk's texture shows, 1024 of them, clamped to 0..255: its copy when current,
// else read back (or known white when nothing has drawn into the texture).
std::vector<glm::ivec3> chunkPicture(const Chunk& chunk);
// Empties the grid, changedChunks and the coarse tiles over them, for a world started afresh.
// The chunks' GL objects stay, as they always do.
void clearChunkGrid();
