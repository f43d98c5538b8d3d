// The window, its OpenGL context, per-frame input state, frame timing, key callbacks
// and the "FPS: " line.
#pragma once
#include "gl.h"
#include <functional>
#include <map>
#include <string>
#include <vector>

class Quark;

// ---- module-private state (exposed for the framework's own tests) ----
extern GLFWwindow* window;     // the one window made by createWindow
extern float currentFrameTime; // clock reading at the last frame start, seconds
extern float lastFrameTime;    // clock reading at the frame start before that
extern int frameCount;         // frames presented since the last "FPS: " line
extern int lastFpsSecond;      // whole second in which the last "FPS: " line was printed

// ---- shared input and window state ----
extern int screenWidth, screenHeight;       // framebuffer size in pixels
extern float mouseX, mouseY;                // cursor in window pixels, origin top-left, y down
extern bool mouseDown[3];                   // held: 0 left, 1 right, 2 middle
extern bool mousePressed[3];                // went down in the last event poll
extern bool mouseReleased[3];               // went up in the last event poll
extern double smoothScrollX, smoothScrollY; // scroll accumulated, decayed every frame
extern std::vector<bool> keyStates;         // held, by key code; grows for larger codes
extern bool lastKeyPressed;                 // last key event of the poll was a press or repeat
extern bool lastKeyReleased;                // last key event of the poll was a release
extern std::string typedText;               // text typed while typingEnabled
extern float deltaTime;                     // seconds between the last two frame starts
extern Quark* hoveredQuark;                 // widget under the cursor this frame
extern bool quitRequested;                  // ends the loop through shouldRun

// ---- settings a host may change ----
extern bool printMouse;     // a line for every mouse-button event
extern bool printKeys;      // a line for every key press and release
extern bool typingEnabled;  // append typed key names to typedText
extern double scrollDecay;  // factor on both scroll accumulators at every frame end

// ---- key callbacks, by key code, ascending ----
using KeyCallback = std::function<void()>;
extern std::map<unsigned int, KeyCallback> keyPressCallbacks;   // press and auto-repeat
extern std::map<unsigned int, KeyCallback> keyReleaseCallbacks; // release
extern std::map<unsigned int, KeyCallback> keyHeldCallbacks;    // once per frame while held

int createWindow(std::string title, int width, int height);
int initMouse(GLFWwindow* w);
int initKeys(GLFWwindow* w);

void errorCallback(int code, const char* description);
void framebufferSizeCallback(GLFWwindow* w, int width, int height);
void mouseButtonCallback(GLFWwindow* w, int button, int action, int mods);
void cursorPosCallback(GLFWwindow* w, double x, double y);
void scrollCallback(GLFWwindow* w, double xOffset, double yOffset);
void keyCallback(GLFWwindow* w, int key, int scancode, int action, int mods);

void updateKeys();
void pollHeldKeys();
void updateTiming();
void presentFrame();
void resetMouseFrame();
void resetKeyFrame();

bool shouldRun();
void requestQuit();
void cancelQuit();
void closeWindow();
bool isCursorLocked();
void lockCursor();
void unlockCursor();

void onKeyHeld(unsigned int key, KeyCallback callback);
void onKeyRelease(unsigned int key, KeyCallback callback);
void onKeyPress(unsigned int key, KeyCallback callback);
