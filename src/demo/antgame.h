// The demo world: the ants, the cell under the cursor, and the view's pan and zoom; plus
// the program's per-frame render callback.
#pragma once
#include "ant.h"
#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>
#include <vector>

class AntGame {
public:
    std::vector<Ant> ants;  // every ant, in creation order; only grows
    glm::i64vec2 mouseCell; // world cell under the cursor, recomputed every update

    AntGame();     // keys, camera, rulesets, the first ant and four chunks (after init only)
    void update(); // zoom, pan, mouse cell, ant steps, new ants; once per frame
    void draw();   // visible chunks, ants, the highlighted cell; once per frame
    void draw3D(); // hook for 3-D drawing: nothing
};

// ---- the view: world point (wx, wy) is drawn at ((wx - viewX) * viewZoom, (wy - viewY) * viewZoom) ----
// The centre is a double, and every placement is taken from it in double precision before it
// becomes a float: exact to far below a pixel wherever an ant can be.
extern double viewX, viewY;                // world point, in cells, at the view's centre
extern float viewVelocityX, viewVelocityY; // pan velocity, cells per frame
extern float viewZoom;                     // view units per cell; half the view spans 1 / viewZoom cells
extern float panStep;                      // velocity a held pan key adds per frame

// Zooming in grows viewZoom by 2^viewZoom per notch, so unchecked it reaches infinity in a
// few frames. At this cap a cell already spans three and a half view heights, and one
// notch back from it still lands on the positive side.
const float maxViewZoom = 7;
// New ants stay within this many cells of the origin, where every position and chunk
// index is exact and a walk of any practical length cannot overflow.
const int64_t maxAntCell = (int64_t)1 << 35;

// The lower left corner of the marker of a cell (a 2/3-cell square centred in it, as ants and
// the cell under the cursor are shown), relative to the view's centre, before the zoom.
glm::vec2 markerCorner(glm::i64vec2 cell);

void panUp();
void panDown();
void panRight();
void panLeft();

extern AntGame* game; // the program's world, made by main after the font is loaded

// One frame of the program: viewport and grey clear, update with depth testing on, draw
// with it off.
void renderFrame();
