// HitBox: the hit test (rounded rectangle or ellipse, optionally projected from the scene),
// the six button flags, and dragging inside limits.
#include "hitbox.h"
#include "camera.h"
#include "drawstate.h"
#include "window.h"

HitBox::HitBox(glm::vec3 min, glm::vec3 max) : min(min), max(max) {}

HitBox::~HitBox() {}

void HitBox::setDragLimits(glm::vec3 min, glm::vec3 max) {
    dragMin = min;
    dragMax = max;
}

// Position of p in its corner circle, -1 to 1 across the circle's diameter, for the low or
// the high side of the box. The quotient is single precision, the rest double.
static double cornerCoord(float p, float lo, float hi, float r, bool lowSide) {
    if (lowSide) return ((double)((p - lo - 2 * r) / (2 * r)) + 0.5) * 2;
    return ((double)((p - hi + 2 * r) / (2 * r)) - 0.5) * 2;
}

static bool insideShape(int shape, float r, glm::vec2 lo, glm::vec2 hi, float mx, float my) {
    if (!(lo.x <= mx && mx < hi.x && lo.y <= my && my < hi.y)) return false;
    if (shape != 0) {
        double u = ((double)((mx - lo.x) / (hi.x - lo.x)) - 0.5) * 2;
        double v = ((double)((my - lo.y) / (hi.y - lo.y)) - 0.5) * 2;
        return u * u + v * v <= 1;
    }
    bool lowX = mx < lo.x + r, highX = !lowX && mx > hi.x - r;
    bool lowY = my < lo.y + r, highY = !lowY && my > hi.y - r;
    if (!(lowX || highX) || !(lowY || highY)) return true;
    double u = cornerCoord(mx, lo.x, hi.x, r, lowX);
    double v = cornerCoord(my, lo.y, hi.y, r, lowY);
    return u * u + v * v <= 1;
}

// Window-pixel position of a clip-space point, single precision.
static glm::vec2 clipToWindow(glm::vec4 c) {
    return glm::vec2((c.x / c.w + 1) * (float)screenWidth / 2, (1 - c.y / c.w) * (float)screenHeight / 2);
}

void HitBox::update(float mx, float my) {
    if (disabled) return;
    glm::vec2 lo(min), hi(max);

    if (!screenSpace) {
        // The built-in quad stretched over the box, flattened to z = 0, as the draw calls
        // would place it; both state changes are left in force.
        billboard = true;
        currentUiMode = false;
        glm::vec3 centre = (min + max) / 2.0f, extent = max - min;
        currentTransform = modelMatrix(centre, glm::vec3(extent.x / 2, extent.y / 2, 0), 0, 0, 0, glm::mat4(1.0f));
        glm::vec4 c1 = projectToClip(glm::vec4(1, 1, 0, 1));
        glm::vec4 c2 = projectToClip(glm::vec4(-1, -1, 0, 1));
        glm::vec2 s1 = clipToWindow(c1), s2 = clipToWindow(c2);
        if (c1.z < 0 || c2.z < 0) return; // behind the camera: keep the last flags
        lo = glm::min(s1, s2);
        hi = glm::max(s1, s2);
    }
    glm::vec2 size = hi - lo;

    // Follow the cursor once the previous update saw the box held; the hit test below
    // still uses the box from before the move.
    if (draggable && leftDown && screenSpace) {
        min.x = mx - size.x / 2;
        min.y = my - size.y / 2;
        max.x = size.x / 2 + mx;
        max.y = size.y / 2 + my;
    }

    hovered = insideShape(shape, cornerRadius, lo, hi, mx, my);
    leftDown = hovered && mouseDown[0];
    leftPressed = hovered && mousePressed[0];
    leftReleased = hovered && mouseReleased[0];
    rightDown = hovered && mouseDown[1];
    rightPressed = hovered && mousePressed[1];
    rightReleased = hovered && mouseReleased[1];

    // Keep a draggable box inside its limits; the low limit wins when they are too close.
    if (draggable && screenSpace) {
        if (max.x > dragMax.x) { max.x = dragMax.x; min.x = dragMax.x - size.x; }
        if (dragMin.x > min.x) { min.x = dragMin.x; max.x = dragMin.x + size.x; }
        if (max.y > dragMax.y) { max.y = dragMax.y; min.y = dragMax.y - size.y; }
        if (dragMin.y > min.y) { min.y = dragMin.y; max.y = dragMin.y + size.y; }
    }
}

void HitBox::update() { update(mouseX, mouseY); }
