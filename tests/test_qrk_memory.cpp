// An OBJ import that reads its text but cannot have the memory of its mesh, and a conversion
// whose mesh fits in memory but whose ".qrk" image does not: one line each, no mesh or no
// file, and the program goes on. This program's operator new refuses, when asked, any block
// larger than a bound; each test program is a process of its own. No GL is brought up: the
// import and the conversion need none.
#include "harness.h"
#include "fileutil.h"
#include "meshformat.h"
#include "quark.h"
#include <cstdlib>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

static size_t refuseAbove = SIZE_MAX; // blocks larger than this are refused

[[gnu::noinline]] void* operator new(std::size_t size) {
    if (size > refuseAbove) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// 3,000 positions in 1,000 triangles after `head`: the mesh's largest list is 108,000 bytes of
// floats; the import's own blocks, while it reads, are 64 KiB at most.
static std::string threeThousandVertices(const std::string& head) {
    std::string text = head;
    const int first = head.empty() ? 1 : 2; // the head's line is a position of its own
    for (int v = 0; v < 3000; v++) text += "v " + std::to_string(v) + " " + std::to_string(v % 7) + " 0\n";
    for (int f = 0; f < 1000; f++)
        text += "f " + std::to_string(first + 3 * f) + " " + std::to_string(first + 3 * f + 1) + " " +
                std::to_string(first + 3 * f + 2) + "\n";
    return text;
}

// Where the mesh cannot have its memory, one line says so and the mesh is empty; what was
// skipped is said only with a mesh it belongs to.
TEST(ObjMemory, AMeshWithoutItsMemoryIsOneLineWhateverWasSkipped) {
    const std::string loading = "Loading object     m.obj", optimizing = "Optimizing indices m.obj";
    const std::string noRoom = "Failed to load object m.obj: out of memory for 108000 bytes";
    struct Case {
        const char* what;
        std::string text;
        size_t bound;
        std::vector<std::string> lines;
        size_t indices;
    };
    const Case cases[] = {
        {"a record skipped, no memory for the mesh", threeThousandVertices("v x\n"), 108000 - 1,
         {loading, optimizing, noRoom}, 0},
        {"nothing skipped, no memory for the mesh", threeThousandVertices(""), 108000 - 1,
         {loading, optimizing, noRoom}, 0},
        {"a record skipped, memory for the mesh", threeThousandVertices("v x\n"), 108000,
         {loading, optimizing, "Skipped from m.obj: 1 unreadable record at line 1"}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        MeshData mesh;
        std::vector<std::string> lines;
        {
            CaptureStdout out;
            refuseAbove = c.bound;
            mesh = importObj(in, "m.obj");
            refuseAbove = SIZE_MAX;
            lines = out.lines();
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(mesh.indices.size(), c.indices);
        EXPECT_EQ(mesh.values.size(), 9 * c.indices);
    }
}

TEST(QrkMemory, ConvertingAMeshWhoseQrkImageCannotHaveItsMemorySaysSoAndWritesNothing) {
    // The ".qrk" image is 120,015 bytes, past the bound.
    const std::string path = writeTempFile("big.obj", threeThousandVertices(""));
    const std::string output = path.substr(0, path.size() - 4) + ".qrk";
    std::remove(output.c_str());
    std::vector<std::string> lines;
    {
        CaptureStdout out;
        refuseAbove = 108000 + 64;
        Quark().convertObjToQrk(path);
        refuseAbove = SIZE_MAX;
        lines = out.lines();
    }
    const std::vector<std::string> want = {
        "Loading object     " + path, "Optimizing indices " + path,
        "ERROR! Couldn't make a .qrk file after \"" + path + "\": out of memory for 120015 bytes!"};
    EXPECT_EQ(lines, want);
    struct stat st;
    EXPECT_NE(stat(output.c_str(), &st), 0) << "no file is written";

    // With the memory it needs, the same file converts.
    CaptureStdout out;
    Quark().convertObjToQrk(path);
    EXPECT_EQ(out.lines().back(), "FILE: " + output + " Size: 120015");
}
