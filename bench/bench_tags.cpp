// Loading and writing back tag trees (a compound of 200,000 int tags, 1.6 MB, and a
// generated tree of about 10 MB) with standard output going to /dev/null, as a program's
// does when its output is sent there, beside the same calls with std::cout printing into a
// string; a plain copy of the same bytes as the floor; and loading byte tags under 512
// nested compounds against the same tags in a flat root.
#include "../tests/tag_trees.h"
#include "compoundtag.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// A root of `count` int tags named "i", as a program might store a long table of numbers.
TagBuffer manyInts(int count) {
    TagBuffer out = tagHeader(10, "ints");
    for (int i = 0; i < count; i++) out += tagHeader(3, "i") + bigEndian((unsigned)i, 4);
    out.push_back(0);
    return out;
}

const TagBuffer& tree(int which) {
    static const TagBuffer ints = manyInts(200000);
    static const TagBuffer generated = bigTree(10 << 20, {3, 10, 400});
    return which == 0 ? ints : generated;
}

// While alive, the process's standard output (file descriptor 1, under std::cout and
// printf alike) is /dev/null, as for a program started with >/dev/null.
struct StdoutToDevNull {
    int saved;
    StdoutToDevNull() {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~StdoutToDevNull() {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

// While alive, std::cout prints into a string, emptied by clear().
struct CoutToString {
    std::ostringstream text;
    std::streambuf* saved = std::cout.rdbuf(text.rdbuf());
    ~CoutToString() { std::cout.rdbuf(saved); }
    void clear() { text.str(std::string()); }
};

// Arguments: the tree (0: 200,000 ints, 1: generated) and where the lines go (0: standard
// output to /dev/null, 1: std::cout into a string, emptied every round).
void BM_TagsLoadAndWrite(benchmark::State& state) {
    const TagBuffer& bytes = tree((int)state.range(0));
    const bool toString = state.range(1) == 1;
    std::unique_ptr<StdoutToDevNull> devNull(toString ? nullptr : new StdoutToDevNull);
    std::unique_ptr<CoutToString> string(toString ? new CoutToString : nullptr);
    for (auto _ : state) {
        if (string) string->clear();
        CompoundTag root;
        root.load(bytes.data(), (int)bytes.size(), 0);
        std::vector<char> written = root.toBytes();
        if (written.size() != bytes.size()) state.SkipWithError("the tree did not come back whole");
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_TagsLoadAndWrite)
    ->ArgNames({"tree", "toString"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_TagsPlainCopy(benchmark::State& state) {
    const TagBuffer& bytes = tree(1);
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
    StdoutToDevNull devNull;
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
