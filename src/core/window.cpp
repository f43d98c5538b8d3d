// Window and input: the GLFW window and context, the callbacks that turn events into the
// input globals, frame timing, the FPS line and the key-callback registries.
#include "window.h"
#include "vornakmodes.h"
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

// Order matters: these are built before main in the order the framework documents.
std::vector<bool> keyStates(348, false);
std::map<unsigned int, KeyCallback> keyHeldCallbacks;
std::map<unsigned int, KeyCallback> keyReleaseCallbacks;
std::map<unsigned int, KeyCallback> keyPressCallbacks;
std::string typedText;

GLFWwindow* window = nullptr;
float currentFrameTime = 0;
float lastFrameTime = 0;
int frameCount = 0;
// Compared with the whole seconds of glfwGetTime in presentFrame; starts at 0, the clock's own
// start.
int lastFpsSecond = 0;

// Replaced in createWindow by the real framebuffer size, and after that by
// framebufferSizeCallback.
int screenWidth = 800, screenHeight = 800;
float mouseX = 0, mouseY = 0;
bool mouseDown[3] = {false, false, false};
bool mousePressed[3] = {false, false, false};
bool mouseReleased[3] = {false, false, false};
double smoothScrollX = 0, smoothScrollY = 0;
bool lastKeyPressed = false;
bool lastKeyReleased = false;
float deltaTime = 0;
Quark* hoveredQuark = nullptr;
bool quitRequested = false;

bool printMouse = true;
bool printKeys = false;
bool typingEnabled = false;
// With 0.75, a scroll of 1 reads 1 for a frame, then 0.75, then 0.5625, and so on, never quite
// reaching 0.
double scrollDecay = 0.75;

// Prints the message and pauses five seconds before the caller returns -1.
static void failStartup(const char* message) {
    std::cout << message << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

// ============================================================================
// Start-up
// ============================================================================

int createWindow(std::string title, int width, int height) {
    // First, so that the library's own reason for a failed start (no display, no GL 3.3)
    // is printed before our line.
    glfwSetErrorCallback(errorCallback);
    // A library that did not start has said why; asking it for hints and a window would
    // only add that it did not start.
    window = nullptr;
    // Hints are set only after a successful init: a 3.3 core context with a 4-sample default
    // framebuffer.
    if (glfwInit() == GLFW_TRUE) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_SAMPLES, 4);
        window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    }
    // Reached with a null window both when init failed and when window creation failed.
    if (!window) {
        failStartup("Failed to create GLFW window");
        glfwTerminate();
        return -1;
    }
    // The context must be current before gladLoadGL, which loads the GL entry points through it.
    glfwMakeContextCurrent(window);
    // The framebuffer's own size from the start: the window manager may have given another
    // size than asked, and a high-density screen has more pixels than the window's size.
    glfwGetFramebufferSize(window, &screenWidth, &screenHeight);
    glfwSetFramebufferSizeCallback(window, framebufferSizeCallback);
    if (initMouse(window) == -1) {
        failStartup("Mouse couldn't initialize");
        return -1;
    }
    if (initKeys(window) == -1) {
        failStartup("Keys couldn't initialize");
        return -1;
    }
    // glad 2's loader takes the procedure lookup directly.
    if (gladLoadGL(glfwGetProcAddress) == 0) {
        failStartup("Failed to initialize GLAD");
        return -1;
    }
    return 0;
}

int initMouse(GLFWwindow* w) {
    glfwSetCursorPosCallback(w, cursorPosCallback);
    glfwSetMouseButtonCallback(w, mouseButtonCallback);
    glfwSetScrollCallback(w, scrollCallback);
    return 0;
}

int initKeys(GLFWwindow* w) {
    glfwSetKeyCallback(w, keyCallback);
    return 0;
}

// ============================================================================
// Callbacks (all run inside glfwPollEvents)
// ============================================================================

void errorCallback(int code, const char* description) {
    std::cout << "GLFW error (" << code << "): " << (description ? description : "") << std::endl;
}

// The post-processing targets follow the new size only while postProcessing is set;
// applyPostProcessing reads its size from screenTexture either way.
void framebufferSizeCallback(GLFWwindow*, int width, int height) {
    screenWidth = width;
    screenHeight = height;
    if (postProcessing) resizePostProcessing(width, height);
}

void mouseButtonCallback(GLFWwindow*, int button, int action, int) {
    // Only left, right and middle (0..2) are tracked; any other button code is ignored.
    if (button < 0 || button > 2) return;
    static const char* names[3] = {"Left", "Right", "Middle"};
    if (action == GLFW_PRESS) {
        if (printMouse) {
            std::cout << names[button] << " mouse pressed";
            if (button != 2) std::cout << " (" << mouseX << ", " << mouseY << ")";
            std::cout << std::endl;
        }
        // True only on an up-to-down transition: a press arriving while the button is already held
        // leaves mousePressed false.
        mousePressed[button] = !mouseDown[button];
        mouseDown[button] = true;
    } else {
        if (printMouse) {
            std::cout << names[button] << " mouse released";
            if (button != 2) std::cout << " (" << mouseX << ", " << mouseY << ")";
            std::cout << std::endl;
        }
        mousePressed[button] = false;
        mouseDown[button] = false;
        // mousePressed is cleared too, so a press and a release in the same poll leave only
        // mouseReleased set.
        mouseReleased[button] = true;
    }
}

void cursorPosCallback(GLFWwindow*, double x, double y) {
    mouseX = (float)x;
    mouseY = (float)y;
}

void scrollCallback(GLFWwindow*, double xOffset, double yOffset) {
    // Offsets add up across events and frames; resetMouseFrame shrinks the totals once per frame.
    smoothScrollX += xOffset;
    smoothScrollY += yOffset;
}

void keyCallback(GLFWwindow*, int key, int scancode, int action, int) {
    if (key < 0) return; // -1 is the library's unknown key; nothing lower is a key
    while ((size_t)key >= keyStates.size()) keyStates.push_back(false);

    // Names are fetched only when they will be printed or typed; glfwGetKeyName returns null for
    // keys without a printable name, which then print nothing and type nothing.
    const char* name = (printKeys || typingEnabled) ? glfwGetKeyName(key, scancode) : nullptr;
    if (printKeys && action != GLFW_REPEAT) {
        const char* word = action == GLFW_PRESS     ? " pressed "
                           : action == GLFW_RELEASE ? " released "
                                                    : " (has unkown action) ";
        std::cout << "Key " << key << word << (name ? name : "") << std::endl;
    }
    // An auto-repeat counts as held and as a press, so typing and the press callback fire on every
    // repeat.
    bool pressed = action == GLFW_PRESS || action == GLFW_REPEAT;
    lastKeyPressed = pressed;
    if (pressed && typingEnabled) {
        if (key == GLFW_KEY_BACKSPACE) {
            if (!typedText.empty()) typedText.pop_back();
        } else if (name) {
            typedText += name;
        }
    }
    // Guaranteed in range: the vector was grown above to cover this key code.
    keyStates[key] = pressed;
    lastKeyReleased = !pressed;
    if (pressed) {
        // At most one callback per key code, since map keys are unique.
        auto it = keyPressCallbacks.find((unsigned)key);
        if (it != keyPressCallbacks.end()) {
            it->second();
            return;
        }
    } else {
        auto it = keyReleaseCallbacks.find((unsigned)key);
        if (it != keyReleaseCallbacks.end()) it->second();
    }
}

// ============================================================================
// Frame operations
// ============================================================================

void updateKeys() { pollHeldKeys(); }

// Calls each registered callback whose key is held, once per call in ascending key order; codes
// beyond every key seen so far fail the size check and are skipped.
void pollHeldKeys() {
    for (auto& [key, callback] : keyHeldCallbacks)
        if (key < keyStates.size() && keyStates[key]) callback();
}

// On the first call lastFrameTime is 0, so deltaTime is the time since GLFW started.
void updateTiming() {
    lastFrameTime = currentFrameTime;
    currentFrameTime = (float)glfwGetTime();
    deltaTime = currentFrameTime - lastFrameTime;
    // Cleared at each frame start, so it only names a widget if something sets it during this
    // frame.
    hoveredQuark = nullptr;
}

// Order matters: the per-frame flags are cleared before glfwPollEvents, so the events it delivers
// set mousePressed, lastKeyPressed and the scroll totals for the whole next frame; clearing after
// the poll would drop them.
void presentFrame() {
    frameCount += 1;
    // With frames at 0.98 s and 1.01 s, the second sees t = 1, prints a count that includes
    // itself, and restarts the count at 0.
    int t = (int)std::floor(glfwGetTime());
    if (t != lastFpsSecond) {
        lastFpsSecond = t;
        std::cout << "FPS: " << (float)frameCount << std::endl;
        frameCount = 0;
    }
    glfwSwapBuffers(window);
    resetMouseFrame();
    resetKeyFrame();
    glfwPollEvents();
}

void resetMouseFrame() {
    for (int b = 0; b < 3; b++) mousePressed[b] = mouseReleased[b] = false;
    // Decay happens before the poll below, so scroll delivered by that poll is added at full
    // strength.
    smoothScrollX *= scrollDecay;
    smoothScrollY *= scrollDecay;
}

void resetKeyFrame() { lastKeyPressed = lastKeyReleased = false; }

// ============================================================================
// Queries, commands, registrations
// ============================================================================

bool shouldRun() { return !glfwWindowShouldClose(window) && !quitRequested; }
void requestQuit() { quitRequested = true; }
void cancelQuit() { quitRequested = false; }
void closeWindow() { glfwSetWindowShouldClose(window, GLFW_TRUE); }
// A disabled cursor is hidden and held by the window; lockCursor sets that mode and unlockCursor
// restores the normal one.
bool isCursorLocked() { return glfwGetInputMode(window, GLFW_CURSOR) == GLFW_CURSOR_DISABLED; }
void lockCursor() { glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED); }
void unlockCursor() { glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL); }

// insert() keeps an existing registration: the first callback for a key wins.
void onKeyHeld(unsigned int key, KeyCallback callback) { keyHeldCallbacks.insert({key, std::move(callback)}); }
void onKeyRelease(unsigned int key, KeyCallback callback) { keyReleaseCallbacks.insert({key, std::move(callback)}); }
void onKeyPress(unsigned int key, KeyCallback callback) { keyPressCallbacks.insert({key, std::move(callback)}); }
