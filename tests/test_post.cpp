// Post-processing: the targets, the switch, which passes run, what the correction, bloom and
// composite passes do to a picture, resizing and the incomplete-target messages.
#include "harness.h"
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>


// Starts at -1 so that a query that writes nothing cannot pass for 0, the window's own
// framebuffer.
static GLint boundFramebuffer() {
    GLint fb = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fb);
    return fb;
}

// Level 0's width and height of the multisample colour texture. It leaves that texture bound to
// GL_TEXTURE_2D_MULTISAMPLE, so the tests compare its size with the screen's.
static glm::ivec2 multisampleSize() {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampleColorTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_HEIGHT, &h);
    return {w, h};
}

// The depth-stencil renderbuffer's size, read the same way. It leaves the renderbuffer bound.
static glm::ivec2 depthStencilSize() {
    GLint w = 0, h = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepthStencil);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    return {w, h};
}

// Checked before any test changes them: each test runs in a process of its own.
TEST(PostSettings, StartValues) {
    EXPECT_FALSE(postProcessing);
    // Each case copies the setting's value when the array is built. The table therefore records
    // the settings as they stand before anything in this process has set them.
    struct Case { const char* name; float value, start; };
    const Case floats[] = {{"vignette", vignette, 0.5f}, {"bloom", bloom, 1.2f}, {"blurIterations", blurIterations, 10},
                           {"clipAt", clipAt, 1}, {"gamma", vornak::gamma, 1}};
    // Exact float comparison: a start value must be the very float written here, e.g. 1.2f, not
    // one merely near it.
    for (const Case& c : floats) EXPECT_EQ(c.value, c.start) << c.name;
    struct VecCase { const char* name; glm::vec4 value, start; };
    const VecCase vectors[] = {{"vignetteColor", vignetteColor, {0.2f, 0.2f, 0.2f, 1}},
                               {"hsvAdd", hsvAdd, {0, 0, 0, 0}},
                               {"hsvMult", hsvMult, {1, 1, 1, 1}},
                               {"rgbAdd", rgbAdd, {0, 0, 0, 0}},
                               {"rgbMult", rgbMult, {1, 1, 1, 1}}};
    for (const VecCase& c : vectors) EXPECT_EQ(c.value, c.start) << c.name;
    // Empty correction lists mean no correction pass runs. PassesThatRunFollowTheSettings shows
    // this in its first case, where only one quad is drawn.
    EXPECT_TRUE(hsvCorrections.empty());
    EXPECT_TRUE(rgbCorrections.empty());
}

// The multisample colour texture and depth-stencil renderbuffer hold 4 samples, as made at
// start-up and as re-specified by a resize.
TEST_F(FrameworkTest, MultisampleTargetsHoldFourSamples) {
    // Run once on the start-up storage and once after a resize. A resize re-specifies the storage,
    // and the sample count and format must survive that too.
    auto check = [] {
        GLint samples = 0, fixed = 0, format = 0;
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampleColorTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_FIXED_SAMPLE_LOCATIONS, &fixed);
        EXPECT_EQ(samples, 4) << "colour texture";
        EXPECT_EQ(fixed, GL_TRUE);
        glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepthStencil);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        EXPECT_EQ(samples, 4) << "depth-stencil renderbuffer";
        EXPECT_EQ(format, GL_DEPTH24_STENCIL8);
    };
    check();
    // Any size serves here: only the samples and the format are checked, not the dimensions.
    resizePostProcessing(320, 200);
    check();
}

// Every setting at a neutral value: no bloom, no vignette, no colour change.
class PostTest : public ScreenTest {
protected:
    // A skipped test returns before the switch is turned on, so it changes nothing. Bloom and
    // vignette at 0 are the neutral values. blurIterations and vignetteColor get their start
    // values, so a test that raises only bloom or vignette works from known defaults.
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped()) return;
        postProcessing = true;
        vignette = 0;
        bloom = 0;
        vornak::gamma = 1;
        clipAt = 1;
        blurIterations = 10;
        vignetteColor = glm::vec4(0.2f, 0.2f, 0.2f, 1);
        hsvAdd = rgbAdd = glm::vec4(0);
        hsvMult = rgbMult = glm::vec4(1);
        hsvCorrections.clear();
        rgbCorrections.clear();
    }
    // Only the switch is turned back off. Each test runs in its own process, so the other settings
    // need no reset.
    void TearDown() override { postProcessing = false; }
    // Renders a frame of one flat colour and runs the chain; the composite is left in the
    // window's back buffer.
    static void composeFlat(glm::vec4 c) {
        // The clear covers the whole frame with one colour. Without vignette, every pixel of the
        // composite should then match, which lets centre and corner readings be compared.
        beginPostProcessing();
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        applyPostProcessing();
    }
};

// Compares channel by channel with an absolute tolerance and ignores alpha. With got (133, 51,
// 51), want (132, 51, 51) and tolerance 1, it passes.
static bool near(glm::u8vec4 got, glm::ivec3 want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// The channels are cast to int so a failure prints them as numbers rather than as characters of an
// 8-bit type.
#define EXPECT_PIXEL(got, want, tolerance)                                                         \
    EXPECT_TRUE(near(got, want, tolerance)) << "got (" << (int)(got).r << ", " << (int)(got).g << ", " \
                                            << (int)(got).b << ")"

// ============================================================================
// Targets and the switch
// ============================================================================

TEST_F(FrameworkTest, TargetsExistAfterStartUpAndTheSwitchOffRunsNoPass) {
    // No target may report itself incomplete at start-up. No line may name the post-processing
    // source either, since error lines carry that name, as
    // IncompleteTargetsAreReportedByEveryPhase expects.
    for (const std::string& line : startFramework()) {
        EXPECT_EQ(line.find("not complete"), std::string::npos) << line;
        EXPECT_EQ(line.find("vornakmodes"), std::string::npos) << line;
    }
    const glm::ivec2 screen(screenWidth, screenHeight);
    for (GLuint fb : {multisampleFramebuffer, screenFramebuffer, bloomFramebuffer}) EXPECT_TRUE(glIsFramebuffer(fb));
    for (GLuint t : {screenTexture, bloomTexture, stagingTexture}) EXPECT_EQ(getTextureSize(t, GL_TEXTURE_2D), screen);
    EXPECT_EQ(multisampleSize(), screen);
    EXPECT_EQ(depthStencilSize(), screen);
    EXPECT_NE(blurShader, 0u);
    EXPECT_NE(bloomClipShader, 0u);

    // With the switch off, beginFrame must leave the window's framebuffer bound and endFrame must
    // draw no triangle: no post pass runs at all.
    ASSERT_FALSE(postProcessing);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint triangles = primitivesDrawn([] {
        beginFrame();
        EXPECT_EQ(boundFramebuffer(), 0);
        endFrame();
    });
    EXPECT_EQ(triangles, 0u);
    EXPECT_EQ(boundFramebuffer(), 0);
}

// Whether our window is the last, so topmost, child of the root in the server's stacking
// order.
static bool windowOnTop() {
    // XQueryTree lists the root's children from bottom to top, so the last one is the topmost. A
    // failed query or an empty list counts as not on top, and the list is freed only when one was
    // returned.
    Display* dpy = glfwGetX11Display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool top = XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) && count > 0 &&
               children[count - 1] == glfwGetX11Window(window);
    if (children) XFree(children);
    return top;
}

// While the switch is on, beginFrame must direct drawing to the multisample target. glFinish waits
// until the frame's work is done, so later readings see its result.
static void frameOf(glm::vec4 c) {
    beginFrame();
    EXPECT_EQ(boundFramebuffer(), (GLint)multisampleFramebuffer);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    endFrame();
    glFinish();
}

TEST_F(PostTest, FrameGoesToTheMultisampleTargetAndReachesTheWindowOneFrameLate) {
    frameOf(glm::vec4(1, 0, 0, 1));
    // endFrame leaves the window's framebuffer bound.
    EXPECT_EQ(boundFramebuffer(), 0);
    // The composite of this frame waits in the back buffer for the next swap.
    EXPECT_PIXEL(readPixel(W / 2, H / 2), glm::ivec3(255, 0, 0), 0);
    // Reading from screenFramebuffer shows what the resolve wrote into screenTexture. Any pixel of
    // the flat frame serves.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFramebuffer);
    EXPECT_PIXEL(readPixel(3, 3), glm::ivec3(255, 0, 0), 0) << "resolved into screenTexture";
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

    // shownPixel gives (-1, -1, -1) when the X server cannot return the window's contents. The
    // test stops there rather than failing each pair on that.
    ASSERT_NE(shownPixel(0, 0), glm::ivec3(-1)) << "cannot read the window back from the X server";
    // Test processes share one X display and their windows overlap, and a covered window
    // loses what it showed: raise ours, wait until the server has it on top, and try the pair
    // of frames again until it is seen, for as long as a loaded X server may take.
    struct Pair { glm::vec4 first, second; glm::ivec3 shown; };
    // The expected colour is each pair's first frame, never its second, so a window that showed
    // the latest frame at once would fail. Each pair's first colour differs from the frame
    // composed just before the pair began, so a stale picture does not pass either.
    const Pair pairs[] = {{{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 255, 0}}, {{0, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 255}}};
    for (const Pair& pair : pairs) {
        glm::ivec3 shown(-1);
        // The loop ends on a match or after 30 seconds. On a timeout, the last reading is what the
        // expectation reports.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown != pair.shown && std::chrono::steady_clock::now() < end) {
            xdotool("windowraise %W");
            if (!windowOnTop()) { // the server has not taken the raise yet: ask again shortly
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            frameOf(pair.first);
            frameOf(pair.second);
            shown = shownPixel(W / 2, H / 2);
        }
        EXPECT_EQ(shown, pair.shown) << "the second frame's swap shows the first frame";
    }
}

TEST_F(PostTest, PassesThatRunFollowTheSettings) {
    const glm::mat4x3 identity(1.0f);
    // Each quad is two triangles, hence 2 * quads below. The cases fit one composite, one quad per
    // non-empty correction list and, with bloom on, one clip plus two blur quads per iteration.
    // For example, 2.5 iterations give 1 + 1 + 3 + 3 = 8 quads.
    struct Case { size_t hsv, rgb; float bloom, iterations; GLuint quads; };
    const Case cases[] = {
        {0, 0, 0, 10, 1},          // resolve, then composite
        {1, 0, 0, 10, 2},          // + HSV correction
        {0, 3, 0, 10, 2},          // + one RGB correction pass, whatever the list's length
        {2, 1, 0, 10, 3},
        {0, 0, 1.2f, 10, 1 + 1 + 20},
        {0, 0, 1.2f, 2.5f, 1 + 1 + 3 + 3},
        {0, 0, 1.2f, 0, 1 + 1},    // clip only
        {1, 1, 1.2f, 1, 2 + 1 + 2 + 1},
    };
    for (const Case& c : cases) {
        // Identity matrices leave the picture as it is: only the number of passes is measured.
        hsvCorrections.assign(c.hsv, identity);
        rgbCorrections.assign(c.rgb, identity);
        bloom = c.bloom;
        blurIterations = c.iterations;
        // Nothing is drawn into the target: the pass count does not depend on the picture.
        beginPostProcessing();
        EXPECT_EQ(primitivesDrawn(applyPostProcessing), 2 * c.quads)
            << c.hsv << " hsv, " << c.rgb << " rgb, bloom " << c.bloom << ", iterations " << c.iterations;
    }
}

// ============================================================================
// Colour correction
// ============================================================================

TEST_F(PostTest, FortyCorrectionsUploadThirtyTwoAndTheFullLength) {
    // Column 3 of a correction matrix is added to the colour, so each copy adds 0.01 to red. Forty
    // copies would give 0.6, but only 32 take effect: 0.2 + 0.32 = 0.52, and 0.52 * 255 = 132.6,
    // which rounds to 133.
    glm::mat4x3 redUp(1.0f);
    redUp[3] = glm::vec3(0.01f, 0, 0);
    rgbCorrections.assign(40, redUp);
    // 0.001 in green moves the picture by less than a quarter of a step, yet it tells matrix 31
    // apart from the others when read back.
    rgbCorrections[31][3].y = 0.001f; // a marker on the last matrix uploaded
    composeFlat(glm::vec4(0.2f, 0.2f, 0.2f, 1));
    EXPECT_PIXEL(readPixel(W / 2, H / 2), glm::ivec3(133, 51, 51), 1) << "0.2 + 32 * 0.01 in red";

    glUseProgram(colorCorrectionShader);
    GLint length = -1;
    glGetUniformiv(colorCorrectionShader, glGetUniformLocation(colorCorrectionShader, "length"), &length);
    EXPECT_EQ(length, 40);
    glm::mat4x3 last(0.0f);
    // The uniform is read into glm's column-major storage, 12 floats, the layout the shader
    // receives.
    glGetUniformfv(colorCorrectionShader, glGetUniformLocation(colorCorrectionShader, "corrections[31]"), &last[0][0]);
    EXPECT_EQ(last, rgbCorrections[31]);
}

// Each pass reads the previous pass's picture: HSV first, then RGB on its result.
TEST_F(PostTest, CorrectionPassesChainInHsvThenRgb) {
    // In an HSV matrix the second diagonal entry scales saturation. Pure red (hue 0, saturation 1,
    // value 1) with saturation 0 is white.
    glm::mat4x3 desaturate(1.0f);
    desaturate[1][1] = 0; // saturation from nothing
    glm::mat4x3 hueThird(1.0f);
    // Adding a third to the hue turns red into green, and a second third turns it into blue.
    // darken scales every channel: 255 * 0.6 = 153.
    hueThird[3] = glm::vec3(1.0f / 3, 0, 0);
    glm::mat4x3 darken(0.6f);
    glm::mat4x3 blueOnly(0.0f);
    blueOnly[2][2] = 1;
    struct Case { const char* name; std::vector<glm::mat4x3> hsv, rgb; glm::ivec3 expected; };
    const Case cases[] = {
        {"desaturated red is white", {desaturate}, {}, {255, 255, 255}},
        {"red turned a third is green", {hueThird}, {}, {0, 255, 0}},
        {"two hue turns", {hueThird, hueThird}, {}, {0, 0, 255}},
        {"darkened red", {}, {darken}, {153, 0, 0}},
        {"desaturated, then darkened", {desaturate}, {darken}, {153, 153, 153}},
        {"turned to green, then only blue kept", {hueThird}, {blueOnly}, {0, 0, 0}},
        {"turned twice to blue, then only blue kept", {hueThird, hueThird}, {blueOnly}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        hsvCorrections = c.hsv;
        rgbCorrections = c.rgb;
        composeFlat(glm::vec4(1, 0, 0, 1));
        // The corner is checked too because correction acts the same on every pixel, while
        // vignette is off here.
        glm::u8vec4 centre = readPixel(W / 2, H / 2), corner = readPixel(0, H - 1);
        EXPECT_PIXEL(centre, c.expected, 2) << c.name;
        EXPECT_PIXEL(corner, c.expected, 2) << c.name;
    }
}

// ============================================================================
// Bloom
// ============================================================================

// The left half is white, the right half black: the glow past the edge reaches only as far
// as the blur draws carry it, each draw spreading the previous one's result further.
TEST_F(PostTest, BloomGlowsFurtherWithEveryBlurDraw) {
    bloom = 1.2f; // taps 2.2 texels apart: one draw carries light at most 9 pixels
    struct Case { float iterations; int minGlow, maxGlow; };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {10, 16, 120}};
    // Zero and one blur draw give no glow 12 pixels past the edge, since one draw carries light at
    // most 9 pixels. Ten iterations must reach it without saturating it.
    for (const Case& c : cases) {
        blurIterations = c.iterations;
        beginPostProcessing();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The scissor limits the white clear to the left half of the frame.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, W / 2, H);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        applyPostProcessing();
        int glow = readPixel(W / 2 + 12, H / 2).r;
        EXPECT_GE(glow, c.minGlow) << c.iterations << " iterations";
        EXPECT_LE(glow, c.maxGlow) << c.iterations << " iterations";
        // Bloom must not dim the white half nor reach the far right edge of the black half.
        EXPECT_PIXEL(readPixel(W / 4, H / 2), glm::ivec3(255, 255, 255), 0);
        EXPECT_PIXEL(readPixel(W - 2, H / 2), glm::ivec3(0, 0, 0), 0);
    }
    // Below clipAt nothing glows.
    clipAt = 1;
    blurIterations = 10;
    // 0.9 is under clipAt, so no glow is added: 0.9 * 255 = 229.5 and 0.5 * 255 = 127.5, expected
    // as 230 and 128 within one step.
    composeFlat(glm::vec4(0.9f, 0.5f, 0.5f, 1));
    EXPECT_PIXEL(readPixel(W / 2, H / 2), glm::ivec3(230, 128, 128), 1);
}

TEST_F(PostTest, WithoutBloomTheCompositeAddsNoOldGlow) {
    // The white frame fills the bloom target with glow. Once bloom is 0, the composite must not
    // add that leftover glow to the next frame.
    bloom = 1.2f;
    composeFlat(glm::vec4(1, 1, 1, 1));
    bloom = 0;
    composeFlat(glm::vec4(0.2f, 0.2f, 0.2f, 1));
    EXPECT_PIXEL(readPixel(W / 2, H / 2), glm::ivec3(51, 51, 51), 0);
}

// ============================================================================
// Composite
// ============================================================================

TEST_F(PostTest, CompositeSettingsChangeThePictureAsNamed) {
    struct Case {
        const char* name;
        glm::vec4 frame;
        std::function<void()> set;
        glm::ivec3 centre, corner;
        int tolerance;
    };
    // The gamma cases fit output = input ^ (1 / gamma): 0.2 ^ (1 / 2.2) = 0.481, which is 123 of
    // 255, and 0.4 ^ 2 = 0.16, which is 41. The vignette cases fit a corner mixed towards the
    // vignette colour by the vignette amount: white with colour 0.2 at 0.5 gives 0.6, which is
    // 153.
    const Case cases[] = {
        {"neutral", {0.2f, 0.2f, 0.2f, 1}, [] {}, {51, 51, 51}, {51, 51, 51}, 0},
        {"gamma 2.2 lifts mid-tones", {0.2f, 0.2f, 0.2f, 1}, [] { vornak::gamma = 2.2f; }, {123, 123, 123}, {123, 123, 123}, 2},
        {"gamma 0.5 darkens them", {0.4f, 0.4f, 0.4f, 1}, [] { vornak::gamma = 0.5f; }, {41, 41, 41}, {41, 41, 41}, 2},
        {"gamma leaves black and white", {1, 1, 1, 1}, [] { vornak::gamma = 2.2f; }, {255, 255, 255}, {255, 255, 255}, 0},
        {"vignette fades the corners to its colour", {0.2f, 0.2f, 0.2f, 1},
         [] { vignette = 1; vignetteColor = glm::vec4(1, 0, 0, 1); }, {51, 51, 51}, {255, 0, 0}, 2},
        {"default vignette half-way in the corners", {1, 1, 1, 1},
         [] { vignette = 0.5f; vignetteColor = glm::vec4(0.2f, 0.2f, 0.2f, 1); }, {255, 255, 255}, {153, 153, 153}, 2},
        {"rgbMult", {1, 1, 1, 1}, [] { rgbMult = glm::vec4(0.6f, 1, 1, 1); }, {153, 255, 255}, {153, 255, 255}, 1},
        {"rgbAdd", {0, 0, 0, 1}, [] { rgbAdd = glm::vec4(0, 0, 0.2f, 0); }, {0, 0, 51}, {0, 0, 51}, 1},
        {"hsvMult without saturation", {1, 0, 0, 1}, [] { hsvMult = glm::vec4(1, 0, 1, 1); }, {255, 255, 255}, {255, 255, 255}, 1},
        {"hsvAdd turns the hue", {1, 0, 0, 1}, [] { hsvAdd = glm::vec4(1.0f / 3, 0, 0, 0); }, {0, 255, 0}, {0, 255, 0}, 1},
    };
    for (const Case& c : cases) {
        // SetUp puts every setting back to neutral before each case, so one case's setting cannot
        // carry into the next.
        SetUp();
        c.set();
        composeFlat(c.frame);
        glm::u8vec4 centre = readPixel(W / 2, H / 2), corner = readPixel(0, 0);
        EXPECT_PIXEL(centre, c.centre, c.tolerance) << c.name << ", centre";
        EXPECT_PIXEL(corner, c.corner, c.tolerance) << c.name << ", corner";
    }
}

TEST_F(PostTest, TheChainLeavesTheWindowBoundAndRestoresTheDrawingState) {
    // These are enabled beforehand, so the check below shows the chain leaves them on rather than
    // turning them off.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    composeFlat(glm::vec4(0.2f, 0.2f, 0.2f, 1));
    composeFlat(glm::vec4(0.6f, 0.6f, 0.6f, 1)); // again: no depth left behind blocks it
    EXPECT_PIXEL(readPixel(W / 2, H / 2), glm::ivec3(153, 153, 153), 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST) && glIsEnabled(GL_CULL_FACE) && glIsEnabled(GL_BLEND));
    EXPECT_EQ(boundFramebuffer(), 0);
    // The chain leaves its own program, the quad's vertex array and the bloom texture on unit 1
    // bound. Code drawn after it must bind what it needs itself. The query also leaves unit 1 as
    // the active texture unit.
    GLint program = 0, vao = 0, unit1 = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit1);
    EXPECT_EQ((GLuint)program, postShader);
    EXPECT_EQ((GLuint)vao, quadVAO);
    EXPECT_EQ((GLuint)unit1, bloomTexture);
}

// ============================================================================
// Resizing and incomplete targets
// ============================================================================

TEST_F(PostTest, ResizeRespecifiesEveryStorage) {
    // The loop ends at W by H, so the window's size is back to the start once the test is done.
    for (glm::ivec2 size : {glm::ivec2(320, 200), glm::ivec2(W, H)}) {
        framebufferSizeCallback(window, size.x, size.y);
        for (GLuint t : {screenTexture, bloomTexture, stagingTexture}) EXPECT_EQ(getTextureSize(t, GL_TEXTURE_2D), size);
        EXPECT_EQ(multisampleSize(), size);
        EXPECT_EQ(depthStencilSize(), size);
        bloom = 1.2f;
        hsvCorrections.assign(1, glm::mat4x3(1.0f));
        // Empty output at each size means no incomplete-target message and no error line was
        // printed.
        CaptureStdout out;
        composeFlat(glm::vec4(0.2f, 0.2f, 0.2f, 1));
        EXPECT_EQ(out.text(), "") << "the chain runs cleanly at " << size.x << "x" << size.y;
    }
}

TEST_F(PostTest, IncompleteTargetsAreReportedByEveryPhase) {
    // At a zero size no target can be complete. All three correction and bloom phases are switched
    // on so each one has the chance to report.
    resizePostProcessing(0, 0);
    hsvCorrections.assign(1, glm::mat4x3(1.0f));
    rgbCorrections.assign(1, glm::mat4x3(1.0f));
    bloom = 1.2f;
    CaptureStdout out;
    composeFlat(glm::vec4(0.2f, 0.2f, 0.2f, 1));
    std::vector<std::string> messages;
    // A line that is not an incomplete-target message must be an error line naming the
    // post-processing source.
    for (const std::string& line : out.lines())
        if (line.find("not complete") != std::string::npos) messages.push_back(line);
        else EXPECT_NE(line.find("vornakmodes.cpp ("), std::string::npos) << "an error line: " << line;
    // One message per phase, in the order the chain runs them. The resolve and the composite print
    // none.
    EXPECT_EQ(messages, (std::vector<std::string>{"Bloom FBO is not complete in HSV correction phase!",
                                                  "Bloom FBO is not complete in RGB correction phase!",
                                                  "Bloom FBO is not complete in bloom phase!"}));

    // Set-up at a zero size reports each of its three targets.
    screenWidth = screenHeight = 0;
    out.clear();
    // With the screen size at zero, set-up reports its three framebuffers in the order it makes
    // them. The size is set back afterwards for the rest of the process.
    initPostProcessing();
    messages.clear();
    for (const std::string& line : out.lines())
        if (line.find("not complete") != std::string::npos) messages.push_back(line);
    EXPECT_EQ(messages, (std::vector<std::string>{"Multi-Sampler Framebuffer is not complete!",
                                                  "Regular Framebuffer is not complete!",
                                                  "Bloom Framebuffer is not complete!"}));
    screenWidth = W;
    screenHeight = H;
}
