// The cost of OBJ faces that come before the records they name, counted in bytes allocated
// rather than timed. This program replaces the global operator new to count them, so it
// stands apart from the other OBJ tests.
#include "allocation_count.h"
#include "meshformat.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// A grid of n x n cells as OBJ text, two triangles a cell naming a position, a texture
// coordinate and the one normal: its faces after their records, or all before them.
static std::string gridText(int n, bool facesFirst) {
    std::string records, faces;
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) records += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) records += "vt " + std::to_string(x) + " " + std::to_string(y) + "\n";
    records += "vn 0 0 1\n";
    auto corner = [n](int x, int y) {
        const std::string i = std::to_string(y * (n + 1) + x + 1);
        return " " + i + "/" + i + "/1";
    };
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            faces += "f" + corner(x, y) + corner(x + 1, y) + corner(x + 1, y + 1) + "\n";
            faces += "f" + corner(x, y) + corner(x + 1, y + 1) + corner(x, y + 1) + "\n";
        }
    return facesFirst ? faces + records : records + faces;
}

// Bytes the import of text allocates, and the indices it gives.
static size_t importCost(const std::string& text, size_t& indices) {
    std::istringstream in(text);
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
        const size_t usual = importCost(gridText(n, false), usualIndices);
        const size_t first = importCost(gridText(n, true), firstIndices);
        const size_t corners = 6 * (size_t)n * n;
        ASSERT_EQ(usualIndices, corners);
        ASSERT_EQ(firstIndices, corners);
        EXPECT_LE(first, usual + 16 * corners + (256 << 10))
            << "records first " << usual << " bytes, faces first " << first << " for " << corners << " corners";
    }
}
