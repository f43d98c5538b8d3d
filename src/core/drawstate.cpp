// The draw state's globals with their start values, the reset that copies the defaults
// back (once at start-up and at every frame end), and the copy of the current values that
// a caller takes and puts back.
#include "drawstate.h"

// Built before main in this order; the matrices start as zero matrices, not identity,
// until the built-in resources install the defaults.
glm::vec4 currentColAdd(0, 0, 0, 0);
// The default additive colour is zero, so a reset drops any additive tint.
glm::vec4 defaultColAdd(0, 0, 0, 0);
std::map<std::string, glm::vec3> currentVec3Uniforms;
std::map<std::string, glm::vec4> currentVec4Uniforms;
std::map<std::string, float> currentFloatUniforms;
std::map<std::string, glm::mat4> currentMat4Uniforms;
std::map<std::string, unsigned int> currentTextureUniforms;
std::map<std::string, glm::vec3> defaultVec3Uniforms;
std::map<std::string, glm::vec4> defaultVec4Uniforms;
std::map<std::string, float> defaultFloatUniforms;
std::map<std::string, glm::mat4> defaultMat4Uniforms;
std::map<std::string, unsigned int> defaultTextureUniforms;
glm::mat4 currentParent(0.0f);
glm::mat4 defaultParent(0.0f);
glm::vec4 currentColMult(1, 1, 1, 1);
glm::vec4 defaultColMult(1, 1, 1, 1);
glm::mat4 currentTransform(0.0f);
glm::mat4 defaultTransform(0.0f);
glm::mat4 currentUvTransform(0.0f);
glm::mat4 defaultUvTransform(0.0f);

GLuint currentShader = 0, defaultShader = 0;
GLuint currentVAO = 0, defaultVAO = 0;
GLuint currentMaskTexture = 0, defaultMaskTexture = 0;
GLuint currentDistanceTexture = 0, defaultDistanceTexture = 0;
GLuint currentAddTexture = 0, defaultAddTexture = 0;
GLuint currentMultTexture = 0, defaultMultTexture = 0;
float currentGlyphClip = 0, defaultGlyphClip = 0;
float currentSoftEdge = 0, defaultSoftEdge = 0;
// The current value starts at 0 beside a default of 1. The two match after a reset, or after the
// built-in setup, which assigns both.
float currentPixelScale = 0, defaultPixelScale = 1.0f;
int currentDrawMode = 0, defaultDrawMode = 0;
bool currentUiMode = false, defaultUiMode = false;
bool currentMonospace = false, defaultMonospace = false;
bool currentAlphaTest = true, defaultAlphaTest = true;
bool currentAntiAlias = true, defaultAntiAlias = true;

bool billboard = false;
GLuint nearestMaskTexture = 0;
bool flipX = false;
bool flipY = false;
bool autoReset = false;
// projectToClip's perspective reads these planes, while fixedProjection and projectPoint keep
// their own 0.05 and 100.
float nearPlane = 0.05f;
float farPlane = 100.0f;

// The three calls touch disjoint globals, so their order does not change the outcome. billboard,
// flipX, flipY, autoReset, nearestMaskTexture and the planes come through unchanged.
void resetDrawState() {
    resetModes();
    restoreDrawState();
    resetWorldState();
}

// resetDrawState calls this last, and it has no body, so it changes nothing.
void resetWorldState() {}

// restoreDrawState leaves these five alone, so a caller restoring values keeps the current modes.
void resetModes() {
    currentDrawMode = defaultDrawMode;
    currentUiMode = defaultUiMode;
    currentAlphaTest = defaultAlphaTest;
    currentAntiAlias = defaultAntiAlias;
    currentMonospace = defaultMonospace;
}

// Each map is replaced wholesale, so keys set since the last reset vanish rather than keeping
// their value. Copying a map allocates a node for each of its entries.
void restoreDrawState() {
    currentVAO = defaultVAO;
    currentShader = defaultShader;
    currentMaskTexture = defaultMaskTexture;
    currentMultTexture = defaultMultTexture;
    currentAddTexture = defaultAddTexture;
    currentColMult = defaultColMult;
    currentColAdd = defaultColAdd;
    currentTransform = defaultTransform;
    currentParent = defaultParent;
    currentDistanceTexture = defaultDistanceTexture;
    currentGlyphClip = defaultGlyphClip;
    currentSoftEdge = defaultSoftEdge;
    currentPixelScale = defaultPixelScale;
    currentMat4Uniforms = defaultMat4Uniforms;
    currentTextureUniforms = defaultTextureUniforms;
    currentFloatUniforms = defaultFloatUniforms;
    currentVec4Uniforms = defaultVec4Uniforms;
    currentVec3Uniforms = defaultVec3Uniforms;
    currentUvTransform = defaultUvTransform;
}

// Fields are filled by position, so this list must follow DrawStateCopy's member order. Several
// neighbours share a type, so a reordered struct would still compile while swapping values. The
// maps are copied, so later edits to the current maps leave this copy as it was taken.
DrawStateCopy copyDrawState() {
    return {currentShader, currentVAO, currentMaskTexture, currentDistanceTexture, currentAddTexture,
            currentMultTexture, currentColMult, currentColAdd, currentTransform, currentParent,
            currentUvTransform, currentGlyphClip, currentSoftEdge, currentPixelScale, currentDrawMode,
            currentUiMode, currentMonospace, currentAlphaTest, currentAntiAlias, billboard,
            currentTextureUniforms, currentFloatUniforms, currentVec3Uniforms, currentVec4Uniforms,
            currentMat4Uniforms};
}

// Every value copyDrawState took goes back, billboard included, so putting back a copy taken
// before a reset also undoes that reset. Values outside the copy, such as flipX, flipY, autoReset,
// nearestMaskTexture and the planes, keep what they hold now.
void putBackDrawState(const DrawStateCopy& s) {
    currentShader = s.shader;
    currentVAO = s.vao;
    currentMaskTexture = s.mask;
    currentDistanceTexture = s.distance;
    currentAddTexture = s.add;
    currentMultTexture = s.mult;
    currentColMult = s.colMult;
    currentColAdd = s.colAdd;
    currentTransform = s.transform;
    currentParent = s.parent;
    currentUvTransform = s.uvTransform;
    currentGlyphClip = s.glyphClip;
    currentSoftEdge = s.softEdge;
    currentPixelScale = s.pixelScale;
    currentDrawMode = s.drawMode;
    currentUiMode = s.uiMode;
    currentMonospace = s.monospace;
    currentAlphaTest = s.alphaTest;
    currentAntiAlias = s.antiAlias;
    billboard = s.billboard;
    currentTextureUniforms = s.textures;
    currentFloatUniforms = s.floats;
    currentVec3Uniforms = s.vec3s;
    currentVec4Uniforms = s.vec4s;
    currentMat4Uniforms = s.mat4s;
}
