// Uniform setters: what each one uploads, the sampler flag names of setUniformTexture, and
// that remembered locations never send a value to the wrong uniform or program.
#include "harness.h"
#include <cstring>
#include <functional>

// Tests the uniform setters against a program whose fragment shader reads every uniform, so each
// one keeps a location. SetUp links that program and makes it current. The floats and ints helpers
// read values back through glGetUniform. The tests check four things: each setter's upload; the
// unit, binding and flag that setUniformTexture sets; that unknown names, set twice, leave values
// and the error state untouched; and that remembered locations follow the program and the name
// text.
static const char* vertexText = "#version 330 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";

// Every uniform is read by the output so the compiler keeps it.
static const char* fragmentText =
    "#version 330 core\n"
    "struct Material { sampler2D normal; bool usenormal; bool use; bool usej; };\n"
    "uniform Material material;\n"
    "uniform sampler2D image;\n"
    "uniform sampler2D abcdefghij;\n"
    "uniform bool b; uniform int i; uniform float f;\n"
    "uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;\n"
    "uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4; uniform mat4 m;\n"
    "out vec4 c;\n"
    "void main() {\n"
    "  c = texture(material.normal, vec2(0)) + texture(image, vec2(0)) + texture(abcdefghij, vec2(0));\n"
    "  c += vec4(material.usenormal ? 1 : 0, material.use ? 1 : 0, material.usej ? 1 : 0, b ? 1 : 0);\n"
    "  c += vec4(float(i) + f, v2, 0.0) + vec4(v3, 0.0) + v4 + vec4(i2, 0, 0) + vec4(i3, 0) + vec4(i4);\n"
    "  c += m[0] + m[1] + m[2] + m[3];\n"
    "}\n";

class UniformTest : public FrameworkTest {
protected:
    GLuint program = 0;
    void SetUp() override {
        FrameworkTest::SetUp();
        program = createShaderProgram(vertexText, fragmentText);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_TRUE);
        glUseProgram(program);
        // glGetError hands back one flag per call, so loop until it is clear. Later checks then
        // see only errors raised by the test itself.
        while (glGetError() != GL_NO_ERROR) {}
    }
    std::vector<float> floats(const char* name, int count) {
        // Sixteen slots fit the largest uniform read here, a mat4. Any slot the read fails to fill
        // keeps -99 and makes the comparison fail.
        std::vector<float> out(16, -99.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), out.data());
        out.resize(count);
        return out;
    }
    std::vector<int> ints(const char* name, int count) {
        // Four slots fit an ivec4. Bools are read here too, and they come back as 0 or 1.
        std::vector<int> out(4, -99);
        glGetUniformiv(program, glGetUniformLocation(program, name), out.data());
        out.resize(count);
        return out;
    }
};

TEST_F(UniformTest, EachSetterUploadsItsValue) {
    glm::mat4 m(1.0f);
    m[1][0] = 5.0f; // column 1, row 0: the fifth float column-major
    m[3] = glm::vec4(7, 8, 9, 1);
    // The expected vector is the matrix's sixteen floats in column-major order, as glGetUniformfv
    // returns them. Index 4 holds 5, and indices 12 to 15 hold 7, 8, 9 and 1.
    std::vector<float> mFloats(&m[0][0], &m[0][0] + 16);
    // Each case fills only one of f and i, and that one decides which read and comparison runs.
    struct Case { const char* what; const char* name; std::function<void(GLuint)> set; std::vector<float> f; std::vector<int> i; };
    const Case cases[] = {
        {"bool true", "b", [](GLuint p) { setUniformBool(p, "b", true); }, {}, {1}},
        {"bool false", "b", [](GLuint p) { setUniformBool(p, "b", false); }, {}, {0}},
        {"int", "i", [](GLuint p) { setUniformInt(p, "i", -7); }, {}, {-7}},
        {"float", "f", [](GLuint p) { setUniformFloat(p, "f", 2.5f); }, {2.5f}, {}},
        {"vec2", "v2", [](GLuint p) { setUniformVec2(p, "v2", {1.5f, -2}); }, {1.5f, -2}, {}},
        {"vec2xy", "v2", [](GLuint p) { setUniformVec2xy(p, "v2", 3, 4); }, {3, 4}, {}},
        {"vec3", "v3", [](GLuint p) { setUniformVec3(p, "v3", {1, 2, 3}); }, {1, 2, 3}, {}},
        {"vec3xyz", "v3", [](GLuint p) { setUniformVec3xyz(p, "v3", 4, 5, 6); }, {4, 5, 6}, {}},
        {"vec4", "v4", [](GLuint p) { setUniformVec4(p, "v4", {1, 2, 3, 4}); }, {1, 2, 3, 4}, {}},
        {"vec4xyzw", "v4", [](GLuint p) { setUniformVec4xyzw(p, "v4", 5, 6, 7, 8); }, {5, 6, 7, 8}, {}},
        {"ivec2", "i2", [](GLuint p) { setUniformIVec2(p, "i2", {-1, 2}); }, {}, {-1, 2}},
        {"ivec3", "i3", [](GLuint p) { setUniformIVec3(p, "i3", {3, -4, 5}); }, {}, {3, -4, 5}},
        {"ivec4", "i4", [](GLuint p) { setUniformIVec4(p, "i4", {6, 7, -8, 9}); }, {}, {6, 7, -8, 9}},
        {"mat4", "m", [m](GLuint p) { setUniformMat4(p, "m", m); }, mFloats, {}},
    };
    for (const Case& c : cases) {
        c.set(program);
        if (!c.f.empty()) {
            EXPECT_EQ(floats(c.name, (int)c.f.size()), c.f) << c.what;
        }
        if (!c.i.empty()) {
            EXPECT_EQ(ints(c.name, (int)c.i.size()), c.i) << c.what;
        }
        // Errors are checked after every case, so a setter that raises one is reported by its own
        // label.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.what;
    }
}

TEST_F(UniformTest, SetUniformTextureSetsSamplerFlagAndUnit) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    struct Case { const char* sampler; const char* flag; GLuint texture; int unit; };
    const Case cases[] = {
        {"image", "material.use", texture, 3},               // nine characters or fewer: just the prefix
        {"image", "material.use", 0, 3},
        {"material.normal", "material.usenormal", texture, 2},
        {"material.normal", "material.usenormal", 0, 2},
        {"abcdefghij", "material.usej", texture, 1},          // ten characters, no "material." prefix
        {"abcdefghij", "material.usej", 0, 4},
    };
    for (const Case& c : cases) {
        glActiveTexture(GL_TEXTURE0 + c.unit);
        glBindTexture(GL_TEXTURE_2D, c.texture ? 0 : texture); // the opposite of what should result
        // The flag starts at the opposite of the expected value, so the check below proves that
        // setUniformTexture writes it rather than leaving it.
        setUniformBool(program, c.flag, c.texture == 0);
        setUniformTexture(program, c.sampler, c.texture, c.unit);
        EXPECT_EQ(ints(c.sampler, 1), std::vector<int>{c.unit}) << c.sampler;
        // The flag is expected to be 1 for a non-zero texture and 0 for texture 0.
        EXPECT_EQ(ints(c.flag, 1), std::vector<int>{c.texture != 0}) << c.flag;
        GLint active = 0, bound = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // The setter must leave the requested unit active, with the given texture, or 0, bound on
        // it.
        EXPECT_EQ(active, (GLint)(GL_TEXTURE0 + c.unit));
        EXPECT_EQ((GLuint)bound, c.texture);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.sampler;
    }
    // Unit 0 is made active again so later code starts from the default active texture.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(UniformTest, UnknownNamesAreIgnoredQuietly) {
    setUniformFloat(program, "f", 1.25f);
    for (int round = 0; round < 2; round++) { // asked once, then remembered
        setUniformFloat(program, "notThere", 3.0f);
        setUniformMat4(program, "alsoMissing", glm::mat4(2.0f));
        setUniformTexture(program, "nosampler", 0, 0);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // f still holds 1.25, so none of the missing names' uploads landed on f.
    EXPECT_EQ(floats("f", 1), std::vector<float>{1.25f});
}

TEST_F(UniformTest, LocationsAreRememberedPerProgramAndPerNameText) {
    // Same uniform name, different locations in two programs.
    GLuint other = createShaderProgram(vertexText,
                                       "#version 330 core\nuniform float v4x; uniform vec4 v4;\nout vec4 c;\n"
                                       "void main() { c = v4 + vec4(v4x); }\n");
    // This guards the test's premise: if both programs gave v4 the same location, a cache that
    // ignored the program could not be caught.
    ASSERT_NE(glGetUniformLocation(program, "v4"), glGetUniformLocation(other, "v4"));
    setUniformVec4(program, "v4", glm::vec4(1));
    // glUniform calls write to the current program, so other must be current while its values are
    // set.
    glUseProgram(other);
    setUniformFloat(other, "v4x", 0.5f);
    setUniformVec4(other, "v4", glm::vec4(2));
    glUseProgram(program);
    setUniformVec4(program, "v4", glm::vec4(3));
    glm::vec4 mine, theirs;
    float x = 0;
    // A glm::vec4 stores its four floats contiguously, so &mine[0] receives the whole vector.
    glGetUniformfv(program, glGetUniformLocation(program, "v4"), &mine[0]);
    glGetUniformfv(other, glGetUniformLocation(other, "v4"), &theirs[0]);
    glGetUniformfv(other, glGetUniformLocation(other, "v4x"), &x);
    // mine must read 3, not 2, and theirs 2, not 3. Each upload reached only its own program's
    // location.
    EXPECT_EQ(mine, glm::vec4(3));
    EXPECT_EQ(theirs, glm::vec4(2));
    EXPECT_EQ(x, 0.5f);

    // One buffer holding different names in turn: the text decides, not the address.
    char name[8];
    std::strcpy(name, "v2");
    // Both calls pass the same address with different text. A cache keyed by the pointer would
    // send the vec3 to v2's location, leaving v2 wrong.
    setUniformVec2(program, name, glm::vec2(9, 9));
    std::strcpy(name, "v3");
    setUniformVec3(program, name, glm::vec3(4, 4, 4));
    EXPECT_EQ(floats("v2", 2), (std::vector<float>{9, 9}));
    EXPECT_EQ(floats("v3", 3), (std::vector<float>{4, 4, 4}));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
