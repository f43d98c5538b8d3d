// SliderQuark: a value slider of a track and a handle, each with its own hit box, drawn
// with the button program in a plain or a textured style.
#pragma once
#include "hitbox.h"
#include "quark.h"
#include <cstdint>

// Slots beyond the base layout: bool 0 also puts both hit boxes in screen space; float 2
// corner rounding of the track, float 3 bevel; vec4 3 normal, 4 disabled, 5 hovered,
// 6 pressed colour of the handle; vec4 7 track colour. vec4 0 to 2 are written by draw.
// position and scale are the track's centre and half extents in window pixels.
class SliderQuark : public Quark {
public:
    uint8_t style = 2;        // 2 plain, 3 textured, anything else draws nothing
    bool horizontal = true;   // runs along x; otherwise along y
    double value = 0;         // from the handle's place, recomputed by every update
    double maxValue = 1;      // value with the handle at the high end of the track
    double minValue = 0;      // value with the handle at the low end
    HitBox track{glm::vec3(0.0f), glm::vec3(0.0f)};  // the owner places it over the track
    HitBox handle{glm::vec3(0.0f), glm::vec3(0.0f)}; // where the handle is, and is drawn
    int dragFrames = 0;       // updates the track has been held without the handle

    SliderQuark();

    void update() override; // hit boxes, value, click and hold; once per frame
    void draw() override;   // state colours, track, handle
};
