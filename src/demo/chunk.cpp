// Owns the chunk grid and the chunks' GPU side: each chunk's white texture, its layer of the
// chunk atlas once it is drawn, the read-back into the CPU copy, the one-upload redraw, and the
// list of chunks whose pictures wait for the next redrawChangedChunks.
#include "chunk.h"
#include "chunktiles.h"
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

GLuint chunkQuadVAO = 0;
GLuint chunkQuadVBO = 0;
GLuint chunkProgram = 0;
std::vector<GLuint> chunkAtlasPages;
std::vector<int> chunkAtlasPageLayers;
std::map<int, std::map<int, Chunk>> chunks;
std::vector<glm::ivec2> changedChunks;

// Textures that hold only the white they were made with, by GL name (copies of a chunk share
// its texture): their read-back is known without asking the GPU, which would wait for every
// draw queued before it.
static std::unordered_set<GLuint> blankTextures;
// The atlas layer that mirrors a texture, by GL name, for the textures the world has drawn:
// every copy of a chunk, whichever is redrawn, keeps the one layer up to date.
static std::unordered_map<GLuint, AtlasPlace> textureLayers;
static int atlasLayersTaken = 0; // in the last page

constexpr int cellCount = chunkWidth * chunkHeight;

// ============================================================================
// Uploads
// ============================================================================

// What an upload of a 32 x 32 RGBA picture depends on and disturbs: the textures bound on
// the active unit and the unpack state. Set to what the upload needs, given back after.
struct UploadState {
    GLint texture2D, textureArray, unpackBuffer, alignment, rowLength, skipRows, skipPixels, imageHeight,
        skipImages;
};

static UploadState beginUpload() {
    UploadState s;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2D);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &s.textureArray);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpackBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &s.rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &s.skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &s.skipPixels);
    glGetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &s.imageHeight);
    glGetIntegerv(GL_UNPACK_SKIP_IMAGES, &s.skipImages);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
    return s;
}

static void endUpload(const UploadState& s) {
    glBindTexture(GL_TEXTURE_2D, (GLuint)s.texture2D);
    glBindTexture(GL_TEXTURE_2D_ARRAY, (GLuint)s.textureArray);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)s.unpackBuffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, s.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, s.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, s.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, s.skipPixels);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, s.imageHeight);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, s.skipImages);
}

static unsigned char channelByte(int v) { return (unsigned char)std::min(std::max(v, 0), 255); }

// The picture of a CPU copy: rows from the bottom, white past the copy's end, alpha opaque.
// The copy is read as the plain run of ints it is, which the compiler turns into vector code at
// -O3 (the program's and the benchmarks' builds).
static_assert(sizeof(glm::ivec3) == 3 * sizeof(int), "cells are packed ints");
static void pictureOf(const std::vector<glm::ivec3>& cells, unsigned char* bytes) {
    size_t n = std::min(cells.size(), (size_t)cellCount);
    const int* in = n > 0 ? glm::value_ptr(cells.front()) : nullptr;
    for (size_t i = 0; i < n; i++) {
        bytes[4 * i] = channelByte(in[3 * i]);
        bytes[4 * i + 1] = channelByte(in[3 * i + 1]);
        bytes[4 * i + 2] = channelByte(in[3 * i + 2]);
        bytes[4 * i + 3] = 255;
    }
    std::fill(bytes + 4 * n, bytes + 4 * cellCount, (unsigned char)255);
}

// The painter's quad and program, made once for programs that paint cells themselves; the
// caller's vertex array and array buffer are given back.
static void makeSharedCellQuad() {
    GLint vao = 0, buffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    chunkQuadVAO = createVertexArray();
    chunkQuadVBO = createVertexBuffer();
    const float quad[16] = {-1, 1, 0, 1, 1, 1, 1, 1, -1, -1, 0, 0, 1, -1, 1, 0};
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    setFloatAttribute(0, 4, 4, 0);
    chunkProgram = loadShader("res/shaders/colorstexture.shader", true);
    glBindVertexArray((GLuint)vao);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)buffer);
}

// Inside beginUpload/endUpload: a layer of the atlas takes the picture.
static void uploadLayer(int page, int layer, const unsigned char* bytes) {
    glBindTexture(GL_TEXTURE_2D_ARRAY, chunkAtlasPages[(size_t)page]);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, chunkWidth, chunkHeight, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
}

// Inside beginUpload/endUpload: the chunk's texture and atlas layer, if any, take its CPU copy.
static void uploadCells(Chunk& chunk) {
    if (chunkQuadVAO == 0) makeSharedCellQuad();
    unsigned char bytes[4 * cellCount];
    pictureOf(chunk.cells, bytes);
    glBindTexture(GL_TEXTURE_2D, chunk.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, chunkWidth, chunkHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    auto mirror = textureLayers.find(chunk.texture);
    if (mirror != textureLayers.end()) uploadLayer(mirror->second.page, mirror->second.layer, bytes);
    blankTextures.erase(chunk.texture);
    chunk.changed = false;
    if (chunk.inGrid) noteChunkChanged(chunk.gridPlace);
}

// ============================================================================
// The atlas
// ============================================================================

// The next layer of the last page, or the first of a new page twice as large (up to the GL
// limit). Inside beginUpload/endUpload.
static void nextAtlasLayer(int& page, int& layer) {
    if (chunkAtlasPages.empty() || atlasLayersTaken == chunkAtlasPageLayers.back()) {
        GLint limit = 256;
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &limit);
        int layers = chunkAtlasPages.empty() ? 64 : std::min(2 * chunkAtlasPageLayers.back(), (int)limit);
        GLuint page = 0;
        glGenTextures(1, &page);
        glBindTexture(GL_TEXTURE_2D_ARRAY, page);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, chunkWidth, chunkHeight, layers, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        setTextureParameters(GL_TEXTURE_2D_ARRAY, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
        chunkAtlasPages.push_back(page);
        chunkAtlasPageLayers.push_back(layers);
        atlasLayersTaken = 0;
    }
    page = (int)chunkAtlasPages.size() - 1;
    layer = atlasLayersTaken++;
}

void takeAtlasLayer(int& page, int& layer) {
    UploadState saved = beginUpload();
    nextAtlasLayer(page, layer);
    endUpload(saved);
}

void uploadAtlasLayer(int page, int layer, const unsigned char* rgba) {
    UploadState saved = beginUpload();
    uploadLayer(page, layer, rgba);
    endUpload(saved);
}

// ============================================================================
// Chunk
// ============================================================================

// The texture starts white by an upload rather than a clear of its framebuffer: a clear is
// rendering, which the rasteriser would have to finish before the texture's first upload. The
// framebuffer is put together while bound for reading only: binding another framebuffer to draw
// into would make the rasteriser finish the window's frame so far, mid-frame, and start anew.
// A new framebuffer draws into colour attachment 0 already.
Chunk::Chunk()
    : texture(0), stale(true), framebuffer(0), changed(false), inGrid(false), gridPlace(0, 0) {
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    unsigned char white[4 * cellCount];
    pictureOf(cells, white);
    UploadState saved = beginUpload();
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, chunkWidth, chunkHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    setTextureParameters(GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
    endUpload(saved);
    blankTextures.insert(texture);
}

void Chunk::load() {
    if (!stale) return;
    if (blankTextures.count(texture)) cells.assign(cellCount, glm::ivec3(255, 255, 255));
    else cells = readTexturePixels255(texture);
    stale = false;
}

void Chunk::redraw() {
    UploadState saved = beginUpload();
    uploadCells(*this);
    endUpload(saved);
}

void Chunk::store() {
    if (stale) return;
    redraw();
    cells.clear();
    stale = true;
}

unsigned Chunk::reset() {
    cells.clear();
    texture = solidColorTexture(glm::vec4(1, 1, 1, 1), chunkWidth, chunkHeight);
    blankTextures.insert(texture);
    if (inGrid) noteChunkChanged(gridPlace);
    return texture;
}

AtlasPlace chunkAtlasLayer(const Chunk& chunk) {
    auto mirror = textureLayers.find(chunk.texture);
    return mirror == textureLayers.end() ? AtlasPlace() : mirror->second;
}

// A texture written by redraws is copied on the GPU, through a framebuffer kept for the purpose
// (the chunk's own may hold an older texture after a reset): reading it back would make the
// CPU wait for every draw queued before.
AtlasPlace takeChunkAtlasLayer(const Chunk& chunk) {
    auto [mirror, isNew] = textureLayers.try_emplace(chunk.texture);
    AtlasPlace& place = mirror->second;
    if (!isNew) return place;
    UploadState saved = beginUpload();
    nextAtlasLayer(place.page, place.layer);
    if (blankTextures.count(chunk.texture)) {
        unsigned char white[4 * cellCount];
        std::fill(white, white + sizeof white, (unsigned char)255);
        uploadLayer(place.page, place.layer, white);
    } else {
        static GLuint copyFramebuffer = 0;
        GLint readFramebuffer = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        if (copyFramebuffer == 0) glGenFramebuffers(1, &copyFramebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, chunk.texture, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, chunkAtlasPages[(size_t)place.page]);
        glCopyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, place.layer, 0, 0, chunkWidth, chunkHeight);
        // Detached, so the kept framebuffer holds no chunk's texture.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
    }
    endUpload(saved);
    return place;
}

// ============================================================================
// The grid
// ============================================================================

Chunk* getOrCreateChunk(glm::ivec2 p) {
    std::map<int, Chunk>& column = chunks[p.x];
    auto found = column.find(p.y);
    if (found == column.end()) {
        Chunk fresh;
        found = column.emplace(p.y, fresh).first;
        found->second.inGrid = true;
        found->second.gridPlace = p;
        noteChunkChanged(p);
    }
    return &found->second;
}

Chunk* findChunk(glm::ivec2 p) {
    auto column = chunks.find(p.x);
    if (column == chunks.end()) return nullptr;
    auto found = column->second.find(p.y);
    return found == column->second.end() ? nullptr : &found->second;
}

void chartChunk(glm::ivec2 p) {
    std::cout << "Charted " << p.x << " : " << p.y << std::endl;
    getOrCreateChunk(p);
}

void markChunkChanged(glm::ivec2 p, Chunk& chunk) {
    if (chunk.changed) return;
    chunk.changed = true;
    changedChunks.push_back(p);
}

std::vector<glm::ivec3> chunkPicture(const Chunk& chunk) {
    std::vector<glm::ivec3> picture;
    if (!chunk.stale) {
        picture.assign(cellCount, glm::ivec3(255, 255, 255));
        size_t n = std::min(chunk.cells.size(), (size_t)cellCount);
        for (size_t i = 0; i < n; i++) picture[i] = glm::clamp(chunk.cells[i], 0, 255);
    } else if (blankTextures.count(chunk.texture)) {
        picture.assign(cellCount, glm::ivec3(255, 255, 255));
    } else {
        picture = readTexturePixels255(chunk.texture);
    }
    return picture;
}

void clearChunkGrid() {
    chunks.clear();
    changedChunks.clear();
    clearChunkTiles();
}

void redrawChangedChunks() {
    if (changedChunks.empty()) return;
    UploadState saved = beginUpload();
    for (glm::ivec2 p : changedChunks) {
        Chunk* chunk = findChunk(p);
        if (chunk && chunk->changed) uploadCells(*chunk);
    }
    changedChunks.clear();
    endUpload(saved);
}
