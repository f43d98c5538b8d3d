// GraphQuark: slice fractions and colours into the uniform override maps, and one draw of
// the quark's mesh with the pie program.
#include "graphquark.h"
#include "vornak.h"

GraphQuark::GraphQuark(int hidden) : Quark(glm::vec3(0.0f), 0.0f, glm::vec3(1.0f), glm::vec3(0.0f)), hidden(hidden) {
    if (isInitialized()) shader = loadShader("res/shaders/PIEGraph.shader", true);
    setBool(0, true);
}

float GraphQuark::sumValues() {
    float sum = 0.0f;
    for (float v : values) sum += v;
    return sum;
}

void GraphQuark::update() {}

// The program keeps uniform values from earlier draws: the fractions past this chart's
// slices go to 0, which no turn lies below, so no slice of an earlier, longer chart shows.
static void clearSlicesFrom(GLuint program, size_t first) {
    if (program == 0) return;
    glUseProgram(program);
    for (size_t i = first; i < maxPieSlices; i++)
        setUniformFloat(program, ("values[" + std::to_string(i) + "]").c_str(), 0.0f);
}

void GraphQuark::draw() {
    if (hidden != 0) return;
    setInt(5, shader);
    applyState();
    const float sum = sumValues();
    currentTextureUniforms["slices"] = (unsigned int)values.size();
    float cumulative = 0.0f;
    for (size_t i = 0; i < values.size(); i++) {
        const std::string index = std::to_string(i) + "]";
        const float f = values[i] / sum + cumulative;
        currentFloatUniforms["values[" + index] = f;
        cumulative = f;
        // One colour per value; a slice past the end of colors is drawn black.
        currentVec3Uniforms["colors[" + index] = i < colors.size() ? colors[i] : glm::vec3(0.0f);
    }
    clearSlicesFrom(shader, values.size());
    checkGLError(__FILE__, __LINE__);
    ::draw(0, glm::vec4(1.0f), 0.0f, 0);
    checkGLError(__FILE__, __LINE__);
}
