// The Quark base class: the constructor's slots, grow-on-set and default-on-get, the
// vertex-array guard, deep copy, and the copy of slots into and out of the draw state.
#include "widget_fixture.h"
#include "quark.h"
#include <glm/gtc/matrix_transform.hpp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>

static const glm::mat4 zero(0.0f), identity(1.0f);

class QuarkTest : public FrameworkTest {};

// Lengths of the six slot lists: ints, floats, bools, vec4s, mat4s, strings.
using Sizes = std::vector<size_t>;
static Sizes listSizes(const Quark& q) {
    return {q.ints.size(), q.floats.size(), q.bools.size(), q.vec4s.size(), q.mat4s.size(), q.strings.size()};
}
static const Sizes constructorSizes = {7, 2, 2, 3, 1, 0};

TEST(Quark, BuiltBeforeInitHoldsNoVaoOrProgram) {
    Quark q;
    EXPECT_EQ(q.ints, (std::vector<unsigned int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(q.indexCount, 6);
}

TEST_F(QuarkTest, FreshQuarkSlots) {
    Quark q(glm::vec3(1, 2, 3), 4.0f, glm::vec3(5), glm::vec3(0.5f));
    EXPECT_EQ(q.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(q.layer, 4.0f);
    EXPECT_EQ(q.scale, glm::vec3(5));
    EXPECT_EQ(q.rotation, glm::vec3(0.5f));
    const unsigned int ints[] = {0, 0, 0, 0, quadVAO, standardShader, 0, 0};
    for (unsigned int i = 0; i < 8; i++) EXPECT_EQ(q.getInt(i), ints[i]) << "int " << i;
    const float floats[] = {0.5f, 0.1f, 0.0f};
    for (unsigned int i = 0; i < 3; i++) EXPECT_EQ(q.getFloat(i), floats[i]) << "float " << i;
    const bool bools[] = {false, true, false};
    for (unsigned int i = 0; i < 3; i++) EXPECT_EQ(q.getBool(i), bools[i]) << "bool " << i;
    const glm::vec4 vec4s[] = {glm::vec4(1), glm::vec4(1), glm::vec4(0), glm::vec4(0)};
    for (unsigned int i = 0; i < 4; i++) EXPECT_EQ(q.getVec4(i), vec4s[i]) << "vec4 " << i;
    EXPECT_EQ(q.getMat4(0), identity);
    EXPECT_EQ(q.getMat4(1), zero);
    EXPECT_EQ(q.getString(0), "");
    EXPECT_EQ(q.getIndexCount(), 6);
    EXPECT_EQ(listSizes(q), constructorSizes); // nothing past the constructor's slots
}

TEST_F(QuarkTest, SettersGrowWithDefaults) {
    Quark q;
    q.setFloat(5, 9.0f);
    EXPECT_EQ(q.floats, (std::vector<float>{0.5f, 0.1f, 0.0f, 0.0f, 0.0f, 9.0f}));
    q.setMat4(2, identity * 2.0f);
    EXPECT_EQ(q.mat4s, (std::vector<glm::mat4>{identity, zero, identity * 2.0f}));
    q.setString(1, "arial");
    EXPECT_EQ(q.strings, (std::vector<std::string>{"", "arial"}));
    q.setBool(3, true);
    EXPECT_EQ(q.bools, (std::vector<bool>{false, true, false, true}));
    q.setVec4(4, glm::vec4(2));
    EXPECT_EQ(q.vec4s.size(), 5u);
    EXPECT_EQ(q.vec4s[3], glm::vec4(0));
    q.setInt(9, 3);
    EXPECT_EQ(q.ints.size(), 10u);
    EXPECT_EQ(q.getInt(9), 3u);
    EXPECT_EQ(q.getInt(8), 0u);
}

TEST_F(QuarkTest, GettersNeverGrow) {
    Quark q;
    q.getInt(100);
    q.getFloat(100);
    q.getBool(100);
    q.getVec4(100);
    q.getMat4(100);
    q.getString(100);
    EXPECT_EQ(listSizes(q), constructorSizes);
}

TEST_F(QuarkTest, SetVaoOnEmptyList) {
    Quark q;
    q.ints.clear();
    q.setVAO(42, 9);
    EXPECT_EQ(q.ints, (std::vector<unsigned int>{0, 0, 0, 0, 42}));
    EXPECT_EQ(q.getIndexCount(), 9);
}

// Nothing catches the guard's exception: the program ends in std::terminate, whose
// handler here names the value it carries on standard error for the death test to read.
[[noreturn]] static void reportUncaught() {
    try {
        throw;
    } catch (std::uint32_t code) {
        std::fprintf(stderr, "uncaught %x\n", code);
    } catch (...) {
        std::fprintf(stderr, "uncaught something else\n");
    }
    std::abort();
}

TEST(QuarkDeathTest, SetIntOnVaoSlotEndsTheProgram) {
    Quark q;
    auto uncaught = [&]() noexcept {
        std::cout.rdbuf(std::cerr.rdbuf()); // the message goes to standard output
        std::set_terminate(reportUncaught);
        q.setInt(4, 7);
    };
    EXPECT_DEATH(uncaught(), "SET VAO THROUGH SETVAO.*uncaught c0000008");
}

TEST_F(QuarkTest, CopyAssignmentIsDeep) {
    Quark src(glm::vec3(1), 2.0f, glm::vec3(3), glm::vec3(4));
    src.setString(0, "text");
    src.setVAO(11, 12);
    Quark copy;
    copy = src;
    EXPECT_EQ(copy.position, glm::vec3(1));
    EXPECT_EQ(copy.layer, 2.0f);
    EXPECT_EQ(copy.scale, glm::vec3(3));
    EXPECT_EQ(copy.rotation, glm::vec3(4));
    EXPECT_EQ(copy.getString(0), "text");
    EXPECT_EQ(copy.getInt(4), 11u);
    EXPECT_EQ(copy.getIndexCount(), 12);
    copy.setString(0, "other");
    copy.setFloat(0, 0.9f);
    copy.setInt(0, 5);
    copy.setBool(0, true);
    copy.setVec4(0, glm::vec4(0.2f));
    copy.setMat4(0, zero);
    EXPECT_EQ(src.getString(0), "text");
    EXPECT_EQ(src.getFloat(0), 0.5f);
    EXPECT_EQ(src.getInt(0), 0u);
    EXPECT_FALSE(src.getBool(0));
    EXPECT_EQ(src.getVec4(0), glm::vec4(1));
    EXPECT_EQ(src.getMat4(0), identity);
}

TEST_F(QuarkTest, ApplyStateCopiesEverySlot) {
    Quark q(glm::vec3(10, 20, 0), 0.0f, glm::vec3(2, 3, 1), glm::vec3(0.1f, 0.2f, 0.3f));
    for (unsigned int i : {1u, 2u, 3u, 5u, 6u}) q.setInt(i, 100 + i);
    q.setVAO(104, 3);
    q.setVec4(1, glm::vec4(0.1f));
    q.setVec4(2, glm::vec4(0.2f));
    q.setFloat(0, 0.3f);
    q.setFloat(1, 0.4f);
    q.setBool(0, true);
    q.setBool(1, false);
    q.setBool(2, true);
    q.setMat4(0, identity * 3.0f);
    currentParent = glm::translate(identity, glm::vec3(7));
    q.applyState();
    billboard = false;
    EXPECT_EQ(currentMultTexture, 101u);
    EXPECT_EQ(currentAddTexture, 102u);
    EXPECT_EQ(currentDistanceTexture, 103u);
    EXPECT_EQ(currentVAO, 104u);
    EXPECT_EQ(currentShader, 105u);
    EXPECT_EQ(currentDrawMode, 106);
    EXPECT_EQ(currentColMult, glm::vec4(0.1f));
    EXPECT_EQ(currentColAdd, glm::vec4(0.2f));
    EXPECT_EQ(currentGlyphClip, 0.3f);
    EXPECT_EQ(currentSoftEdge, 0.4f);
    EXPECT_TRUE(currentUiMode);
    EXPECT_FALSE(currentAlphaTest);
    EXPECT_EQ(currentUvTransform, identity * 3.0f);
    // The transform is the quark's own; the parent is left for the draw call to apply.
    EXPECT_EQ(currentTransform, modelMatrix(q.position, q.scale, 0.1f, 0.2f, 0.3f, identity));
    EXPECT_EQ(currentParent, glm::translate(identity, glm::vec3(7)));
    resetDrawState();
}

TEST_F(QuarkTest, ApplyStateOfFreshQuark) {
    Quark q;
    q.setBool(2, true);
    q.applyState();
    EXPECT_TRUE(billboard);
    billboard = false;
    EXPECT_EQ(currentUvTransform, identity);
    EXPECT_EQ(currentVAO, quadVAO);
    EXPECT_EQ(currentShader, standardShader);
    resetDrawState();
}

// captureState copies the draw state into the slots it mirrors and leaves the rest alone:
// the index count, the texture and colour arguments, the billboard flag (whichever way it
// and the global differ), the texture-coordinate transform, the text and the placement.
TEST_F(QuarkTest, CaptureStateKeepsWhatIsNotDrawState) {
    for (bool slot2 : {true, false}) {
        Quark q(glm::vec3(1, 2, 3), 4.0f, glm::vec3(5), glm::vec3(0.5f));
        q.setVAO(quadVAO, 17);
        q.setInt(0, 55);
        q.setBool(2, slot2);
        q.setMat4(0, identity * 2.0f);
        q.setString(0, "text");
        billboard = !slot2;
        currentVAO = 77;
        currentMultTexture = 1;
        currentAddTexture = 2;
        currentDistanceTexture = 3;
        currentShader = 5;
        currentDrawMode = 1;
        currentColMult = glm::vec4(0.25f);
        currentColAdd = glm::vec4(0.75f);
        currentGlyphClip = 0.6f;
        currentSoftEdge = 0.7f;
        currentUiMode = true;
        currentAlphaTest = false;
        currentUvTransform = identity * 3.0f;
        q.captureState();
        billboard = false;
        resetDrawState();
        EXPECT_EQ(q.ints, (std::vector<unsigned int>{55, 1, 2, 3, 77, 5, 1}));
        EXPECT_EQ(q.getIndexCount(), 17);
        EXPECT_EQ(q.getVec4(1), glm::vec4(0.25f));
        EXPECT_EQ(q.getVec4(2), glm::vec4(0.75f));
        EXPECT_EQ(q.getFloat(0), 0.6f);
        EXPECT_EQ(q.getFloat(1), 0.7f);
        EXPECT_EQ(q.bools, (std::vector<bool>{true, false, slot2})) << "billboard slot " << slot2;
        EXPECT_EQ(q.getVec4(0), glm::vec4(1)); // the draw colour is not part of the state
        EXPECT_EQ(q.mat4s, std::vector<glm::mat4>{identity * 2.0f});
        EXPECT_EQ(q.strings, std::vector<std::string>{"text"});
        EXPECT_EQ(q.position, glm::vec3(1, 2, 3));
        EXPECT_EQ(q.scale, glm::vec3(5));
        EXPECT_EQ(q.rotation, glm::vec3(0.5f));
        EXPECT_EQ(q.layer, 4.0f);
    }
}

// The base draw paints the quad, then its text, in the draw colour where the placement puts
// them; the text keeps the quad's state even when every draw resets the draw state.
TEST_F(QuarkTest, DrawPaintsShapeAndTextInPlace) {
    if (!fonts.count("arial")) loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
    for (bool reset : {false, true}) {
        prepareWindow();
        Quark q(glm::vec3(100, 200, 0), 0.0f, glm::vec3(50, 40, 1));
        q.setBool(0, true);
        q.setVec4(0, glm::vec4(1, 0, 0, 1));
        q.setString(0, "WWW");
        q.setString(1, "arial");
        autoReset = reset;
        GLuint triangles = primitivesDrawn([&] { q.draw(); });
        autoReset = false;
        resetDrawState();
        EXPECT_EQ(triangles, 2u + 3 * 2) << "the quad and three glyphs";
        std::vector<glm::u8vec4> px = readPixels(0, 0, screenWidth, screenHeight);
        int red = 0, outside = 0;
        for (int y = 0; y < screenHeight; y++)
            for (int x = 0; x < screenWidth; x++) {
                if (px[(size_t)(screenHeight - 1 - y) * screenWidth + x].r < 128) continue;
                red++;
                outside += x < 50 || x >= 150 || y < 160 || y >= 240;
            }
        EXPECT_EQ(red, 100 * 80) << "reset " << reset;
        EXPECT_EQ(outside, 0) << "reset " << reset;
    }
}
