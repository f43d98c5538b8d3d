// ParticleQuark: the shared instance buffer and its attributes, the far-first order, ui mode
// leaving order and buffer alone, never drawing more instances than the buffer holds, and
// the particles read back from the window.
#include "particlequark.h"
#include "widget_fixture.h"
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>
#include <cmath>

class ParticleTest : public WidgetTest {};

static glm::mat4 at(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

// The matrices the shared buffer holds.
static std::vector<glm::mat4> bufferContents() {
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, particleInstanceBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<glm::mat4> out((size_t)bytes / sizeof(glm::mat4));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(out.size() * sizeof(glm::mat4)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

static std::vector<float> depths(const std::vector<glm::mat4>& list) {
    std::vector<float> z;
    for (const glm::mat4& m : list) z.push_back(m[3].z);
    return z;
}

TEST(Particle, BuiltBeforeInitKeepsTheQuarkDefaults) {
    ParticleQuark p;
    EXPECT_EQ(p.ints, (std::vector<unsigned int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.bools, (std::vector<bool>{false, true}));
    EXPECT_TRUE(p.instances.empty());
}

TEST(Particle, CompareFarFirst) {
    camera.position = glm::vec3(0, 0, 1);
    const float nan = std::nanf("");
    struct Case {
        glm::vec3 a, b;
        bool farther;
    };
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 0}, true},  {{0, 0, 0}, {0, 0, -5}, false}, {{3, 0, 1}, {0, 2, 1}, true},
        {{1, 0, 1}, {0, 1, 1}, false}, // equal distances
        {{nan, 0, 0}, {0, 0, 0}, false}, {{0, 0, 0}, {nan, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareFarFirst(at(c.a.x, c.a.y, c.a.z), at(c.b.x, c.b.y, c.b.z)), c.farther)
            << glm::to_string(c.a) << " vs " << glm::to_string(c.b);
}

TEST_F(ParticleTest, ConstructorSlots) {
    ParticleQuark p;
    EXPECT_EQ(p.getInt(5), instancingShader);
    EXPECT_EQ(p.getInt(6), 1u);
    EXPECT_NE(p.getInt(3), 0u);
    EXPECT_EQ(p.getInt(3), loadTexture("res/textures/circleDist.png", GL_LINEAR, GL_REPEAT, true));
    EXPECT_FALSE(p.getBool(0));
    EXPECT_EQ(p.getInt(4), quadVAO);
}

// The first addInstance makes the one shared buffer, attached to the quark's vertex array as
// one matrix column per location 3 to 6, advancing once per instance.
TEST_F(ParticleTest, AddInstanceSharesOneBuffer) {
    EXPECT_EQ(particleInstanceBuffer, 0u);
    ParticleQuark a, b;
    a.addInstance(glm::vec3(1, 2, 3), glm::vec3(1), glm::vec3(0));
    const GLuint buffer = particleInstanceBuffer;
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(a.instances, std::vector<glm::mat4>{at(1, 2, 3)}); // a pure translation
    b.addInstance(at(4, 5, 6));
    b.addInstance(at(7, 8, 9));
    EXPECT_EQ(particleInstanceBuffer, buffer);
    EXPECT_EQ(bufferContents(), b.instances);
    EXPECT_EQ(a.getIndexCount(), 6);
    EXPECT_EQ(b.getIndexCount(), 6);
    GLint boundVao = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundVao);
    EXPECT_EQ(boundVao, 0);
    glBindVertexArray(quadVAO);
    for (GLuint location = 3; location <= 6; location++) {
        GLint enabled = 0, size = 0, stride = 0, divisor = 0, source = 0;
        void* offset = nullptr;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
        glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_TRUE(enabled) << location;
        EXPECT_EQ(size, 4) << location;
        EXPECT_EQ(stride, 64) << location;
        EXPECT_EQ(divisor, 1) << location;
        EXPECT_EQ((GLuint)source, buffer) << location;
        EXPECT_EQ((uintptr_t)offset, 16u * (location - 3)) << location;
    }
    glBindVertexArray(0);
}

TEST_F(ParticleTest, NoInstancesDrawsNothing) {
    ParticleQuark p;
    const GLuint shader = currentShader;
    EXPECT_EQ(primitivesDrawn([&] { p.draw(); }), 0u);
    EXPECT_EQ(currentShader, shader);
    EXPECT_EQ(particleInstanceBuffer, 0u);
}

TEST_F(ParticleTest, WorldDrawSortsFarthestFirst) {
    camera.position = glm::vec3(0, 0, 1);
    ParticleQuark p;
    for (float z : {0.0f, -5.0f, 0.5f}) p.addInstance(at(0, 0, z));
    GLuint triangles = primitivesDrawn([&] { p.draw(); });
    EXPECT_EQ(triangles, 3u * 2);
    EXPECT_EQ(depths(p.instances), (std::vector<float>{-5, 0, 0.5f}));
    EXPECT_EQ(bufferContents(), p.instances);
}

// In ui mode a draw keeps the insertion order and leaves the buffer as it is, which may hold
// a shorter list of another quark's: no more instances are drawn than it holds.
TEST_F(ParticleTest, UiModeKeepsOrderAndBuffer) {
    camera.position = glm::vec3(0, 0, 1);
    ParticleQuark ui, other;
    ui.setBool(0, true);
    for (float z : {0.0f, -5.0f, 0.5f, -1.0f, 2.0f}) ui.addInstance(at(0, 0, z));
    EXPECT_EQ(primitivesDrawn([&] { ui.draw(); }), 5u * 2);
    EXPECT_EQ(depths(ui.instances), (std::vector<float>{0, -5, 0.5f, -1, 2}));
    other.addInstance(at(1, 1, 1));
    other.addInstance(at(2, 2, 2));
    EXPECT_EQ(primitivesDrawn([&] { ui.draw(); }), 2u * 2);
    EXPECT_EQ(bufferContents(), other.instances);
    EXPECT_EQ(ui.instances.size(), 5u);
}

// Screen-space particles: a disc of the distance texture at each instance, nothing between.
TEST_F(ParticleTest, DrawnParticlesLandAtTheirInstances) {
    ParticleQuark p;
    p.setBool(0, true);
    p.setVec4(0, glm::vec4(1, 1, 0, 1));
    const glm::vec2 spots[] = {{150, 200}, {600, 250}, {400, 650}};
    for (glm::vec2 s : spots) p.addInstance(glm::vec3(s, 0), glm::vec3(30, 30, 1), glm::vec3(0));
    p.draw();
    auto pixel = [](float x, float y) { return glm::ivec3(readPixel((int)x, screenHeight - 1 - (int)y)); };
    for (glm::vec2 s : spots) {
        EXPECT_EQ(pixel(s.x, s.y), glm::ivec3(255, 255, 0)) << glm::to_string(s);
        EXPECT_EQ(pixel(s.x + 20, s.y), glm::ivec3(255, 255, 0)) << glm::to_string(s);
        EXPECT_EQ(pixel(s.x + 27, s.y + 27), glm::ivec3(0)) << "quad corner outside the disc";
        EXPECT_EQ(pixel(s.x + 60, s.y), glm::ivec3(0)) << glm::to_string(s);
    }
    EXPECT_EQ(pixel(400, 400), glm::ivec3(0));
}
