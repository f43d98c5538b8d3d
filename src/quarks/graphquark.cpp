// GraphQuark: slice fractions, colours and their count into the uniform override maps, and
// one draw of the quark's mesh with the pie program.
#include "graphquark.h"
#include "vornak.h"
#include <algorithm>
#include <iostream>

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

void GraphQuark::draw() {
    if (hidden != 0) return;
    setInt(5, shader);
    applyState();
    // Said once while the count stays past the program's: the slices beyond it leave their
    // wedge empty.
    if (values.size() <= maxPieSlices) {
        refusedSlices = 0;
    } else if (values.size() != refusedSlices) {
        refusedSlices = values.size();
        std::cout << "Cannot draw a pie of " << values.size() << " slices: at most " << maxPieSlices
                  << " are drawn" << std::endl;
    }
    const float sum = sumValues();
    // The program reads only the first "slices" entries, and holds no more than maxPieSlices.
    currentFloatUniforms["slices"] = (float)values.size();
    float cumulative = 0.0f;
    for (size_t i = 0; i < std::min(values.size(), maxPieSlices); i++) {
        const std::string index = std::to_string(i) + "]";
        const float f = values[i] / sum + cumulative;
        currentFloatUniforms["values[" + index] = f;
        cumulative = f;
        // One colour per value; a slice past the end of colors is drawn black.
        currentVec3Uniforms["colors[" + index] = i < colors.size() ? colors[i] : glm::vec3(0.0f);
    }
    checkGLError(__FILE__, __LINE__);
    // A world-space chart is seen from the camera's side, the quad's back: draw both sides.
    const WidgetDrawGl was = beginWidgetDraw(false, true);
    ::draw(0, glm::vec4(1.0f), 0.0f, 0);
    endWidgetDraw(was);
    checkGLError(__FILE__, __LINE__);
}
