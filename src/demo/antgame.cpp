// The demo world: turns input into panning, zooming, stepping and new ants, and draws
// the visible chunks, the ants and the cell under the cursor.
#include "antgame.h"
#include "vornak.h"
#include <climits>
#include <cmath>

float viewX = 0, viewY = 0;
float viewVelocityX = 0, viewVelocityY = 0;
float viewZoom = 0.1f;
float panStep = 0.1f;
AntGame* game = nullptr;

// The registry is keyed by the name's address: one constant per name.
static const char* const rulesetSquare = "square";
static const char* const rulesetConvolution = "convolution";
static const char* const rulesetTriangle = "triangle";
static const char* const rulesetTest = "test";

// Extreme zoom-out takes 1 / viewZoom beyond the integer ranges; these conversions
// saturate there (and give 0 for NaN) instead of overflowing.
static int saturateInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return (int)v;
}
// The mouse cell is where a new ant lands, so it is held to +-maxAntCell.
static int64_t saturateCell(double v) {
    if (!(v == v)) return 0;
    if (v >= (double)maxAntCell) return maxAntCell;
    if (v <= -(double)maxAntCell) return -maxAntCell;
    return (int64_t)v;
}

void panUp() { viewVelocityY += panStep; }
void panDown() { viewVelocityY -= panStep; }
void panRight() { viewVelocityX += panStep; }
void panLeft() { viewVelocityX -= panStep; }

// ============================================================================
// Construction
// ============================================================================

AntGame::AntGame() : mouseCell(0, 0) {
    if (!isInitialized()) return;
    onKeyHeld(GLFW_KEY_W, panUp);
    onKeyHeld(GLFW_KEY_S, panDown);
    onKeyHeld(GLFW_KEY_D, panRight);
    onKeyHeld(GLFW_KEY_A, panLeft);
    camera.fov = 90;
    initDefaultRulesets();
    // Each is built before the next, so they draw from the random sequence in this order.
    rulesets.insert({rulesetSquare, makeRuleset("LRRRRRLLR", 0, 0, 0)});
    rulesets.insert({rulesetConvolution, makeRuleset("LLRRRLRLRLLR", 0, 0, 0)});
    rulesets.insert({rulesetTriangle, makeRuleset("RRLLLRLLLRRR", 0, 0, 0)});
    rulesets.insert({rulesetTest, makeRuleset("FFFFFFFRL", 0, 0, 0)});
    ants.push_back(Ant(glm::i64vec2(0, 0), rulesetConvolution));
    for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(-1, 0), glm::ivec2(-1, -1), glm::ivec2(0, -1)})
        chartChunk(p);
}

// ============================================================================
// Per frame
// ============================================================================

void AntGame::update() {
    float zoom = (float)(viewZoom + (std::pow(2.0, (double)viewZoom) - 1) * (smoothScrollY * 0.05));
    // Capped on the high side. Only a scroll beyond any real wheel's reach could make it
    // infinite on the low side; the view then stays where it was rather than becoming
    // undrawable for good.
    if (zoom > maxViewZoom) viewZoom = maxViewZoom;
    else if (std::isfinite(zoom)) viewZoom = zoom;
    if (viewZoom == 0) viewZoom += 1;
    panStep = (float)(0.005 / viewZoom);
    viewX += viewVelocityX;
    viewY += viewVelocityY;
    viewVelocityX = (float)(viewVelocityX * 0.8);
    viewVelocityY = (float)(viewVelocityY * 0.8);

    double w = screenWidth, h = screenHeight;
    mouseCell.x = saturateCell(std::floor((mouseX - w / 2) / (w / 2) / viewZoom + viewX));
    mouseCell.y = saturateCell(std::floor((h / 2 - mouseY) / (h / 2) / viewZoom + viewY));

    if (mouseDown[1]) {
        for (Ant& ant : ants) {
            int k = 0;
            for (int key : {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_LEFT_ALT})
                if (keyStates[key]) k++;
            ant.step((int)std::pow(10.0, k));
        }
    }
    if (mouseReleased[0]) ants.push_back(Ant(mouseCell, rulesetRL));
}

// A 2/3-cell square centred in world cell (x, y).
static glm::mat4 cellMarker(int64_t x, int64_t y) {
    float ax = (float)(((float)(double)x - viewX) + 1.0 / 6.0);
    float ay = (float)(((float)(double)y - viewY) + 1.0 / 6.0);
    return rectModelMatrix(ax, ay, 2.0f / 3, 2.0f / 3, 0, 0, 0, glm::mat4(1.0f));
}

void AntGame::draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    currentUiMode = false;
    currentParent = scaleMatrix(glm::vec3(viewZoom, viewZoom, viewZoom));

    glm::ivec2 lo(saturateInt(-1 / viewZoom + viewX), saturateInt(-1 / viewZoom + viewY));
    glm::ivec2 hi(saturateInt(1 / viewZoom + viewX), saturateInt(1 / viewZoom + viewY));
    // One extra column and row on the low side covers the truncating divisions.
    for (auto& [X, column] : chunks) {
        if (X < lo.x / chunkWidth - 1 || X > hi.x / chunkWidth) continue;
        for (auto& [Y, chunk] : column) {
            if (Y < lo.y / chunkHeight - 1 || Y > hi.y / chunkHeight) continue;
            currentTransform = rectModelMatrix((float)((int64_t)chunkWidth * X) - viewX,
                                               (float)((int64_t)chunkHeight * Y) - viewY,
                                               (float)chunkWidth, (float)chunkHeight, 0, 0, 0, glm::mat4(1.0f));
            ::draw(chunk.texture, glm::vec4(1, 1, 1, 1), 0, 0);
        }
    }

    size_t count = ants.size();
    for (size_t i = 0; i < count; i++) {
        currentTransform = cellMarker(ants[i].position.x, ants[i].position.y);
        ::draw(0, glm::vec4(1, 0, 0, 1), 0, 0);
    }

    currentShader = loadShader("res/shaders/buttonOutline.shader", true);
    currentFloatUniforms["rounding"] = 0.2f;
    currentFloatUniforms["bevel"] = 1.0f;
    currentVec4Uniforms["bounds"] = glm::vec4(2.0f / 3);
    currentTransform = cellMarker(mouseCell.x, mouseCell.y);
    ::draw(0, glm::vec4(1, 1, 0, 1), 0, 0);
}

void AntGame::draw3D() {}

void renderFrame() {
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0.8f, 0.8f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    game->update();
    game->draw3D();
    glDisable(GL_DEPTH_TEST);
    game->draw();
}
