// ParticleQuark: many copies of one mesh in a single instanced draw, one model matrix per
// instance, drawn farthest first from the camera in world space.
#pragma once
#include "gl.h"
#include "quark.h"
#include <vector>

// ---- shared by every particle quark ----
extern GLuint particleInstanceBuffer; // array buffer of the list uploaded last; made by the first addInstance
extern size_t particleInstanceCount;  // matrices that buffer holds; no draw asks for more

// True when a's translation is strictly farther from the camera than b's.
bool compareFarFirst(glm::mat4 a, glm::mat4 b);

class ParticleQuark : public Quark {
public:
    std::vector<glm::mat4> instances; // model matrix of every instance; only grows

    ParticleQuark(); // instancing program, glyph mode, "res/textures/circleDist.png" (once the framework is up)

    void addInstance(glm::mat4 model); // appends, re-uploads the list, attaches it at locations 3 to 6
    void addInstance(glm::vec3 position, glm::vec3 scale, glm::vec3 rotation);
    void draw() override; // sorts far-first and re-uploads (not in ui mode), then one instanced draw
};
