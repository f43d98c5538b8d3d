// ParagraphQuark: the greedy wrap and its height, the constructors' slots, setters forcing
// a new render, and the rendered texture and screen picture read back.
#include "paragraphquark.h"
#include "widget_fixture.h"
#include <algorithm>

class ParagraphTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (IsSkipped()) return;
        if (!fonts.count("arial")) loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
        ASSERT_TRUE(fonts.count("arial") && fonts["arial"].count('a')) << "the font did not load";
        prepareWindow();
    }
};

// Width of s at font size fs, as the wrap measures it.
static float widthAt(const std::string& s, float fs) {
    glm::vec2 m = measureText(s, "arial", 0, 0);
    return fs / m.y * m.x;
}

static ParagraphQuark paragraph(const std::string& text, float width, float fs, float indent,
                                float spacing = 0, const std::string& font = "arial") {
    ParagraphQuark p(glm::vec3(0), text, width, fs, indent, font);
    if (spacing != 0) {
        p.setFloat(5, spacing);
        p.layout();
    }
    return p;
}

// ============================================================================
// Layout
// ============================================================================

TEST_F(ParagraphTest, LayoutLinesAndHeight) {
    struct Case {
        const char* name;
        std::string text;
        float width, fs, indent, spacing;
        std::vector<std::string> lines;
        float height;
    };
    const float twoWords = widthAt("ab c", 24); // "ab " fits, "ab c" does not
    const Case cases[] = {
        {"empty text", "", 200, 24, 0, 0, {""}, 48},
        {"empty text with spacing", "", 200, 24, 0, 10, {""}, 58},
        {"newline", "a\nb", 200, 24, 5, 0, {"a\n", "b"}, 2 * 36 + 12},
        {"trailing newline", "a\n", 200, 24, 0, 0, {"a\n", ""}, 2 * 36 + 12},
        {"one character", "0", 200, 24, 0, 0, {"0"}, 48},
        {"cut after the blank", "ab cd", twoWords, 24, 0, 0, {"ab ", "cd"}, 2 * 36 + 12},
        {"indent at least the width", "ab", 100, 24, 100, 0, {"", "ab"}, 2 * 36 + 12},
        {"font never loaded", "ab cd ef gh", 1, 24, 0, 0, {"ab cd ef gh"}, 48},
        {"spacing between lines", "a\nb\nc", 200, 20, 0, 7, {"a\n", "b\n", "c"}, 3 * (30 + 7) + 10},
    };
    for (const Case& c : cases) {
        ParagraphQuark p = paragraph(c.text, c.width, c.fs, c.indent, c.spacing,
                                     std::string(c.name) == "font never loaded" ? "nofont" : "arial");
        EXPECT_EQ(p.lines, c.lines) << c.name;
        EXPECT_EQ(p.scale, glm::vec3(c.width, c.height, 0)) << c.name;
    }
}

// A first word too wide for the box is cut after its first character; the lines after a
// cut or a newline start afresh, so no cut ever drops or repeats a character.
TEST_F(ParagraphTest, CutsKeepEveryCharacter) {
    const std::string text = "abcdefghij klmnopqrstuv wx\nyz\n\n0123456789 a b c";
    for (float width : {1.0f, 10.0f, 30.0f, 60.0f, 120.0f})
        for (float indent : {0.0f, 20.0f, 100.0f, 300.0f}) {
            ParagraphQuark p = paragraph(text, width, 24, indent);
            std::string joined;
            for (const std::string& line : p.lines) joined += line;
            EXPECT_EQ(joined, text) << "width " << width << " indent " << indent;
            if (indent < width && indent + widthAt("abcdefghij", 24) >= width) {
                EXPECT_EQ(p.lines[0], "a") << "width " << width << " indent " << indent;
            }
        }
}

// Every line, after a cut or a newline as at the start of the text, begins with no break
// position: its first character makes one, and the next cut takes the line up to there.
TEST_F(ParagraphTest, LinesAfterACutOrNewlineBreakAfresh) {
    const float width = 30; // three of these letters at size 24
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abcdefghij", {"a", "bcd", "e", "fgh", "ij"}},
        {"abcdefghij xy", {"a", "bcd", "e", "fgh", "ij xy"}},
        {"ab cdefgh", {"ab ", "c", "def", "gh"}},
        {"a \nabcdefghij", {"a \n", "a", "bcd", "e", "fgh", "ij"}},
    };
    for (const Case& c : cases) EXPECT_EQ(paragraph(c.text, width, 24, 0).lines, c.lines) << c.text;
}

TEST_F(ParagraphTest, ConstructorSlots) {
    ParagraphQuark p(glm::vec3(1, 2, 3), "text", 200, 24, 5, "arial");
    EXPECT_EQ(p.ints, (std::vector<unsigned int>{0, 0, 0, 0, quadVAO, standardShader, 0, 1}));
    EXPECT_EQ(p.floats, (std::vector<float>{0.4f, 0.1f, 200, 24, 5}));
    EXPECT_EQ(p.bools, (std::vector<bool>{true, false}));
    EXPECT_EQ(p.vec4s, (std::vector<glm::vec4>{glm::vec4(0, 0, 0, 1), glm::vec4(1), glm::vec4(0)}));
    EXPECT_EQ(p.strings, (std::vector<std::string>{"text", "arial"}));
    EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(p.scale, glm::vec3(200, 48, 0));
    EXPECT_EQ(p.lines, std::vector<std::string>{"text"});
    EXPECT_FALSE(p.built);
    EXPECT_EQ(p.texture, 0u);
}

TEST_F(ParagraphTest, DefaultConstructedDrawsNothing) {
    ParagraphQuark p;
    EXPECT_EQ(p.strings, (std::vector<std::string>{"", "arial"}));
    EXPECT_EQ(p.scale, glm::vec3(1));
    EXPECT_TRUE(p.lines.empty());
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<glm::u8vec4> before = readPixels(0, 0, screenWidth, screenHeight);
    GLuint triangles = primitivesDrawn([&] { p.draw(); });
    EXPECT_EQ(p.lines, std::vector<std::string>{""});
    EXPECT_EQ(p.scale, glm::vec3(0));
    EXPECT_EQ(p.texture, 0u);
    EXPECT_TRUE(p.built);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(triangles, 2u); // the zero-sized rectangle only
    EXPECT_TRUE(readPixels(0, 0, screenWidth, screenHeight) == before);
}

// ============================================================================
// Rendering
// ============================================================================

TEST_F(ParagraphTest, EverySetterForcesANewRender) {
    const std::pair<const char*, std::function<void(ParagraphQuark&)>> setters[] = {
        {"setVAO", [](ParagraphQuark& p) { p.setVAO(p.getInt(4), p.getIndexCount()); }},
        {"setInt", [](ParagraphQuark& p) { p.setInt(7, p.getInt(7)); }},
        {"setFloat", [](ParagraphQuark& p) { p.setFloat(3, p.getFloat(3)); }},
        {"setVec4", [](ParagraphQuark& p) { p.setVec4(0, p.getVec4(0)); }},
        {"setBool", [](ParagraphQuark& p) { p.setBool(0, p.getBool(0)); }},
        {"setMat4", [](ParagraphQuark& p) { p.setMat4(0, p.getMat4(0)); }},
        {"setString", [](ParagraphQuark& p) { p.setString(0, p.getString(0)); }},
    };
    for (const auto& [name, set] : setters) {
        ParagraphQuark p(glm::vec3(0, 100, 0), "same", 100, 20, 0, "arial");
        p.draw();
        const GLuint first = p.texture;
        p.position = glm::vec3(5, 200, 0); // placement is not a setting
        p.rotation = glm::vec3(0, 0, 0.1f);
        p.draw();
        EXPECT_EQ(p.texture, first) << name;
        set(p);
        EXPECT_FALSE(p.built) << name;
        p.draw();
        EXPECT_NE(p.texture, first) << name;
        EXPECT_TRUE(p.built) << name;
    }
}

TEST_F(ParagraphTest, CopyAssignmentSharesTheTexture) {
    ParagraphQuark a(glm::vec3(0, 100, 0), "one\ntwo", 100, 20, 0, "arial");
    a.draw();
    ParagraphQuark b;
    b = a;
    EXPECT_EQ(b.texture, a.texture);
    EXPECT_TRUE(b.built);
    EXPECT_EQ(b.lines, a.lines);
    b.setString(0, "other");
    b.layout();
    EXPECT_EQ(a.lines, (std::vector<std::string>{"one\n", "two"}));
    EXPECT_EQ(a.getString(0), "one\ntwo");
}

// A render with no size makes no target; the framebuffer bound at that moment is the
// caller's and survives it.
TEST_F(ParagraphTest, ZeroSizedRenderLeavesTheCallersFramebuffer) {
    GLuint texture = 0;
    beginRenderToTexture(&texture, 8, 8, GL_LINEAR, GL_RGBA);
    GLint callers = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &callers);
    ParagraphQuark p(glm::vec3(0), "x", 0, 20, 0, "arial");
    p.render();
    EXPECT_EQ(p.texture, 0u);
    EXPECT_TRUE(glIsFramebuffer((GLuint)callers));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, callers);
}

// Rows of the rendered texture, counted from its top, that hold ink (alpha above 0), with
// the darkest ink's brightest channel.
struct Ink {
    std::vector<int> rows;
    float brightest = 0;
    int minX = 1 << 30, maxX = -1;
};
static Ink inkOf(const ParagraphQuark& p, int fromRow = 0, int toRow = 1 << 30) {
    glm::ivec2 size = getTextureSize(p.texture, GL_TEXTURE_2D);
    std::vector<glm::vec4> px = readTexturePixels(p.texture);
    Ink ink;
    for (int r = 0; r < size.y; r++) {
        const int fromTop = size.y - 1 - r; // the texture is stored bottom row first
        if (fromTop < fromRow || fromTop >= toRow) continue;
        bool any = false;
        for (int x = 0; x < size.x; x++) {
            const glm::vec4 c = px[(size_t)r * size.x + x];
            if (c.a <= 0.0f) continue;
            any = true;
            if (c.a > 0.5f) ink.brightest = std::max({ink.brightest, c.r, c.g, c.b});
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
        }
        if (any) ink.rows.push_back(fromTop);
    }
    return ink;
}

TEST_F(ParagraphTest, RenderedTextIsDarkInkInsideItsLines) {
    const float fs = 24, spacing = 20, pitch = 1.5f * fs + spacing;
    ParagraphQuark p = paragraph("Hello\nworld\nagain", 200, fs, 0, spacing);
    p.render();
    ASSERT_NE(p.texture, 0u);
    EXPECT_EQ(getTextureSize(p.texture, GL_TEXTURE_2D), glm::ivec2(200, (int)p.scale.y));
    Ink ink = inkOf(p);
    ASSERT_FALSE(ink.rows.empty());
    EXPECT_LT(ink.brightest, 0.1f); // black text
    std::vector<int> perLine(3, 0);
    for (int row : ink.rows) {
        // Line i's box spans rows -fs/2 + i * pitch to that plus 1.5 fs; nothing between.
        const int line = (int)((row + fs / 2) / pitch);
        const float top = -fs / 2 + line * pitch;
        ASSERT_LT(line, 3) << "row " << row;
        EXPECT_LT(row, top + 1.5f * fs) << "row " << row << " lies between lines";
        perLine[line]++;
    }
    for (int i = 0; i < 3; i++) EXPECT_GT(perLine[i], 5) << "line " << i;
}

TEST_F(ParagraphTest, AlignmentPlacesEachLine) {
    const float width = 300, fs = 24, indent = 40;
    // Ink extent of one line of a rendered paragraph.
    auto extent = [&](unsigned int alignment, const std::string& text, float w, float ind, int line) {
        ParagraphQuark p = paragraph(text, w, fs, ind);
        p.setInt(7, alignment);
        p.render();
        const int top = (int)(-fs / 2 + line * 1.5f * fs);
        Ink ink = inkOf(p, top, top + (int)(1.5f * fs));
        EXPECT_FALSE(ink.rows.empty()) << text << " line " << line;
        return glm::vec2(ink.minX, ink.maxX);
    };
    // Each line against the same line laid out without an indent: the shift is the indent
    // where a line starts at it, and nothing where it does not.
    const float cutAt = widthAt("abc a", fs); // "abc abc" is cut after the blank
    struct Case {
        const char* name;
        unsigned int alignment;
        std::string text;
        float widthWithout, widthWith; // box width without and with the indent
        int line;
        char measure; // 'l' ink start, 'r' ink end, 'c' ink centre
        float shift;
    };
    const Case cases[] = {
        {"left, first line", 1, "abc\nabc", width, width, 0, 'l', indent},
        {"left, after a newline", 1, "abc\nabc", width, width, 1, 'l', indent},
        {"left, after a cut", 1, "abc abc", cutAt, cutAt + indent, 1, 'l', 0},
        {"right, first line", 2, "abc\nabc", width, width, 0, 'r', 0},
        {"right, after a newline", 2, "abc\nabc", width, width, 1, 'r', 0},
        {"centred, first line", 0, "abc\nabc", width, width, 0, 'c', indent},
        {"centred, after a newline", 0, "abc\nabc", width, width, 1, 'c', indent},
        // The box is wider by the indent, so its centre moves by half of it.
        {"centred, after a cut", 0, "abc abc", cutAt, cutAt + indent, 1, 'c', indent / 2},
        {"other values centre", 9, "abc\nabc", width, width, 0, 'c', indent},
    };
    for (const Case& c : cases) {
        const glm::vec2 without = extent(c.alignment, c.text, c.widthWithout, 0, c.line);
        const glm::vec2 with = extent(c.alignment, c.text, c.widthWith, indent, c.line);
        const glm::vec2 shift = with - without;
        const float got = c.measure == 'l' ? shift.x : c.measure == 'r' ? shift.y : (shift.x + shift.y) / 2;
        EXPECT_NEAR(got, c.shift, 1.0f) << c.name;
    }
}

// On screen the paragraph's rectangle stands on `position` (its lower-left corner), and the
// text reads upright: a T's bar is above its stem.
TEST_F(ParagraphTest, DrawShowsTheTextUprightAbovePosition) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ParagraphQuark p(glm::vec3(100, 400, 0), "T", 120, 96, 0, "arial");
    p.draw();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<glm::u8vec4> px = readPixels(0, 0, screenWidth, screenHeight);
    int firstRow = -1, lastRow = -1, firstWidth = 0, lastWidth = 0;
    for (int y = 0; y < screenHeight; y++) {
        int width = 0;
        for (int x = 0; x < screenWidth; x++)
            if (px[(size_t)(screenHeight - 1 - y) * screenWidth + x].r < 128) {
                width++;
                EXPECT_TRUE(x >= 100 && x < 220 && y >= 400 - p.scale.y && y < 400) << x << ", " << y;
            }
        if (width == 0) continue;
        if (firstRow < 0) firstRow = y, firstWidth = width;
        lastRow = y, lastWidth = width;
    }
    ASSERT_GE(firstRow, 0) << "nothing drawn";
    EXPECT_GT(lastRow - firstRow, 40);
    EXPECT_GT(firstWidth, 3 * lastWidth) << "the bar should be on top";
}

// A paragraph's first draw renders first; it still lands in the target the caller had bound.
TEST_F(ParagraphTest, FirstDrawLandsInTheCallersTarget) {
    GLuint target = 0;
    beginRenderToTexture(&target, 200, 100, GL_NEAREST, GL_RGBA);
    ParagraphQuark p(glm::vec3(10, 90, 0), "Ink", 150, 40, 0, "arial");
    p.draw();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    int inked = 0;
    for (const glm::vec4& c : readTexturePixels(target)) inked += c.a > 0.5f;
    EXPECT_GT(inked, 100);
}
