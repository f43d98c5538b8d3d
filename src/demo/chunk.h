// The cell grid: chunks of 32 x 32 colour cells, each kept as a GL texture (what is drawn)
// and a CPU copy (what ants read and paint), and the global grid that holds them.
#pragma once
#include "vornak.h"
#include <glm/glm.hpp>
#include <map>
#include <vector>

inline constexpr int chunkWidth = 32;  // cells per chunk in x; also the row stride of cells
inline constexpr int chunkHeight = 32; // cells per chunk in y

// Copies share the GL texture and framebuffer; nothing ever deletes them, so destroying
// a copy (or the temporary a grid entry is copied from) leaves them alive.
class Chunk {
public:
    unsigned texture;              // 32 x 32 RGBA, nearest, clamped; white where empty
    bool stale;                    // CPU copy not yet read back from the texture
    std::vector<glm::ivec3> cells; // cell (x, y) at x + y * chunkWidth; empty until load
    unsigned framebuffer;          // colour attachment 0 is texture; target of redraw

    Chunk(); // needs the GL context: makes the framebuffer and the white texture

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

    void load();      // reads the texture back into the CPU copy while stale
    void redraw();    // renders the CPU copy into the texture
    void store();     // when current: redraw, drop the copy, stale again
    unsigned reset(); // drops the copy, replaces texture by a new white one; returns it
};

// Shared by every chunk's redraw, made by the first one and never released.
extern GLuint chunkQuadVAO; // the cell quad's vertex array
extern GLuint chunkQuadVBO; // the cell quad: 4 vertices (x, y, u, v)
extern GLuint chunkProgram; // "res/shaders/colorstexture.shader", cached

// Every chunk by column X, then row Y. Chunks are added on demand and never removed;
// map nodes don't move, so a Chunk* stays valid while the grid grows.
extern std::map<int, std::map<int, Chunk>> chunks;

// The chunk at (X, Y), made (white) when missing.
Chunk* getOrCreateChunk(glm::ivec2 p);
// Prints "Charted X : Y" and makes chunk p when missing.
void chartChunk(glm::ivec2 p);
