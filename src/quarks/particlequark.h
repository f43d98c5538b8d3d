// ParticleQuark: many copies of one mesh in a single instanced draw, one model matrix per
// instance, drawn farthest first from the camera in world space.
#pragma once
#include "gl.h"
#include "quark.h"
#include <vector>

class ParticleQuark;

// ---- shared by every particle quark ----
// The array buffer of the list uploaded last (made by the first addInstance), how many
// matrices it holds and whose list they are (null once that quark is gone or reassigned).
extern GLuint particleInstanceBuffer;
extern size_t particleInstanceCount;
extern const ParticleQuark* particleInstanceHolder;

// True when a's translation is strictly farther from the camera than b's. A distance that
// is not a number counts as nearer than every other, so a sort puts those instances last.
bool compareFarFirst(glm::mat4 a, glm::mat4 b);

class ParticleQuark : public Quark {
public:
    std::vector<glm::mat4> instances; // model matrix of every instance; only grows
    bool listChanged = false;         // instances added since this quark's last upload

    ParticleQuark(); // instancing program, glyph mode, "res/textures/circleDist.png" (once the framework is up)
    ParticleQuark(const ParticleQuark&) = default;
    ParticleQuark& operator=(const ParticleQuark& other); // the buffer no longer holds this quark's list
    ~ParticleQuark();                                     // forgets itself as the buffer's holder

    // Appends (the list is uploaded at the next draw) and attaches the shared buffer to the
    // quark's vertex array at locations 3 to 6, one matrix per instance.
    void addInstance(glm::mat4 model);
    void addInstance(glm::vec3 position, glm::vec3 scale, glm::vec3 rotation);
    // World space: sorts far-first and uploads. Ui mode: keeps the order and uploads only
    // when the list changed or the buffer holds another. Then one instanced draw of its own.
    void draw() override;
};
