// Shader files and programs, the process-wide resource cache, and thin helpers over GL
// buffers, vertex attributes, textures, read-back and off-screen targets.
#pragma once
#include "gl.h"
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
// The largest picture any image load decodes: 16,777,216 pixels (4096 x 4096). Its size is
// read from the file's header before the decoder allocates for it, so a small file that
// declares a huge picture costs nothing; a bigger one is refused like an undecodable one.
// At the bound a decode takes 64 MiB and an Image 256 MiB of float pixels.
constexpr long long maxImagePixels = 4096LL * 4096;
// Why a width x height picture is refused, as "<w> x <h> pixels, more than the 16777216 an
// image may have"; "" when it is within the bound.
std::string imageSizeProblem(int width, int height);

// Why a JPEG is refused: one of its Huffman tables lists more than 256 codes, which the stb
// decoder (2.27) writes past its arrays ("a JPEG Huffman table lists more than 256 codes");
// "" for any other data. `next` gives the data's bytes in order and -1 at the end. Every
// image load refuses such a file before decoding it.
std::string jpegTablesProblem(const std::function<int()>& next);

// count pixels of `from` bytes each (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA) as `to` (3 or
// 4) bytes each, as stb converts them: grey spreads to red, green and blue, and a missing
// alpha is 255. The loads decode in the file's own channels and convert here, because stb's
// own conversion (2.27) reads past the buffer of a 16-bit PNM picture.
std::vector<unsigned char> toChannels(const unsigned char* data, size_t count, int from, int to);

// Filtering and wrapping of the texture bound to `target`; a cube map wraps in R as well.
void setTextureParameters(GLenum target, GLint minFilter, GLint magFilter, GLint wrap);
GLuint loadTexture(const char* path, GLint filter, GLint wrap, bool cache);
GLuint loadCubemap(std::vector<std::string> faces, bool cache);
glm::ivec2 getTextureSize(GLuint texture, GLenum target);
std::vector<glm::vec4> readTexturePixels(GLuint texture);
std::vector<glm::ivec3> readTexturePixels255(GLuint texture);
std::vector<glm::vec4> loadImagePixels(const char* path);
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
