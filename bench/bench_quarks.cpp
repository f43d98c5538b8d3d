// Widget costs: a paragraph's layout and render for a page of text (about 2,000 words), a
// particle draw of 10,000 instances next to 10,000 plain draws of the quad, and 8,000 and
// 32,000 particles added one by one and drawn. Needs a GL context: run from the repository
// root under a display (scripts/with-display build/bench/bench_quarks).
#include "bench_start.h"
#include "paragraphquark.h"
#include "particlequark.h"
#include "vornak.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iostream>
#include <sstream>

static const int pageWords = 2000, particleCount = 10000;

// A page of words of 1 to 9 letters, with a paragraph break every 120 words.
static std::string pageOfText() {
    std::string text;
    srand(7);
    for (int w = 0; w < pageWords; ++w) {
        int letters = 1 + rand() % 9;
        for (int i = 0; i < letters; ++i) text += (char)('a' + rand() % 26);
        text += (w + 1) % 120 == 0 ? '\n' : ' ';
    }
    return text;
}

static void BM_ParagraphLayout(benchmark::State& state) {
    ParagraphQuark p(glm::vec3(0, 800, 0), pageOfText(), 760, 14, 20, "arial");
    for (auto _ : state) p.layout();
    state.counters["lines"] = (double)p.lines.size();
    state.SetItemsProcessed(state.iterations() * pageWords);
}
BENCHMARK(BM_ParagraphLayout)->Unit(benchmark::kMillisecond);

// Layout plus one glyph quad per character into a new texture; the texture is released
// after each round so the rounds do not pile up memory.
static void BM_ParagraphRender(benchmark::State& state) {
    ParagraphQuark p(glm::vec3(0, 800, 0), pageOfText(), 760, 14, 20, "arial");
    for (auto _ : state) {
        p.render();
        glFinish();
        glDeleteTextures(1, &p.texture);
    }
    resetDrawState();
    state.SetItemsProcessed(state.iterations() * pageWords);
}
BENCHMARK(BM_ParagraphRender)->Unit(benchmark::kMillisecond);

// Tiny particles spread over depth, so the draw is about the sort, the upload and the call.
static void fillParticles(ParticleQuark& p) {
    srand(11);
    auto spot = [] { return (float)(rand() % 2000) / 1000.0f - 1.0f; };
    for (int i = 0; i + 1 < particleCount; ++i)
        p.instances.push_back(modelMatrix(glm::vec3(spot(), spot(), spot() * 5 - 5), glm::vec3(0.001f), 0, 0, 0,
                                          glm::mat4(1)));
    p.addInstance(glm::vec3(0, 0, -1), glm::vec3(0.001f), glm::vec3(0)); // attaches the buffer; the first draw uploads
}

// World mode: every draw sorts the (already sorted) list far-first and uploads it again.
static void BM_ParticleDrawSorted(benchmark::State& state) {
    ParticleQuark p;
    fillParticles(p);
    for (auto _ : state) p.draw();
    glFinish();
    resetDrawState();
    state.SetItemsProcessed(state.iterations() * particleCount);
}
BENCHMARK(BM_ParticleDrawSorted)->Unit(benchmark::kMicrosecond);

// UI mode: no sort and no upload, one instanced call.
static void BM_ParticleDrawUi(benchmark::State& state) {
    ParticleQuark p;
    fillParticles(p);
    p.setBool(0, true);
    for (auto _ : state) p.draw();
    glFinish();
    resetDrawState();
    state.SetItemsProcessed(state.iterations() * particleCount);
}
BENCHMARK(BM_ParticleDrawUi)->Unit(benchmark::kMicrosecond);

// Adding instances one by one to a new quark, then its first draw: argument, how many. The
// adds and the one upload they leave for the draw grow with the count alone.
static void BM_ParticleAddThenDraw(benchmark::State& state) {
    const int count = (int)state.range(0);
    for (auto _ : state) {
        ParticleQuark p;
        p.setBool(0, true);
        for (int i = 0; i < count; ++i)
            p.addInstance(glm::vec3((float)(i % 800), (float)(i / 800 % 800), 0), glm::vec3(1), glm::vec3(0));
        p.draw();
        glFinish();
    }
    resetDrawState();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParticleAddThenDraw)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// The reference: the same number of quads as separate plain draws.
static void BM_QuadDrawsReference(benchmark::State& state) {
    resetDrawState();
    currentTransform = modelMatrix(glm::vec3(0, 0, -1), glm::vec3(0.001f), 0, 0, 0, glm::mat4(1));
    for (auto _ : state)
        for (int i = 0; i < particleCount; ++i) draw(0, glm::vec4(1), 0, 0);
    glFinish();
    resetDrawState();
    state.SetItemsProcessed(state.iterations() * particleCount);
}
BENCHMARK(BM_QuadDrawsReference)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!startQuietly()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
