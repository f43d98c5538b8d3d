// Text drawing: a word lands legibly in the box fitted into the transform, newlines draw as
// blanks, monospace cells, empty text and fonts that were never loaded.
#include "harness.h"
#include <algorithm>
#include <functional>

// Paints "inCol" weighted by the glyph coverage (red of the "distance" texture).
static const char* coverageVertex = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
uniform mat4 view, ortho, model;
uniform bool ui;
out vec2 uv;
void main() {
    uv = texCoord;
    gl_Position = ui ? ortho * model * position : ortho * view * model * position;
}
)";
static const char* coverageFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D distance;
uniform vec4 inCol;
uniform bool isGlyph, textAnaglyph, probe;
out vec4 fragColor;
void main() {
    fragColor = isGlyph ? vec4(inCol.rgb, inCol.a * texture(distance, uv).r) : inCol;
    if (probe && textAnaglyph) fragColor = vec4(1.0);
}
)";

static GLuint coverageProgram() {
    static GLuint program = createShaderProgram(coverageVertex, coverageFragment);
    return program;
}

static const glm::vec4 white(1, 1, 1, 1);

class TextTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped()) return;
        // Painting the glyphs leaves the viewport on the last glyph: set it again.
        if (!fonts.count("arial")) loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
        glViewport(0, 0, W, H);
        ASSERT_TRUE(fonts.count("arial") && fonts["arial"].count('V')) << "the font did not load";
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        resetDrawState();
        currentShader = coverageProgram();
        currentDrawMode = 1;
        currentUiMode = true;
        clear();
    }
    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Ink as a W x H mask, rows from the top.
    std::vector<bool> inkMask() const {
        std::vector<glm::u8vec4> px = readPixels(0, 0, W, H);
        std::vector<bool> ink((size_t)W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                glm::u8vec4 p = px[(size_t)(H - 1 - y) * W + x];
                ink[(size_t)y * W + x] = std::max({p.r, p.g, p.b}) > 64;
            }
        return ink;
    }
    std::vector<glm::u8vec4> drawn(const std::function<void()>& f) const {
        clear();
        f();
        return readPixels(0, 0, W, H);
    }
};

// The half-extents (in pixels) of the box that text is fitted into inside a w x h rectangle.
static glm::vec2 fittedHalfSize(const std::string& text, float w, float h) {
    glm::vec2 m = measureText(text, "arial", 0, 0);
    float bw = m.x + 10, bh = m.y + 48 * 0.3f + 10;
    glm::vec2 half(w / 2, bh / bw * w / 2);
    if (half.y > h / 2) half = glm::vec2(bw / bh * h / 2, h / 2);
    return half;
}


TEST(FlattenNewlines, EveryLineFeedBecomesABlank) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"abc", "abc"}, {"a\nb", "a b"}, {"\n\nx\n", "  x "}, {"a\r\nb", "a\r b"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(flattenNewlines(in), out);
}

// "Vornak" in a 600 x 200 rectangle: ink spans the fitted box, lies nowhere outside it, shows
// six letters side by side and an upright V (wide at the top, narrow at the bottom).
TEST_F(TextTest, RenderedWordIsLegibleInsideItsBox) {
    for (bool standard : {false, true}) {
        SCOPED_TRACE(standard ? "standard program" : "coverage program");
        clear();
        if (standard) currentShader = standardShader;
        const float x0 = 100, y0 = 300, w = 600, h = 200;
        currentTransform = rectModelMatrix(x0, y0, w, h, 0, 0, 0, glm::mat4(1));
        GLuint triangles = primitivesDrawn([] { drawText("Vornak", "arial", 0, white, 0, 0, 0, 0); });
        EXPECT_EQ(triangles, 12u) << "one quad per glyph with the default count";

        glm::vec2 half = fittedHalfSize("Vornak", w, h), centre(x0 + w / 2, y0 + h / 2);
        std::vector<bool> ink = inkMask();
        int left = W, right = -1, top = H, bottom = -1, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!ink[(size_t)y * W + x]) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                if (std::abs(x + 0.5f - centre.x) > half.x + 3 || std::abs(y + 0.5f - centre.y) > half.y + 3) ++outside;
            }
        EXPECT_EQ(outside, 0) << "ink outside the fitted box";
        ASSERT_GT(right, left);
        EXPECT_GT(right - left, 1.8f * half.x) << "the word spans the box";
        EXPECT_GT(bottom - top, 0.6f * half.y);

        // Six letters, so every sixth of the ink's width holds some ink.
        for (int s = 0; s < 6; ++s) {
            int from = left + (right - left) * s / 6, to = left + (right - left) * (s + 1) / 6, count = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = from; x < to; ++x) count += ink[(size_t)y * W + x];
            EXPECT_GT(count, 50) << "slice " << s;
        }
        // The V: the columns of ink from the left up to the first empty column.
        auto columnHasInk = [&](int x) {
            for (int y = top; y <= bottom; ++y)
                if (ink[(size_t)y * W + x]) return true;
            return false;
        };
        int vRight = left;
        while (vRight + 1 <= right && columnHasInk(vRight + 1)) ++vRight;
        auto span = [&](int y) {
            int a = W, b = -1;
            for (int x = left; x <= vRight; ++x)
                if (ink[(size_t)y * W + x]) a = std::min(a, x), b = std::max(b, x);
            return b - a;
        };
        int vTop = H, vBottom = -1;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= vRight; ++x)
                if (ink[(size_t)y * W + x]) vTop = std::min(vTop, y), vBottom = std::max(vBottom, y);
        ASSERT_GT(vBottom, vTop);
        EXPECT_GT(span(vTop + (vBottom - vTop) / 8), 2 * span(vBottom - (vBottom - vTop) / 8)) << "V upright";
    }
}

TEST_F(TextTest, NewlineDrawsExactlyLikeABlank) {
    currentTransform = rectModelMatrix(50, 100, 700, 300, 0, 0, 0, glm::mat4(1));
    auto blank = drawn([] { drawText("Vor nak\tx", "arial", 0, white, 0, 0, 0, 0); });
    auto newline = drawn([] { drawText("Vor\nnak\tx", "arial", 0, white, 0, 0, 0, 0); });
    EXPECT_TRUE(blank == newline);
    EXPECT_TRUE(std::count(blank.begin(), blank.end(), glm::u8vec4(0, 0, 0, 255)) < (long)blank.size());
}

TEST_F(TextTest, EmptyTextSetsTheUniformsAndDrawsNothing) {
    currentTransform = rectModelMatrix(50, 100, 700, 300, 0, 0, 0, glm::mat4(1));
    const glm::vec4 colour(0.2f, 0.4f, 0.6f, 1);
    EXPECT_EQ(primitivesDrawn([&] { drawText("", "arial", 0, colour, 0, 0, 0, 0); }), 0u);
    glm::vec4 inCol(0);
    glGetUniformfv(currentShader, glGetUniformLocation(currentShader, "inCol"), &inCol[0]);
    EXPECT_EQ(inCol, colour);
    GLint anaglyph = -1;
    glGetUniformiv(currentShader, glGetUniformLocation(currentShader, "textAnaglyph"), &anaglyph);
    EXPECT_EQ(anaglyph, 0) << "textAnaglyph is cleared after the text";
}

TEST_F(TextTest, TextAnaglyphIsOnWhileTheGlyphsDraw) {
    currentTransform = rectModelMatrix(50, 100, 700, 300, 0, 0, 0, glm::mat4(1));
    currentFloatUniforms.clear();
    glUseProgram(currentShader);
    glUniform1i(glGetUniformLocation(currentShader, "probe"), 1);
    drawText("Vornak", "arial", 0, glm::vec4(0, 0, 0, 1), 0, 0, 0, 0);
    glUniform1i(glGetUniformLocation(currentShader, "probe"), 0);
    std::vector<glm::u8vec4> px = readPixels(0, 0, W, H);
    EXPECT_GT(std::count(px.begin(), px.end(), glm::u8vec4(255, 255, 255, 255)), 1000)
        << "glyph quads drew with textAnaglyph set";
}

// In monospace every glyph sits in a cell of the 'm': what follows an 'i' lands where it
// lands after an 'm', and an 'i' is centred on the 'm' cell it occupies.
TEST_F(TextTest, MonospacePutsEveryGlyphInAnMCell) {
    const float x0 = 100, y0 = 100, w = 400, h = 600; // width-bound: the box fills the width
    currentTransform = rectModelMatrix(x0, y0, w, h, 0, 0, 0, glm::mat4(1));
    const auto& glyphs = fonts["arial"];
    const vornak::world::Character m = glyphs.at('m'), i = glyphs.at('i');
    const float advance = m.advance.x / 64.0f;
    const float scale = (w / 2) / advance; // window pixels per font pixel for two cells
    const float centre = x0 + w / 2;       // where the second cell begins

    // Right of the first cell's overhang, "im" and "mm" draw the same pixels.
    auto rightOfFirstCell = [&](const std::vector<glm::u8vec4>& px) {
        int from = (int)(centre + (std::max(0.0f, m.bearing.x + m.size.x - advance) + 1) * scale);
        std::vector<glm::u8vec4> part;
        for (int y = 0; y < H; ++y) part.insert(part.end(), px.begin() + (size_t)y * W + from, px.begin() + (size_t)y * W + W);
        return part;
    };
    for (bool mono : {true, false}) {
        currentMonospace = mono;
        auto im = drawn([] { drawText("im", "arial", 0, white, 0, 0, 0, 0); });
        auto mm = drawn([] { drawText("mm", "arial", 0, white, 0, 0, 0, 0); });
        EXPECT_EQ(rightOfFirstCell(im) == rightOfFirstCell(mm), mono)
            << (mono ? "second cell moved after an 'i'" : "proportional text should differ");
    }

    currentMonospace = true;
    clear();
    drawText("mi", "arial", 0, white, 0, 0, 0, 0);
    std::vector<bool> ink = inkMask();
    float sum = 0, n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = (int)centre + 1; x < W; ++x)
            if (ink[(size_t)y * W + x]) sum += x + 0.5f, n += 1;
    ASSERT_GT(n, 0);
    float expected = x0 + (i.bearing.x + advance + m.size.x / 2.0f) * scale;
    EXPECT_NEAR(sum / n, expected, 1.5f * scale) << "the 'i' is centred on the 'm' cell";
}

// Glyph quads of a hand-made font, placed by hand. Font size 20; glyphs as (size, bearing,
// advance in 1/64 pixel):
//   'b': (6, 9), (2, 9), (8, 5) pixels; it moves the pen down by 5 + lineGap
//   'a': (10, 20), (0, 16), (12, 0) pixels
// "ba" measures 20 by 20 + 5, so the padded box is bw = 30 by bh = 25 + 20 * 0.3 + 10 = 41.
// In a 300 x 600 rectangle centred at (400, 400) it is fitted to half-sizes 150 by 150 * 41 / 30
// = 205: 15 window pixels per font pixel across the unpadded width (2 * 150 / 20), 10 down
// (2 * 205 / 41), and a glyph's half-extent is its size times 150 / 30 = 5 across and
// 205 / 41 = 5 down. The baseline term is ((41 - 10) - 6) / 2 = 12.5 font pixels.
//   'b': centre x (2 + 0 + 6 / 2) * 2 / 20 - 1 = -0.5, so 400 - 75 = 325, half-width 30;
//        centre y (0 - 9 + 9 / 2 [integer: 4] + 12.5) * 10 = 75 below 400, half-height 45.
//   'a': pen (8, 5 + gap); centre x (0 + 8 + 5) * 2 / 20 - 1 = 0.3, so 445, half-width 50;
//        centre y (5 + gap - 16 + 10 + 12.5) * 10 = 115 + 10 gap below 400, half-height 100.
TEST_F(TextTest, GlyphsOfAHandMadeFontLandWhereWorkedOut) {
    GLuint solid = 0;
    glGenTextures(1, &solid);
    glBindTexture(GL_TEXTURE_2D, solid);
    const unsigned char full[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, full);
    fontSizes["handmade"] = 20;
    fonts["handmade"]['b'] = vornak::world::Character{solid, {6, 9}, {2, 9}, {8 * 64, 5 * 64}};
    fonts["handmade"]['a'] = vornak::world::Character{solid, {10, 20}, {0, 16}, {12 * 64, 0}};

    struct Rect { int x0, y0, x1, y1; }; // window pixels, y down, end exclusive
    struct Case { float lineGap; Rect b, a; };
    const Case cases[] = {
        {0, {295, 430, 355, 520}, {395, 415, 495, 615}},
        {7, {295, 430, 355, 520}, {395, 485, 495, 685}},
        {-3, {295, 430, 355, 520}, {395, 385, 495, 585}},
    };
    currentTransform = rectModelMatrix(250, 100, 300, 600, 0, 0, 0, glm::mat4(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lineGap " << c.lineGap);
        clear();
        drawText("ba", "handmade", 0, white, 0, 0, 0, c.lineGap);
        std::vector<bool> ink = inkMask();
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool inside = false;
                for (const Rect& r : {c.b, c.a}) inside |= x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                if (ink[(size_t)y * W + x] != inside && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " should be ink" : " should be empty");
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TextTest, FontNeverLoadedDrawsNothingAndRegistersAnEmptyEntry) {
    ASSERT_EQ(fonts.count("never-loaded"), 0u);
    currentTransform = rectModelMatrix(50, 100, 700, 300, 0, 0, 0, glm::mat4(1));
    drawText("abc", "never-loaded", 0, white, 0, 0, 0, 0);
    std::vector<bool> ink = inkMask();
    EXPECT_EQ(std::count(ink.begin(), ink.end(), true), 0);
    ASSERT_EQ(fonts.count("never-loaded"), 1u);
    EXPECT_EQ(fontSizes["never-loaded"], 0);
    for (const auto& [c, g] : fonts["never-loaded"]) {
        EXPECT_EQ(g.texture, 0u) << c;
        EXPECT_EQ(g.size, glm::ivec2(0)) << c;
    }
}

TEST_F(TextTest, TheDefaultProgramShapesGlyphsByTheirCoverage) {
    // With the framework's own program and no draw mode set, text still draws glyph shapes,
    // not filled glyph boxes: the counter of an "o" stays empty.
    resetDrawState();
    currentUiMode = true;
    currentTransform = rectModelMatrix(200, 200, 400, 400, 0, 0, 0, glm::mat4(1.0f));
    drawText("o", "arial", 0, white, 0, 0, 0, 0);
    std::vector<bool> ink = inkMask();
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (ink[(size_t)y * W + x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 20) << "the glyph was drawn";
    EXPECT_FALSE(ink[(size_t)((y0 + y1) / 2) * W + (x0 + x1) / 2]) << "the inside of the o";
}
