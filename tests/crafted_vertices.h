// Vertices crafted against a hash that adds up the nine fields' bit patterns times fixed keys
// modulo 2^64, as the vertex table's hash once did: they all have the same sum, so such a
// table puts every one of them in the same slot and compares each new one with all before it.
// Beside them, the same layout with ordinary values. The tests and bench_mesh use both.
#pragma once
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

// The keys of that hash, field by field: x, y, z, w, normal x, y, z, u, v.
constexpr uint64_t linearHashKeys[9] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                        0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
                                        0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull, 0x2545F4914F6CDD1Dull};

// The fields a family member varies: all but w, which an OBJ import always sets to 1.
constexpr int craftedFields[8] = {0, 1, 2, 4, 5, 6, 7, 8};

// Integer vectors d over those fields with sum d_k * key_k = 0 modulo 2^64, a basis of all of
// them: found by LLL (delta 0.99) on the rows (e_k, 2^40 key_k) for each field and
// (0, ..., 0, 2^40 2^64), keeping the eight rows whose last entry came out 0.
constexpr int craftedBasis[8][8] = {
    {1, 102, -110, 134, -106, -2, 15, 22},       {59, 68, -58, -21, -92, -189, 76, -37},
    {-134, -181, -14, 61, 40, -72, 22, -72},     {-79, 180, -113, -95, -35, 104, 104, -12},
    {-42, 135, 202, -83, -23, -144, -37, 72},    {157, -15, 4, -74, 60, -9, -214, -145},
    {33, -135, 75, -105, -214, 63, -91, 30},     {15, -82, 186, 34, -70, 99, 82, -234},
};

// Up to 4^8 members: the base-4 digits of i times the basis rows, added to the bit pattern of
// 1.5 in each field. Distinct i give distinct vertices, all normal floats between 1.4998 and 1.5002.
constexpr uint32_t craftedCount = 65536;

// Bit patterns near 1.5 into the varied fields of v, with w = 1.
inline void fieldsNearOneAndAHalf(const int32_t delta[8], float v[9]) {
    v[3] = 1.0f;
    for (int k = 0; k < 8; k++) {
        const uint32_t bits = 0x3FC00000u + (uint32_t)delta[k];
        std::memcpy(&v[craftedFields[k]], &bits, 4);
    }
}

// Member i of the crafted family.
inline void craftedVertex(uint32_t i, float v[9]) {
    int32_t delta[8] = {};
    for (int row = 0; row < 8; row++, i >>= 2)
        for (int k = 0; k < 8; k++) delta[k] += (int32_t)(i & 3) * craftedBasis[row][k];
    fieldsNearOneAndAHalf(delta, v);
}

// Vertex i of the same layout with ordinary values: the same range of bit patterns, each
// field a scrambled function of i, with nothing in common between their sums.
inline void ordinaryVertex(uint32_t i, float v[9]) {
    int32_t delta[8];
    uint64_t x = i;
    for (int k = 0; k < 8; k++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        delta[k] = (int32_t)((x >> 33) % 3241) - 1620;
    }
    fieldsNearOneAndAHalf(delta, v);
}

// n vertices of a layout as OBJ text: each its own v, vn and vt line, every float written to
// read back exactly, and a triangle for each three in turn.
inline std::string verticesText(uint32_t n, void (*vertex)(uint32_t, float*)) {
    std::ostringstream out;
    out.precision(9);
    struct Record {
        const char* key;
        int first, count; // of the vertex's nine floats
    };
    for (const Record& record : {Record{"v", 0, 3}, Record{"vn", 4, 3}, Record{"vt", 7, 2}})
        for (uint32_t i = 0; i < n; i++) {
            float v[9];
            vertex(i, v);
            out << record.key;
            for (int k = record.first; k < record.first + record.count; k++) out << " " << v[k];
            out << "\n";
        }
    for (uint32_t i = 1; i + 2 <= n; i += 3)
        out << "f " << i << "/" << i << "/" << i << " " << i + 1 << "/" << i + 1 << "/" << i + 1 << " " << i + 2 << "/"
            << i + 2 << "/" << i + 2 << "\n";
    return out.str();
}
