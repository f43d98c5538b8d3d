// SliderQuark: the per-frame update (value from the handle, a click moves the handle under
// the cursor, a hold creeps it there) and the state-coloured draw of track and handle.
#include "sliderquark.h"
#include "vornak.h"
#include <algorithm>
#include <cmath>

// A press on the track released within this many held updates counts as a click.
static const int clickFrames = 8;

SliderQuark::SliderQuark() : Quark(glm::vec3(0.0f), 0.0f, glm::vec3(1.0f), glm::vec3(0.0f)) {}

// Keeps the handle's edges lo..hi on the track trackLo..trackHi, keeping its length; a
// handle longer than the track sits at the low end.
static void holdOnTrack(float& lo, float& hi, float trackLo, float trackHi) {
    const float length = hi - lo;
    if (hi > trackHi) {
        hi = trackHi;
        lo = hi - length;
    }
    if (lo < trackLo) {
        lo = trackLo;
        hi = lo + length;
    }
}

void SliderQuark::update() {
    track.cornerRadius = getFloat(2);
    track.screenSpace = getBool(0);
    handle.screenSpace = getBool(0);
    track.update();
    handle.update();
    if (dragFrames != 0) handle.leftDown = false; // a creeping handle under the cursor keeps the hold
    if (track.hovered) hoveredQuark = this;

    // Value from where the handle sits: t runs 0 to 1 as its low edge leaves the track's low
    // end and its high edge reaches the track's high end. Taken before this update's moves.
    const int axis = horizontal ? 0 : 1;
    float centre = (handle.min[axis] + handle.max[axis]) / 2;
    float half = (handle.max[axis] - handle.min[axis]) / 2;
    float travel = 2 * scale[axis] - 2 * half;
    float t = travel != 0 ? (centre - position[axis] - half + scale[axis]) / travel : 0.0f; // no travel: the low end
    t = std::min(std::max(t, 0.0f), 1.0f); // a handle its owner put off the track reads as the nearer end
    value = minValue + (double)t * (maxValue - minValue);

    const float cursor = horizontal ? mouseX : mouseY;
    const float trackLo = position[axis] - scale[axis], trackHi = position[axis] + scale[axis];
    float& lo = handle.min[axis]; // the handle's edges along the axis
    float& hi = handle.max[axis];
    if (track.leftReleased && dragFrames < clickFrames) {
        float length = hi - lo;
        lo = cursor - length / 2;
        hi = lo + length;
        holdOnTrack(lo, hi, trackLo, trackHi);
        handle.update();
    }
    if (track.leftDown && !handle.leftDown) {
        dragFrames += 1;
        float length = hi - lo;
        lo = (float)((double)lo + (double)(cursor - (lo + hi) / 2) * 0.005); // half a percent of the way
        hi = lo + length;
        holdOnTrack(lo, hi, trackLo, trackHi);
        handle.update();
        if (std::abs(cursor - lo) < 5) dragFrames = 0;
    } else {
        dragFrames = 0;
    }
}

void SliderQuark::draw() {
    if (track.disabled) {
        setVec4(2, glm::vec4(0.1f, 0.1f, 0.1f, 0));
        setVec4(1, glm::vec4(0.5f, 0.5f, 0.5f, 1));
        setVec4(0, getVec4(4));
    } else if (track.leftDown || handle.leftDown) {
        setVec4(2, glm::vec4(0.075f, 0.075f, 0.075f, 0));
        setVec4(1, glm::vec4(1.1f));
        setVec4(0, getVec4(6));
    } else if (track.hovered || handle.hovered) {
        setVec4(2, glm::vec4(0.075f, 0.075f, 0.075f, 0));
        setVec4(1, glm::vec4(1.0f));
        setVec4(0, getVec4(5));
    } else {
        setVec4(2, glm::vec4(0.0f));
        setVec4(1, glm::vec4(1.0f));
        setVec4(0, getVec4(3));
    }
    applyState();

    currentVec4Uniforms["bounds"] = glm::vec4(scale, 1);
    currentFloatUniforms["rounding"] = getFloat(2);
    // The bevel is in units of the short side; a horizontal track's short side is y.
    currentFloatUniforms["bevel"] = horizontal ? getFloat(3) * scale.y / scale.x : getFloat(3);

    if (style == 2 || style == 3) {
        const WidgetDrawGl was = beginWidgetDraw(true, false); // the handle lies level with the track
        const bool textured = style == 3;
        const GLuint texture =
            textured ? loadTexture("res/textures/DalmorixRect.png", GL_LINEAR, GL_REPEAT, true) : 0;
        currentShader = buttonShader;
        currentColAdd = glm::vec4(-0.2f, -0.2f, -0.2f, 0);
        currentColMult = textured ? glm::vec4(1.8f, 1.8f, 1.8f, 1) : glm::vec4(0.9f, 0.9f, 0.9f, 1);
        ::draw(texture, getVec4(7), layer, 6);

        // The handle's own state, whole: with autoReset on the track's draw reset it.
        applyState();
        currentShader = buttonShader;
        float w = handle.max.x - handle.min.x, h = handle.max.y - handle.min.y;
        currentTransform = rectModelMatrix(handle.min.x, handle.min.y, w, h, 0, 0, 0, glm::mat4(1.0f));
        currentVec4Uniforms["bounds"] = glm::vec4(w, h, 0, 1);
        currentFloatUniforms["bevel"] = getFloat(3);
        currentFloatUniforms["rounding"] = 2 * handle.cornerRadius;
        currentColAdd = getVec4(2);
        currentColMult = textured ? glm::vec4(2, 2, 2, 1) * getVec4(1) : getVec4(1);
        ::draw(texture, getVec4(0), layer, 6);
        endWidgetDraw(was);
    }
    currentShader = standardShader;
}
