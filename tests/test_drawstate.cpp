// The draw state: start values, defaults after start-up, and what the reset restores and
// what it leaves alone.
#include "harness.h"

// Checks the global draw state that each draw call reads: its start values before the framework
// starts, the values start-up gives it, and resetDrawState. Reset copies each default into its
// current value and replaces every uniform map whole. It leaves alone values that have no default,
// camera and screen settings, and GL state. A changed default reaches the current values only at
// the next reset.
static const glm::mat4 zero(0.0f), identity(1.0f);

TEST(DrawState, StartValuesBeforeInit) {
    // Before start-up every matrix, defaults included, is all zero rather than identity, so the
    // identity seen after start-up comes from start-up itself.
    for (const glm::mat4* m : {&currentTransform, &defaultTransform, &currentParent, &defaultParent,
                               &currentUvTransform, &defaultUvTransform})
        EXPECT_EQ(*m, zero);
    EXPECT_EQ(currentColMult, glm::vec4(1));
    EXPECT_EQ(defaultColMult, glm::vec4(1));
    EXPECT_EQ(currentColAdd, glm::vec4(0));
    EXPECT_EQ(defaultColAdd, glm::vec4(0));
    for (GLuint n : {currentShader, defaultShader, currentVAO, defaultVAO, currentMaskTexture,
                     currentMultTexture, defaultMultTexture, currentAddTexture, currentDistanceTexture,
                     nearestMaskTexture})
        EXPECT_EQ(n, 0u);
    EXPECT_EQ(currentGlyphClip, 0.0f);
    EXPECT_EQ(currentSoftEdge, 0.0f);
    EXPECT_EQ(currentPixelScale, 0.0f);
    // The default pixel scale already starts at 1 while the current one starts at 0, so the two
    // differ until a reset copies one into the other.
    EXPECT_EQ(defaultPixelScale, 1.0f);
    EXPECT_EQ(currentDrawMode, 0);
    EXPECT_TRUE(currentAlphaTest && defaultAlphaTest && currentAntiAlias && defaultAntiAlias);
    EXPECT_FALSE(currentUiMode || defaultUiMode || currentMonospace || billboard || flipX || flipY || autoReset);
    EXPECT_TRUE(currentFloatUniforms.empty() && defaultTextureUniforms.empty() && currentMat4Uniforms.empty());
    EXPECT_FLOAT_EQ(nearPlane, 0.05f);
    EXPECT_FLOAT_EQ(farPlane, 100.0f);
}

TEST_F(FrameworkTest, DefaultsAfterInit) {
    EXPECT_NE(standardShader, 0u);
    EXPECT_EQ(currentShader, standardShader);
    EXPECT_EQ(defaultShader, standardShader);
    EXPECT_EQ(currentVAO, quadVAO);
    EXPECT_NE(currentMultTexture, 0u);
    // Only the current matrices are checked here, because start-up is expected to leave them at
    // identity.
    for (const glm::mat4* m : {&currentTransform, &currentParent, &currentUvTransform}) EXPECT_EQ(*m, identity);
    EXPECT_EQ(currentGlyphClip, 0.5f);
    EXPECT_FLOAT_EQ(currentSoftEdge, 0.1f);
    EXPECT_EQ(currentPixelScale, 1.0f);
}

TEST_F(FrameworkTest, ResetRestoresMapsWhole) {
    defaultFloatUniforms = {{"a", 1.0f}, {"b", 2.0f}};
    defaultVec4Uniforms = {{"tint", glm::vec4(0.5f)}};
    // This first reset puts the default maps into the current ones, so the edits below begin from
    // the defaults.
    resetDrawState();
    currentFloatUniforms["a"] = 9.0f;      // changed
    currentFloatUniforms.erase("b");       // erased
    currentFloatUniforms["c"] = 3.0f;      // added
    // Clearing removes the "tint" entry, so its return after the reset shows the map is replaced
    // from the default, not merged into it.
    currentVec4Uniforms.clear();
    // These maps have empty defaults, so the reset must empty them again and drop the added keys.
    currentTextureUniforms["t"] = 4;
    currentMat4Uniforms["m"] = identity;
    currentVec3Uniforms["v"] = glm::vec3(1);
    resetDrawState();
    EXPECT_EQ(currentFloatUniforms, defaultFloatUniforms);
    EXPECT_EQ(currentVec4Uniforms, defaultVec4Uniforms);
    EXPECT_TRUE(currentTextureUniforms.empty());
    EXPECT_TRUE(currentMat4Uniforms.empty());
    EXPECT_TRUE(currentVec3Uniforms.empty());
}

TEST_F(FrameworkTest, ResetRestoresEveryCurrentValueWithADefault) {
    currentShader = 77; currentVAO = 78; currentMaskTexture = 1; currentDistanceTexture = 2;
    currentAddTexture = 3; currentMultTexture = 4;
    currentColMult = glm::vec4(2); currentColAdd = glm::vec4(3);
    currentTransform = currentParent = currentUvTransform = glm::mat4(5.0f);
    currentGlyphClip = currentSoftEdge = currentPixelScale = 9.0f;
    currentDrawMode = 1; currentUiMode = true; currentMonospace = true;
    currentAlphaTest = false; currentAntiAlias = false;
    resetDrawState();
    EXPECT_EQ(currentShader, defaultShader);
    EXPECT_EQ(currentVAO, defaultVAO);
    EXPECT_EQ(currentMaskTexture, defaultMaskTexture);
    EXPECT_EQ(currentDistanceTexture, defaultDistanceTexture);
    EXPECT_EQ(currentAddTexture, defaultAddTexture);
    EXPECT_EQ(currentMultTexture, defaultMultTexture);
    EXPECT_EQ(currentColMult, defaultColMult);
    EXPECT_EQ(currentColAdd, defaultColAdd);
    EXPECT_EQ(currentTransform, defaultTransform);
    EXPECT_EQ(currentParent, defaultParent);
    EXPECT_EQ(currentUvTransform, defaultUvTransform);
    EXPECT_EQ(currentGlyphClip, defaultGlyphClip);
    EXPECT_EQ(currentSoftEdge, defaultSoftEdge);
    // The pixel scale is compared with 1 rather than with its default, which only matches because
    // the default starts at 1.
    EXPECT_EQ(currentPixelScale, 1.0f);
    EXPECT_EQ(currentDrawMode, 0);
    EXPECT_FALSE(currentUiMode || currentMonospace);
    EXPECT_TRUE(currentAlphaTest && currentAntiAlias);
}

TEST_F(FrameworkTest, ResetLeavesValuesWithoutADefaultAndGLStateAlone) {
    // These flags, the planes and the nearest mask texture have no default value, so a reset must
    // keep whatever was last set.
    billboard = flipX = flipY = autoReset = true;
    nearestMaskTexture = 5;
    nearPlane = 0.5f;
    farPlane = 50.0f;
    postProcessing = false;
    camera.fov = 90;
    screenWidth = 300;
    // The viewport and blending are set straight in GL, and reset must not touch this GL state.
    glViewport(0, 0, 10, 10);
    glDisable(GL_BLEND);
    resetDrawState();
    EXPECT_TRUE(billboard && flipX && flipY && autoReset);
    EXPECT_EQ(nearestMaskTexture, 5u);
    EXPECT_EQ(nearPlane, 0.5f);
    EXPECT_EQ(farPlane, 50.0f);
    EXPECT_EQ(camera.fov, 90.0f);
    EXPECT_EQ(screenWidth, 300);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 10);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(FrameworkTest, ANewDefaultTakesEffectAtTheNextReset) {
    // Setting a default alone leaves the current map unchanged, as the next check shows.
    defaultTextureUniforms["planet"] = 42;
    EXPECT_TRUE(currentTextureUniforms.empty());
    // Running one frame brings the new default into the current map.
    runFrame();
    EXPECT_EQ(currentTextureUniforms.at("planet"), 42u);
}
