// Converting an OBJ file whose mesh fits in memory but whose ".qrk" image does not: one line,
// no file, and the program goes on. This program's operator new refuses, when asked, any
// block larger than a bound; each test program is a process of its own. No GL is brought up:
// the conversion needs none.
#include "harness.h"
#include "fileutil.h"
#include "meshformat.h"
#include "quark.h"
#include <cstdlib>
#include <new>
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

TEST(QrkMemory, ConvertingAMeshWhoseQrkImageCannotHaveItsMemorySaysSoAndWritesNothing) {
    // 3,000 vertices in 1,000 triangles: the mesh's largest list is 108,000 bytes of floats,
    // and its ".qrk" image 120,015 bytes, past the bound; the import's own blocks are smaller.
    std::string text;
    for (int v = 0; v < 3000; v++) text += "v " + std::to_string(v) + " " + std::to_string(v % 7) + " 0\n";
    for (int f = 0; f < 1000; f++)
        text += "f " + std::to_string(3 * f + 1) + " " + std::to_string(3 * f + 2) + " " + std::to_string(3 * f + 3) + "\n";
    const std::string path = writeTempFile("big.obj", text);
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
