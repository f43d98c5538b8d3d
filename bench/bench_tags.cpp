// Parsing a generated tag tree of about 10 MB and writing it back (trace and dump lines
// sent to /dev/null), next to a plain copy of the same bytes as the reference; and loading
// byte tags under 512 nested compounds against the same tags in a flat root.
#include "../tests/tag_trees.h"
#include "compoundtag.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

const TagBuffer& tree() {
    static const TagBuffer bytes = bigTree(10 << 20, {3, 10, 400});
    return bytes;
}

// Standard output goes to /dev/null while alive.
struct Silenced {
    std::ofstream null{"/dev/null"};
    std::streambuf* saved = std::cout.rdbuf(null.rdbuf());
    ~Silenced() { std::cout.rdbuf(saved); }
};

void BM_TagsParseAndWrite(benchmark::State& state) {
    const TagBuffer& bytes = tree();
    Silenced silenced;
    for (auto _ : state) {
        CompoundTag root;
        root.load(bytes.data(), (int)bytes.size(), 0);
        std::vector<char> written = root.toBytes();
        if (written.size() != bytes.size()) state.SkipWithError("the tree did not come back whole");
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_TagsParseAndWrite)->Unit(benchmark::kMillisecond);

void BM_TagsPlainCopy(benchmark::State& state) {
    const TagBuffer& bytes = tree();
    for (auto _ : state) {
        std::vector<char> copy(bytes.size());
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_TagsPlainCopy)->Unit(benchmark::kMillisecond);

// Arguments: compounds nested below the root, byte tags in the innermost. The dump's lines
// carry one tab per level, so a deep tree prints far more than a flat one of the same tags.
void BM_TagsLoadDeepAndWide(benchmark::State& state) {
    const TagBuffer bytes = deepAndWide((int)state.range(0), (int)state.range(1));
    Silenced silenced;
    for (auto _ : state) {
        CompoundTag root;
        root.load(bytes.data(), (int)bytes.size(), 0);
        if (root.getEnd(bytes.data(), (int)bytes.size(), 0) != (int)bytes.size()) state.SkipWithError("not parsed whole");
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_TagsLoadDeepAndWide)
    ->ArgNames({"nesting", "byteTags"})
    ->Args({512, 0})
    ->Args({512, 2500})
    ->Args({512, 25000})
    ->Args({0, 25000})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
