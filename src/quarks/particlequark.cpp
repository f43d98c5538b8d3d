// ParticleQuark: the shared instance buffer, its per-instance matrix attributes, the
// far-first sort and the instanced draw.
#include "particlequark.h"
#include "vornak.h"
#include <algorithm>
#include <cstdint>

GLuint particleInstanceBuffer = 0;
size_t particleInstanceCount = 0;

static const GLsizei matrixBytes = (GLsizei)sizeof(glm::mat4);

// The whole list into the shared buffer, which keeps it bound.
static void uploadInstances(const std::vector<glm::mat4>& list) {
    glBindBuffer(GL_ARRAY_BUFFER, particleInstanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(list.size() * sizeof(glm::mat4)), list.data(), GL_STATIC_DRAW);
    particleInstanceCount = list.size();
}

bool compareFarFirst(glm::mat4 a, glm::mat4 b) {
    const float da = glm::distance(glm::vec3(a[3]), camera.position);
    const float db = glm::distance(glm::vec3(b[3]), camera.position);
    return da > db;
}

ParticleQuark::ParticleQuark() : Quark(glm::vec3(0.0f), 0.0f, glm::vec3(1.0f), glm::vec3(0.0f)) {
    if (!isInitialized()) return;
    Quark::setInt(5, instancingShader);
    Quark::setInt(6, 1);
    Quark::setInt(3, loadTexture("res/textures/circleDist.png", GL_LINEAR, GL_REPEAT, true));
    Quark::setBool(0, false);
}

void ParticleQuark::addInstance(glm::mat4 model) {
    instances.push_back(model);
    const GLuint vao = getInt(4);
    if (particleInstanceBuffer == 0) glGenBuffers(1, &particleInstanceBuffer);
    uploadInstances(instances);
    glBindVertexArray(vao);
    // One matrix column per location, one matrix per instance.
    for (GLuint location = 3; location <= 6; location++) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, matrixBytes,
                              (const void*)(uintptr_t)(16 * (location - 3)));
    }
    for (GLuint location = 3; location <= 6; location++) glVertexAttribDivisor(location, 1);
    setVAO(vao, getIndexCount());
    glBindVertexArray(0);
}

void ParticleQuark::addInstance(glm::vec3 position, glm::vec3 scale, glm::vec3 rotation) {
    addInstance(modelMatrix(position, scale, rotation.x, rotation.y, rotation.z, glm::mat4(1.0f)));
}

void ParticleQuark::draw() {
    if (instances.empty()) return;
    if (!getBool(0)) {
        std::sort(instances.begin(), instances.end(), compareFarFirst);
        uploadInstances(instances);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    applyState();
    // In ui mode the buffer may hold a shorter list (another quark's, uploaded last): draw
    // no more instances than it holds.
    const size_t count = std::min(instances.size(), particleInstanceCount);
    drawInstanced(std::vector<glm::mat4>(instances.begin(), instances.begin() + (ptrdiff_t)count), getInt(0),
                  getVec4(0), layer, getIndexCount());
}
