// The demo world: turns input into panning, zooming, stepping and new ants, and draws
// the visible chunks (one call an atlas page), the ants (one call) and the cell under the cursor.
#include "antgame.h"
#include "chunktiles.h"
#include "squares.h"
#include "vornak.h"
#include <algorithm>
#include <climits>
#include <cmath>

double viewX = 0, viewY = 0;
float viewVelocityX = 0, viewVelocityY = 0;
float viewZoom = 0.1f;
float panStep = 0.1f;
AntGame* game = nullptr;

// The registry is keyed by the name's address: one constant per name.
static const char* const rulesetSquare = "square";
static const char* const rulesetConvolution = "convolution";
static const char* const rulesetTriangle = "triangle";
static const char* const rulesetTest = "test";

// Extreme zoom-out takes 1 / viewZoom beyond any integer range; these conversions truncate
// toward zero within +-limit, saturate beyond it and give 0 for NaN.
static int64_t saturate(double v, int64_t limit) {
    if (!(v == v)) return 0;
    if (v >= (double)limit) return limit;
    if (v <= -(double)limit) return -limit;
    return (int64_t)v;
}
// The mouse cell is where a new ant lands, so it is held to +-maxAntCell; the view's bounds
// only to where their chunk indices and the arithmetic on them stay exact.
static int64_t saturateCell(double v) { return saturate(v, maxAntCell); }
static const int64_t maxViewCell = (int64_t)1 << 52;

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

glm::vec2 markerCorner(glm::i64vec2 cell) {
    return glm::vec2((float)(((double)cell.x - viewX) + 1.0 / 6.0), (float)(((double)cell.y - viewY) + 1.0 / 6.0));
}

// A 2/3-cell square centred in world cell (x, y).
static glm::mat4 cellMarker(glm::i64vec2 cell) {
    glm::vec2 corner = markerCorner(cell);
    return rectModelMatrix(corner.x, corner.y, 2.0f / 3, 2.0f / 3, 0, 0, 0, glm::mat4(1.0f));
}

// The square of rectModelMatrix(corner, side, side) under scaleMatrix(viewZoom): its centre and
// half side as that product has them, so that a batched square lands where a draw of its own would.
static WorldSquare zoomedSquare(glm::vec2 corner, float side, float layer) {
    return WorldSquare{viewZoom * (corner.x + side / 2), viewZoom * (corner.y + side / 2), layer};
}

// Every entry of a grid (chunks, or the tiles of a level) with column in [firstX, lastX] and
// row in [firstY, lastY], in grid order, found without visiting the others.
template <class Grid, class Visit>
static void visitRange(Grid& grid, int64_t firstX, int64_t lastX, int64_t firstY, int64_t lastY, Visit visit) {
    if (firstX > INT_MAX || lastX < INT_MIN || firstY > INT_MAX || lastY < INT_MIN) return;
    for (auto column = grid.lower_bound((int)std::max(firstX, (int64_t)INT_MIN)); column != grid.end() && column->first <= lastX; ++column)
        for (auto row = column->second.lower_bound((int)std::max(firstY, (int64_t)INT_MIN));
             row != column->second.end() && row->first <= lastY; ++row)
            visit(column->first, row->first, row->second);
}

static int64_t floorDiv(int64_t v, int64_t d) { return v / d - (v % d < 0 ? 1 : 0); }

// The chunks in view, one draw call a page of the atlas. While a chunk spans 16 window pixels
// or more, each is drawn as itself; further out, the tiles of the level whose texels are half a
// pixel to a pixel wide stand in for them, so that what is drawn is bounded by the window.
static void drawChunksInView() {
    static std::vector<std::vector<WorldSquare>> pageSquares;
    const double reach = 1 / (double)viewZoom;
    const int64_t loX = saturate(-reach + viewX, maxViewCell), loY = saturate(-reach + viewY, maxViewCell);
    const int64_t hiX = saturate(reach + viewX, maxViewCell), hiY = saturate(reach + viewY, maxViewCell);
    const double cellsPerPixel = 2 / (std::fabs((double)viewZoom) * std::max(screenHeight, 1));
    const int level = cellsPerPixel > 2 ? (int)std::min(std::floor(std::log2(cellsPerPixel)), (double)maxTileLevel) : 0;

    const float side = (float)std::ldexp((double)chunkWidth, level);
    auto add = [&](glm::ivec2 at, int page, int layer) {
        if ((size_t)page >= pageSquares.size()) pageSquares.resize((size_t)page + 1);
        const double x = (double)((int64_t)chunkWidth * ((int64_t)at.x * ((int64_t)1 << level))) - viewX;
        const double y = (double)((int64_t)chunkHeight * ((int64_t)at.y * ((int64_t)1 << level))) - viewY;
        pageSquares[(size_t)page].push_back(zoomedSquare(glm::vec2((float)x, (float)y), side, (float)layer));
    };
    for (std::vector<WorldSquare>& squares : pageSquares) squares.clear();
    if (level == 0) {
        // One extra column and row on the low side covers the truncating divisions.
        visitRange(chunks, loX / chunkWidth - 1, hiX / chunkWidth, loY / chunkHeight - 1, hiY / chunkHeight,
                   [&](int x, int y, const Chunk& chunk) {
                       AtlasPlace place = takeChunkAtlasLayer(chunk);
                       add(glm::ivec2(x, y), place.page, place.layer);
                   });
    } else {
        const int64_t span = (int64_t)chunkWidth << level;
        visitRange(chunkTiles[(size_t)level - 1], floorDiv(loX, span) - 1, floorDiv(hiX, span) + 1, floorDiv(loY, span) - 1,
                   floorDiv(hiY, span) + 1, [&](int x, int y, const ChunkTile&) {
                       const ChunkTile* tile = drawableTile(level, glm::ivec2(x, y));
                       add(glm::ivec2(x, y), tile->atlasPage, tile->atlasLayer);
                   });
    }
    // Chunks are opaque, so blending them would only give back their own colours, at the cost
    // of reading every pixel beneath; coarse tiles let the background show through.
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    if (level == 0 && blending) glDisable(GL_BLEND);
    for (size_t page = 0; page < pageSquares.size(); page++)
        drawWorldSquares(pageSquares[page], viewZoom * (side / 2), chunkAtlasPages[page], glm::vec4(1, 1, 1, 1));
    if (level == 0 && blending) glEnable(GL_BLEND);
}

void AntGame::draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    currentUiMode = false;
    currentParent = scaleMatrix(glm::vec3(viewZoom, viewZoom, viewZoom));
    redrawChangedChunks();

    drawChunksInView();

    static std::vector<WorldSquare> antSquares;
    antSquares.clear();
    for (const Ant& ant : ants) antSquares.push_back(zoomedSquare(markerCorner(ant.position), 2.0f / 3, 0));
    drawWorldSquares(antSquares, viewZoom * ((2.0f / 3) / 2), 0, glm::vec4(1, 0, 0, 1));

    currentShader = loadShader("res/shaders/buttonOutline.shader", true);
    currentFloatUniforms["rounding"] = 0.2f;
    currentFloatUniforms["bevel"] = 1.0f;
    currentVec4Uniforms["bounds"] = glm::vec4(2.0f / 3);
    currentTransform = cellMarker(mouseCell);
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
