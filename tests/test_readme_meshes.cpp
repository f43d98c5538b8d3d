// The README's mesh and image example, run as written in a folder that holds the OBJ file it
// names and the program's res/, under the GL state init leaves.
#include "harness.h"
#include "image.h"
#include "meshes_includes.inc"
#include "quark.h"
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A unit cube: 8 corners, 12 triangles.
const char* cubeObj = R"(v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 3 2
f 1 4 3
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 4 8 7
f 4 7 3
f 1 5 8
f 1 8 4
f 2 3 7
f 2 7 6
)";

// Runs the test body in a fresh folder holding models/cube.obj and a link to res/.
class ReadmeMeshes : public FrameworkTest {
protected:
    fs::path root = fs::current_path();
    fs::path folder = fs::temp_directory_path() / ("vornak_readme_" + std::to_string(getpid()));
    void SetUp() override {
        FrameworkTest::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(folder / "models");
        std::ofstream(folder / "models" / "cube.obj") << cubeObj;
        fs::create_directory_symlink(root / "res", folder / "res");
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(root);
        fs::remove_all(folder);
    }
};

} // namespace

TEST_F(ReadmeMeshes, ExampleImportsConvertsLoadsAndCrops) {
    CaptureStdout printed;
#include "meshes.inc"
    EXPECT_EQ(printed.text().find("ERROR"), std::string::npos) << printed.text();
    EXPECT_EQ(printed.text().find("Failed"), std::string::npos) << printed.text();

    // The ".qrk" file holds the cube's 8 shared corners and 12 triangles, and the quark
    // ends with its mesh.
    std::ifstream qrk("models/cube.qrk", std::ios::binary);
    unsigned char vertexCount[4] = {};
    qrk.read((char*)vertexCount, 4);
    EXPECT_EQ(std::vector<int>(vertexCount, vertexCount + 4), (std::vector<int>{0, 0, 0, 8}));
    EXPECT_EQ(q.getIndexCount(), 36);
    EXPECT_NE(q.getInt(4), 0u);
    Quark fromFile; // the file alone gives the same mesh (a new quark has 6 indices)
    fromFile.loadQrk("models/cube.qrk");
    EXPECT_EQ(fromFile.getIndexCount(), 36);

    // The image, and its top left 16 x 16 pixels as they are in the whole picture.
    ASSERT_GT(img.width, 16);
    ASSERT_GT(img.height, 16);
    EXPECT_NE(img.texture, 0u);
    ASSERT_EQ(corner.width, 16);
    ASSERT_EQ(corner.height, 16);
    ASSERT_EQ(corner.pixels.size(), 256u);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(corner.pixels[(size_t)y * 16 + x], img.pixels[(size_t)y * img.width + x]) << x << ", " << y;
    EXPECT_NE(corner.texture, 0u);
}
