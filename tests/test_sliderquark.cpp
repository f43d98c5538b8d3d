// SliderQuark: the value from the handle's place, clicks and holds on the track, vertical
// sliders, the state colours, the draw styles and a slider driven by real input events.
#include "widget_fixture.h"
#include "sliderquark.h"
#include <cmath>

using SliderTest = WidgetTest;

// A screen-space slider from 0 to 10 whose track spans (0, 40)-(200, 60) horizontally, or
// (40, 0)-(60, 200) vertically, with a 20-pixel handle at the low end.
static void place(SliderQuark& s, bool horizontal) {
    s.setBool(0, true);
    s.horizontal = horizontal;
    s.minValue = 0;
    s.maxValue = 10;
    if (horizontal) {
        s.position = glm::vec3(100, 50, 0);
        s.scale = glm::vec3(100, 10, 1);
        s.track = HitBox(glm::vec3(0, 40, 0), glm::vec3(200, 60, 0));
        s.handle = HitBox(glm::vec3(0, 40, 0), glm::vec3(20, 60, 0));
    } else {
        s.position = glm::vec3(50, 100, 0);
        s.scale = glm::vec3(10, 100, 1);
        s.track = HitBox(glm::vec3(40, 0, 0), glm::vec3(60, 200, 0));
        s.handle = HitBox(glm::vec3(40, 0, 0), glm::vec3(60, 20, 0));
    }
}

// Puts the cursor at `along` on the slider's axis, across its middle.
static void cursorAt(const SliderQuark& s, float along) {
    mouseX = s.horizontal ? along : 50;
    mouseY = s.horizontal ? 50 : along;
}

static void setLeft(bool down, bool pressed, bool released) {
    mouseDown[0] = down, mousePressed[0] = pressed, mouseReleased[0] = released;
}

// The handle's centre along the slider's axis.
static float handleCentre(const SliderQuark& s) {
    int a = s.horizontal ? 0 : 1;
    return (s.handle.min[a] + s.handle.max[a]) / 2;
}

// ============================================================================
// Value
// ============================================================================

TEST_F(SliderTest, ValueFollowsTheHandleOnEitherAxis) {
    struct Case { const char* what; float lo, hi; double minValue, value; };
    const Case cases[] = {
        {"handle at the low end", 0, 20, 0, 0},
        {"handle at the high end", 180, 200, 0, 10},
        {"handle in the middle", 90, 110, 0, 5},
        {"other bounds", 90, 110, 4, 7},
        {"handle as long as the track: the low bound", 0, 200, 3, 3},
        {"handle as long as the track, off centre", 5, 205, 3, 3},
    };
    for (bool horizontal : {true, false}) {
        for (const Case& c : cases) {
            SliderQuark s;
            place(s, horizontal);
            s.minValue = c.minValue;
            int a = horizontal ? 0 : 1;
            s.handle.min[a] = c.lo;
            s.handle.max[a] = c.hi;
            cursorAt(s, 500); // far off, nothing held
            s.update();
            EXPECT_NEAR(s.value, c.value, 1e-5) << c.what << (horizontal ? " (horizontal)" : " (vertical)");
        }
    }
}

TEST_F(SliderTest, FreshSliderStartValues) {
    SliderQuark s;
    EXPECT_EQ(s.position, glm::vec3(0));
    EXPECT_EQ(s.scale, glm::vec3(1));
    EXPECT_EQ(s.layer, 0.0f);
    EXPECT_EQ(s.style, 2);
    EXPECT_TRUE(s.horizontal);
    EXPECT_EQ(s.value, 0.0);
    EXPECT_EQ(s.minValue, 0.0);
    EXPECT_EQ(s.maxValue, 1.0);
    EXPECT_EQ(s.track.min, glm::vec3(0));
    EXPECT_EQ(s.handle.max, glm::vec3(0));
    EXPECT_EQ(s.dragFrames, 0);
    EXPECT_EQ(s.getInt(5), standardShader);
}

TEST_F(SliderTest, UpdateCopiesSlotsIntoTheHitBoxesAndClaimsTheHover) {
    SliderQuark s;
    place(s, true);
    s.setFloat(2, 7);
    s.setBool(0, false);
    hoveredQuark = nullptr;
    cursorAt(s, 500);
    s.update();
    EXPECT_EQ(s.track.cornerRadius, 7.0f);
    EXPECT_FALSE(s.track.screenSpace);
    EXPECT_FALSE(s.handle.screenSpace);
    EXPECT_EQ(hoveredQuark, nullptr);

    s.setBool(0, true);
    cursorAt(s, 100);
    s.update();
    EXPECT_TRUE(s.track.screenSpace && s.handle.screenSpace);
    EXPECT_EQ(hoveredQuark, &s);
}

// ============================================================================
// Click and hold
// ============================================================================

TEST_F(SliderTest, ReleaseWithinEightHeldUpdatesIsAClick) {
    // Pressed at 150 on the track, held, then released there: a click centres the handle on
    // the cursor; a longer hold only crept the handle a little way.
    struct Case { int heldUpdates; bool jumps; };
    const Case cases[] = {{1, true}, {3, true}, {7, true}, {8, false}, {12, false}};
    for (bool horizontal : {true, false}) {
        for (const Case& c : cases) {
            SliderQuark s;
            place(s, horizontal);
            cursorAt(s, 150);
            for (int i = 0; i < c.heldUpdates; i++) {
                setLeft(true, i == 0, false);
                s.update();
            }
            EXPECT_EQ(s.dragFrames, c.heldUpdates);
            setLeft(false, false, true);
            s.update();
            EXPECT_EQ(s.dragFrames, 0);
            if (c.jumps) {
                EXPECT_EQ(handleCentre(s), 150.0f) << c.heldUpdates << " held";
                EXPECT_EQ(s.handle.max[horizontal ? 0 : 1] - s.handle.min[horizontal ? 0 : 1], 20.0f);
                EXPECT_TRUE(s.handle.hovered); // tested again where it landed
            } else {
                EXPECT_LT(handleCentre(s), 20.0f) << c.heldUpdates << " held";
            }
        }
    }
}

TEST_F(SliderTest, HoldCreepsHalfAPercentTowardsTheCursor) {
    for (bool horizontal : {true, false}) {
        SliderQuark s;
        place(s, horizontal);
        cursorAt(s, 110); // 100 pixels past the handle's centre
        setLeft(true, true, false);
        s.update();
        const int a = horizontal ? 0 : 1;
        EXPECT_FLOAT_EQ(s.handle.min[a], 0.5f);
        EXPECT_FLOAT_EQ(s.handle.max[a], 20.5f);
        EXPECT_EQ(s.handle.min[1 - a], 40.0f); // the cross axis stays
        EXPECT_EQ(s.value, 0.0);              // the value trails the move by one update
        setLeft(true, false, false);
        s.update();
        EXPECT_FLOAT_EQ(s.handle.min[a], 0.5f + 99.5f * 0.005f);
        EXPECT_NEAR(s.value, 10 * 0.5 / 180, 1e-6);
    }
}

TEST_F(SliderTest, HoldRulesForTheClickCounter) {
    // After the held updates and a release: where the handle's centre ends up, and so
    // whether the release counted as a click.
    struct Case { const char* what; float handleLo, cursor; int held; float centre; };
    const Case cases[] = {
        // Within 5 pixels of the handle's low edge the counter restarts every update, so
        // even a long hold ends in a click.
        {"cursor just before the handle", 50, 46, 12, 46},
        {"cursor well before the handle", 50, 30, 12, 30 + 30 * std::pow(0.995f, 12.0f)},
        // Holding the handle itself is no track hold: the counter stays 0, so the release
        // after a long hold is still a click.
        {"cursor on the handle", 50, 55, 10, 55},
    };
    for (const Case& c : cases) {
        SliderQuark s;
        place(s, true);
        s.handle.min.x = c.handleLo;
        s.handle.max.x = c.handleLo + 20;
        cursorAt(s, c.cursor);
        for (int i = 0; i < c.held; i++) {
            setLeft(true, i == 0, false);
            s.update();
        }
        setLeft(false, false, true);
        s.update();
        EXPECT_NEAR(handleCentre(s), c.centre, 0.05) << c.what;
    }
}

TEST_F(SliderTest, ClicksAndHoldsNearTheEndsKeepTheHandleOnTheTrack) {
    // A 0-100 slider on a 200-600 track with a 30-pixel handle: wherever the track is
    // clicked or held, the handle stays on it and the value in range.
    struct Case { const char* what; float cursor; int held; float lo, hi; double value; };
    const Case cases[] = {
        {"click 2 pixels from the high end", 598, 1, 570, 600, 100},
        {"click on the high end's last pixel", 599.9f, 1, 570, 600, 100},
        {"click 2 pixels from the low end", 202, 1, 200, 230, 0},
        {"click in the middle", 400, 1, 385, 415, 50},
        {"hold at the high end", 599, 3000, 570, 600, 100},
        {"hold at the low end", 201, 3000, 200, 230, 0},
    };
    for (bool horizontal : {true, false}) {
        for (const Case& c : cases) {
            SliderQuark s;
            s.setBool(0, true);
            s.horizontal = horizontal;
            s.minValue = 0;
            s.maxValue = 100;
            const int a = horizontal ? 0 : 1;
            s.position = glm::vec3(400, 400, 0);
            s.scale[a] = 200;
            s.scale[1 - a] = 10;
            s.track = HitBox(s.position - s.scale, s.position + s.scale);
            s.handle = HitBox(glm::vec3(390), glm::vec3(410)); // across the track
            s.handle.min[a] = 385;
            s.handle.max[a] = 415;
            mouseX = horizontal ? c.cursor : 400;
            mouseY = horizontal ? 400 : c.cursor;
            for (int i = 0; i < c.held; i++) {
                setLeft(true, i == 0, false);
                s.update();
                ASSERT_GE(s.handle.min[a], 200.0f) << c.what;
                ASSERT_LE(s.handle.max[a], 600.0f) << c.what;
                ASSERT_TRUE(s.value >= 0 && s.value <= 100) << c.what;
            }
            setLeft(false, false, true);
            s.update();
            setLeft(false, false, false);
            s.update(); // the value trails the handle by one update
            EXPECT_NEAR(s.handle.min[a], c.lo, 0.01) << c.what;
            EXPECT_NEAR(s.handle.max[a], c.hi, 0.01) << c.what;
            EXPECT_NEAR(s.value, c.value, 1e-4) << c.what;
        }
    }
}

TEST_F(SliderTest, AHandleItsOwnerPutOffTheTrackReadsAsTheNearerEnd) {
    struct Case { float lo; double value; };
    const Case cases[] = {{-50, 0}, {-5, 0}, {185, 10}, {300, 10}};
    for (const Case& c : cases) {
        SliderQuark s;
        place(s, true);
        s.handle.min.x = c.lo;
        s.handle.max.x = c.lo + 20;
        cursorAt(s, 500);
        s.update();
        EXPECT_EQ(s.value, c.value) << c.lo;
    }
}

TEST_F(SliderTest, TheHandleIsHitTestedAgainAfterACreep) {
    // The cursor just left of the handle on a held track: the creep brings the handle under
    // it, and the same update sees the handle hovered and held.
    SliderQuark s;
    place(s, true);
    s.handle.min.x = 100.05f;
    s.handle.max.x = 120.05f;
    cursorAt(s, 100);
    setLeft(true, true, false);
    s.update();
    EXPECT_LE(s.handle.min.x, 100.0f);
    EXPECT_TRUE(s.handle.hovered);
    EXPECT_TRUE(s.handle.leftDown);
}

TEST_F(SliderTest, HandleCreepingUnderTheCursorKeepsTheHold) {
    SliderQuark s;
    place(s, true);
    s.handle.min.x = 100; // already under the cursor, mid-hold
    s.handle.max.x = 120;
    s.dragFrames = 3;
    cursorAt(s, 115);
    setLeft(true, false, false);
    s.update();
    EXPECT_EQ(s.dragFrames, 4);
    EXPECT_GT(s.handle.min.x, 100.0f);

    s.dragFrames = 0; // a fresh press on the handle is the handle's, not the track's
    s.handle.min.x = 100;
    s.handle.max.x = 120;
    s.update();
    EXPECT_EQ(s.dragFrames, 0);
    EXPECT_EQ(s.handle.min.x, 100.0f);
}

TEST_F(SliderTest, DrivenByInputEventsOverSeveralFrames) {
    SliderQuark s;
    place(s, true);
    // One row per frame: what the event poll delivers (the cursor is sent every frame, so
    // a pointer event from the display cannot move it), then the value after update.
    const int none = -1;
    struct Frame { const char* what; float x; int action; double value; };
    const Frame frames[] = {
        {"cursor over the track", 110, none, 0},
        {"press: value taken before the first creep", 110, GLFW_PRESS, 0},
        {"held: crept 0.5 pixel", 110, none, 10 * 0.5 / 180},
        {"release: crept once more, then jumps", 110, GLFW_RELEASE, 10 * 0.9975 / 180},
        {"centred on 110", 110, none, 10 * 100.0 / 180},
        {"nothing held: stays", 300, none, 10 * 100.0 / 180},
    };
    for (const Frame& f : frames) {
        sendCursor(f.x, 50);
        if (f.action != none) sendButton(0, f.action);
        s.update();
        EXPECT_NEAR(s.value, f.value, 1e-4) << f.what;
        runFrame();
    }
    EXPECT_EQ(handleCentre(s), 110.0f);
}

// ============================================================================
// Drawing
// ============================================================================

TEST_F(SliderTest, StateColoursFirstMatchWins) {
    const glm::vec4 normal(0.1f, 0.2f, 0.3f, 1), disabled(0.4f, 0.4f, 0.4f, 1), hovered(0.5f, 0.6f, 0.7f, 1),
        pressed(0.9f, 0.8f, 0.7f, 1);
    struct Case { const char* what; bool disabled, trackDown, handleDown, trackHover, handleHover;
                  glm::vec4 colour, mult, add; };
    const glm::vec4 lit(0.075f, 0.075f, 0.075f, 0);
    const Case cases[] = {
        {"disabled beats everything", true, true, true, true, true, disabled, {0.5f, 0.5f, 0.5f, 1}, {0.1f, 0.1f, 0.1f, 0}},
        {"track held", false, true, false, true, false, pressed, glm::vec4(1.1f), lit},
        {"handle held", false, false, true, false, true, pressed, glm::vec4(1.1f), lit},
        {"track hovered", false, false, false, true, false, hovered, glm::vec4(1), lit},
        {"handle hovered", false, false, false, false, true, hovered, glm::vec4(1), lit},
        {"normal", false, false, false, false, false, normal, glm::vec4(1), glm::vec4(0)},
    };
    for (const Case& c : cases) {
        SliderQuark s;
        s.style = 0;
        s.setVec4(3, normal);
        s.setVec4(4, disabled);
        s.setVec4(5, hovered);
        s.setVec4(6, pressed);
        s.track.disabled = c.disabled;
        s.track.leftDown = c.trackDown;
        s.handle.leftDown = c.handleDown;
        s.track.hovered = c.trackHover;
        s.handle.hovered = c.handleHover;
        s.draw();
        EXPECT_EQ(s.getVec4(0), c.colour) << c.what;
        EXPECT_EQ(s.getVec4(1), c.mult) << c.what;
        EXPECT_EQ(s.getVec4(2), c.add) << c.what;
        EXPECT_EQ(currentColMult, c.mult) << c.what; // applied after the colours were chosen
    }
}

TEST_F(SliderTest, UniformOverridesByStyleAndAxis) {
    struct Case { const char* what; uint8_t style; bool horizontal; glm::vec4 bounds; float rounding, bevel; };
    const Case cases[] = {
        // Style 0 leaves the track's entries; the bevel is in units of the short side.
        {"nothing drawn, horizontal", 0, true, {100, 10, 1, 1}, 4, 0.5f * 10 / 100},
        {"nothing drawn, vertical", 0, false, {10, 100, 1, 1}, 4, 0.5f},
        // A drawn slider leaves the handle's entries.
        {"plain", 2, true, {20, 20, 0, 1}, 6, 0.5f},
        {"textured", 3, false, {20, 20, 0, 1}, 6, 0.5f},
    };
    for (const Case& c : cases) {
        SliderQuark s;
        place(s, c.horizontal);
        s.style = c.style;
        s.setFloat(2, 4);
        s.setFloat(3, 0.5f);
        s.handle.cornerRadius = 3;
        currentShader = 0;
        s.draw();
        EXPECT_EQ(currentVec4Uniforms["bounds"], c.bounds) << c.what;
        EXPECT_FLOAT_EQ(currentFloatUniforms["rounding"], c.rounding) << c.what;
        EXPECT_FLOAT_EQ(currentFloatUniforms["bevel"], c.bevel) << c.what;
        EXPECT_EQ(currentShader, standardShader) << c.what;
        EXPECT_TRUE(currentUiMode) << c.what; // the state was applied
    }
}

TEST_F(SliderTest, OnlyStylesTwoAndThreeDraw) {
    struct Case { uint8_t style; GLuint triangles; };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 4}, {3, 4}, {4, 0}, {255, 0}};
    for (const Case& c : cases) {
        SliderQuark s;
        place(s, true);
        s.style = c.style;
        EXPECT_EQ(primitivesDrawn([&] { s.draw(); }), c.triangles) << "style " << (int)c.style;
    }
}

TEST_F(SliderTest, PlainStylePaintsTrackAndHandleInTheirColours) {
    for (bool reset : {false, true}) { // also when every draw resets the draw state
        prepareWindow();
        SliderQuark s;
        place(s, true);
        s.handle.min.x = 90;
        s.handle.max.x = 110;
        s.setVec4(7, glm::vec4(0.5f, 0.6f, 0.7f, 1)); // track: times 0.9, minus 0.2
        s.setVec4(3, glm::vec4(0.2f, 0.9f, 0.4f, 1)); // handle, normal state
        autoReset = reset;
        s.draw();
        autoReset = false;
        GLint depthFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        EXPECT_EQ(depthFunc, GL_LESS); // as the slider found it
        const glm::ivec3 track(std::lround(255 * 0.25), std::lround(255 * 0.34), std::lround(255 * 0.43));
        struct Probe { int x, y; glm::ivec3 colour; };
        const Probe probes[] = {
            {30, 50, track}, {170, 45, track}, {100, 50, {51, 230, 102}}, {95, 42, {51, 230, 102}},
            {100, 30, {0, 0, 0}}, {210, 50, {0, 0, 0}},
        };
        for (const Probe& p : probes) {
            glm::ivec3 got = pixelAt(p.x, p.y);
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(got[i], p.colour[i], 2) << p.x << ", " << p.y << " channel " << i << (reset ? ", autoReset" : "");
        }
    }
}

TEST_F(SliderTest, TexturedStyleDrawsTheRectTexture) {
    SliderQuark s;
    place(s, true);
    s.style = 3;
    s.handle.min.x = 90;
    s.handle.max.x = 110;
    s.setVec4(7, glm::vec4(0, 0, 1, 1)); // ignored: the texture colours the track
    s.draw();
    ASSERT_EQ(resourceCache.count("IMGres/textures/DalmorixRect.png"), 1u);
    // The texture's warm greys (red 0.35 to 0.47, blue 0.29 to 0.38) times 1.8 minus 0.2.
    glm::ivec3 got = pixelAt(30, 50);
    EXPECT_GT(got.r, 100);
    EXPECT_LT(got.r, 170);
    EXPECT_GT(got.r, got.b);
    glm::ivec3 handle = pixelAt(100, 50); // twice the texture: brighter than the track
    EXPECT_GT(handle.g, got.g + 30);
}
