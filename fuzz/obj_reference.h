// The OBJ import read the plain way, to check importObj against: lines cut at their ends,
// fields and index parts cut at blanks and slashes, numbers through std::strtod, indices
// through parseObjIndex, and every corner looked up in an ordered map of the vertices found
// so far. Its work follows the length of the text, so that long texts are checked by the
// thousand: nothing is copied out of the text but the field a number or index is read from.
#pragma once
#include "meshformat.h"
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// What importObj gives for text: the mesh and the lines it prints (path "m.obj").
struct ObjReading {
    MeshData mesh;
    std::vector<std::string> lines;
};

namespace objref {

struct Records {
    std::vector<std::array<float, 3>> values;
    std::vector<bool> readable;
};
struct Face {
    size_t first, count; // its corners in the list of all faces' corners
    uint64_t line;
};
struct Skips {
    uint64_t count = 0, first = 0;
    void add(uint64_t line) {
        if (count++ == 0) first = line;
    }
    std::string note(const char* one, const char* many) const {
        if (count == 0) return "";
        if (count == 1) return std::string("1 ") + one + " at line " + std::to_string(first);
        return std::to_string(count) + " " + many + ", the first at line " + std::to_string(first);
    }
};

// The line's fields, the runs between blanks and tabs, into out.
inline void fields(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    for (size_t at = line.find_first_not_of(" \t"); at != std::string_view::npos;
         at = line.find_first_not_of(" \t", at)) {
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
}

// Part k of a corner field cut at slashes; empty when it has fewer parts.
inline std::string part(std::string_view field, int k) {
    size_t at = 0;
    for (; k > 0 && at != std::string_view::npos; k--) {
        at = field.find('/', at);
        if (at != std::string_view::npos) at++;
    }
    if (at == std::string_view::npos) return "";
    return std::string(field.substr(at, field.find('/', at) - at));
}

// Fields 1..n (at least `needed` of them) as the next record; false when one is no number.
inline bool record(const std::vector<std::string_view>& f, size_t n, size_t needed, Records& records) {
    std::array<float, 3> value{};
    bool ok = f.size() > needed;
    for (size_t i = 0; ok && i < n && i + 1 < f.size(); i++) {
        const std::string field(f[i + 1]);
        char* end = nullptr;
        double number = std::strtod(field.c_str(), &end);
        ok = end != field.c_str();
        value[i] = (float)number;
    }
    records.values.push_back(value);
    records.readable.push_back(ok);
    return ok;
}

// The record's values, a fallback past the end; false for none or an unreadable one.
inline bool lookUp(const Records& records, int number, std::array<float, 3> fallback, bool pastEndOk,
                   std::array<float, 3>& out) {
    if (number < 1) return false;
    if ((size_t)number > records.values.size()) {
        out = fallback;
        return pastEndOk;
    }
    out = records.values[(size_t)number - 1];
    return records.readable[(size_t)number - 1];
}

} // namespace objref

inline ObjReading readObjPlainly(const std::string& whole) {
    using namespace objref;
    Records positions, uv, normals;
    std::vector<Face> faces;
    std::vector<std::array<int, 3>> faceCorners; // record numbers; 0 names none
    Skips badRecords, badFaces, unnamedFaces;
    std::string_view text = whole;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    std::vector<std::string_view> f;
    uint64_t number = 0;
    // A line ends at LF, CR LF or a lone CR; text after the last end is a line too.
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        fields(text.substr(start, end - start), f);
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        number++;
        if (f.empty()) continue;
        if ((f[0] == "v" && !record(f, 3, 3, positions)) || (f[0] == "vt" && !record(f, 2, 1, uv)) ||
            (f[0] == "vn" && !record(f, 3, 3, normals)))
            badRecords.add(number);
        if (f[0] != "f") continue;
        Face face{faceCorners.size(), 0, number};
        bool ok = f.size() >= 4;
        for (size_t c = 1; ok && c < f.size(); c++) {
            std::array<int, 3> corner{};
            const size_t counts[3] = {positions.values.size(), uv.values.size(), normals.values.size()};
            for (int k = 0; k < 3 && ok; k++) {
                long long index = parseObjIndex(part(f[c], k));
                ok = index != 0;
                if (index < 0) index += (long long)counts[k] + 1;
                corner[k] = index >= 1 ? (int)index : 0;
            }
            faceCorners.push_back(corner);
            face.count++;
        }
        if (ok) faces.push_back(face);
        else badFaces.add(number), faceCorners.resize(face.first);
    }

    // Fans of corner vertices, then each matched to the first equal vertex before it.
    std::vector<std::array<float, 9>> corners, vertices;
    for (const Face& face : faces) {
        vertices.clear();
        bool usable = true;
        for (size_t i = face.first; usable && i < face.first + face.count; i++) {
            const std::array<int, 3>& c = faceCorners[i];
            std::array<float, 3> p, t, n;
            usable = lookUp(positions, c[0], {}, false, p) && lookUp(uv, c[1], {0, 0, 0}, true, t) &&
                     lookUp(normals, c[2], {0, 0, -1}, true, n);
            if (usable) vertices.push_back({p[0], p[1], p[2], 1.0f, n[0], n[1], n[2], t[0], t[1]});
        }
        if (!usable) {
            unnamedFaces.add(face.line);
            continue;
        }
        for (size_t k = 1; k + 1 < vertices.size(); k++)
            for (size_t c : {(size_t)0, k, k + 1}) corners.push_back(vertices[c]);
    }
    ObjReading out;
    out.mesh.counts = {4, 3, 2};
    out.mesh.locations = {0, 2, 1};
    // Floats are equal when their bit patterns are, but for 0 and -0; a NaN equals nothing.
    std::map<std::array<uint32_t, 9>, uint32_t> seen;
    for (const std::array<float, 9>& con : corners) {
        std::array<uint32_t, 9> key;
        bool nan = false;
        for (int k = 0; k < 9; k++) {
            const float value = con[k] == 0 ? 0.0f : con[k];
            std::memcpy(&key[k], &value, 4);
            nan = nan || con[k] != con[k];
        }
        const uint32_t next = (uint32_t)(out.mesh.values.size() / 9);
        const uint32_t found = nan ? next : seen.emplace(key, next).first->second;
        if (found == next) out.mesh.values.insert(out.mesh.values.end(), con.begin(), con.end());
        out.mesh.indices.push_back(found);
    }

    out.lines = {"Loading object     m.obj", "Optimizing indices m.obj"};
    std::string note;
    for (const std::string& part : {badRecords.note("unreadable record", "unreadable records"),
                                    badFaces.note("malformed face", "malformed faces"),
                                    unnamedFaces.note("face naming a missing or unreadable record",
                                                      "faces naming a missing or unreadable record")})
        if (!part.empty()) note += (note.empty() ? "" : "; ") + part;
    if (!note.empty()) out.lines.push_back("Skipped from m.obj: " + note);
    return out;
}
