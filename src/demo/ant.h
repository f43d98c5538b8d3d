// Ants: walkers on the chunk grid that read a cell, apply their ruleset's rule for its
// colour, paint, turn and move; plus where a world cell lives in the grid.
#pragma once
#include "chunk.h"
#include "rulesets.h"
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

// Steps per direction 0..3: forward is (0,-1), (1,0), (0,1), (-1,0); the right step of d
// is the forward step of d + 1, and a turn of +1 goes from d to d + 1.
extern const int forwardX[4];
extern const int forwardY[4];
extern const int rightX[4];
extern const int rightY[4];

class Ant {
public:
    glm::i64vec2 position; // world cell; x to the right, y up
    int8_t direction;      // 0..3, index into the direction tables
    AntRuleset* ruleset;   // entry of the registry; not owned

    // Direction 0, ruleset = the registry entry under the name (an empty one if the name
    // was never registered).
    Ant(glm::i64vec2 position, const char* rulesetName);

    void move(int forward, int right); // moves in the ant's own frame
    // n steps on the grid (none when n <= 0). The chunks it paints, and the one it ends in,
    // are marked changed: their textures follow at the next redrawChangedChunks.
    void step(int n);
};

// Chunk holding a world cell: floor division by the chunk size, exact for every 64-bit
// coordinate. Chunk indices are ints, so they wrap past 2^31 chunks (2^36 cells).
inline glm::ivec2 chunkOf(glm::i64vec2 p) {
    int64_t x = p.x / chunkWidth, y = p.y / chunkHeight;
    if (p.x % chunkWidth < 0) x--;
    if (p.y % chunkHeight < 0) y--;
    return glm::ivec2((int)x, (int)y);
}

// Cell of a world cell inside its chunk, 0..31 on each axis.
inline glm::ivec2 localCell(glm::i64vec2 p) {
    int x = (int)(p.x % chunkWidth), y = (int)(p.y % chunkHeight);
    return glm::ivec2(x < 0 ? x + chunkWidth : x, y < 0 ? y + chunkHeight : y);
}
