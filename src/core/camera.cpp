// The camera (free flight or orbit) and the global `camera`; the free functions that build
// model matrices and project points with the camera and the current draw state the way the
// draw calls do.
#include "camera.h"
#include "drawstate.h"
#include "window.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

// Yaw -90 and pitch 0 give front (0, 0, -1), so the camera starts one unit out on +z, facing the
// origin.
Camera camera(glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f);

// ============================================================================
// Camera
// ============================================================================

Camera::Camera(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch)
    : position(position), worldUp(worldUp), yaw(yaw), pitch(pitch),
      maxDistance(std::numeric_limits<float>::infinity()) {
    recomputeBasis();
}

void Camera::recomputeBasis() {
    // Yaw -90 and pitch 0 give front (0, 0, -1). Right is crossed with worldUp, so it lies level,
    // and up is rebuilt from right and front.
    float y = glm::radians(yaw), p = glm::radians(pitch);
    front = glm::normalize(glm::vec3(std::cos(y) * std::cos(p), std::sin(p), std::sin(y) * std::cos(p)));
    right = glm::normalize(glm::cross(front, worldUp));
    up = glm::normalize(glm::cross(right, front));
    left = -right;
    down = -up;
    back = -front;
}

glm::mat4 Camera::viewMatrix() const {
    // Orbit mode puts the eye distance units behind position along front, looking at position. A
    // position at the origin, front (0, 0, -1) and distance 1 put the eye at (0, 0, 1).
    if (mode == 0) return glm::lookAt(position - front * distance, position, up);
    return glm::lookAt(position, position + front, up);
}

// Level a direction against the world up. A direction along the world up has no level part:
// it yields zero instead of the NaN a normalisation would write into the position.
static glm::vec3 levelled(glm::vec3 v, glm::vec3 worldUp) {
    // The product is per component. With worldUp (0, 1, 0), v = (0.6, 0.8, 0) leaves flat (0.6, 0,
    // 0), which normalises to (1, 0, 0).
    glm::vec3 flat = v - v * worldUp;
    float length = glm::length(flat);
    return length > 0.0f ? flat / length : glm::vec3(0.0f);
}

void Camera::moveAlong(int direction) {
    // Narrower fields of view move slower. Speed 2.5, deltaTime 0.016 and fov 116 give 2.5 * 0.016
    // * 116 / 90, about 0.052 units.
    float step = speed * deltaTime * (fov / 90.0f);
    glm::vec3 f = front, r = right, u = up;
    if (planar) {
        f = levelled(f, worldUp);
        r = levelled(r, worldUp);
        u = worldUp;
    }
    switch (direction) {
    case 0: position += f * step; break;
    case 1: position -= f * step; break;
    case 2: position -= r * step; break;
    case 3: position += r * step; break;
    case 4: position += u * step; break;
    case 5: position -= u * step; break;
    default: break;
    }
}

void Camera::turn(float xOffset, float yOffset, bool constrainPitch) {
    yaw += xOffset * sensitivity;
    pitch += yOffset * sensitivity;
    if (constrainPitch) pitch = std::clamp(pitch, -89.0f, 89.0f);
    recomputeBasis();
}

void Camera::zoomBy(float yOffset) {
    if (mode != 0) {
        // Free flight zooms by changing fov by yOffset degrees, held within 1 to 180: fov 116 and
        // yOffset 1 give 115.
        if (fov >= 1.0f && fov <= 180.0f) fov -= yOffset;
        if (fov <= 1.0f) fov = 1.0f;
        if (fov >= 180.0f) fov = 180.0f;
    } else {
        // Orbit mode scales the change by frame time. maxDistance starts infinite, so only
        // minDistance bounds it until it is set.
        distance -= deltaTime * yOffset;
        distance = std::min(std::max(distance, minDistance), maxDistance);
    }
}

void Camera::moveTowards(float x, float y, float z, float smoothing) {
    // t is the share of the old position kept, and a negative or NaN sum becomes 0, which jumps
    // straight to the target. Smoothing 0.9 and deltaTime 0.01 give t 0.91, which closes 9% of the
    // gap per call.
    float t = smoothing + deltaTime;
    if (!(t > 0.0f)) t = 0.0f;
    position.x = (float)(position.x * t + (double)x * (1.0 - t));
    position.y = (float)(position.y * t + (double)y * (1.0 - t));
    position.z = (float)(position.z * t + (double)z * (1.0 - t));
}

// ============================================================================
// Model matrices
// ============================================================================

glm::mat4 modelMatrix(glm::vec3 position, glm::vec3 scale, float rx, float ry, float rz, glm::mat4 parent) {
    // On a vertex the scale acts first, then the rotations about z, y and x in radians, then the
    // translation, then parent.
    glm::mat4 m = glm::translate(parent, position);
    m = rotateXYZ(m, rx, ry, rz);
    return glm::scale(m, scale);
}

glm::mat4 rotateXYZ(glm::mat4 m, float rx, float ry, float rz) {
    m = glm::rotate(m, rx, glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::rotate(m, ry, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::rotate(m, rz, glm::vec3(0.0f, 0.0f, 1.0f));
}

glm::mat4 rectModelMatrix(float x, float y, float w, float h, float rx, float ry, float rz, glm::mat4 parent) {
    // The built-in quad spans -1 to 1, hence the half sizes and the centred origin. x 10, y 20, w
    // 100 and h 50 give centre (60, 45) and scale (50, 25), covering 10..110 by 20..70.
    return modelMatrix(glm::vec3(x + w / 2, y + h / 2, 0.0f), glm::vec3(w / 2, h / 2, 0.0f), rx, ry, rz, parent);
}

glm::mat4 scaleMatrix(glm::vec3 v) { return glm::scale(glm::mat4(1.0f), v); }

glm::mat4 translationMatrix(glm::vec3 v) { return glm::translate(glm::mat4(1.0f), v); }

glm::mat4 rotationMatrix(float rx, float ry, float rz) { return rotateXYZ(glm::mat4(1.0f), rx, ry, rz); }

glm::mat4x3 makeMat4x3(glm::vec3 c0, glm::vec3 c1, glm::vec3 c2, glm::vec3 c3) {
    return glm::mat4x3(c0, c1, c2, c3);
}

float mapRange(float value, float fromEnd, float fromStart, float toEnd, float toStart) {
    // The end comes before the start in the arguments: mapRange(5, 10, 0, 100, 0) gives 5 * (100 /
    // 10) + 0 = 50.
    return (value - fromStart) * ((toEnd - toStart) / (fromEnd - fromStart)) + toStart;
}

// ============================================================================
// Projection
// ============================================================================

// The window size as floats; a minimised window (0 by 0) counts as 1 by 1, as in the draw
// calls, so the aspect ratio stays finite.
static float windowWidth() { return (float)std::max(screenWidth, 1); }
static float windowHeight() { return (float)std::max(screenHeight, 1); }

// Puts the basis (a, b, c) in front of m's own rotation and scale, keeping m's translation.
static glm::mat4 faceBasis(glm::mat4 m, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::mat4 basis(glm::vec4(a, 0.0f), glm::vec4(b, 0.0f), glm::vec4(c, 0.0f), glm::vec4(0, 0, 0, 1));
    glm::mat4 translation(1.0f);
    translation[3] = m[3];
    m[3] = glm::vec4(0, 0, 0, 1);
    return translation * basis * m;
}

static glm::mat4 fixedProjection() {
    // The UI projection runs top-down in pixels. The perspective keeps fixed planes at 0.05 and
    // 100, not nearPlane and farPlane.
    if (currentUiMode) return glm::ortho(0.0f, windowWidth(), windowHeight(), 0.0f, -1.0f, 1.0f);
    return glm::perspective(glm::radians(camera.fov), windowWidth() / windowHeight(), 0.05f, 100.0f);
}

glm::vec4 projectToClip(glm::vec4 p) {
    glm::mat4 view = camera.viewMatrix();
    glm::mat4 projection = currentUiMode
        ? glm::ortho(0.0f, windowWidth(), windowHeight(), 0.0f, -1.0f, 1.0f)
        : glm::perspective(glm::radians(camera.fov), windowWidth() / windowHeight(), nearPlane, farPlane);
    glm::mat4 m = currentParent * currentTransform;
    if (billboard) m = faceBasis(m, camera.right, camera.up, camera.front);
    // Dropping to vec3 and back sets w to 1 before projection, so whatever w view * m * p produced
    // is discarded.
    return projection * glm::vec4(glm::vec3(view * m * p), 1.0f);
}

glm::vec4 projectPoint(glm::vec4 p) {
    glm::mat4 projection = glm::perspective(glm::radians(camera.fov), windowWidth() / windowHeight(), 0.05f, 100.0f);
    return projection * camera.viewMatrix() * currentParent * p;
}

glm::mat4 modelViewProjection(glm::mat4 m) {
    glm::mat4 model = currentParent * m;
    // Billboarded models take left, up and back as their x, y and z axes, so their +z points
    // toward the camera.
    if (billboard) model = faceBasis(model, camera.left, camera.up, camera.back);
    return fixedProjection() * camera.viewMatrix() * model;
}

glm::vec4 worldToScreen(glm::vec4 p) {
    glm::mat4 m = currentParent;
    if (billboard) {
        m = m * glm::mat4(glm::vec4(camera.left, 0.0f), glm::vec4(camera.up, 0.0f), glm::vec4(camera.back, 0.0f),
                          glm::vec4(0, 0, 0, 1));
    }
    glm::vec3 v = glm::vec3(camera.viewMatrix() * m * p);
    float r = glm::radians(camera.fov);
    float hw = (float)(screenWidth / 2), hh = (float)(screenHeight / 2);
    // There is no divide by depth: offsets from the screen centre are linear in view-space x and
    // y. At 800 by 600 and fov 116 (2.02 radians), x 0.1 lands at about 400 + 395 * 0.1 = 439.5.
    return glm::vec4(hw + ((float)screenWidth / r) * v.x, hh + ((float)screenHeight / r) * v.y, v.z, 1.0f);
}
