// The colour-texture painters: texel placement, read-back of what they paint, padding,
// splat dots, zero sizes, the state they leave, and painting while faces are culled.
#include "harness.h"
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

// Calls glGetError until it reports nothing, so that any later GL_NO_ERROR check sees only errors
// raised after this point. ZeroSizedListsMakeNothing relies on this before it checks for errors.
static void drainGLErrors() {
    while (glGetError() != GL_NO_ERROR) {}
}

// Sets ordinary alpha blending. What the painters store depends on the blend state, so tests that
// compare exact bytes set it first.
static void frameworkBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Turns each float texel into bytes by rounding t * 255, so 0.2, 0.4 and 0.6 become 51, 102 and
// 153. Comparing bytes rather than floats hides any drift below one step.
static std::vector<glm::u8vec4> bytesOf(GLuint texture) {
    std::vector<glm::u8vec4> out;
    for (glm::vec4 t : readTexturePixels(texture)) out.emplace_back(glm::round(t * 255.0f));
    return out;
}

// Framebuffer names that exist among the first few thousand.
static int framebufferCount() {
    int n = 0;
    // Starts at 1 because name 0 is the default framebuffer. A count that differs before and after
    // a call shows that framebuffers were created and not deleted.
    for (GLuint name = 1; name < 5000; name++) n += glIsFramebuffer(name) ? 1 : 0;
    return n;
}

TEST_F(FrameworkTest, SolidColourFillsEveryTexel) {
    // 32 x 32 gives 1024 texels, the length of both expected vectors below.
    GLuint texture = solidColorTexture(glm::vec4(1), 32, 32);
    EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(32, 32));
    std::vector<glm::vec4> texels = readTexturePixels(texture);
    EXPECT_EQ(texels, std::vector<glm::vec4>(1024, glm::vec4(1)));
    EXPECT_EQ(readTexturePixels255(texture), std::vector<glm::ivec3>(1024, glm::ivec3(255)));

    // A non-square 7 x 3 size makes 21 texels. With the same rounding as bytesOf, 0.2, 0.4 and 0.6
    // give 51, 102 and 153.
    GLuint wide = solidColorTexture(glm::vec4(0.2f, 0.4f, 0.6f, 1), 7, 3);
    EXPECT_EQ(bytesOf(wide), std::vector<glm::u8vec4>(21, glm::u8vec4(51, 102, 153, 255)));
}

TEST_F(FrameworkTest, ColoursGoToTheirTexelsBottomRowFirst) {
    std::vector<glm::vec4> four = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    GLuint texture = textureFromColors(four, 2, 2, GL_NEAREST);
    // The list is read back in the order it was given, so row 0 is the first w colours.
    EXPECT_EQ(readTexturePixels(texture), four);

    // A texel on its own, every other one transparent, under blending: any spill onto a
    // neighbour would survive the transparent quads drawn over it.
    frameworkBlending();
    // i is the texel's column and j its row, in a w x h texture.
    struct Case { int w, h, i, j; };
    const Case cases[] = {{1, 1, 0, 0}, {3, 2, 1, 0}, {3, 2, 2, 1}, {5, 7, 0, 6}, {5, 7, 2, 3},
                          {32, 32, 0, 0}, {32, 32, 31, 31}, {32, 32, 17, 4}, {4, 1, 3, 0}, {1, 6, 0, 5}};
    for (const Case& c : cases) {
        std::vector<glm::vec4> colours((size_t)c.w * c.h, glm::vec4(0));
        // The only opaque texel is at index j * w + i; for 3 x 2 with texel 2,1 that is index 5.
        colours[(size_t)c.j * c.w + c.i] = glm::vec4(1, 0.5f, 0.25f, 1);
        std::vector<glm::vec4> texels = readTexturePixels(textureFromColors(colours, c.w, c.h, GL_NEAREST));
        ASSERT_EQ(texels.size(), colours.size());
        for (size_t k = 0; k < texels.size(); k++)
            EXPECT_EQ(glm::u8vec4(glm::round(texels[k] * 255.0f)), glm::u8vec4(glm::round(colours[k] * 255.0f)))
                << c.w << "x" << c.h << " texel " << c.i << "," << c.j << ": wrong at " << k % c.w << "," << k / c.w;
    }
}

TEST_F(FrameworkTest, TranslucentColoursAreStoredAsTheBlendingMakesThem) {
    struct Case { bool blending; glm::u8vec4 stored; };
    // Without blending, the colour is stored as given: 0.5 alpha is 127.5, rounded to 128. With
    // blending over a transparent texel, red becomes 1 * 0.5 = 128 and alpha becomes 0.5 * 0.5 =
    // 0.25, about 64. The tolerance of 1 below absorbs the rounding.
    const Case cases[] = {{false, {255, 0, 0, 128}}, {true, {128, 0, 0, 64}}};
    for (const Case& c : cases) {
        if (c.blending) frameworkBlending();
        else glDisable(GL_BLEND);
        GLuint texture = textureFromColors({glm::vec4(1, 0, 0, 0.5f)}, 1, 1, GL_NEAREST);
        glm::u8vec4 got = bytesOf(texture)[0];
        for (int k = 0; k < 4; k++) EXPECT_NEAR(got[k], c.stored[k], 1) << "blending " << c.blending << " channel " << k;
    }
    // Blending is put back on so later tests start from the same state.
    frameworkBlending();
}

TEST_F(FrameworkTest, Pixels255BecomeTheSameBytes) {
    std::vector<glm::ivec3> pixels = {{255, 128, 0}, {1, 127, 254}, {0, 0, 0}, {64, 200, 33}, {9, 9, 9}, {255, 255, 255}};
    // Six byte triples fill a 3 x 2 texture, and reading them back must give the same integers.
    GLuint texture = textureFromPixels255(pixels, 3, 2, GL_NEAREST);
    EXPECT_EQ(readTexturePixels255(texture), pixels);
}

// A painter's framebuffer is gone when it returns; the texture it painted stays whole.
TEST_F(FrameworkTest, PaintersFreeTheirFramebuffersAndKeepTheirTextures) {
    const std::vector<glm::vec4> red(4, glm::vec4(1, 0.1f, 0, 1)); // green 0.1: splat dots 4 texels wide
    GLuint base = textureFromColors(red, 2, 2, GL_NEAREST);
    splatTextureFromColors(red, 2, 2, 6, 8); // makes its kernel texture first
    // The count is taken after the kernel texture already exists, so a painter's first-call setup
    // is not mistaken for a leak.
    const int framebuffers = framebufferCount();
    struct Case { const char* painter; std::function<GLuint()> paint; };
    const Case cases[] = {
        {"solidColorTexture", [] { return solidColorTexture(glm::vec4(1, 0, 0, 1), 2, 2); }},
        {"textureFromColors", [&] { return textureFromColors(red, 2, 2, GL_NEAREST); }},
        {"textureFromPixels255", [] { return textureFromPixels255(std::vector<glm::ivec3>(4, {255, 0, 0}), 2, 2, GL_NEAREST); }},
        {"padTexture", [&] { return padTexture(base, 1, 1); }},
        {"splatTextureFromColors", [&] { return splatTextureFromColors(red, 2, 2, 6, 8); }},
    };
    for (const Case& c : cases) {
        GLuint texture = 0;
        // Each painter runs 20 times; a framebuffer left behind on each call would raise the count
        // by 20.
        for (int i = 0; i < 20; i++) texture = c.paint();
        EXPECT_EQ(framebufferCount(), framebuffers) << c.painter;
        ASSERT_TRUE(glIsTexture(texture)) << c.painter;
        // The painted texels are compared with an all-zero vector of the same length, so a texture
        // that is fully black fails.
        EXPECT_NE(readTexturePixels255(texture), std::vector<glm::ivec3>(readTexturePixels255(texture).size(), glm::ivec3(0)))
            << c.painter << " painted nothing";
    }
}

TEST_F(FrameworkTest, ZeroSizedListsMakeNothing) {
    // The binding and the framebuffer count are recorded first; a zero width or height must leave
    // both unchanged and raise no GL error.
    drainGLErrors();
    GLint before = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    int framebuffers = framebufferCount();
    const glm::ivec2 sizes[] = {{0, 2}, {2, 0}, {0, 0}};
    for (glm::ivec2 s : sizes) {
        // Texture name 0 is the expected result for every size that has a zero side, for all three
        // list painters.
        EXPECT_EQ(textureFromColors({glm::vec4(1)}, s.x, s.y, GL_NEAREST), 0u);
        EXPECT_EQ(textureFromPixels255({glm::ivec3(1)}, s.x, s.y, GL_NEAREST), 0u);
        EXPECT_EQ(splatTextureFromColors({glm::vec4(1)}, s.x, s.y, 6, 8), 0u);
    }
    EXPECT_EQ(framebufferCount(), framebuffers);
    GLint after = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(FrameworkTest, ShortColourListsPaintTheRestTransparent) {
    // One colour for four texels: only the first texel is white, and the other three come back as
    // all-zero bytes.
    GLuint texture = textureFromColors({glm::vec4(1)}, 2, 2, GL_NEAREST);
    EXPECT_EQ(bytesOf(texture), (std::vector<glm::u8vec4>{glm::u8vec4(255), glm::u8vec4(0), glm::u8vec4(0), glm::u8vec4(0)}));
    // An empty list with pads 1 and 1 still makes a (2+2) x (2+2) texture, giving 16 texels, all
    // transparent.
    GLuint splat = splatTextureFromColors({}, 2, 2, 1, 1);
    EXPECT_EQ(bytesOf(splat), std::vector<glm::u8vec4>(16, glm::u8vec4(0)));
}

TEST_F(FrameworkTest, PaintersLeaveTheDocumentedState) {
    // The clear colour is set to white here and expected to be zero afterwards, which shows that
    // the painter sets it and leaves it set.
    glClearColor(1, 1, 1, 1);
    // An odd 5 x 3 size makes a viewport left at the texture's size easy to tell apart.
    GLuint texture = textureFromColors(std::vector<glm::vec4>(15, glm::vec4(1)), 5, 3, GL_LINEAR);
    GLint framebuffer = -1, vao = -1, program = -1, bound = -1, viewport[4] = {}, mag = 0, wrapS = 0, wrapT = 0;
    float clear[4] = {1, 1, 1, 1};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(vao, 0);
    EXPECT_EQ((GLuint)program, colorsTextureProgram);
    EXPECT_EQ((GLuint)bound, texture);
    EXPECT_EQ(glm::ivec4(viewport[0], viewport[1], viewport[2], viewport[3]), glm::ivec4(0, 0, 5, 3));
    EXPECT_EQ(glm::vec4(clear[0], clear[1], clear[2], clear[3]), glm::vec4(0));
    // The magnification filter is the one passed in, and both wrap modes are clamp-to-edge.
    EXPECT_EQ(glm::ivec3(mag, wrapS, wrapT), glm::ivec3(GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE));
    EXPECT_NE(colorsTextureVao, 0u);
    EXPECT_NE(colorsTextureVbo, 0u);
    // With the cache flag set, loadShader returns a program name that differs from the painters'
    // own.
    EXPECT_NE(colorsTextureProgram, loadShader("res/shaders/colorstexture.shader", true))
        << "the painters keep their own program, outside the cache";
}

TEST_F(FrameworkTest, PaintersWorkWhateverFacesAreCulled) {
    struct Case { bool cull; GLenum face; };
    // Culling off, then each cull face in turn. Even GL_FRONT_AND_BACK must not stop the quads
    // from being drawn.
    const Case cases[] = {{false, GL_BACK}, {true, GL_BACK}, {true, GL_FRONT}, {true, GL_FRONT_AND_BACK}};
    std::vector<glm::vec4> four = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        if (c.cull) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        // The face mode is set even when culling is off, so the check below also shows that the
        // mode is not overwritten.
        glCullFace(c.face);
        EXPECT_EQ(readTexturePixels(textureFromColors(four, 2, 2, GL_NEAREST)), four) << c.cull << " " << c.face;
        EXPECT_EQ(readTexturePixels(solidColorTexture(glm::vec4(1), 4, 4)), std::vector<glm::vec4>(16, glm::vec4(1)));
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.cull) << "culling is put back";
        GLint face = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
        EXPECT_EQ((GLenum)face, c.face);
    }
    // Back-face culling is left enabled for the tests that follow.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

// The chunk renderer draws with the cached program and its own quad, with back faces
// culled if nobody turned culling off: one cell must land on its texel only.
TEST_F(FrameworkTest, ProgramFileCoversOneTexelPerQuadEvenWithBackFacesCulled) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    frameworkBlending();
    GLuint program = loadShader("res/shaders/colorstexture.shader", true);
    GLuint vao = createVertexArray();
    createVertexBuffer();
    // Four vertices of four floats each, in triangle-strip order: top-left, top-right,
    // bottom-left, bottom-right.
    const float quad[16] = {-1, 1, 0, 1, 1, 1, 1, 1, -1, -1, 0, 0, 1, -1, 1, 0};
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    setFloatAttribute(0, 4, 4, 0);
    // Two corners, an interior cell and a cell near the middle, each drawn into a fresh 32 x 32
    // texture.
    const glm::ivec2 cells[] = {{0, 0}, {31, 31}, {3, 5}, {16, 15}};
    for (glm::ivec2 cell : cells) {
        GLuint texture = 0;
        beginRenderToTexture(&texture, 32, 32, GL_NEAREST, GL_RGBA);
        glUseProgram(program);
        glBindVertexArray(vao);
        // Scale, ortho and offset are the values this test expects to place the quad over exactly
        // one texel; cell (0,0), for example, gets offset (-15,-15).
        setUniformVec4(program, "scale", glm::vec4(0.5f, 0.5f, 0, 0));
        setUniformMat4(program, "ortho", glm::ortho(0.0f, 32.0f, 0.0f, 32.0f, -1.0f, 1.0f));
        setUniformBool(program, "useTex", false);
        setUniformVec4(program, "offset", glm::vec4((float)cell.x - 15, (float)cell.y - 15, 0, 0));
        setUniformVec4(program, "inCol", glm::vec4(0, 0, 1, 1));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The framebuffer is unbound before the texture is read back.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<glm::ivec3> texels = readTexturePixels255(texture);
        ASSERT_EQ(texels.size(), 1024u);
        for (int k = 0; k < 1024; k++)
            EXPECT_EQ(texels[k], k == cell.y * 32 + cell.x ? glm::ivec3(0, 0, 255) : glm::ivec3(0))
                << "cell " << cell.x << "," << cell.y << " at " << k % 32 << "," << k / 32;
    }
    glBindVertexArray(0);
}

// ============================================================================
// Padding
// ============================================================================

TEST_F(FrameworkTest, PaddingCopiesTheSourceIntoATransparentBorder) {
    frameworkBlending();
    glm::vec4 colour(0.2f, 0.4f, 0.6f, 1);
    // A 1 x 1 source, so the padded result is 3 x 3 with the copy at index 4, the centre.
    GLuint source = textureFromColors({colour}, 1, 1, GL_NEAREST);
    std::vector<glm::u8vec4> sourceBytes = bytesOf(source);
    GLuint padded = padTexture(source, 1, 1);
    EXPECT_EQ(getTextureSize(padded, GL_TEXTURE_2D), glm::ivec2(3, 3));
    std::vector<glm::u8vec4> expected(9, glm::u8vec4(0));
    expected[4] = sourceBytes[0];
    EXPECT_EQ(bytesOf(padded), expected);
    // Padding must not change the source texture.
    EXPECT_EQ(bytesOf(source), sourceBytes) << "the source is left as it was";
    // The splat kernel texture exists once padding has run.
    EXPECT_NE(splatKernelTexture, 0u);
}

TEST_F(FrameworkTest, PaddedTexelsLandAtTwicePadMinusOne) {
    frameworkBlending();
    struct Case { int w, h; unsigned padX, padY; };
    const Case cases[] = {{3, 2, 1, 1}, {3, 2, 2, 1}, {2, 4, 1, 3}, {5, 5, 0, 1}};
    for (const Case& c : cases) {
        std::vector<glm::vec4> colours;
        for (int j = 0; j < c.h; j++)
            for (int i = 0; i < c.w; i++) colours.emplace_back((i + 1) / 8.0f, (j + 1) / 8.0f, 0.5f, 1);
        GLuint padded = padTexture(textureFromColors(colours, c.w, c.h, GL_NEAREST), c.padX, c.padY);
        int W = c.w + 2 * (int)c.padX, H = c.h + 2 * (int)c.padY;
        ASSERT_EQ(getTextureSize(padded, GL_TEXTURE_2D), glm::ivec2(W, H));
        std::vector<glm::u8vec4> expected((size_t)W * H, glm::u8vec4(0));
        for (int j = 0; j < c.h; j++)
            for (int i = 0; i < c.w; i++) {
                // Texel (i,j) is expected at (i + 2 padX - 1, j + 2 padY - 1). For 3 x 2 with pads
                // 2,1, the texture is 7 x 4 and texel (0,0) lands at (3,1).
                int x = i + 2 * (int)c.padX - 1, y = j + 2 * (int)c.padY - 1;
                // With pad 0, x is i - 1, so column 0 lands outside the texture and no texel is
                // expected for it.
                if (x >= 0 && x < W && y >= 0 && y < H)
                    expected[(size_t)y * W + x] = glm::u8vec4(glm::round(colours[(size_t)j * c.w + i] * 255.0f));
            }
        EXPECT_EQ(bytesOf(padded), expected) << c.w << "x" << c.h << " pad " << c.padX << "," << c.padY;
    }
}

TEST_F(FrameworkTest, PaddingAnEmptyTextureGivesATransparentBorderOnly) {
    GLuint zeroSized = 0, noImage = 0;
    glGenTextures(1, &zeroSized);
    glBindTexture(GL_TEXTURE_2D, zeroSized);
    // One texture has an image of size 0 x 0. The other, below, is generated but never given an
    // image.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenTextures(1, &noImage);
    for (GLuint source : {zeroSized, noImage}) {
        GLuint padded = padTexture(source, 1, 1);
        // The padded size is 0 + 2 x 1 on each side, so both sources give a 2 x 2 texture of
        // transparent texels.
        EXPECT_EQ(getTextureSize(padded, GL_TEXTURE_2D), glm::ivec2(2, 2));
        EXPECT_EQ(bytesOf(padded), std::vector<glm::u8vec4>(4, glm::u8vec4(0)));
    }
}

// ============================================================================
// Splats
// ============================================================================

TEST_F(FrameworkTest, SplatDotIsCentredOnTheColoursTexelPlusThePad) {
    struct Case { int w, h, k, l, padX, padY; };
    const Case cases[] = {{3, 3, 1, 2, 6, 8}, {4, 2, 0, 0, 6, 8}, {4, 2, 3, 1, 3, 2}, {1, 1, 0, 0, 4, 4}};
    for (const Case& c : cases) {
        std::vector<glm::vec4> colours((size_t)c.w * c.h, glm::vec4(0));
        colours[(size_t)c.l * c.w + c.k] = glm::vec4(1, 0.1f, 0, 1); // green 0.1: a dot 4 texels wide
        GLuint texture = splatTextureFromColors(colours, c.w, c.h, c.padX, c.padY);
        // The splat texture is the colour grid plus a pad on each side; for 3 x 3 with pads 6 and
        // 8 that is 15 x 19.
        int W = c.w + 2 * c.padX, H = c.h + 2 * c.padY;
        ASSERT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(W, H));
        std::vector<glm::vec4> texels = readTexturePixels(texture);
        // Reads outside the texture count as transparent, so the symmetry checks still work when a
        // dot touches an edge.
        auto alpha = [&](int x, int y) { return (x < 0 || y < 0 || x >= W || y >= H) ? 0.0f : texels[(size_t)y * W + x].a; };
        // The dot's centre is the colour's texel shifted by the pad.
        int cx = c.k + c.padX, cy = c.l + c.padY;
        std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " dot " + std::to_string(c.k) + "," + std::to_string(c.l);
        EXPECT_EQ(texels[(size_t)cy * W + cx].r, 1.0f) << where;
        EXPECT_EQ(alpha(cx, cy), 1.0f) << where;
        // Within two texels of the centre, the alpha must match on both sides in each axis.
        for (int d = 1; d <= 2; d++) {
            EXPECT_EQ(alpha(cx - d, cy), alpha(cx + d, cy)) << where << " x side " << d;
            EXPECT_EQ(alpha(cx, cy - d), alpha(cx, cy + d)) << where << " y side " << d;
        }
        // The next texel along is partly covered, so the dot is soft rather than a single hard
        // texel.
        EXPECT_GT(alpha(cx + 1, cy), 0.0f) << where;
        EXPECT_LT(alpha(cx + 1, cy), 1.0f) << where;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (std::abs(x - cx) > 2 || std::abs(y - cy) > 2) {
                    EXPECT_EQ(alpha(x, y), 0.0f) << where << " at " << x << "," << y;
                }
    }
}

TEST_F(FrameworkTest, SplatOfATextureUsesItsTexelsAndFixedPads) {
    // Equal reds, so the tinted dots, which overlap, agree at both centres.
    std::vector<glm::vec4> colours = {{0.6f, 0.2f, 0.4f, 1}, {0.6f, 0, 0, 1}};
    GLuint source = textureFromColors(colours, 2, 1, GL_NEAREST);
    // Both calls use fixed pads of 6 and 8, so 2 x 1 texels become (2+12) x (1+16), that is 14 x
    // 17.
    GLuint plain = splatTexture(source), tinted = splatTextureTinted(source);
    for (GLuint t : {plain, tinted}) EXPECT_EQ(getTextureSize(t, GL_TEXTURE_2D), glm::ivec2(14, 17));
    std::vector<glm::u8vec4> p = bytesOf(plain), t = bytesOf(tinted);
    size_t centre = (size_t)8 * 14 + 6; // texel (0, 0) + pads (6, 8)
    // 0.6, 0.2 and 0.4 round to 153, 51 and 102, and the plain splat keeps the colour at its
    // centre.
    EXPECT_EQ(p[centre], glm::u8vec4(153, 51, 102, 255));
    EXPECT_EQ(t[centre], glm::u8vec4(153, 51, 255, 255)) << "tinted: red kept, green 0.2, blue and alpha 1";
    size_t second = (size_t)8 * 14 + 7; // texel (1, 0): green 0 makes no dot; tinted, a dot of its own
    // In the plain splat, the second texel gets only the first dot's partial cover, so its alpha
    // stays below 255.
    EXPECT_LT(p[second].a, 255);
    EXPECT_EQ(t[second], glm::u8vec4(153, 51, 255, 255));
}
