// The mesh formats as plain data: ".qrk" images byte for byte, the OBJ parse and its
// de-duplication, and the answer to every kind of malformed input.
#include "crafted_vertices.h"
#include "fileutil.h"
#include "harness.h"
#include "meshformat.h"
#include "vertextable.h"
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using Bytes = std::vector<unsigned char>;

// ---- building file images by hand ----

static void be32(Bytes& b, uint32_t v) {
    // Most significant byte first, the order every word of a ".qrk" image uses.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back((unsigned char)(v >> shift));
}
// Copies the float's bits into the word without conversion, so -0, NaN payloads and denormals are
// written exactly as they are.
static void bef(Bytes& b, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    be32(b, bits);
}
// memcpy reads the bit pattern without casting the float's pointer.
static uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
static float floatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A ".qrk" image: vertex count, table, values, triangle count, indices.
static Bytes qrk(uint32_t nv, std::vector<std::pair<int, int>> table, std::vector<float> values, uint32_t nt,
                 std::vector<uint32_t> indices) {
    // The triangle count is passed separately from the indices, so the builder can make images
    // whose count disagrees with the index list or overflows.
    Bytes b;
    be32(b, nv);
    b.push_back((unsigned char)table.size());
    for (auto& entry : table) {
        b.push_back((unsigned char)entry.first);
        b.push_back((unsigned char)entry.second);
    }
    for (float v : values) bef(b, v);
    be32(b, nt);
    for (uint32_t i : indices) be32(b, i);
    return b;
}

// Pairs of component count and location: 4 at location 0, 3 at location 2 and 2 at location 1, the
// table the converter writes.
static const std::vector<std::pair<int, int>> frameworkTable = {{4, 0}, {3, 2}, {2, 1}};

// A MeshData in that layout, 9 floats a vertex, with the values and indices taken as given.
static MeshData frameworkMesh(std::vector<float> values, std::vector<uint32_t> indices) {
    MeshData mesh;
    mesh.counts = {4, 3, 2};
    mesh.locations = {0, 2, 1};
    mesh.values = values;
    mesh.indices = indices;
    return mesh;
}

// Three vertices of nine floats: position, w of 1, normal (0, 0, 1), and texture coordinates (0,
// 0), (1, 0) and (0, 1).
static const std::vector<float> triangle = {
    0, 0, 0, 1, 0, 0, 1, 0, 0,
    1, 0, 0, 1, 0, 0, 1, 1, 0,
    0, 1, 0, 1, 0, 0, 1, 0, 1,
};

// ============================================================================
// ".qrk" images
// ============================================================================

TEST(QrkEncode, OneTriangleIs135BytesInTheFileLayout) {
    Bytes b = encodeQrk(frameworkMesh(triangle, {0, 1, 2}));
    // 11 header bytes, 3 × 36 bytes of values, 4 bytes of triangle count and 3 × 4 bytes of
    // indices: 11 + 108 + 4 + 12 = 135.
    ASSERT_EQ(b.size(), 135u);
    // Vertex count 3 as four bytes, table size 3, then the pairs 4 0, 3 2 and 2 1.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 11), (Bytes{0, 0, 0, 3, 3, 4, 0, 3, 2, 2, 1}));
    // Vertex 1 starts 36 bytes after the header, and its value 3, the w, sits 12 bytes further in;
    // 0x3F800000 is 1.0f.
    EXPECT_EQ(Bytes(b.begin() + 11 + 36 + 12, b.begin() + 11 + 36 + 16), (Bytes{0x3F, 0x80, 0, 0}))
        << "vertex 1, value 3 (w = 1.0)";
    // From byte 119: triangle count 1, then indices 0, 1 and 2, four bytes each.
    EXPECT_EQ(Bytes(b.begin() + 119, b.end()), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));
    // The hand builder must agree with encodeQrk byte for byte, so it can stand in for encoder
    // output in the decode tests below.
    EXPECT_EQ(b, qrk(3, frameworkTable, triangle, 1, {0, 1, 2}));
}

TEST(QrkEncode, EmptyMeshIsTheFifteenBytes) {
    // Four zero bytes of vertex count, the same table and four zero bytes of triangle count: 11 +
    // 4 = 15.
    EXPECT_EQ(encodeQrk(frameworkMesh({}, {})), (Bytes{0, 0, 0, 0, 3, 4, 0, 3, 2, 2, 1, 0, 0, 0, 0}));
}

TEST(QrkEncode, NegativeOneIsBF800000) {
    Bytes b = encodeQrk(frameworkMesh({-1, 0, 0, 0, 0, 0, 0, 0, 0}, {}));
    // Only the sign bit separates -1.0f from 1.0f, so the first byte is 0xBF rather than 0x3F.
    EXPECT_EQ(Bytes(b.begin() + 11, b.begin() + 15), (Bytes{0xBF, 0x80, 0, 0}));
}

TEST(QrkDecode, ReadsTheTableValuesAndIndices) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<unsigned char> counts, locations;
        std::vector<float> values;
        std::vector<uint32_t> indices;
    };
    const std::vector<float> five = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // In "no attributes" the empty table gives zero floats a vertex, so four vertices need no
    // value bytes and indices up to 3 are accepted.
    const Case cases[] = {
        {"one triangle", qrk(3, frameworkTable, triangle, 1, {0, 1, 2}), {4, 3, 2}, {0, 2, 1}, triangle, {0, 1, 2}},
        {"empty mesh", qrk(0, frameworkTable, {}, 0, {}), {4, 3, 2}, {0, 2, 1}, {}, {}},
        {"two attributes, stride 5", qrk(2, {{2, 1}, {3, 2}}, five, 1, {1, 0, 1}), {2, 3}, {1, 2}, five, {1, 0, 1}},
        {"no attributes", qrk(4, {}, {}, 1, {3, 2, 1}), {}, {}, {}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        MeshData mesh;
        std::string problem;
        // problem receives the reason on failure and is printed with the failed assertion.
        ASSERT_TRUE(decodeQrk(c.file, mesh, problem)) << c.what << ": " << problem;
        EXPECT_EQ(mesh.counts, c.counts) << c.what;
        EXPECT_EQ(mesh.locations, c.locations) << c.what;
        EXPECT_EQ(mesh.values, c.values) << c.what;
        EXPECT_EQ(mesh.indices, c.indices) << c.what;
    }
    Bytes stride5 = qrk(2, {{2, 1}, {3, 2}}, five, 1, {1, 0, 1});
    // Two table entries make the header 4 + 1 + 2 × 2 = 9 bytes, so the first value, 1.0f, starts
    // at byte 9.
    EXPECT_EQ(Bytes(stride5.begin() + 9, stride5.begin() + 13), (Bytes{0x3F, 0x80, 0, 0})) << "values start at byte 9";
}

TEST(QrkDecode, BitPatternsOfLineEndBytesSurviveAFile) {
    // Values whose bytes are 0D 0A and 1A, which a text-mode stream would change.
    const std::vector<uint32_t> patterns = {0x0D0A0D0A, 0x1A1A1A1A, 0x0A0D1A00, 0x7FC00001 /* a NaN */};
    std::vector<float> values;
    // The nine values cycle through the four patterns. The indices 0, 0, 0 keep the image valid
    // with one triangle.
    for (int v = 0; v < 9; v++) values.push_back(floatOf(patterns[(size_t)v % patterns.size()]));
    Bytes image = encodeQrk(frameworkMesh(values, {0, 0, 0}));
    std::string path = writeTempFile("crlf.qrk", std::string(image.begin(), image.end()));
    MeshData back;
    std::string problem;
    ASSERT_TRUE(decodeQrk(readFileBytes(path.c_str(), false), back, problem)) << problem;
    ASSERT_EQ(back.values.size(), 9u);
    // Compared as bits, since the NaN would never equal itself as a float.
    for (size_t v = 0; v < 9; v++) EXPECT_EQ(bitsOf(back.values[v]), bitsOf(values[v])) << "value " << v;
}

TEST(QrkDecode, RefusesMalformedImagesSayingWhy) {
    Bytes good = qrk(3, frameworkTable, triangle, 1, {0, 1, 2});
    // cut(n) keeps the first n bytes of the 135-byte image. 8 ends inside the table, which runs to
    // byte 11; 100 ends inside the values; 119 ends just before the triangle count; and 134 drops
    // the last byte of the last index.
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + (long)n); };
    struct Case { const char* what; Bytes file; const char* problem; };
    // The two overflow cases multiply out past 32 bits: 32 value bytes × 0xFFFFFFFF vertices, and
    // 12 index bytes × 0x80000000 triangles. The second, taken mod 2^32, is 0, which would make
    // the missing indices look complete.
    const Case cases[] = {
        {"empty (or missing) file", {}, "empty or unreadable file"},
        {"shorter than the header", {0, 0, 0}, "file too short"},
        {"table cut", cut(8), "file too short"},
        {"vertex data cut", cut(100), "file too short"},
        {"triangle count missing", cut(11 + 108), "file too short"},
        {"last index one byte short", cut(134), "file too short"},
        {"vertex count whose data overflows 32 bits", qrk(0xFFFFFFFF, {{4, 0}, {4, 1}}, {}, 0, {}), "file too short"},
        {"triangle count whose indices overflow 32 bits", qrk(0, frameworkTable, {}, 0x80000000u, {}), "file too short"},
        {"component count 0", qrk(0, {{4, 0}, {0, 1}}, {}, 0, {}), "component count 0 outside 1 to 4"},
        {"component count 5", qrk(0, {{5, 0}}, {}, 0, {}), "component count 5 outside 1 to 4"},
        {"index beyond the vertices", qrk(3, frameworkTable, triangle, 1, {0, 1, 3}), "index 3 beyond the 3 vertices"},
        {"index into an empty mesh", qrk(0, frameworkTable, {}, 1, {0, 0, 0}), "index 0 beyond the 0 vertices"},
    };
    for (const Case& c : cases) {
        // The mesh starts full, so the emptiness check below shows that a refused image clears it
        // rather than leaving old or partly read data.
        MeshData mesh = frameworkMesh(triangle, {0, 1, 2});
        std::string problem;
        EXPECT_FALSE(decodeQrk(c.file, mesh, problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_TRUE(mesh.counts.empty() && mesh.values.empty() && mesh.indices.empty()) << c.what;
    }
}

TEST(QrkDecode, BytesAfterTheLastIndexAreIgnored) {
    Bytes file = qrk(3, frameworkTable, triangle, 1, {0, 1, 2});
    // One stray byte follows the last index. Decoding stops at the number of indices the count
    // calls for.
    file.push_back(0xEE);
    MeshData mesh;
    std::string problem;
    EXPECT_TRUE(decodeQrk(file, mesh, problem));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
}

// ============================================================================
// OBJ fields
// ============================================================================

TEST(ParseObjIndex, ReadsTheLeadingDecimalInteger) {
    struct Case { const char* field; int value; };
    // An empty field reads as 1, the first record. Leading blanks and a sign are allowed, reading
    // stops at the first non-digit ("3abc" gives 3, "0x10" gives 0), and "010" is read as decimal.
    const Case cases[] = {
        {"", 1}, {"7", 7}, {"  12", 12}, {"3abc", 3}, {"+4", 4}, {"-2", -2}, {"0", 0}, {"010", 10},
        {"2147483647", 2147483647}, {"0x10", 0},
        // no number, or one beyond int: 0, which no valid index is
        {"x", 0}, {" ", 0}, {"-", 0}, {"2147483648", 0}, {"-99999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseObjIndex(c.field), c.value) << "\"" << c.field << "\"";
}

TEST(PrintFloats, PrintsSizeAndValuesOnOneLine) {
    // 1234567 prints in six significant digits as 1.23457e+06. The first count values follow the
    // size, and a count of 0 prints the size alone.
    const float values[] = {1.0f, 2.5f, 3.0f, 1234567.0f};
    struct Case { int count; const char* line; };
    const Case cases[] = {{3, "{Size: 3, 1, 2.5, 3}"}, {1, "{Size: 1, 1}"}, {4, "{Size: 4, 1, 2.5, 3, 1.23457e+06}"},
                          {0, "{Size: 0}"}};
    for (const Case& c : cases) {
        CaptureStdout out;
        printFloats(values, c.count);
        EXPECT_EQ(out.text(), std::string(c.line) + "\n");
    }
}

// ============================================================================
// OBJ import
// ============================================================================

static MeshData import(const std::string& text, std::vector<std::string>* lines = nullptr) {
    // Runs importObj on the text under the name "m.obj", which every printed line carries. lines,
    // when given, receives all that was printed.
    CaptureStdout out;
    std::istringstream in(text);
    MeshData mesh = importObj(in, "m.obj");
    if (lines) *lines = out.lines();
    return mesh;
}

// Vertex v of a 9-float mesh.
static std::vector<float> vertex(const MeshData& mesh, size_t v) {
    // Vertex v's nine floats, starting at float 9 × v.
    return std::vector<float>(mesh.values.begin() + (long)(9 * v), mesh.values.begin() + (long)(9 * v + 9));
}

static const std::string squareObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

TEST(ImportObj, SquareOfTwoFacesGivesFourVerticesAndSixIndices) {
    std::vector<std::string> lines;
    MeshData mesh = import(squareObj, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Loading object     m.obj", "Optimizing indices m.obj"}));
    EXPECT_EQ(mesh.counts, (std::vector<unsigned char>{4, 3, 2}));
    EXPECT_EQ(mesh.locations, (std::vector<unsigned char>{0, 2, 1}));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(mesh.values.size(), 36u);
    // Vertex 2 is corner 3/3/1: position (1, 1, 0), w 1, normal (0, 0, 1) and texture coordinates
    // (1, 1).
    EXPECT_EQ(vertex(mesh, 2), (std::vector<float>{1, 1, 0, 1, 0, 0, 1, 1, 1}));
    // Four vertices give 11 + 4 × 36 + 4 + 6 × 4 = 183, the size the converter wrote in the GL
    // tests.
    EXPECT_EQ(encodeQrk(mesh).size(), 183u);
}

TEST(ImportObj, CornersTakeTheirValuesByIndex) {
    const std::string three = "v 1 2 3\nv 4 5 6\nv 7 8 9\n";
    struct Case { const char* what; std::string text; std::vector<float> first; size_t vertices; std::vector<uint32_t> indices; };
    // An empty part reads as index 1, so "2//3" takes the first texture coordinate when one exists
    // and (0, 0) when none does. A normal or texture index past its records takes the default
    // instead of skipping the face. w is 1 even when a fourth number is given.
    const Case cases[] = {
        {"2//3 with texture coordinates takes the first", three + "vt .5 .25\nvt 9 9\nvn 0 1 0\nvn 0 0 1\nvn 1 0 0\nf 2//3 1//3 3//3\n",
         {4, 5, 6, 1, 1, 0, 0, .5f, .25f}, 3, {0, 1, 2}},
        {"2//3 without texture coordinates takes (0, 0)", three + "vn 0 1 0\nvn 0 0 1\nvn 1 0 0\nf 2//3 1//3 3//3\n",
         {4, 5, 6, 1, 1, 0, 0, 0, 0}, 3, {0, 1, 2}},
        {"normal index beyond the normals takes (0, 0, -1)", three + "vt 1 1\nvn 1 0 0\nf 1/1/2 2/1/1 3/1/1\n",
         {1, 2, 3, 1, 0, 0, -1, 1, 1}, 3, {0, 1, 2}},
        {"texture index beyond takes (0, 0)", three + "vt 1 1\nvn 1 0 0\nf 1/2/1 2/1/1 3/1/1\n",
         {1, 2, 3, 1, 1, 0, 0, 0, 0}, 3, {0, 1, 2}},
        {"a fourth corner makes a second triangle (1, 3, 4)", three + "v 0 0 0\nf 1/1/1 2/2/2 3/3/3 4/4/4\n",
         {1, 2, 3, 1, 0, 0, -1, 0, 0}, 4, {0, 1, 2, 0, 2, 3}},
        {"equal indices share a vertex", three + "f 1 2 3\nf 3 2 1\n", {1, 2, 3, 1, 0, 0, -1, 0, 0}, 3, {0, 1, 2, 2, 1, 0}},
        {"equal values share a vertex", three + "v 1 2 3\nf 1 2 4\n", {1, 2, 3, 1, 0, 0, -1, 0, 0}, 2, {0, 1, 0}},
        {"0 and -0 are equal", "v 0 0 0\nv -0 0 0\nv 1 1 1\nf 1 2 3\n", {0, 0, 0, 1, 0, 0, -1, 0, 0}, 2, {0, 0, 1}},
        {"NaN never matches", "v nan 0 0\nv 1 1 1\nf 1 1 2\n", {NAN, 0, 0, 1, 0, 0, -1, 0, 0}, 3, {0, 1, 2}},
        {"a fourth position number still gives w = 1", "v 1 2 3 7\nf 1 1 1\n", {1, 2, 3, 1, 0, 0, -1, 0, 0}, 1, {0, 0, 0}},
        {"corners without slashes read like empty parts (index 1)", three + "vt 3 4\nvn 0 1 0\nf 1 2 3\n",
         {1, 2, 3, 1, 0, 1, 0, 3, 4}, 3, {0, 1, 2}},
        {"numbers in exponent form, trailing text, CR LF", "v 1e1 2.5x -3E-1\r\nf 1 1 1\r\n",
         {10, 2.5f, -0.3f, 1, 0, 0, -1, 0, 0}, 1, {0, 0, 0}},
        {"the CR of CR LF is no part of the line, not even of an empty last part", "v 1 2 3\r\nvn 0 0 1\r\nf 1// 1// 1//\r\n",
         {1, 2, 3, 1, 0, 0, 1, 0, 0}, 1, {0, 0, 0}},
        {"faces may come before their positions", "f 1 2 2\nv 1 2 3\nv 4 5 6\n", {1, 2, 3, 1, 0, 0, -1, 0, 0}, 2, {0, 1, 1}},
        {"no faces, no vertices", three, {}, 0, {}},
    };
    // Vertices are shared by value. In "equal values", position 4 repeats position 1, so face 1 2
    // 4 gives 0, 1, 0. "NaN never matches" repeats position 1 yet gets a new vertex, since NaN is
    // unequal to itself.
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(c.text, &lines);
        // Two lines means only the loading and optimizing lines were printed, with no skip note.
        EXPECT_EQ(lines.size(), 2u) << c.what << ": nothing skipped";
        ASSERT_EQ(mesh.values.size(), 9 * c.vertices) << c.what;
        EXPECT_EQ(mesh.indices, c.indices) << c.what;
        if (c.vertices == 0) continue;
        std::vector<float> first = vertex(mesh, 0);
        for (size_t k = 0; k < 9; k++) {
            // A NaN expectation is checked with isnan, since a float equality check never holds
            // for NaN.
            if (std::isnan(c.first[k])) EXPECT_TRUE(std::isnan(first[k])) << c.what << " value " << k;
            else EXPECT_FLOAT_EQ(first[k], c.first[k]) << c.what << " value " << k;
        }
    }
}

TEST(ImportObj, MalformedRecordsAreSkippedAndCounted) {
    // Three positions, a texture coordinate and a normal, then the line under test (line 6),
    // then a good face that names none of the places the line under test may take.
    const std::string before = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n", after = "f 1 2 3\n";
    // Three notes, one per kind: a record whose fields do not read, a face whose own text does not
    // read or names index 0, and a well-formed face that names a record it cannot use.
    const std::string record = "Skipped from m.obj: 1 unreadable record at line 6";
    const std::string face = "Skipped from m.obj: 1 malformed face at line 6";
    const std::string naming = "Skipped from m.obj: 1 face naming a missing or unreadable record at line 6";
    struct Case { const char* what; std::string line; std::string note; };
    const Case cases[] = {
        {"position with a missing field", "v 1 2", record},
        {"position field without a number", "v 1 x 3", record},
        {"texture coordinate with a missing field", "vt", record},
        {"normal with a missing field", "vn 1 2", record},
        {"face with two corners", "f 1 2", face},
        {"corner part that is no number", "f 1/x/1 2 3", face},
        {"a fourth corner that is no number", "f 1 2 3 x", face},
        {"position index 0", "f 0 1 2", face},
        {"texture index 0", "f 1/0/1 2 3", face},
        {"relative index -0", "f 1 2 -0", face},
        {"index beyond int", "f 1 2 99999999999", face},
        {"position index just beyond the positions", "f 1 2 4", naming},
        {"a fourth corner beyond the positions", "f 1 2 3 4", naming},
        {"relative position index before the first", "f -1 -2 -4", naming},
        {"relative normal index before the first", "f 1//-2 2 3", naming},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(before + c.line + "\n" + after, &lines);
        EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2})) << c.what;
        EXPECT_EQ(mesh.values.size(), 27u) << c.what;
        EXPECT_EQ(lines, (std::vector<std::string>{"Loading object     m.obj", "Optimizing indices m.obj", c.note})) << c.what;
    }
}

TEST(ImportObj, TheSkippedNoteSaysWhatWasSkippedByKind) {
    struct Case { const char* what; std::string text; std::string note; };
    // The note lists the kinds in a fixed order: records, malformed faces, then faces naming a bad
    // record. Each kind gets its count and a plural noun, with "the first at line N" when there
    // are more than one.
    const Case cases[] = {
        {"two unreadable records", "v 0 0 0\nv x\nvn 1\nv 1 0 0\n", "Skipped from m.obj: 2 unreadable records, the first at line 2"},
        {"two malformed faces", "v 0 0 0\nf 1 1\nf 1 1 1\nf 1 a 1\n", "Skipped from m.obj: 2 malformed faces, the first at line 2"},
        {"two faces naming missing positions", "v 0 0 0\nf 1 1 2\nf 1 1 1\nf 3 1 1\n",
         "Skipped from m.obj: 2 faces naming a missing or unreadable record, the first at line 2"},
        // The faces that name the bad record are well formed: they are not counted as
        // malformed, and the record's line comes first although the faces stand before it.
        {"all three kinds", "v 0 0 0\nf 1 1 2\nf 1\nv 1 x 1\nf 1 2 1\nvt\nf 1/2 1/2 1/2\n",
         "Skipped from m.obj: 2 unreadable records, the first at line 4; 1 malformed face at line 3; "
         "2 faces naming a missing or unreadable record, the first at line 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        import(c.text, &lines);
        EXPECT_EQ(lines, (std::vector<std::string>{"Loading object     m.obj", "Optimizing indices m.obj", c.note})) << c.what;
    }
}

// The mesh's corners in index order, each as its 9 floats.
static std::vector<std::vector<float>> corners(const MeshData& mesh) {
    // Each index expanded to its vertex, so meshes compare by what is drawn rather than by their
    // vertex numbering.
    std::vector<std::vector<float>> out;
    for (uint32_t index : mesh.indices) out.push_back(vertex(mesh, index));
    return out;
}

// A corner from its position, normal and texture coordinates (w is always 1).
static std::vector<float> corner(glm::vec3 p, glm::vec3 n, glm::vec2 t) { return {p.x, p.y, p.z, 1, n.x, n.y, n.z, t.x, t.y}; }

TEST(ImportObj, AnUnreadableRecordKeepsItsPlaceAndOnlyFacesNamingItAreSkipped) {
    const glm::vec3 noNormal(0, 0, -1), up(0, 0, 1), right(1, 0, 0);
    const glm::vec2 noUv(0, 0), half(0.5f, 0.5f), one(1, 1);
    const glm::vec3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), far(2, 2, 2);
    struct Case { const char* what; std::string text; std::vector<std::vector<float>> corners; std::string note; };
    const Case cases[] = {
        {"position 3 unreadable: faces after it keep positions 4 and 5",
         "v 0 0 0\nv 1 0 0\nv 1 x 0\nv 0 1 0\nv 2 2 2\n"
         "f 1 2 4\nf 1 3 4\nf 5 4 2\n",
         {corner(o, noNormal, noUv), corner(x, noNormal, noUv), corner(y, noNormal, noUv),
          corner(far, noNormal, noUv), corner(y, noNormal, noUv), corner(x, noNormal, noUv)},
         "Skipped from m.obj: 1 unreadable record at line 3; 1 face naming a missing or unreadable record at line 7"},
        {"texture coordinate 2 unreadable: 3 is still (1, 1)",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvt 0.25 x\nvt 1 1\n"
         "f 1/1 2/3 3/1\nf 1/2 2/2 3/2\nf 3/3 2/1 1/3\n",
         {corner(o, noNormal, half), corner(x, noNormal, one), corner(y, noNormal, half),
          corner(y, noNormal, one), corner(x, noNormal, half), corner(o, noNormal, one)},
         "Skipped from m.obj: 1 unreadable record at line 5; 1 face naming a missing or unreadable record at line 8"},
        {"normal 2 unreadable: 3 is still (1, 0, 0)",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 1\nvn 1 0 0\n"
         "f 1//3 2//3 3//1\nf 1//1 2//1 3//2\n",
         {corner(o, right, noUv), corner(x, right, noUv), corner(y, up, noUv)},
         "Skipped from m.obj: 1 unreadable record at line 5; 1 face naming a missing or unreadable record at line 8"},
        {"an absent part names record 1, so an unreadable first normal skips the face",
         "v 0 0 0\nvn x\nf 1 1 1\nf 1//2 1//2 1//2\n",
         {corner(o, noNormal, noUv), corner(o, noNormal, noUv), corner(o, noNormal, noUv)},
         "Skipped from m.obj: 1 unreadable record at line 2; 1 face naming a missing or unreadable record at line 3"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(c.text, &lines);
        // In the last case, "f 1 1 1" has empty normal parts, read as normal 1, the unreadable
        // one, so that face is skipped. "f 1//2" names normal 2, past the one record, and takes
        // the default; its empty texture part names record 1 of none.
        EXPECT_EQ(corners(mesh), c.corners) << c.what;
        EXPECT_EQ(lines, (std::vector<std::string>{"Loading object     m.obj", "Optimizing indices m.obj", c.note}))
            << c.what;
    }
}

TEST(ImportObj, FieldsAreSeparatedByAnyRunOfBlanksAndTabs) {
    // Position (1, 2, 3), w 1, and the defaults: normal (0, 0, -1) and texture coordinates (0, 0).
    const std::vector<float> v123 = {1, 2, 3, 1, 0, 0, -1, 0, 0};
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"two blanks in a row", "v  1 2 3\nf 1 1 1\n"},
        {"leading blanks", "   v 1 2 3\n f 1 1 1\n"},
        {"tabs, also after the key", "v\t1\t2\t3\nf\t1\t1\t1\n"},
        {"blanks and tabs mixed, trailing ones too", "v \t 1  \t2   3 \t\nf 1   1\t\t1  \n"},
        {"two blanks between corners", "v 1 2 3\nf 1  1  1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(c.text, &lines);
        EXPECT_EQ(lines.size(), 2u) << c.what << ": nothing skipped";
        EXPECT_EQ(mesh.values, v123) << c.what;
        EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 0, 0})) << c.what;
    }
}

// text with its k-th '\n' replaced by ends[k % ends.size()].
static std::string withLineEnds(const std::string& text, const std::vector<std::string>& ends) {
    // k counts the newlines met, so the ends are used in turn and repeat: with three ends, the
    // fourth newline takes the first again.
    std::string out;
    size_t k = 0;
    for (char c : text) {
        if (c == '\n') out += ends[k++ % ends.size()];
        else out += c;
    }
    return out;
}

TEST(ImportObj, ALoneCrEndsALineAsLfAndCrLfDo) {
    // Blank and skipped lines, so that the note's line numbers show every line end counted
    // once: a CR LF is one, a CR before a CR LF two.
    const std::string skips = "v 0 0 0\n\nv x\nf 1 1 1\n\nf 1 1\nf 1 1 2\n";
    const std::string note = "Skipped from m.obj: 1 unreadable record at line 3; 1 malformed face at line 6; "
                             "1 face naming a missing or unreadable record at line 7";
    MeshData square = import(squareObj), skipped = import(skips);
    struct Case { const char* what; std::vector<std::string> ends; };
    const Case cases[] = {
        {"LF", {"\n"}},
        {"CR LF", {"\r\n"}},
        {"CR", {"\r"}},
        {"all three in turn", {"\r", "\r\n", "\n"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(withLineEnds(squareObj, c.ends), &lines);
        EXPECT_EQ(lines.size(), 2u) << c.what << ": nothing skipped";
        EXPECT_EQ(mesh.values, square.values) << c.what;
        EXPECT_EQ(mesh.indices, square.indices) << c.what;
        std::string last = withLineEnds(squareObj, c.ends);
        // Strips every trailing CR and LF, so the last face has no line end at all.
        last.erase(last.find_last_not_of("\r\n") + 1);
        mesh = import(last);
        EXPECT_EQ(mesh.indices, square.indices) << c.what << ", no end after the last line";
        mesh = import(withLineEnds(skips, c.ends), &lines);
        EXPECT_EQ(lines, (std::vector<std::string>{"Loading object     m.obj", "Optimizing indices m.obj", note})) << c.what;
        EXPECT_EQ(mesh.values, skipped.values) << c.what;
        EXPECT_EQ(mesh.indices, skipped.indices) << c.what;
    }
}

TEST(ImportObj, ALeadingByteOrderMarkIsNoPartOfTheFirstRecord) {
    const std::string bom = "\xEF\xBB\xBF";
    MeshData square = import(squareObj);
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"LF", bom + squareObj},
        {"CR LF", bom + withLineEnds(squareObj, {"\r\n"})},
        {"CR", bom + withLineEnds(squareObj, {"\r"})},
        {"before a comment", bom + "# square\n" + squareObj},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(c.text, &lines);
        EXPECT_EQ(lines.size(), 2u) << c.what << ": nothing skipped";
        EXPECT_EQ(mesh.values, square.values) << c.what;
        EXPECT_EQ(mesh.indices, square.indices) << c.what;
    }
    // Only at the very start: later the mark makes the line's first field no record key.
    MeshData mesh = import("v 0 0 0\n" + bom + "v 9 9 9\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The marked line is not read as a position. Positions 1 to 3 are therefore (0, 0, 0), (1, 0,
    // 0) and (0, 1, 0), and (9, 9, 9) appears nowhere.
    EXPECT_EQ(corners(mesh), (std::vector<std::vector<float>>{{0, 0, 0, 1, 0, 0, -1, 0, 0}, {1, 0, 0, 1, 0, 0, -1, 0, 0},
                                                              {0, 1, 0, 1, 0, 0, -1, 0, 0}}));
}

TEST(ImportObj, ATextureCoordinateOfOneNumberHasVZero) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string unreadable = "Skipped from m.obj: 1 unreadable record at line 4; "
                                   "1 face naming a missing or unreadable record at line 5";
    struct Case { const char* what; std::string line; std::vector<float> uv; std::string note; };
    // A texture coordinate with one number takes 0 as its second. A third field is ignored
    // whatever it holds, but a missing first number or an unreadable second makes the record
    // unreadable.
    const Case cases[] = {
        {"one number", "vt 0.5", {0.5f, 0}, ""},
        {"one number and trailing blanks", "vt 0.5 \t", {0.5f, 0}, ""},
        {"two numbers", "vt 0.5 0.25", {0.5f, 0.25f}, ""},
        {"a third number is ignored", "vt 0.5 0.25 0.75", {0.5f, 0.25f}, ""},
        {"so is a third field without a number", "vt 0.5 0.25 w", {0.5f, 0.25f}, ""},
        {"no number at all", "vt", {}, unreadable},
        {"a first field without a number", "vt u", {}, unreadable},
        {"a second field without a number", "vt 0.5 v", {}, unreadable},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(tri + c.line + "\nf 1/1 2/1 3/1\n", &lines);
        std::vector<std::string> want = {"Loading object     m.obj", "Optimizing indices m.obj"};
        // Readable cases print no note, only the two usual lines.
        if (!c.note.empty()) want.push_back(c.note);
        EXPECT_EQ(lines, want) << c.what;
        std::vector<std::vector<float>> got;
        if (!c.uv.empty()) {
            const glm::vec3 noNormal(0, 0, -1);
            const glm::vec2 uv(c.uv[0], c.uv[1]);
            got = {corner({0, 0, 0}, noNormal, uv), corner({1, 0, 0}, noNormal, uv), corner({0, 1, 0}, noNormal, uv)};
        }
        // got stays empty for the unreadable cases, since their only face is skipped and leaves no
        // corners.
        EXPECT_EQ(corners(mesh), got) << c.what;
    }
}

// A room as a modelling tool writes it: numbers aligned in columns by runs of blanks, one
// object indented with tabs, object and material lines between the records.
static const std::string alignedRoom =
    "# Room with a ceiling light, columns aligned\n"
    "mtllib room.mtl\n"
    "o floor\n"
    "v   552.8   0.0     0.0\n"
    "v     0.0   0.0     0.0\n"
    "v     0.0   0.0   559.2\n"
    "v   549.6   0.0   559.2\n"
    "o ceiling\n"
    "v   556.0 548.8     0.0\n"
    "v   556.0 548.8   559.2\n"
    "v     0.0 548.8   559.2\n"
    "v     0.0 548.8     0.0\n"
    "o light\n"
    "\tv\t343.0\t548.7\t227.0\n"
    "\tv\t343.0\t548.7\t332.0\n"
    "\tv\t213.0\t548.7\t332.0\n"
    "\tv\t213.0\t548.7\t227.0\n"
    "vn  0.0   1.0   0.0\n"
    "vn  0.0  -1.0   0.0\n"
    "vn  0.0   0.0  -1.0\n"
    "vt  0.0  0.0\n"
    "vt  1.0  0.0\n"
    "vt  1.0  1.0\n"
    "vt  0.0  1.0\n"
    "usemtl white\n"
    "s off\n"
    "f  1//1   2//1   3//1\n"
    "f  1//1   3//1   4//1\n"
    "f  5//2   6//2   7//2\n"
    "f  5//2   7//2   8//2\n"
    "f  4//3   3//3   7//3\n"
    "f  4//3   7//3   6//3\n"
    "usemtl light\n"
    "f\t9/1/2\t10/2/2\t11/3/2\n"
    "f\t9/1/2\t11/3/2\t12/4/2\n";

TEST(ImportObj, AnAlignedSceneImportsWhole) {
    std::vector<std::string> lines;
    MeshData mesh = import(alignedRoom, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Loading object     m.obj", "Optimizing indices m.obj"}));
    // Each wall's faces use their own normal, so the back wall's corners repeat floor and ceiling
    // positions with normal (0, 0, -1) and become new vertices 8 to 11. Faces with an empty
    // texture part read texture 1, which here is (0, 0), the same as the default.
    const glm::vec3 up(0, 1, 0), down(0, -1, 0), back(0, 0, -1);
    const glm::vec2 none(0, 0);
    // The sixteen vertices in order of first use, worked out from the file by hand.
    const std::vector<std::vector<float>> want = {
        corner({552.8f, 0, 0}, up, none), corner({0, 0, 0}, up, none), corner({0, 0, 559.2f}, up, none),
        corner({549.6f, 0, 559.2f}, up, none),
        corner({556, 548.8f, 0}, down, none), corner({556, 548.8f, 559.2f}, down, none),
        corner({0, 548.8f, 559.2f}, down, none), corner({0, 548.8f, 0}, down, none),
        corner({549.6f, 0, 559.2f}, back, none), corner({0, 0, 559.2f}, back, none),
        corner({0, 548.8f, 559.2f}, back, none), corner({556, 548.8f, 559.2f}, back, none),
        corner({343, 548.7f, 227}, down, {0, 0}), corner({343, 548.7f, 332}, down, {1, 0}),
        corner({213, 548.7f, 332}, down, {1, 1}), corner({213, 548.7f, 227}, down, {0, 1}),
    };
    ASSERT_EQ(mesh.values.size(), 9 * want.size());
    for (size_t v = 0; v < want.size(); v++) EXPECT_EQ(vertex(mesh, v), want[v]) << "vertex " << v;
    // Each quad's faces are (a, b, c) and (a, c, d) over four new vertices, so each group of six
    // indices is n, n+1, n+2, n, n+2, n+3 for n = 0, 4, 8 and 12.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11,
                                                   12, 13, 14, 12, 14, 15}));

    // With every run of white space made one blank, the file reads the same.
    std::string single;
    // Drops blanks and tabs at the start of a line, turns every other run of them into one blank,
    // and keeps all other characters, line ends included.
    for (size_t i = 0; i < alignedRoom.size(); i++) {
        bool blank = alignedRoom[i] == ' ' || alignedRoom[i] == '\t';
        bool lineStart = single.empty() || single.back() == '\n';
        if (!blank) single += alignedRoom[i];
        else if (!lineStart && single.back() != ' ') single += ' ';
    }
    // Confirms that the collapsed text has no two blanks in a row, so the comparison below tests
    // single separators only.
    ASSERT_EQ(single.find("  "), std::string::npos);
    MeshData plain = import(single);
    EXPECT_EQ(plain.values, mesh.values);
    EXPECT_EQ(plain.indices, mesh.indices);
}

TEST(ImportObj, CommentsAreNoRecordsAndTheNoteCountsAllSkips) {
    std::vector<std::string> lines;
    MeshData mesh = import("# list of faces\n  #\tv 9 9 9\nv 0 0 0\nf 1 1 9\nv 1 1 1\nvt x y\nf 1/2 1/2 2/2\n", &lines);
    ASSERT_EQ(mesh.values.size(), 18u);
    EXPECT_EQ(vertex(mesh, 0), (std::vector<float>{0, 0, 0, 1, 0, 0, -1, 0, 0})) << "the comments gave no position";
    // The face's first two corners are one vertex, so its indices are 0, 0, 1 over 18 floats.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 0, 1}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Skipped from m.obj: 1 unreadable record at line 6; 1 face naming a missing or unreadable record at line 4");
}

TEST(ImportObj, OnlyLinesWhoseFirstFieldIsARecordKeyAreRecords) {
    // Three positions, a texture coordinate and a normal, the line under test, four more
    // positions and one more of each other kind, then a face of the latter ones: positions
    // 5, 6 and 7 are (6, 5, 5), (5, 6, 5) and (7, 7, 7) whatever the line holds.
    const std::string before = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0\nvn 0 0 1\n";
    const std::string after = "v 5 5 5\nv 6 5 5\nv 5 6 5\nv 7 7 7\nvt 0.75 1\nvn 1 0 0\nf 5/2/2 6/2/2 7/1/1\n";
    // If the line under test were read as a position, positions 5 to 7 would shift by one, and as
    // a texture coordinate or normal, the second of that kind would change. Either way these
    // corners would differ.
    const std::vector<std::vector<float>> want = {
        {6, 5, 5, 1, 1, 0, 0, 0.75f, 1}, {5, 6, 5, 1, 1, 0, 0, 0.75f, 1}, {7, 7, 7, 1, 0, 0, 1, 0.25f, 0}};
    // Keys match as whole first fields and are case-sensitive. "V", "v#1", "vp", "#v" and "xx" are
    // none of v, vt, vn or f, and "g f 1 2 3" is not a face although one of its fields is f.
    const char* lines[] = {
        "g nav bar", "usemtl rev 2", "o mesh_vt a", "s 1", "mtllib wood vn.mtl", "l 1 2", "p 1",
        "g f 1 2 3", "vp 0.5 0.5", "xx 1 2 3 v ", "# v 1 2 3", "#v 1 2 3", "v#1 2 3", "", "   \t", "V 1 2 3",
    };
    for (const char* line : lines) {
        std::vector<std::string> printed;
        MeshData mesh = import(before + line + "\n" + after, &printed);
        EXPECT_EQ(printed.size(), 2u) << "\"" << line << "\": nothing skipped";
        EXPECT_EQ(corners(mesh), want) << "\"" << line << "\"";
    }
}

// The area of the mesh's triangles, each taken from its three corners' positions.
static float area(const MeshData& mesh) {
    // Half the length of the cross product of two edges is a triangle's area. The loop ignores an
    // incomplete last group of indices.
    float sum = 0;
    for (size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
        std::vector<float> a = vertex(mesh, mesh.indices[i]), b = vertex(mesh, mesh.indices[i + 1]),
                           c = vertex(mesh, mesh.indices[i + 2]);
        glm::vec3 ab(b[0] - a[0], b[1] - a[1], b[2] - a[2]), ac(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
        sum += glm::length(glm::cross(ab, ac)) / 2;
    }
    return sum;
}

TEST(ImportObj, APolygonIsAFanOfTrianglesInItsCornerOrder) {
    const glm::vec3 none(0, 0, -1);
    const glm::vec2 noUv(0, 0);
    auto at = [&](float x, float y) { return corner({x, y, 0}, none, noUv); };
    // The pentagon (0, 0) (2, 0) (3, 2) (1, 3) (-1, 2) has the area 8 (by the shoelace sum
    // 0 + 4 + 7 + 5 + 0 = 16); its fan is the triangles of area 2, 3.5 and 2.5.
    const std::string five = "v 0 0 0\nv 2 0 0\nv 3 2 0\nv 1 3 0\nv -1 2 0\n";
    struct Case { const char* what; std::string text; std::vector<std::vector<float>> corners; float area; };
    // A polygon of k corners becomes k - 2 triangles, all sharing its first corner: (1, 2, 3), (1,
    // 3, 4) and (1, 4, 5) for five corners.
    const Case cases[] = {
        {"a square: (1, 2, 3) and (1, 3, 4)", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n",
         {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)}, 1},
        {"a convex pentagon", five + "f 1 2 3 4 5\n",
         {at(0, 0), at(2, 0), at(3, 2), at(0, 0), at(3, 2), at(1, 3), at(0, 0), at(1, 3), at(-1, 2)}, 8},
        {"the same pentagon from another first corner", five + "f 3 4 5 1 2\n",
         {at(3, 2), at(1, 3), at(-1, 2), at(3, 2), at(-1, 2), at(0, 0), at(3, 2), at(0, 0), at(2, 0)}, 8},
        {"a square and a triangle in one file", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 4 3 2\n",
         {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1), at(0, 1), at(1, 1), at(1, 0)}, 1.5f},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        MeshData mesh = import(c.text, &lines);
        EXPECT_EQ(lines.size(), 2u) << c.what << ": nothing skipped";
        EXPECT_EQ(corners(mesh), c.corners) << c.what;
        EXPECT_FLOAT_EQ(area(mesh), c.area) << c.what;
        std::vector<unsigned char> qrk = encodeQrk(mesh);
        // The triangle count follows the 11 header bytes and 4 bytes per value. Every count here
        // is under 256, so only its last byte is nonzero.
        size_t at = 11 + 4 * mesh.values.size();
        ASSERT_GE(qrk.size(), at + 4) << c.what;
        EXPECT_EQ(std::vector<unsigned char>(qrk.begin() + (long)at, qrk.begin() + (long)at + 4),
                  (std::vector<unsigned char>{0, 0, 0, (unsigned char)(c.corners.size() / 3)}))
            << c.what << ": the triangle count";
    }
    // A square face with texture coordinates and a normal is the square of two faces.
    MeshData quad = import("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                           "f 1/1/1 2/2/1 3/3/1 4/4/1\n");
    MeshData square = import(squareObj);
    // The square face with texture coordinates and a normal must import to the same values and
    // indices as squareObj's two triangles.
    EXPECT_EQ(quad.values, square.values);
    EXPECT_EQ(quad.indices, square.indices);
}

TEST(ImportObj, RelativeIndicesGiveTheTrianglesOfTheirAbsoluteTwin) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string all = tri + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    const std::string more = "v 2 2 2\nv 3 2 2\nv 2 3 2\nvn 1 0 0\n";
    struct Case { const char* what; std::string relative, absolute; };
    // A relative index -k is the k-th last record of its kind read before the face's line.
    // Unreadable records keep their place in that count.
    const Case cases[] = {
        {"positions", tri + "f -3 -2 -1\n", tri + "f 1 2 3\n"},
        {"every kind", all + "f -3/-3/-1 -2/-2/-1 -1/-1/-1\n", all + "f 1/1/1 2/2/1 3/3/1\n"},
        {"counted from each face's own line", all + "f -1/-1/-1 -2/-2/-1 -3/-3/-1\n" + more + "f -3//-1 -2//-1 -1//-2\n",
         all + "f 3/3/1 2/2/1 1/1/1\n" + more + "f 4//2 5//2 6//1\n"},
        {"mixed with absolute ones in one face", tri + "f 1 -2 -1\n", tri + "f 1 2 3\n"},
        {"a polygon", tri + "v 1 1 0\nf -4 -3 -1 -2\n", tri + "v 1 1 0\nf 1 2 4 3\n"},
        {"an unreadable record keeps its place in the count", "v 0 0 0\nv x\n" + tri + "f -5 -2 -1\nf -4 -3 -2\n",
         "v 0 0 0\nv x\n" + tri + "f 1 4 5\nf 2 3 4\n"},
    };
    // In "counted from each face's own line", the second face comes after three more positions and
    // one more normal. Positions -3, -2 and -1 are 4, 5 and 6, and normals -1 and -2 are 2 and 1.
    // In the last case, -4 on the second face is position 2, the unreadable one, so both files
    // skip that face alike.
    for (const Case& c : cases) {
        std::vector<std::string> lines, twinLines;
        MeshData relative = import(c.relative, &lines), absolute = import(c.absolute, &twinLines);
        // Equal printed lines mean the relative file skips exactly what its twin skips.
        EXPECT_EQ(lines, twinLines) << c.what;
        // A non-empty index list keeps a case from passing when both files lose every face.
        EXPECT_FALSE(relative.indices.empty()) << c.what;
        EXPECT_EQ(relative.values, absolute.values) << c.what;
        EXPECT_EQ(relative.indices, absolute.indices) << c.what;
    }
    // The second face of "counted from each face's own line", worked out by hand.
    MeshData mesh = import(all + "f -1/-1/-1 -2/-2/-1 -3/-3/-1\n" + more + "f -3//-1 -2//-1 -1//-2\n");
    std::vector<std::vector<float>> got = corners(mesh);
    ASSERT_EQ(got.size(), 6u);
    // The texture parts are empty and read texture 1, which is (0, 0).
    EXPECT_EQ(std::vector<std::vector<float>>(got.begin() + 3, got.end()),
              (std::vector<std::vector<float>>{{2, 2, 2, 1, 1, 0, 0, 0, 0}, {3, 2, 2, 1, 1, 0, 0, 0, 0},
                                               {2, 3, 2, 1, 0, 0, 1, 0, 0}}));
}

TEST(DedupVertices, MatchesTheFirstEqualVertexOfALinearSearch) {
    // Values drawn from a small pool so that many vertices repeat, with 0, -0 and NaN.
    const float pool[] = {0.0f, -0.0f, 1.0f, NAN, 2.5f};
    std::mt19937 random(7);
    std::vector<float> corners;
    // The first of each 9 values is drawn from all five pool entries and the rest only from 0, -0
    // and 1. So NaN appears only in the first value, and many vertices repeat.
    for (int i = 0; i < 9 * 3000; i++) corners.push_back(pool[random() % (i % 9 == 0 ? 5 : 3)]);

    std::vector<float> data, expectData;
    std::vector<uint32_t> ind, expectInd;
    dedupVertices(corners, data, ind);
    // The reference scans the kept vertices in order for the first whose nine values all compare
    // equal with ==, so 0 matches -0 and a vertex holding NaN never matches. A corner with no
    // match is appended.
    for (size_t at = 0; at < corners.size(); at += 9) {
        size_t found = expectData.size() / 9;
        for (size_t v = 0; v < expectData.size() / 9 && found == expectData.size() / 9; v++) {
            bool equal = true;
            for (int k = 0; k < 9; k++) equal = equal && expectData[9 * v + k] == corners[at + k];
            if (equal) found = v;
        }
        if (found == expectData.size() / 9) expectData.insert(expectData.end(), &corners[at], &corners[at] + 9);
        expectInd.push_back((uint32_t)found);
    }
    EXPECT_EQ(ind, expectInd);
    ASSERT_EQ(data.size(), expectData.size());
    // A bit comparison shows that each kept vertex is the first one met, with its -0 or 0 as it
    // came, not a later equal one.
    EXPECT_EQ(std::memcmp(data.data(), expectData.data(), data.size() * 4), 0) << "the same floats, bit for bit";
}

TEST(DedupVertices, ManyVerticesKeepTheirFirstPlaces) {
    // 50,000 distinct vertices met in random order, twice each on average, with 0 or
    // -0 in one value: far more than the table of equal vertices is first made for.
    const size_t distinct = 50000;
    std::mt19937 random(11);
    std::vector<float> corners, expectData;
    std::vector<uint32_t> expectInd;
    std::vector<long> place(distinct, -1);
    // Each draw picks an id. Its values depend only on the id, except value 4, which is 0 or -0 at
    // random, so all vertices of one id compare equal.
    for (size_t i = 0; i < 2 * distinct; i++) {
        size_t id = random() % distinct;
        const float zero = random() % 2 ? 0.0f : -0.0f;
        const float v[9] = {(float)id, (float)(id % 7), -(float)(id / 7), 1, zero, 0, 1, 0.5f, (float)(id % 3)};
        corners.insert(corners.end(), v, v + 9);
        // The first draw of an id fixes its place and the bits stored for it.
        if (place[id] < 0) {
            place[id] = (long)(expectData.size() / 9);
            expectData.insert(expectData.end(), v, v + 9); // the first one met, -0 or 0
        }
        expectInd.push_back((uint32_t)place[id]);
    }
    std::vector<float> data;
    std::vector<uint32_t> ind;
    dedupVertices(corners, data, ind);
    EXPECT_EQ(ind, expectInd);
    ASSERT_EQ(data.size(), expectData.size());
    EXPECT_EQ(std::memcmp(data.data(), expectData.data(), data.size() * 4), 0) << "the same floats, bit for bit";
}

// The vertex table's work, in slots looked at, where every vertex of a family is met twice:
// all n first, then all again, the second time under a source of its own. Each must be found
// where it was first placed.
using VertexFamily = void (*)(uint32_t, float*);
// Adds all n vertices, then all of them again with pass 1 in the source's second field, and
// requires each to land at its own number i. A wrong place fails the test and returns UINT64_MAX,
// which also fails any bound on slots per corner.
static uint64_t tableWork(VertexFamily vertex, uint32_t n) {
    // A vertex's source is its number in the family, in a.
    auto values = [](const void* family, const vornak::mesh::VertexSource& source, float* out) {
        (*(const VertexFamily*)family)(source.a, out);
    };
    // The table is given the lambda and a pointer to the family function. The lambda turns that
    // pointer back into the function to refill a vertex's values from its source.
    vornak::mesh::VertexTable table(values, &vertex);
    for (int pass = 0; pass < 2; pass++)
        for (uint32_t i = 0; i < n; i++) {
            float v[9];
            vertex(i, v);
            bool shareable;
            // shareable must come back true for every vertex of these families.
            const uint32_t place = table.add(v, {i, (uint32_t)pass, 0}, shareable);
            EXPECT_TRUE(shareable);
            if (place != i) {
                ADD_FAILURE() << "vertex " << i << " found at " << place << " in pass " << pass;
                return UINT64_MAX;
            }
        }
    // probes is the count of slots the table looked at over all 2n adds.
    return table.probes;
}

// A file can hold vertices made to share one hash, as with a hash that adds the fields' bit
// patterns times fixed keys: met in a table keyed that way, each new one is compared with
// every one before it. Whatever the keys, the table does the work for them that it does for
// ordinary values, a few slots a corner.
TEST(DedupVertices, VerticesCraftedAgainstAFixedHashCostWhatOrdinaryOnesCost) {
    // 16384 members give 32768 adds. At 4 slots each, that allows 131072 slots, while comparing
    // each new crafted vertex with all those before it would take about 16384² / 2 ≈ 134 million.
    const uint32_t n = 16384;
    // Crafted indeed: under the keys they were found for, every member's sum is the first's.
    auto linearSum = [](const float* v) {
        // Adds each value's bit pattern times its key into a 64-bit sum.
        uint64_t sum = 0;
        for (int k = 0; k < 9; k++) {
            uint32_t bits;
            std::memcpy(&bits, &v[k], 4);
            sum += bits * linearHashKeys[k];
        }
        return sum;
    };
    float first[9], member[9];
    craftedVertex(0, first);
    // Every member must give member 0's sum, checked before the table runs, so the family does
    // share one hash under those keys.
    for (uint32_t i = 1; i < n; i++) {
        craftedVertex(i, member);
        ASSERT_EQ(linearSum(member), linearSum(first)) << "member " << i;
    }

    const uint64_t crafted = tableWork(craftedVertex, n), ordinary = tableWork(ordinaryVertex, n);
    const double corners = 2.0 * n;
    // Both families must stay within the same 4 slots per corner.
    EXPECT_LE(crafted / corners, 4.0) << "slots a corner for the crafted vertices";
    EXPECT_LE(ordinary / corners, 4.0) << "slots a corner for ordinary values";
}

// ---- the program's own floating-point mode ----

namespace {
// A floating-point mode a program may set, on for the life of the object.
struct FloatMode {
    const char* what;
    // on sets the mode and off restores the default; the test calls them in that order around its
    // work.
    void (*on)();
    void (*off)();
    bool (*holds)(); // the mode is seen at work
};

#if defined(__SSE__)
// Flush-to-zero and denormals-are-zero, as games and audio code set them (MXCSR bits 15 and 6).
const unsigned flushBits = 0x8040;
#endif

const FloatMode floatModes[] = {
    {"rounding downward", [] { std::fesetround(FE_DOWNWARD); }, [] { std::fesetround(FE_TONEAREST); },
     [] {
         // Rounding to nearest gives +0 for -0 + 0, and rounding downward gives -0. volatile keeps
         // the sum from being folded at compile time under the default rounding.
         volatile float zero = -0.0f, sum = zero + 0.0f;
         return std::signbit(sum);
     }},
#if defined(__SSE__)
    {"flush-to-zero and denormals-are-zero", [] { _mm_setcsr(_mm_getcsr() | flushBits); },
     [] { _mm_setcsr(_mm_getcsr() & ~flushBits); },
     [] {
         // floatOf(1) is the smallest positive denormal. With denormals read as zero it compares
         // equal to 0 and the product is 0, so both checks hold only while the mode is on.
         volatile float tiny = floatOf(1), product = tiny * 1.0f;
         return product == 0.0f && tiny == 0.0f;
     }},
#endif
};
} // namespace

// Vertices that are equal as floats are one vertex, and vertices that are not stay apart,
// whatever rounding or denormal mode the program has set: -0 and 0 are shared rounding
// downward, and denormals (all 0 under flush-to-zero, yet each its own value in the file)
// keep their places and cost the table a few slots each, as ordinary values do.
TEST(DedupVertices, EqualVerticesAreOneWhateverTheProgramsFloatingPointMode) {
    // Denormal vertices made from their bit patterns, no float arithmetic involved.
    auto denormal = [](uint32_t i, float* v) {
        // Value 1 of member i has the bit pattern 1 + i, a distinct denormal, and every other
        // value is 0. Under denormals-are-zero the members compare equal to one another, yet
        // tableWork requires each at its own place.
        for (int k = 0; k < 9; k++) v[k] = k == 1 ? floatOf(1 + i) : 0.0f;
    };
    const uint32_t n = 4096;
    for (const FloatMode& mode : floatModes) {
        SCOPED_TRACE(mode.what);
        // Each mode is set before the work and cleared after it. The checks in between are
        // EXPECTs, not ASSERTs, so a failure cannot skip off and leave the mode set for later
        // tests.
        mode.on();
        EXPECT_TRUE(mode.holds()) << "the mode is not on";
        const MeshData mesh = import("v 0 0 0\nv -0 0 0\nv 1 0 0\nf 1 2 3\nf 2 1 3\n");
        EXPECT_EQ(mesh.values.size(), 2u * 9) << "0 and -0 are one position";
        // Face 1 2 3 gives 0, 0, 1, and face 2 1 3 gives the same, because positions 1 and 2, 0
        // and -0, are one vertex.
        EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 0, 1, 0, 0, 1}));
        std::vector<float> corners(18, 0.0f), data;
        // Two vertices of nine zeros, the second with -0 as its first value. Both must land at
        // place 0.
        corners[9] = -0.0f;
        std::vector<uint32_t> ind;
        dedupVertices(corners, data, ind);
        EXPECT_EQ(ind, (std::vector<uint32_t>{0, 0})) << "a vertex of 0 and one of -0";
        // Denormal members must cost no more than 4 slots per corner, the bound the crafted and
        // ordinary families meet.
        EXPECT_LE(tableWork(denormal, n) / (2.0 * n), 4.0) << "slots a corner for denormal values";
        mode.off();
    }
}
