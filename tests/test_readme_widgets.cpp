// The README's widget example, run word for word in a program's frame right after init (so
// under the GL state init leaves: depth test, culling, blending), in windows of more than one
// size, and its picture checked.
#include "harness.h"
#include "graphquark.h"
#include "pagequark.h"
#include "paragraphquark.h"
#include "sliderquark.h"

// The example places everything from the window's top left corner, within 800 x 650 pixels.
using ReadmeTest = SizedWindowTest;

// The window's pixels after a frame's draws, y from the top.
struct Picture {
    std::vector<glm::u8vec4> rows = readPixels(0, 0, screenWidth, screenHeight); // bottom row first
    glm::ivec3 at(int x, int y) const { return glm::ivec3(rows[(size_t)(screenHeight - 1 - y) * screenWidth + x]); }
    bool ink(int x, int y) const { // dark text on a light ground
        glm::ivec3 c = at(x, y);
        return c.r + c.g + c.b < 3 * 100;
    }
};

static void expectNear(glm::ivec3 got, glm::ivec3 want, const char* what) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], 3) << what << ", channel " << i;
}

TEST_P(ReadmeTest, WidgetExampleShowsWhatItPromises) {
    ASSERT_EQ(glm::ivec2(screenWidth, screenHeight), GetParam());
#include "widgets_once.inc"
    for (int frame = 0; frame < 3; frame++) {
        beginFrame();
#include "widgets_frame.inc"
        if (frame < 2) {
            endFrame();
            continue;
        }
        // A quad drawn after the page in the same frame, away from it: (W - 120, H - 120) to
        // (W - 40, H - 40).
        const int W = screenWidth, H = screenHeight;
        Quark after(glm::vec3(W - 80, H - 80, 0), 0, glm::vec3(40, 40, 1));
        after.setBool(0, true);
        after.setVec4(0, glm::vec4(1, 0, 1, 1));
        after.draw();
        const Picture p;
        endFrame();

        // The title: ink inside its rectangle (20, 16)-(320, 80), starting at its left edge,
        // and upright: its last glyph, the '!', has its stroke above its dot.
        int left = 800, right = -1, inkCount = 0;
        for (int y = 0; y < 120; y++) // down to the slider
            for (int x = 0; x < 400; x++) {
                if (!p.ink(x, y)) continue;
                EXPECT_TRUE(x >= 20 && x < 320 && y >= 16 && y < 80) << "title ink outside its box at " << x << ", " << y;
                left = std::min(left, x), right = std::max(right, x), inkCount++;
            }
        ASSERT_GT(inkCount, 200) << "the title shows";
        EXPECT_LT(left, 30) << "left aligned at its corner";
        std::vector<int> runs; // lengths of the runs of inked rows in the '!' columns, top first
        bool inRun = false;
        for (int y = 0; y < 120; y++) {
            bool inked = false;
            for (int x = right - 3; x <= right; x++) inked = inked || p.ink(x, y);
            if (inked && !inRun) runs.push_back(0);
            if (inked) runs.back()++;
            inRun = inked;
        }
        ASSERT_EQ(runs.size(), 2u) << "the '!' is a stroke and a dot";
        EXPECT_GT(runs[0], 2 * runs[1]) << "the title is upright: the stroke is above the dot";

        // The slider: the handle's colour where the handle is, on the track's colour.
        const glm::ivec3 trackColour(18, 41, 133); // (0.3, 0.4, 0.8) * 0.9 - 0.2
        expectNear(p.at(62, 150), {230, 230, 230}, "handle");
        expectNear(p.at(62, 140), {230, 230, 230}, "handle's top");
        expectNear(p.at(100, 150), trackColour, "track right of the handle");
        expectNear(p.at(340, 160), trackColour, "track's far end");
        expectNear(p.at(62, 135), {204, 204, 204}, "above the slider");

        // The page at (150, 350)-(650, 650): its rounded corners show the window; the pie
        // child, centred at window (570, 510), runs clockwise from the top and is cut at the
        // page's right edge.
        const glm::ivec3 grey(204, 204, 204), page(242, 242, 230);
        const glm::ivec3 red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
        struct Probe { const char* what; int x, y; glm::ivec3 colour; };
        const Probe probes[] = {
            {"page's top left corner, outside its rounding", 152, 352, grey},
            {"page's bottom right corner, outside its rounding", 647, 647, grey},
            {"page's ground", 300, 620, page},
            {"pie: the top right quarter is the first slice", 605, 475, red},
            {"pie: the bottom right quarter is the second", 605, 545, green},
            {"pie: the left half is the third (below)", 535, 545, blue},
            {"pie: the left half is the third (above)", 535, 475, blue},
            {"pie cut at the page's right edge", 660, 510, grey},
            {"the quad after the page: its top left corner", W - 119, H - 119, {255, 0, 255}},
            {"the quad after the page: its bottom right corner", W - 42, H - 42, {255, 0, 255}},
        };
        for (const Probe& pr : probes) expectNear(p.at(pr.x, pr.y), pr.colour, pr.what);

        // The note child, in its rectangle (170, 400)-(370, 520), shows as it does drawn
        // straight onto the window at the page's top left corner on the page's colour.
        glClearColor(0.95f, 0.95f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        currentParent = translationMatrix(glm::vec3(150, 350, 0));
        note.draw();
        const Picture direct;
        int ink = 0, differ = 0;
        for (int y = 400; y < 520; y++)
            for (int x = 170; x < 370; x++) {
                ink += direct.ink(x, y);
                differ += direct.ink(x, y) != p.ink(x, y);
            }
        ASSERT_GT(ink, 500) << "the note shows";
        EXPECT_LT(differ, ink / 20) << "the note in the page is the note drawn directly";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ReadmeTest, ::testing::Values(glm::ivec2(800, 800), glm::ivec2(1024, 700)),
                         SizedWindowTest::name);
