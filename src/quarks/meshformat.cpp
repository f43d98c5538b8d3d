// The ".qrk" mesh format without OpenGL: file images encoded and decoded byte for byte, a
// malformed image refused with the reason. The OBJ import is objimport.cpp.
#include "meshformat.h"
#include <climits>
#include <cstring>
#include <string>

// Writes a MeshData as the ".qrk" byte image and reads it back. The layout is a 4-byte big-endian
// vertex count, one byte giving the number of attributes, a count and location byte for each
// attribute, each float's bit pattern as a big-endian 32-bit word, then the triangle count and
// three 32-bit indices per triangle. qrkSize predicts the encoded length so encodeQrk reserves
// once. decodeQrk checks each length against the byte count before reading it.
unsigned meshStride(const MeshData& mesh) {
    unsigned stride = 0;
    for (unsigned char count : mesh.counts) stride += count;
    return stride;
}

static void putU32(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back((unsigned char)(value >> 24));
    out.push_back((unsigned char)(value >> 16));
    out.push_back((unsigned char)(value >> 8));
    out.push_back((unsigned char)value);
}

static uint32_t getU32(const unsigned char* at) {
    return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | (uint32_t)at[3];
}

size_t qrkSize(const MeshData& mesh) {
    const unsigned stride = meshStride(mesh);
    // Values past the last whole vertex are dropped. Example: counts {4, 3, 2} give a stride of 9,
    // 18 values give 2 vertices, and one triangle gives 9 + 6 + 72 + 12 = 99 bytes.
    const size_t nv = stride ? mesh.values.size() / stride : 0;
    return 9 + 2 * mesh.counts.size() + 4 * nv * stride + 4 * mesh.indices.size();
}

std::vector<unsigned char> encodeQrk(const MeshData& mesh) {
    const unsigned stride = meshStride(mesh);
    const size_t nv = stride ? mesh.values.size() / stride : 0;
    std::vector<unsigned char> out;
    out.reserve(qrkSize(mesh));
    putU32(out, (uint32_t)nv);
    out.push_back((unsigned char)mesh.counts.size());
    for (size_t i = 0; i < mesh.counts.size(); i++) {
        out.push_back(mesh.counts[i]);
        // A table with fewer locations than counts stores location 0 for the rest.
        out.push_back(i < mesh.locations.size() ? mesh.locations[i] : 0);
    }
    for (size_t j = 0; j < nv * stride; j++) {
        uint32_t bits;
        // Copying the bits keeps every float exact, NaN payloads included.
        std::memcpy(&bits, &mesh.values[j], 4);
        putU32(out, bits);
    }
    putU32(out, (uint32_t)(mesh.indices.size() / 3));
    for (uint32_t index : mesh.indices) putU32(out, index);
    return out;
}

bool decodeQrk(const std::vector<unsigned char>& bytes, MeshData& mesh, std::string& problem) {
    mesh = MeshData();
    const uint64_t size = bytes.size();
    const unsigned char* b = bytes.data();
    if (size == 0) {
        problem = "empty or unreadable file";
        return false;
    }
    // Every count is below 2^32 and a vertex has at most 255 x 4 values, so these sums
    // stay far inside 64 bits.
    if (size < 5 || size < 5 + 2 * (uint64_t)b[4]) {
        problem = "file too short";
        return false;
    }
    const uint64_t nv = getU32(b), na = b[4];
    uint64_t nc = 0;
    for (uint64_t i = 0; i < na; i++) {
        unsigned char count = b[5 + 2 * i];
        if (count < 1 || count > 4) {
            problem = "component count " + std::to_string(count) + " outside 1 to 4";
            return false;
        }
        nc += count;
    }
    const uint64_t valuesAt = 5 + 2 * na, trianglesAt = valuesAt + 4 * nv * nc;
    // The 4 extra bytes make room for the triangle count word that follows the values.
    if (size < trianglesAt + 4) {
        problem = "file too short";
        return false;
    }
    const uint64_t nt = getU32(b + trianglesAt);
    if (size < trianglesAt + 4 + 12 * nt) {
        problem = "file too short";
        return false;
    }
    if (3 * nt > (uint64_t)INT_MAX) {
        problem = "too many triangles";
        return false;
    }
    MeshData out;
    for (uint64_t i = 0; i < na; i++) {
        out.counts.push_back(b[5 + 2 * i]);
        out.locations.push_back(b[6 + 2 * i]);
    }
    out.values.resize((size_t)(nv * nc));
    for (size_t j = 0; j < out.values.size(); j++) {
        uint32_t bits = getU32(b + valuesAt + 4 * j);
        std::memcpy(&out.values[j], &bits, 4);
    }
    out.indices.resize((size_t)(3 * nt));
    for (size_t k = 0; k < out.indices.size(); k++) {
        out.indices[k] = getU32(b + trianglesAt + 4 + 4 * k);
        // An index must name a stored vertex; with no vertices, any index fails.
        if (out.indices[k] >= nv) {
            problem = "index " + std::to_string(out.indices[k]) + " beyond the " + std::to_string(nv) + " vertices";
            return false;
        }
    }
    // mesh was reset at the start, so each early return above leaves it empty.
    mesh = std::move(out);
    return true;
}
