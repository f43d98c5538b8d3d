// The OBJ import: text read in blocks, whole lines at a time, into records and faces, and the
// faces' corners de-duplicated into the framework's 9-float vertices as they come. Malformed
// input never reads outside the text: a record or face is skipped and counted.
#include "meshformat.h"
#include "imagedecode.h"
#include "meshmemory.h"
#include "vertextable.h"
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

using namespace vornak::mesh;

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

void printFloats(const float* values, int count) {
    std::cout << "{" << "Size: " << count;
    for (int i = 0; i < count; i++) std::cout << ", " << values[i];
    std::cout << "}" << std::endl;
}

// ============================================================================
// Numbers and indices
// ============================================================================

// The import scans its text in place, whole lines at a time, each ending inside the buffer,
// so every scan of a line stops at its end. A field runs to the next blank, tab or line end;
// no field or index part is copied out, except a number that goes to strtod.

static bool isBlank(char c) { return c == ' ' || c == '\t'; }
static bool endsLine(char c) { return c == '\n' || c == '\r'; }
static bool endsField(char c) { return (unsigned char)c <= ' ' && (isBlank(c) || endsLine(c)); }
static bool isDigit(char c) { return (unsigned)(c - '0') < 10; }

// The C locale, for the numbers of OBJ text, which are written with a point whatever the
// program's locale; null only where the C library has no memory for it.
static locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c;
}

// The field at s as std::strtod reads it in the C locale, stored as float; false when it
// does not start with a number.
static bool readNumberByStrtod(const char* s, float& value, std::vector<char>& scratch) {
    const char* end = s;
    while (!endsField(*end)) end++;
    // strtod would skip the blanks after the field into the next
    resizeTo(scratch, (size_t)(end - s) + 1);
    std::memcpy(scratch.data(), s, (size_t)(end - s));
    scratch[(size_t)(end - s)] = 0;
    char* stop = nullptr;
    const locale_t c = cLocale();
    double number = c ? strtod_l(scratch.data(), &stop, c) : std::strtod(scratch.data(), &stop);
    if (stop == scratch.data()) return false;
    value = (float)number;
    return true;
}

// Plain decimals, [sign] digits [. digits] [e [sign] digits], are worked out here when
// their significant digits are an exact double and the power of ten one of the exact ones
// below: one correctly rounded multiplication or division then gives what strtod gives.
// Everything else (more digits, large exponents, hex, inf, nan, no number) goes to strtod.
static bool readNumber(const char* s, float& value, std::vector<char>& scratch) {
    static const double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* at = s;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') at++;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) return readNumberByStrtod(s, value, scratch);
    uint64_t mantissa = 0;
    int digits = 0;        // significant ones, in mantissa
    long long exponent = 0; // of ten, applied to mantissa
    bool any = false;
    for (; isDigit(*at); at++, any = true) {
        if (mantissa == 0 && *at == '0') continue;
        if (++digits > 19) return readNumberByStrtod(s, value, scratch);
        mantissa = mantissa * 10 + (uint64_t)(*at - '0');
    }
    if (*at == '.')
        for (at++; isDigit(*at); at++, any = true) {
            exponent--;
            if (mantissa == 0 && *at == '0') continue;
            if (++digits > 19) return readNumberByStrtod(s, value, scratch);
            mantissa = mantissa * 10 + (uint64_t)(*at - '0');
        }
    if (!any) return readNumberByStrtod(s, value, scratch);
    if (*at == 'e' || *at == 'E') {
        const char* e = at + 1;
        const bool down = *e == '-';
        if (*e == '-' || *e == '+') e++;
        long long power = 0;
        for (; isDigit(*e); e++)
            if (power < 100000) power = power * 10 + (*e - '0');
        exponent += down ? -power : power;
    }
    double number = 0;
    if (mantissa != 0) {
        if (mantissa > (1ull << 53) || exponent < -22 || exponent > 22) return readNumberByStrtod(s, value, scratch);
        number = exponent < 0 ? (double)mantissa / exactPowers[-exponent] : (double)mantissa * exactPowers[exponent];
    }
    value = (float)(negative ? -number : number);
    return true;
}

// The index part at s (it ends at a slash or the field's end) as parseObjIndex reads it: 1
// when empty, else the integer at its start; 0 for no number or one beyond int.
static int readIndex(const char* s) {
    if (*s == '/' || endsField(*s)) return 1;
    while (*s == '\v' || *s == '\f') s++; // the blanks strtol skips that can stand in a field
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    if (!isDigit(*s)) return 0;
    long long value = 0;
    for (; isDigit(*s); s++)
        if ((value = value * 10 + (*s - '0')) > 2147483648ll) return 0;
    if (!negative && value > INT_MAX) return 0;
    return (int)(negative ? -value : value);
}

// ============================================================================
// OBJ import
// ============================================================================

static void objVertexValues(const void* lists, const VertexSource& source, float* out);

namespace {
// The records of one kind in file order, N floats each. One that cannot be read keeps its
// place, so that every later record keeps the number the faces count on; a face naming it
// is skipped.
template <int N> struct ObjRecords {
    struct Record {
        float value[N];
    };
    ChunkList<Record> list;
    std::vector<size_t> unreadable; // their numbers from 1, rising; most files have none
    size_t size() const { return list.size(); }
};

struct ObjCorner {
    int p, t, n; // position, texture-coordinate and normal number from 1; 0 names none
};
// Packed into 12 bytes: faces that wait may be kept by the million.
#pragma pack(push, 4)
struct ObjFace {
    uint32_t count; // its corners, three or more, follow those of the faces before it
    uint64_t line;  // for the skipped-lines note
};
#pragma pack(pop)

// Lines skipped, by kind: how many and the first.
struct ObjSkips {
    uint64_t count = 0, first = 0;
    void add(uint64_t line) {
        if (count++ == 0) first = line;
    }
};

// What one import builds: the records, the faces that wait, the mesh so far and the notes.
// Its vertex table reads vertices from its records, so it stays where it was made.
struct ObjLists {
    ObjRecords<3> positions, normal;
    ObjRecords<2> uv;
    // The corners of the face being read and, once a face has named a record further down
    // the file, of every face from then on: those faces wait until the whole text is read.
    // Until then each face goes into the mesh as soon as it is read.
    ChunkList<ObjCorner> corners;
    ChunkList<ObjFace> faces;
    bool waiting = false;
    // The text's texture coordinates and normals, all of them, counted when a face first
    // names one beyond those read (SIZE_MAX while unknown): a face naming one beyond them all
    // takes the values for none at once and waits for nothing.
    size_t allUv = SIZE_MAX, allNormal = SIZE_MAX;
    bool counted = false;
    // Where the text not yet read lies: the block from the line being read to blockEnd, and
    // the stream after it unless atEnd. canGoBack: the stream can be read on and go back.
    std::istream* in = nullptr;
    const char* blockEnd = nullptr;
    bool atEnd = false, canGoBack = false;
    std::vector<char> scratch; // a number field handed to strtod

    VertexTable table{objVertexValues, this}; // the mesh's vertices
    ChunkList<uint32_t> indices;              // its triangles
    std::vector<float> vertices;              // the face's corners, 9 floats each
    std::vector<VertexSource> cornerSources;  // and where each corner's values come from
    std::vector<uint32_t> shared; // each corner's vertex once known; none for one with a NaN
    ObjSkips badRecords, badFaces, unnamedFaces;
    uint64_t lines = 0; // read so far; a stream may run past any 32-bit count
};
} // namespace

// Reads fields 1..N after the key as the next record of its kind, 0 for an absent one past
// the first `needed`; false, with the place still taken, when a needed field is missing or
// a field holds no number. Fields past N are left unread.
template <int N>
static bool readRecord(const char*& s, int needed, ObjRecords<N>& records, std::vector<char>& scratch) {
    float* value = records.list.push().value;
    std::fill(value, value + N, 0.0f);
    bool ok = true;
    for (int i = 0; i < N && ok; i++) {
        while (isBlank(*s)) s++;
        if (endsLine(*s)) {
            ok = i >= needed;
            break;
        }
        ok = readNumber(s, value[i], scratch);
        while (!endsField(*s)) s++;
    }
    if (!ok) {
        makeRoom(records.unreadable, 1);
        records.unreadable.push_back(records.size());
    }
    return ok;
}

// The N floats that number (from 1) names among the records, the fallback past their end;
// null for none (0) or a record that could not be read.
template <int N>
static const float* lookUp(const ObjRecords<N>& records, int number, const float* fallback) {
    if (number < 1) return nullptr;
    if ((size_t)number > records.size()) return fallback;
    if (!records.unreadable.empty() &&
        std::binary_search(records.unreadable.begin(), records.unreadable.end(), (size_t)number))
        return nullptr;
    return records.list[(size_t)number - 1].value;
}

static const float noNormal[3] = {0, 0, -1}, noUv[2] = {0, 0};

// The 9 floats of the vertex of a position, a normal and texture coordinates.
static void writeVertex(const float* p, const float* n, const float* t, float* out) {
    const float values[9] = {p[0], p[1], p[2], 1.0f, n[0], n[1], n[2], t[0], t[1]};
    std::memcpy(out, values, sizeof values);
}

// The 9 floats of a vertex whose source is a position number and a texture-coordinate and
// normal number, 0 for none.
static void objVertexValues(const void* context, const VertexSource& source, float* out) {
    const ObjLists& lists = *static_cast<const ObjLists*>(context);
    writeVertex(lists.positions.list[source.a - 1].value, source.c ? lists.normal.list[source.c - 1].value : noNormal,
                source.b ? lists.uv.list[source.b - 1].value : noUv, out);
}

// The corner's source (a number beyond the records, which no record will take, stands as
// none) and its 9 floats; false when it names a missing position or a record of any kind
// that is missing (counted back too far) or could not be read.
static bool cornerVertex(const ObjLists& lists, const ObjCorner& corner, VertexSource& source, float* vertex) {
    const float* p = lookUp(lists.positions, corner.p, nullptr);
    const float* n = lookUp(lists.normal, corner.n, noNormal);
    const float* t = lookUp(lists.uv, corner.t, noUv);
    if (!p || !n || !t) return false;
    source = {(uint32_t)corner.p, t == noUv ? 0u : (uint32_t)corner.t, n == noNormal ? 0u : (uint32_t)corner.n};
    writeVertex(p, n, t, vertex);
    return true;
}

// The face whose corners start at `first` into the mesh; skipped and noted when a corner
// names a missing position or a missing or unreadable record.
static void addFace(ObjLists& lists, size_t first, uint32_t count, uint64_t line) {
    resizeTo(lists.vertices, 9 * (size_t)count);
    resizeTo(lists.cornerSources, count);
    for (uint32_t c = 0; c < count; c++)
        if (!cornerVertex(lists, lists.corners[first + c], lists.cornerSources[c], &lists.vertices[9 * c])) {
            lists.unnamedFaces.add(line);
            return;
        }
    // A polygon of n corners is the fan of n - 2 triangles (1, k, k + 1), in the file's
    // corner order: exact for the convex polygons exporters write. Its corners meet the
    // de-duplication in the fan's order, which a NaN vertex, new at every use, shows.
    const uint32_t unknown = UINT32_MAX;
    resizeTo(lists.shared, count);
    std::fill(lists.shared.begin(), lists.shared.end(), unknown);
    for (uint32_t k = 1; k + 1 < count; k++)
        for (uint32_t c : {0u, k, k + 1}) {
            if (lists.shared[c] == unknown) {
                bool shareable;
                uint32_t vertex = lists.table.add(&lists.vertices[9 * c], lists.cornerSources[c], shareable);
                lists.indices.push() = vertex;
                if (shareable) lists.shared[c] = vertex;
            } else {
                lists.indices.push() = lists.shared[c];
            }
        }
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

// ============================================================================
// Records further down
// ============================================================================

namespace {
// Counts the texture-coordinate and normal records of text handed to it in pieces, as the
// import reads their lines: those whose first field is "vt" or "vn". It starts inside a line.
struct RecordCounter {
    enum State { lineStart, sawV, sawVt, sawVn, inLine } state = inLine;
    size_t uv = 0, normal = 0;

    void endField() {
        uv += state == sawVt;
        normal += state == sawVn;
        state = inLine;
    }
    void add(const char* s, const char* end) {
        for (; s < end; s++) {
            if (state == inLine)
                while (s < end && !endsLine(*s)) s++;
            if (s == end) break;
            const char c = *s;
            if (endsLine(c)) {
                endField();
                state = lineStart;
            } else if (state == lineStart) {
                state = isBlank(c) ? lineStart : c == 'v' ? sawV : inLine;
            } else if (state == sawV) {
                state = c == 't' ? sawVt : c == 'n' ? sawVn : inLine;
            } else if (isBlank(c)) {
                endField();
            } else {
                state = inLine; // "vtx" is no record
            }
        }
    }
};
} // namespace

// The stream's place, asked of its buffer; false when the buffer cannot tell it, whether it
// says so or throws (a decompressing filter may).
static bool tellStream(std::istream& in, std::streampos& at) {
    try {
        at = in.rdbuf() ? in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in) : std::streampos(-1);
        return at != std::streampos(-1);
    } catch (...) {
        return false;
    }
}

// Moves the stream back to `at`; false when its buffer cannot go there, whether it says so
// or throws.
static bool seekStream(std::istream& in, std::streampos at) {
    try {
        in.clear();
        return in.rdbuf()->pubseekpos(at, std::ios::in) == at;
    } catch (...) {
        return false;
    }
}

// Counts the text's texture coordinates and normals: those read and those after s, in the
// block and in the stream, which goes back to where it stood. A stream that cannot go back
// leaves them unknown, and faces naming records beyond those read wait for the text's end.
static void countAllRecords(ObjLists& lists, const char* s) {
    lists.counted = true;
    if (!lists.atEnd && !lists.canGoBack) return;
    RecordCounter later;
    later.add(s, lists.blockEnd);
    if (!lists.atEnd) {
        std::streampos here;
        if (!tellStream(*lists.in, here)) return;
        std::vector<char> piece;
        resizeTo(piece, (size_t)1 << 16);
        for (std::streamsize n; (n = lists.in->rdbuf()->sgetn(piece.data(), (std::streamsize)piece.size())) > 0;)
            later.add(piece.data(), piece.data() + n);
        if (!seekStream(*lists.in, here)) throw std::runtime_error("it cannot go back to where it stood");
    }
    later.endField(); // the text's end ends its last line
    lists.allUv = lists.uv.size() + later.uv;
    lists.allNormal = lists.normal.size() + later.normal;
}

// Reads the corner fields after the key as a face: each "p", "p/t", "p/t/n" or with empty
// parts, an absent part reading like an empty one (index 1). False, with nothing kept, for
// fewer than three corners or a part that is no index.
static bool readFace(const char*& s, uint64_t line, ObjLists& lists) {
    const size_t first = lists.corners.size();
    const size_t counts[3] = {lists.positions.size(), lists.uv.size(), lists.normal.size()};
    size_t beyond[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX}; // the least number past the records read
    bool ok = true;
    while (ok) {
        while (isBlank(*s)) s++;
        if (endsLine(*s)) break;
        int number[3];
        for (int k = 0; k < 3; k++) {
            ok = ok && resolveIndex(readIndex(s), counts[k], number[k]);
            if (ok && (size_t)number[k] > counts[k]) beyond[k] = std::min(beyond[k], (size_t)number[k]);
            while (*s != '/' && !endsField(*s)) s++;
            if (*s == '/') s++;
        }
        while (!endsField(*s)) s++;
        if (ok) lists.corners.push() = {number[0], number[1], number[2]};
    }
    const size_t count = lists.corners.size() - first;
    if (!ok || count < 3 || count > UINT32_MAX) {
        lists.corners.count = first;
        return false;
    }
    // A face naming a record further down waits for it, and every face after it waits too,
    // so that vertices keep the order of first use. A texture coordinate or normal beyond all
    // the text holds is none, which comes no later.
    if (!lists.waiting && !lists.counted && beyond[0] == SIZE_MAX && (beyond[1] != SIZE_MAX || beyond[2] != SIZE_MAX))
        countAllRecords(lists, s);
    lists.waiting |= beyond[0] != SIZE_MAX || (beyond[1] != SIZE_MAX && beyond[1] <= lists.allUv) ||
                     (beyond[2] != SIZE_MAX && beyond[2] <= lists.allNormal);
    if (lists.waiting) {
        lists.faces.push() = {(uint32_t)count, line};
        return true;
    }
    addFace(lists, first, (uint32_t)count, line);
    lists.corners.count = first;
    return true;
}

// Reads the line at s, leaving s where its reading stopped. Only lines whose first field is
// v, vt, vn or f are records; any other line (a comment, g, o, s, usemtl, mtllib, l, p, an
// unknown key) is none.
static void readObjLine(const char*& s, uint64_t line, ObjLists& lists) {
    while (isBlank(*s)) s++;
    const char* key = s;
    while (!endsField(*s)) s++;
    const size_t length = (size_t)(s - key);
    bool record = true;
    if (length == 1 && key[0] == 'v') record = readRecord(s, 3, lists.positions, lists.scratch);
    else if (length == 2 && key[0] == 'v' && key[1] == 't') // "vt u" is a valid record, v 0
        record = readRecord(s, 1, lists.uv, lists.scratch);
    else if (length == 2 && key[0] == 'v' && key[1] == 'n') record = readRecord(s, 3, lists.normal, lists.scratch);
    else if (length == 1 && key[0] == 'f' && !readFace(s, line, lists)) lists.badFaces.add(line);
    if (!record) lists.badRecords.add(line);
}

// Reads the lines from s up to stop, which a line end just before it ends.
static void readObjLines(const char* s, const char* stop, ObjLists& lists) {
    uint64_t line = lists.lines;
    while (s < stop) {
        if (*s == '\n') { // an empty line: nothing to read
            line++;
            s++;
            continue;
        }
        readObjLine(s, ++line, lists);
        while (!endsLine(*s)) s++;
        // Old Mac files end lines with a lone CR; a CR just before the LF is one end with it.
        s += s[0] == '\r' && s[1] == '\n' ? 2 : 1;
    }
    lists.lines = line;
}

// "1 unreadable record at line 3" or "2 faces ..., the first at line 7"; "" for none.
static std::string skipNote(const ObjSkips& skips, const char* one, const char* many) {
    if (skips.count == 0) return "";
    if (skips.count == 1) return std::string("1 ") + one + " at line " + std::to_string(skips.first);
    return std::to_string(skips.count) + " " + many + ", the first at line " + std::to_string(skips.first);
}

// Reads the stream to its end into the lists; the block holds its first `kept` bytes
// already. The text passes through the block, whole lines at a time; a line that is cut off
// moves to the block's start and the next read goes on after it. The last lines get a line
// feed after them, so every scan of a line stops at a line end inside the block.
static void readObjText(std::istream& in, ObjLists& lists, std::vector<char>& block, size_t kept) {
    // A byte-order mark at the very start would make the first record's key unknown and
    // shift every later index.
    if (kept < 3) {
        in.read(block.data() + kept, (std::streamsize)(3 - kept));
        kept += (size_t)in.gcount();
    }
    if (kept >= 3 && std::memcmp(block.data(), "\xEF\xBB\xBF", 3) == 0) {
        std::memmove(block.data(), block.data() + 3, kept - 3);
        kept -= 3;
    }
    while (true) {
        in.read(block.data() + kept, (std::streamsize)(block.size() - 1 - kept));
        const size_t size = kept + (size_t)in.gcount();
        lists.blockEnd = block.data() + size;
        lists.atEnd = size < block.size() - 1;
        if (lists.atEnd) {
            block[size] = '\n';
            readObjLines(block.data(), block.data() + size, lists);
            return;
        }
        // The lines up to the last end that is surely whole: a CR at the very end of the
        // block may have its LF in the next read.
        size_t stop = size;
        while (stop > 0 && block[stop - 1] != '\n' && !(block[stop - 1] == '\r' && stop < size)) stop--;
        if (stop == 0) {
            resizeTo(block, 2 * block.size()); // a line longer than the block
            kept = size;
            continue;
        }
        readObjLines(block.data(), block.data() + stop, lists);
        kept = size - stop;
        std::memmove(block.data(), block.data() + stop, kept);
    }
}

// Reads the whole text into the mesh, once. Whether the stream can go back is tried once
// the first block is read, by going back to its start: where it can, the texture coordinates
// and normals further down may be counted (countAllRecords).
static void readObj(std::istream& in, ObjLists& lists, const std::string& path, size_t blockSize) {
    std::vector<char> block;
    resizeTo(block, std::max<size_t>(blockSize, 16));
    lists.in = &in;
    std::streampos start;
    size_t kept = 0;
    if (tellStream(in, start)) {
        in.read(block.data(), (std::streamsize)(block.size() - 1));
        kept = (size_t)in.gcount();
        lists.canGoBack = kept == block.size() - 1 && seekStream(in, start);
        if (lists.canGoBack) kept = 0;
    }
    readObjText(in, lists, block, kept);

    std::cout << "Optimizing indices " << path << std::endl;
    for (size_t f = 0, first = 0; f < lists.faces.size(); first += lists.faces[f++].count)
        addFace(lists, first, lists.faces[f].count, lists.faces[f].line);
}

// The mesh the lists built, in just the room it needs. What else they hold goes as soon as it
// can, so that the mesh adds to as little as it can: the faces that waited first, the records
// once the vertices are made from them.
static MeshData takeMesh(ObjLists& lists) {
    lists.corners = {};
    lists.faces = {};
    MeshData mesh;
    moveVertices(lists.table, mesh.values);
    lists.positions = {};
    lists.normal = {};
    lists.uv = {};
    reserveExactly(mesh.indices, lists.indices.size());
    lists.indices.drain([&](const uint32_t* first, size_t n) { mesh.indices.insert(mesh.indices.end(), first, first + n); });
    mesh.counts = {4, 3, 2};
    mesh.locations = {0, 2, 1};
    return mesh;
}

static void sayLoading(const std::string& path) { std::cout << "Loading object     " << path << std::endl; }

// The one line of an import that failed; the mesh is the empty one of the framework's layout.
static void failImport(const std::string& path, const std::string& reason, MeshData& mesh) {
    std::cout << "Failed to load object " << path << ": " << reason << std::endl;
    mesh = MeshData();
    mesh.counts = {4, 3, 2};
    mesh.locations = {0, 2, 1};
}

// importObj into mesh; false when the import failed (its line said).
static bool importObjStream(std::istream& in, const std::string& path, size_t block, MeshData& mesh) {
    sayLoading(path);
    // The stream reads to its end with nothing thrown, whatever it is set to throw on, except
    // what its buffer throws when it fails (a filter on corrupt data), which says why. Its
    // own setting is put back after; either may throw at once for the state it finds.
    const std::ios::iostate throwing = in.exceptions();
    try {
        in.exceptions(std::ios::badbit);
    } catch (...) {
    }
    std::string note, failure;
    try {
        ObjLists lists;
        readObj(in, lists, path, block);
        for (const std::string& part :
             {skipNote(lists.badRecords, "unreadable record", "unreadable records"),
              skipNote(lists.badFaces, "malformed face", "malformed faces"),
              skipNote(lists.unnamedFaces, "face naming a missing or unreadable record",
                       "faces naming a missing or unreadable record")})
            if (!part.empty()) note += (note.empty() ? "" : "; ") + part;
        mesh = takeMesh(lists);
    } catch (const NoRoom& noRoom) {
        failure = outOfMemory(noRoom.bytes);
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    } catch (const std::exception& error) {
        failure = std::string("the stream failed: ") + error.what();
    } catch (...) {
        failure = "the stream failed";
    }
    // One line at most: what was skipped is said only with the mesh it belongs to.
    if (!failure.empty()) failImport(path, failure, mesh);
    else if (!note.empty()) std::cout << "Skipped from " << path << ": " << note << std::endl;
    try {
        in.exceptions(throwing); // throws at once when the stream's state is one it throws on
    } catch (...) {
    }
    return failure.empty();
}

MeshData importObj(std::istream& in, const std::string& path, size_t block) {
    MeshData mesh;
    importObjStream(in, path, block, mesh);
    return mesh;
}

bool importObjFile(const std::string& path, MeshData& mesh) {
    errno = 0;
    std::ifstream file(path);
    int error = file.is_open() ? 0 : errno ? errno : ENOENT;
    std::error_code ignored;
    if (error == 0 && std::filesystem::is_directory(path, ignored)) error = EISDIR; // opens, yet cannot be read
    if (error == 0) return importObjStream(file, path, objTextBlock, mesh);
    sayLoading(path);
    failImport(path, std::strerror(error), mesh);
    return false;
}
