// Owns the ant's walk: the direction tables, moving and the batched step loop, which
// keeps its chunk between steps and marks a chunk changed only when leaving it and at the
// end; the world redraws the marked chunks once before it draws.
#include "ant.h"

const int forwardX[4] = {0, 1, 0, -1};
const int forwardY[4] = {-1, 0, 1, 0};
const int rightX[4] = {1, 0, -1, 0};
const int rightY[4] = {0, 1, 0, -1};

Ant::Ant(glm::i64vec2 position, const char* rulesetName)
    : position(position), direction(0), ruleset(&rulesets[rulesetName]) {}

void Ant::move(int forward, int right) {
    int d = direction & 3; // never index past the tables, whatever was stored
    position.x += forward * forwardX[d] + right * rightX[d];
    position.y += forward * forwardY[d] + right * rightY[d];
}

void Ant::step(int n) {
    glm::ivec2 current = chunkOf(position);
    Chunk* chunk = getOrCreateChunk(current);
    // Loaded once on the way in: nothing in a batch makes a chunk stale again.
    if (n > 0) chunk->load();
    // The chunk last left: a walk along a border crosses it back and forth, and finds it here
    // rather than in the grid.
    glm::ivec2 left = current;
    Chunk* leftChunk = chunk;
    for (int i = 0; i < n; i++) {
        glm::ivec2 cell = localCell(position);
        AntRule rule = ruleset->getRule(chunk->getCell(cell.x, cell.y));
        chunk->setCell(cell.x, cell.y, rule.color);
        // Unsigned wrap-around is a multiple of 4, so this is the true (d + turn) mod 4
        // for every turn, without overflow.
        direction = (int8_t)(((unsigned)direction + (unsigned)rule.turn) & 3u);
        move(rule.forward, rule.right);
        if (i == n - 1) break; // the last move is not followed by a chunk check
        glm::ivec2 next = chunkOf(position);
        if (next != current) {
            markChunkChanged(current, *chunk);
            Chunk* entered = next == left ? leftChunk : getOrCreateChunk(next);
            entered->load();
            left = current;
            leftChunk = chunk;
            current = next;
            chunk = entered;
        }
    }
    markChunkChanged(current, *chunk);
}
