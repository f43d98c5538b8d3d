// Uniform setters by name, and the per-program cache of uniform locations behind them.
// Programs are never deleted or relinked in this system, so a location, once asked of the
// driver, holds for the rest of the run.
#include "uniforms.h"
#include <glm/gtc/type_ptr.hpp>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

// Locations of one program by uniform name; the views point into `names`, whose deque
// storage never moves, so a hit costs one hash of the name and no allocation.
struct ProgramLocations {
    std::unordered_map<std::string_view, GLint> byName;
    std::deque<std::string> names;
};

static std::unordered_map<GLuint, ProgramLocations> locationCache; // program -> its locations
static GLuint lastProgram = 0;                                     // most recent program asked about
static ProgramLocations* lastLocations = nullptr;                  // its entry (map nodes never move)

static GLint uniformLocation(GLuint program, const char* name) {
    if (!lastLocations || program != lastProgram) {
        lastLocations = &locationCache[program];
        lastProgram = program;
    }
    std::string_view key(name);
    auto found = lastLocations->byName.find(key);
    if (found != lastLocations->byName.end()) return found->second;
    GLint location = glGetUniformLocation(program, name);
    // Program 0 is no program: asking it raises an error each time, so do not remember it.
    if (program == 0) return location;
    const std::string& stored = lastLocations->names.emplace_back(name);
    lastLocations->byName.emplace(std::string_view(stored), location);
    return location;
}

// ============================================================================
// Plain setters
// ============================================================================

void setUniformBool(GLuint program, const char* name, bool value) {
    glUniform1i(uniformLocation(program, name), value ? 1 : 0);
}

void setUniformFloat(GLuint program, const char* name, float value) {
    glUniform1f(uniformLocation(program, name), value);
}

void setUniformVec2(GLuint program, const char* name, glm::vec2 value) {
    glUniform2f(uniformLocation(program, name), value.x, value.y);
}

void setUniformVec2xy(GLuint program, const char* name, float x, float y) {
    setUniformVec2(program, name, glm::vec2(x, y));
}

void setUniformVec3(GLuint program, const char* name, glm::vec3 value) {
    glUniform3f(uniformLocation(program, name), value.x, value.y, value.z);
}

void setUniformVec3xyz(GLuint program, const char* name, float x, float y, float z) {
    setUniformVec3(program, name, glm::vec3(x, y, z));
}

void setUniformVec4(GLuint program, const char* name, glm::vec4 value) {
    glUniform4f(uniformLocation(program, name), value.x, value.y, value.z, value.w);
}

void setUniformVec4xyzw(GLuint program, const char* name, float x, float y, float z, float w) {
    setUniformVec4(program, name, glm::vec4(x, y, z, w));
}

void setUniformInt(GLuint program, const char* name, int value) {
    glUniform1i(uniformLocation(program, name), value);
}

void setUniformIVec2(GLuint program, const char* name, glm::ivec2 value) {
    glUniform2i(uniformLocation(program, name), value.x, value.y);
}

void setUniformIVec3(GLuint program, const char* name, glm::ivec3 value) {
    glUniform3i(uniformLocation(program, name), value.x, value.y, value.z);
}

void setUniformIVec4(GLuint program, const char* name, glm::ivec4 value) {
    glUniform4i(uniformLocation(program, name), value.x, value.y, value.z, value.w);
}

void setUniformMat4(GLuint program, const char* name, glm::mat4 value) {
    glUniformMatrix4fv(uniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(value));
}

// ============================================================================
// Textures
// ============================================================================

void setUniformTexture(GLuint program, const char* name, GLuint texture, int unit) {
    setUniformInt(program, name, unit);
    // "material.diffuse" -> "material.usediffuse"; names of nine characters or fewer -> "material.use".
    static const size_t prefixLength = 9; // strlen("material.")
    std::string_view full(name);
    std::string flag = "material.use";
    if (full.size() > prefixLength) flag.append(full.substr(prefixLength));
    setUniformBool(program, flag.c_str(), texture != 0);
    glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}
