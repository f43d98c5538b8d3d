// The de-duplication of the OBJ import: the vertices met so far, in order of first appearance,
// found again through an open-addressing table of their hashes.
#pragma once
#include "meshmemory.h"
#include <cstdint>
#include <vector>

namespace vornak::mesh {

struct Vertex {
    float value[9];
};
static_assert(sizeof(Vertex) == 9 * sizeof(float), "vertices are copied out as 9 floats each");

// The vertices found so far, in order of first appearance, and an open-addressing table of
// their positions keyed by a hash of the nine floats. The hash is keyed afresh in each
// process, so no file can be made whose vertices crowd into a few slots; which vertex is
// found never depends on it. Values are hashed and compared by their bit patterns, with the
// sign of a zero cleared, so the program's rounding and denormal modes change neither which
// vertices are one nor the work. A vertex holding a NaN is never entered, since it equals
// nothing.
struct VertexTable {
    ChunkList<Vertex> vertices;
    std::vector<uint64_t> slots; // (position + 1) << 32 | hash; 0 is an empty slot
    size_t used = 0;
    uint64_t probes = 0; // slots looked at, adding and growing: the work it has done

    // Room for `expected` vertices before it grows; it doubles as they come.
    explicit VertexTable(size_t expected = 0) {
        size_t size = 64;
        while (size < 2 * expected) size *= 2;
        resizeTo(slots, size);
    }

    // The position of the first vertex equal to v (9 floats), after appending v when there
    // is none; shareable is false for a vertex with a NaN.
    uint32_t add(const float* v, bool& shareable);
    void grow();
};

// The table's vertices, 9 floats each, into `values`, which takes just their room; each chunk
// goes back as soon as it is copied, so that they are never held twice.
void moveVertices(VertexTable& table, std::vector<float>& values);

} // namespace vornak::mesh
