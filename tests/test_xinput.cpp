// Real input through the X server: events sent with xdotool reach the input globals in
// the event poll of a frame's end, so the callbacks are proven wired, not only callable.
#include "harness.h"
#include <chrono>

// Runs whole frames (runFrame, or the one given) until pred() holds or thirty seconds pass
// (the X server may be slow under load); true if it held.
static bool framesUntil(const std::function<bool()>& pred, const std::function<void()>& frame = runFrame) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        frame();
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

// Key callbacks run inside the frame end's event poll, before the draw state is reset: what
// they change in the draw state never reaches a draw.
TEST_F(FrameworkTest, KeyCallbacksRunInsideThePollBeforeTheDrawStateReset) {
    ASSERT_EQ(xdotool("mousemove --window %W --sync 10 10"), 0); // keys go to the window under the pointer
    bool inFrameEnd = false;
    int presses = 0, releases = 0, outsideFrameEnd = 0;
    auto change = [&](int& count) {
        count++;
        outsideFrameEnd += !inFrameEnd;
        currentColMult = glm::vec4(0.25f);
        currentFloatUniforms["fromKey"] = 1;
    };
    onKeyPress(GLFW_KEY_Q, [&] { change(presses); });
    onKeyRelease(GLFW_KEY_Q, [&] { change(releases); });
    auto frame = [&] {
        beginFrame();
        EXPECT_EQ(currentColMult, defaultColMult) << "a key callback's change reached the frame";
        EXPECT_EQ(currentFloatUniforms.count("fromKey"), 0u);
        inFrameEnd = true;
        endFrame();
        inFrameEnd = false;
    };
    ASSERT_EQ(xdotool("keydown q"), 0);
    EXPECT_TRUE(framesUntil([&] { return presses > 0; }, frame));
    ASSERT_EQ(xdotool("keyup q"), 0);
    EXPECT_TRUE(framesUntil([&] { return releases > 0; }, frame));
    frame();
    EXPECT_EQ(outsideFrameEnd, 0);
}
