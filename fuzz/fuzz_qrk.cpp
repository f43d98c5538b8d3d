// Fuzzes the ".qrk" reader: any bytes either decode or are refused, and a decoded mesh
// encodes back to the bytes it came from (trailing bytes aside; a table without attributes
// stores no vertices, so its vertex count is not kept).
#include "meshformat.h"
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    MeshData mesh;
    std::string problem;
    if (!decodeQrk(bytes, mesh, problem)) {
        if (problem.empty() || !mesh.values.empty() || !mesh.indices.empty()) std::abort();
        return 0;
    }
    if (meshStride(mesh) == 0) return 0;
    std::vector<unsigned char> again = encodeQrk(mesh);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
    return 0;
}
