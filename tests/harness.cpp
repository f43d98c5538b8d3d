// Test harness: framework start-up per process, stdout capture, input feeding, read-back.
#include "harness.h"
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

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

std::vector<std::string> startFramework() {
    static bool started = false;
    static std::vector<std::string> startupLines;
    if (!started) {
        started = true;
        CaptureStdout capture;
        init("Vornak", 800, 800);
        startupLines = capture.lines();
    }
    EXPECT_TRUE(isInitialized()) << "the framework did not start (is there an X display?)";
    return startupLines;
}

void FrameworkTest::SetUp() {
    startFramework();
    if (!isInitialized()) GTEST_SKIP() << "no OpenGL context";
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

void sendKey(int key, int action) { keyCallback(window, key, key >= 0 ? glfwGetKeyScancode(key) : 0, action, 0); }
void sendButton(int button, int action) { mouseButtonCallback(window, button, action, 0); }
void sendCursor(double x, double y) { cursorPosCallback(window, x, y); }
void sendScroll(double dx, double dy) { scrollCallback(window, dx, dy); }

int xdotool(const std::string& args) {
    std::string id = std::to_string((unsigned long)glfwGetX11Window(window));
    std::string cmd = "xdotool " + args;
    for (size_t at; (at = cmd.find("%W")) != std::string::npos;) cmd.replace(at, 2, id);
    return std::system(cmd.c_str());
}

bool pollUntil(const std::function<bool()>& pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        glfwPollEvents();
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

std::string writeTempFile(const std::string& name, const std::string& text) {
    std::string dir = ::testing::TempDir();
    std::string path = dir + "vornak_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string buildDir() {
    const char* dir = std::getenv("VORNAK_BUILD_DIR");
    return dir ? dir : "build";
}
