// The one include for OpenGL and the window library: glad's loader first, then GLFW
// without its own GL header.
#pragma once
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
