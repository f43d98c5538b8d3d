// The framework's one viewer, and the free functions that build model matrices and project
// points the way the draw calls do.
#pragma once
#include <glm/glm.hpp>

class Camera {
public:
    int mode = 1;        // 0 orbit around position at distance; otherwise free flight
    bool planar = true;  // moveAlong keeps forward and sideways moves level
    glm::vec3 position;
    glm::vec3 front, up, right, left, down, back; // derived by recomputeBasis only
    glm::vec3 worldUp;
    float yaw;           // degrees; -90 looks along -z
    float pitch;         // degrees; positive looks up
    float speed = 2.5f;
    float sensitivity = 0.1f;
    float fov = 116.0f;  // vertical, degrees
    float distance = 1.0f;
    float minDistance = 0.1f;
    float maxDistance;   // +infinity

    Camera(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch);
    void recomputeBasis();
    glm::mat4 viewMatrix() const;
    void moveAlong(int direction);
    void turn(float xOffset, float yOffset, bool constrainPitch);
    void zoomBy(float yOffset);
    void moveTowards(float x, float y, float z, float smoothing);
};

extern Camera camera; // at (0, 0, 1), world up +y, yaw -90, pitch 0

// ---- transforms and projection ----
glm::mat4 modelMatrix(glm::vec3 position, glm::vec3 scale, float rx, float ry, float rz, glm::mat4 parent);
glm::mat4 rotateXYZ(glm::mat4 m, float rx, float ry, float rz);
glm::mat4 rectModelMatrix(float x, float y, float w, float h, float rx, float ry, float rz, glm::mat4 parent);
glm::mat4 scaleMatrix(glm::vec3 v);
glm::mat4 translationMatrix(glm::vec3 v);
glm::mat4 rotationMatrix(float rx, float ry, float rz);
glm::mat4x3 makeMat4x3(glm::vec3 c0, glm::vec3 c1, glm::vec3 c2, glm::vec3 c3);
float mapRange(float value, float fromEnd, float fromStart, float toEnd, float toStart);
glm::vec4 projectToClip(glm::vec4 p);
glm::vec4 projectPoint(glm::vec4 p);
glm::mat4 modelViewProjection(glm::mat4 m);
glm::vec4 worldToScreen(glm::vec4 p);
