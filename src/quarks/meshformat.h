// The mesh formats as plain data, free of OpenGL: OBJ text in (parse and de-duplication)
// and ".qrk" bytes in and out. The quark's mesh operations upload what these return.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// A mesh as plain data: interleaved float vertices described by an attribute table, and
// triangles as vertex indices.
struct MeshData {
    std::vector<unsigned char> counts;    // components of each attribute, in table order
    std::vector<unsigned char> locations; // vertex-attribute location of each attribute
    std::vector<float> values;            // vertex after vertex, the sum of counts floats each
    std::vector<uint32_t> indices;        // three per triangle, counted from 0
};

// Floats per vertex: the sum of the table's component counts.
unsigned meshStride(const MeshData& mesh);

// ---- OBJ import ----

// One index field of a face corner: 1 for the empty field, else the decimal integer at its
// start (leading blanks skipped, the rest ignored). 0, never a valid index, when the field
// starts with no number or one beyond int.
int parseObjIndex(const std::string& field);

// Prints {Size: count, v0, v1, ...} as one line; {Size: count} when count is below 1.
void printFloats(const float* values, int count);

// Unique 9-float vertices of `corners` (9 floats per corner) in order of first appearance
// into data, and for each corner the position of its first equal vertex into ind. Equal
// means all nine compare equal as floats in the default mode: 0 equals -0, a NaN never
// matches, and a denormal is itself whatever rounding or flush-to-zero mode is set.
void dedupVertices(const std::vector<float>& corners, std::vector<float>& data, std::vector<uint32_t>& ind);

// Reads OBJ text and returns the framework's 9-float mesh (position at location 0,
// normal at 2, texture coordinates at 1). A UTF-8 byte-order mark at the very start is
// skipped, and LF, CR LF and a lone CR each end a line. Fields are separated by any run of
// blanks and tabs, and a line's first field says what it is: only v, vt, vn and f lines are
// records (a vt of one number has v = 0); every other line (comments, g, o, s, usemtl,
// unknown keys) is skipped silently. A face of n corners gives the n - 2 triangles
// (1, k, k + 1) in its corner order; a negative index counts back from the face's line
// (-1 the latest record of its kind). A v, vt or vn record that cannot be read keeps its
// number, and a face naming it, a missing position or nothing at all (counted back too
// far) is skipped whole. Numbers are read as strtod reads them in the C locale, whatever the
// program's locale. Prints "Loading object     <path>", "Optimizing indices <path>" and,
// when lines were skipped, one line saying how many of each kind and where the first was.
// Reads any stream to its end, once. A face naming a texture coordinate or normal beyond those
// read so far waits for the text's end, and every face after it too, unless no such record
// comes: where the rest of the text is in hand or its stream can go back to where it stood
// (a text longer than one block, 64 KiB, whose stream went back to its start), the records
// still to come are counted in a quick pass over the rest, and a face naming one beyond them
// all takes the values for none at once. A pipe, a decompressing filter, a buffer that cannot
// seek or throws when asked keeps such faces until its end. Nothing is thrown,
// whatever the stream is set to throw on: where memory runs out, or the stream's buffer
// throws while it is read, the mesh is empty and one line says why, with no word of what
// was skipped: "Failed to load object <path>: out of memory for N bytes" or "...: the stream
// failed: <its reason>". The mesh holds just the room its vertices and indices take. Lines
// are counted in 64 bits, and equal vertices are found through a hash keyed afresh in each
// process, so that the work follows the text's length on any input. `block` is the bytes read
// at a time (16 at least): the fuzz target reads through a small one, so that its short texts
// cross block ends as long files do.
constexpr size_t objTextBlock = (size_t)1 << 16;
MeshData importObj(std::istream& text, const std::string& path, size_t block = objTextBlock);

// importObj of the file at path into mesh; false when the import failed. A file that cannot
// be opened or read (missing, a folder, not readable) prints "Loading object     <path>" and
// "Failed to load object <path>: <the system's reason>", and mesh is the empty one, as
// where the import fails for memory or a failing stream.
bool importObjFile(const std::string& path, MeshData& mesh);

// ---- ".qrk" bytes ----

// The file image of a mesh: big-endian counts, table, float bit patterns and indices. A
// table without attributes stores no vertices. qrkSize is its size in bytes.
std::vector<unsigned char> encodeQrk(const MeshData& mesh);
size_t qrkSize(const MeshData& mesh);

// Decodes a ".qrk" file image into mesh. On a malformed image returns false, leaves mesh
// empty and says why in problem: too short for its counts, a component count outside 1 to
// 4, more indices than an int counts, or an index beyond the vertices.
bool decodeQrk(const std::vector<unsigned char>& bytes, MeshData& mesh, std::string& problem);
