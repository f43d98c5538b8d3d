// OBJ import and conversion to ".qrk" of a generated grid of 200,000 triangles (100,701
// corners shared by index, so the de-duplication finds each vertex six times on average), and
// tinyobjloader's LoadObj of the same file beside the import for comparison.
#include "meshformat.h"
#include "quark.h"
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr int cellsX = 500, cellsY = 200; // two triangles a cell

// The run's temp files: the grid's OBJ text and the ".qrk" converted beside it.
std::string gridFile(const char* extension) {
    return "/tmp/vornak_bench_grid_" + std::to_string(getpid()) + extension;
}

// The grid as OBJ text in a temp file: a position and a texture coordinate per grid
// point, one shared normal, faces naming all three.
std::string gridObjPath() {
    static std::string path;
    if (!path.empty()) return path;
    path = gridFile(".obj");
    std::ofstream out(path);
    for (int y = 0; y <= cellsY; y++)
        for (int x = 0; x <= cellsX; x++) out << "v " << x * 0.01f << " " << y * 0.01f << " 0\n";
    for (int y = 0; y <= cellsY; y++)
        for (int x = 0; x <= cellsX; x++) out << "vt " << x / (float)cellsX << " " << y / (float)cellsY << "\n";
    out << "vn 0 0 1\n";
    auto corner = [&](int x, int y) {
        int i = y * (cellsX + 1) + x + 1;
        return std::to_string(i) + "/" + std::to_string(i) + "/1";
    };
    for (int y = 0; y < cellsY; y++)
        for (int x = 0; x < cellsX; x++) {
            out << "f " << corner(x, y) << " " << corner(x + 1, y) << " " << corner(x + 1, y + 1) << "\n";
            out << "f " << corner(x, y) << " " << corner(x + 1, y + 1) << " " << corner(x, y + 1) << "\n";
        }
    return path;
}

// Standard output off for the run: the converter prints a line per index.
struct Silence {
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    ~Silence() { std::cout.rdbuf(saved); }
};

void BM_ImportObj(benchmark::State& state) {
    std::string path = gridObjPath();
    for (auto _ : state) {
        Silence quiet;
        std::ifstream in(path);
        MeshData mesh = importObj(in, path);
        benchmark::DoNotOptimize(mesh.indices.data());
        if (mesh.indices.size() != 3u * 2 * cellsX * cellsY) state.SkipWithError("wrong triangle count");
    }
    state.counters["triangles"] = 2.0 * cellsX * cellsY;
}
BENCHMARK(BM_ImportObj)->Unit(benchmark::kMillisecond);

// The peer: the same file through tinyobjloader, which triangulates but shares no vertices.
void BM_TinyObjLoadObj(benchmark::State& state) {
    std::string path = gridObjPath();
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str());
        benchmark::DoNotOptimize(attrib.vertices.data());
        size_t indices = 0;
        for (const tinyobj::shape_t& shape : shapes) indices += shape.mesh.indices.size();
        if (!loaded || indices != 3u * 2 * cellsX * cellsY) state.SkipWithError("wrong triangle count");
    }
    state.counters["triangles"] = 2.0 * cellsX * cellsY;
}
BENCHMARK(BM_TinyObjLoadObj)->Unit(benchmark::kMillisecond);

void BM_ConvertObjToQrk(benchmark::State& state) {
    std::string path = gridObjPath();
    Quark quark;
    for (auto _ : state) {
        Silence quiet;
        quark.convertObjToQrk(path);
    }
    state.counters["triangles"] = 2.0 * cellsX * cellsY;
}
BENCHMARK(BM_ConvertObjToQrk)->Unit(benchmark::kMillisecond);

} // namespace

// The grid file and the ".qrk" converted from it are removed after the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(gridFile(".obj").c_str());
    std::remove(gridFile(".qrk").c_str());
    return 0;
}
