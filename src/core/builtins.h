// The built-in quad, cube and icosahedron, the seven built-in programs, and the draw-state
// defaults that need them.
#pragma once
#include "gl.h"

extern GLuint quadVAO;        // 4 vertices, 6 indices
extern GLuint cubeVAO;        // 22 vertices, 36 indices
extern GLuint icosahedronVAO; // 60 vertices, 60 indices

extern GLuint textShader;            // "res/shaders/text.shader"
extern GLuint postShader;            // "res/shaders/post.shader": the composite
extern GLuint standardShader;        // "res/shaders/shader.shader": the default program
extern GLuint buttonShader;          // "res/shaders/button.shader"
extern GLuint skyboxShader;          // "res/shaders/skybox.shader"
extern GLuint instancingShader;      // "res/shaders/instancing.shader"
extern GLuint colorCorrectionShader; // "res/shaders/colorcorrection.shader"

void initBuiltinResources();
