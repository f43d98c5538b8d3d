// Real input through the X server: events sent with xdotool reach the input globals in
// the event poll of a frame's end, so the callbacks are proven wired, not only callable.
#include "harness.h"
#include <chrono>

// Runs whole frames until pred() holds or ten seconds pass (the X server may be slow
// under load); true if it held.
static bool framesUntil(const std::function<bool()>& pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        runFrame();
        if (pred()) return true;
    }
    return false;
}

TEST_F(FrameworkTest, RealXEventsReachTheGlobalsThroughTheFramesPoll) {
    runFrame();
    ASSERT_EQ(xdotool("mousemove --window %W --sync 123 45"), 0);
    ASSERT_TRUE(framesUntil([] { return mouseX == 123 && mouseY == 45; })) << mouseX << ", " << mouseY;

    CaptureStdout out;
    ASSERT_EQ(xdotool("click 1"), 0);
    EXPECT_TRUE(framesUntil([] { return mouseReleased[0]; }));
    EXPECT_EQ(out.lines().back(), "Left mouse released (123, 45)");

    ASSERT_EQ(xdotool("keydown w"), 0);
    EXPECT_TRUE(framesUntil([] { return keyStates[GLFW_KEY_W]; }));
    ASSERT_EQ(xdotool("keyup w"), 0);
    EXPECT_TRUE(framesUntil([] { return !keyStates[GLFW_KEY_W]; }));

    ASSERT_EQ(xdotool("click 4"), 0); // wheel up
    EXPECT_TRUE(framesUntil([] { return smoothScrollY > 0; }));
}
