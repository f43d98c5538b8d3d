// HitBox: the rounded-rectangle and ellipse hit tests with their edges, the button flags,
// disabling, dragging inside limits, and boxes projected from the scene.
#include "harness.h"
#include "hitbox.h"
#include <cmath>

// Adds nothing to FrameworkTest; the tests set the framework's mouse and window globals directly
// and read the box's fields after update.
class HitBoxTest : public FrameworkTest {};

// Sets the framework's left and right button state as an event poll would leave it.
static void setButtons(bool leftDown, bool leftPressed, bool leftReleased, bool rightDown = false,
                       bool rightPressed = false, bool rightReleased = false) {
    // Index 0 is the left button and 1 the right; the arguments come as down, pressed, released,
    // unlike the order flags() uses.
    mouseDown[0] = leftDown, mousePressed[0] = leftPressed, mouseReleased[0] = leftReleased;
    mouseDown[1] = rightDown, mousePressed[1] = rightPressed, mouseReleased[1] = rightReleased;
}

// The six flags in a fixed order, for comparing in one go.
static std::vector<bool> flags(const HitBox& b) {
    // Pressed, down, released for the left button, then the same for the right.
    return {b.leftPressed, b.leftDown, b.leftReleased, b.rightPressed, b.rightDown, b.rightReleased};
}

// ============================================================================
// Hit test
// ============================================================================

TEST_F(HitBoxTest, HitTestByShapeEdgesAndCorners) {
    // Shape 0 is the rounded rectangle using cornerRadius; the -3 case shows that any other value
    // tests an ellipse inscribed in the box.
    struct Case { const char* what; int shape; float radius; glm::vec2 lo, hi, cursor; bool hovered; };
    // A rounded 100 by 50 box of radius 10 has corner circles at (10, 10), (90, 10), (10, 40) and
    // (90, 40). (97, 3) lies 9.9 from (90, 10) and hits; (97.2, 2.8) lies 10.18 away and misses;
    // (92, 0.2) falls in the corner square, 10.002 away, so it misses though the straight edges
    // would take it. For the ellipse, (1, 1) gives u² + v² of about 1.88 and misses, while the rim
    // itself, at 1, hits.
    const Case cases[] = {
        {"empty box, at its corner", 0, 0, {5, 5}, {5, 5}, {5, 5}, false},
        {"empty ellipse, at its corner", 1, 0, {5, 5}, {5, 5}, {5, 5}, false},
        {"low corner is inclusive", 0, 0, {10, 10}, {20, 20}, {10, 10}, true},
        {"right edge is exclusive", 0, 0, {10, 10}, {20, 20}, {20, 15}, false},
        {"bottom edge is exclusive", 0, 0, {10, 10}, {20, 20}, {15, 20}, false},
        {"just inside the high corner", 0, 0, {10, 10}, {20, 20}, {19.9f, 19.9f}, true},
        {"just left of the box", 0, 0, {10, 10}, {20, 20}, {9.9f, 15}, false},
        {"rounded: top-left corner cut off", 0, 10, {0, 0}, {100, 50}, {1, 1}, false},
        {"rounded: inside the top-left circle", 0, 10, {0, 0}, {100, 50}, {5, 5}, true},
        {"rounded: top edge between corners", 0, 10, {0, 0}, {100, 50}, {50, 1}, true},
        {"rounded: left edge between corners", 0, 10, {0, 0}, {100, 50}, {1, 25}, true},
        {"rounded: top-right corner cut off", 0, 10, {0, 0}, {100, 50}, {99, 1}, false},
        {"rounded: bottom-left corner cut off", 0, 10, {0, 0}, {100, 50}, {1, 49}, false},
        {"rounded: bottom-right corner cut off", 0, 10, {0, 0}, {100, 50}, {99, 49}, false},
        {"rounded: inside the bottom-right circle", 0, 10, {0, 0}, {100, 50}, {95, 45}, true},
        // The right-hand circles are centred 10 in from the right edge: (90, 10) and (90, 40).
        {"rounded: top-right, just inside its circle", 0, 10, {0, 0}, {100, 50}, {97, 3}, true},
        {"rounded: top-right, just outside its circle", 0, 10, {0, 0}, {100, 50}, {97.2f, 2.8f}, false},
        {"rounded: top-right, near the top edge", 0, 10, {0, 0}, {100, 50}, {90.5f, 0.5f}, true},
        {"rounded: top-right, outside its circle 8 from the edge", 0, 10, {0, 0}, {100, 50}, {92, 0.2f}, false},
        {"rounded: bottom-right, outside its circle 8 from the edge", 0, 10, {0, 0}, {100, 50}, {92, 49.8f}, false},
        {"rounded: bottom-right, just inside its circle", 0, 10, {0, 0}, {100, 50}, {97, 47}, true},
        {"rounded: bottom-right, just outside its circle", 0, 10, {0, 0}, {100, 50}, {97.2f, 47.2f}, false},
        {"rounded: bottom-right, near the right edge", 0, 10, {0, 0}, {100, 50}, {99.5f, 40.5f}, true},
        {"rounded: right edge between corners", 0, 10, {0, 0}, {100, 50}, {99.5f, 25}, true},
        {"sharp: the very corner", 0, 0, {0, 0}, {100, 50}, {0, 0}, true},
        {"ellipse: centre", 1, 0, {0, 0}, {100, 50}, {50, 25}, true},
        {"ellipse: box corner", 1, 0, {0, 0}, {100, 50}, {1, 1}, false},
        {"ellipse: top of the rim (v = -1)", 1, 0, {0, 0}, {100, 50}, {50, 0}, true},
        {"ellipse: left of the rim (u = -1)", 1, 0, {0, 0}, {100, 50}, {0, 25}, true},
        {"ellipse: any non-zero shape", -3, 0, {0, 0}, {100, 50}, {2, 2}, false},
        {"ellipse ignores the radius", 1, 10, {0, 0}, {100, 50}, {5, 5}, false},
    };
    for (const Case& c : cases) {
        // Low edges are inclusive and high edges exclusive, so a zero-size box is hit nowhere, not
        // even at its own corner.
        HitBox box(glm::vec3(c.lo, 0), glm::vec3(c.hi, 0));
        box.shape = c.shape;
        // The ellipse ignores this: at (5, 5) it gives 0.81 + 0.64 = 1.45 and misses, where the
        // rounded box would hit.
        box.cornerRadius = c.radius;
        // Each case uses a fresh box with the cursor passed in, so the framework cursor plays no
        // part.
        box.update(c.cursor.x, c.cursor.y);
        EXPECT_EQ(box.hovered, c.hovered) << c.what;
    }
}

TEST_F(HitBoxTest, FreshBoxStartValues) {
    HitBox box(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6));
    // A new box is a sharp screen-space rectangle, neither draggable nor disabled, with no flags
    // and zero drag limits; those limits pull a draggable box to the origin, as
    // DragLimitsClampEvenWithoutDragging shows.
    EXPECT_EQ(box.shape, 0);
    EXPECT_EQ(box.min, glm::vec3(1, 2, 3));
    EXPECT_EQ(box.max, glm::vec3(4, 5, 6));
    EXPECT_EQ(box.cornerRadius, 0.0f);
    EXPECT_FALSE(box.hovered || box.draggable || box.disabled);
    EXPECT_TRUE(box.screenSpace);
    EXPECT_EQ(flags(box), std::vector<bool>(6, false));
    EXPECT_EQ(box.dragMin, glm::vec3(0));
    EXPECT_EQ(box.dragMax, glm::vec3(0));
}

TEST_F(HitBoxTest, NoArgumentUpdateUsesTheFrameworkCursor) {
    HitBox box(glm::vec3(10, 10, 0), glm::vec3(20, 40, 0));
    // sendCursor sets the framework cursor that update() reads; (15, 30) is inside 10..20 by
    // 10..40, and (30, 15) lies to its right.
    sendCursor(15, 30);
    box.update();
    EXPECT_TRUE(box.hovered);
    sendCursor(30, 15);
    box.update();
    EXPECT_FALSE(box.hovered);
}

// ============================================================================
// Button flags
// ============================================================================

TEST_F(HitBoxTest, ButtonFlagsFollowTheMouseOnlyWhileHovered) {
    // Mouse state and expected flags in one order: left pressed, down, released; right
    // pressed, down, released.
    using Six = std::vector<bool>;
    // One box carries over from step to step; it is not draggable, so it never moves.
    struct Step { const char* what; glm::vec2 cursor; Six mouse, expected; };
    // While the cursor is over the box its flags copy the mouse; off it every flag clears, so a
    // press or release made outside is never seen and a held button is dropped once the cursor
    // leaves.
    const Step steps[] = {
        {"left press over the box", {15, 15}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
        {"left held over the box", {15, 15}, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        {"left held, cursor left the box", {25, 15}, {0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"left released outside", {25, 15}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"left released over the box", {15, 15}, {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}},
        {"right press over the box", {15, 15}, {0, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0}},
        {"right released over the box", {15, 15}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}},
        {"both held over the box", {15, 15}, {0, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}},
        {"both pressed outside", {5, 15}, {1, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 0}},
    };
    HitBox box(glm::vec3(10, 10, 0), glm::vec3(20, 20, 0));
    for (const Step& s : steps) {
        // Reorders the steps' flag order into the down, pressed, released order setButtons takes.
        setButtons(s.mouse[1], s.mouse[0], s.mouse[2], s.mouse[4], s.mouse[3], s.mouse[5]);
        box.update(s.cursor.x, s.cursor.y);
        EXPECT_EQ(flags(box), s.expected) << s.what;
    }
}

TEST_F(HitBoxTest, DisabledBoxKeepsItsFlagsAndPlace) {
    HitBox box(glm::vec3(10, 10, 0), glm::vec3(20, 20, 0));
    box.draggable = true;
    box.setDragLimits(glm::vec3(0), glm::vec3(100));
    // Press over the box; the wide limits leave it where it is.
    setButtons(true, true, false);
    box.update(15, 15);
    ASSERT_TRUE(box.hovered && box.leftDown);

    // A disabled update changes nothing: hovered and the flags keep their last values and the box
    // stays put, though the cursor is away and the mouse differs.
    box.disabled = true;
    setButtons(false, false, true, true, true, false);
    box.update(60, 60); // would drag the box and clear every flag
    EXPECT_TRUE(box.hovered);
    EXPECT_EQ(flags(box), (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(box.min, glm::vec3(10, 10, 0));
    EXPECT_EQ(box.max, glm::vec3(20, 20, 0));
}

// ============================================================================
// Dragging
// ============================================================================

TEST_F(HitBoxTest, DraggedBoxFollowsTheCursorFromTheSecondUpdate) {
    HitBox box(glm::vec3(10, 10, 0), glm::vec3(30, 20, 0));
    box.draggable = true;
    // The box is 20 by 10, so centring on the cursor puts min at the cursor minus (10, 5).
    box.setDragLimits(glm::vec3(0), glm::vec3(45, 100, 0));
    EXPECT_EQ(box.dragMin, glm::vec3(0));
    EXPECT_EQ(box.dragMax, glm::vec3(45, 100, 0));
    // Each step's hit test uses the box as it was before that step's move.
    struct Step { const char* what; glm::vec2 cursor; bool down; glm::vec2 min, max; };
    // The move follows leftDown from the previous update, and the hit test runs before the move.
    // Centred on (38, 22) the box would span 28..48 across, so it is pushed back to end at the 45
    // limit: 25..45. On release leftDown was still set, so (44, 24) moves it once more, to 19..29
    // down. At (100, 80) it was held, so it jumps, but the hit test made before the move misses
    // and clears leftDown, and the next step leaves it.
    const Step steps[] = {
        {"the press is seen, no move yet", {15, 15}, true, {10, 10}, {30, 20}},
        {"centred on the cursor", {25, 18}, true, {15, 13}, {35, 23}},
        {"still held: follows", {30, 20}, true, {20, 15}, {40, 25}},
        {"held past the high limit", {38, 22}, true, {25, 17}, {45, 27}},
        {"the release update still moves it", {44, 24}, false, {25, 19}, {45, 29}},
        {"released: stays", {30, 20}, false, {25, 19}, {45, 29}},
        {"pressed over it", {30, 20}, true, {25, 19}, {45, 29}},
        {"jumped out while held: moves once", {100, 80}, true, {25, 75}, {45, 85}},
        {"lost: stays", {102, 82}, true, {25, 75}, {45, 85}},
    };
    for (const Step& s : steps) {
        // Pressed stays false throughout; leftDown follows down only while hovered.
        setButtons(s.down, false, false);
        box.update(s.cursor.x, s.cursor.y);
        EXPECT_EQ(glm::vec2(box.min), s.min) << s.what;
        EXPECT_EQ(glm::vec2(box.max), s.max) << s.what;
    }
}

TEST_F(HitBoxTest, DragLimitsClampEvenWithoutDragging) {
    struct Case { const char* what; glm::vec2 dragMin, dragMax, min, max; };
    // Limits apply at each update of a draggable box, even with the cursor far off at (300, 300).
    // The box is 20 by 10 at (50, 60). The high limit is applied before the low one: with limits
    // (52, 61) to (60, 65) the box is first pushed back to (40, 55), then up to (52, 61), so it
    // ends past the high limit.
    const Case cases[] = {
        {"start limits push the box to the origin", {0, 0}, {0, 0}, {0, 0}, {20, 10}},
        {"inside wide limits it stays", {0, 0}, {500, 500}, {50, 60}, {70, 70}},
        {"past the high limit", {0, 0}, {60, 65}, {40, 55}, {60, 65}},
        {"below the low limit", {55, 62}, {500, 500}, {55, 62}, {75, 72}},
        {"limits narrower than the box: the low one wins", {52, 61}, {60, 65}, {52, 61}, {72, 71}},
    };
    for (const Case& c : cases) {
        HitBox box(glm::vec3(50, 60, 0), glm::vec3(70, 70, 0));
        box.draggable = true;
        box.setDragLimits(glm::vec3(c.dragMin, 0), glm::vec3(c.dragMax, 0));
        box.update(300, 300);
        EXPECT_EQ(glm::vec2(box.min), c.min) << c.what;
        EXPECT_EQ(glm::vec2(box.max), c.max) << c.what;
    }
    HitBox fixed(glm::vec3(50, 60, 0), glm::vec3(70, 70, 0)); // not draggable: never clamped
    fixed.update(300, 300);
    EXPECT_EQ(fixed.min, glm::vec3(50, 60, 0));
}

TEST_F(HitBoxTest, ProjectedBoxIsNeitherDraggedNorClamped) {
    // A unit box at z 0 in front of the camera; (400, 400) is the window centre, over it.
    HitBox box(glm::vec3(-0.5f, -0.5f, 0), glm::vec3(0.5f, 0.5f, 0));
    box.screenSpace = false;
    box.draggable = true;
    setButtons(true, true, false);
    // The cursor is over the projected box, so the press sets leftDown as it would for a screen
    // box.
    box.update(400, 400);
    ASSERT_TRUE(box.leftDown);
    // Held and moved, yet the box stays, and the zero drag limits that pull a screen box to the
    // origin do not apply either.
    box.update(420, 410);
    EXPECT_EQ(box.min, glm::vec3(-0.5f, -0.5f, 0));
    EXPECT_EQ(box.max, glm::vec3(0.5f, 0.5f, 0));
}

// ============================================================================
// Boxes in the scene
// ============================================================================

TEST_F(HitBoxTest, ProjectedBoxIsHitWhereItAppearsOnScreen) {
    // The camera at (0, 0, 1) sees a unit box at z = 0 centred in the window; with a
    // 116-degree view the half-height of 0.5 units covers 0.5 / tan(58°) of half the window.
    const float half = 400 * 0.5f / std::tan(glm::radians(58.0f));
    // World y points up, window y down: the box above the origin lies above the centre.
    struct Case { const char* what; glm::vec2 lo, hi, cursor; bool hovered; };
    // half comes to about 125 pixels, so the unit box spans roughly 275 to 525 each way and one
    // pixel either side of an edge decides the case; the quarter box from (0, 0) to (0.5, 0.5)
    // shows up and to the right of the centre.
    const glm::vec2 lo(-0.5f, -0.5f), hi(0.5f, 0.5f), above(0, 0), aboveHi(0.5f, 0.5f);
    const Case cases[] = {
        {"centre", lo, hi, {400, 400}, true},
        {"inside the left edge", lo, hi, {400 - half + 1, 400}, true},
        {"inside the high corner", lo, hi, {400 + half - 1, 400 + half - 1}, true},
        {"left of the box", lo, hi, {400 - half - 1, 400}, false},
        {"below the box", lo, hi, {400, 400 + half + 1}, false},
        {"far corner of the window", lo, hi, {10, 10}, false},
        {"quarter box, up and right", above, aboveHi, {400 + half / 2, 400 - half / 2}, true},
        {"quarter box, not down and right", above, aboveHi, {400 + half / 2, 400 + half / 2}, false},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh box in scene space, with no buttons involved.
        HitBox box(glm::vec3(c.lo, 0), glm::vec3(c.hi, 0));
        box.screenSpace = false;
        box.update(c.cursor.x, c.cursor.y);
        EXPECT_EQ(box.hovered, c.hovered) << c.what;
    }
}

TEST_F(HitBoxTest, ProjectedBoxInAWindowThatIsNotSquare) {
    // An 800 by 400 window: the box is centred at (400, 200) and its half height covers
    // 0.5 / tan(58°) of half the window's height; world y up is window y down.
    screenWidth = 800;
    screenHeight = 400;
    // Here half is about 62.5; the same half applies across, so the box stays square on screen in
    // a window twice as wide as high.
    const float half = 200 * 0.5f / std::tan(glm::radians(58.0f));
    struct Case { glm::vec2 cursor; bool hovered; };
    const Case cases[] = {
        {{400, 200}, true}, {{400, 200 - half + 1}, true}, {{400, 200 + half - 1}, true},
        {{400, 200 - half - 1}, false}, {{400, 200 + half + 1}, false}, {{400 + half - 1, 200}, true},
        {{400 + half + 1, 200}, false}, {{400, 400}, false},
    };
    for (const Case& c : cases) {
        HitBox box(glm::vec3(-0.5f, -0.5f, 0), glm::vec3(0.5f, 0.5f, 0));
        box.screenSpace = false;
        box.update(c.cursor.x, c.cursor.y);
        EXPECT_EQ(box.hovered, c.hovered) << c.cursor.x << ", " << c.cursor.y;
    }
    HitBox upper(glm::vec3(0, 0, 0), glm::vec3(0.5f, 0.5f, 0)); // above the centre on screen
    upper.screenSpace = false;
    // Half of half to the right and up lands inside the box over the upper right quarter.
    upper.update(400 + half / 2, 200 - half / 2);
    EXPECT_TRUE(upper.hovered);
    // Puts back the 800 by 800 window the other tests here centre on.
    screenWidth = screenHeight = 800;
}

TEST_F(HitBoxTest, ProjectedUpdateLeavesBillboardOnAndUiModeOff) {
    // Both are set opposite to what a projected update leaves, so the checks see its effect.
    billboard = false;
    currentUiMode = true;
    HitBox box(glm::vec3(-0.5f, -0.5f, 0), glm::vec3(0.5f, 0.5f, 0));
    box.screenSpace = false;
    // After a projected update billboard is on and UI mode off, whatever they were before.
    box.update(400, 400);
    EXPECT_TRUE(billboard);
    EXPECT_FALSE(currentUiMode);

    billboard = false;
    currentUiMode = true;
    HitBox flat(glm::vec3(10, 10, 0), glm::vec3(20, 20, 0)); // screen space: no state change
    flat.update(15, 15);
    EXPECT_FALSE(billboard);
    EXPECT_TRUE(currentUiMode);
}

TEST_F(HitBoxTest, ProjectedBoxBehindTheCameraKeepsItsFlags) {
    HitBox box(glm::vec3(-0.5f, -0.5f, 0), glm::vec3(0.5f, 0.5f, 0));
    box.screenSpace = false;
    setButtons(true, true, false);
    // At the centre with the left button pressed, the box is hovered and its left pressed and down
    // flags are set.
    box.update(400, 400);
    ASSERT_TRUE(box.hovered);
    ASSERT_EQ(flags(box), (std::vector<bool>{true, true, false, false, false, false}));

    box.min.z = box.max.z = 2; // the camera sits at z = 1 looking towards -z
    setButtons(false, false, true);
    // Behind the camera the update changes nothing: the far cursor and the release go unseen, and
    // hovered and every flag keep the values of the last update.
    box.update(10, 10);
    EXPECT_TRUE(box.hovered);
    EXPECT_EQ(flags(box), (std::vector<bool>{true, true, false, false, false, false}));
}
