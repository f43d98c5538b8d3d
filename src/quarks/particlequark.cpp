// ParticleQuark: the shared instance buffer, its per-instance matrix attributes, the
// far-first sort and the instanced draw.
#include "particlequark.h"
#include "vornak.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

GLuint particleInstanceBuffer = 0;
size_t particleInstanceCount = 0;
const ParticleQuark* particleInstanceHolder = nullptr;

static const GLsizei matrixBytes = (GLsizei)sizeof(glm::mat4);

// The whole list into the shared buffer, which keeps it bound.
static void uploadInstances(const ParticleQuark* holder, const std::vector<glm::mat4>& list) {
    glBindBuffer(GL_ARRAY_BUFFER, particleInstanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(list.size() * sizeof(glm::mat4)), list.data(), GL_STATIC_DRAW);
    particleInstanceCount = list.size();
    particleInstanceHolder = holder;
}

bool compareFarFirst(glm::mat4 a, glm::mat4 b) {
    const float da = glm::distance(glm::vec3(a[3]), camera.position);
    const float db = glm::distance(glm::vec3(b[3]), camera.position);
    // A strict weak order, as sorting needs: NaN after every number, equal to another NaN.
    if (std::isnan(da) || std::isnan(db)) return !std::isnan(da);
    return da > db;
}

ParticleQuark::ParticleQuark() : Quark(glm::vec3(0.0f), 0.0f, glm::vec3(1.0f), glm::vec3(0.0f)) {
    if (!isInitialized()) return;
    Quark::setInt(5, instancingShader);
    Quark::setInt(6, 1);
    Quark::setInt(3, loadTexture("res/textures/circleDist.png", GL_LINEAR, GL_REPEAT, true));
    Quark::setBool(0, false);
}

ParticleQuark& ParticleQuark::operator=(const ParticleQuark& other) {
    Quark::operator=(other);
    instances = other.instances;
    if (particleInstanceHolder == this) particleInstanceHolder = nullptr;
    return *this;
}

ParticleQuark::~ParticleQuark() {
    if (particleInstanceHolder == this) particleInstanceHolder = nullptr;
}

void ParticleQuark::addInstance(glm::mat4 model) {
    instances.push_back(model);
    // The list goes up at the next draw, once however many were added since: uploaded here,
    // adding n instances would upload n squared matrices.
    listChanged = true;
    const GLuint vao = getInt(4);
    if (particleInstanceBuffer == 0) glGenBuffers(1, &particleInstanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, particleInstanceBuffer);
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
    const bool ui = getBool(0);
    if (!ui) std::sort(instances.begin(), instances.end(), compareFarFirst);
    // Ui mode keeps its list where it is unless it changed or another quark's replaced it.
    if (!ui || listChanged || particleInstanceHolder != this || particleInstanceCount != instances.size()) {
        uploadInstances(this, instances);
        listChanged = false;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    applyState();
    // Both sides are drawn: world-space particles are seen from the camera's side, the
    // quad's back. An instance paints over the earlier ones at its depth: in ui mode they
    // all lie at one depth, where the soft rim of one would otherwise cut into the next.
    const WidgetDrawGl was = beginWidgetDraw(true, true);
    drawInstanced(instances, getInt(0), getVec4(0), layer, getIndexCount());
    endWidgetDraw(was);
}
