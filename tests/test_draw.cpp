// Draw calls: where quads land in UI and 3-D mode, index counts, the uniforms and texture
// units a draw sets, the override maps, the "pixel" value and the billboard rule.
#include "harness.h"
#include <glm/gtc/matrix_transform.hpp>
#include <functional>

// A program that paints "inCol" and keeps every probed uniform alive behind "probe".
static const char* probeVertex = R"(#version 330 core
layout(location = 0) in vec4 position;
uniform mat4 view, ortho, model, parent;
uniform bool ui;
void main() { gl_Position = ui ? ortho * model * position : ortho * view * model * position; }
)";
// Every sampler, layer, screen, pixel and parent feed the one output, so the linker keeps each as
// an active uniform with a location, and the helpers below can read each one back after a draw.
static const char* probeFragment = R"(#version 330 core
uniform vec4 inCol;
uniform bool probe;
uniform float layer;
uniform vec2 screen, pixel;
uniform mat4 parent;
uniform sampler2D diffuse, mask, distance, nearestMask, addTex, multTex, aTex, bTex;
out vec4 fragColor;
void main() {
    fragColor = inCol;
    if (probe) {
        vec2 c = vec2(0.5);
        fragColor = vec4(layer + screen.x + pixel.x + parent[0][0], texture(diffuse, c).r + texture(mask, c).r,
                         texture(distance, c).r + texture(nearestMask, c).r + texture(addTex, c).r,
                         texture(multTex, c).r + texture(aTex, c).r + texture(bTex, c).r);
    }
}
)";

// The function-local static compiles the program on the first call and hands the same name to
// every later test. That first call needs a current GL context, which ScreenTest::SetUp provides
// before this fixture asks for it.
static GLuint probeProgram() {
    static GLuint program = createShaderProgram(probeVertex, probeFragment);
    return program;
}

// Each test starts from a reset draw state, the probe program and an opaque black window. Depth
// testing and culling are off, so a quad shows whatever its depth or winding.
class DrawTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped()) return;
        glDisable(GL_DEPTH_TEST);
        // flipX and flipY mirror the quad, which reverses its winding. With culling on, a flipped
        // quad could vanish.
        glDisable(GL_CULL_FACE);
        // The reset comes before the shader choice, so the probe program set next is not
        // overwritten by the reset.
        resetDrawState();
        currentShader = probeProgram();
        clear();
    }
    void TearDown() override {
        // Tests set these globals directly. Clearing them here keeps one test's flip, billboard or
        // autoReset from reaching the next.
        billboard = flipX = flipY = autoReset = false;
    }
    static void clear() {
        // Opaque black, the same value as the `black` constant, so untouched pixels compare equal
        // to it.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The window's pixels, indexed with y counted down from the top.
    struct Frame {
        int w, h;
        std::vector<glm::u8vec4> px;
        // readPixels stores rows bottom-up, so row h - 1 - yTop holds the row counted from the
        // top. For example, with h = 4, yTop 0 reads stored row 3.
        glm::u8vec4 at(int x, int yTop) const { return px[(size_t)(h - 1 - yTop) * w + x]; }
    };
    // Reads the whole W x H window of the ScreenTest fixture.
    Frame frame() const { return Frame{W, H, readPixels(0, 0, W, H)}; }
};

// Each reader starts from a -1 sentinel. If the name has no active uniform, the location is -1,
// the query fails with a GL error and leaves the sentinel in place, so a lost uniform shows as -1
// rather than a stale value.
static GLint uniformInt(const char* name) {
    GLint v = -1;
    glGetUniformiv(currentShader, glGetUniformLocation(currentShader, name), &v);
    return v;
}
static glm::vec2 uniformVec2(const char* name) {
    glm::vec2 v(-1);
    glGetUniformfv(currentShader, glGetUniformLocation(currentShader, name), &v[0]);
    return v;
}
static glm::vec4 uniformVec4(const char* name) {
    glm::vec4 v(-1);
    glGetUniformfv(currentShader, glGetUniformLocation(currentShader, name), &v[0]);
    return v;
}
static float uniformFloat(const char* name) {
    float v = -1;
    glGetUniformfv(currentShader, glGetUniformLocation(currentShader, name), &v);
    return v;
}
static glm::mat4 uniformMat4(const char* name) {
    glm::mat4 m(-1);
    glGetUniformfv(currentShader, glGetUniformLocation(currentShader, name), &m[0][0]);
    return m;
}
// Reports only the GL_TEXTURE_2D binding on `unit`. It restores the caller's active unit
// afterwards, so tests that check GL_ACTIVE_TEXTURE are not disturbed by the query.
static GLuint boundTexture(int unit) {
    GLint active = 0, name = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(active);
    return (GLuint)name;
}
// A 1 x 1 opaque white texture. The unbind at the end keeps its creation from leaving a binding on
// whichever unit is active, which would skew the boundTexture checks.
static GLuint makeTexture() {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

static const glm::vec4 colour(0.2f, 0.6f, 1.0f, 1.0f); // exactly (51, 153, 255)
// `ink` is `colour` after an 8-bit framebuffer: 0.2 * 255 = 51 and 0.6 * 255 = 153, both whole, so
// a plain draw matches it exactly.
static const glm::u8vec4 ink(51, 153, 255, 255), black(0, 0, 0, 255);

// ============================================================================
// Where quads land
// ============================================================================

TEST_F(DrawTest, UiQuadCoversExactlyItsPixelRectangle) {
    struct Case { int x, y, w, h; bool flipY, billboard, flipX; };
    const Case cases[] = {
        {100, 200, 50, 30, false, false, false},
        {0, 0, 10, 10, false, false, false},     // top-left corner of the window
        {W - 10, H - 5, 10, 5, false, false, false}, // bottom-right corner
        {100, 200, 50, 30, true, false, false},  // flipY: y counts up from the bottom
        {300, 40, 7, 90, false, true, false},    // billboard has no effect in UI mode
        {100, 200, 50, 30, false, false, true},  // flipX: x counts leftwards from the right
        {0, 0, 10, 10, true, false, true},       // both: the origin at the bottom right
    };
    // In UI mode rectModelMatrix places the quad in window pixels, counted from the top left
    // unless flipped.
    currentUiMode = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " flipY " << c.flipY
                                          << " flipX " << c.flipX);
        clear();
        flipY = c.flipY;
        flipX = c.flipX;
        billboard = c.billboard;
        currentTransform = rectModelMatrix((float)c.x, (float)c.y, (float)c.w, (float)c.h, 0, 0, 0, glm::mat4(1));
        draw(0, colour, 0, 0);
        Frame f = frame();
        int wrong = 0;
        // Every pixel is mapped back into unflipped coordinates (rx, ry) before the rectangle
        // test. With both flips, case (0, 0, 10, 10) expects ink at x from W - 10 to W - 1, where
        // rx runs 9 down to 0.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int ry = c.flipY ? H - 1 - y : y;
                int rx = c.flipX ? W - 1 - x : x;
                bool inside = rx >= c.x && rx < c.x + c.w && ry >= c.y && ry < c.y + c.h;
                // The post-increment counts every wrong pixel but reports only the first five,
                // keeping a bad case's output short.
                if (f.at(x, y) != (inside ? ink : black) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " should be ink" : " should be black");
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(DrawTest, StandardProgramPaintsAPlainColouredQuad) {
    currentShader = standardShader;
    currentUiMode = true;
    currentTransform = rectModelMatrix(200, 300, 120, 60, 0, 0, 0, glm::mat4(1));
    draw(0, colour, 0, 0);
    Frame f = frame();
    for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x += 3) {
            // Only every third pixel is checked, and a two-pixel band around the edges of the
            // 200..320 x 300..360 rectangle is left out. For example, columns 199, 200, 319 and
            // 320 are never judged, which allows for how the standard program treats the quad's
            // border.
            bool inside = x >= 201 && x < 319 && y >= 301 && y < 359;
            bool outside = x < 199 || x >= 321 || y < 299 || y >= 361;
            if (inside) {
                ASSERT_EQ(f.at(x, y), ink) << x << "," << y;
            } else if (outside) {
                ASSERT_EQ(f.at(x, y), black) << x << "," << y;
            }
        }
}

// Points of the mesh, projected with projectToClip, show ink; points just outside it do not.
TEST_F(DrawTest, PerspectiveQuadLandsWhereProjectToClipSays) {
    struct Case { glm::vec3 position, scale; float rz; bool billboard; float yaw; };
    const Case cases[] = {
        {{0.2f, -0.1f, -0.5f}, {0.3f, 0.2f, 1}, 0, false, -90},
        {{-0.3f, 0.2f, -1.5f}, {0.5f, 0.4f, 1}, 0.5f, false, -90},
        // Turned camera, quad a metre ahead of it: the billboard faces it and keeps the quad's roll.
        {{0, 0, 0}, {0.25f, 0.15f, 1}, 0.4f, true, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rz " << c.rz << " billboard " << c.billboard);
        clear();
        camera.yaw = c.yaw;
        camera.recomputeBasis();
        // For the billboard case the quad sits one unit along the camera's front, so it is
        // straight ahead whatever the yaw.
        glm::vec3 position = c.billboard ? camera.position + camera.front : c.position;
        billboard = c.billboard;
        currentTransform = modelMatrix(position, c.scale, 0, 0, c.rz, glm::mat4(1));
        draw(0, colour, 0, 0);
        Frame f = frame();
        // Projects a point of the quad's own -1..1 mesh with the current matrices, divides by w
        // and maps NDC to a window pixel, flipping y to the top-down order of Frame::at. For
        // example, NDC (0, 0) lands at (W/2, H - 1 - H/2).
        auto pixelOf = [&](float u, float v) {
            glm::vec4 clip = projectToClip(glm::vec4(u, v, 0, 1));
            glm::vec2 ndc = glm::vec2(clip) / clip.w;
            return glm::ivec2((int)((ndc.x + 1) / 2 * W), H - 1 - (int)((ndc.y + 1) / 2 * H));
        };
        for (float u : {-0.9f, 0.0f, 0.9f})
            for (float v : {-0.9f, 0.0f, 0.9f}) {
                glm::ivec2 p = pixelOf(u, v);
                EXPECT_EQ(f.at(p.x, p.y), ink) << "mesh point " << u << "," << v;
            }
        // Points at ±1.15 lie just past the mesh edge. Swapping (u, v) to (v, u) checks all four
        // sides.
        for (float u : {-1.15f, 1.15f})
            for (float v : {-1.15f, 0.0f, 1.15f}) {
                glm::ivec2 p = pixelOf(u, v);
                EXPECT_EQ(f.at(p.x, p.y), black) << "outside point " << u << "," << v;
                p = pixelOf(v, u);
                EXPECT_EQ(f.at(p.x, p.y), black) << "outside point " << v << "," << u;
            }
    }
    // The camera is shared global state, so the yaw the other tests assume is put back.
    camera.yaw = -90;
    camera.recomputeBasis();
}

// The perspective clips at nearPlane and farPlane: a quad facing the camera shows only
// between them.
TEST_F(DrawTest, PerspectiveClipsAtTheNearAndFarPlanes) {
    struct Case { float nearPlane, farPlane, distance; bool shown; };
    const Case cases[] = {
        {0.05f, 100, 3, true},
        {0.05f, 2, 3, false},  // beyond the far plane
        {0.05f, 4, 3, true},
        {1.5f, 100, 1, false}, // in front of the near plane
        {0.5f, 100, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "near " << c.nearPlane << " far " << c.farPlane << " at " << c.distance);
        clear();
        nearPlane = c.nearPlane;
        farPlane = c.farPlane;
        // The camera sits at z = 1 looking down -z; the quad fills a good part of the view.
        currentTransform = modelMatrix(glm::vec3(0, 0, 1 - c.distance), glm::vec3(0.3f * c.distance), 0, 0, 0,
                                       glm::mat4(1));
        draw(0, colour, 0, 0);
        EXPECT_EQ(frame().at(W / 2, H / 2), c.shown ? ink : black);
    }
    // Restores the plane values the other tests draw with.
    nearPlane = 0.05f;
    farPlane = 100;
}

// ============================================================================
// Index counts
// ============================================================================

TEST_F(DrawTest, DefaultIndexCountFollowsTheVertexArray) {
    GLuint otherVAO = 0;
    // A fresh vertex array with no mesh behind it. A count of 0 then draws nothing, while the
    // known meshes draw their full triangle counts.
    glGenVertexArrays(1, &otherVAO);
    struct Case { const char* mesh; GLuint vao; int count; GLuint triangles; };
    const Case cases[] = {
        {"quad", quadVAO, 0, 2},
        {"cube", cubeVAO, 0, 12},
        {"icosahedron", icosahedronVAO, 0, 20},
        {"other", otherVAO, 0, 0},
        {"quad, explicit count", quadVAO, 3, 1},
    };
    for (const Case& c : cases) {
        currentVAO = c.vao;
        EXPECT_EQ(primitivesDrawn([&] { draw(0, colour, 0, c.count); }), c.triangles) << c.mesh;
    }
}

TEST_F(DrawTest, DrawInstancedDrawsCountIndicesPerInstanceAndNothingWithoutEither) {
    struct Case { size_t instances; int count; GLuint triangles; };
    // Triangles are instances times count / 3: 3 x 6 / 3 = 6 and 1 x 3 / 3 = 1. A zero in either
    // gives none.
    const Case cases[] = {{3, 6, 6}, {1, 3, 1}, {3, 0, 0}, {0, 6, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(primitivesDrawn([&] { drawInstanced(std::vector<glm::mat4>(c.instances), 0, colour, 0, c.count); }),
                  c.triangles)
            << c.instances << " instances, count " << c.count;
    // "parent" is parent * transform, without the billboard.
    currentParent = glm::translate(glm::mat4(1), glm::vec3(1, 2, 3));
    currentTransform = glm::scale(glm::mat4(1), glm::vec3(2, 3, 4));
    billboard = true;
    // An empty instance list still sets "parent". With billboard on, the value read back must
    // still equal parent * transform, untouched by the billboard turn.
    drawInstanced({}, 0, colour, 0, 6);
    EXPECT_EQ(uniformMat4("parent"), currentParent * currentTransform);
}

// ============================================================================
// Uniforms and texture units
// ============================================================================

TEST_F(DrawTest, ZeroSizedWindowClampsTheScreenSize) {
    screenWidth = 0;
    screenHeight = 0;
    draw(0, colour, 0, 0);
    // The clamp is written into the globals themselves, not only the uniform, so the test restores
    // the real window size afterwards.
    EXPECT_EQ(screenWidth, 1);
    EXPECT_EQ(screenHeight, 1);
    EXPECT_EQ(uniformVec2("screen"), glm::vec2(1, 1));
    screenWidth = W;
    screenHeight = H;
}

TEST_F(DrawTest, TextureMapTakesUnitsFromSixInKeyOrderAndDrawUnbindsThemAll) {
    GLuint diffuse = makeTexture(), mask = makeTexture(), a = makeTexture(), b = makeTexture(), spare = makeTexture();
    currentTextureUniforms = {{"bTex", b}, {"aTex", a}};
    currentMaskTexture = mask;
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, spare);

    // The map is walked in key order, so aTex takes unit 6 and bTex unit 7 despite being listed
    // second. The returned 8 is the first unit past them.
    EXPECT_EQ(prepareDraw(diffuse, colour, 0, 0), 8);
    EXPECT_EQ(uniformInt("aTex"), 6);
    EXPECT_EQ(uniformInt("bTex"), 7);
    const char* samplers[] = {"diffuse", "mask", "distance", "nearestMask", "addTex", "multTex"};
    for (int unit = 0; unit < 6; ++unit) EXPECT_EQ(uniformInt(samplers[unit]), unit) << samplers[unit];
    // Units 2 to 4 stay empty and unit 5 holds currentMultTexture. Unit 8 keeps the texture bound
    // before the call, because prepareDraw never reached it.
    const GLuint expected[] = {diffuse, mask, 0, 0, 0, currentMultTexture, a, b, spare};
    for (int unit = 0; unit < 9; ++unit) EXPECT_EQ(boundTexture(unit), expected[unit]) << "unit " << unit;
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // prepareDraw leaves unit 5, its last fixed unit, active.
    EXPECT_EQ(active, GL_TEXTURE5);

    draw(diffuse, colour, 0, 0);
    // After a full draw, every unit up to 7 is unbound, while unit 8, which the draw did not use,
    // keeps `spare`.
    for (int unit = 0; unit < 8; ++unit) EXPECT_EQ(boundTexture(unit), 0u) << "unit " << unit;
    EXPECT_EQ(boundTexture(8), spare);
}

TEST_F(DrawTest, FixedUniformsFollowTheDrawState) {
    currentColMult = glm::vec4(0.5f);
    currentColAdd = glm::vec4(0.25f);
    currentDrawMode = 1;
    currentAlphaTest = false;
    currentGlyphClip = 0.3f;
    // The standard program declares colMult, isGlyph and the other fixed uniforms, which the probe
    // program lacks.
    currentShader = standardShader;
    draw(0, colour, 2.5f, 0);
    EXPECT_EQ(uniformVec4("colMult"), glm::vec4(0.5f));
    EXPECT_EQ(uniformVec4("colAdd"), glm::vec4(0.25f));
    EXPECT_EQ(uniformInt("isGlyph"), 1);
    EXPECT_EQ(uniformInt("alphaTest"), 0);
    EXPECT_EQ(uniformInt("useCol"), 1);
    EXPECT_EQ(uniformInt("useMultTexture"), 1);
    EXPECT_EQ(uniformInt("useMask"), 0);
    EXPECT_EQ(uniformFloat("glyphClip"), 0.3f);
    // "layer" is the third argument to draw, 2.5 here.
    EXPECT_EQ(uniformFloat("layer"), 2.5f);
    EXPECT_EQ(uniformVec4("inCol"), colour);
}

TEST_F(DrawTest, OverridesReplaceFixedUniformsForTheDraw) {
    currentUiMode = true;
    currentTransform = rectModelMatrix(10, 10, 20, 20, 0, 0, 0, glm::mat4(1));
    currentFloatUniforms["layer"] = 7.0f;
    currentVec4Uniforms["inCol"] = glm::vec4(1, 0, 0, 1);
    // The overrides win over the fixed values: layer 7 replaces the argument 2, and red replaces
    // `colour`. Pixel (20, 20) lies inside the 10..30 square.
    draw(0, colour, 2.0f, 0);
    EXPECT_EQ(uniformFloat("layer"), 7.0f);
    EXPECT_EQ(frame().at(20, 20), glm::u8vec4(255, 0, 0, 255));
}

// The vec3 and mat4 maps reach the program like the others: a colour from a vec3 and the
// quad's placement from a "model" that replaces the draw state's.
TEST_F(DrawTest, Vec3AndMat4OverridesReachTheProgram) {
    static const char* tintFragment = R"(#version 330 core
uniform vec3 tint;
out vec4 fragColor;
void main() { fragColor = vec4(tint, 1.0); }
)";
    // The program reuses probeVertex so that "model" is a live uniform the mat4 override can
    // replace.
    static GLuint tintProgram = createShaderProgram(probeVertex, tintFragment);
    currentShader = tintProgram;
    currentUiMode = true;
    currentTransform = rectModelMatrix(10, 10, 20, 20, 0, 0, 0, glm::mat4(1));
    const glm::mat4 moved = rectModelMatrix(300, 400, 40, 20, 0, 0, 0, glm::mat4(1));
    currentVec3Uniforms["tint"] = glm::vec3(0, 1, 0);
    currentMat4Uniforms["model"] = moved;
    draw(0, colour, 0, 0);
    EXPECT_EQ(uniformMat4("model"), moved);
    Frame f = frame();
    // (320, 410) lies inside the moved 300..340 x 400..420 quad. (20, 20) lies inside the square
    // the draw state alone would have drawn.
    EXPECT_EQ(f.at(320, 410), glm::u8vec4(0, 255, 0, 255)) << "the quad, where the override put it";
    EXPECT_EQ(f.at(20, 20), black) << "nothing where the draw state put it";
}

TEST_F(DrawTest, PixelIsTheReciprocalOfTheQuadsSizeOnScreen) {
    currentUiMode = true;
    struct Case { float w, h, scale; };
    for (Case c : {Case{200, 50, 1}, Case{200, 50, 2}, Case{8, 640, 1}}) {
        currentPixelScale = c.scale;
        currentTransform = rectModelMatrix(30, 40, c.w, c.h, 0, 0, 0, glm::mat4(1));
        draw(0, colour, 0, 0);
        glm::vec2 pixel = uniformVec2("pixel");
        // The tolerance is relative to the expected value: 1e-5 of it. For example, 200 pixels at
        // scale 2 gives 0.01 with a slack of 1e-7.
        EXPECT_NEAR(pixel.x, c.scale / c.w, 1e-6f * c.scale / c.w * 10) << c.w << "x" << c.h;
        EXPECT_NEAR(pixel.y, c.scale / c.h, 1e-6f * c.scale / c.h * 10) << c.w << "x" << c.h;
    }

    // Without anti-aliasing "pixel" keeps what the program last received.
    currentPixelScale = 1;
    currentAntiAlias = false;
    currentTransform = rectModelMatrix(0, 0, 400, 400, 0, 0, 0, glm::mat4(1));
    draw(0, colour, 0, 0);
    // The program still holds the loop's last value: the 8-pixel-wide quad at scale 1 gave 1 / 8.
    // The 400-pixel quad would have given 1 / 400.
    EXPECT_NEAR(uniformVec2("pixel").x, 1.0f / 8, 1e-6f);

    // A 3-D quad facing the camera: the same reciprocal, measured with projectToClip.
    currentAntiAlias = true;
    currentUiMode = false;
    currentTransform = modelMatrix(glm::vec3(0.1f, 0, -1), glm::vec3(0.2f, 0.3f, 1), 0, 0, 0, glm::mat4(1));
    draw(0, colour, 0, 0);
    glm::vec4 a = projectToClip(glm::vec4(1, 1, 0, 1)), b = projectToClip(glm::vec4(-1, -1, 0, 1));
    // The quad's ±1 corners projected to NDC, differenced and scaled by half the window give its
    // width and height in pixels.
    glm::vec2 extent = glm::abs(glm::vec2(a) / a.w - glm::vec2(b) / b.w) * glm::vec2(W / 2.0f, H / 2.0f);
    EXPECT_NEAR(uniformVec2("pixel").x, 1 / extent.x, 1e-5f);
    EXPECT_NEAR(uniformVec2("pixel").y, 1 / extent.y, 1e-5f);
}

TEST_F(DrawTest, BillboardOnlyTurnsThreeDModels) {
    camera.yaw = -50;
    camera.recomputeBasis();
    billboard = true;
    currentParent = glm::translate(glm::mat4(1), glm::vec3(0.5f, 0, 0));
    currentTransform = modelMatrix(glm::vec3(1, 2, -3), glm::vec3(2, 1, 1), 0, 0, 0.7f, glm::mat4(1));
    // The combined matrix is taken before drawing, as the UI draw must pass it through unchanged.
    const glm::mat4 m = currentParent * currentTransform;

    currentUiMode = true;
    draw(0, colour, 0, 0);
    EXPECT_EQ(uniformMat4("model"), m);

    // In 3-D the camera basis comes in front of the model's own roll and scale.
    currentUiMode = false;
    draw(0, colour, 0, 0);
    glm::mat4 basis(glm::vec4(camera.right, 0), glm::vec4(camera.up, 0), glm::vec4(camera.front, 0), glm::vec4(0, 0, 0, 1));
    glm::mat4 own = glm::rotate(glm::mat4(1), 0.7f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(2, 1, 1));
    // The camera's right, up and front replace the model's rotation, between the translation and
    // the model's own roll and scale. The translation 1.5 is the parent's 0.5 plus the transform's
    // 1.
    glm::mat4 expected = glm::translate(glm::mat4(1), glm::vec3(1.5f, 2, -3)) * basis * own;
    glm::mat4 got = uniformMat4("model");
    // Compared within 1e-5, as the camera basis comes from trigonometry.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], expected[c][r], 1e-5f) << c << "," << r;
    camera.yaw = -90;
    camera.recomputeBasis();
}

// Each draw call binds its textures (units 0 to 5 and the texture map's from 6), unbinds all
// of them when done, leaves units it did not use alone, and resets the draw state after the
// draw when autoReset is set.
TEST_F(DrawTest, EveryDrawCallUnbindsItsTexturesAndHonoursAutoReset) {
    // Fonts live in a global map, so the font is loaded only by the first test that needs it.
    if (!fonts.count("arial")) loadFont("res/fonts/Arial.ttf", "arial", 48, 128);
    const GLuint diffuse = makeTexture(), mask = makeTexture(), a = makeTexture(), b = makeTexture();
    const GLuint spare = makeTexture();
    struct Case { const char* call; std::function<void()> run; };
    const Case cases[] = {
        {"draw", [&] { draw(diffuse, colour, 0, 0); }},
        {"drawInstanced", [&] { drawInstanced(std::vector<glm::mat4>(2), diffuse, colour, 0, 6); }},
        {"drawText", [&] { drawText("Ab", "arial", diffuse, colour, 0, 0, 0, 0); }},
    };
    for (const Case& c : cases)
        for (bool reset : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.call << " autoReset " << reset);
            // Every pass rebuilds the state from a reset, because an autoReset pass leaves the
            // defaults behind.
            resetDrawState();
            currentShader = probeProgram();
            currentTextureUniforms = {{"aTex", a}, {"bTex", b}};
            currentMaskTexture = mask;
            currentColMult = glm::vec4(0.5f);
            currentFloatUniforms["x"] = 1;
            glActiveTexture(GL_TEXTURE8);
            glBindTexture(GL_TEXTURE_2D, spare);
            autoReset = reset;
            c.run();
            for (int unit = 0; unit < 8; ++unit) EXPECT_EQ(boundTexture(unit), 0u) << "unit " << unit;
            EXPECT_EQ(boundTexture(8), spare);
            EXPECT_EQ(currentColMult, reset ? defaultColMult : glm::vec4(0.5f));
            EXPECT_EQ(currentFloatUniforms.count("x"), reset ? 0u : 1u);
            // A reset restores the default texture map, not an empty one, so its size is compared
            // against defaultTextureUniforms.
            EXPECT_EQ(currentTextureUniforms.size(), reset ? defaultTextureUniforms.size() : 2u);
        }
}

TEST_F(DrawTest, AutoResetRestoresTheDrawStateAfterEveryDraw) {
    // The autoReset-off pass leaves the changed state in place. The on pass then sets the same
    // values again before its draw, so both passes start from the same state.
    for (bool reset : {false, true}) {
        autoReset = reset;
        currentColMult = glm::vec4(0.5f);
        currentFloatUniforms["x"] = 1;
        draw(0, colour, 0, 0);
        EXPECT_EQ(currentColMult, reset ? defaultColMult : glm::vec4(0.5f)) << "autoReset " << reset;
        EXPECT_EQ(currentFloatUniforms.count("x"), reset ? 0u : 1u) << "autoReset " << reset;
    }
}
