// The Quark base class: slot storage with grow-on-set and default-on-get, the copy of the
// slots into the draw state, and the base draw (shape, then text); and the widgets' shared
// helpers: the target-size check, the GL state saved and given back, the quiet delete. The
// mesh operations live in quarkmesh.cpp.
#include "quark.h"
#include "vornak.h"
#include <cstdint>
#include <iostream>

// Grows `list` with the type's default until `index` is inside it.
template <typename T> static void growTo(std::vector<T>& list, unsigned int index, const T& fill) {
    // Only grows: an index of 4 on a list of 2 resizes it to 5, filling slots 2 to 4 with `fill`
    // and keeping slots 0 and 1 as they were.
    if (list.size() <= index) list.resize(static_cast<size_t>(index) + 1, fill);
}

// Never grows the list, so reading a slot that was never set leaves the quark's storage unchanged
// and returns the fallback.
template <typename T> static T slotOr(const std::vector<T>& list, unsigned int index, const T& fallback) {
    return index < list.size() ? list[index] : fallback;
}

// Converts by truncation: 120.7 x 30.2 gives 120 x 30, and a side under 1 gives 0, which passes
// here; callers must treat a 0 side as nothing to draw, as ParagraphQuark::render does. On failure
// `iw` and `ih` are left untouched.
bool widgetTargetSize(const char* what, float w, float h, int* iw, int* ih, bool report) {
    // Written so that NaN fails both tests: only a finite size in range is converted.
    const float most = (float)maxWidgetTargetSide;
    // Written as the negation of the in-range test: with NaN every comparison is false, so the
    // negation is true and the size is refused.
    if (!(w >= 0 && w <= most && h >= 0 && h <= most)) {
        if (report)
            std::cout << "Cannot render " << what << " of " << w << " x " << h << " pixels: at most "
                      << maxWidgetTargetSide << " a side" << std::endl;
        return false;
    }
    *iw = (int)w;
    *ih = (int)h;
    return true;
}

// Records every binding and setting that restoreGlState writes back, field for field, so a render
// into another target can be undone wholesale.
SavedGlState saveGlState() {
    SavedGlState s;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    s.blend = glIsEnabled(GL_BLEND);
    s.logicOp = glIsEnabled(GL_COLOR_LOGIC_OP);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
    // Filled in first, so the pair reads as fill if the query writes nothing into it.
    s.polygonMode[0] = s.polygonMode[1] = GL_FILL;
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    return s;
}

static void setEnabled(GLenum capability, GLboolean on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

// Meant for a record from saveGlState in the same context. The draw and read framebuffers are
// bound separately, since a render to texture can change both.
void restoreGlState(const SavedGlState& s) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)s.drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)s.readFramebuffer);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glDepthFunc((GLenum)s.depthFunc);
    glUseProgram((GLuint)s.program);
    glBindVertexArray((GLuint)s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s.arrayBuffer);
    glActiveTexture((GLenum)s.activeTexture);
    glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
    setEnabled(GL_SCISSOR_TEST, s.scissorTest);
    glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    setEnabled(GL_BLEND, s.blend);
    setEnabled(GL_COLOR_LOGIC_OP, s.logicOp);
    glBlendFuncSeparate((GLenum)s.blendSrcRgb, (GLenum)s.blendDstRgb, (GLenum)s.blendSrcAlpha,
                        (GLenum)s.blendDstAlpha);
    glBlendEquationSeparate((GLenum)s.blendEquationRgb, (GLenum)s.blendEquationAlpha);
    // A core context sets both faces at once; they were set so.
    glPolygonMode(GL_FRONT_AND_BACK, (GLenum)s.polygonMode[0]);
}

// The state pictures are rendered under. Scissor off and all colour channels on let a clear reach
// the whole target. Colour is blended with straight alpha, while alpha uses ONE,
// ONE_MINUS_SRC_ALPHA: a texel of alpha 0.5 over a cleared 0 stores 0.5·1 + 0·0.5 = 0.5.
void setPictureGlState() {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_COLOR_LOGIC_OP);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
}

// ParagraphQuark::render reads this straight after beginRenderToTexture to learn which framebuffer
// it must delete afterwards.
GLuint boundFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return (GLuint)bound;
}

// `level` switches depth to LEQUAL so shapes at equal depth still pass; `bothSides` turns culling
// off, but only if it was on. The returned record holds just these changes, for endWidgetDraw.
WidgetDrawGl beginWidgetDraw(bool level, bool bothSides) {
    WidgetDrawGl was;
    if (level) {
        glGetIntegerv(GL_DEPTH_FUNC, &was.depthFunc);
        glDepthFunc(GL_LEQUAL);
    }
    if (bothSides && glIsEnabled(GL_CULL_FACE)) {
        was.culled = true;
        glDisable(GL_CULL_FACE);
    }
    return was;
}

// A depth function of 0, which is no GL comparison, marks one that beginWidgetDraw left alone.
void endWidgetDraw(const WidgetDrawGl& was) {
    if (was.depthFunc != 0) glDepthFunc((GLenum)was.depthFunc);
    if (was.culled) glEnable(GL_CULL_FACE);
}

// Without a current context (a widget outliving the window, destroyed at exit) there is
// nothing to delete in; the window library's complaint about being asked after shutdown is
// kept quiet.
static bool contextCurrent() {
    // The error callback is taken out for the query and then put back, so the caller's handler is
    // unchanged afterwards.
    GLFWerrorfun report = glfwSetErrorCallback(nullptr);
    const bool current = glfwGetCurrentContext() != nullptr;
    glfwSetErrorCallback(report);
    return current;
}

// The name is zeroed even when nothing was deleted, so a second call is a no-op.
void deleteTexture(GLuint* texture) {
    if (*texture != 0 && contextCurrent()) glDeleteTextures(1, texture);
    *texture = 0;
}

void deleteFramebuffer(GLuint* framebuffer) {
    if (*framebuffer != 0 && contextCurrent()) glDeleteFramebuffers(1, framebuffer);
    *framebuffer = 0;
}

// ============================================================================
// Construction and copy
// ============================================================================

Quark::Quark(glm::vec3 position, float layer, glm::vec3 scale, glm::vec3 rotation)
    : position(position), scale(scale), rotation(rotation), layer(layer) {
    // The base setters, never a subclass override: a subclass is not built yet.
    Quark::setInt(5, standardShader);
    Quark::setInt(6, 0);
    // Slot 4 may only be written through setVAO, which also stores the index count; 6 is the
    // quad's index count.
    Quark::setVAO(quadVAO, 6);
    Quark::setVec4(0, glm::vec4(1.0f));
    Quark::setVec4(1, glm::vec4(1.0f));
    Quark::setVec4(2, glm::vec4(0.0f));
    // Float 0 is the glyph clip and float 1 the soft edge, as applyState reads them.
    Quark::setFloat(0, 0.5f);
    Quark::setFloat(1, 0.1f);
    Quark::setMat4(0, glm::mat4(1.0f));
    Quark::setBool(1, true);
}

// Copies the transform, every slot list and the index count only; subclasses copy their own fields
// after calling this, as ParagraphQuark and ParticleQuark do.
Quark& Quark::operator=(const Quark& other) {
    position = other.position;
    scale = other.scale;
    rotation = other.rotation;
    layer = other.layer;
    ints = other.ints;
    floats = other.floats;
    bools = other.bools;
    vec4s = other.vec4s;
    mat4s = other.mat4s;
    strings = other.strings;
    indexCount = other.indexCount;
    return *this;
}

// ============================================================================
// Setters and getters
// ============================================================================

void Quark::setVAO(unsigned int vao, int count) {
    // Grows the list itself and writes slot 4 directly, so setInt's refusal of that slot is never
    // reached.
    growTo(ints, 4, 0u);
    ints[4] = vao;
    indexCount = count;
}

void Quark::setInt(unsigned int index, unsigned int value) {
    growTo(ints, index, 0u);
    // The list has already been grown by this point; the message is printed, then a bare integer
    // is thrown.
    if (index == 4) {
        // The vertex array and its index count belong together; only setVAO writes them.
        std::cout << "SET VAO THROUGH SETVAO" << std::endl;
        throw static_cast<std::uint32_t>(0xC0000008u);
    }
    ints[index] = value;
}

void Quark::setFloat(unsigned int index, float value) {
    growTo(floats, index, 0.0f);
    floats[index] = value;
}

void Quark::setVec4(unsigned int index, glm::vec4 value) {
    growTo(vec4s, index, glm::vec4(0.0f));
    vec4s[index] = value;
}

void Quark::setBool(unsigned int index, bool value) {
    growTo(bools, index, false);
    bools[index] = value;
}

void Quark::setMat4(unsigned int index, glm::mat4 value) {
    // Gaps are filled with the zero matrix, not the identity, and getMat4 returns the same for a
    // missing slot.
    growTo(mat4s, index, glm::mat4(0.0f));
    mat4s[index] = value;
}

void Quark::setString(unsigned int index, const std::string& value) {
    growTo(strings, index, std::string());
    strings[index] = value;
}

float Quark::getFloat(unsigned int index) { return slotOr(floats, index, 0.0f); }
glm::vec4 Quark::getVec4(unsigned int index) { return slotOr(vec4s, index, glm::vec4(0.0f)); }
// A slot never set reads as false.
bool Quark::getBool(unsigned int index) { return index < bools.size() ? bools[index] : false; }
unsigned int Quark::getInt(unsigned int index) { return slotOr(ints, index, 0u); }
glm::mat4 Quark::getMat4(unsigned int index) { return slotOr(mat4s, index, glm::mat4(0.0f)); }
std::string Quark::getString(unsigned int index) { return slotOr(strings, index, std::string()); }
int Quark::getIndexCount() { return indexCount; }

// ============================================================================
// Draw state and drawing
// ============================================================================

void Quark::update() {}

// The bridge from slots to the global draw state. Ints 1 to 6 are the multiply, add and distance
// textures, the vertex array, the shader and the draw mode; vec4s 1 and 2 the colour multiply and
// add; floats 0 and 1 the glyph clip and soft edge; bools 0 to 2 ui mode, alpha test and
// billboard.
void Quark::applyState() {
    currentMultTexture = getInt(1);
    currentAddTexture = getInt(2);
    currentDistanceTexture = getInt(3);
    currentVAO = getInt(4);
    currentShader = getInt(5);
    currentDrawMode = static_cast<int>(getInt(6));
    currentColMult = getVec4(1);
    currentColAdd = getVec4(2);
    currentGlyphClip = getFloat(0);
    currentSoftEdge = getFloat(1);
    currentUiMode = getBool(0);
    currentAlphaTest = getBool(1);
    billboard = getBool(2);
    // currentParent is left alone: the draw call multiplies it in.
    currentTransform = modelMatrix(position, scale, rotation.x, rotation.y, rotation.z, glm::mat4(1.0f));
    currentUvTransform = getMat4(0);
}

// The inverse of applyState for the slot-backed values. It goes through the virtual setters, so on
// a ParagraphQuark each write also marks it for a new render. Billboard, the transform and the UV
// transform are not read back.
void Quark::captureState() {
    setInt(1, currentMultTexture);
    setInt(2, currentAddTexture);
    setInt(3, currentDistanceTexture);
    // Passes the quark's own index count, so only the vertex array changes.
    setVAO(currentVAO, indexCount);
    setInt(5, currentShader);
    setInt(6, static_cast<unsigned int>(currentDrawMode));
    setVec4(1, currentColMult);
    setVec4(2, currentColAdd);
    setFloat(0, currentGlyphClip);
    setFloat(1, currentSoftEdge);
    setBool(0, currentUiMode);
    setBool(1, currentAlphaTest);
}

// Draws the shape with texture int 0 and colour vec4 0, then string 0 as text in the font named by
// string 1, with the same texture, colour, layer and index count.
void Quark::draw() {
    applyState();
    ::draw(getInt(0), getVec4(0), layer, indexCount);
    applyState(); // the draw call may have reset the draw state
    std::string font = getString(1);
    drawText(getString(0), font.c_str(), getInt(0), getVec4(0), layer, indexCount, 0.0f, 0.0f);
}
