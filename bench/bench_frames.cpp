// Whole frames of the program (update, draw, swap, poll), next to an empty frame loop on
// the same display: the program's own world (its ant, alone and with 100 more spread over
// the plane) at 1000 steps an ant, and zoomed-out frames over many chunks.
// Run from the repository root under a display: scripts/bench bench_frames.
#include "antgame.h"
#include "bench_start.h"
#include "heap.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

// The program's world as main makes it, made once: its rulesets, its "convolution" ant and
// its four chunks. Each benchmark puts back the ants it needs.
AntGame* theWorld() {
    static AntGame* world = [] {
        std::ostringstream quiet;
        std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
        AntGame* made = new AntGame();
        std::cout.rdbuf(saved);
        return made;
    }();
    game = world;
    return world;
}

// One frame of the program, with the right button and the given left modifiers held.
void programFrame(bool stepping) {
    mouseDown[1] = stepping;
    keyStates[GLFW_KEY_LEFT_SHIFT] = keyStates[GLFW_KEY_LEFT_CONTROL] = keyStates[GLFW_KEY_LEFT_ALT] = stepping;
    beginFrame();
    renderFrame();
    endFrame();
}

void BM_EmptyFrame(benchmark::State& state) {
    for (auto _ : state) {
        beginFrame();
        endFrame();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// The program's own ant, and range(0) RL ants dropped far apart (a lattice 3,000 cells a
// step, centred on the origin), every one running 1000 steps a frame. "Using rule " lines of
// ants meeting each other's colours are kept out of the report.
void BM_OwnWorld(benchmark::State& state) {
    AntGame* world = theWorld();
    Ant own = world->ants[0];
    world->ants.assign(1, own);
    for (int i = 0; i < state.range(0); i++)
        world->ants.push_back(Ant(glm::i64vec2((i % 10 - 5) * 3000 + 17, (i / 10 - 5) * 3000 - 23), rulesetRL));
    mouseX = 400;
    mouseY = 400;
    std::ostringstream quiet;
    std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : state) programFrame(true);
    std::cout.rdbuf(saved);
    world->ants.erase(world->ants.begin() + 1, world->ants.end()); // its own ant stays where it got to
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["steps/s"] =
        benchmark::Counter((double)state.iterations() * (state.range(0) + 1) * 1000, benchmark::Counter::kIsRate);
}

// A world of range(0) chunks in a square, every cell painted, seen whole: the view zoomed out
// until the square fills a fifth of the window's height. Nothing steps.
void BM_ZoomedOut(benchmark::State& state) {
    theWorld();
    const int side = (int)std::lround(std::sqrt((double)state.range(0)));
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++) {
            Chunk* chunk = getOrCreateChunk(glm::ivec2(x - side / 2, y - side / 2));
            chunk->load();
            for (int i = 0; i < chunkWidth * chunkHeight; i++) chunk->cells[i] = glm::ivec3((x * 7 + i) % 256, y % 256, i % 256);
            chunk->redraw();
        }
    const float savedZoom = viewZoom;
    viewZoom = (float)(0.4 / (side * chunkWidth)); // the square spans 0.4 of the view's height of 2
    mouseX = 400;
    mouseY = 400;
    for (auto _ : state) programFrame(false);
    viewZoom = savedZoom;
    chunks.clear();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["chunks"] = (double)side * side;
}

} // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OwnWorld)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ZoomedOut)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

int main(int argc, char** argv) {
    restartWithHugePageHeap(argv); // as the program runs
    printMouse = false;
    if (!startQuietly()) return 1;
    glDisable(GL_CULL_FACE); // as main does
    postProcessing = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    glfwTerminate();
    return 0;
}
