// The built-in meshes as uploaded (read back from their buffers), the seven built-in
// programs, the defaults start-up installs, and what the default, button and instancing
// programs put on screen.
#include "harness.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

static const glm::mat4 identity(1.0f);

// ============================================================================
// Reading a mesh back from its vertex array
// ============================================================================

struct MeshData {
    // Each vertex packs a position (4 floats, from float 0), a normal (3 floats, from float 4) and
    // a texture coordinate (2 floats, from float 7). The accessors below and the attribute-layout
    // test depend on this order.
    std::vector<float> vertices; // 9 floats per vertex
    std::vector<GLuint> indices;
};

// Reads the whole buffer bound to target, sized by querying GL_BUFFER_SIZE. A size of zero gives
// an empty vector without calling glGetBufferSubData. A buffer must be bound to target before the
// call.
static std::vector<unsigned char> readBuffer(GLenum target) {
    GLint size = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    std::vector<unsigned char> bytes((size_t)size);
    if (size > 0) glGetBufferSubData(target, 0, size, bytes.data());
    return bytes;
}

// The array-buffer binding is not part of vertex-array state, so the buffer is found through
// attribute 0's recorded binding and bound by hand. The element buffer is vertex-array state, so
// binding vao alone makes it readable.
static MeshData readMesh(GLuint vao) {
    MeshData mesh;
    glBindVertexArray(vao);
    GLint vbo = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)vbo);
    std::vector<unsigned char> v = readBuffer(GL_ARRAY_BUFFER);
    // Dividing by sizeof(float) rounds down, and memcpy then copies only whole floats. A trailing
    // partial value is dropped.
    mesh.vertices.resize(v.size() / sizeof(float));
    std::memcpy(mesh.vertices.data(), v.data(), mesh.vertices.size() * sizeof(float));
    std::vector<unsigned char> i = readBuffer(GL_ELEMENT_ARRAY_BUFFER); // the array's own element buffer
    mesh.indices.resize(i.size() / sizeof(GLuint));
    std::memcpy(mesh.indices.data(), i.data(), mesh.indices.size() * sizeof(GLuint));
    // Unbinding leaves vao untouched by later buffer binds in the same test. The GL_ARRAY_BUFFER
    // binding from this function stays set.
    glBindVertexArray(0);
    return mesh;
}

// Vertex v starts at float 9 * v. For vertex 2, the position starts at float 18, the normal at 22
// and the texture coordinate at 25. The caller keeps v below vertices.size() / 9.
static glm::vec4 position(const MeshData& m, size_t v) { return glm::make_vec4(&m.vertices[v * 9]); }
static glm::vec3 normal(const MeshData& m, size_t v) { return glm::make_vec3(&m.vertices[v * 9 + 4]); }
static glm::vec2 texCoord(const MeshData& m, size_t v) { return glm::make_vec2(&m.vertices[v * 9 + 7]); }

// ============================================================================
// Meshes
// ============================================================================

TEST_F(FrameworkTest, QuadVertexBufferReadsBack) {
    // A quad has 4 vertices × 9 floats = 36 floats, which the assert checks before indexing
    // expected.
    MeshData quad = readMesh(quadVAO);
    ASSERT_EQ(quad.vertices.size(), 36u);
    // Every vertex has the normal (0, 0, -1). Texture coordinates follow the positions: corner
    // (-1, 1) gets uv (0, 1) and corner (1, -1) gets uv (1, 0).
    const float expected[36] = {
        -1, 1, 0, 1, 0, 0, -1, 0, 1,  1, 1, 0, 1, 0, 0, -1, 1, 1,
        -1, -1, 0, 1, 0, 0, -1, 0, 0, 1, -1, 0, 1, 0, 0, -1, 1, 0,
    };
    // For float k, vertex k / 9 and slot k % 9 locate the mismatch.
    for (int k = 0; k < 36; k++) EXPECT_EQ(quad.vertices[k], expected[k]) << "float " << k;
    // These indices form two triangles that share the edge between vertices 1 and 2.
    EXPECT_EQ(quad.indices, (std::vector<GLuint>{0, 1, 2, 2, 1, 3}));
}

TEST_F(FrameworkTest, MeshesHaveTheirVertexAndIndexCounts) {
    struct Case { const char* name; GLuint vao; size_t vertices, indices; };
    // The cube has 36 indices, which is 12 triangles, and 22 vertices. The icosahedron has 60
    // vertices for 60 indices, so no vertex is reused.
    for (Case c : {Case{"quad", quadVAO, 4, 6}, Case{"cube", cubeVAO, 22, 36},
                   Case{"icosahedron", icosahedronVAO, 60, 60}}) {
        MeshData mesh = readMesh(c.vao);
        EXPECT_EQ(mesh.vertices.size(), c.vertices * 9) << c.name;
        EXPECT_EQ(mesh.indices.size(), c.indices) << c.name;
    }
    // Each mesh must have its own vertex array, so the three reads above cannot be the same data
    // three times.
    EXPECT_NE(quadVAO, cubeVAO);
    EXPECT_NE(cubeVAO, icosahedronVAO);
}

TEST_F(FrameworkTest, EveryMeshUsesTheNineFloatLayout) {
    // The offset is in bytes. With a stride of 36 bytes (9 floats), the texture coordinate at
    // float 7 is byte 28 and the normal at float 4 is byte 16.
    struct Attribute { GLuint location; GLint size; uintptr_t offset; };
    for (GLuint vao : {quadVAO, cubeVAO, icosahedronVAO}) {
        glBindVertexArray(vao);
        for (Attribute a : {Attribute{0, 4, 0}, Attribute{1, 2, 28}, Attribute{2, 3, 16}}) {
            // normalized starts at 1 and enabled at 0. A query that writes nothing therefore fails
            // the checks instead of passing by default.
            GLint enabled = 0, size = 0, stride = 0, type = 0, normalized = 1;
            void* offset = nullptr;
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
            // For a buffer-backed attribute, the pointer query returns the byte offset into the
            // buffer. The cast to uintptr_t turns it back into a number.
            glGetVertexAttribPointerv(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
            EXPECT_TRUE(enabled) << "vao " << vao << " location " << a.location;
            EXPECT_EQ(size, a.size);
            EXPECT_EQ(stride, 36);
            EXPECT_EQ(type, GL_FLOAT);
            EXPECT_FALSE(normalized);
            EXPECT_EQ((uintptr_t)offset, a.offset);
        }
    }
    // Unbinding keeps the last mesh's vertex array from being changed by later tests.
    glBindVertexArray(0);
}

// The table lists the corners of vertices 0 to 21 in buffer order. The index list checks that the
// first 12 triangles use vertices 0 to 16 (plus 7), while the last 12 reuse them with five extra
// vertices, 17 to 21.
TEST_F(FrameworkTest, CubePositionsAndIndicesAreExact) {
    const float positions[22][3] = {
        {-1, 1, -1}, {1, 1, 1},   {1, 1, -1},  {1, 1, 1},   {-1, -1, 1}, {1, -1, 1},  {-1, 1, 1}, {-1, -1, -1},
        {-1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}, {1, 1, -1},  {1, -1, 1},  {1, -1, -1}, {-1, 1, -1},
        {1, -1, -1}, {-1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {1, 1, 1},   {1, 1, -1},
    };
    MeshData cube = readMesh(cubeVAO);
    ASSERT_EQ(cube.vertices.size(), 22u * 9);
    for (size_t v = 0; v < 22; v++)
        EXPECT_EQ(position(cube, v), glm::vec4(positions[v][0], positions[v][1], positions[v][2], 1)) << "vertex " << v;
    // Triangle 5 is (15, 16, 7) and triangle 8 is (6, 15, 7). Vertex 7 therefore serves two faces,
    // which the final check in the normals test relies on.
    EXPECT_EQ(cube.indices, (std::vector<GLuint>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 7,
                                                 0, 17, 1, 3, 18, 4, 6, 15, 7, 9, 19, 10, 12, 20, 13, 15, 21, 16}));
}

TEST_F(FrameworkTest, CubeNormalsFaceOutOfTheFirstTriangleOfEachVertex) {
    MeshData cube = readMesh(cubeVAO);
    ASSERT_EQ(cube.vertices.size(), 22u * 9);
    // The face of each vertex's first triangle, in the face order +y, +z, -x, -y, +x, -z.
    const glm::vec3 faces[6] = {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}};
    // faceOf gives the face of the first triangle each vertex appears in. Vertex 17 first appears
    // at index 19, in triangle (0, 17, 1), which belongs to the +y face, so faceOf[17] is 0.
    const int faceOf[22] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 0, 1, 3, 4, 5};
    for (size_t v = 0; v < 22; v++) {
        EXPECT_EQ(normal(cube, v), faces[faceOf[v]]) << "vertex " << v;
        glm::vec2 uv = texCoord(cube, v);
        // A texture coordinate only has to lie in the unit square; its exact value is not checked.
        EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << "vertex " << v;
    }
    EXPECT_EQ(normal(cube, 7), glm::vec3(-1, 0, 0)); // serves -x first, then -z
}

TEST_F(FrameworkTest, IcosahedronIsTwentyUnsharedTriangles) {
    const float corners[12][3] = {
        {0, -1, 0},          {0.7236f, -0.447215f, 0.52572f}, {-0.276385f, -0.447215f, 0.85064f},
        {0.7236f, -0.447215f, -0.52572f}, {-0.894425f, -0.447215f, 0}, {-0.276385f, -0.447215f, -0.85064f},
        {0.894425f, 0.447215f, 0}, {0.276385f, 0.447215f, 0.85064f}, {-0.7236f, 0.447215f, 0.52572f},
        {-0.7236f, 0.447215f, -0.52572f}, {0.276385f, 0.447215f, -0.85064f}, {0, 1, 0},
    };
    // Output vertex k is corner triangles[k / 3][k % 3]. For example, k = 4 is triangles[1][1],
    // which is corner 0.
    const int triangles[20][3] = {
        {0, 1, 2},  {1, 0, 3},  {0, 2, 4},  {0, 4, 5},  {0, 5, 3},  {1, 3, 6},   {2, 1, 7},
        {4, 2, 8},  {5, 4, 9},  {3, 5, 10}, {1, 6, 7},  {2, 7, 8},  {4, 8, 9},   {5, 9, 10},
        {3, 10, 6}, {7, 6, 11}, {8, 7, 11}, {9, 8, 11}, {10, 9, 11}, {6, 10, 11},
    };
    MeshData ico = readMesh(icosahedronVAO);
    ASSERT_EQ(ico.vertices.size(), 60u * 9);
    std::vector<GLuint> sequence(60);
    for (GLuint i = 0; i < 60; i++) sequence[i] = i;
    // The index buffer is 0 to 59 in order, so each triangle owns its three vertices.
    EXPECT_EQ(ico.indices, sequence);
    for (size_t k = 0; k < 60; k++) {
        const float* c = corners[triangles[k / 3][k % 3]];
        EXPECT_EQ(position(ico, k), glm::vec4(c[0], c[1], c[2], 1)) << "vertex " << k;
    }
    // Face normals: unit length, across both edges of the triangle, pointing outwards.
    for (size_t t = 0; t < 20; t++) {
        // These are the three corners of triangle t, taken as vec3s from consecutive vertices.
        glm::vec3 a(position(ico, 3 * t)), b(position(ico, 3 * t + 1)), c(position(ico, 3 * t + 2));
        for (size_t k = 0; k < 3; k++) {
            glm::vec3 n = normal(ico, 3 * t + k);
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f) << "triangle " << t;
            EXPECT_NEAR(glm::dot(n, b - a), 0.0f, 1e-4f) << "triangle " << t;
            EXPECT_NEAR(glm::dot(n, c - a), 0.0f, 1e-4f) << "triangle " << t;
            // a + b + c is three times the centroid. A positive dot product means the normal
            // points away from the origin, which lies inside the solid.
            EXPECT_GT(glm::dot(n, a + b + c), 0.0f) << "triangle " << t;
        }
    }
}

// ============================================================================
// Programs and defaults
// ============================================================================

static const char* const programFiles[7] = {
    "res/shaders/text.shader",     "res/shaders/post.shader",      "res/shaders/shader.shader",
    "res/shaders/button.shader",   "res/shaders/skybox.shader",    "res/shaders/instancing.shader",
    "res/shaders/colorcorrection.shader",
};

TEST_F(FrameworkTest, SevenProgramsLinkAndAreCachedInLoadOrder) {
    // programs[k] pairs with programFiles[k], and the cache key is "SHADER" followed by that path.
    const GLuint programs[7] = {textShader, postShader, standardShader, buttonShader,
                                skyboxShader, instancingShader, colorCorrectionShader};
    for (int k = 0; k < 7; k++) {
        ASSERT_NE(programs[k], 0u) << programFiles[k];
        GLint linked = 0;
        glGetProgramiv(programs[k], GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << programFiles[k];
        EXPECT_EQ(resourceCache["SHADER" + std::string(programFiles[k])], programs[k]) << programFiles[k];
        if (k > 0) {
            // Names are expected to rise in the order the files were loaded, so each must be
            // greater than the one before.
            EXPECT_GT(programs[k], programs[k - 1]) << "loaded in order";
        }
    }
}

TEST_F(FrameworkTest, StartupPrintsNoErrorLine) {
    // Checks every line printed during start-up for the three error words.
    for (const std::string& line : startFramework()) {
        EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
        EXPECT_EQ(line.find("INVALID"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

TEST_F(FrameworkTest, DefaultsInstalledForEveryDraw) {
    EXPECT_EQ(defaultVAO, quadVAO);
    EXPECT_EQ(defaultShader, standardShader);
    EXPECT_EQ(defaultColMult, glm::vec4(1));
    EXPECT_EQ(defaultGlyphClip, 0.5f);
    EXPECT_FLOAT_EQ(defaultSoftEdge, 0.1f);
    EXPECT_EQ(defaultPixelScale, 1.0f);
    EXPECT_EQ(defaultUvTransform, identity);
    EXPECT_EQ(defaultTransform, identity);
    EXPECT_EQ(defaultParent, identity);
    ASSERT_NE(defaultMultTexture, 0u);
    // The default multiply texture is one opaque white texel, so multiplying by it leaves a colour
    // unchanged.
    EXPECT_EQ(getTextureSize(defaultMultTexture, GL_TEXTURE_2D), glm::ivec2(1, 1));
    EXPECT_EQ(readTexturePixels(defaultMultTexture), std::vector<glm::vec4>{glm::vec4(1)});
}

// ============================================================================
// What the programs draw
// ============================================================================

// Draws into the cleared window with one program and the per-draw uniforms a draw call
// would set, then reads pixels back in window coordinates (origin top left).
class ProgramDraw : public FrameworkTest {
public:
    // Holds the program last passed to use. drawQuad and the case lambdas set their uniforms on
    // it.
    GLuint program = 0;

    void SetUp() override {
        FrameworkTest::SetUp();
        // When the base setup skipped the test, no GL calls are made.
        if (IsSkipped()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screenWidth, screenHeight);
        // Clearing to opaque black makes every uncovered pixel equal background.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Sets neutral per-draw uniforms: white colour, multiply 1, add 0, no masks or extra textures.
    // In UI mode, ortho maps pixel y downwards from the top edge.
    void use(GLuint p) {
        program = p;
        glUseProgram(p);
        setUniformMat4(p, "view", camera.viewMatrix());
        setUniformBool(p, "ui", true);
        setUniformMat4(p, "ortho", glm::ortho(0.0f, (float)screenWidth, (float)screenHeight, 0.0f, -1.0f, 1.0f));
        setUniformMat4(p, "model", identity);
        setUniformFloat(p, "layer", 0);
        setUniformBool(p, "useCol", true);
        setUniformVec4(p, "inCol", glm::vec4(1));
        setUniformVec4(p, "colMult", glm::vec4(1));
        setUniformVec4(p, "colAdd", glm::vec4(0));
        setUniformBool(p, "useMask", false);
        setUniformBool(p, "isGlyph", false);
        setUniformBool(p, "useAddTexture", false);
        setUniformBool(p, "useMultTexture", false);
        setUniformFloat(p, "glyphClip", 0.5f);
        setUniformFloat(p, "softEdge", 0.1f);
        setUniformBool(p, "alphaTest", true);
        setUniformMat4(p, "uvTransform", identity);
        const char* samplers[6] = {"diffuse", "mask", "distance", "nearestMask", "addTex", "multTex"};
        // Samplers take units 0 to 5 in list order, so bind(0) is diffuse, bind(1) the mask,
        // bind(2) glyph coverage, bind(4) the add texture and bind(5) the multiply texture.
        for (int unit = 0; unit < 6; unit++) setUniformInt(p, samplers[unit], unit);
    }

    void bind(int unit, GLuint texture) {
        // This leaves unit as the active texture unit for any later glBindTexture.
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
    }

    void drawQuad(float x, float y, float w, float h) {
        // Places the quad over the rectangle x to x + w, y to y + h, using the same model matrix a
        // rectangle draw builds.
        setUniformMat4(program, "model", rectModelMatrix(x, y, w, h, 0, 0, 0, identity));
        glBindVertexArray(quadVAO);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }

    // readPixel counts rows from the bottom, so window row 0 (the top) is read at screenHeight -
    // 1.
    glm::ivec4 pixel(int x, int y) { return glm::ivec4(readPixel(x, screenHeight - 1 - y)); }
};

// Allows 2 per channel, so a shader result of 0.5, which is 127.5, passes whether it becomes 127
// or 128.
static ::testing::AssertionResult closeTo(glm::ivec4 actual, glm::ivec4 expected) {
    for (int i = 0; i < 4; i++)
        if (std::abs(actual[i] - expected[i]) > 2)
            return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                                 << actual.a << "), expected (" << expected.r << ", " << expected.g
                                                 << ", " << expected.b << ", " << expected.a << ")";
    return ::testing::AssertionSuccess();
}

static const glm::ivec4 background(0, 0, 0, 255);

TEST_F(ProgramDraw, UiQuadWithPositiveScaleIsVisibleWhereItWasPlaced) {
    // Culling is on after start-up: the quad must face the viewer in screen space.
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
    use(standardShader);
    setUniformVec4(program, "inCol", glm::vec4(1, 0, 0, 1));
    // The quad covers x 100 to 400 and y 200 to 300. Pixel (97, 250) lies left of it and (250,
    // 303) lies below it.
    drawQuad(100, 200, 300, 100);
    EXPECT_TRUE(closeTo(pixel(250, 250), {255, 0, 0, 255}));
    EXPECT_TRUE(closeTo(pixel(102, 202), {255, 0, 0, 255})); // just inside the top-left corner
    EXPECT_TRUE(closeTo(pixel(97, 250), background));
    EXPECT_TRUE(closeTo(pixel(250, 303), background));
}

TEST_F(ProgramDraw, DefaultProgramColouring) {
    // Textures: a white/black 2x1 diffuse, a half-grey multiply, a blue add, an empty mask, and
    // glyph coverage full (red 1) or none (red 0).
    GLuint diffuse = textureFromColors({glm::vec4(1), glm::vec4(0, 0, 0, 1)}, 2, 1, GL_NEAREST);
    // Multiplying white by 0.5 gives 127.5, which closeTo accepts as 128.
    GLuint grey = solidColorTexture(glm::vec4(0.5f, 0.5f, 0.5f, 1), 1, 1);
    GLuint blue = solidColorTexture(glm::vec4(0, 0, 1, 1), 1, 1);
    GLuint clearMask = solidColorTexture(glm::vec4(0), 1, 1);
    GLuint fullCoverage = solidColorTexture(glm::vec4(1, 0, 0, 1), 1, 1);
    GLuint noCoverage = solidColorTexture(glm::vec4(0, 0, 0, 1), 1, 1);
    glViewport(0, 0, screenWidth, screenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Scaling u by -1 and then translating by 1 gives u' = 1 - u. The left half's u of about 0.25
    // then samples 0.75, the black texel.
    const glm::mat4 flipU = translationMatrix(glm::vec3(1, 0, 0)) * scaleMatrix(glm::vec3(-1, 1, 1));

    struct Case {
        const char* what;
        std::function<void(ProgramDraw&)> setup;
        glm::ivec4 left, right; // pixels in the left and right halves of the quad
    };
    // In the colMult and colAdd case, red is 0.5 × 1 = 0.5, giving 128. Green is 0.5 × 0 = 0. Blue
    // is 0.5 × 0 + 0.5 = 0.5, giving 128. The add case adds blue 1 to red 1, giving (255, 0, 255).
    const std::vector<Case> cases = {
        {"flat colour", [](ProgramDraw&) {}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"diffuse texture",
         [&](ProgramDraw& t) { setUniformBool(t.program, "useCol", false); t.bind(0, diffuse); },
         {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"uv transform mirrors u",
         [&](ProgramDraw& t) { setUniformBool(t.program, "useCol", false); t.bind(0, diffuse); setUniformMat4(t.program, "uvTransform", flipU); },
         {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"colMult and colAdd",
         [](ProgramDraw& t) {
             setUniformVec4(t.program, "inCol", glm::vec4(0.5f, 0.5f, 0.5f, 1));
             setUniformVec4(t.program, "colMult", glm::vec4(1, 0, 0, 1));
             setUniformVec4(t.program, "colAdd", glm::vec4(0, 0, 0.5f, 0));
         },
         {128, 0, 128, 255}, {128, 0, 128, 255}},
        {"multiply texture",
         [&](ProgramDraw& t) { setUniformBool(t.program, "useMultTexture", true); t.bind(5, grey); },
         {128, 128, 128, 255}, {128, 128, 128, 255}},
        {"add texture",
         [&](ProgramDraw& t) {
             setUniformVec4(t.program, "inCol", glm::vec4(1, 0, 0, 1));
             setUniformBool(t.program, "useAddTexture", true);
             t.bind(4, blue);
         },
         {255, 0, 255, 255}, {255, 0, 255, 255}},
        {"empty mask hides it",
         [&](ProgramDraw& t) { setUniformBool(t.program, "useMask", true); t.bind(1, clearMask); },
         background, background},
        {"glyph with full coverage shows the text colour",
         [&](ProgramDraw& t) {
             setUniformVec4(t.program, "inCol", glm::vec4(0, 1, 0, 1));
             setUniformBool(t.program, "isGlyph", true);
             t.bind(2, fullCoverage);
         },
         {0, 255, 0, 255}, {0, 255, 0, 255}},
        {"glyph without coverage shows nothing",
         [&](ProgramDraw& t) {
             setUniformVec4(t.program, "inCol", glm::vec4(0, 1, 0, 1));
             setUniformBool(t.program, "isGlyph", true);
             t.bind(2, noCoverage);
         },
         background, background},
    };
    // Every case draws the same rectangle, so each clears first. Otherwise an invisible case would
    // read the previous case's pixels.
    for (const Case& c : cases) {
        glClearColor(0, 0, 0, 1); // the painters leave a transparent clear colour
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        use(standardShader);
        c.setup(*this);
        drawQuad(100, 100, 200, 100);
        EXPECT_TRUE(closeTo(pixel(150, 150), c.left)) << c.what;
        EXPECT_TRUE(closeTo(pixel(250, 150), c.right)) << c.what;
        // use only sets uniforms, so textures bound by one case would stay on their units for the
        // next. Binding 0 on all six units prevents this.
        for (int unit = 0; unit < 6; unit++) bind(unit, 0);
    }
}

TEST_F(ProgramDraw, GlyphEdgeFollowsClipAndSoftEdge) {
    // Coverage 0.55 is inside the default edge (0.5 +- 0.1) and fully outside a clip of 0.8.
    GLuint coverage = solidColorTexture(glm::vec4(0.55f, 0, 0, 1), 1, 1);
    glViewport(0, 0, screenWidth, screenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    struct Case { float clip, soft; bool visible, partial; };
    // With clip 0.5 and soft 0.1, the edge band is 0.4 to 0.6 and 0.55 falls inside it. With clip
    // 0.2, the band is 0.1 to 0.3, so 0.55 is full. With clip 0.8, the band is 0.7 to 0.9, so 0.55
    // shows nothing.
    for (Case c : {Case{0.5f, 0.1f, true, true}, Case{0.2f, 0.1f, true, false}, Case{0.8f, 0.1f, false, false}}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        use(standardShader);
        setUniformBool(program, "isGlyph", true);
        setUniformFloat(program, "glyphClip", c.clip);
        setUniformFloat(program, "softEdge", c.soft);
        bind(2, coverage);
        drawQuad(0, 0, 100, 100);
        // inCol is white, so the red channel carries the coverage directly.
        int red = pixel(50, 50).r;
        if (!c.visible) EXPECT_EQ(red, 0) << "clip " << c.clip;
        else if (c.partial) EXPECT_TRUE(red > 40 && red < 250) << "clip " << c.clip << ": " << red;
        else EXPECT_GE(red, 253) << "clip " << c.clip;
    }
}

TEST_F(ProgramDraw, ThreeDimensionalDrawUsesTheView) {
    // Out of UI mode the camera's view and perspective apply: the quad one unit in front of the
    // default camera, turned to face it, covers the middle of the window.
    use(standardShader);
    setUniformBool(program, "ui", false);
    // The ortho uniform carries a perspective with aspect 1 and the camera's field of view, so
    // this draw is projected rather than laid out in pixels.
    setUniformMat4(program, "ortho", glm::perspective(glm::radians(camera.fov), 1.0f, 0.05f, 100.0f));
    // This scales the quad to 0.1 and turns it by pi around the second rotation axis so its front
    // faces the camera, since culling is on.
    setUniformMat4(program, "model", modelMatrix(glm::vec3(0), glm::vec3(0.1f), 0, glm::pi<float>(), 0, identity));
    setUniformVec4(program, "inCol", glm::vec4(0, 0, 1, 1));
    glBindVertexArray(quadVAO);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    EXPECT_TRUE(closeTo(pixel(400, 400), {0, 0, 255, 255}));
    EXPECT_TRUE(closeTo(pixel(20, 20), background));
}

TEST_F(ProgramDraw, ButtonIsRoundedAndBevelled) {
    use(buttonShader);
    setUniformVec4(program, "inCol", glm::vec4(0.5f, 0.5f, 0.5f, 1));
    // The bounds match the 200 × 100 quad drawn below, so the rounding and bevel are measured
    // against its real size.
    setUniformVec4(program, "bounds", glm::vec4(200, 100, 0, 1));
    setUniformFloat(program, "rounding", 100.0f); // a radius of the short side: corners as round as it allows
    setUniformFloat(program, "bevel", 1.0f);
    drawQuad(100, 100, 200, 100);
    EXPECT_TRUE(closeTo(pixel(200, 150), {128, 128, 128, 255})); // the flat middle
    EXPECT_TRUE(closeTo(pixel(102, 102), background));          // cut off at the round corner
    // These two pixels sit one or two pixels inside the top and bottom edges, in the bevelled rim.
    glm::ivec4 top = pixel(200, 101), bottom = pixel(200, 198);
    EXPECT_GT(top.r, 128) << "lit rim at the top";
    EXPECT_LT(bottom.r, 128) << "shaded rim at the bottom";
}

TEST_F(ProgramDraw, InstancingDrawsOneQuadPerInstanceUnderTheParent) {
    // The quad's own arrays plus a buffer of per-instance matrices at locations 3 to 6.
    GLuint vao = createVertexArray();
    glBindVertexArray(quadVAO);
    GLint vbo = 0, ibo = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &vbo);
    // The element-buffer binding is read while quadVAO is bound, because it belongs to that array.
    // It is then set again on the new one.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)ibo);
    // Stride and offset are given in floats here: 9 per vertex, and 0, 7 and 4 as in the mesh
    // layout. These calls come before the instance buffer is bound, so they read the quad's
    // buffer.
    setFloatAttribute(0, 4, 9, 0);
    setFloatAttribute(1, 2, 9, 7);
    setFloatAttribute(2, 3, 9, 4);
    std::vector<glm::mat4> instances = {rectModelMatrix(0, 0, 100, 100, 0, 0, 0, identity),
                                        rectModelMatrix(200, 0, 100, 100, 0, 0, 0, identity)};
    GLuint instanceBuffer = createVertexBuffer();
    // Fills the buffer the previous call left bound to GL_ARRAY_BUFFER with the two matrices.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(instances.size() * sizeof(glm::mat4)), instances.data(), GL_STATIC_DRAW);
    for (GLuint column = 0; column < 4; column++) {
        // A mat4 attribute takes four locations, one vec4 column each. The stride is 16 floats,
        // and column c starts at float 4c.
        setFloatAttribute(3 + column, 4, 16, 4 * column);
        // A divisor of 1 advances these attributes once per instance instead of once per vertex.
        glVertexAttribDivisor(3 + column, 1);
    }
    (void)instanceBuffer;

    use(instancingShader);
    // The parent moves instance 0 to x 50 to 150 and instance 1 to x 250 to 350, both at y 300 to
    // 400. That puts pixel 200 in the gap and leaves pixel (100, 50) empty.
    setUniformMat4(program, "parent", translationMatrix(glm::vec3(50, 300, 0)));
    setUniformVec4(program, "inCol", glm::vec4(1, 1, 0, 1));
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, 2);
    EXPECT_TRUE(closeTo(pixel(100, 350), {255, 255, 0, 255}));
    EXPECT_TRUE(closeTo(pixel(300, 350), {255, 255, 0, 255}));
    EXPECT_TRUE(closeTo(pixel(200, 350), background)); // the gap between them
    EXPECT_TRUE(closeTo(pixel(100, 50), background));  // where they'd be without the parent
}
