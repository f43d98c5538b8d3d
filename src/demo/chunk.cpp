// Owns the chunk grid and the chunk's GPU side: construction of its white texture,
// read-back into the CPU copy, and rendering the copy back one quad per painted cell.
#include "chunk.h"
#include <glm/gtc/matrix_transform.hpp>
#include <iostream>

GLuint chunkQuadVAO = 0;
GLuint chunkQuadVBO = 0;
GLuint chunkProgram = 0;
std::map<int, std::map<int, Chunk>> chunks;

// ============================================================================
// Chunk
// ============================================================================

Chunk::Chunk() : texture(0), stale(true), framebuffer(0) {
    framebuffer = createColorTarget(chunkWidth, chunkHeight, GL_NEAREST, GL_RGBA, &texture);
    glViewport(0, 0, chunkWidth, chunkHeight);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Chunk::load() {
    if (!stale) return;
    cells = readTexturePixels255(texture);
    stale = false;
}

void Chunk::redraw() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (chunkQuadVAO == 0) {
        chunkQuadVAO = createVertexArray();
        chunkQuadVBO = createVertexBuffer();
        const float quad[16] = {-1, 1, 0, 1, 1, 1, 1, 1, -1, -1, 0, 0, 1, -1, 1, 0};
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        setFloatAttribute(0, 4, 4, 0);
        chunkProgram = loadShader("res/shaders/colorstexture.shader", true);
    }
    glUseProgram(chunkProgram);
    glViewport(0, 0, chunkWidth, chunkHeight);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(chunkQuadVAO);

    setUniformVec4(chunkProgram, "scale", glm::vec4(0.5f, 0.5f, 0, 0));
    setUniformMat4(chunkProgram, "ortho", glm::ortho(0.0f, (float)chunkWidth, 0.0f, (float)chunkHeight, -1.0f, 1.0f));
    setUniformBool(chunkProgram, "useTex", false);

    size_t n = cells.size();
    for (size_t i = 0; i < n; i++) {
        glm::ivec3 c = cells[i];
        if (c == glm::ivec3(255, 255, 255)) continue;
        unsigned x = (unsigned)(i % chunkWidth), y = (unsigned)(i / chunkWidth);
        setUniformVec4(chunkProgram, "offset",
                       glm::vec4((float)x - chunkWidth / 2.0f + 1, (float)y - chunkHeight / 2.0f + 1, 0, 0));
        setUniformVec4(chunkProgram, "inCol", glm::vec4((float)(c.r / 255.0), (float)(c.g / 255.0), (float)(c.b / 255.0), 1));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
    return texture;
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
    }
    return &found->second;
}

void chartChunk(glm::ivec2 p) {
    std::cout << "Charted " << p.x << " : " << p.y << std::endl;
    getOrCreateChunk(p);
}
