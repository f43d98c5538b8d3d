// Owns the coarse tiles over the chunk grid: marking them out of date as chunks change,
// averaging them from the level below when drawn, and their uploads to the chunk atlas.
#include "chunktiles.h"
#include <algorithm>

std::vector<std::map<int, std::map<int, ChunkTile>>> chunkTiles(maxTileLevel);

// floor(v / 2^k), for negative v too.
static int floorShift(int v, int k) {
    int64_t w = v;
    return (int)(w >= 0 ? w >> k : -(((-w - 1) >> k) + 1));
}

glm::ivec2 tileOf(glm::ivec2 chunk, int level) { return glm::ivec2(floorShift(chunk.x, level), floorShift(chunk.y, level)); }

void noteChunkChanged(glm::ivec2 chunk) {
    for (int level = 1; level <= maxTileLevel; level++) {
        glm::ivec2 t = tileOf(chunk, level);
        auto [entry, made] = chunkTiles[(size_t)level - 1][t.x].try_emplace(t.y);
        ChunkTile& tile = entry->second;
        if (!made && tile.dirty) return; // and so is every tile above it
        tile.dirty = true;
    }
}

void clearChunkTiles() {
    for (auto& level : chunkTiles) level.clear();
}

// ============================================================================
// Averaging
// ============================================================================

static ChunkTile* findTile(int level, glm::ivec2 t) {
    auto& tiles = chunkTiles[(size_t)level - 1];
    auto column = tiles.find(t.x);
    if (column == tiles.end()) return nullptr;
    auto found = column->second.find(t.y);
    return found == column->second.end() ? nullptr : &found->second;
}

// A child's 32 x 32 texels, each the average of two by two below, into one quarter of `out`.
template <class Texel>
static void averageInto(std::vector<glm::u16vec4>& out, int quarterX, int quarterY, Texel texel) {
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            glm::uvec4 sum = texel(2 * x, 2 * y) + texel(2 * x + 1, 2 * y) + texel(2 * x, 2 * y + 1) +
                             texel(2 * x + 1, 2 * y + 1);
            out[(size_t)(16 * quarterX + x) + (size_t)(16 * quarterY + y) * 32] = glm::u16vec4((sum + 2u) / 4u);
        }
}

static void rebuild(int level, glm::ivec2 t, ChunkTile& tile) {
    tile.texels.assign(32 * 32, glm::u16vec4(0));
    for (int qy = 0; qy < 2; qy++)
        for (int qx = 0; qx < 2; qx++) {
            glm::ivec2 child = 2 * t + glm::ivec2(qx, qy);
            if (level == 1) {
                const Chunk* chunk = findChunk(child);
                if (!chunk) continue;
                std::vector<glm::ivec3> cells = chunkPicture(*chunk);
                averageInto(tile.texels, qx, qy, [&](int x, int y) {
                    return glm::uvec4(glm::uvec3(cells[(size_t)(x + y * 32)]) * 256u, 255u * 256u);
                });
            } else {
                ChunkTile* below = findTile(level - 1, child);
                if (!below) continue;
                if (below->dirty) rebuild(level - 1, child, *below);
                averageInto(tile.texels, qx, qy, [&](int x, int y) { return glm::uvec4(below->texels[(size_t)(x + y * 32)]); });
            }
        }
    tile.dirty = false;
    tile.uploaded = false;
}

// The straight-alpha bytes the atlas holds for a tile.
static void tileBytes(const ChunkTile& tile, unsigned char* bytes) {
    for (size_t i = 0; i < tile.texels.size(); i++) {
        glm::uvec4 p = tile.texels[i];
        for (int c = 0; c < 3; c++) bytes[4 * i + c] = (unsigned char)(p.a == 0 ? 0 : std::min(255u, (p[c] * 255u + p.a / 2) / p.a));
        bytes[4 * i + 3] = (unsigned char)((p.a + 128) / 256);
    }
}

const ChunkTile* drawableTile(int level, glm::ivec2 t) {
    ChunkTile* tile = findTile(level, t);
    if (!tile) return nullptr;
    if (tile->dirty) rebuild(level, t, *tile);
    if (!tile->uploaded) {
        if (tile->atlasPage < 0) takeAtlasLayer(tile->atlasPage, tile->atlasLayer);
        unsigned char bytes[4 * 32 * 32];
        tileBytes(*tile, bytes);
        uploadAtlasLayer(tile->atlasPage, tile->atlasLayer, bytes);
        tile->uploaded = true;
    }
    return tile;
}
