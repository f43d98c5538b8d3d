// Setting shader uniforms by name on the program in use. Locations are looked up once per
// program and name and remembered.
#pragma once
#include "gl.h"
#include <glm/glm.hpp>

void setUniformBool(GLuint program, const char* name, bool value);
void setUniformFloat(GLuint program, const char* name, float value);
void setUniformVec2(GLuint program, const char* name, glm::vec2 value);
void setUniformVec2xy(GLuint program, const char* name, float x, float y);
void setUniformVec3(GLuint program, const char* name, glm::vec3 value);
void setUniformVec3xyz(GLuint program, const char* name, float x, float y, float z);
void setUniformVec4(GLuint program, const char* name, glm::vec4 value);
void setUniformVec4xyzw(GLuint program, const char* name, float x, float y, float z, float w);
void setUniformInt(GLuint program, const char* name, int value);
void setUniformIVec2(GLuint program, const char* name, glm::ivec2 value);
void setUniformIVec3(GLuint program, const char* name, glm::ivec3 value);
void setUniformIVec4(GLuint program, const char* name, glm::ivec4 value);
void setUniformMat4(GLuint program, const char* name, glm::mat4 value);
// Sampler `name` = unit, flag "material.use"+name[9:] = (texture != 0), texture bound on unit.
void setUniformTexture(GLuint program, const char* name, GLuint texture, int unit);
