// Font loading (the glyph records, padded textures, the lines printed, names that are never
// replaced) and text measurement.
#include "harness.h"

static const char* const fontPath = "res/fonts/Arial.ttf";

// What FreeType itself reports for one character of the font, for comparison.
struct RawGlyph {
    int width, rows, left, top;
    long advanceX, advanceY;
};

static RawGlyph rawGlyph(unsigned long code, int pixelSize) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    RawGlyph g{};
    if (FT_Init_FreeType(&library) == 0) {
        if (FT_New_Face(library, fontPath, 0, &face) == 0) {
            FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixelSize);
            if (FT_Load_Char(face, code, FT_LOAD_RENDER) == 0) {
                FT_GlyphSlot s = face->glyph;
                g = {(int)s->bitmap.width, (int)s->bitmap.rows, s->bitmap_left, s->bitmap_top,
                     (long)s->advance.x, (long)s->advance.y};
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    return g;
}

// ============================================================================
// Loading
// ============================================================================

TEST_F(FrameworkTest, LoadingTheProgramFontRegistersCodesBelowTheCount) {
    CaptureStdout capture;
    loadFont(fontPath, "arial", 48, 255);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(arial) with 255 glyphs"});
    ASSERT_EQ(fonts.count("arial"), 1u);
    const auto& glyphs = fonts["arial"];
    EXPECT_EQ(glyphs.size(), 255u);
    EXPECT_EQ(glyphs.count((char)0), 1u);
    EXPECT_EQ(glyphs.count((char)254), 1u);
    EXPECT_EQ(glyphs.count((char)255), 0u) << "code 255 is never loaded";
    EXPECT_EQ(fontSizes["arial"], 48);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
}

TEST_F(FrameworkTest, GlyphRecordsArePaddedByOneTexel) {
    loadFont(fontPath, "small", 16, 128);
    for (char c : {'A', 'g', 'W', ' '}) {
        RawGlyph raw = rawGlyph((unsigned char)c, 16);
        const vornak::world::Character& g = fonts["small"][c];
        EXPECT_EQ(g.size, glm::ivec2(raw.width + 2, raw.rows + 2)) << c;
        EXPECT_EQ(g.bearing, glm::ivec2(raw.left - 1, raw.top - 1)) << c;
        EXPECT_EQ(g.advance, glm::ivec2((int)raw.advanceX, (int)raw.advanceY)) << c << " (1/64 pixel, unshifted)";
        ASSERT_NE(g.texture, 0u) << c;
        EXPECT_EQ(getTextureSize(g.texture, GL_TEXTURE_2D), g.size) << c;
    }
}

TEST_F(FrameworkTest, SpaceGetsATwoByTwoTransparentTexture) {
    loadFont(fontPath, "small", 16, 128);
    const vornak::world::Character& space = fonts["small"][' '];
    EXPECT_EQ(space.size, glm::ivec2(2, 2));
    EXPECT_GT(space.advance.x, 0) << "the space still moves the pen";
    ASSERT_NE(space.texture, 0u);
    EXPECT_EQ(readTexturePixels(space.texture), std::vector<glm::vec4>(4, glm::vec4(0)));
}

TEST_F(FrameworkTest, GlyphTextureHoldsCoverageInRedInsideATransparentBorder) {
    loadFont(fontPath, "small", 16, 128);
    const vornak::world::Character& g = fonts["small"]['M'];
    std::vector<glm::vec4> texels = readTexturePixels(g.texture);
    ASSERT_EQ(texels.size(), (size_t)g.size.x * g.size.y);
    float maxRed = 0;
    for (int y = 0; y < g.size.y; y++) {
        for (int x = 0; x < g.size.x; x++) {
            glm::vec4 t = texels[(size_t)(x + y * g.size.x)];
            bool border = x == 0 || y == 0 || x == g.size.x - 1 || y == g.size.y - 1;
            if (border) {
                EXPECT_EQ(t, glm::vec4(0)) << x << "," << y;
            }
            EXPECT_EQ(t.g, 0.0f);
            EXPECT_EQ(t.b, 0.0f);
            maxRed = std::max(maxRed, t.r);
        }
    }
    EXPECT_GT(maxRed, 0.9f) << "a stem of the M is fully covered";
}

TEST_F(FrameworkTest, LaterLoadUnderTheSameNameKeepsTheFirst) {
    loadFont(fontPath, "ui", 16, 100);
    GLuint firstA = fonts["ui"]['A'].texture;
    glm::ivec2 firstSize = fonts["ui"]['A'].size;
    CaptureStdout capture;
    loadFont(fontPath, "ui", 32, 128);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(ui) with 128 glyphs"});
    EXPECT_EQ(fontSizes["ui"], 16);
    EXPECT_EQ(fonts["ui"].size(), 100u);
    EXPECT_EQ(fonts["ui"]['A'].texture, firstA);
    EXPECT_EQ(fonts["ui"]['A'].size, firstSize);
}

TEST_F(FrameworkTest, MissingFontFileRegistersNothing) {
    CaptureStdout capture;
    loadFont("res/fonts/NoSuchFont.ttf", "ghost", 24, 128);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to load font ghost"});
    EXPECT_EQ(fonts.count("ghost"), 0u);
    EXPECT_EQ(fontSizes.count("ghost"), 0u);
}

TEST_F(FrameworkTest, CountZeroLoadsNoGlyphButRegistersTheName) {
    CaptureStdout capture;
    loadFont(fontPath, "none", 16, 0);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(none) with 0 glyphs"});
    ASSERT_EQ(fonts.count("none"), 1u);
    EXPECT_TRUE(fonts["none"].empty());
    EXPECT_EQ(fontSizes["none"], 16);
}

// ============================================================================
// Measuring
// ============================================================================

class Measure : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (IsSkipped()) return;
        if (!fonts.count("measure")) loadFont(fontPath, "measure", 20, 255);
    }
    static float advance(char c) { return (float)fonts["measure"][c].advance.x / 64.0f; }
};

TEST_F(Measure, EmptyTextIsTheFontSizeHigh) {
    EXPECT_EQ(measureText("", "measure", 3, 7), glm::vec2(0, 20));
}

TEST_F(Measure, WidthSumsAdvancesPlusSpacing) {
    struct Case { std::string text; float charSpacing, lineSpacing; };
    for (Case c : {Case{"A", 0, 0}, Case{"Hello, world", 0, 0}, Case{"Hello", 2.5f, 0}, Case{"il", -1, 10}}) {
        float width = 0;
        for (char ch : c.text) width += advance(ch) + c.charSpacing;
        glm::vec2 size = measureText(c.text, "measure", c.charSpacing, c.lineSpacing);
        EXPECT_FLOAT_EQ(size.x, width) << c.text;
        EXPECT_EQ(size.y, 20.0f) << c.text << ": a horizontal font ignores the line spacing";
    }
}

TEST_F(Measure, MonospaceUsesTheAdvanceOfM) {
    currentMonospace = true;
    float m = advance('m');
    EXPECT_FLOAT_EQ(measureText("iiii", "measure", 1, 0).x, 4 * (m + 1));
    EXPECT_FLOAT_EQ(measureText("W.", "measure", 0, 0).x, 2 * m);
    currentMonospace = false;
    EXPECT_LT(measureText("iiii", "measure", 1, 0).x, 4 * (m + 1));
}

TEST_F(Measure, AdvancesCountInFractionsAcrossAndWholePixelsDown) {
    // 100/64 pixel: 1.5625 across, but only 1 whole pixel (plus the line spacing) down.
    fonts["measure"]['\x01'].advance = glm::ivec2(100, 0);
    fonts["measure"]['\x02'].advance = glm::ivec2(128, 100);
    EXPECT_EQ(measureText("\x01\x01", "measure", 0, 3), glm::vec2(3.125f, 20));
    EXPECT_EQ(measureText("\x02\x02", "measure", 0, 3), glm::vec2(4, 20 + 2 * (1 + 3)));
}

TEST_F(Measure, ByteWithoutAGlyphAddsOnlySpacingAndIsRegistered) {
    EXPECT_EQ(fonts["measure"].count((char)0xFF), 0u);
    EXPECT_FLOAT_EQ(measureText("\xFF", "measure", 4, 0).x, 4);
    ASSERT_EQ(fonts["measure"].count((char)0xFF), 1u);
    const vornak::world::Character& g = fonts["measure"][(char)0xFF];
    EXPECT_EQ(g.texture, 0u);
    EXPECT_EQ(g.size, glm::ivec2(0));
    EXPECT_EQ(g.advance, glm::ivec2(0));
}

TEST_F(FrameworkTest, MeasuringAnUnknownFontRegistersItAndALaterLoadKeepsThat) {
    EXPECT_EQ(measureText("", "late", 5, 5), glm::vec2(0, 0));
    EXPECT_EQ(fontSizes.count("late"), 1u);
    EXPECT_EQ(fontSizes["late"], 0);
    EXPECT_EQ(measureText("abc", "late", 2, 9), glm::vec2(6, 0));
    ASSERT_EQ(fonts.count("late"), 1u);
    EXPECT_EQ(fonts["late"].size(), 3u) << "the three bytes as default records";

    CaptureStdout capture;
    loadFont(fontPath, "late", 16, 128);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(late) with 128 glyphs"});
    EXPECT_EQ(fontSizes["late"], 0);
    EXPECT_EQ(fonts["late"].size(), 3u);
    EXPECT_EQ(fonts["late"]['a'].texture, 0u);
    EXPECT_EQ(measureText("abcd", "late", 1, 0), glm::vec2(4, 0));
}
