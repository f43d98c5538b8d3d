// The quark's mesh operations on a GL context: OBJ import into a vertex array, conversion
// to a ".qrk" file, loading it back, and refusing malformed files.
#include "fileutil.h"
#include "flush_count.h"
#include "widget_fixture.h"
#include "painters.h"
#include "quark.h"
#include <cstring>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

// Builds a path in the test temp folder that includes the process id, so test processes running in
// parallel do not share files. Nothing is created here. The tests expect writeTempFile to name its
// files the same way, since they look for outputs beside its files under this name.
static std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "vornak_" + std::to_string(getpid()) + "_" + name;
}

// True whenever stat succeeds, so a folder of that name counts as existing too.
static bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Four positions, four texture coordinates and one normal form two faces that share the corners
// 1/1/1 and 3/3/1, so the import gives four vertices and six indices.
static const std::string squareObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";
// Positions only and one face, so every corner takes the default normal and texture coordinates.
static const std::string triangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// What the bound vertex array holds for one attribute location.
struct Attribute {
    // Raw results of the GL queries: enabled is 0 or 1, size is the component count and stride is
    // the byte stride.
    GLint enabled, size, stride;
    // The attribute pointer cast to an integer. With a buffer bound, it is the byte offset into
    // that buffer.
    intptr_t offset;
    bool operator==(const Attribute& o) const {
        return enabled == o.enabled && size == o.size && stride == o.stride && offset == o.offset;
    }
};
// Lets gtest print a mismatched Attribute field by field instead of as raw bytes.
static std::ostream& operator<<(std::ostream& out, const Attribute& a) {
    return out << "{enabled " << a.enabled << ", size " << a.size << ", stride " << a.stride << ", offset " << a.offset << "}";
}
// Reads the state of whichever vertex array is bound at the call, so callers must bind the array
// they mean first.
static Attribute attribute(GLuint location) {
    Attribute a{};
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    a.offset = (intptr_t)pointer;
    return a;
}

// The contents of the buffer named by a binding query of the bound vertex array.
template <typename T> static std::vector<T> bufferContents(GLenum target, GLint buffer) {
    // Binding is a side effect. For the element target, it rebinds the bound vertex array's index
    // buffer to the same buffer it already named.
    glBindBuffer(target, (GLuint)buffer);
    GLint size = -1;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    // GL_BUFFER_SIZE is in bytes, and the element count is bytes over sizeof(T). A size of zero,
    // or the -1 left by a failed query, gives an empty vector and no read.
    std::vector<T> out(size > 0 ? (size_t)size / sizeof(T) : 0);
    if (!out.empty()) glGetBufferSubData(target, 0, size, out.data());
    return out;
}
// Binds the array and leaves it bound, so an attribute() call that follows reads this array.
static std::vector<uint32_t> indexBufferOf(GLuint vao) {
    glBindVertexArray(vao);
    GLint ibo = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &ibo);
    return bufferContents<uint32_t>(GL_ELEMENT_ARRAY_BUFFER, ibo);
}
// Reads the buffer that was bound when the attribute at this location was set up. It may differ
// from the current array buffer binding.
static std::vector<float> vertexBufferOf(GLuint vao, GLuint location) {
    glBindVertexArray(vao);
    GLint vbo = 0;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &vbo);
    return bufferContents<float>(GL_ARRAY_BUFFER, vbo);
}

// One vertex is 9 floats, 36 bytes. Position has 4 components at byte 0, normal has 3 at byte 16
// (4 floats in), and texture coordinates have 2 at byte 28 (7 floats in), at locations 0, 2 and 1.
static const Attribute position9{1, 4, 36, 0}, normal9{1, 3, 36, 16}, uv9{1, 2, 36, 28};

// ============================================================================
// OBJ import
// ============================================================================

TEST_F(FrameworkTest, LoadObjInstallsANewVertexArrayOfTheMesh) {
    std::string path = writeTempFile("square.obj", squareObj);
    Quark q;
    CaptureStdout out;
    q.loadObj(path);
    // The third line is the index count, 6, printed on its own.
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Loading object     " + path, "Optimizing indices " + path, "6"}));
    EXPECT_EQ(q.getIndexCount(), 6);
    GLuint vao = q.getInt(4);
    // A fresh quark reports quadVAO, so a different handle shows that loadObj made and installed
    // an array of its own.
    ASSERT_NE(vao, quadVAO);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, vao) << "the new vertex array is left bound";
    EXPECT_EQ(attribute(0), position9);
    EXPECT_EQ(attribute(2), normal9);
    EXPECT_EQ(attribute(1), uv9);
    // The two faces share corners 1 and 3, so the second triangle reuses vertices 0 and 2.
    EXPECT_EQ(indexBufferOf(vao), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    std::vector<float> values = vertexBufferOf(vao, 0);
    ASSERT_EQ(values.size(), 36u);
    // The last nine floats are vertex 3, from corner 4/4/1: position (0, 1, 0), w 1, normal (0, 0,
    // 1) and texture coordinates (0, 1).
    EXPECT_EQ(std::vector<float>(values.begin() + 27, values.end()), (std::vector<float>{0, 1, 0, 1, 0, 0, 1, 0, 1}));
    // Unbinding keeps later GL calls in the test from changing this array.
    glBindVertexArray(0);
}

TEST_F(FrameworkTest, LoadObjOfAMissingFileSaysWhyAndInstallsAnEmptyMesh) {
    Quark q;
    const std::string path = tempPath("missing.obj");
    CaptureStdout out;
    q.loadObj(path);
    // The failure line carries the system's text for the open error, and the count printed after
    // it is 0.
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Loading object     " + path,
                                                     "Failed to load object " + path + ": No such file or directory",
                                                     "0"}));
    EXPECT_EQ(q.getIndexCount(), 0);
    // Even the empty mesh gets a fresh array. Its layout is then read through the array that
    // indexBufferOf leaves bound.
    EXPECT_NE(q.getInt(4), quadVAO);
    EXPECT_TRUE(indexBufferOf(q.getInt(4)).empty());
    EXPECT_EQ(attribute(0), position9);
    glBindVertexArray(0);
}

// ============================================================================
// Conversion
// ============================================================================

TEST_F(FrameworkTest, ConvertWritesTheQrkFileBesideAndPrintsIndexPositions) {
    struct Case { const char* what; std::string name, text, output; size_t size; std::vector<std::string> indexLines; };
    // Each size is 11 header bytes, 36 per vertex, 4 for the triangle count and 4 per index. The
    // square is 11 + 144 + 4 + 24 = 183, the triangle 11 + 108 + 4 + 12 = 135, the pentagon 11 +
    // 180 + 4 + 36 = 231, and no faces 11 + 4 = 15.
    const Case cases[] = {
        {"square", "sq.obj", squareObj, "sq.qrk", 183, {"0, ", "1, ", "2, ", "3, ", "4, ", "5"}},
        {"one triangle", "tri.obj", triangleObj, "tri.qrk", 135, {"0, ", "1, ", "2"}},
        {"a square face is two triangles", "quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", "quad.qrk", 183,
         {"0, ", "1, ", "2, ", "3, ", "4, ", "5"}},
        {"a pentagon is three", "five.obj", "v 0 0 0\nv 2 0 0\nv 3 2 0\nv 1 3 0\nv -1 2 0\nf 1 2 3 4 5\n", "five.qrk", 231,
         {"0, ", "1, ", "2, ", "3, ", "4, ", "5, ", "6, ", "7, ", "8"}},
        {"any four-character ending is replaced", "mesh.txt", triangleObj, "mesh.qrk", 135, {"0, ", "1, ", "2"}},
        {"the last four characters, not the extension", "cube.gltf", triangleObj, "cube..qrk", 135, {"0, ", "1, ", "2"}},
        {"a file of no faces gives the empty mesh", "none.obj", "# nothing\n", "none.qrk", 15, {}},
    };
    for (const Case& c : cases) {
        std::string path = writeTempFile(c.name, c.text);
        // The output is the input path with its last four characters replaced by ".qrk", so
        // "cube.gltf" loses "gltf" and becomes "cube..qrk".
        std::string output = tempPath(c.output);
        Quark q;
        CaptureStdout out;
        q.convertObjToQrk(path);
        // Every index is printed on its own line, each but the last followed by ", ". The FILE
        // line with the byte count comes last.
        std::vector<std::string> want = {"Loading object     " + path, "Optimizing indices " + path};
        want.insert(want.end(), c.indexLines.begin(), c.indexLines.end());
        want.push_back("FILE: " + output + " Size: " + std::to_string(c.size));
        EXPECT_EQ(out.lines(), want) << c.what;
        std::vector<unsigned char> file = readFileBytes(output.c_str(), false);
        ASSERT_EQ(file.size(), c.size) << c.what;
        // For the triangle, 135 - 4 - 12 = 119, the first byte of the big-endian triangle count.
        size_t at = c.size - 4 - 4 * c.indexLines.size(); // the triangle count before the indices
        uint32_t triangles = (uint32_t)file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        EXPECT_EQ(triangles, c.indexLines.size() / 3) << c.what;
        // A fresh Quark reports 6 indices and quadVAO. Finding both unchanged shows that
        // conversion only writes the file.
        EXPECT_EQ(q.getIndexCount(), 6) << c.what << ": the quark is not changed";
        EXPECT_EQ(q.getInt(4), quadVAO) << c.what;
    }
}

TEST_F(FrameworkTest, ConvertRefusesAShortPathAndReportsAnUnwritableOne) {
    {
        CaptureStdout out;
        // "a.o" is three characters, fewer than the four that would be replaced, so no name is
        // made and nothing is written.
        Quark().convertObjToQrk("a.o");
        EXPECT_EQ(out.lines(), std::vector<std::string>{"ERROR! Couldn't name a .qrk file after \"a.o\"!"});
        // Checked in the working folder, where a name made from an empty stem would land.
        EXPECT_FALSE(fileExists(".qrk"));
    }
    {
        // The ".qrk" name is taken by a folder.
        std::string path = writeTempFile("taken.obj", triangleObj), output = tempPath("taken.qrk");
        // A folder under the output's name makes opening the file for writing fail.
        ASSERT_EQ(mkdir(output.c_str(), 0755), 0);
        CaptureStdout out;
        Quark().convertObjToQrk(path);
        std::vector<std::string> lines = out.lines();
        // Seven lines are expected: loading, optimizing, three index lines, the FILE line and then
        // the error. So the size is printed before the write is tried.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[5], "FILE: " + output + " Size: 135");
        EXPECT_EQ(lines[6], "ERROR! Couldn't load file \"" + output + "\"! open: Is a directory");
    }
}

// An OBJ that cannot be opened or read is said with the system's reason, and nothing is
// written: the ".qrk" converted from it before is kept as it was.
TEST_F(FrameworkTest, ConvertOfAnObjThatCannotBeReadKeepsTheQrkBeside) {
    const std::string moved = tempPath("moved.obj"), folder = tempPath("folder.obj"), unreadable = tempPath("mem.obj");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(symlink("/proc/self/mem", unreadable.c_str()), 0); // reading at its start fails
    struct Case { const char* what; std::string path, reason; };
    const Case cases[] = {
        {"an OBJ moved away", moved, "No such file or directory"},
        {"a folder", folder, "Is a directory"},
        {"a file whose reading fails", unreadable, "Input/output error"}, // after the stream's own words
    };
    for (const Case& c : cases) {
        // The name the failing conversion would write, made the way the converter makes it: the
        // last four characters dropped and ".qrk" added.
        const std::string output = c.path.substr(0, c.path.size() - 4) + ".qrk";
        {
            // A good conversion is made first and its output moved to that name. Any write by the
            // failing conversion would then change the bytes compared at the end.
            writeTempFile("good.obj", triangleObj);
            CaptureStdout quiet;
            Quark().convertObjToQrk(tempPath("good.obj"));
        }
        ASSERT_EQ(rename(tempPath("good.qrk").c_str(), output.c_str()), 0);
        const std::vector<unsigned char> good = readFileBytes(output.c_str(), false);
        ASSERT_EQ(good.size(), 135u);
        CaptureStdout out;
        Quark().convertObjToQrk(c.path);
        const std::vector<std::string> lines = out.lines();
        // Only two lines appear, because the failure stops the conversion before the optimizing
        // and FILE lines.
        ASSERT_EQ(lines.size(), 2u) << c.what << ": " << out.text();
        EXPECT_EQ(lines[0], "Loading object     " + c.path);
        const std::string said = "Failed to load object " + c.path + ": ";
        // The line must start with the fixed text and end with the system's reason. Any words in
        // between, such as the stream's own, are allowed.
        EXPECT_TRUE(lines[1].rfind(said, 0) == 0 && lines[1].size() >= said.size() + c.reason.size() &&
                    lines[1].compare(lines[1].size() - c.reason.size(), std::string::npos, c.reason) == 0)
            << lines[1];
        EXPECT_EQ(readFileBytes(output.c_str(), false), good) << c.what;
    }
}

// The conversion prints what it always printed, byte for byte (tests/meshes/ keeps a mesh, the
// lines and the ".qrk" file its conversion gave before its index lines were flushed
// together), without a flush a line: a few flushes in all, the last after every line.
TEST(ConvertObjToQrk, PrintsTheSameBytesFlushedOnceForAllIndexLines) {
    // Reads a file under tests/meshes/ relative to the working folder. A missing file gives an
    // empty string, which the assertion below reports.
    auto fixture = [](const std::string& name) {
        std::ifstream in("tests/meshes/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string obj = fixture("convert.obj"), wantQrk = fixture("convert.qrk");
    std::string want = fixture("convert_lines.txt");
    ASSERT_FALSE(obj.empty() || wantQrk.empty() || want.empty()) << "tests/meshes/ is read from the repository root";
    const std::string path = writeTempFile("convert.obj", obj), output = tempPath("convert.qrk");
    // The recorded lines hold @OBJ@ and @QRK@ where the paths go, since temp paths differ from run
    // to run. Each mark is replaced wherever it occurs.
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"@OBJ@", path}, {"@QRK@", output}})
        for (size_t at; (at = want.find(mark)) != std::string::npos;) want.replace(at, mark.size(), name);

    CountFlushes out;
    Quark().convertObjToQrk(path);
    EXPECT_EQ(out.text, want);
    const std::vector<unsigned char> qrk = readFileBytes(output.c_str(), false);
    EXPECT_EQ(std::string(qrk.begin(), qrk.end()), wantQrk);
    // flushed equals the text size only if every printed byte had been flushed by the time the
    // conversion returned.
    EXPECT_EQ(out.flushed, out.text.size()) << "lines left unflushed when the conversion returned";
    // "Loading", "Skipped", "Optimizing" and "FILE" as ever, the last one for the 18 index
    // lines too.
    EXPECT_EQ(out.flushes, 4u);
}

// ============================================================================
// ".qrk" loading
// ============================================================================

// A ".qrk" image by hand.
static std::string qrk(uint32_t nv, std::vector<std::pair<int, int>> table, std::vector<float> values,
                       std::vector<uint32_t> indices) {
    // Unlike the builder in the format tests, this one writes indices.size() / 3 as the triangle
    // count. It can only make images whose count agrees with their index list.
    std::string b;
    auto u32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back((char)(v >> s));
    };
    u32(nv);
    b.push_back((char)table.size());
    for (auto& e : table) {
        b.push_back((char)e.first);
        b.push_back((char)e.second);
    }
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    u32((uint32_t)indices.size() / 3);
    for (uint32_t i : indices) u32(i);
    return b;
}

TEST_F(FrameworkTest, LoadQrkSetsUpTheTablesAttributes) {
    struct Case {
        const char* what;
        std::string file;
        int indexCount;
        std::vector<std::pair<GLuint, Attribute>> attributes;
        size_t values;
    };
    std::vector<float> tri(27, 0.5f);
    // In the third case the table has two entries, so a vertex is 2 + 3 = 5 floats, or 20 bytes.
    // Location 1 takes 2 at byte 0 and location 2 takes 3 at byte 8, and two vertices are 10
    // floats.
    const Case cases[] = {
        {"converter layout", qrk(3, {{4, 0}, {3, 2}, {2, 1}}, tri, {0, 1, 2}), 3, {{0, position9}, {2, normal9}, {1, uv9}}, 27},
        {"empty mesh", qrk(0, {{4, 0}, {3, 2}, {2, 1}}, {}, {}), 0, {{0, position9}, {2, normal9}, {1, uv9}}, 0},
        {"two attributes, stride 5", qrk(2, {{2, 1}, {3, 2}}, std::vector<float>(10, 1.0f), {0, 1, 1}), 3,
         {{1, {1, 2, 20, 0}}, {2, {1, 3, 20, 8}}}, 10},
    };
    for (const Case& c : cases) {
        Quark q;
        CaptureStdout out;
        q.loadQrk(writeTempFile("load.qrk", c.file));
        EXPECT_EQ(out.text(), "") << c.what;
        EXPECT_EQ(q.getIndexCount(), c.indexCount) << c.what;
        GLint bound = -1;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
        // loadQrk leaves no array bound, unlike loadObj, which leaves its new array bound.
        EXPECT_EQ(bound, 0) << c.what << ": the vertex array is unbound";
        GLuint vao = q.getInt(4);
        ASSERT_NE(vao, quadVAO) << c.what;
        glBindVertexArray(vao);
        for (auto& [location, want] : c.attributes) EXPECT_EQ(attribute(location), want) << c.what << " location " << location;
        // The value count is read through the buffer of the first listed attribute.
        EXPECT_EQ(vertexBufferOf(vao, c.attributes[0].first).size(), c.values) << c.what;
        EXPECT_EQ(indexBufferOf(vao).size(), (size_t)c.indexCount) << c.what;
        glBindVertexArray(0);
    }
}

TEST_F(FrameworkTest, LoadQrkRefusesMalformedFilesAndKeepsTheMesh) {
    // good is the 135-byte one-triangle image. Its first 100 bytes end inside the vertex data.
    std::string good = qrk(3, {{4, 0}, {3, 2}, {2, 1}}, std::vector<float>(27, 0), {0, 1, 2});
    struct Case { const char* what; std::string path, problem; };
    const Case cases[] = {
        {"missing file", tempPath("missing.qrk"), "empty or unreadable file"},
        {"cut short", writeTempFile("short.qrk", good.substr(0, 100)), "file too short"},
        {"component count 5", writeTempFile("five.qrk", qrk(0, {{5, 0}}, {}, {})), "component count 5 outside 1 to 4"},
        {"index beyond the vertices", writeTempFile("beyond.qrk", qrk(1, {{4, 0}}, {0, 0, 0, 1}, {0, 0, 1})),
         "index 1 beyond the 1 vertices"},
    };
    for (const Case& c : cases) {
        Quark q;
        // A recognisable handle and count, so the checks below show that a refused file leaves
        // both as they were.
        q.setVAO(77, 9);
        CaptureStdout out;
        q.loadQrk(c.path);
        EXPECT_EQ(out.lines(), std::vector<std::string>{"ERROR! Couldn't load mesh \"" + c.path + "\": " + c.problem + "!"})
            << c.what;
        EXPECT_EQ(q.getInt(4), 77u) << c.what;
        EXPECT_EQ(q.getIndexCount(), 9) << c.what;
    }
}

// ============================================================================
// The same mesh both ways
// ============================================================================

TEST_F(FrameworkTest, ConvertedAndLoadedObjDrawsTheSamePixelsAsTheObj) {
    // Two triangles in window pixels with texture coordinates over a four-colour texture,
    // one corner shared, one normal missing.
    const std::string obj =
        "# two triangles\n"
        "v 100 100 0\nv 700 120 0\nv 380 650 0\nv 90 700 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
        "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/5 4/4/1\n";
    std::string path = writeTempFile("both.obj", obj);
    // A 2 by 2 texture of four colours with nearest filtering, so each texel shows as a flat
    // colour.
    GLuint texture = textureFromColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}}, 2, 2, GL_NEAREST);

    // Draws one quark into the window and returns its pixels. Both quarks go through the same
    // steps, so any difference comes from the mesh alone.
    auto render = [&](Quark& q) {
        prepareWindow();
        // The triangles are wound for y up; in window pixels (y down) they face away.
        glDisable(GL_CULL_FACE);
        q.setBool(0, true);
        q.setInt(0, texture);
        q.draw();
        glEnable(GL_CULL_FACE);
        resetDrawState();
        return readPixels(0, 0, screenWidth, screenHeight);
    };
    CaptureStdout out;
    Quark direct, converted;
    direct.loadObj(path);
    converted.convertObjToQrk(path);
    // The converted file is loaded from the name the converter writes beside the OBJ.
    converted.loadQrk(path.substr(0, path.size() - 4) + ".qrk");
    ASSERT_EQ(converted.getIndexCount(), 6);
    std::vector<glm::u8vec4> a = render(direct), b = render(converted);

    std::set<std::tuple<int, int, int>> colours;
    for (const glm::u8vec4& p : a) colours.insert({p.r, p.g, p.b});
    // At least four distinct colours show that the texture was sampled across the triangles, not a
    // single flat colour.
    EXPECT_GE(colours.size(), 4u) << "the texture shows on the mesh";
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); i++) differing += a[i] != b[i];
    // Every pixel must match, so the OBJ path and the file round trip must give the same vertices
    // and indices to draw.
    EXPECT_EQ(differing, 0u);
}
