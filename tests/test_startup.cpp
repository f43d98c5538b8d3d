// Start-up, the frame bracket, the GL error check and the window the program opens.
#include "harness.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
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

TEST(Init, WithoutADisplayFailsAfterFiveSecondsAndStaysUninitialised) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CaptureStdout out;
    auto start = std::chrono::steady_clock::now();
    init("Vornak", 800, 800);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(out.lines(), std::vector<std::string>{"Failed to create GLFW window"});
    EXPECT_GE(waited, 5.0);
    EXPECT_FALSE(isInitialized());
}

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

// The built program opens its window under the display and reports its frame rate.
TEST(Program, PrintsFpsLinesOnceASecond) {
    std::string cmd = "sh -c 'echo $$; exec " + buildDir() + "/vornak'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pid_t pid = (pid_t)std::atol(line);
    const size_t wanted = 6;
    std::vector<std::string> fps;
    std::vector<double> at;
    auto start = std::chrono::steady_clock::now();
    while (fps.size() < wanted && fgets(line, sizeof line, p))
        if (std::string(line).rfind("FPS: ", 0) == 0) {
            fps.push_back(line);
            at.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    kill(pid, SIGKILL);
    pclose(p);
    ASSERT_EQ(fps.size(), wanted);
    // The first line ends the start-up second; from then on one line per whole second. Four
    // seconds are measured, with wide bounds: a loaded machine may read a line late or run a
    // slow frame, but a line per frame or one every other second falls outside them.
    const double span = at[5] - at[1];
    EXPECT_GT(span, 2.5);
    EXPECT_LT(span, 7.5);
    for (auto& l : fps) EXPECT_EQ(l.find('.'), std::string::npos) << l;
}
