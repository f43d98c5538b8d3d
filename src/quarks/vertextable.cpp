// The vertex table of the OBJ import: a hash of the nine floats, keyed afresh in each
// process, picks a slot, and equal vertices (as floats) are found again; dedupVertices runs
// it over a list of corners.
#include "vertextable.h"
#include "meshformat.h"
#include <chrono>
#include <cstring>
#include <random>

namespace vornak::mesh {

// The hash's keys, drawn once a process: a file, made before them, cannot be made against
// them. Where the system has no random source, the clock and where this process put its
// stack stand in.
static const uint64_t* hashKeys() {
    static const struct Keys {
        uint64_t k[5];
        Keys() {
            uint64_t seed = 0;
            try {
                std::random_device device;
                for (uint64_t& key : k) key = (uint64_t)device() << 32 ^ device();
                return;
            } catch (const std::exception&) {
                seed = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count() ^ (uintptr_t)&seed;
            }
            for (uint64_t& key : k) key = seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        }
    } keys;
    return keys.k;
}

// A bijection of 64 bits whose every output bit depends on every input bit (the finalizer
// of SplitMix64).
static uint64_t mix(uint64_t x) {
    x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ x >> 27) * 0x94D049BB133111EBull;
    return x ^ x >> 31;
}

// A value as the table sees it: its bit pattern, with the sign of a zero cleared. Two values
// that are not NaN are equal as floats exactly when these agree, and only integer work makes
// them, so that no rounding or flush-to-zero mode the program has set changes which vertices
// are one (a float sum such as -0 + 0 is -0 rounding downward, and a denormal is 0 under
// flush-to-zero while its bits are not).
static uint32_t valueBits(uint32_t bits) { return bits & -(uint32_t)((bits << 1) != 0); }
static bool isNaN(uint32_t bits) { return (bits & 0x7FFFFFFFu) > 0x7F800000u; }

// The values two to a 64-bit word and the ninth alone, each word keyed and mixed before the
// words are added up, so that no relation among the patterns carries over to the sum. The
// ninth is taken apart from the rest: a word put together from two separate stores would
// wait for both. False when a value is NaN.
static bool hashVertex(const float* v, uint32_t& hash) {
    const uint64_t* key = hashKeys();
    uint32_t bits[8], last;
    std::memcpy(bits, v, sizeof bits);
    std::memcpy(&last, &v[8], 4);
    bool nan = isNaN(last);
    for (uint32_t& b : bits) {
        nan |= isNaN(b);
        b = valueBits(b);
    }
    uint64_t words[4];
    std::memcpy(words, bits, sizeof words);
    uint64_t h = mix(valueBits(last) ^ key[4]);
    for (int w = 0; w < 4; w++) h += mix(words[w] ^ key[w]);
    hash = (uint32_t)h;
    return !nan;
}

// Equal as floats, neither holding a NaN: the same values as the table sees them. Most
// vertices that share a hash are the same bits.
static bool sameVertex(const float* a, const float* b) {
    if (std::memcmp(a, b, 9 * sizeof(float)) == 0) return true;
    uint32_t x[9], y[9];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    bool equal = true;
    for (int k = 0; k < 9; k++) equal &= valueBits(x[k]) == valueBits(y[k]);
    return equal;
}

uint32_t VertexTable::add(const float* v, const VertexSource& source, bool& shareable) {
    const uint32_t next = (uint32_t)sources.size();
    uint32_t hash;
    shareable = hashVertex(v, hash);
    if (shareable) {
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask, looked = 1;; at = (at + 1) & mask, looked++) {
            const uint64_t slot = slots[at];
            if (slot == 0) {
                probes += looked;
                slots[at] = ((uint64_t)next + 1) << 32 | hash;
                if (++used * 2 > slots.size()) grow();
                break;
            }
            if ((uint32_t)slot != hash) continue;
            const VertexSource& seen = sources[(slot >> 32) - 1];
            bool equal = seen == source;
            if (!equal) {
                float kept[9];
                values(context, seen, kept);
                equal = sameVertex(kept, v);
            }
            if (equal) {
                probes += looked;
                return (uint32_t)(slot >> 32) - 1;
            }
        }
    }
    sources.push() = source;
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
        for (probes++; slots[at] != 0; probes++) at = (at + 1) & mask;
        slots[at] = slot;
    }
}

void moveVertices(VertexTable& table, std::vector<float>& values) {
    table.slots = std::vector<uint64_t>();
    size_t at = values.size();
    reserveExactly(values, at + 9 * table.sources.size());
    values.resize(at + 9 * table.sources.size());
    table.sources.drain([&](const VertexSource* first, size_t n) {
        for (size_t i = 0; i < n; i++, at += 9) table.values(table.context, first[i], &values[at]);
    });
}

} // namespace vornak::mesh

using namespace vornak::mesh;

// A vertex of dedupVertices is its corner's place in the list, in a and b.
static void cornerValues(const void* corners, const VertexSource& source, float* out) {
    const size_t at = 9 * ((size_t)source.b << 32 | source.a);
    std::memcpy(out, &(*(const std::vector<float>*)corners)[at], 9 * sizeof(float));
}

void dedupVertices(const std::vector<float>& corners, std::vector<float>& data, std::vector<uint32_t>& ind) {
    const uint32_t first = (uint32_t)(data.size() / 9); // the vertices join those data holds
    VertexTable table(cornerValues, &corners, corners.size() / 9 / 4);
    bool shareable;
    for (size_t at = 0; at + 9 <= corners.size(); at += 9) {
        const VertexSource source = {(uint32_t)(at / 9), (uint32_t)((uint64_t)(at / 9) >> 32), 0};
        ind.push_back(first + table.add(&corners[at], source, shareable));
    }
    moveVertices(table, data);
}
