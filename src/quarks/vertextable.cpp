// The vertex table of the OBJ import: a hash of the nine floats picks a slot, and equal
// vertices (as floats) are found again; dedupVertices runs it over a list of corners.
#include "vertextable.h"
#include "meshformat.h"
#include <cstring>

namespace vornak::mesh {

// The bit patterns with -0 folded onto 0, so that vertices equal as floats hash alike;
// false when a value is NaN.
static bool hashVertex(const float* v, uint32_t& hash) {
    static const uint64_t keys[9] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                     0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
                                     0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull, 0x2545F4914F6CDD1Dull};
    uint64_t h = 0;
    bool nan = false;
    for (int k = 0; k < 9; k++) {
        uint32_t bits = 0;
        if (v[k] != 0.0f) std::memcpy(&bits, &v[k], 4);
        nan |= v[k] != v[k];
        h += (uint64_t)bits * keys[k];
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    hash = (uint32_t)h;
    return !nan;
}

uint32_t VertexTable::add(const float* v, bool& shareable) {
    const uint32_t next = (uint32_t)vertices.size();
    uint32_t hash;
    shareable = hashVertex(v, hash);
    if (shareable) {
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots[at];
            if (slot == 0) {
                slots[at] = ((uint64_t)next + 1) << 32 | hash;
                if (++used * 2 > slots.size()) grow();
                break;
            }
            if ((uint32_t)slot != hash) continue;
            const float* seen = vertices[(slot >> 32) - 1].value;
            bool equal = true;
            for (int k = 0; k < 9; k++) equal &= seen[k] == v[k];
            if (equal) return (uint32_t)(slot >> 32) - 1;
        }
    }
    std::memcpy(vertices.push().value, v, sizeof(Vertex));
    return next;
}

void VertexTable::grow() {
    std::vector<uint64_t> old;
    resizeTo(old, slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (uint64_t slot : old) {
        if (slot == 0) continue;
        size_t at = (uint32_t)slot & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = slot;
    }
}

void moveVertices(VertexTable& table, std::vector<float>& values) {
    table.slots = std::vector<uint64_t>();
    size_t at = values.size();
    reserveExactly(values, at + 9 * table.vertices.size());
    values.resize(at + 9 * table.vertices.size());
    table.vertices.drain([&](const Vertex* first, size_t n) {
        std::memcpy(&values[at], first, n * sizeof(Vertex));
        at += 9 * n;
    });
}

} // namespace vornak::mesh

using namespace vornak::mesh;

void dedupVertices(const std::vector<float>& corners, std::vector<float>& data, std::vector<uint32_t>& ind) {
    const uint32_t first = (uint32_t)(data.size() / 9); // the vertices join those data holds
    VertexTable table(corners.size() / 9 / 4);
    bool shareable;
    for (size_t at = 0; at + 9 <= corners.size(); at += 9) ind.push_back(first + table.add(&corners[at], shareable));
    moveVertices(table, data);
}
