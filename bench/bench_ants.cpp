// Steps per second of the ants on the chunk grid (each batch followed by the redraw of the
// chunks it changed, as a frame does), next to the same walks on a plain byte array; and the
// costs of one chunk redraw, a chunk's making and a read-back.
#include "ant.h"
#include "vornak.h"
#include "heap.h"
#include <benchmark/benchmark.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

const char* const square = "square";
const char* const convolution = "convolution";
const char* const triangle = "triangle";
const char* const test = "test";

const char* registered(int i) {
    const char* names[] = {rulesetRL, rulesetRLR, rulesetLLRR, square, convolution, triangle, test};
    return names[i % 7];
}

void setUpRulesets() {
    initDefaultRulesets();
    rulesets.insert({square, makeRuleset("LRRRRRLLR", 0, 0, 0)});
    rulesets.insert({convolution, makeRuleset("LLRRRLRLRLLR", 0, 0, 0)});
    rulesets.insert({triangle, makeRuleset("RRLLLRLLLRRR", 0, 0, 0)});
    rulesets.insert({test, makeRuleset("FFFFFFFRL", 0, 0, 0)});
}

// 100 ants on a 10 x 10 lattice, 24 cells apart, rulesets in turn.
std::vector<Ant> hundredAnts() {
    std::vector<Ant> ants;
    for (int i = 0; i < 100; i++) ants.emplace_back(glm::i64vec2((i % 10 - 5) * 24, (i / 10 - 5) * 24), registered(i));
    return ants;
}

// ---- the plain-array reference: a 4096 x 4096 torus of colour indices ----

constexpr int side = 4096, mask = side - 1;
const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};

struct PlainRule { int turn, forward; unsigned char paint; };
struct PlainAnt { int x, y, dir; const std::vector<PlainRule>* rules; };

// Every colour of every ruleset as a small index (white is 0); each ruleset a dense
// table by index. A colour a ruleset lacks gets its first rule (no random pick).
struct PlainWorld {
    std::vector<glm::ivec3> palette{glm::ivec3(255, 255, 255)};
    std::vector<std::vector<PlainRule>> tables;
    std::vector<unsigned char> cells = std::vector<unsigned char>((size_t)side * side, 0);

    unsigned char indexOf(glm::ivec3 c) {
        for (size_t i = 0; i < palette.size(); i++)
            if (palette[i] == c) return (unsigned char)i;
        palette.push_back(c);
        return (unsigned char)(palette.size() - 1);
    }
    PlainWorld() {
        for (int r = 0; r < 7; r++)
            for (auto& entry : rulesets[registered(r)].rules) {
                indexOf(entry.first);
                indexOf(entry.second.color);
            }
        for (int r = 0; r < 7; r++) {
            const AntRuleset& rs = rulesets[registered(r)];
            const AntRule& first = rs.rules.begin()->second;
            std::vector<PlainRule> table(palette.size(), PlainRule{first.turn, first.forward, indexOf(first.color)});
            for (auto& entry : rs.rules)
                table[indexOf(entry.first)] = PlainRule{entry.second.turn, entry.second.forward, indexOf(entry.second.color)};
            tables.push_back(table);
        }
    }
    void step(PlainAnt& a, int n) {
        for (int i = 0; i < n; i++) {
            unsigned char& cell = cells[(size_t)(a.y & mask) * side + (a.x & mask)];
            const PlainRule& r = (*a.rules)[cell];
            cell = r.paint;
            a.dir = (a.dir + r.turn + 4) & 3;
            a.x += r.forward * dx[a.dir];
            a.y += r.forward * dy[a.dir];
        }
    }
};

// ---- benchmarks ----

void BM_AntStepRL(benchmark::State& state) {
    clearChunkGrid();
    Ant ant({0, 0}, rulesetRL);
    for (auto _ : state) {
        ant.step(1000);
        redrawChangedChunks();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AntStepRL)->Unit(benchmark::kMillisecond)->UseRealTime(); // GPU work runs on other threads

// The step loop alone: an ant of the one-letter ruleset "R" circles a 2 x 2 square
// inside one chunk, so a batch of 100000 steps costs a single (empty) redraw.
void BM_AntStepLoopInOneChunk(benchmark::State& state) {
    static const char* const circle = "circle";
    rulesets[circle] = makeRuleset("R", 0, 0, 0);
    clearChunkGrid();
    Ant ant({5, 5}, circle);
    for (auto _ : state) {
        ant.step(100000);
        redrawChangedChunks();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_AntStepLoopInOneChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainArrayRL(benchmark::State& state) {
    PlainWorld world;
    PlainAnt ant{0, 0, 0, &world.tables[0]};
    for (auto _ : state) {
        world.step(ant, 1000);
        benchmark::DoNotOptimize(ant);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainArrayRL)->Unit(benchmark::kMicrosecond);

void BM_HundredAntsMixed(benchmark::State& state) {
    clearChunkGrid();
    std::vector<Ant> ants = hundredAnts();
    // "Using rule " lines (ants meeting other rulesets' colours) would clutter the table;
    // the reporter writes to std::cout only after this returns.
    std::ostringstream quiet;
    std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : state) {
        for (Ant& a : ants) a.step(1000);
        redrawChangedChunks();
    }
    glFinish();
    std::cout.rdbuf(saved);
    state.SetItemsProcessed(state.iterations() * 100 * 1000);
}
BENCHMARK(BM_HundredAntsMixed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainArrayHundredMixed(benchmark::State& state) {
    PlainWorld world;
    std::vector<PlainAnt> ants;
    for (int i = 0; i < 100; i++) ants.push_back({(i % 10 - 5) * 24, (i / 10 - 5) * 24, 0, &world.tables[i % 7]});
    for (auto _ : state) {
        for (PlainAnt& a : ants) world.step(a, 1000);
        benchmark::DoNotOptimize(ants.data());
    }
    state.SetItemsProcessed(state.iterations() * 100 * 1000);
}
BENCHMARK(BM_PlainArrayHundredMixed)->Unit(benchmark::kMillisecond);

// One redraw of a chunk with the given number of painted cells, finished on the GPU.
void BM_ChunkRedraw(benchmark::State& state) {
    Chunk chunk;
    chunk.load();
    for (int i = 0; i < state.range(0); i++) chunk.cells[i] = glm::ivec3(0, 0, 0);
    for (auto _ : state) {
        chunk.redraw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkRedraw)->Arg(0)->Arg(128)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Resident memory of the process, in bytes.
double residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return (double)resident * (double)sysconf(_SC_PAGESIZE);
}

// A new chunk of the grid, its first load and a redraw, as an ant entering new ground makes
// it: its texture starts white, so the load asks nothing of the GPU. The chunks stay in the
// grid, so the memory each holds (CPU copy, texture, framebuffer, grid and tile entries; no
// atlas layer, as none is drawn) shows in the process's resident size.
void BM_ChunkMade(benchmark::State& state) {
    static int next = 0; // every run enters new ground
    const double before = residentBytes();
    for (auto _ : state) {
        glm::ivec2 at(next % 1000, next / 1000);
        Chunk* chunk = getOrCreateChunk(at);
        chunk->load();
        chunk->setCell(next % 32, 3, glm::ivec3(0, 0, 0));
        markChunkChanged(at, *chunk);
        if (next % 64 == 63) redrawChangedChunks();
        next++;
    }
    redrawChangedChunks();
    glFinish();
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes/chunk"] = (residentBytes() - before) / (double)state.iterations();
}
BENCHMARK(BM_ChunkMade)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reading a chunk back from its texture: only for a chunk stored after it was drawn.
void BM_ChunkLoadDrawn(benchmark::State& state) {
    Chunk chunk;
    chunk.load();
    chunk.redraw();
    for (auto _ : state) {
        chunk.stale = true;
        chunk.load();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkLoadDrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    restartWithHugePageHeap(argv); // as the program runs
    init("Vornak", 800, 800);
    if (!isInitialized()) return 1;
    glDisable(GL_CULL_FACE); // as the demo runs
    setUpRulesets();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    glfwTerminate();
    return 0;
}
