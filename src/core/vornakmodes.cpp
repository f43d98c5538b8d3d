// Post-processing settings, targets and the pass chain.
#include "vornakmodes.h"
#include "vornak.h"

bool postProcessing = false;
float vignette = 0.5f;
float bloom = 1.2f;
float blurIterations = 10.0f;
float clipAt = 1.0f;
namespace vornak { float gamma = 1.0f; }
glm::vec4 hsvAdd(0, 0, 0, 0);
std::vector<glm::mat4x3> hsvCorrections;
glm::vec4 hsvMult(1, 1, 1, 1);
glm::vec4 rgbAdd(0, 0, 0, 0);
std::vector<glm::mat4x3> rgbCorrections;
glm::vec4 rgbMult(1, 1, 1, 1);
glm::vec4 vignetteColor(0.2f, 0.2f, 0.2f, 1);

GLuint multisampleFramebuffer = 0, multisampleColorTexture = 0, multisampleDepthStencil = 0;
GLuint screenFramebuffer = 0, screenTexture = 0;
GLuint bloomFramebuffer = 0, bloomTexture = 0;
GLuint blurShader = 0, bloomClipShader = 0;

void setupPostProcessing() {}
void initPostProcessing() {}
void beginPostProcessing() {}
void resizePostProcessing(int, int) {}
void applyPostProcessing() {}
