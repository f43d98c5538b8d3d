// Fuzzes the OBJ importer on arbitrary text: every index names a vertex, and the mesh
// survives a ".qrk" round trip unchanged.
#include "meshformat.h"
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ostringstream sink; // the importer prints a few lines per file
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    std::istringstream text(std::string((const char*)data, size));
    MeshData mesh = importObj(text, "fuzz.obj");
    std::cout.rdbuf(saved);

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
