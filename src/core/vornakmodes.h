// Post-processing: the multisample, screen and bloom targets and the pass chain (resolve,
// colour correction, bloom, composite).
#pragma once
#include "gl.h"
#include <glm/glm.hpp>
#include <vector>

// ---- settings ----
extern bool postProcessing;   // the switch
extern float vignette;        // composite "vignette"
extern float bloom;           // bloom runs when > 0; blur "bloomAmount" = bloom / 10
extern float blurIterations;  // blur draws per direction
extern float clipAt;          // bloom-clip "clipAt"
// glibc declares ::gamma(double), so the composite's gamma lives in the framework namespace.
namespace vornak { extern float gamma; } // composite "gamma"
extern glm::vec4 vignetteColor, hsvAdd, hsvMult, rgbAdd, rgbMult;
extern std::vector<glm::mat4x3> hsvCorrections; // HSV correction matrices
extern std::vector<glm::mat4x3> rgbCorrections; // RGB correction matrices

// ---- GL objects, made once by initPostProcessing ----
extern GLuint multisampleFramebuffer, multisampleColorTexture, multisampleDepthStencil;
extern GLuint screenFramebuffer, screenTexture;
extern GLuint bloomFramebuffer, bloomTexture;
extern GLuint blurShader, bloomClipShader;
// A pass cannot sample the texture it renders into, so each correction and blur draw first
// copies its target into this texture and samples the copy; re-specified with the others.
extern GLuint stagingTexture;

void setupPostProcessing();
void initPostProcessing();
void beginPostProcessing();
void resizePostProcessing(int width, int height);
void applyPostProcessing();
