// Coarse pictures of the chunk grid, for views in which a chunk is far below a pixel: tile
// (X, Y) of level k covers the 2^k x 2^k chunks from (X * 2^k, Y * 2^k), and each of its
// 32 x 32 texels is the average of the 2^k x 2^k cells under it, a cell outside every chunk
// counting as empty (transparent). Tiles are made with the chunks under them, brought up to
// date when they are drawn, and take an atlas layer the first time they are drawn.
#pragma once
#include "chunk.h"
#include <glm/gtc/type_precision.hpp>

constexpr int maxTileLevel = 31; // one tile of this level covers every chunk index

struct ChunkTile {
    std::vector<glm::u16vec4> texels; // premultiplied by alpha, 8 fractional bits; rows from the bottom
    int atlasPage = -1, atlasLayer = -1; // where it is drawn from; -1 until first drawn
    bool dirty = true;     // texels behind the chunks under it
    bool uploaded = false; // the atlas layer holds the texels
};

// Levels 1 to maxTileLevel, level k at index k - 1; each by tile column, then row. A dirty
// tile's parent is dirty too, so marking stops at the first dirty tile on the way up.
extern std::vector<std::map<int, std::map<int, ChunkTile>>> chunkTiles;

// The tile of `level` over chunk (X, Y): floor division by 2^level.
glm::ivec2 tileOf(glm::ivec2 chunk, int level);
// A chunk was made or redrawn: the tiles over it (made where missing) are out of date.
void noteChunkChanged(glm::ivec2 chunk);
// Tile (X, Y) of `level`, up to date and uploaded to its atlas layer; nullptr when no chunk
// lies under it.
const ChunkTile* drawableTile(int level, glm::ivec2 tile);
void clearChunkTiles();
