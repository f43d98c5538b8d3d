// The mesh formats without OpenGL: OBJ text parsed and de-duplicated into the framework's
// 9-float vertices, and ".qrk" file images encoded and decoded byte for byte. Malformed
// input never reads outside the data: an OBJ record is skipped, a ".qrk" image refused.
#include "meshformat.h"
#include "resources.h"
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unordered_map>

unsigned meshStride(const MeshData& mesh) {
    unsigned stride = 0;
    for (unsigned char count : mesh.counts) stride += count;
    return stride;
}

// ============================================================================
// OBJ fields
// ============================================================================

int parseObjIndex(const std::string& field) {
    if (field.empty()) return 1;
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
    return (int)value;
}

// A number as std::stod reads it (leading blanks skipped, trailing characters ignored),
// stored as float; false when the field does not start with one.
static bool parseObjNumber(const std::string& field, float& value) {
    const char* start = field.c_str();
    char* end = nullptr;
    double number = std::strtod(start, &end);
    if (end == start) return false;
    value = (float)number;
    return true;
}

void printFloats(const float* values, int count) {
    std::cout << "{" << "Size: " << count;
    for (int i = 0; i < count; i++) std::cout << ", " << values[i];
    std::cout << "}" << std::endl;
}

// ============================================================================
// De-duplication
// ============================================================================

namespace {
using Vertex9 = std::array<float, 9>;

// Equal as floats in all nine values; callers keep NaN vertices out of the table, so this
// stays an equivalence.
struct VertexEqual {
    bool operator()(const Vertex9& a, const Vertex9& b) const {
        for (int k = 0; k < 9; k++)
            if (!(a[k] == b[k])) return false;
        return true;
    }
};

// Hashes the bit patterns with -0 folded onto 0, so that vertices equal as floats share a
// bucket.
struct VertexHash {
    size_t operator()(const Vertex9& v) const {
        uint64_t h = 1469598103934665603ull;
        for (float f : v) {
            uint32_t bits = 0;
            if (f != 0.0f) std::memcpy(&bits, &f, 4);
            h = (h ^ bits) * 1099511628211ull;
            h ^= h >> 29;
        }
        return (size_t)h;
    }
};
} // namespace

void dedupVertices(const std::vector<float>& corners, std::vector<float>& data, std::vector<uint32_t>& ind) {
    std::unordered_map<Vertex9, uint32_t, VertexHash, VertexEqual> first;
    first.reserve(corners.size() / 9);
    for (size_t at = 0; at + 9 <= corners.size(); at += 9) {
        Vertex9 con;
        bool hasNaN = false;
        for (int k = 0; k < 9; k++) {
            con[k] = corners[at + k];
            if (con[k] != con[k]) hasNaN = true;
        }
        uint32_t next = (uint32_t)(data.size() / 9);
        if (!hasNaN) {
            auto found = first.emplace(con, next); // keeps the first equal vertex
            if (!found.second) {
                ind.push_back(found.first->second);
                continue;
            }
        }
        ind.push_back(next);
        data.insert(data.end(), con.begin(), con.end());
    }
}

// ============================================================================
// OBJ import
// ============================================================================

namespace {
struct ObjCorner {
    int p, t, n; // position, texture-coordinate and normal index, from 1
};
struct ObjFace {
    ObjCorner corner[3];
    int line; // for the skipped-records note
};

// The records of one kind in file order. One that cannot be read keeps its place, so that
// every later record keeps the number the faces count on; a face naming it is skipped.
template <size_t N> struct ObjRecords {
    std::vector<std::array<float, N>> values;
    std::vector<bool> readable;
};

struct ObjLists {
    ObjRecords<3> positions, normal;
    ObjRecords<2> uv;
    std::vector<ObjFace> faces;
};
} // namespace

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line's fields: the text between runs of blanks and tabs, as OBJ separates them. With
// single blanks between fields this is the plain split at every blank.
static std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (true) {
        while (at < line.size() && isBlank(line[at])) at++;
        if (at == line.size()) return fields;
        size_t end = at;
        while (end < line.size() && !isBlank(line[end])) end++;
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
}

// True when word, followed by a blank or a tab, stands anywhere in the line.
static bool holdsKey(const std::string& line, const std::string& word) {
    for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1))
        if (at + word.size() < line.size() && isBlank(line[at + word.size()])) return true;
    return false;
}

// Appends fields 1..N as the next record of its kind; false, with the place still taken,
// when a field is missing or holds no number.
template <size_t N> static bool addRecord(const std::vector<std::string>& fields, ObjRecords<N>& records) {
    std::array<float, N> value{};
    bool ok = fields.size() >= N + 1;
    for (size_t i = 0; ok && i < N; i++) ok = parseObjNumber(fields[i + 1], value[i]);
    records.values.push_back(value);
    records.readable.push_back(ok);
    return ok;
}

// A corner field "p", "p/t", "p/t/n" or with empty parts; an absent part reads like an
// empty one (index 1). False for an index below 1.
static bool readCorner(const std::string& field, ObjCorner& corner) {
    std::vector<std::string> parts = splitString(field, '/');
    parts.resize(3);
    corner = {parseObjIndex(parts[0]), parseObjIndex(parts[1]), parseObjIndex(parts[2])};
    return corner.p >= 1 && corner.t >= 1 && corner.n >= 1;
}

// One line into the lists; false when it is a malformed record.
static bool parseObjLine(const std::string& line, int number, ObjLists& lists) {
    static const char* keys[] = {"vn", "vt", "v", "f"};
    int kind = -1;
    for (int k = 0; k < 4 && kind < 0; k++)
        if (holdsKey(line, keys[k])) kind = k;
    if (kind < 0) return true;
    std::vector<std::string> fields = splitFields(line);
    switch (kind) {
    case 0: return addRecord(fields, lists.normal);
    case 1: return addRecord(fields, lists.uv);
    case 2: return addRecord(fields, lists.positions);
    default: {
        if (fields.size() < 4) return false;
        ObjFace face;
        face.line = number;
        for (int c = 0; c < 3; c++)
            if (!readCorner(fields[(size_t)c + 1], face.corner[c])) return false;
        lists.faces.push_back(face);
        return true;
    }
    }
}

// What index (from 1) names among the records: the fallback past their end; false for a
// record that could not be read.
template <size_t N>
static bool lookUp(const ObjRecords<N>& records, int index, const std::array<float, N>& fallback,
                   std::array<float, N>& out) {
    if ((size_t)index > records.values.size()) {
        out = fallback;
        return true;
    }
    out = records.values[(size_t)index - 1];
    return records.readable[(size_t)index - 1];
}

MeshData importObj(std::istream& text, const std::string& path) {
    std::cout << "Loading object     " << path << std::endl;
    ObjLists lists;
    int skipped = 0, firstSkipped = 0, number = 0;
    auto skip = [&](int line) {
        if (skipped++ == 0 || line < firstSkipped) firstSkipped = line;
    };
    std::string line;
    while (std::getline(text, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = 0;
        while (first < line.size() && isBlank(line[first])) first++;
        if (first < line.size() && line[first] == '#') continue;
        if (!parseObjLine(line, number, lists)) skip(number);
    }

    std::cout << "Optimizing indices " << path << std::endl;
    std::vector<float> corners;
    corners.reserve(lists.faces.size() * 27);
    const std::array<float, 3> noNormal = {0, 0, -1};
    const std::array<float, 2> noUv = {0, 0};
    for (const ObjFace& face : lists.faces) {
        float values[27];
        bool usable = true;
        for (int c = 0; c < 3 && usable; c++) {
            const ObjCorner& corner = face.corner[c];
            std::array<float, 3> p{}, n{};
            std::array<float, 2> t{};
            usable = (size_t)corner.p <= lists.positions.values.size() && lookUp(lists.positions, corner.p, {}, p) &&
                     lookUp(lists.normal, corner.n, noNormal, n) && lookUp(lists.uv, corner.t, noUv, t);
            const float vertex[9] = {p[0], p[1], p[2], 1.0f, n[0], n[1], n[2], t[0], t[1]};
            std::memcpy(values + 9 * c, vertex, sizeof vertex);
        }
        if (usable) corners.insert(corners.end(), values, values + 27);
        else skip(face.line);
    }

    MeshData mesh;
    mesh.counts = {4, 3, 2};
    mesh.locations = {0, 2, 1};
    dedupVertices(corners, mesh.values, mesh.indices);
    if (skipped > 0)
        std::cout << "Skipped " << skipped << " malformed line" << (skipped == 1 ? "" : "s") << " of " << path
                  << ", the first at line " << firstSkipped << std::endl;
    return mesh;
}

// ============================================================================
// ".qrk" file images
// ============================================================================

static void putU32(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back((unsigned char)(value >> 24));
    out.push_back((unsigned char)(value >> 16));
    out.push_back((unsigned char)(value >> 8));
    out.push_back((unsigned char)value);
}

static uint32_t getU32(const unsigned char* at) {
    return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | (uint32_t)at[3];
}

std::vector<unsigned char> encodeQrk(const MeshData& mesh) {
    const unsigned stride = meshStride(mesh);
    const size_t nv = stride ? mesh.values.size() / stride : 0;
    std::vector<unsigned char> out;
    out.reserve(9 + 2 * mesh.counts.size() + 4 * mesh.values.size() + 4 * mesh.indices.size());
    putU32(out, (uint32_t)nv);
    out.push_back((unsigned char)mesh.counts.size());
    for (size_t i = 0; i < mesh.counts.size(); i++) {
        out.push_back(mesh.counts[i]);
        out.push_back(i < mesh.locations.size() ? mesh.locations[i] : 0);
    }
    for (size_t j = 0; j < nv * stride; j++) {
        uint32_t bits;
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
        if (out.indices[k] >= nv) {
            problem = "index " + std::to_string(out.indices[k]) + " beyond the " + std::to_string(nv) + " vertices";
            return false;
        }
    }
    mesh = std::move(out);
    return true;
}
