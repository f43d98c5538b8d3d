// ParagraphQuark: the greedy line wrap, the render of all lines into a texture of the
// paragraph's own, and the draw of that texture.
#include "paragraphquark.h"
#include "vornak.h"

ParagraphQuark::ParagraphQuark(glm::vec3 position, std::string text, float width, float fontSize, float indent,
                               std::string font)
    : Quark(position, 0.0f, glm::vec3(0.0f), glm::vec3(0.0f)) {
    setString(0, text);
    setFloat(2, width);
    setFloat(3, fontSize);
    setFloat(4, indent);
    setString(1, font);
    layout();
    setBool(0, true);
    setFloat(0, 0.4f);
    setFloat(1, 0.1f);
    setVec4(0, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    setBool(1, false);
    setInt(5, standardShader);
    setInt(7, 1);
}

ParagraphQuark::ParagraphQuark() : Quark(glm::vec3(0.0f), 0.0f, glm::vec3(1.0f), glm::vec3(0.0f)) {
    setString(0, "");
    setString(1, "arial");
}

ParagraphQuark& ParagraphQuark::operator=(const ParagraphQuark& other) {
    Quark::operator=(other);
    lines = other.lines;
    texture = other.texture;
    built = other.built;
    return *this;
}

// ============================================================================
// Setters: store, then mark for a new render
// ============================================================================

void ParagraphQuark::setVAO(unsigned int vao, int count) {
    Quark::setVAO(vao, count);
    built = false;
}
void ParagraphQuark::setInt(unsigned int index, unsigned int value) {
    Quark::setInt(index, value);
    built = false;
}
void ParagraphQuark::setFloat(unsigned int index, float value) {
    Quark::setFloat(index, value);
    built = false;
}
void ParagraphQuark::setVec4(unsigned int index, glm::vec4 value) {
    Quark::setVec4(index, value);
    built = false;
}
void ParagraphQuark::setBool(unsigned int index, bool value) {
    Quark::setBool(index, value);
    built = false;
}
void ParagraphQuark::setMat4(unsigned int index, glm::mat4 value) {
    Quark::setMat4(index, value);
    built = false;
}
void ParagraphQuark::setString(unsigned int index, const std::string& value) {
    Quark::setString(index, value);
    built = false;
}

// ============================================================================
// Layout, render, draw
// ============================================================================

void ParagraphQuark::layout() {
    const float width = getFloat(2), fontSize = getFloat(3), indent = getFloat(4), spacing = getFloat(5);
    const std::string text = getString(0), font = getString(1);
    // Every line starts with break index 0, as the text does: after a cut and after a
    // newline it never points past the end of the new line.
    float x = indent;
    std::string line;
    size_t breakAt = 0;
    lines.clear();
    for (char c : text) {
        const glm::vec2 size = measureText(line, font.c_str(), 0, 0);
        // A font without size gives 0 / 0: not a number, so no cut.
        if (fontSize / size.y * size.x + x >= width) {
            lines.push_back(line.substr(0, breakAt));
            line.erase(0, breakAt);
            x = 0;
            breakAt = 0;
        }
        line += c;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            x = indent;
            breakAt = 0;
        }
        if (breakAt == 0 || c == ' ') breakAt = line.size();
    }
    lines.push_back(line);
    const double height = (double)lines.size() * (1.5 * fontSize + spacing) + fontSize / 2.0;
    scale = glm::vec3(width, (float)height, 0.0f);
}

void ParagraphQuark::render() {
    layout();
    const float width = getFloat(2), fontSize = getFloat(3), indent = getFloat(4), spacing = getFloat(5);
    const std::string font = getString(1);
    const glm::vec4 color = getVec4(0);
    const int alignment = (int)getInt(7);

    // The caller's target and viewport come back afterwards, so a draw that renders first
    // still lands where the caller was drawing.
    GLint before = 0, framebuffer = 0, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    glGetIntegerv(GL_VIEWPORT, viewport);
    beginRenderToTexture(&texture, (int)width, (int)scale.y, GL_LINEAR, GL_RGBA);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);

    // The lines are laid out in the texture's own pixels; the caller's parent (a page's
    // scroll, say) places the finished texture, in draw, and comes back afterwards.
    const glm::mat4 parent = currentParent;
    applyState();
    currentParent = glm::mat4(1.0f);
    float x = indent;
    currentDrawMode = 1;
    currentUiMode = true;
    currentAlphaTest = false;
    currentShader = standardShader;
    for (size_t i = 0; i < lines.size(); i++) {
        const glm::vec2 size = measureText(lines[i], font.c_str(), 0, 0);
        const float lineWidth = fontSize / size.y * size.x;
        if (alignment == 1) x = lineWidth / 2 - width / 2 + x;
        else if (alignment == 2) x = width / 2 - lineWidth / 2;
        const double y = -fontSize / 2.0 + (double)i * (1.5 * fontSize + spacing);
        currentTransform = rectModelMatrix(x, (float)y, width, (float)(1.5 * fontSize), rotation.x, rotation.y,
                                           rotation.z, glm::mat4(1.0f));
        drawText(lines[i], font.c_str(), 0, color, 0.0f, 6, 0.0f, 0.0f);
        x = lines[i].find('\n') != std::string::npos ? indent : 0.0f;
    }
    built = true;
    currentParent = parent;
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)before);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The texture keeps the picture; a framebuffer made for this render was its alone
    // (with a zero size none was made, and the one bound is the caller's).
    if (framebuffer != before) {
        GLuint name = (GLuint)framebuffer;
        glDeleteFramebuffers(1, &name);
    }
}

void ParagraphQuark::draw() {
    if (!built) render();
    applyState();
    currentDrawMode = 0;
    currentTransform = rectModelMatrix(position.x, position.y - scale.y, getFloat(2), scale.y, rotation.x,
                                       rotation.y, rotation.z, glm::mat4(1.0f));
    currentUiMode = true;
    // The texture is stored like any image, top line at v = 1; screen space puts v = 1 at the
    // bottom edge, so v is turned round to show the text upright.
    currentUvTransform = currentUvTransform * glm::mat4(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1);
    ::draw(texture, glm::vec4(0.0f), layer, 6);
}
