// The OBJ import read the plain way, to check importObj against: lines through getline,
// fields and index parts as strings, numbers through std::strtod, indices through
// parseObjIndex, and every corner searched for among the vertices found so far.
#pragma once
#include "meshformat.h"
#include "resources.h"
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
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
    std::vector<std::array<int, 3>> corners; // record numbers; 0 names none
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

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    for (char c : line + " ") {
        if (c != ' ' && c != '\t') field += c;
        else if (!field.empty()) out.push_back(field), field.clear();
    }
    return out;
}

// Fields 1..n (at least `needed` of them) as the next record; false when one is no number.
inline bool record(const std::vector<std::string>& f, size_t n, size_t needed, Records& records) {
    std::array<float, 3> value{};
    bool ok = f.size() > needed;
    for (size_t i = 0; ok && i < n && i + 1 < f.size(); i++) {
        char* end = nullptr;
        double number = std::strtod(f[i + 1].c_str(), &end);
        ok = end != f[i + 1].c_str();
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

inline ObjReading readObjPlainly(const std::string& text) {
    using namespace objref;
    Records positions, uv, normals;
    std::vector<Face> faces;
    Skips badRecords, badFaces, unnamedFaces;
    std::istringstream in(text);
    std::string chunk;
    uint64_t number = 0;
    for (bool first = true; std::getline(in, chunk); first = false) {
        if (first && chunk.compare(0, 3, "\xEF\xBB\xBF") == 0) chunk.erase(0, 3);
        size_t start = 0;
        do {
            size_t end = chunk.find('\r', start);
            if (end == std::string::npos) end = chunk.size();
            std::vector<std::string> f = fields(chunk.substr(start, end - start));
            start = end + 1;
            number++;
            if (f.empty()) continue;
            if ((f[0] == "v" && !record(f, 3, 3, positions)) || (f[0] == "vt" && !record(f, 2, 1, uv)) ||
                (f[0] == "vn" && !record(f, 3, 3, normals)))
                badRecords.add(number);
            if (f[0] != "f") continue;
            Face face{{}, number};
            bool ok = f.size() >= 4;
            for (size_t c = 1; ok && c < f.size(); c++) {
                std::vector<std::string> parts = splitString(f[c], '/');
                parts.resize(3);
                std::array<int, 3> corner{};
                const size_t counts[3] = {positions.values.size(), uv.values.size(), normals.values.size()};
                for (int k = 0; k < 3 && ok; k++) {
                    long long index = parseObjIndex(parts[k]);
                    if (index < 0) index += (long long)counts[k] + 1;
                    corner[k] = index >= 1 ? (int)index : 0;
                    ok = parseObjIndex(parts[k]) != 0;
                }
                face.corners.push_back(corner);
            }
            if (ok) faces.push_back(face);
            else badFaces.add(number);
        } while (start < chunk.size());
    }

    // Fans of corner vertices, then each matched to the first equal vertex before it.
    std::vector<std::array<float, 9>> corners;
    for (const Face& face : faces) {
        std::vector<std::array<float, 9>> vertices;
        bool usable = true;
        for (const std::array<int, 3>& c : face.corners) {
            std::array<float, 3> p, t, n;
            usable = usable && lookUp(positions, c[0], {}, false, p) && lookUp(uv, c[1], {0, 0, 0}, true, t) &&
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
    for (const std::array<float, 9>& con : corners) {
        size_t nv = out.mesh.values.size() / 9, found = nv;
        for (size_t v = 0; v < nv && found == nv; v++) {
            bool equal = true;
            for (int k = 0; k < 9 && equal; k++) equal = out.mesh.values[9 * v + k] == con[k];
            if (equal) found = v;
        }
        if (found == nv) out.mesh.values.insert(out.mesh.values.end(), con.begin(), con.end());
        out.mesh.indices.push_back((uint32_t)found);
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
