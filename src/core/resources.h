// Shader files and programs, the process-wide resource cache, and thin helpers over GL
// buffers, vertex attributes, textures, read-back and off-screen targets.
#pragma once
#include "gl.h"
#include "imagedecode.h"
#include <glm/glm.hpp>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// "SHADER"+path -> program, "IMG"+path -> texture, "CUBE"+six paths -> cube map.
// Only ever grows; nothing named in it is deleted.
extern std::map<std::string, GLuint> resourceCache;

struct ShaderSources {
    std::string vertex;   // vertex-section lines, each ending in '\n'
    std::string fragment; // fragment-section lines, each ending in '\n'
};

// ---- shader programs ----
ShaderSources parseShaderFile(const std::string& path);
GLuint compileShader(GLenum type, const std::string& source);
GLuint createShaderProgram(const std::string& vertex, const std::string& fragment);
GLuint loadShader(const std::string& path, bool cache);

// ---- buffers and attributes ----
GLuint createVertexArray();
GLuint createVertexBuffer();
GLuint createIndexBuffer();
GLuint createVertexBufferWithData(const void* data, GLsizeiptr size);
void setFloatAttribute(GLuint index, GLint size, GLsizei stride, GLsizei offset);
void setFloatAttributeByteOffset(GLuint index, GLint size, GLsizei stride, GLsizei offsetBytes);

// ---- textures and targets ----
// Filtering and wrapping of the texture bound to `target`; a cube map wraps in R as well.
void setTextureParameters(GLenum target, GLint minFilter, GLint magFilter, GLint wrap);
GLuint loadTexture(const char* path, GLint filter, GLint wrap, bool cache);
GLuint loadCubemap(std::vector<std::string> faces, bool cache);
glm::ivec2 getTextureSize(GLuint texture, GLenum target);
std::vector<glm::vec4> readTexturePixels(GLuint texture);
std::vector<glm::ivec3> readTexturePixels255(GLuint texture);
// A new framebuffer whose colour attachment 0, and only draw buffer, is a new width x height
// texture of `format` without data, filtered by `filter` and clamped to the edge. The
// framebuffer stays bound and the texture bound to GL_TEXTURE_2D; returns the framebuffer.
GLuint createColorTarget(int width, int height, GLint filter, GLenum format, GLuint* texture);
void beginRenderToTexture(GLuint* texture, int width, int height, GLint filter, GLenum format);
std::tuple<GLuint, GLuint, GLuint> createFramebuffer(int size); // framebuffer, texture, renderbuffer
GLuint createCubemapTexture(int width, int height);
GLuint createCubemapFramebuffer(std::vector<GLuint> textures, GLuint cubemap);

// ---- text ----
std::vector<std::string> splitString(const std::string& text, char delimiter);
