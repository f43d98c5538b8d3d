// Window input: callbacks into the input globals, one-frame edges, key callbacks, typing,
// scroll decay, frame timing and the FPS line.
#include "harness.h"
#include <functional>

// ---- mouse buttons ----

TEST_F(FrameworkTest, PressAndReleaseInOnePollLeaveOnlyTheReleaseEdge) {
    // The cursor is set before output capture begins, so only the two button lines are captured,
    // and both carry this position as printed: 12.5 keeps its fraction and 30 prints with none.
    sendCursor(12.5, 30);
    CaptureStdout out;
    sendButton(0, GLFW_PRESS);
    sendButton(0, GLFW_RELEASE);
    // Both events land before any frame runs. The release clears the held state and the press edge
    // together, so only mouseReleased[0] stays true, while both lines are still printed in order.
    EXPECT_FALSE(mouseDown[0]);
    EXPECT_FALSE(mousePressed[0]);
    EXPECT_TRUE(mouseReleased[0]);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Left mouse pressed (12.5, 30)",
                                                     "Left mouse released (12.5, 30)"}));
    runFrame(); // the edge lives for one frame only
    EXPECT_FALSE(mouseReleased[0]);
}

TEST_F(FrameworkTest, ButtonLinesAndEdgesPerButton) {
    // Buttons 0, 1 and 2 print as Left, Right and Middle. Only Left and Right append the cursor
    // position, so the Middle lines end at the word.
    struct Case { int button; std::string press, release; };
    const Case cases[] = {
        {0, "Left mouse pressed (3, 4)", "Left mouse released (3, 4)"},
        {1, "Right mouse pressed (3, 4)", "Right mouse released (3, 4)"},
        {2, "Middle mouse pressed", "Middle mouse released"},
    };
    sendCursor(3, 4);
    for (const Case& c : cases) {
        CaptureStdout out;
        sendButton(c.button, GLFW_PRESS);
        EXPECT_TRUE(mouseDown[c.button]);
        EXPECT_TRUE(mousePressed[c.button]);
        // resetMouseFrame clears the one-frame edges without running a frame. The second press
        // below can then show that pressing a button already held keeps mouseDown set but raises
        // no new mousePressed.
        resetMouseFrame();
        sendButton(c.button, GLFW_PRESS); // a press of a held button is no new edge
        EXPECT_FALSE(mousePressed[c.button]);
        EXPECT_TRUE(mouseDown[c.button]);
        sendButton(c.button, GLFW_RELEASE);
        EXPECT_TRUE(mouseReleased[c.button]);
        // Each press is printed even when it raises no edge, so the captured lines hold the press
        // text twice before the release.
        EXPECT_EQ(out.lines(), (std::vector<std::string>{c.press, c.press, c.release}));
    }
    // With printMouse off, the same press prints nothing at all.
    printMouse = false;
    CaptureStdout quiet;
    sendButton(0, GLFW_PRESS);
    EXPECT_EQ(quiet.text(), "");
}

TEST_F(FrameworkTest, ButtonCodeThreeOrHigherChangesNothing) {
    CaptureStdout out;
    // -1 and every code from 3 up lie outside the three tracked buttons. Pressing and releasing
    // them neither prints nor sets any entry of buttons 0 to 2.
    for (int b : {3, 4, 7, -1}) {
        sendButton(b, GLFW_PRESS);
        sendButton(b, GLFW_RELEASE);
    }
    EXPECT_EQ(out.text(), "");
    for (int b = 0; b < 3; b++) EXPECT_FALSE(mouseDown[b] || mousePressed[b] || mouseReleased[b]);
}

// ---- keys ----

TEST_F(FrameworkTest, KeyCodesBeyondTheTableGrowItAndMinusOneIsIgnored) {
    // The key table starts with 348 entries, indices 0 to 347. Code 348, one past the end, grows
    // it by exactly one, so the new last entry holds the press.
    EXPECT_EQ(keyStates.size(), 348u);
    keyCallback(window, 348, 0, GLFW_PRESS, 0);
    EXPECT_EQ(keyStates.size(), 349u);
    EXPECT_TRUE(keyStates[348]);

    int calls = 0;
    // The callback is registered under (unsigned)-1, the value -1 takes when cast. calls staying 0
    // shows that the -1 event is dropped rather than wrapped onto that key.
    onKeyPress((unsigned)-1, [&] { calls++; });
    // The press of key 348 above left lastKeyPressed set. Clearing the edges first lets the two
    // false checks below speak only for the -1 event.
    resetKeyFrame();
    // The whole table is copied, so the comparison also catches a change in its size.
    auto before = keyStates;
    keyCallback(window, -1, 0, GLFW_PRESS, 0);
    EXPECT_EQ(keyStates, before);
    EXPECT_FALSE(lastKeyPressed);
    EXPECT_FALSE(lastKeyReleased);
    EXPECT_EQ(calls, 0);
}

TEST_F(FrameworkTest, AutoRepeatRunsThePressCallbackButIsNotTraced) {
    int presses = 0, releases = 0;
    onKeyPress(GLFW_KEY_A, [&] { presses++; });
    onKeyRelease(GLFW_KEY_A, [&] { releases++; });
    printKeys = true;
    CaptureStdout out;
    sendKey(GLFW_KEY_A, GLFW_PRESS);
    sendKey(GLFW_KEY_A, GLFW_REPEAT);
    EXPECT_TRUE(keyStates[GLFW_KEY_A]);
    EXPECT_TRUE(lastKeyPressed);
    EXPECT_FALSE(lastKeyReleased);
    sendKey(GLFW_KEY_A, GLFW_REPEAT);
    sendKey(GLFW_KEY_A, GLFW_RELEASE);
    EXPECT_FALSE(keyStates[GLFW_KEY_A]);
    EXPECT_FALSE(lastKeyPressed);
    EXPECT_TRUE(lastKeyReleased);
    // One press and two repeats run the press callback three times, and the release callback runs
    // once. The trace still has one line each, since repeats are not printed.
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(releases, 1);
    // 65 is the code of GLFW_KEY_A, and the lower-case a is the key name printed after the action.
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Key 65 pressed a", "Key 65 released a"}));

    CaptureStdout odd;
    // Action 7 is none of press, release or repeat. The expected text is the exact printed line,
    // trailing blank included.
    keyCallback(window, GLFW_KEY_UP, glfwGetKeyScancode(GLFW_KEY_UP), 7, 0);
    EXPECT_EQ(odd.lines(), std::vector<std::string>{"Key 265 (has unkown action) "});
}

TEST_F(FrameworkTest, TypingAppendsKeyNamesAndBackspaceErases) {
    // Keys reach typedText only while typing is on; it is switched off again below to show that
    // the flag gates appending.
    typingEnabled = true;
    struct Step { int key; int action; std::string after; };
    const Step steps[] = {
        {GLFW_KEY_BACKSPACE, GLFW_PRESS, ""}, // nothing to erase
        {GLFW_KEY_H, GLFW_PRESS, "h"},
        {GLFW_KEY_H, GLFW_RELEASE, "h"},
        {GLFW_KEY_LEFT_SHIFT, GLFW_PRESS, "h"}, // Shift has no name and changes nothing
        {GLFW_KEY_I, GLFW_PRESS, "hi"},
        {GLFW_KEY_I, GLFW_REPEAT, "hii"},
        {GLFW_KEY_RIGHT, GLFW_PRESS, "hii"}, // arrow keys have no printable name
        {GLFW_KEY_1, GLFW_PRESS, "hii1"},
        {GLFW_KEY_BACKSPACE, GLFW_PRESS, "hii"},
    };
    for (const Step& s : steps) {
        sendKey(s.key, s.action);
        EXPECT_EQ(typedText, s.after) << "key " << s.key;
    }
    typingEnabled = false;
    // With typing off, the J press leaves the text at "hii".
    sendKey(GLFW_KEY_J, GLFW_PRESS);
    EXPECT_EQ(typedText, "hii");
}

TEST_F(FrameworkTest, HeldCallbacksRunInAscendingKeyOrderAndTheFirstRegistrationWins) {
    std::string order;
    // Held callbacks run in beginFrame in ascending key code, not in registration order: A (65)
    // runs before W (87), although W was registered first.
    onKeyHeld(GLFW_KEY_W, [&] { order += "W"; });
    onKeyHeld(GLFW_KEY_A, [&] { order += "A"; });
    onKeyHeld(GLFW_KEY_W, [&] { order += "second"; }); // dropped
    onKeyHeld(500, [&] { order += "never"; });          // a key that never had an event
    sendKey(GLFW_KEY_W, GLFW_PRESS);
    sendKey(GLFW_KEY_A, GLFW_PRESS);
    beginFrame();
    // The first frame ran A and W once each. W's second registration never ran, so "second" does
    // not appear.
    EXPECT_EQ(order, "AW");
    endFrame();
    // With A released only W is still held, so the second frame appends a single W, giving "AWW".
    sendKey(GLFW_KEY_A, GLFW_RELEASE);
    beginFrame();
    EXPECT_EQ(order, "AWW");
    endFrame();
}

// Every edge is seen by the whole frame after the poll that received it (its held-key
// callbacks and its render callback) and is gone in the frame after that.
TEST_F(FrameworkTest, InputEdgesLastExactlyOneFrame) {
    // Each case names an edge, an event that raises it and a probe that reads it, so one loop
    // checks all four edges the same way.
    struct Case { const char* edge; std::function<void()> event; std::function<bool()> seen; };
    const Case cases[] = {
        {"mousePressed", [] { sendButton(1, GLFW_PRESS); }, [] { return mousePressed[1]; }},
        {"mouseReleased", [] { sendButton(2, GLFW_RELEASE); }, [] { return mouseReleased[2]; }},
        {"lastKeyPressed", [] { sendKey(GLFW_KEY_K, GLFW_PRESS); }, [] { return lastKeyPressed; }},
        {"lastKeyReleased", [] { sendKey(GLFW_KEY_K, GLFW_RELEASE); }, [] { return lastKeyReleased; }},
    };
    printMouse = false;
    bool seenByHeldCallback = false;
    const Case* current = nullptr;
    // The held callback probes the current case from inside the frame. This records whether the
    // edge is already visible when held-key callbacks run, before the test body reads it.
    onKeyHeld(GLFW_KEY_SPACE, [&] { seenByHeldCallback = current && current->seen(); });
    sendKey(GLFW_KEY_SPACE, GLFW_PRESS); // held throughout, so its callback runs every frame
    // The first frame clears the Space press's own lastKeyPressed edge, so a stale edge cannot
    // satisfy the lastKeyPressed case.
    runFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        current = &c;
        c.event(); // as if it arrived in the last frame's poll
        // An edge raised before this frame must be seen both by the held callback during
        // beginFrame and by the test between beginFrame and endFrame.
        beginFrame();
        EXPECT_TRUE(seenByHeldCallback);
        EXPECT_TRUE(c.seen()) << "in the frame after the event";
        endFrame();
        // One frame later the same probe must read false in both places.
        beginFrame();
        EXPECT_FALSE(seenByHeldCallback);
        EXPECT_FALSE(c.seen()) << "one frame later";
        endFrame();
    }
    // Space is marked up directly, so no later frame finds its key held and runs this callback,
    // which writes through references to this test's locals.
    keyStates[GLFW_KEY_SPACE] = false;
}

// Held-key callbacks run first in a frame: they still see the previous frame's timing.
TEST_F(FrameworkTest, HeldCallbacksRunBeforeTheTimingUpdate) {
    // -1 is outside any clock or delta these frames produce, so an unchanged value would show the
    // callback never ran.
    float clockSeen = -1, deltaSeen = -1;
    onKeyHeld(GLFW_KEY_H, [&] {
        clockSeen = currentFrameTime;
        deltaSeen = deltaTime;
    });
    sendKey(GLFW_KEY_H, GLFW_PRESS);
    glfwSetTime(2.0);
    runFrame();
    // Between the frames the clock jumps from 2 to 5. A callback run after the timing update would
    // see about 5 and a delta near 3, both over the thresholds below. One run before it sees about
    // 2 and the first frame's delta of about 2.
    glfwSetTime(5.0);
    beginFrame();
    EXPECT_LT(clockSeen, 3.0f) << "the callback ran after the clock was read";
    EXPECT_LT(deltaSeen, 2.5f);
    EXPECT_GE(currentFrameTime, 5.0f);
    endFrame();
}

// ---- scroll, timing, FPS ----

TEST_F(FrameworkTest, ScrollDecaysGeometricallyFromFrameToFrame) {
    sendScroll(0.5, 1.0); // as if it arrived in the last poll
    // Each value is 0.75 times the one before: 1, 0.75, 0.5625 and 0.421875 are 0.75 to the powers
    // 0 to 3. X starts at 0.5 and decays the same way, so it stays half of Y.
    const double seen[] = {1.0, 0.75, 0.5625, 0.421875};
    for (double y : seen) {
        beginFrame();
        EXPECT_DOUBLE_EQ(smoothScrollY, y);
        EXPECT_DOUBLE_EQ(smoothScrollX, y / 2);
        endFrame();
    }
}

TEST_F(FrameworkTest, FirstFrameDeltaIsTheTimeSinceTheLibraryStarted) {
    beginFrame();
    EXPECT_GT(deltaTime, 0.0f);
    // With no earlier frame, the delta is measured from zero, so it equals the frame's clock
    // reading. From the second frame on, it is the difference of the two recorded readings.
    EXPECT_EQ(deltaTime, currentFrameTime);
    endFrame();
    beginFrame();
    EXPECT_EQ(deltaTime, currentFrameTime - lastFrameTime);
    endFrame();
}

// The clock is set before every frame, so the counts hold however slowly the frames run.
TEST_F(FrameworkTest, FpsLineCountsEveryFrameUpToTheFirstWholeSecond) {
    // Every frame of a batch runs at the same clock reading, so the FPS count sees exactly the
    // times given here and none of the real time spent.
    auto framesAt = [](int frames, double clock) {
        for (int i = 0; i < frames; i++) {
            glfwSetTime(clock);
            runFrame();
        }
    };
    CaptureStdout out;
    // Three frames at 0.25 stay under a second, so no line is printed. The frame at 1.0 reaches
    // it, and the line counts all four frames, this one included.
    framesAt(3, 0.25);
    EXPECT_EQ(out.text(), "");
    framesAt(1, 1.0);
    EXPECT_EQ(out.lines(), std::vector<std::string>{"FPS: 4"});

    out.clear();
    // The 59 frames at 1.5 are half a second after the line at 1.0 and print nothing. The frame at
    // 2.5 passes a whole second, and its count of 60 is every frame since the last line: 59 plus
    // 1.
    framesAt(59, 1.5);
    EXPECT_EQ(out.text(), "");
    framesAt(1, 2.5);
    EXPECT_EQ(out.lines(), std::vector<std::string>{"FPS: 60"}); // no decimal point
}

TEST_F(FrameworkTest, ResizeWithPostProcessingOffOnlySetsTheSize) {
    GLint vp[4];
    // The viewport is read before and after the resize. With post-processing off, the callback
    // stores the new size in screenWidth and screenHeight but leaves the viewport's width and
    // height as they were.
    glGetIntegerv(GL_VIEWPORT, vp);
    framebufferSizeCallback(window, 640, 480);
    EXPECT_EQ(screenWidth, 640);
    EXPECT_EQ(screenHeight, 480);
    GLint after[4];
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(vp[2], after[2]);
    EXPECT_EQ(vp[3], after[3]);

    // The post-processing targets keep the size they were made with.
    const glm::ivec2 made(800, 800);
    // The two 2D targets are checked with the shared helper. The multisample texture and the
    // depth-stencil renderbuffer are read below with the queries of their own targets.
    for (GLuint t : {screenTexture, bloomTexture}) EXPECT_EQ(getTextureSize(t, GL_TEXTURE_2D), made);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampleColorTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(glm::ivec2(w, h), made);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepthStencil);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    EXPECT_EQ(glm::ivec2(w, h), made);
}

TEST_F(FrameworkTest, WindowLibraryErrorsArePrintedWithTheirCode) {
    CaptureStdout out;
    // The callback is first called directly. Then the library itself reports a failing call
    // through the installed callback, and both lines come out in the order the errors arrive.
    errorCallback(65544, "Platform error");
    // A real error of the library after start-up: an input mode that does not exist.
    glfwSetInputMode(window, 0x12345, 0);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"GLFW error (65544): Platform error",
                                                     "GLFW error (65539): Invalid input mode 0x00012345"}));
}

TEST_F(FrameworkTest, QuitRequestAndCloseFlagEndTheLoop) {
    // shouldRun stays true until requestQuit, cancelQuit withdraws the request, and closeWindow
    // ends the loop again through the window's close flag.
    EXPECT_TRUE(shouldRun());
    requestQuit();
    EXPECT_FALSE(shouldRun());
    cancelQuit();
    EXPECT_TRUE(shouldRun());
    closeWindow();
    EXPECT_FALSE(shouldRun());
}
