// Many squares of the demo world in one draw call: chunk pictures from a page of the chunk
// atlas, or flat-coloured markers. Each square is the built-in quad under the model matrix
// scaleMatrix(zoom) * rectModelMatrix(...) that a draw of its own would use.
#pragma once
#include "vornak.h"
#include <glm/glm.hpp>
#include <vector>

// One square: its centre in view units (the zoom applied), and its layer of the atlas page.
struct WorldSquare {
    float x, y;
    float layer;
};

extern GLuint squaresProgram; // "res/shaders/squares.shader", cached; loaded by the first draw
extern GLuint squaresVAO;     // the built-in quad's buffers, plus one WorldSquare an instance
extern GLuint squaresBuffer;  // the instances of the last draw

// Draws the squares, each of half side halfSide (view units), under the draw state's camera and
// projection: textured by atlasPage (a 2-D texture array) or, when it is 0, in colour. The
// caller's program, vertex array, array buffer, active unit and bindings are given back.
void drawWorldSquares(const std::vector<WorldSquare>& squares, float halfSide, GLuint atlasPage, glm::vec4 colour);
