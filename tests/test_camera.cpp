// The camera (basis, view, orbit, zoom, turning, moving, easing) and the transform and
// projection helpers. No OpenGL needed: these are pure maths over globals.
#include "camera.h"
#include "drawstate.h"
#include "window.h"
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>
#include <limits>

static const float eps = 1e-4f;
static const glm::mat4 identity(1.0f);

// Component-wise closeness of two glm vectors, with both printed on failure.
template <typename V>
static ::testing::AssertionResult near(const V& actual, const V& expected, float tolerance) {
    for (int i = 0; i < actual.length(); i++) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "component " << i << ": got (";
            for (int j = 0; j < actual.length(); j++) failure << (j ? ", " : "") << actual[j];
            failure << "), expected (";
            for (int j = 0; j < expected.length(); j++) failure << (j ? ", " : "") << expected[j];
            return failure << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
#define EXPECT_VEC_NEAR(actual, expected, tolerance) EXPECT_TRUE(near((actual), (expected), (tolerance)))

// A camera as the framework builds its own, so every case starts from the same state.
static Camera freshCamera() { return Camera(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0), -90.0f, 0.0f); }

// ============================================================================
// Camera
// ============================================================================

TEST(Camera, GlobalStartsAtItsDefaults) {
    EXPECT_EQ(camera.position, glm::vec3(0, 0, 1));
    EXPECT_EQ(camera.worldUp, glm::vec3(0, 1, 0));
    EXPECT_EQ(camera.yaw, -90.0f);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(camera.mode, 1);
    EXPECT_TRUE(camera.planar);
    EXPECT_EQ(camera.speed, 2.5f);
    EXPECT_FLOAT_EQ(camera.sensitivity, 0.1f);
    EXPECT_EQ(camera.fov, 116.0f);
    EXPECT_EQ(camera.distance, 1.0f);
    EXPECT_FLOAT_EQ(camera.minDistance, 0.1f);
    EXPECT_EQ(camera.maxDistance, std::numeric_limits<float>::infinity());
    EXPECT_VEC_NEAR(camera.front, glm::vec3(0, 0, -1), eps);
    EXPECT_VEC_NEAR(camera.right, glm::vec3(1, 0, 0), eps);
    EXPECT_VEC_NEAR(camera.up, glm::vec3(0, 1, 0), eps);
    EXPECT_VEC_NEAR(camera.left, -camera.right, 0.0f);
    EXPECT_VEC_NEAR(camera.down, -camera.up, 0.0f);
    EXPECT_VEC_NEAR(camera.back, -camera.front, 0.0f);
}

TEST(Camera, FreshViewLooksFromZOneAtTheOrigin) {
    glm::mat4 view = camera.viewMatrix();
    struct Case { glm::vec4 world, viewSpace; };
    for (Case c : {Case{{0, 0, 0, 1}, {0, 0, -1, 1}}, Case{{3, -2, 0, 1}, {3, -2, -1, 1}},
                   Case{{0, 0, 1, 1}, {0, 0, 0, 1}}, Case{{1, 1, -4, 1}, {1, 1, -5, 1}}})
        EXPECT_VEC_NEAR(view * c.world, c.viewSpace, eps);
}

TEST(Camera, OrbitModePutsTheEyeDistanceBehindPosition) {
    Camera cam = freshCamera();
    cam.position = glm::vec3(2, 3, 4);
    cam.mode = 0;
    for (float distance : {1.0f, 2.5f}) {
        cam.distance = distance;
        glm::mat4 view = cam.viewMatrix();
        glm::vec3 eye = cam.position - cam.front * distance;
        EXPECT_VEC_NEAR(view * glm::vec4(eye, 1), glm::vec4(0, 0, 0, 1), eps);
        EXPECT_VEC_NEAR(view * glm::vec4(cam.position, 1), glm::vec4(0, 0, -distance, 1), eps);
    }
    cam.mode = 1; // free flight: the eye is the position itself
    EXPECT_VEC_NEAR(cam.viewMatrix() * glm::vec4(cam.position, 1), glm::vec4(0, 0, 0, 1), eps);
}

TEST(Camera, ZoomInOrbitModeStaysWithinTheDistanceBounds) {
    Camera cam = freshCamera();
    cam.mode = 0;
    deltaTime = 0.5f;
    struct Case { float maxDistance, offset, expected; };
    for (Case c : {Case{INFINITY, 1.0f, 0.5f},     // 1 - 0.5 * 1
                   Case{INFINITY, 1000.0f, 0.1f},  // floored at minDistance
                   Case{INFINITY, -20.0f, 11.0f},  // no ceiling by default
                   Case{4.0f, -20.0f, 4.0f}}) {    // an explicit ceiling holds
        cam.distance = 1.0f;
        cam.maxDistance = c.maxDistance;
        cam.zoomBy(c.offset);
        EXPECT_FLOAT_EQ(cam.distance, c.expected) << "offset " << c.offset;
        EXPECT_EQ(cam.fov, 116.0f); // orbit zoom leaves the field of view alone
    }
}

TEST(Camera, ZoomInFreeModeClampsTheFieldOfView) {
    Camera cam = freshCamera();
    deltaTime = 0.5f; // free zoom has no frame-time factor
    struct Case { float fov, offset, expected; };
    for (Case c : {Case{116, 200, 1}, Case{1, -500, 180}, Case{90, 30, 60}, Case{90, -30, 120},
                   Case{181, -5, 180}}) { // outside [1, 180]: no step, only the clamp
        cam.fov = c.fov;
        cam.zoomBy(c.offset);
        EXPECT_FLOAT_EQ(cam.fov, c.expected) << "from " << c.fov << " by " << c.offset;
    }
    cam.fov = 116;
    cam.zoomBy(200);
    cam.zoomBy(-500);
    EXPECT_EQ(cam.fov, 180.0f);
}

TEST(Camera, TurnLimitsPitchOnlyWhenAsked) {
    struct Case { float yOffset; bool constrain; float pitch; };
    for (Case c : {Case{100000, true, 89}, Case{-100000, true, -89}, Case{500, true, 50},
                   Case{1200, false, 120}, Case{-2000, false, -200}}) {
        Camera cam = freshCamera();
        cam.turn(0, c.yOffset, c.constrain);
        EXPECT_FLOAT_EQ(cam.pitch, c.pitch) << c.yOffset << (c.constrain ? " constrained" : " free");
    }
}

TEST(Camera, TurnRecomputesTheBasis) {
    Camera cam = freshCamera();
    cam.turn(900, 0, true); // yaw -90 + 90 = 0: looking along +x
    EXPECT_FLOAT_EQ(cam.yaw, 0.0f);
    EXPECT_VEC_NEAR(cam.front, glm::vec3(1, 0, 0), eps);
    EXPECT_VEC_NEAR(cam.right, glm::vec3(0, 0, 1), eps);
    EXPECT_VEC_NEAR(cam.back, glm::vec3(-1, 0, 0), eps);
    cam.turn(0, 450, true); // pitch 45: front tilts up, up tilts back
    float h = std::sqrt(0.5f);
    EXPECT_VEC_NEAR(cam.front, glm::vec3(h, h, 0), eps);
    EXPECT_VEC_NEAR(cam.up, glm::vec3(-h, h, 0), eps);
    EXPECT_VEC_NEAR(cam.down, -cam.up, 0.0f);
}

// One frame step at deltaTime 0.5 and fov 90: 2.5 * 0.5 * 1.
static const float step = 1.25f;

TEST(Camera, MoveAlongPlanarStaysLevel) {
    // Pitch chosen so that front is (0, 0.6, -0.8).
    Camera cam = freshCamera();
    cam.pitch = glm::degrees(std::asin(0.6f));
    cam.recomputeBasis();
    EXPECT_VEC_NEAR(cam.front, glm::vec3(0, 0.6f, -0.8f), eps);
    cam.fov = 90;
    deltaTime = 0.5f;
    struct Case { int direction; glm::vec3 moved; };
    for (Case c : {Case{0, {0, 0, -step}}, Case{1, {0, 0, step}}, Case{2, {-step, 0, 0}},
                   Case{3, {step, 0, 0}}, Case{4, {0, step, 0}}, Case{5, {0, -step, 0}}}) {
        cam.position = glm::vec3(0);
        cam.moveAlong(c.direction);
        EXPECT_VEC_NEAR(cam.position, c.moved, eps) << "direction " << c.direction;
    }
}

TEST(Camera, MoveAlongFollowsTheFullBasisWhenNotPlanar) {
    Camera cam = freshCamera();
    cam.pitch = glm::degrees(std::asin(0.6f));
    cam.recomputeBasis();
    cam.planar = false;
    cam.fov = 90;
    deltaTime = 0.5f;
    struct Case { int direction; glm::vec3 moved; };
    for (Case c : {Case{0, {0, 0.6f * step, -0.8f * step}}, Case{1, {0, -0.6f * step, 0.8f * step}},
                   Case{4, {0, 0.8f * step, 0.6f * step}}, Case{3, {step, 0, 0}}}) {
        cam.position = glm::vec3(0);
        cam.moveAlong(c.direction);
        EXPECT_VEC_NEAR(cam.position, c.moved, eps) << "direction " << c.direction;
    }
}

TEST(Camera, MoveAlongScalesWithFieldOfViewAndIgnoresUnknownCodes) {
    Camera cam = freshCamera();
    deltaTime = 0.5f;
    cam.fov = 45; // half the field of view, half the step
    cam.position = glm::vec3(0);
    cam.moveAlong(3);
    EXPECT_VEC_NEAR(cam.position, glm::vec3(step / 2, 0, 0), eps);
    for (int code : {-1, 6, 7, 100}) {
        cam.position = glm::vec3(1, 2, 3);
        cam.moveAlong(code);
        EXPECT_EQ(cam.position, glm::vec3(1, 2, 3)) << "code " << code;
    }
}

TEST(Camera, PlanarMoveWithAVerticalFrontKeepsPositionFinite) {
    // Looking straight up leaves no level forward direction: forward moves nothing instead
    // of writing NaN into the position.
    Camera cam = freshCamera();
    cam.front = glm::vec3(0, 1, 0);
    deltaTime = 0.5f;
    cam.position = glm::vec3(1, 2, 3);
    cam.moveAlong(0);
    EXPECT_EQ(cam.position, glm::vec3(1, 2, 3));
    cam.moveAlong(3); // sideways still works
    EXPECT_VEC_NEAR(cam.position, glm::vec3(1 + 2.5f * 0.5f * 116 / 90, 2, 3), eps);
}

TEST(Camera, MoveTowardsEasesByTheSmoothingFactor) {
    Camera cam = freshCamera();
    struct Case { float smoothing, dt; glm::vec3 expected; };
    // From (2, 4, 6) towards (10, 20, 30): c * t + target * (1 - t), t = max(smoothing + dt, 0).
    for (Case c : {Case{-10, 0.5f, {10, 20, 30}},   // jumps
                   Case{0, 0, {10, 20, 30}},        // t = 0 jumps too
                   Case{0.25f, 0.25f, {6, 12, 18}}, // halfway
                   Case{1, 0, {2, 4, 6}},           // stays
                   Case{1.5f, 0, {-2, -4, -6}}}) {  // beyond 1 moves away
        cam.position = glm::vec3(2, 4, 6);
        deltaTime = c.dt;
        cam.moveTowards(10, 20, 30, c.smoothing);
        EXPECT_VEC_NEAR(cam.position, c.expected, eps) << "smoothing " << c.smoothing;
    }
}

// ============================================================================
// Model matrices
// ============================================================================

TEST(Transforms, RectModelMatrixMapsTheQuadOntoTheRectangle) {
    struct Case { float x, y, w, h; glm::vec4 corner, mapped; };
    for (Case c : {Case{0, 0, 2, 2, {-1, -1, 0, 1}, {0, 0, 0, 1}}, Case{0, 0, 2, 2, {1, 1, 0, 1}, {2, 2, 0, 1}},
                   Case{10, 20, 100, 50, {-1, -1, 0, 1}, {10, 20, 0, 1}},
                   Case{10, 20, 100, 50, {1, 1, 0, 1}, {110, 70, 0, 1}},
                   Case{10, 20, 100, 50, {0, 0, 7, 1}, {60, 45, 0, 1}}}) // z is flattened
        EXPECT_VEC_NEAR(rectModelMatrix(c.x, c.y, c.w, c.h, 0, 0, 0, identity) * c.corner, c.mapped, eps);
    glm::mat4 parent = translationMatrix(glm::vec3(0, 0, 5));
    EXPECT_VEC_NEAR(rectModelMatrix(0, 0, 2, 2, 0, 0, 0, parent) * glm::vec4(1, 1, -3, 1), glm::vec4(2, 2, 5, 1), eps);
}

TEST(Transforms, ModelMatrixTakesRadiansAndRotatesXThenYThenZInCallOrder) {
    const float quarter = glm::half_pi<float>();
    // rx = pi/2 turns the y axis onto the z axis.
    EXPECT_VEC_NEAR(modelMatrix(glm::vec3(0), glm::vec3(1), quarter, 0, 0, identity) * glm::vec4(0, 1, 0, 0),
                    glm::vec4(0, 0, 1, 0), eps);
    // x axis: z rotation acts first (x -> y), then x rotation (y -> z).
    EXPECT_VEC_NEAR(modelMatrix(glm::vec3(0), glm::vec3(1), quarter, 0, quarter, identity) * glm::vec4(1, 0, 0, 0),
                    glm::vec4(0, 0, 1, 0), eps);
    EXPECT_VEC_NEAR(rotateXYZ(identity, quarter, 0, quarter) * glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), eps);
    EXPECT_VEC_NEAR(rotationMatrix(quarter, 0, quarter) * glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), eps);
    // Scale, then rotate, then translate, then the parent.
    glm::mat4 m = modelMatrix(glm::vec3(1, 2, 3), glm::vec3(2), 0, 0, quarter, scaleMatrix(glm::vec3(10)));
    EXPECT_VEC_NEAR(m * glm::vec4(1, 0, 0, 1), glm::vec4(10, 40, 30, 1), eps);
    EXPECT_EQ(modelMatrix(glm::vec3(0), glm::vec3(1), 0, 0, 0, identity), identity);
}

TEST(Transforms, SimpleMatrices) {
    EXPECT_VEC_NEAR(translationMatrix(glm::vec3(1, 2, 3)) * glm::vec4(1, 1, 1, 1), glm::vec4(2, 3, 4, 1), 0.0f);
    EXPECT_VEC_NEAR(scaleMatrix(glm::vec3(1, 2, 3)) * glm::vec4(1, 1, 1, 1), glm::vec4(1, 2, 3, 1), 0.0f);
    glm::mat4x3 m = makeMat4x3(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6), glm::vec3(7, 8, 9), glm::vec3(10, 11, 12));
    EXPECT_EQ(m[0], glm::vec3(1, 2, 3));
    EXPECT_EQ(m[3], glm::vec3(10, 11, 12));
}

TEST(Transforms, MapRangeTakesEndBeforeStart) {
    struct Case { float value, fromEnd, fromStart, toEnd, toStart, expected; };
    for (Case c : {Case{5, 10, 0, 100, 0, 50}, Case{0, 10, 0, 100, 50, 50}, Case{2, 4, 0, 10, 20, 15},
                   Case{10, 10, 0, 100, 0, 100}, Case{-5, 10, 0, 100, 0, -50}})
        EXPECT_FLOAT_EQ(mapRange(c.value, c.fromEnd, c.fromStart, c.toEnd, c.toStart), c.expected);
    EXPECT_FALSE(std::isfinite(mapRange(1, 3, 3, 10, 0))); // an empty source range is not guarded
}

// ============================================================================
// Projection
// ============================================================================

// The draw state as start-up leaves it, an 800 by 800 window and the default camera.
class Projection : public ::testing::Test {
protected:
    void SetUp() override {
        currentParent = currentTransform = identity;
        currentUiMode = false;
        billboard = false;
        screenWidth = screenHeight = 800;
        camera = freshCamera();
    }
};

TEST_F(Projection, UiModeCornersMapToClipCorners) {
    currentUiMode = true;
    struct Case { glm::vec4 pixel; float x, y; };
    for (Case c : {Case{{800, 800, 0, 1}, 1, -1}, Case{{0, 0, 0, 1}, -1, 1}, Case{{400, 200, 0, 1}, 0, 0.5f}}) {
        glm::vec4 clip = projectToClip(c.pixel);
        EXPECT_NEAR(clip.x, c.x, eps);
        EXPECT_NEAR(clip.y, c.y, eps);
        EXPECT_EQ(clip.w, 1.0f);
    }
}

TEST_F(Projection, PerspectiveResultIsNotDividedByW) {
    glm::vec4 clip = projectToClip(glm::vec4(0, 0, -1, 1)); // two units in front of the eye
    EXPECT_NEAR(clip.x, 0, eps);
    EXPECT_NEAR(clip.y, 0, eps);
    EXPECT_NEAR(clip.w, 2, eps);
}

TEST_F(Projection, BillboardAppliesEvenInUiMode) {
    // Camera looking along +x: right (0, 0, 1), up (0, 1, 0), front (1, 0, 0). The basis goes in
    // front of the transform's own scale, and the transform's translation is kept.
    camera.turn(900, 0, true);
    currentUiMode = true;
    struct Case { glm::mat4 transform; glm::vec4 p; bool billboard; glm::vec4 clip; };
    for (Case c : {Case{identity, {100, 0, 0, 1}, false, {-1.0025f, 1, 100, 1}},
                   Case{identity, {100, 0, 0, 1}, true, {-0.7525f, 1, 0, 1}},
                   Case{scaleMatrix(glm::vec3(2)), {50, 0, 0, 1}, true, {-0.7525f, 1, 0, 1}},
                   Case{translationMatrix(glm::vec3(10, 20, 0)) * scaleMatrix(glm::vec3(2)), {50, 0, 0, 1}, true,
                        {-0.7525f, 0.95f, 10, 1}}}) {
        currentTransform = c.transform;
        billboard = c.billboard;
        EXPECT_VEC_NEAR(projectToClip(c.p), c.clip, eps) << (c.billboard ? "billboard" : "plain");
    }
}

TEST_F(Projection, ProjectPointAndModelViewProjectionAgreeIn3D) {
    currentParent = translationMatrix(glm::vec3(0.5f, -0.25f, -2));
    glm::vec4 p(0.3f, 0.2f, 0.1f, 1);
    EXPECT_VEC_NEAR(modelViewProjection(identity) * p, projectPoint(p), eps);
    currentTransform = identity;
    EXPECT_VEC_NEAR(projectToClip(p), projectPoint(p), eps); // same near and far planes
}

TEST_F(Projection, MinimisedWindowStillProjectsToFiniteValues) {
    screenWidth = screenHeight = 0; // a minimised window counts as 1 by 1, as in the draw calls
    for (bool ui : {false, true}) {
        currentUiMode = ui;
        glm::vec4 clip = projectToClip(glm::vec4(0.5f, 0.5f, 0, 1));
        for (int i = 0; i < 4; i++) EXPECT_TRUE(std::isfinite(clip[i])) << (ui ? "ui" : "3-D") << " component " << i;
        glm::mat4 mvp = modelViewProjection(identity);
        EXPECT_TRUE(std::isfinite(mvp[0][0]) && std::isfinite(mvp[1][1]));
    }
    EXPECT_EQ(screenWidth, 0) << "the window size itself is left alone";
}

TEST_F(Projection, WorldToScreenIsCentredWithXRightAndYUp) {
    screenWidth = 801; // integer half: 400
    glm::vec4 centre = worldToScreen(glm::vec4(0, 0, 0, 1));
    EXPECT_VEC_NEAR(centre, glm::vec4(400, 400, -1, 1), eps);
    glm::vec4 rightUp = worldToScreen(glm::vec4(0.1f, 0.1f, 0, 1));
    EXPECT_GT(rightUp.x, centre.x);
    EXPECT_GT(rightUp.y, centre.y);
    EXPECT_NEAR(rightUp.x - 400, 801 / glm::radians(116.0f) * 0.1f, 1e-3);
}

// A camera at (0, 0, 1) looking along +x: right (0, 0, 1), left (0, 0, -1), up (0, 1, 0),
// front (1, 0, 0), back (-1, 0, 0).
static void lookAlongX() {
    camera.yaw = 0;
    camera.recomputeBasis();
}

// The perspective of the conveniences, worked out by hand points in world space.
static glm::mat4 fixedPerspective() { return glm::perspective(glm::radians(116.0f), 1.0f, 0.05f, 100.0f); }

// modelViewProjection's billboard turns the model by the camera's left, up and back: the
// model's x runs to the camera's left, its z backwards.
TEST_F(Projection, ModelViewProjectionBillboardTurnsByLeftUpAndBack) {
    lookAlongX();
    billboard = true;
    const glm::mat4 model = translationMatrix(glm::vec3(3, 0, 1)) * scaleMatrix(glm::vec3(2));
    struct Case { glm::vec4 local; glm::vec3 world; };
    const Case cases[] = {
        {{0, 0, 0, 1}, {3, 0, 1}},
        {{0.5f, 0, 0, 1}, {3, 0, 0}},  // x, scaled by 2, along left (0, 0, -1)
        {{0, 0.5f, 0, 1}, {3, 1, 1}},  // y along up
        {{0, 0, 0.5f, 1}, {2, 0, 1}},  // z along back (-1, 0, 0)
    };
    const glm::mat4 mvp = modelViewProjection(model);
    for (const Case& c : cases)
        EXPECT_VEC_NEAR(mvp * c.local, fixedPerspective() * camera.viewMatrix() * glm::vec4(c.world, 1), eps)
            << c.local.x << "," << c.local.y << "," << c.local.z;
}

// In UI mode modelViewProjection is the pixel orthographic projection (y down) after the view.
TEST_F(Projection, ModelViewProjectionInUiModeIsThePixelOrthographic) {
    currentUiMode = true;
    struct Case { glm::vec4 pixel; float x, y; };
    for (Case c : {Case{{800, 800, 0, 1}, 1, -1}, Case{{0, 0, 0, 1}, -1, 1}, Case{{200, 600, 0, 1}, -0.5f, -0.5f}}) {
        glm::vec4 clip = modelViewProjection(identity) * c.pixel;
        EXPECT_NEAR(clip.x, c.x, eps);
        EXPECT_NEAR(clip.y, c.y, eps);
        EXPECT_EQ(clip.w, 1.0f);
    }
}

// worldToScreen's billboard also turns by left, up and back: a point half a unit along the
// model's x lands at world (0, 0, -0.5), 1.5 units to the camera's left.
TEST_F(Projection, WorldToScreenBillboardTurnsByLeftUpAndBack) {
    lookAlongX();
    const float perRadian = 800 / glm::radians(116.0f);
    struct Case { glm::vec4 p; bool billboard; glm::vec4 screen; };
    const Case cases[] = {
        {{0.5f, 0, 0, 1}, false, {400 + perRadian * -1, 400, -0.5f, 1}}, // world (0.5, 0, 0): 1 left, 0.5 ahead
        {{0.5f, 0, 0, 1}, true, {400 + perRadian * -1.5f, 400, 0, 1}},
        {{0, 0.5f, 0, 1}, true, {400 + perRadian * -1, 400 + perRadian * 0.5f, 0, 1}},
        {{0, 0, 0.5f, 1}, true, {400 + perRadian * -1, 400, 0.5f, 1}},  // world (-0.5, 0, 0): behind the eye
    };
    for (const Case& c : cases) {
        billboard = c.billboard;
        EXPECT_VEC_NEAR(worldToScreen(c.p), c.screen, 1e-3f) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

// projectToClip follows nearPlane and farPlane; projectPoint and modelViewProjection keep
// 0.05 and 100. For a point 2 units ahead, clip z = ((f + n) / (f - n)) * 2 - 2fn / (f - n).
TEST_F(Projection, OnlyProjectToClipFollowsTheNearAndFarPlanes) {
    const glm::vec4 p(0, 0, -1, 1); // 2 units in front of the eye
    const float fixedZ = (100.05f * 2 - 10) / 99.95f;
    struct Case { float nearPlane, farPlane, clipZ; };
    for (Case c : {Case{0.05f, 100, fixedZ}, Case{0.5f, 10, 11 / 9.5f}, Case{1, 3, 1}}) {
        nearPlane = c.nearPlane;
        farPlane = c.farPlane;
        SCOPED_TRACE(::testing::Message() << "near " << c.nearPlane << " far " << c.farPlane);
        EXPECT_NEAR(projectToClip(p).z, c.clipZ, eps);
        EXPECT_NEAR(projectPoint(p).z, fixedZ, eps);
        EXPECT_NEAR((modelViewProjection(identity) * p).z, fixedZ, eps);
    }
    nearPlane = 0.05f;
    farPlane = 100;
}
