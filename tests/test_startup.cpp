// Start-up, the frame bracket, the GL error check and the window the program opens.
#include "antgame.h"
#include "harness.h"
#include <chrono>
#include <cstdlib>
#include <deque>

// Built before main, so before init: must see the framework as not initialised.
struct InitProbe {
    bool seen = isInitialized();
};
static InitProbe builtBeforeInit;

// A stand-in for glGetError that returns a queue of codes, so that the check's drain loop
// and name table can be exercised with errors a real driver would not queue together.
static std::deque<GLenum> fakeErrors;
static GLenum APIENTRY fakeGetError() {
    if (fakeErrors.empty()) return GL_NO_ERROR;
    GLenum code = fakeErrors.front();
    fakeErrors.pop_front();
    return code;
}

TEST(CheckGLError, PrintsEveryQueuedErrorWithItsNameFileAndLine) {
    struct Case {
        std::vector<GLenum> codes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x0500}, {"INVALID_ENUM | a.cpp (7)"}},
        {{0x0501, 0x0502, 0x0505},
         {"INVALID_VALUE | a.cpp (7)", "INVALID_OPERATION | a.cpp (7)", "OUT_OF_MEMORY | a.cpp (7)"}},
        {{0x0506, 0xFFFFFFFF}, {"INVALID_FRAMEBUFFER_OPERATION | a.cpp (7)", "INVALID_INDEX | a.cpp (7)"}},
        {{0x0503}, {" | a.cpp (7)"}}, // a code outside the table has no name
    };
    auto real = glad_glGetError;
    glad_glGetError = fakeGetError;
    for (const Case& c : cases) {
        fakeErrors.assign(c.codes.begin(), c.codes.end());
        CaptureStdout out;
        checkGLError("a.cpp", 7);
        EXPECT_EQ(out.lines(), c.lines);
        EXPECT_TRUE(fakeErrors.empty());
    }
    glad_glGetError = real;
}

TEST_F(FrameworkTest, CheckGLErrorReportsARealDriverError) {
    while (glGetError() != GL_NO_ERROR) {}
    glEnable(0x1234); // not a capability
    CaptureStdout out;
    checkGLError("/src/x.cpp", 99);
    EXPECT_EQ(out.lines(), std::vector<std::string>{"INVALID_ENUM | /src/x.cpp (99)"});
}

TEST(Init, IsInitializedIsFalseBeforeAndTrueAfter) {
    EXPECT_FALSE(builtBeforeInit.seen);
    EXPECT_FALSE(isInitialized());
    startFramework();
    InitProbe builtAfter;
    EXPECT_TRUE(builtAfter.seen);
}

TEST_F(FrameworkTest, LeavesTheDocumentedOpenGLState) {
    GLint cullMode = 0, src = 0, dst = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(cullMode, GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
}

TEST_F(FrameworkTest, OpensAn800By800CoreContextWith4Samples) {
    int w = 0, h = 0;
    glfwGetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 800);
    EXPECT_EQ(screenWidth, 800);
    EXPECT_EQ(screenHeight, 800);
    GLint major = 0, minor = 0, profile = 0, samples = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(samples, 4);

    // Ask the X server for the window's name.
    std::string tmp = writeTempFile("title", "");
    ASSERT_EQ(xdotool("getwindowname %W > " + tmp), 0);
    FILE* f = fopen(tmp.c_str(), "r");
    char buf[64] = {0};
    if (f) { fgets(buf, sizeof buf, f); fclose(f); }
    EXPECT_EQ(std::string(buf), "Vornak\n");
}

// The window library's own reason comes first, then the framework's line; nothing claims
// the library was asked for a window it could not make.
TEST(Init, WithoutADisplayFailsAfterFiveSecondsSayingWhyAndStaysUninitialised) {
    struct Case { const char* display; std::string why; };
    const Case cases[] = {
        {nullptr, "GLFW error (65544): X11: The DISPLAY environment variable is missing"},
        {":4093", "GLFW error (65544): X11: Failed to open display :4093"},
    };
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        if (c.display) setenv("DISPLAY", c.display, 1);
        else unsetenv("DISPLAY");
        CaptureStdout out;
        auto start = std::chrono::steady_clock::now();
        init("Vornak", 800, 800);
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(out.lines(), (std::vector<std::string>{c.why, "Failed to create GLFW window"}));
        EXPECT_GE(waited, 5.0);
        EXPECT_FALSE(isInitialized());
    }
}

// A window made at another size than 800 x 800 draws there from the first frame: when init
// returns, screenWidth and screenHeight are the framebuffer's, so a frame that sets its
// viewport from them (as the README's does) puts a screen-space square in each corner of
// the window, none off its edge.
using WindowSize = SizedWindowTest;

TEST_P(WindowSize, DrawsInTheWholeWindowFromTheFirstFrame) {
    const glm::ivec2 size = GetParam();
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    EXPECT_EQ(glm::ivec2(fw, fh), size);
    EXPECT_EQ(glm::ivec2(screenWidth, screenHeight), size);

    beginFrame();
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    struct Corner { const char* what; int x, y; glm::u8vec4 colour; };
    const int w = size.x, h = size.y, side = 20;
    const Corner corners[] = {
        {"top left", 0, 0, {255, 0, 0, 255}},
        {"top right", w - side, 0, {0, 255, 0, 255}},
        {"bottom left", 0, h - side, {0, 0, 255, 255}},
        {"bottom right", w - side, h - side, {255, 255, 0, 255}},
    };
    currentUiMode = true;
    for (const Corner& c : corners) {
        currentTransform = rectModelMatrix((float)c.x, (float)c.y, side, side, 0, 0, 0, glm::mat4(1.0f));
        draw(0, glm::vec4(c.colour) / 255.0f, 0, 0);
    }
    // The back buffer as drawn, rows bottom first: each square fills its corner exactly.
    const std::vector<glm::u8vec4> shown = readPixels(0, 0, w, h);
    auto at = [&](int x, int y) { return shown[(size_t)(h - 1 - y) * w + x]; };
    for (const Corner& c : corners) {
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.what;
        EXPECT_EQ(at(c.x + side - 1, c.y + side - 1), c.colour) << c.what;
        const int outX = c.x == 0 ? side : c.x - 1, outY = c.y == 0 ? side : c.y - 1;
        EXPECT_EQ(at(outX, outY), glm::u8vec4(0, 0, 0, 255)) << c.what << ": the square ends at its side";
    }
    endFrame();
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSize,
                         ::testing::Values(glm::ivec2(640, 480), glm::ivec2(400, 300), glm::ivec2(1024, 700),
                                           glm::ivec2(300, 500)),
                         SizedWindowTest::name);

TEST_F(FrameworkTest, FrameBracketTouchesNoFramebufferWithPostProcessingOff) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    runFrame();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FrameworkTest, EveryFrameStartsFromTheDefaultDrawStateButKeepsGLState) {
    beginFrame();
    currentShader = 12345;
    currentTransform = glm::mat4(3.0f);
    currentFloatUniforms["speed"] = 2.0f;
    glViewport(1, 2, 30, 40);
    glDisable(GL_DEPTH_TEST);
    endFrame();
    EXPECT_EQ(currentShader, defaultShader);
    EXPECT_EQ(currentTransform, defaultTransform);
    EXPECT_TRUE(currentFloatUniforms.empty());
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(glm::ivec4(vp[0], vp[1], vp[2], vp[3]), glm::ivec4(1, 2, 30, 40));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glEnable(GL_DEPTH_TEST);
}

// The program's own frame (main's loop body: the demo world's update and drawing) under a
// clock set before the frame starts and again before it ends, where the count is taken, each
// time a quarter second or more from a whole second: whatever a frame costs, a line ends the
// start-up second, then one follows each whole second the clock enters, counting the frames
// since the last line, that one included.
TEST(Program, PrintsFpsLinesOnceASecond) {
    startFramework();
    if (!isInitialized()) GTEST_SKIP() << "no OpenGL context";
    {
        CaptureStdout quiet;
        glDisable(GL_CULL_FACE);
        loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
        game = new AntGame();
    }
    auto frameAt = [](double clock) {
        glfwSetTime(clock);
        beginFrame();
        renderFrame();
        glfwSetTime(clock);
        endFrame();
    };
    struct Case { const char* what; std::vector<double> clocks; std::vector<std::string> lines; };
    const Case cases[] = {
        {"within the start-up second", {0.25, 0.5, 0.75}, {}},
        {"the first whole second ends it", {1.25}, {"FPS: 4"}},
        {"one more frame in that second", {1.5}, {}},
        {"the next second", {2.25}, {"FPS: 2"}},
        {"a frame that skips two seconds prints once", {4.5}, {"FPS: 1"}},
        {"frames later in the same second", {4.6, 4.7, 4.75}, {}},
        {"and the next", {5.5}, {"FPS: 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureStdout out;
        for (double clock : c.clocks) frameAt(clock);
        EXPECT_EQ(out.lines(), c.lines);
    }
}
