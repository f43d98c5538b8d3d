// Test harness: brings the framework up once per test process under the (virtual) X
// display, captures standard-output lines, feeds input, reads pixels back.
#pragma once
#include "vornak.h"
#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Captures everything written to std::cout while alive.
class CaptureStdout {
public:
    CaptureStdout();
    ~CaptureStdout();
    std::string text() const;             // everything captured so far
    std::vector<std::string> lines() const; // split at '\n', without the line feeds
    void clear();
private:
    std::ostringstream buffer;
    std::streambuf* saved;
};

// Runs init("Vornak", 800, 800) once for the process (output captured and returned on
// the first call) and fails the test if it did not come up.
std::vector<std::string> startFramework();

// A fixture whose tests run with the framework initialised, and are skipped without it.
// The window is 800 x 800 unless a fixture asks for another size.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    virtual glm::ivec2 windowSize() const { return {800, 800}; }
};

// FrameworkTest in a window of the test's parameter's size; `name` names an instance by it,
// as "640x480".
class SizedWindowTest : public FrameworkTest, public ::testing::WithParamInterface<glm::ivec2> {
public:
    static std::string name(const ::testing::TestParamInfo<glm::ivec2>& info);
protected:
    glm::ivec2 windowSize() const override { return GetParam(); }
};

// A fixture for tests that draw into the window: W x H is its size, the default framebuffer
// is bound and the viewport covers all of it.
class ScreenTest : public FrameworkTest {
protected:
    int W = 0, H = 0;
    void SetUp() override;
};

// One whole frame with an empty render callback.
void runFrame();

// RGBA bytes of a rectangle of the bound read framebuffer; rows bottom first.
std::vector<glm::u8vec4> readPixels(int x, int y, int w, int h);
glm::u8vec4 readPixel(int x, int y);

// What the X server shows of our window at (x, y), y from the top; (-1, -1, -1) if it
// cannot be read.
glm::ivec3 shownPixel(int x, int y);

// Triangles that reach the rasteriser while f runs (a GL_PRIMITIVES_GENERATED query).
GLuint primitivesDrawn(const std::function<void()>& f);

// Input as the window library would deliver it: calls the installed callbacks.
void sendKey(int key, int action);
void sendButton(int button, int action);
void sendCursor(double x, double y);
void sendScroll(double dx, double dy);

// Runs xdotool against our window (its X id substituted for %W); returns its exit code.
int xdotool(const std::string& args);

// Writes `text` to a fresh file under the system temp folder and returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);

// Path of the build tree (where build/vornak lives).
std::string buildDir();

// Runs f with the process's address space capped at what it maps now plus `mib` MiB, so that
// a single allocation or a peak beyond that fails. Not for the sanitizer build, whose
// allocator ends the process where memory runs out.
void withAddressSpaceLimit(size_t mib, const std::function<void()>& f);
