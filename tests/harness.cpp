// Test harness: framework start-up per process, stdout capture, input feeding, read-back.
#include "harness.h"
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

// Points std::cout at the string stream's buffer and keeps the old one for the destructor;
// `buffer` is declared before `saved`, so it already exists when this runs.
CaptureStdout::CaptureStdout() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
CaptureStdout::~CaptureStdout() { std::cout.rdbuf(saved); }
std::string CaptureStdout::text() const { return buffer.str(); }
void CaptureStdout::clear() { buffer.str(""); }

std::vector<std::string> CaptureStdout::lines() const {
    std::vector<std::string> out;
    std::string all = buffer.str(), line;
    std::istringstream in(all);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The first call brings the framework up, with a window of that call's size; every call
// gives the lines it printed then.
static const std::vector<std::string>& bringUpOnce(glm::ivec2 size = {800, 800}) {
    static bool started = false;
    static std::vector<std::string> startupLines;
    if (!started) {
        // Set before init runs, so a failed init is never tried again; each later call returns the
        // lines of that one attempt.
        started = true;
        CaptureStdout capture;
        init("Vornak", size.x, size.y);
        startupLines = capture.lines();
    }
    return startupLines;
}

std::vector<std::string> startFramework() {
    const std::vector<std::string>& lines = bringUpOnce();
    EXPECT_TRUE(isInitialized()) << "the framework did not start (is there an X display?)";
    return lines;
}

// Skipped, not failed, without a display, so that fixtures built on this one can tell.
void FrameworkTest::SetUp() {
    // Only the first fixture in the process to get here picks the window size; later ones get the
    // window already made, whatever their windowSize().
    bringUpOnce(windowSize());
    if (!isInitialized()) GTEST_SKIP() << "no OpenGL context (is there an X display?)";
}

std::string SizedWindowTest::name(const ::testing::TestParamInfo<glm::ivec2>& info) {
    return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
}

void ScreenTest::SetUp() {
    FrameworkTest::SetUp();
    // A skipped test has no context, so the GL calls below must not run.
    if (IsSkipped()) return;
    W = screenWidth;
    H = screenHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, W, H);
}

void runFrame() {
    beginFrame();
    endFrame();
}

std::vector<glm::u8vec4> readPixels(int x, int y, int w, int h) {
    std::vector<glm::u8vec4> out((size_t)w * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

glm::u8vec4 readPixel(int x, int y) { return readPixels(x, y, 1, 1)[0]; }

glm::ivec3 shownPixel(int x, int y) {
    Display* dpy = glfwGetX11Display();
    // XGetImage takes y from the top of the window, unlike readPixels, whose rows start at the
    // bottom.
    XImage* img = dpy ? XGetImage(dpy, glfwGetX11Window(window), x, y, 1, 1, AllPlanes, ZPixmap) : nullptr;
    if (!img) return glm::ivec3(-1);
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    // Reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of the pixel value.
    return glm::ivec3((p >> 16) & 255, (p >> 8) & 255, p & 255);
}

GLuint primitivesDrawn(const std::function<void()>& f) {
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    f();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    // Asking for GL_QUERY_RESULT waits until the GPU has finished the commands f issued.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

// Negative keys, such as GLFW_KEY_UNKNOWN, get scancode 0 rather than a lookup.
void sendKey(int key, int action) { keyCallback(window, key, key >= 0 ? glfwGetKeyScancode(key) : 0, action, 0); }
void sendButton(int button, int action) { mouseButtonCallback(window, button, action, 0); }
void sendCursor(double x, double y) { cursorPosCallback(window, x, y); }
void sendScroll(double dx, double dy) { scrollCallback(window, dx, dy); }

int xdotool(const std::string& args) {
    std::string id = std::to_string((unsigned long)glfwGetX11Window(window));
    std::string cmd = "xdotool " + args;
    // Replaces every "%W", so "windowmove %W 0 0" names this window.
    for (size_t at; (at = cmd.find("%W")) != std::string::npos;) cmd.replace(at, 2, id);
    return std::system(cmd.c_str());
}

std::string writeTempFile(const std::string& name, const std::string& text) {
    std::string dir = ::testing::TempDir();
    // The process id keeps files of test processes sharing the temp folder apart.
    std::string path = dir + "vornak_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string buildDir() {
    const char* dir = std::getenv("VORNAK_BUILD_DIR");
    return dir ? dir : "build";
}

void withAddressSpaceLimit(size_t mib, const std::function<void()>& f) {
    std::ifstream status("/proc/self/status");
    std::string key;
    size_t kib = 0;
    while (status >> key && key != "VmSize:") status.ignore(1 << 10, '\n');
    status >> kib;
    ASSERT_GT(kib, 0u);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit capped = saved;
    // With VmSize 200000 kB and mib 64, the cap is 204800000 + 67108864 = 271908864 bytes.
    capped.rlim_cur = (rlim_t)(kib * 1024 + (mib << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    f();
    // A failed ASSERT inside f returns only from f, so the old limit is still restored here.
    setrlimit(RLIMIT_AS, &saved);
}
