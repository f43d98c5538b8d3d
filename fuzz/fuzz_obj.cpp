// Fuzzes the OBJ importer on arbitrary text: from a string stream and from one that cannot
// seek it reads the text as the plain reading of obj_reference.h does, bit for bit; every
// index names a vertex, and the mesh survives a ".qrk" round trip unchanged.
#include "meshformat.h"
#include "obj_reference.h"
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {
// Read through blocks of 256 bytes instead of 64 KiB, inputs of a few KiB cross block ends
// and have the records after a face counted from the stream as long files do, thousands a
// second.
constexpr size_t objFuzzBlock = 256;

// Text that can be read once only, as from a pipe.
struct FuzzOneWay : std::streambuf {
    std::string text;
    explicit FuzzOneWay(std::string t) : text(std::move(t)) { setg(&text[0], &text[0], &text[0] + text.size()); }
};

// The mesh importObj reads from in; aborts unless it and what it prints are the plain reading's.
MeshData importLikePlainly(std::istream& in, const ObjReading& plain) {
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    MeshData mesh = importObj(in, "m.obj", objFuzzBlock);
    std::cout.rdbuf(saved);
    std::string printed;
    for (const std::string& line : plain.lines) printed += line + "\n";
    if (sink.str() != printed || mesh.indices != plain.mesh.indices || mesh.values.size() != plain.mesh.values.size())
        std::abort();
    if (!mesh.values.empty() && std::memcmp(mesh.values.data(), plain.mesh.values.data(), mesh.values.size() * 4) != 0)
        std::abort();
    return mesh;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input((const char*)data, size);
    const ObjReading plain = readObjPlainly(input);
    FuzzOneWay once(input);
    std::istream pipe(&once);
    importLikePlainly(pipe, plain);
    std::istringstream text(input);
    MeshData mesh = importLikePlainly(text, plain);

    const size_t nv = mesh.values.size() / 9;
    if (mesh.values.size() % 9 != 0 || mesh.indices.size() % 3 != 0) std::abort();
    for (uint32_t index : mesh.indices)
        if (index >= nv) std::abort();
    MeshData back;
    std::string problem;
    if (!decodeQrk(encodeQrk(mesh), back, problem)) std::abort();
    if (back.indices != mesh.indices || back.values.size() != mesh.values.size()) std::abort();
    if (!mesh.values.empty() && std::memcmp(back.values.data(), mesh.values.data(), mesh.values.size() * 4) != 0)
        std::abort(); // bit for bit: NaN patterns too
    return 0;
}
