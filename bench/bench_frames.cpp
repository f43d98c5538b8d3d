// Whole frames of the demo (update, draw, swap, poll) with 1, 100 and 1000 ants running
// 1000 steps each per frame, next to an empty frame loop on the same display as the
// reference. Run from the repository root under a display: scripts/bench bench_frames.
#include "antgame.h"
#include "vornak.h"
#include <benchmark/benchmark.h>

static void BM_EmptyFrame(benchmark::State& state) {
    for (auto _ : state) {
        beginFrame();
        endFrame();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

static void BM_DemoFrame(benchmark::State& state) {
    static AntGame* world = new AntGame();
    game = world;
    // Ants spread over the grid, each in a chunk of its own neighbourhood.
    world->ants.clear();
    for (int i = 0; i < state.range(0); i++)
        world->ants.push_back(Ant(glm::i64vec2((i % 32) * 40 - 640, (i / 32) * 40 - 640), rulesetRL));
    mouseX = 400;
    mouseY = 400;
    for (auto _ : state) {
        // Right button and all three left modifiers held: 1000 steps per ant and frame.
        mouseDown[1] = true;
        keyStates[GLFW_KEY_LEFT_SHIFT] = keyStates[GLFW_KEY_LEFT_CONTROL] = keyStates[GLFW_KEY_LEFT_ALT] = true;
        beginFrame();
        renderFrame();
        endFrame();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["steps/s"] =
        benchmark::Counter((double)state.iterations() * state.range(0) * 1000, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DemoFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

int main(int argc, char** argv) {
    printMouse = false;
    init("Vornak", 800, 800);
    if (!isInitialized()) return 1;
    glDisable(GL_CULL_FACE);
    postProcessing = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    glfwTerminate();
    return 0;
}
