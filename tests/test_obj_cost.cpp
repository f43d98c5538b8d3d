// The cost of OBJ faces that come before the records they name, or name texture coordinates
// the file does not have, counted in bytes allocated rather than timed. This program replaces
// the global operator new to count them, so it stands apart from the other OBJ tests.
#include "allocation_count.h"
#include "meshformat.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// Where a grid's faces stand: after all their records, before them all, between the
// positions and the texture coordinates and normal; or after records without texture
// coordinates, their corners naming none (p//n).
enum Order { recordsFirst, facesFirst, facesBeforeUv, withoutUv };

// A grid of n x n cells as OBJ text, two triangles a cell naming a position, a texture
// coordinate and the one normal, in the given order.
static std::string gridText(int n, Order order) {
    std::string positions, uv, faces;
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) positions += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) uv += "vt " + std::to_string(x) + " " + std::to_string(y) + "\n";
    uv = (order == withoutUv ? "" : uv) + "vn 0 0 1\n";
    auto corner = [n, order](int x, int y) {
        const std::string i = std::to_string(y * (n + 1) + x + 1);
        return " " + i + (order == withoutUv ? "//1" : "/" + i + "/1");
    };
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            faces += "f" + corner(x, y) + corner(x + 1, y) + corner(x + 1, y + 1) + "\n";
            faces += "f" + corner(x, y) + corner(x + 1, y + 1) + corner(x, y + 1) + "\n";
        }
    if (order == facesFirst) return faces + positions + uv;
    if (order == facesBeforeUv) return positions + faces + uv;
    return positions + uv + faces;
}

namespace {
// Text that can be read once only, as from a pipe.
struct OneWay : std::streambuf {
    std::string text;
    explicit OneWay(std::string t) : text(std::move(t)) { setg(&text[0], &text[0], &text[0] + text.size()); }
};
} // namespace

// Bytes the import of text allocates, and the indices it gives; read from a string stream, or
// once only as from a pipe.
static size_t importCost(const std::string& text, size_t& indices, bool oneWay = false) {
    std::istringstream seekable(text);
    OneWay buffer(text);
    std::istream pipe(&buffer);
    std::istream& in = oneWay ? pipe : seekable;
    CountStdout quiet;
    allocatedBytes = 0;
    countingAllocations = true;
    {
        MeshData mesh = importObj(in, "m.obj");
        indices = mesh.indices.size();
    }
    countingAllocations = false;
    return allocatedBytes;
}

// Faces before their records wait for the whole text. Waiting, a face needs its corners'
// three indices and its own corner count and line, under 16 bytes a corner; keeping them in
// a list copied as it grows costs twice that and more.
TEST(ObjImportCost, FacesBeforeTheirRecordsCostTheirCornersOnce) {
    for (int n : {40, 120}) {
        SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n) + " cells");
        size_t usualIndices = 0, firstIndices = 0;
        const size_t usual = importCost(gridText(n, recordsFirst), usualIndices);
        const size_t first = importCost(gridText(n, facesFirst), firstIndices);
        const size_t corners = 6 * (size_t)n * n;
        ASSERT_EQ(usualIndices, corners);
        ASSERT_EQ(firstIndices, corners);
        EXPECT_LE(first, usual + 16 * corners + (256 << 10))
            << "records first " << usual << " bytes, faces first " << first << " for " << corners << " corners";
    }
}

// A text is read once, whatever stands where: faces before the texture coordinates they name
// cost from a file what they cost from a pipe, not a second reading of all the text. Faces
// naming texture coordinates the file does not have wait for none (their corners are not
// kept), where a pipe, which cannot tell, keeps them.
TEST(ObjImportCost, ATextIsReadOnceAndFacesWaitOnlyForRecordsToCome) {
    const int n = 120;
    const size_t corners = 6 * (size_t)n * n;
    for (Order order : {facesBeforeUv, withoutUv}) {
        SCOPED_TRACE(order == facesBeforeUv ? "faces before their texture coordinates" : "no texture coordinates");
        const std::string text = gridText(n, order);
        size_t fileIndices = 0, pipeIndices = 0;
        const size_t file = importCost(text, fileIndices), pipe = importCost(text, pipeIndices, true);
        ASSERT_EQ(fileIndices, corners);
        ASSERT_EQ(pipeIndices, corners);
        if (order == facesBeforeUv)
            EXPECT_LE(file, pipe + (256 << 10)) << "from a string stream " << file << " bytes, once only " << pipe;
        else
            EXPECT_LE(file + 8 * corners, pipe) << "from a string stream " << file << " bytes, once only " << pipe;
    }
}
