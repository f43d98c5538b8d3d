// Built-in meshes and programs, and the draw-state defaults that need them.
#include "builtins.h"

GLuint quadVAO = 0, cubeVAO = 0, icosahedronVAO = 0;
GLuint textShader = 0, postShader = 0, standardShader = 0, buttonShader = 0;
GLuint skyboxShader = 0, instancingShader = 0, colorCorrectionShader = 0;

void initBuiltinResources() {}
