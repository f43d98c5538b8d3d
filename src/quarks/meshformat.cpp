// The mesh formats without OpenGL: OBJ text parsed and de-duplicated into the framework's
// 9-float vertices, and ".qrk" file images encoded and decoded byte for byte. Malformed
// input never reads outside the data: an OBJ record is skipped, a ".qrk" image refused.
#include "meshformat.h"
#include "resources.h"
#include <algorithm>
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
    int p, t, n; // position, texture-coordinate and normal index from 1; 0 names no record
};
struct ObjFace {
    std::vector<ObjCorner> corners; // three or more, in the file's order
    int line;                        // for the skipped-lines note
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

// Lines skipped, by kind: how many and the first.
struct ObjSkips {
    int count = 0, first = 0;
    void add(int line) {
        if (count++ == 0) first = line;
    }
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

// Appends fields 1..N as the next record of its kind, 0 for an absent one past the first
// `needed`; false, with the place still taken, when a needed field is missing or a field
// holds no number. Fields past N are ignored.
template <size_t N>
static bool addRecord(const std::vector<std::string>& fields, size_t needed, ObjRecords<N>& records) {
    std::array<float, N> value{};
    bool ok = fields.size() >= needed + 1;
    for (size_t i = 0; ok && i < N && i + 1 < fields.size(); i++) ok = parseObjNumber(fields[i + 1], value[i]);
    records.values.push_back(value);
    records.readable.push_back(ok);
    return ok;
}

// An index as the record number it names: a positive one as it stands, a negative one
// counted back from the `count` records of its kind before the face (-1 the latest), 0
// when that goes back before the first. False for the index 0 or no number.
static bool resolveIndex(int index, size_t count, int& number) {
    if (index == 0) return false;
    long long counted = index > 0 ? index : (long long)count + index + 1;
    number = counted >= 1 ? (int)counted : 0;
    return true;
}

// A corner field "p", "p/t", "p/t/n" or with empty parts; an absent part reads like an
// empty one (index 1). False for a part that is no index.
static bool readCorner(const std::string& field, const ObjLists& lists, ObjCorner& corner) {
    std::vector<std::string> parts = splitString(field, '/');
    parts.resize(3);
    return resolveIndex(parseObjIndex(parts[0]), lists.positions.values.size(), corner.p) &&
           resolveIndex(parseObjIndex(parts[1]), lists.uv.values.size(), corner.t) &&
           resolveIndex(parseObjIndex(parts[2]), lists.normal.values.size(), corner.n);
}

enum ObjLine { READ, UNREADABLE_RECORD, MALFORMED_FACE };

// One line into the lists. Only lines whose first field is v, vt, vn or f are records; any
// other line (a comment, g, o, s, usemtl, mtllib, l, p, an unknown key) is none.
static ObjLine parseObjLine(const std::string& line, int number, ObjLists& lists) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.empty()) return READ;
    const std::string& key = fields[0];
    bool read = true;
    if (key == "v") read = addRecord(fields, 3, lists.positions);
    else if (key == "vt") read = addRecord(fields, 1, lists.uv); // "vt u" is a valid record, v 0
    else if (key == "vn") read = addRecord(fields, 3, lists.normal);
    if (key != "f") return read ? READ : UNREADABLE_RECORD;
    if (fields.size() < 4) return MALFORMED_FACE;
    ObjFace face;
    face.line = number;
    face.corners.resize(fields.size() - 1);
    for (size_t c = 0; c < face.corners.size(); c++)
        if (!readCorner(fields[c + 1], lists, face.corners[c])) return MALFORMED_FACE;
    lists.faces.push_back(std::move(face));
    return READ;
}

// What number (from 1) names among the records: the fallback past their end; false for
// none (0) or a record that could not be read.
template <size_t N>
static bool lookUp(const ObjRecords<N>& records, int number, const std::array<float, N>& fallback,
                   std::array<float, N>& out) {
    if (number < 1) return false;
    if ((size_t)number > records.values.size()) {
        out = fallback;
        return true;
    }
    out = records.values[(size_t)number - 1];
    return records.readable[(size_t)number - 1];
}

// The corner's 9 floats; false when it names a missing position or a record of any kind
// that is missing (counted back too far) or could not be read.
static bool cornerVertex(const ObjLists& lists, const ObjCorner& corner, float* vertex) {
    static const std::array<float, 3> noNormal = {0, 0, -1};
    static const std::array<float, 2> noUv = {0, 0};
    std::array<float, 3> p{}, n{};
    std::array<float, 2> t{};
    if ((size_t)corner.p > lists.positions.values.size() || !lookUp(lists.positions, corner.p, {}, p) ||
        !lookUp(lists.normal, corner.n, noNormal, n) || !lookUp(lists.uv, corner.t, noUv, t))
        return false;
    const float values[9] = {p[0], p[1], p[2], 1.0f, n[0], n[1], n[2], t[0], t[1]};
    std::memcpy(vertex, values, sizeof values);
    return true;
}

// "1 unreadable record at line 3" or "2 faces ..., the first at line 7"; "" for none.
static std::string skipNote(const ObjSkips& skips, const char* one, const char* many) {
    if (skips.count == 0) return "";
    if (skips.count == 1) return std::string("1 ") + one + " at line " + std::to_string(skips.first);
    return std::to_string(skips.count) + " " + many + ", the first at line " + std::to_string(skips.first);
}

MeshData importObj(std::istream& text, const std::string& path) {
    std::cout << "Loading object     " << path << std::endl;
    ObjLists lists;
    ObjSkips badRecords, badFaces, unnamedFaces;
    int number = 0;
    std::string chunk, line;
    for (bool first = true; std::getline(text, chunk); first = false) {
        // A byte-order mark at the very start would make the first record's key unknown
        // and shift every later index.
        if (first && chunk.compare(0, 3, "\xEF\xBB\xBF") == 0) chunk.erase(0, 3);
        // Old Mac files end lines with a lone CR; a CR just before the LF is one end with it.
        size_t start = 0;
        do {
            size_t end = std::min(chunk.find('\r', start), chunk.size());
            line.assign(chunk, start, end - start);
            start = end + 1;
            number++;
            ObjLine read = parseObjLine(line, number, lists);
            if (read == UNREADABLE_RECORD) badRecords.add(number);
            if (read == MALFORMED_FACE) badFaces.add(number);
        } while (start < chunk.size());
    }

    std::cout << "Optimizing indices " << path << std::endl;
    // A polygon of n corners is the fan of n - 2 triangles (1, k, k + 1), in the file's
    // corner order: exact for the convex polygons exporters write.
    std::vector<float> corners;
    corners.reserve(lists.faces.size() * 27);
    std::vector<float> vertices;
    for (const ObjFace& face : lists.faces) {
        vertices.resize(9 * face.corners.size());
        bool usable = true;
        for (size_t c = 0; c < face.corners.size() && usable; c++)
            usable = cornerVertex(lists, face.corners[c], &vertices[9 * c]);
        if (!usable) {
            unnamedFaces.add(face.line);
            continue;
        }
        for (size_t k = 1; k + 1 < face.corners.size(); k++)
            for (size_t c : {(size_t)0, k, k + 1}) corners.insert(corners.end(), &vertices[9 * c], &vertices[9 * c] + 9);
    }

    MeshData mesh;
    mesh.counts = {4, 3, 2};
    mesh.locations = {0, 2, 1};
    dedupVertices(corners, mesh.values, mesh.indices);
    std::string note;
    for (const std::string& part : {skipNote(badRecords, "unreadable record", "unreadable records"),
                                    skipNote(badFaces, "malformed face", "malformed faces"),
                                    skipNote(unnamedFaces, "face naming a missing or unreadable record",
                                             "faces naming a missing or unreadable record")})
        if (!part.empty()) note += (note.empty() ? "" : "; ") + part;
    if (!note.empty()) std::cout << "Skipped from " << path << ": " << note << std::endl;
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
