// Shader files and programs, the process-wide resource cache, and the thin helpers over GL
// buffers, vertex attributes, image textures, cube maps, read-back and off-screen targets.
// Nothing here deletes a GL object: every name made lives until the context ends.
#include "resources.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

// Keys carry a kind prefix ("SHADER", "IMG", "CUBE") before the path, so a shader and an image at
// the same path do not collide; the stored GL names are never deleted.
std::map<std::string, GLuint> resourceCache;

// ============================================================================
// Shader programs
// ============================================================================

// The whole of a shader file, or "" with one line naming the file and the system's reason.
static std::string readShaderFile(const std::string& path) {
    std::string text;
    // The deleter runs fclose on every return path; a null handle from a failed fopen is never
    // passed to it.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        std::cout << "Failed to load shader " << path << ": the file cannot be opened: " << std::strerror(errno)
                  << std::endl;
        return text;
    }
    char block[4096];
    // Reads 4096-byte blocks until fread returns 0, which happens at end of file and on error
    // alike; ferror below tells the two apart.
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) text.append(block, got);
    if (std::ferror(file.get())) { // a directory, say, or a failing disk
        std::cout << "Failed to load shader " << path << ": the file cannot be read: " << std::strerror(errno)
                  << std::endl;
        // A partly read file is dropped whole, so the caller gets empty sources instead of a
        // truncated shader.
        text.clear();
    }
    return text;
}

ShaderSources parseShaderFile(const std::string& path) {
    enum Section { NONE, VERTEX, FRAGMENT };
    ShaderSources sources;
    Section section = NONE;
    std::istringstream file(readShaderFile(path));
    std::string line;
    // Lines before the first "#shader" line are dropped; an empty or unreadable file yields two
    // empty sources.
    while (std::getline(file, line)) {
        // A CR in front of the LF is part of the line end, not of the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "vertex" is tested first, so a marker line naming both stages picks the vertex stage; a
        // marker naming neither is skipped and leaves the section as it was.
        if (line.find("#shader") != std::string::npos) {
            if (line.find("vertex") != std::string::npos) section = VERTEX;
            else if (line.find("fragment") != std::string::npos) section = FRAGMENT;
            continue;
        }
        if (section == VERTEX) sources.vertex += line + '\n';
        else if (section == FRAGMENT) sources.fragment += line + '\n';
    }
    return sources;
}

GLuint compileShader(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);

    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;

    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // One byte more than the reported length, so the buffer is never empty and has room for the
    // terminator even when the driver reports 0.
    std::vector<char> log((size_t)(logLength > 0 ? logLength : 0) + 1, '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, (GLsizei)log.size(), &written, log.data());
    if (written < 0) written = 0;
    // Written is kept within 0 and size - 1 before it is used as a string length.
    if ((size_t)written >= log.size()) written = (GLsizei)log.size() - 1;

    std::istringstream lines(source);
    std::string line;
    // The source is echoed numbered from 1 before the log, so line references in the log can be
    // matched to it.
    for (int number = 1; std::getline(lines, line); number++)
        std::cout << number << ": " << line << std::endl;
    std::cout << "Failed to compile " << (type == GL_VERTEX_SHADER ? "vertex" : "fragment")
              << " shader!" << std::endl;
    std::cout << std::string(log.data(), (size_t)written) << std::endl;

    // A failed stage is deleted and 0 returned; callers pass that 0 on.
    glDeleteShader(shader);
    return 0;
}

GLuint createShaderProgram(const std::string& vertex, const std::string& fragment) {
    GLuint program = glCreateProgram();
    // Both stages are compiled even when the first fails, so both logs get printed.
    GLuint vs = compileShader(GL_VERTEX_SHADER, vertex);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment);
    // A failed stage is 0: attaching it raises a GL error that start-up's checks report.
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Neither link nor validate status is queried: the program name is returned whatever their
    // outcome.
    glLinkProgram(program);
    glValidateProgram(program);
    // Deleting after attaching only marks the shaders; GL frees them with the program, and
    // deleting 0 is ignored.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

GLuint loadShader(const std::string& path, bool cache) {
    std::string key = "SHADER" + path;
    // With cache false, a new program is built every call and never stored.
    if (cache) {
        auto found = resourceCache.find(key);
        if (found != resourceCache.end()) return found->second;
    }
    ShaderSources sources = parseShaderFile(path);
    GLuint program = createShaderProgram(sources.vertex, sources.fragment);
    if (cache) resourceCache.emplace(key, program);
    return program;
}

// ============================================================================
// Buffers and attributes
// ============================================================================

GLuint createVertexArray() {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    // Each create helper leaves its new object bound, which the calls after it rely on, as when
    // setFloatAttribute reads the buffer just bound to GL_ARRAY_BUFFER.
    glBindVertexArray(vao);
    return vao;
}

GLuint createVertexBuffer() {
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    return vbo;
}

GLuint createIndexBuffer() {
    GLuint ibo = 0;
    glGenBuffers(1, &ibo);
    // The element-array binding is recorded in whichever vertex array is bound at the time.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    return ibo;
}

GLuint createVertexBufferWithData(const void* data, GLsizeiptr size) {
    GLuint vbo = createVertexBuffer();
    // Size is in bytes; GL_STATIC_DRAW marks data uploaded once.
    glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    return vbo;
}

void setFloatAttribute(GLuint index, GLint size, GLsizei stride, GLsizei offset) {
    // Offset counts floats: an offset of 3 becomes 12 bytes.
    setFloatAttributeByteOffset(index, size, stride, offset * (GLsizei)sizeof(float));
}

void setFloatAttributeByteOffset(GLuint index, GLint size, GLsizei stride, GLsizei offsetBytes) {
    // Stride counts floats while the offset here counts bytes: a stride of 4 becomes 16 bytes; the
    // attribute reads the buffer bound to GL_ARRAY_BUFFER at this call.
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride * (GLsizei)sizeof(float),
                          (const void*)(intptr_t)offsetBytes);
    glEnableVertexAttribArray(index);
}

// ============================================================================
// Image textures and cube maps
// ============================================================================

// Rows of a 3-channel image need not be 4-byte multiples, so upload byte-aligned and put
// back whatever alignment was in force.
static void uploadImage(GLenum target, int channels, int width, int height, const unsigned char* pixels) {
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Any channel count other than 4 uploads as GL_RGB: a 5-pixel RGB row is 15 bytes, which
    // alignment 4 would read as 16.
    GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(target, 0, (GLint)format, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
}

void setTextureParameters(GLenum target, GLint minFilter, GLint magFilter, GLint wrap) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    // Only cube maps get the third wrap axis.
    if (target == GL_TEXTURE_CUBE_MAP) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
}

GLuint loadTexture(const char* path, GLint filter, GLint wrap, bool cache) {
    std::string key = std::string("IMG") + path;
    if (cache) {
        auto found = resourceCache.find(key);
        if (found != resourceCache.end()) return found->second;
    }
    GLuint texture = 0;
    // The name is made and bound before loading, so a failed load still returns, and caches, a
    // texture that has no image.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setTextureParameters(GL_TEXTURE_2D, filter, filter, wrap);

    int channels = channelsFor(path);
    int width = 0, height = 0;
    std::string problem;
    // loadCubemap does not call setImageFlip itself.
    setImageFlip(true);
    // A null result means failure, with the reason left in `problem`.
    ImagePixels pixels = loadBounded(path, channels, width, height, problem);
    if (pixels) {
        uploadImage(GL_TEXTURE_2D, channels, width, height, pixels.get());
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        std::cout << "Failed to load texture " << path << ": " << problem << std::endl;
    }
    // Printed on failure too, after the failure line.
    std::cout << "Loaded texture " << path << " " << texture << std::endl;
    if (cache) resourceCache.emplace(key, texture);
    return texture;
}

GLuint loadCubemap(std::vector<std::string> faces, bool cache) {
    faces.resize(6); // the key and the faces are the first six paths; missing ones fail to load
    std::string key = "CUBE";
    // The key joins the six paths with no separator.
    for (const std::string& face : faces) key += face;
    if (cache) {
        auto found = resourceCache.find(key);
        if (found != resourceCache.end()) return found->second;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (unsigned i = 0; i < 6; i++) {
        int channels = channelsFor(faces[i].c_str());
        int width = 0, height = 0;
        std::string problem;
        ImagePixels pixels = loadBounded(faces[i].c_str(), channels, width, height, problem);
        if (pixels) {
            // The six face targets are consecutive enums, so i = 0..5 fills +X, -X, +Y, -Y, +Z, -Z
            // in that order.
            uploadImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, channels, width, height, pixels.get());
        } else {
            std::cout << "Cubemap texture failed to load at path: " << faces[i] << ": " << problem << std::endl;
        }
    }
    // Set after the faces; the GL_NEAREST minifying filter needs no mipmaps, and none are made
    // here.
    setTextureParameters(GL_TEXTURE_CUBE_MAP, GL_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE);
    if (cache) resourceCache.emplace(key, texture);
    // Unlike loadTexture, the new texture is left unbound.
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texture;
}

// ============================================================================
// Read-back
// ============================================================================

glm::ivec2 getTextureSize(GLuint texture, GLenum target) {
    GLint width = 0, height = 0;
    // Binding and then unbinding leaves `target` bound to 0 on the active unit, whatever was bound
    // before; a texture with no image reports 0 × 0.
    glBindTexture(target, texture);
    // A cube map has no level of its own: ask its first face.
    GLenum level0 = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
    glGetTexLevelParameteriv(level0, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(level0, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(target, 0);
    return glm::ivec2(width, height);
}

// Level 0 of a 2-D texture as RGBA floats, bottom row first; empty when it has no image.
static std::vector<float> readLevel0(GLuint texture) {
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<float> floats;
    if (width > 0 && height > 0) {
        // Four floats per texel, zero-filled before GL writes over them.
        floats.assign((size_t)width * (size_t)height * 4, 0.0f);
        // RGBA float rows are multiples of 16 bytes: no pack alignment can pad them.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, floats.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return floats;
}

std::vector<glm::vec4> readTexturePixels(GLuint texture) {
    std::vector<float> floats = readLevel0(texture);
    std::vector<glm::vec4> texels;
    texels.reserve(floats.size() / 4);
    // Regroups the flat floats four at a time; an empty read gives an empty list.
    for (size_t at = 0; at + 4 <= floats.size(); at += 4)
        texels.emplace_back(floats[at], floats[at + 1], floats[at + 2], floats[at + 3]);
    return texels;
}

std::vector<glm::ivec3> readTexturePixels255(GLuint texture) {
    std::vector<float> floats = readLevel0(texture);
    std::vector<glm::ivec3> texels;
    texels.reserve(floats.size() / 4);
    for (size_t at = 0; at + 4 <= floats.size(); at += 4)
        texels.emplace_back((int)((double)floats[at] * 255.0), (int)((double)floats[at + 1] * 255.0),
                            (int)((double)floats[at + 2] * 255.0));
    return texels;
}

// ============================================================================
// Off-screen targets
// ============================================================================

GLuint createColorTarget(int width, int height, GLint filter, GLenum format, GLuint* texture) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    // A null data pointer allocates the level without filling it; `format` serves as both internal
    // and pixel format.
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    setTextureParameters(GL_TEXTURE_2D, filter, filter, GL_CLAMP_TO_EDGE);
    // The framebuffer and texture stay bound on return and its completeness is not checked here.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    return framebuffer;
}

void beginRenderToTexture(GLuint* texture, int width, int height, GLint filter, GLenum format) {
    // A zero width or height returns with nothing made and *texture unchanged.
    if (width == 0 || height == 0) return;
    // The framebuffer name is not kept; it stays bound so the clear and later draws go to
    // *texture.
    createColorTarget(width, height, filter, format, texture);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::tuple<GLuint, GLuint, GLuint> createFramebuffer(int size) {
    GLuint framebuffer = 0, texture = 0, renderbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A square size × size RGB colour texture; only its filters are set, not its wrap.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // One renderbuffer holds both depth (24 bits) and stencil (8 bits), attached at the combined
    // attachment point.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::cout << "ERROR::FRAMEBUFFER:: Framebuffer is not complete!" << std::endl;
    // Returned as (framebuffer, colour texture, renderbuffer), with the default framebuffer bound
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return std::make_tuple(framebuffer, texture, renderbuffer);
}

GLuint createCubemapTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    // Allocates every face with no pixel data; the cube map stays bound on return.
    for (unsigned i = 0; i < 6; i++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGB, width, height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
    setTextureParameters(GL_TEXTURE_CUBE_MAP, GL_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE);
    return texture;
}

// The six faces of `cubemap` become colour attachments 0..5. `textures` is accepted for
// callers that pass one name per face but is not needed: the attachments name the cube
// map's faces directly, so nothing is bound from it.
GLuint createCubemapFramebuffer(std::vector<GLuint> textures, GLuint cubemap) {
    (void)textures;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Face i goes to attachment i; the draw buffers are left as they are, which for a new
    // framebuffer draws only to attachment 0.
    for (unsigned i = 0; i < 6; i++)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_CUBE_MAP_POSITIVE_X + i,
                               cubemap, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return framebuffer;
}

// ============================================================================
// Text
// ============================================================================

std::vector<std::string> splitString(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, delimiter)) fields.push_back(field);
    return fields;
}
