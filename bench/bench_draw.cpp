// CPU cost of the draw calls: one draw of the built-in quad with an empty and with a filled
// set of override maps, and text per glyph. Needs a GL context: run from the repository root
// under a display (scripts/with-display build/bench/bench_draw).
#include "bench_start.h"
#include "vornak.h"
#include <benchmark/benchmark.h>
#include <iostream>
#include <sstream>

// A 1 x 1 pixel UI quad, so the rasteriser has next to nothing to do.
static void setUpQuad() {
    resetDrawState();
    currentUiMode = true;
    currentTransform = rectModelMatrix(10, 10, 1, 1, 0, 0, 0, glm::mat4(1));
}

static void finish(benchmark::State& state, long items) {
    glFinish();
    state.SetItemsProcessed(state.iterations() * items);
    resetDrawState();
}

static void BM_DrawQuad(benchmark::State& state) {
    setUpQuad();
    for (auto _ : state) draw(0, glm::vec4(1, 0, 0, 1), 0, 0);
    finish(state, 1);
}
BENCHMARK(BM_DrawQuad);

// The framework's share of a draw: the uniforms and bindings, without the GL draw itself.
static void BM_PrepareDraw(benchmark::State& state) {
    setUpQuad();
    for (auto _ : state) unbindTextures((unsigned)prepareDraw(0, glm::vec4(1, 0, 0, 1), 0, 0));
    finish(state, 1);
}
BENCHMARK(BM_PrepareDraw);

// Two textures and three entries in each of the four value maps.
static void fillOverrides() {
    static GLuint textures[2];
    if (!textures[0]) glGenTextures(2, textures);
    currentTextureUniforms = {{"overlayTexture", textures[0]}, {"paletteTexture", textures[1]}};
    currentFloatUniforms = {{"time", 1.5f}, {"zoomLevel", 2.0f}, {"layer", 3.0f}};
    currentVec4Uniforms = {{"highlightColor", glm::vec4(1)}, {"outlineColor", glm::vec4(0.5f)}, {"tint", glm::vec4(0.2f)}};
    currentVec3Uniforms = {{"lightDirection", glm::vec3(0, 1, 0)}, {"ambient", glm::vec3(0.1f)}, {"fogColor", glm::vec3(0.3f)}};
    currentMat4Uniforms = {{"shadowMatrix", glm::mat4(1)}, {"worldToChunk", glm::mat4(2)}, {"extra", glm::mat4(3)}};
}

static void BM_DrawQuadWithOverrides(benchmark::State& state) {
    setUpQuad();
    fillOverrides();
    for (auto _ : state) draw(0, glm::vec4(1, 0, 0, 1), 0, 0);
    finish(state, 1);
}
BENCHMARK(BM_DrawQuadWithOverrides);

static void BM_PrepareDrawWithOverrides(benchmark::State& state) {
    setUpQuad();
    fillOverrides();
    for (auto _ : state) unbindTextures((unsigned)prepareDraw(0, glm::vec4(1, 0, 0, 1), 0, 0));
    finish(state, 1);
}
BENCHMARK(BM_PrepareDrawWithOverrides);

// Items are glyphs: the time per item is the cost of one glyph, the text's set-up shared.
static void BM_DrawTextPerGlyph(benchmark::State& state) {
    setUpQuad();
    currentDrawMode = 1;
    currentTransform = rectModelMatrix(10, 10, 64, 4, 0, 0, 0, glm::mat4(1));
    const std::string text(state.range(0), 'a');
    for (auto _ : state) drawText(text, "arial", 0, glm::vec4(1), 0, 0, 0, 0);
    finish(state, state.range(0));
}
BENCHMARK(BM_DrawTextPerGlyph)->Arg(1)->Arg(32);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!startQuietly()) return 1;
    // The first draws pay for the driver's shader variants and thread start-up.
    setUpQuad();
    for (int i = 0; i < 2000; ++i) draw(0, glm::vec4(1), 0, 0);
    glFinish();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
