// The de-duplication of the OBJ import: the vertices met so far, in order of first appearance,
// kept as where their values come from and found again through an open-addressing table of
// their hashes.
#pragma once
#include "meshmemory.h"
#include <cstdint>
#include <vector>

namespace vornak::mesh {

// Where a vertex's nine values come from, in three numbers its table's owner reads them by:
// in the OBJ import a position, a texture-coordinate and a normal number, in dedupVertices a
// corner's place. Equal sources give equal values. A vertex is kept as its source, a third of
// its values' bytes, and its values are made once more only when the mesh is taken out.
struct VertexSource {
    uint32_t a, b, c;
    bool operator==(const VertexSource& o) const { return a == o.a && b == o.b && c == o.c; }
};

// Writes the nine values of a source to out; `context` is the table owner's own.
using VertexValues = void (*)(const void* context, const VertexSource& source, float* out);

// The vertices found so far, in order of first appearance, and an open-addressing table of
// their positions keyed by a hash of the nine floats. The hash is keyed afresh in each
// process, so no file can be made whose vertices crowd into a few slots; which vertex is
// found never depends on it. Values are hashed and compared by their bit patterns, with the
// sign of a zero cleared, so the program's rounding and denormal modes change neither which
// vertices are one nor the work. A vertex holding a NaN is never entered, since it equals
// nothing.
struct VertexTable {
    ChunkList<VertexSource> sources; // the vertices, in order of first appearance
    std::vector<uint64_t> slots;     // (position + 1) << 32 | hash; 0 is an empty slot
    size_t used = 0;
    uint64_t probes = 0; // slots looked at, adding and growing: the work it has done
    VertexValues values; // what a kept vertex is, asked only of one that shares a hash
    const void* context;

    // Room for `expected` vertices before it grows; it doubles as they come.
    VertexTable(VertexValues values, const void* context, size_t expected = 0) : values(values), context(context) {
        size_t size = 64;
        while (size < 2 * expected) size *= 2;
        resizeTo(slots, size);
    }

    // The position of the first vertex equal to v (the 9 floats of source), after appending
    // it when there is none; shareable is false for a vertex with a NaN.
    uint32_t add(const float* v, const VertexSource& source, bool& shareable);
    void grow();
};

// The table's vertices, 9 floats each, made from their sources into `values`, which takes just
// their room; the sources go back as they are read, and the slots before.
void moveVertices(VertexTable& table, std::vector<float>& values);

} // namespace vornak::mesh
