// Quark: the drawable widget base class. A quark carries its placement, an element count
// and six typed lists of numbered state slots that applyState copies into the global draw
// state before the framework's draw calls run. Beside it, the helpers every widget shares
// for drawing off-screen and giving back the GL state it changed.
#pragma once
#include "gl.h"
#include <glm/glm.hpp>
#include <string>
#include <vector>

// ---- widget off-screen targets and what a widget's draw gives back ----

// Largest side, in pixels, of a texture a widget renders into (256 MiB of RGBA at most).
const int maxWidgetTargetSide = 8192;

// The pixel size of a widget's off-screen target: w and h truncated into *iw and *ih. A size
// that is not a number, negative or beyond maxWidgetTargetSide is refused with one line
// naming `what`, and the result is false.
// `report` false keeps a refusal quiet (one already reported).
bool widgetTargetSize(const char* what, float w, float h, int* iw, int* ih, bool report = true);

// A uv transform that turns v round (v to 1 - v): a texture drawn into top-down, as screen
// space draws, shows upright through it.
const glm::mat4 flipV(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1);

// The GL state a widget changes while it draws off-screen, taken before and given back after.
struct SavedGlState {
    GLint drawFramebuffer, readFramebuffer, viewport[4], depthFunc, program, vertexArray, arrayBuffer,
        activeTexture;
    GLfloat clearColor[4];
    GLboolean scissorTest, colorMask[4], blend, logicOp;
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEquationRgb, blendEquationAlpha;
    GLint polygonMode[2]; // front and back, as GL reports it
};
SavedGlState saveGlState();
void restoreGlState(const SavedGlState& saved);

// What a picture kept for later is drawn under, whatever its caller left: no scissor, every
// colour channel written, filled polygons, no logic op, and blending that lays ink over what
// is there while alpha adds up coverage (a glyph's edge keeps its alpha, not its square).
// saveGlState before and restoreGlState after give the caller's back.
void setPictureGlState();

// The framebuffer bound for drawing, such as the one beginRenderToTexture just made.
GLuint boundFramebuffer();

// Depth test and culling as a widget's own draws need them, given back by endWidgetDraw.
// `level`: parts of one widget lie at one depth and show in the order drawn (GL_LEQUAL).
// `bothSides`: a flat mesh shows from behind too, as a world-space one seen by the camera.
struct WidgetDrawGl {
    GLint depthFunc = 0; // the function to put back; 0 when untouched
    bool culled = false; // culling was on and is switched off
};
WidgetDrawGl beginWidgetDraw(bool level, bool bothSides);
void endWidgetDraw(const WidgetDrawGl& was);

// Deletes a widget's own texture or framebuffer, unless no GL context is current any more
// (a widget destroyed at exit, quietly); the name becomes 0.
void deleteTexture(GLuint* texture);
void deleteFramebuffer(GLuint* framebuffer);

// ---- the base class ----

// Slot layout shared by every widget (subclasses add their own slots past these):
//   int 0 main texture, 1 colour-multiply texture, 2 colour-add texture, 3 distance texture,
//       4 vertex array (only through setVAO), 5 program, 6 draw mode (1 glyph)
//   float 0 glyph clip, 1 soft edge
//   bool 0 ui mode, 1 alpha test, 2 billboard
//   vec4 0 draw colour, 1 colour multiplier, 2 colour offset
//   mat4 0 texture-coordinate transform
//   string 0 text, 1 font name
class Quark {
public:
    glm::vec3 position = glm::vec3(0.0f); // translation
    glm::vec3 scale = glm::vec3(1.0f);    // scale
    glm::vec3 rotation = glm::vec3(0.0f); // radians about x, y and z
    float layer;                          // layer argument of the draw calls

    std::vector<unsigned int> ints;   // int slots
    std::vector<float> floats;        // float slots
    std::vector<bool> bools;          // bool slots
    std::vector<glm::vec4> vec4s;     // vec4 slots
    std::vector<glm::mat4> mat4s;     // mat4 slots (default the all-zero matrix)
    std::vector<std::string> strings; // string slots
    int indexCount = 6;               // elements drawn with the vertex array of int slot 4

    Quark(glm::vec3 position = glm::vec3(0.0f), float layer = 0.0f, glm::vec3 scale = glm::vec3(1.0f),
          glm::vec3 rotation = glm::vec3(0.0f));
    Quark(const Quark&) = default;
    Quark& operator=(const Quark& other); // deep copy of placement, slots and indexCount
    virtual ~Quark() = default;           // widgets may be destroyed through a Quark*

    // ---- the 21 virtual operations, in slot order ----
    virtual void captureState();                            // current draw state into the slots
    virtual void setVAO(unsigned int vao, int count);       // int slot 4 and indexCount together
    virtual void loadObj(std::string path);                 // OBJ file as the quark's mesh
    virtual void convertObjToQrk(std::string path);         // OBJ file to a ".qrk" file beside it
    virtual void loadQrk(std::string path);                 // ".qrk" file as the quark's mesh
    virtual void setInt(unsigned int index, unsigned int value);          // refuses slot 4: ends the program
    virtual void setFloat(unsigned int index, float value);               // grows the list, stores
    virtual void setVec4(unsigned int index, glm::vec4 value);            // grows the list, stores
    virtual void setBool(unsigned int index, bool value);                 // grows the list, stores
    virtual void setMat4(unsigned int index, glm::mat4 value);            // grows with zero matrices, stores
    virtual void setString(unsigned int index, const std::string& value); // grows the list, stores a copy
    virtual float getFloat(unsigned int index);             // stored value or 0, never grows
    virtual glm::vec4 getVec4(unsigned int index);          // stored value or (0,0,0,0), never grows
    virtual bool getBool(unsigned int index);               // stored value or false, never grows
    virtual unsigned int getInt(unsigned int index);        // stored value or 0, never grows
    virtual glm::mat4 getMat4(unsigned int index);          // stored value or zero matrix, never grows
    virtual std::string getString(unsigned int index);      // copy of the stored value or "", never grows
    virtual int getIndexCount();                            // indexCount
    virtual void update();                                  // per-frame hook; nothing in the base
    virtual void applyState();                              // slots into the draw state
    virtual void draw();                                    // the shape, then the text
};
