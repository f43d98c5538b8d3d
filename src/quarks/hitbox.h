// The widgets' mouse target: an axis-aligned box hit-tested as a rounded rectangle or as
// the ellipse inscribed in it, in window pixels or projected from the 3-D scene.
#pragma once
#include <glm/glm.hpp>

class HitBox {
public:
    int shape = 0;              // 0 rounded rectangle; anything else the inscribed ellipse
    glm::vec3 min;              // low corner: left and top edges in screen space
    glm::vec3 max;              // high corner: right and bottom edges in screen space
    float cornerRadius = 0;     // pixels; 0 gives sharp corners
    bool hovered = false;       // cursor inside the shape at the last update
    bool leftPressed = false;   // hovered, and the left button went down in the last poll
    bool leftDown = false;      // hovered, and the left button is held
    bool leftReleased = false;  // hovered, and the left button went up in the last poll
    bool rightPressed = false;  // the same for the right button
    bool rightDown = false;
    bool rightReleased = false;
    bool draggable = false;     // a screen-space box follows the cursor while held by the left button
    bool screenSpace = true;    // min and max are window pixels; otherwise model coordinates
    bool disabled = false;      // an update changes nothing
    glm::vec3 dragMin{0.0f};    // lowest allowed min of a draggable box (x and y)
    glm::vec3 dragMax{0.0f};    // highest allowed max of a draggable box (x and y)

    HitBox(glm::vec3 min, glm::vec3 max);
    ~HitBox();

    void setDragLimits(glm::vec3 min, glm::vec3 max);
    void update(float mx, float my); // hit test and flags for a cursor at (mx, my) in window pixels
    void update();                   // the same at the framework's cursor
};
