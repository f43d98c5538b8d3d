// The built-in meshes (quad, cube, icosahedron) in the framework's 9-float vertex layout,
// the seven built-in programs, and the draw-state defaults that need them.
#include "builtins.h"
#include "camera.h"
#include "drawstate.h"
#include "painters.h"
#include "resources.h"
#include <glm/glm.hpp>
#include <vector>

GLuint quadVAO = 0, cubeVAO = 0, icosahedronVAO = 0;
GLuint textShader = 0, postShader = 0, standardShader = 0, buttonShader = 0;
GLuint skyboxShader = 0, instancingShader = 0, colorCorrectionShader = 0;

// ============================================================================
// Mesh data
// ============================================================================

// One vertex: position x, y, z, w; normal x, y, z; texture coordinates u, v.
struct Vertex {
    float x, y, z, w;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(Vertex) == 9 * sizeof(float), "vertices are 9 tightly packed floats");

// Corners at +-1 in z = 0, facing -z; v = 1 on the top edge.
static const Vertex quadVertices[4] = {
    {-1, 1, 0, 1, 0, 0, -1, 0, 1},
    {1, 1, 0, 1, 0, 0, -1, 1, 1},
    {-1, -1, 0, 1, 0, 0, -1, 0, 0},
    {1, -1, 0, 1, 0, 0, -1, 1, 0},
};
static const GLuint quadIndices[6] = {0, 1, 2, 2, 1, 3};

// Faces in the order +y, +z, -x, -y, +x, -z, then the second triangle of each face.
static const float cubePositions[22][3] = {
    {-1, 1, -1}, {1, 1, 1},   {1, 1, -1},  {1, 1, 1},   {-1, -1, 1}, {1, -1, 1},  {-1, 1, 1}, {-1, -1, -1},
    {-1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}, {1, 1, -1},  {1, -1, 1},  {1, -1, -1}, {-1, 1, -1},
    {1, -1, -1}, {-1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {1, 1, 1},   {1, 1, -1},
};
static const GLuint cubeIndices[36] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 7,
    0, 17, 1, 3, 18, 4, 6, 15, 7, 9, 19, 10, 12, 20, 13, 15, 21, 16,
};

// Inscribed in the unit sphere, poles on the y axis.
static const float icosahedronCorners[12][3] = {
    {0, -1, 0},
    {0.7236f, -0.447215f, 0.52572f},
    {-0.276385f, -0.447215f, 0.85064f},
    {0.7236f, -0.447215f, -0.52572f},
    {-0.894425f, -0.447215f, 0},
    {-0.276385f, -0.447215f, -0.85064f},
    {0.894425f, 0.447215f, 0},
    {0.276385f, 0.447215f, 0.85064f},
    {-0.7236f, 0.447215f, 0.52572f},
    {-0.7236f, 0.447215f, -0.52572f},
    {0.276385f, 0.447215f, -0.85064f},
    {0, 1, 0},
};
static const int icosahedronTriangles[20][3] = {
    {0, 1, 2},  {1, 0, 3},  {0, 2, 4},  {0, 4, 5},  {0, 5, 3},  {1, 3, 6},   {2, 1, 7},
    {4, 2, 8},  {5, 4, 9},  {3, 5, 10}, {1, 6, 7},  {2, 7, 8},  {4, 8, 9},   {5, 9, 10},
    {3, 10, 6}, {7, 6, 11}, {8, 7, 11}, {9, 8, 11}, {10, 9, 11}, {6, 10, 11},
};

static glm::vec3 faceNormal(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    return glm::normalize(glm::cross(b - a, c - a)); // triangles turn counter-clockwise from outside
}

static Vertex makeVertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    return {p.x, p.y, p.z, 1.0f, n.x, n.y, n.z, uv.x, uv.y};
}

// Each cube vertex takes the face of the first triangle it appears in: that face's normal,
// and texture coordinates projected onto that face (the two in-face axes mapped to 0..1).
static std::vector<Vertex> cubeVertices() {
    std::vector<Vertex> out;
    for (GLuint v = 0; v < 22; v++) {
        GLuint t = 0;
        while (t < 35 && cubeIndices[t] != v) t++; // every vertex is used, so this finds it
        const GLuint* tri = &cubeIndices[t / 3 * 3];
        glm::vec3 p(cubePositions[v][0], cubePositions[v][1], cubePositions[v][2]);
        glm::vec3 corner[3];
        for (int k = 0; k < 3; k++) corner[k] = glm::vec3(cubePositions[tri[k]][0], cubePositions[tri[k]][1], cubePositions[tri[k]][2]);
        glm::vec3 n = faceNormal(corner[0], corner[1], corner[2]);
        glm::vec2 plane = n.x != 0 ? glm::vec2(p.z, p.y) : n.y != 0 ? glm::vec2(p.x, p.z) : glm::vec2(p.x, p.y);
        out.push_back(makeVertex(p, n, (plane + 1.0f) * 0.5f));
    }
    return out;
}

// No vertex is shared: vertex k is corner k mod 3 of triangle k div 3, with that triangle's
// normal; every triangle maps the texture triangle (0, 0), (1, 0), (0.5, 1).
static std::vector<Vertex> icosahedronVertices() {
    static const glm::vec2 uvs[3] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
    std::vector<Vertex> out;
    for (const auto& tri : icosahedronTriangles) {
        glm::vec3 corner[3];
        for (int k = 0; k < 3; k++) {
            const float* c = icosahedronCorners[tri[k]];
            corner[k] = glm::vec3(c[0], c[1], c[2]);
        }
        glm::vec3 n = faceNormal(corner[0], corner[1], corner[2]);
        for (int k = 0; k < 3; k++) out.push_back(makeVertex(corner[k], n, uvs[k]));
    }
    return out;
}

// ============================================================================
// Start-up
// ============================================================================

// Makes one mesh's vertex array with its own vertex and index buffers and the three
// attributes of the vertex layout; the buffers stay referenced by the vertex array only.
static GLuint uploadMesh(const Vertex* vertices, size_t vertexCount, const GLuint* indices, size_t indexCount) {
    GLuint vao = createVertexArray();
    GLuint vbo = createVertexBuffer();
    GLuint ibo = createIndexBuffer();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertexCount * sizeof(Vertex)), vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indexCount * sizeof(GLuint)), indices, GL_STATIC_DRAW);
    setFloatAttribute(0, 4, 9, 0);
    setFloatAttribute(1, 2, 9, 7);
    setFloatAttribute(2, 3, 9, 4);
    return vao;
}

void initBuiltinResources() {
    quadVAO = uploadMesh(quadVertices, 4, quadIndices, 6);
    std::vector<Vertex> cube = cubeVertices();
    cubeVAO = uploadMesh(cube.data(), cube.size(), cubeIndices, 36);
    std::vector<Vertex> icosahedron = icosahedronVertices();
    std::vector<GLuint> icosahedronIndices(icosahedron.size());
    for (GLuint i = 0; i < icosahedronIndices.size(); i++) icosahedronIndices[i] = i;
    icosahedronVAO = uploadMesh(icosahedron.data(), icosahedron.size(), icosahedronIndices.data(), icosahedronIndices.size());

    textShader = loadShader("res/shaders/text.shader", true);
    postShader = loadShader("res/shaders/post.shader", true);
    standardShader = loadShader("res/shaders/shader.shader", true);
    buttonShader = loadShader("res/shaders/button.shader", true);
    skyboxShader = loadShader("res/shaders/skybox.shader", true);
    instancingShader = loadShader("res/shaders/instancing.shader", true);
    colorCorrectionShader = loadShader("res/shaders/colorcorrection.shader", true);

    defaultVAO = quadVAO;
    defaultShader = standardShader;
    defaultColMult = glm::vec4(1.0f);
    defaultMultTexture = solidColorTexture(glm::vec4(1.0f), 1, 1);
    defaultGlyphClip = currentGlyphClip = 0.5f;
    defaultSoftEdge = currentSoftEdge = 0.1f;
    defaultPixelScale = currentPixelScale = 1.0f;
    glm::mat4 identity = modelMatrix(glm::vec3(0.0f), glm::vec3(1.0f), 0, 0, 0, glm::mat4(1.0f));
    defaultUvTransform = identity;
    defaultTransform = identity;
    defaultParent = identity;
}
