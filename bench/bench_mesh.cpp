// OBJ import and conversion to ".qrk", each import beside tinyobjloader's LoadObj of the
// same file, on generated files: a grid of 200,000 triangles (100,701 corners shared by
// index, so the de-duplication finds each vertex six times on average), the same grid with
// its faces before the records they name, with its faces between the positions and the
// texture coordinates and normal (read from the file and as from a pipe), and without
// texture coordinates (both ways too), a million positions with a handful of faces, a million
// distinct vertices each of its own v, vt and vn (333,333 triangles), and
// 40,000 vertices crafted to share one sum of bit patterns times fixed keys (13,333 triangles,
// each vertex its own v, vt and vn) beside the same layout with ordinary values.
// The peak memory rows run each import once in a child process and count the resident bytes
// it added at its peak. The grid's conversion to ".qrk" prints its 600,000 index lines to
// /dev/null, as a program's output sent there, beside the same call printing into a string.
#include "../tests/crafted_vertices.h"
#include "meshformat.h"
#include "quark.h"
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>
#include <cstdio>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int cellsX = 500, cellsY = 200; // two triangles a cell
constexpr int manyX = 1000, manyY = 1000; // positions of the file with few faces
constexpr int fewCells = 10;              // its faces: the first cells of its first row

constexpr uint32_t craftedVertices = 40000;     // and as many of the ordinary layout
constexpr uint32_t distinctVertices = 1000000;  // of the ordinary layout, each its own v, vt, vn

enum ObjLayout { grid, facesFirst, manyPositions, crafted, ordinary, uvLast, noUv, distinct };
const char* const layoutNames[] = {"grid",    "faces_first", "many_positions", "crafted",
                                   "ordinary", "uv_last",     "no_uv",          "distinct"};

// The run's temp files: the OBJ text of each layout and the ".qrk" converted from the grid.
std::string benchFile(const std::string& name) {
    return "/tmp/vornak_bench_" + name + "_" + std::to_string(getpid());
}

// Where a grid's faces stand among its records: after them all, before them all, or between
// the positions and the texture coordinates and normal; and a grid of no texture coordinates
// whose faces name a position and the normal only.
enum GridOrder { recordsFirst, allFacesFirst, facesBeforeUv, withoutUv };

// A grid of nx x ny cells as OBJ text in a temp file: a position and a texture coordinate
// per grid point, one shared normal, and the faces of the first `cells` cells (row by
// row) naming all three, in the given order.
std::string writeGrid(const std::string& path, int nx, int ny, int cells, GridOrder order) {
    std::ofstream out(path);
    auto corner = [&](int x, int y) {
        int i = y * (nx + 1) + x + 1;
        return std::to_string(i) + (order == withoutUv ? "//1" : "/" + std::to_string(i) + "/1");
    };
    auto faces = [&] {
        for (int c = 0; c < cells; c++) {
            int x = c % nx, y = c / nx;
            out << "f " << corner(x, y) << " " << corner(x + 1, y) << " " << corner(x + 1, y + 1) << "\n";
            out << "f " << corner(x, y) << " " << corner(x + 1, y + 1) << " " << corner(x, y + 1) << "\n";
        }
    };
    if (order == allFacesFirst) faces();
    for (int y = 0; y <= ny; y++)
        for (int x = 0; x <= nx; x++) out << "v " << x * 0.01f << " " << y * 0.01f << " 0\n";
    if (order == facesBeforeUv) faces();
    if (order != withoutUv)
        for (int y = 0; y <= ny; y++)
            for (int x = 0; x <= nx; x++) out << "vt " << x / (float)nx << " " << y / (float)ny << "\n";
    out << "vn 0 0 1\n";
    if (order == recordsFirst || order == withoutUv) faces();
    return path;
}

// n vertices of a layout as OBJ text in a temp file.
std::string writeVertices(const std::string& path, uint32_t n, void (*vertex)(uint32_t, float*)) {
    std::ofstream(path) << verticesText(n, vertex);
    return path;
}

// The file of a layout, written once a run.
std::string objPath(ObjLayout layout) {
    static std::string paths[std::size(layoutNames)];
    std::string& path = paths[layout];
    if (!path.empty()) return path;
    path = benchFile(layoutNames[layout]) + ".obj";
    if (layout == manyPositions) return writeGrid(path, manyX, manyY, fewCells, recordsFirst);
    if (layout == crafted) return writeVertices(path, craftedVertices, craftedVertex);
    if (layout == ordinary) return writeVertices(path, craftedVertices, ordinaryVertex);
    if (layout == distinct) return writeVertices(path, distinctVertices, ordinaryVertex);
    const GridOrder order = layout == facesFirst ? allFacesFirst
                            : layout == uvLast  ? facesBeforeUv
                            : layout == noUv    ? withoutUv
                                                : recordsFirst;
    return writeGrid(path, cellsX, cellsY, cellsX * cellsY, order);
}

size_t triangles(ObjLayout layout) {
    if (layout == crafted || layout == ordinary) return craftedVertices / 3;
    if (layout == distinct) return distinctVertices / 3;
    return 2 * (size_t)(layout == manyPositions ? fewCells : cellsX * cellsY);
}

// Standard output off for the run: the converter prints a line per index.
struct Silence {
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    ~Silence() { std::cout.rdbuf(saved); }
};

// A file read once through, as from a pipe: it cannot seek.
struct OneWayFile : std::filebuf {
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(off_type(-1)); }
    pos_type seekpos(pos_type, std::ios::openmode) override { return pos_type(off_type(-1)); }
};

// Triangles of the file through our import, from the file or as from a pipe.
size_t importTriangles(const std::string& path, bool oneWay = false) {
    Silence quiet;
    std::ifstream file;
    OneWayFile pipe;
    if (oneWay) pipe.open(path, std::ios::in);
    else file.open(path);
    std::istream in(oneWay ? (std::streambuf*)&pipe : file.rdbuf());
    MeshData mesh = importObj(in, path);
    benchmark::DoNotOptimize(mesh.indices.data());
    return mesh.indices.size() / 3;
}

// Triangles of the file through tinyobjloader, which triangulates but shares no vertices.
size_t tinyObjTriangles(const std::string& path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str())) return 0;
    benchmark::DoNotOptimize(attrib.vertices.data());
    size_t indices = 0;
    for (const tinyobj::shape_t& shape : shapes) indices += shape.mesh.indices.size();
    return indices / 3;
}

void BM_ImportObj(benchmark::State& state, ObjLayout layout) {
    std::string path = objPath(layout);
    for (auto _ : state)
        if (importTriangles(path) != triangles(layout)) state.SkipWithError("wrong triangle count");
    state.counters["triangles"] = (double)triangles(layout);
}
void BM_ImportObjOneWay(benchmark::State& state, ObjLayout layout) {
    std::string path = objPath(layout);
    for (auto _ : state)
        if (importTriangles(path, true) != triangles(layout)) state.SkipWithError("wrong triangle count");
    state.counters["triangles"] = (double)triangles(layout);
}
void BM_TinyObjLoadObj(benchmark::State& state, ObjLayout layout) {
    std::string path = objPath(layout);
    for (auto _ : state)
        if (tinyObjTriangles(path) != triangles(layout)) state.SkipWithError("wrong triangle count");
    state.counters["triangles"] = (double)triangles(layout);
}
BENCHMARK_CAPTURE(BM_ImportObj, grid, grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinyObjLoadObj, grid, grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, faces_first, facesFirst)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinyObjLoadObj, faces_first, facesFirst)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, many_positions, manyPositions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinyObjLoadObj, many_positions, manyPositions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, uv_last, uvLast)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObjOneWay, uv_last, uvLast)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, no_uv, noUv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObjOneWay, no_uv, noUv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, crafted, crafted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, ordinary, ordinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinyObjLoadObj, crafted, crafted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, distinct, distinct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinyObjLoadObj, distinct, distinct)->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    long kib = -1;
    while (status >> word && word != key) status.ignore(1 << 10, '\n');
    status >> kib;
    return kib;
}

// The resident memory load() adds at its peak, in KiB, run once in a child process whose
// peak starts at what it holds then; -1 when it cannot be measured or load() fails.
long peakKiB(const std::function<bool()>& load) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // Memory the parent's heap freed but kept would serve load() without showing: it is
        // given back first, and the peak set to what the child holds then.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmHWM:");
        long peak = -1;
        if (before >= 0 && before <= statusKiB("VmRSS:") + 1024 && load()) peak = statusKiB("VmHWM:") - before;
        ssize_t written = write(channel[1], &peak, sizeof peak);
        _exit(written == (ssize_t)sizeof peak ? 0 : 1);
    }
    close(channel[1]);
    long peak = -1;
    if (child < 0 || read(channel[0], &peak, sizeof peak) != (ssize_t)sizeof peak) peak = -1;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return peak;
}

// Peak memory of one import in MiB: ours and tinyobjloader's rows on the same file, and ours
// of the file read as from a pipe.
enum Reader { ours, oursOneWay, tinyobj };
void BM_PeakMemory(benchmark::State& state, ObjLayout layout, Reader reader) {
    const std::string path = objPath(layout);
    long kib = -1;
    for (auto _ : state)
        kib = peakKiB([&] {
            return (reader == tinyobj ? tinyObjTriangles(path) : importTriangles(path, reader == oursOneWay)) ==
                   triangles(layout);
        });
    if (kib < 0) state.SkipWithError("peak memory not measured");
    state.counters["peak_MiB"] = kib / 1024.0;
}
BENCHMARK_CAPTURE(BM_PeakMemory, import_grid, grid, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, tinyobj_grid, grid, tinyobj)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_faces_first, facesFirst, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, tinyobj_faces_first, facesFirst, tinyobj)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_many_positions, manyPositions, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, tinyobj_many_positions, manyPositions, tinyobj)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_distinct, distinct, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, tinyobj_distinct, distinct, tinyobj)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_uv_last, uvLast, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_one_way_uv_last, uvLast, oursOneWay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_no_uv, noUv, ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, import_one_way_no_uv, noUv, oursOneWay)->Iterations(1)->Unit(benchmark::kMillisecond);

// Standard output sent to /dev/null while alive, as a user's program may run: what std::cout
// prints goes through the C library's stdout to the system, flushes and all.
struct StdoutToNull {
    int saved = -1;
    StdoutToNull() {
        std::cout.flush();
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0) return;
        saved = dup(1);
        dup2(null, 1);
        close(null);
    }
    ~StdoutToNull() {
        std::cout.flush();
        std::fflush(stdout);
        if (saved < 0) return;
        dup2(saved, 1);
        close(saved);
    }
};

// The conversion of the grid (600,000 index lines) printing to /dev/null, beside the same
// call with std::cout sent to a string: the printing's own cost, flushes apart.
void BM_ConvertObjToQrk(benchmark::State& state, bool toNull) {
    std::string path = objPath(grid);
    Quark quark;
    std::optional<StdoutToNull> null;
    if (toNull) null.emplace();
    for (auto _ : state) {
        std::optional<Silence> toString;
        if (!toNull) toString.emplace();
        quark.convertObjToQrk(path);
    }
    state.counters["triangles"] = 2.0 * cellsX * cellsY;
}
BENCHMARK_CAPTURE(BM_ConvertObjToQrk, stdout_to_dev_null, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertObjToQrk, cout_to_string, false)->Unit(benchmark::kMillisecond);

} // namespace

// The OBJ files and the ".qrk" converted from the grid are removed after the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* name : layoutNames) std::remove((benchFile(name) + ".obj").c_str());
    std::remove((benchFile("grid") + ".qrk").c_str());
    return 0;
}
