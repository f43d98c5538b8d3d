// Font loading (the glyph records, padded textures, the lines printed, names that are never
// replaced) and text measurement.
#include "harness.h"
#include <algorithm>
#include <fstream>
#include <iterator>

// A relative path, so it resolves against the working directory; every load in this file, as well
// as rawGlyph and fontWithBrokenGlyphs, reads this one file.
static const char* const fontPath = "res/fonts/Arial.ttf";

// What FreeType itself reports for one character of the font, for comparison.
struct RawGlyph {
    // Bitmap width and rows in pixels as rendered, then bitmap_left and bitmap_top, the offset of
    // the bitmap from the pen position.
    int width, rows, left, top;
    // Advances as FreeType stores them, in 1/64 pixel (26.6 fixed point), not shifted down to
    // whole pixels.
    long advanceX, advanceY;
};

// Opens a library and face of its own on each call, so the reference values do not depend on
// anything loadFont left behind; if any step fails the record stays all zeros.
static RawGlyph rawGlyph(unsigned long code, int pixelSize) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    RawGlyph g{};
    // The nested ifs release each FreeType object only when it was created, the face before the
    // library that owns it.
    if (FT_Init_FreeType(&library) == 0) {
        if (FT_New_Face(library, fontPath, 0, &face) == 0) {
            // A width of 0 tells FreeType to take the width from the height, so the em is
            // pixelSize pixels, the same size the tests pass to loadFont.
            FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixelSize);
            // FT_LOAD_RENDER fills the bitmap, so width and rows are those of the rendered
            // coverage.
            if (FT_Load_Char(face, code, FT_LOAD_RENDER) == 0) {
                FT_GlyphSlot s = face->glyph;
                // Everything is copied out of the glyph slot here, because the slot belongs to the
                // face freed just below.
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
    // Codes from 0 up to but not including the count are loaded, so 255 covers codes 0 to 254.
    loadFont(fontPath, "arial", 48, 255);
    // The printed count is the count asked for, as the broken-glyph test below shows where fewer
    // glyphs register.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(arial) with 255 glyphs"});
    ASSERT_EQ(fonts.count("arial"), 1u);
    const auto& glyphs = fonts["arial"];
    EXPECT_EQ(glyphs.size(), 255u);
    // Keys are plain char, so codes above 127 are written through casts.
    EXPECT_EQ(glyphs.count((char)0), 1u);
    EXPECT_EQ(glyphs.count((char)254), 1u);
    EXPECT_EQ(glyphs.count((char)255), 0u) << "code 255 is never loaded";
    EXPECT_EQ(fontSizes["arial"], 48);
    // Glyph bitmaps hold one byte per texel in rows of any width, so their rows only line up when
    // the unpack alignment is 1; the load leaves that setting in place.
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
}

TEST_F(FrameworkTest, GlyphRecordsArePaddedByOneTexel) {
    loadFont(fontPath, "small", 16, 128);
    for (char c : {'A', 'g', 'W', ' '}) {
        // The cast keeps a char above 127 from sign-extending into a huge code point.
        RawGlyph raw = rawGlyph((unsigned char)c, 16);
        const vornak::world::Character& g = fonts["small"][c];
        // One texel is added on every side and the bearing moves by one: an 11 by 12 bitmap at
        // bearing (1, 12) becomes a 13 by 14 record at (0, 11).
        EXPECT_EQ(g.size, glm::ivec2(raw.width + 2, raw.rows + 2)) << c;
        EXPECT_EQ(g.bearing, glm::ivec2(raw.left - 1, raw.top - 1)) << c;
        // Advances stay in 1/64 pixel; readers divide by 64, as Measure::advance does.
        EXPECT_EQ(g.advance, glm::ivec2((int)raw.advanceX, (int)raw.advanceY)) << c << " (1/64 pixel, unshifted)";
        ASSERT_NE(g.texture, 0u) << c;
        // The uploaded texture has the padded size, not FreeType's.
        EXPECT_EQ(getTextureSize(g.texture, GL_TEXTURE_2D), g.size) << c;
    }
}

TEST_F(FrameworkTest, SpaceGetsATwoByTwoTransparentTexture) {
    loadFont(fontPath, "small", 16, 128);
    const vornak::world::Character& space = fonts["small"][' '];
    // Since the record size is FreeType's size plus 2, a 2 by 2 record means the space renders as
    // an empty bitmap.
    EXPECT_EQ(space.size, glm::ivec2(2, 2));
    EXPECT_GT(space.advance.x, 0) << "the space still moves the pen";
    ASSERT_NE(space.texture, 0u);
    // All four texels are fully transparent, so a drawn space leaves nothing visible.
    EXPECT_EQ(readTexturePixels(space.texture), std::vector<glm::vec4>(4, glm::vec4(0)));
}

TEST_F(FrameworkTest, GlyphTextureHoldsCoverageInRedInsideATransparentBorder) {
    loadFont(fontPath, "small", 16, 128);
    const vornak::world::Character& g = fonts["small"]['M'];
    // Texels come back row by row, so texel (x, y) sits at x + y * width.
    std::vector<glm::vec4> texels = readTexturePixels(g.texture);
    ASSERT_EQ(texels.size(), (size_t)g.size.x * g.size.y);
    float maxRed = 0;
    for (int y = 0; y < g.size.y; y++) {
        for (int x = 0; x < g.size.x; x++) {
            glm::vec4 t = texels[(size_t)(x + y * g.size.x)];
            // Only the outermost ring is padding; the channel checks below run on every texel,
            // border included.
            bool border = x == 0 || y == 0 || x == g.size.x - 1 || y == g.size.y - 1;
            if (border) {
                EXPECT_EQ(t, glm::vec4(0)) << x << "," << y;
            }
            // The coverage occupies the red channel alone.
            EXPECT_EQ(t.g, 0.0f);
            EXPECT_EQ(t.b, 0.0f);
            maxRed = std::max(maxRed, t.r);
        }
    }
    EXPECT_GT(maxRed, 0.9f) << "a stem of the M is fully covered";
}

TEST_F(FrameworkTest, LaterLoadUnderTheSameNameKeepsTheFirst) {
    // The first load of a name decides its glyphs and size.
    loadFont(fontPath, "ui", 16, 100);
    GLuint firstA = fonts["ui"]['A'].texture;
    glm::ivec2 firstSize = fonts["ui"]['A'].size;
    CaptureStdout capture;
    // A second load under the same name still prints success with its own count, while both maps
    // keep the first load's entries: size 16, 100 glyphs and the same texture names.
    loadFont(fontPath, "ui", 32, 128);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(ui) with 128 glyphs"});
    EXPECT_EQ(fontSizes["ui"], 16);
    EXPECT_EQ(fonts["ui"].size(), 100u);
    EXPECT_EQ(fonts["ui"]['A'].texture, firstA);
    EXPECT_EQ(fonts["ui"]['A'].size, firstSize);
}

// A font file that does not load registers nothing, and says so by the name, then why by the
// path: the system's reason where the file cannot be opened or read, else the font library's.
TEST_F(FrameworkTest, FontFileThatDoesNotLoadRegistersNothingAndSaysWhy) {
    // A directory opens but reading it fails, which gives the second kind of reason.
    const std::string folder = ::testing::TempDir();
    const std::string notAFont = writeTempFile("not-a-font.ttf", "plain text, not a font\n");
    struct Case { std::string path, why; };
    // The reasons are the C library's texts for a missing file and for reading a directory, then
    // FreeType's text for an unrecognised format.
    const Case cases[] = {
        {"res/fonts/NoSuchFont.ttf", "the file cannot be opened: No such file or directory"},
        {folder, "the file cannot be read: Is a directory"},
        {notAFont, "the font library cannot read it: unknown file format"},
    };
    for (const Case& c : cases) {
        CaptureStdout capture;
        loadFont(c.path.c_str(), "ghost", 24, 128);
        // Two lines each time: the name first, then the path with its reason.
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{"Failed to load font ghost", "Failed to load font file " + c.path + ": " + c.why}));
        EXPECT_EQ(fonts.count("ghost"), 0u);
        EXPECT_EQ(fontSizes.count("ghost"), 0u);
    }
}

TEST_F(FrameworkTest, CountZeroLoadsNoGlyphButRegistersTheName) {
    CaptureStdout capture;
    // With count 0 the glyph loop never runs, yet the name and its size are still registered.
    loadFont(fontPath, "none", 16, 0);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(none) with 0 glyphs"});
    ASSERT_EQ(fonts.count("none"), 1u);
    EXPECT_TRUE(fonts["none"].empty());
    EXPECT_EQ(fontSizes["none"], 16);
}

// A copy of the font, written to a temp file, in which the outlines of the glyphs of `codes`
// claim 0x7000 contours: FreeType then refuses to load those glyphs, and only those, while
// the face itself still opens. Empty if the font is not laid out as expected.
static std::string fontWithBrokenGlyphs(const std::string& name, const std::string& codes) {
    // The whole file as bytes; if it cannot be read the string is empty, every read below gives 0
    // and the function returns an empty path.
    std::ifstream in(fontPath, std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), {});
    // TrueType numbers are big-endian; a read that would run past the end returns 0 instead of
    // touching memory outside the string.
    auto u16 = [&](size_t at) -> size_t {
        return at + 2 <= font.size() ? (size_t)(unsigned char)font[at] << 8 | (unsigned char)font[at + 1] : 0;
    };
    auto u32 = [&](size_t at) -> size_t { return u16(at) << 16 | u16(at + 2); };
    size_t head = 0, loca = 0, glyf = 0, glyfLength = 0;
    // u16(4) is the table count in the font header; table records start at byte 12, 16 bytes each,
    // with the table's offset at +8 and its length at +12.
    for (size_t i = 0, n = u16(4); i < n; i++) {
        size_t record = 12 + 16 * i;
        // std::min keeps substr from throwing on a record past the end; the short tag then matches
        // nothing.
        std::string tag = font.substr(std::min(record, font.size()), 4);
        if (tag == "head") head = u32(record + 8);
        if (tag == "loca") loca = u32(record + 8);
        if (tag == "glyf") glyf = u32(record + 8), glyfLength = u32(record + 12);
    }
    if (!head || !loca || !glyf) return "";
    // Byte 50 of the head table is the loca format: 1 means 32-bit byte offsets, 0 means 16-bit
    // entries holding half the offset.
    const bool longOffsets = u16(head + 50) == 1;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FreeType serves only to map character codes to glyph indices; the bytes are edited by hand.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath, 0, &face)) return "";
    bool ok = true;
    for (char c : codes) {
        FT_UInt index = FT_Get_Char_Index(face, (unsigned char)c);
        // A glyph's data runs from its loca entry to the next one; a short entry of 288 means byte
        // 576 of glyf.
        size_t offset = longOffsets ? u32(loca + 4 * index) : 2 * u16(loca + 2 * index);
        size_t next = longOffsets ? u32(loca + 4 * index + 4) : 2 * u16(loca + 2 * index + 2);
        // Index 0 is the missing glyph, equal offsets mean a glyph with no outline to damage, and
        // the upper bound keeps the write inside glyf; once ok is false no later code is written.
        ok = ok && index != 0 && next > offset && next <= glyfLength;
        if (ok) font[glyf + offset] = 0x70, font[glyf + offset + 1] = 0; // numberOfContours
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // The copy is written only when every code in codes was damaged.
    return ok ? writeTempFile(name, font) : "";
}

// Glyphs that fail are counted in one line and left out; the font is registered with the rest.
TEST_F(FrameworkTest, GlyphsThatFailToLoadAreCountedAndSkipped) {
    const std::string path = fontWithBrokenGlyphs("broken.ttf", "ABC");
    ASSERT_NE(path, "") << "could not damage a copy of the font";
    CaptureStdout capture;
    // 'D' is 68, so codes 0 to 67 are tried and three of them fail.
    loadFont(path.c_str(), "broken", 24, 'D'); // codes 0 to 'C'
    // One error line for all failures comes before the success line, which still names the 68
    // asked for.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ERROR::FREETYPE: Failed to load 3 GLyph(s)",
                                                          "Loaded font " + path + "(broken) with 68 glyphs"}));
    ASSERT_EQ(fonts.count("broken"), 1u);
    const auto& glyphs = fonts["broken"];
    // 68 tried minus the 3 damaged leaves 65.
    EXPECT_EQ(glyphs.size(), 65u);
    for (char c : {'A', 'B', 'C'}) EXPECT_EQ(glyphs.count(c), 0u) << c;
    // '@' is the code just before 'A', so the damage reaches no neighbour.
    for (char c : {'\0', ' ', '@'}) EXPECT_EQ(glyphs.count(c), 1u) << (int)c;
    EXPECT_NE(glyphs.at('@').texture, 0u);
    EXPECT_EQ(fontSizes["broken"], 24);
}

// ============================================================================
// Measuring
// ============================================================================

class Measure : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // When the base fixture skips the test, no font is loaded.
        if (IsSkipped()) return;
        // Loaded only when the name is absent; a repeat load could not change it, since the first
        // load under a name is kept.
        if (!fonts.count("measure")) loadFont(fontPath, "measure", 20, 255);
    }
    // Advance in pixels: the stored 1/64-pixel value over 64. operator[] inserts a zero record for
    // a code the font lacks.
    static float advance(char c) { return (float)fonts["measure"][c].advance.x / 64.0f; }
};

TEST_F(Measure, EmptyTextIsTheFontSizeHigh) {
    // Empty text is 0 wide and as high as the font size, 20; neither spacing is applied.
    EXPECT_EQ(measureText("", "measure", 3, 7), glm::vec2(0, 20));
}

TEST_F(Measure, WidthSumsAdvancesPlusSpacing) {
    struct Case { std::string text; float charSpacing, lineSpacing; };
    for (Case c : {Case{"A", 0, 0}, Case{"Hello, world", 0, 0}, Case{"Hello", 2.5f, 0}, Case{"il", -1, 10}}) {
        float width = 0;
        // Spacing follows every character, the last one included: "Hello" at 2.5 is its five
        // advances plus 12.5, and "il" at -1 its two advances minus 2.
        for (char ch : c.text) width += advance(ch) + c.charSpacing;
        glm::vec2 size = measureText(c.text, "measure", c.charSpacing, c.lineSpacing);
        EXPECT_FLOAT_EQ(size.x, width) << c.text;
        // Line spacing counts only with a vertical advance, as the fractions test below shows;
        // these glyphs advance 0 down, so the height stays 20.
        EXPECT_EQ(size.y, 20.0f) << c.text << ": a horizontal font ignores the line spacing";
    }
}

TEST_F(Measure, MonospaceUsesTheAdvanceOfM) {
    // currentMonospace is framework-wide and is turned off again before the test ends.
    currentMonospace = true;
    float m = advance('m');
    // Every character counts as wide as 'm': "iiii" with spacing 1 is 4 * (m + 1).
    EXPECT_FLOAT_EQ(measureText("iiii", "measure", 1, 0).x, 4 * (m + 1));
    EXPECT_FLOAT_EQ(measureText("W.", "measure", 0, 0).x, 2 * m);
    currentMonospace = false;
    // Proportional again, the narrow 'i' makes the same text shorter.
    EXPECT_LT(measureText("iiii", "measure", 1, 0).x, 4 * (m + 1));
}

// In monospace both lookups register what they miss: the character and the 'm'.
TEST_F(FrameworkTest, MonospaceMeasureRegistersTheCharacterAndTheM) {
    // A font built by hand: a size and a single 'x' that advances 7 pixels.
    fontSizes["sparse"] = 10;
    fonts["sparse"]['x'].advance = glm::ivec2(7 * 64, 0);
    currentMonospace = true;
    // Each of 'y' and 'x' counts as the missing 'm', which advances 0, so only the spacing of 1
    // per character adds up, to 2; the 7-pixel advance of 'x' is never read. The height is the
    // font size, 10.
    EXPECT_EQ(measureText("yx", "sparse", 1, 0), glm::vec2(2, 10)) << "two missing 'm's, spacing only";
    const auto& glyphs = fonts["sparse"];
    EXPECT_EQ(glyphs.size(), 3u);
    for (char c : {'x', 'y', 'm'}) EXPECT_EQ(glyphs.count(c), 1u) << c;
    // Lookups insert default records: 'y' and 'm' now exist with zero advance.
    EXPECT_EQ(glyphs.at('y').advance, glm::ivec2(0));
    currentMonospace = false;
}

TEST_F(Measure, AdvancesCountInFractionsAcrossAndWholePixelsDown) {
    // 100/64 pixel: 1.5625 across, but only 1 whole pixel (plus the line spacing) down.
    fonts["measure"]['\x01'].advance = glm::ivec2(100, 0);
    fonts["measure"]['\x02'].advance = glm::ivec2(128, 100);
    // Across, 100/64 is 1.5625 and two of them 3.125; the y advance is 0, so the line spacing of 3
    // is not added.
    EXPECT_EQ(measureText("\x01\x01", "measure", 0, 3), glm::vec2(3.125f, 20));
    // 128/64 is 2 across, twice 4; down, 100 shifts to 1 whole pixel and each character adds 1 +
    // 3, giving 20 + 8.
    EXPECT_EQ(measureText("\x02\x02", "measure", 0, 3), glm::vec2(4, 20 + 2 * (1 + 3)));
}

TEST_F(Measure, ByteWithoutAGlyphAddsOnlySpacingAndIsRegistered) {
    // The font loaded codes 0 to 254, so 0xFF has no glyph.
    EXPECT_EQ(fonts["measure"].count((char)0xFF), 0u);
    // Its zero advance leaves just the spacing of 4.
    EXPECT_FLOAT_EQ(measureText("\xFF", "measure", 4, 0).x, 4);
    ASSERT_EQ(fonts["measure"].count((char)0xFF), 1u);
    const vornak::world::Character& g = fonts["measure"][(char)0xFF];
    EXPECT_EQ(g.texture, 0u);
    EXPECT_EQ(g.size, glm::ivec2(0));
    EXPECT_EQ(g.advance, glm::ivec2(0));
}

TEST_F(FrameworkTest, MeasuringAnUnknownFontRegistersItAndALaterLoadKeepsThat) {
    // An unknown font is registered with size 0, so even empty text is 0 high.
    EXPECT_EQ(measureText("", "late", 5, 5), glm::vec2(0, 0));
    EXPECT_EQ(fontSizes.count("late"), 1u);
    EXPECT_EQ(fontSizes["late"], 0);
    // Each of 'a', 'b', 'c' adds only the spacing of 2; line spacing 9 is ignored, since default
    // records advance 0 down.
    EXPECT_EQ(measureText("abc", "late", 2, 9), glm::vec2(6, 0));
    ASSERT_EQ(fonts.count("late"), 1u);
    EXPECT_EQ(fonts["late"].size(), 3u) << "the three bytes as default records";

    CaptureStdout capture;
    // Registered by measuring, the name counts as taken: the load prints success but keeps size 0
    // and the three textureless records.
    loadFont(fontPath, "late", 16, 128);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Loaded font res/fonts/Arial.ttf(late) with 128 glyphs"});
    EXPECT_EQ(fontSizes["late"], 0);
    EXPECT_EQ(fonts["late"].size(), 3u);
    EXPECT_EQ(fonts["late"]['a'].texture, 0u);
    // 'd' too becomes a zero record, so four characters at spacing 1 give 4, and the height stays
    // 0.
    EXPECT_EQ(measureText("abcd", "late", 1, 0), glm::vec2(4, 0));
}
