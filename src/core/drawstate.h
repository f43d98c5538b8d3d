// The global draw state: current values that every draw call turns into uniforms, their
// defaults, and the reset that copies the defaults back once per frame.
#pragma once
#include "gl.h"
#include <glm/glm.hpp>
#include <map>
#include <string>

// ---- current values, each with a default that resetDrawState copies back ----
extern GLuint currentShader, defaultShader;                   // program of every draw
extern GLuint currentVAO, defaultVAO;                         // vertex array; picks the default index count
extern GLuint currentMaskTexture, defaultMaskTexture;         // unit 1, "mask"
extern GLuint currentDistanceTexture, defaultDistanceTexture; // unit 2, "distance"
extern GLuint currentAddTexture, defaultAddTexture;           // unit 4, "addTex"
extern GLuint currentMultTexture, defaultMultTexture;         // unit 5, "multTex"
extern glm::vec4 currentColMult, defaultColMult;              // "colMult"
extern glm::vec4 currentColAdd, defaultColAdd;                // "colAdd"
extern glm::mat4 currentTransform, defaultTransform;          // "model" = parent * transform
extern glm::mat4 currentParent, defaultParent;                // left factor of "model"
extern glm::mat4 currentUvTransform, defaultUvTransform;      // "uvTransform"
extern float currentGlyphClip, defaultGlyphClip;              // "glyphClip"
extern float currentSoftEdge, defaultSoftEdge;                // "softEdge"
extern float currentPixelScale, defaultPixelScale;            // factor of "pixel"
extern int currentDrawMode, defaultDrawMode;                  // 1 = glyph ("isGlyph")
extern bool currentUiMode, defaultUiMode;                     // pixel ortho instead of perspective
extern bool currentMonospace, defaultMonospace;               // every glyph cell is 'm'
extern bool currentAlphaTest, defaultAlphaTest;               // "alphaTest"
extern bool currentAntiAlias, defaultAntiAlias;               // "antiAlias", and "pixel" computed

// ---- uniform override maps, uploaded in key order after the fixed uniforms ----
extern std::map<std::string, unsigned int> currentTextureUniforms, defaultTextureUniforms;
extern std::map<std::string, float> currentFloatUniforms, defaultFloatUniforms;
extern std::map<std::string, glm::vec3> currentVec3Uniforms, defaultVec3Uniforms;
extern std::map<std::string, glm::vec4> currentVec4Uniforms, defaultVec4Uniforms;
extern std::map<std::string, glm::mat4> currentMat4Uniforms, defaultMat4Uniforms;

// ---- values without a default; the reset leaves them alone ----
extern bool billboard;             // 3-D draws face the camera
extern GLuint nearestMaskTexture;  // unit 3, "nearestMask"
extern bool flipX;                 // mirror the pixel projection horizontally
extern bool flipY;                 // pixel projection origin at the bottom
extern bool autoReset;             // reset the draw state after every draw
extern float nearPlane, farPlane;  // perspective planes

// Every current value and map, and billboard: what a caller takes before drawing through
// others and puts back afterwards, so that its own changes do not outlive it.
struct DrawStateCopy {
    GLuint shader, vao, mask, distance, add, mult;
    glm::vec4 colMult, colAdd;
    glm::mat4 transform, parent, uvTransform;
    float glyphClip, softEdge, pixelScale;
    int drawMode;
    bool uiMode, monospace, alphaTest, antiAlias, billboard;
    std::map<std::string, unsigned int> textures;
    std::map<std::string, float> floats;
    std::map<std::string, glm::vec3> vec3s;
    std::map<std::string, glm::vec4> vec4s;
    std::map<std::string, glm::mat4> mat4s;
};
DrawStateCopy copyDrawState();
void putBackDrawState(const DrawStateCopy& saved);

void resetDrawState();   // resetModes, restoreDrawState, resetWorldState
void resetModes();       // the five mode values
void restoreDrawState(); // every other value and every map
void resetWorldState();  // empty hook
