// GraphQuark: a pie chart. Each draw hands the slices, as cumulative fractions, and their
// colours to the pie program through the uniform override maps.
#pragma once
#include "quark.h"
#include <string>
#include <vector>

// Slices the pie program holds (its MAX_SLICES); slices past these are not drawn.
const size_t maxPieSlices = 64;

class GraphQuark : public Quark {
public:
    std::vector<glm::vec3> colors;   // colour of each slice; a slice without one is black
    std::vector<float> values;       // value of each slice
    std::vector<std::string> labels; // label of each slice; nothing reads it
    int hidden = 0;                  // non-zero: not drawn
    unsigned int shader = 0;         // "res/shaders/PIEGraph.shader" once the framework is up
    size_t refusedSlices = 0;        // the count past maxPieSlices last reported; 0 once within it

    explicit GraphQuark(int hidden);
    float sumValues();     // sum of values in float, first to last; 0 when empty
    void update() override; // nothing
    void draw() override;   // float uniforms "slices", "values[i]", vec3 "colors[i]", then one draw at layer 0
};
