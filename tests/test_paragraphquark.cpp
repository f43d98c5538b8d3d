// ParagraphQuark: the greedy wrap and its height, the constructors' slots, setters forcing
// a new render, the texture's one owner, refused sizes, and the rendered texture (each row's
// ink against the glyph table and the same words alone, upright and turned) and screen picture
// read back, and the state a render and a draw give back.
#include "paragraphquark.h"
#include "widget_fixture.h"
#include <glm/gtc/constants.hpp>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <unistd.h>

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
    // A W at size 24 passes 20 pixels alone, and 40 after an indent of 30.
    ASSERT_GT(widthAt("W", 24), 20);
    ASSERT_LT(widthAt("W", 24), 40);
    // "ab ab " fits with a pixel to spare, and a letter more does not.
    const float threeWords = widthAt("ab ab ", 24) + 1;
    ASSERT_GT(widthAt("ab ab a", 24), threeWords);
    // "ab cd" fits, and its trailing blank would not.
    const float inkOnly = (widthAt("ab cd", 24) + widthAt("ab cd ", 24)) / 2;
    const Case cases[] = {
        {"empty text", "", 200, 24, 0, 0, {""}, 48},
        {"empty text with spacing", "", 200, 24, 0, 10, {""}, 58},
        {"newline", "a\nb", 200, 24, 5, 0, {"a\n", "b"}, 2 * 36 + 12},
        {"trailing newline", "a\n", 200, 24, 0, 0, {"a\n", ""}, 2 * 36 + 12},
        {"one character", "0", 200, 24, 0, 0, {"0"}, 48},
        {"cut after the blank", "ab cd", twoWords, 24, 0, 0, {"ab ", "cd"}, 2 * 36 + 12},
        {"indent at least the width", "ab", 100, 24, 100, 0, {"", "ab"}, 2 * 36 + 12},
        {"cut after the last blank of each line", "ab ab ab ab ab", threeWords, 24, 0, 0,
         {"ab ab ", "ab ab ", "ab"}, 3 * 36 + 12},
        {"the last line's trailing blank passes the box", "ab cd ", inkOnly, 24, 0, 0, {"ab cd "}, 48},
        // A letter wider than the box is a line of its own, and no empty line follows it.
        {"a letter past the box on each line", "WWW", 20, 24, 0, 0, {"W", "W", "W"}, 3 * 36 + 12},
        // An indent that leaves no room for the first letter leaves its line empty.
        {"a letter past the box after the indent", "W", 40, 24, 30, 0, {"", "W"}, 2 * 36 + 12},
        // Blanks that pass the box at the very end stay on the full line before them.
        {"a blank after a letter past the box", "W ", 20, 24, 0, 0, {"W "}, 48},
        {"blanks after letters past the box", "WW  ", 20, 24, 0, 0, {"W", "W  "}, 2 * 36 + 12},
        {"blanks after a line just full", "ab cd  ", inkOnly, 24, 0, 0, {"ab cd  "}, 48},
        {"trailing newline, the indent past the box", "ab\n", 100, 24, 150, 0, {"", "ab\n", ""}, 3 * 36 + 12},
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

// Over many boxes and indents: no cut drops or repeats a character, a cut line with a blank
// in it ends in a blank (it was cut after its last blank), and a cut line without one (a
// piece of a long word) fits the box, yet would not with the next letter: it is full.
TEST_F(ParagraphTest, CutLinesFillTheBoxAndKeepEveryCharacter) {
    const std::string text = "abcdefghij klmnopqrstuv wx\nyz\n\n0123456789 a b c";
    for (float width : {1.0f, 10.0f, 30.0f, 60.0f, 120.0f})
        for (float indent : {0.0f, 20.0f, 100.0f, 300.0f}) {
            ParagraphQuark p = paragraph(text, width, 24, indent);
            std::string joined;
            float x = indent; // where each line starts: the indent after a newline, else 0
            for (size_t i = 0; i < p.lines.size(); i++) {
                const std::string& line = p.lines[i];
                const std::string where = "width " + std::to_string(width) + " indent " + std::to_string(indent) +
                                          " line " + std::to_string(i) + " \"" + line + "\"";
                joined += line;
                const bool cut = i + 1 < p.lines.size() && (line.empty() || line.back() != '\n');
                if (cut && line.find(' ') != std::string::npos) {
                    EXPECT_EQ(line.back(), ' ') << where;
                } else if (cut && line.empty()) {
                    // the indent leaves no room for the next line's first letter
                    EXPECT_GT(widthAt(p.lines[i + 1].substr(0, 1), 24) + x, width) << where;
                } else if (cut) {
                    if (line.size() > 1) {
                        EXPECT_LE(widthAt(line, 24) + x, width) << where;
                    }
                    EXPECT_GT(widthAt(line + p.lines[i + 1][0], 24) + x, width) << where;
                }
                x = !line.empty() && line.back() == '\n' ? indent : 0.0f;
            }
            EXPECT_EQ(joined, text) << "width " << width << " indent " << indent;
        }
}

// A word wider than the box is cut into pieces that each fit it, every piece as long as
// it can be (one letter at least); a line after a cut or a newline is cut the same way,
// and a line with a blank is still cut after its last blank.
TEST_F(ParagraphTest, LongWordsFillTheirLines) {
    // At size 24: "ab" 27 pixels, "cd" 25.5, "ef" 20, "gh" 27, "ij" 11, and one letter more
    // passes 30; "ij xy" passes it too.
    ASSERT_LT(widthAt("ab", 24), 30);
    ASSERT_GT(widthAt("abc", 24), 30);
    // At size 32 a W is 30 pixels wide: six fit 200 pixels, seven do not.
    ASSERT_LE(widthAt("WWWWWW", 32), 200);
    ASSERT_GT(widthAt("WWWWWWW", 32), 200);
    struct Case {
        std::string text;
        float width, fs, indent;
        std::vector<std::string> lines;
    };
    const std::string six = "WWWWWW";
    const Case cases[] = {
        {"abcdefghij", 30, 24, 0, {"ab", "cd", "ef", "gh", "ij"}},
        {"abcdefghij xy", 30, 24, 0, {"ab", "cd", "ef", "gh", "ij ", "xy"}}, // the last line is cut too
        {"ab cdefgh", 30, 24, 0, {"ab ", "cd", "ef", "gh"}},
        {"a \nabcdefghij", 30, 24, 0, {"a \n", "ab", "cd", "ef", "gh", "ij"}},
        {"abcdefghij", 30, 24, 15, {"a", "bc", "de", "fg", "hij"}}, // the indent narrows the first line only
        {"abcdef", 30, 24, 30, {"", "ab", "cd", "ef"}},             // an indent of the whole box: an empty first line
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW end", 200, 32, 0, {six, six, six, six, six + " ", "end"}},
        {"xWWWWWWW", 200, 32, 0, {"xWWWWWW", "W"}}, // an x is 16 pixels
        // a word too long for the box that comes after a blank is cut as well
        {"I WWWWWWW am", 200, 32, 0, {"I ", six, "W am"}},
        {" WWWWWWW WWW", 200, 32, 0, {" ", six, "W WWW"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = paragraph(c.text, c.width, c.fs, c.indent).lines;
        EXPECT_EQ(lines, c.lines) << c.text << " indent " << c.indent;
        // Every piece fits but for the blanks and the newline it ends with.
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string ink = lines[i].substr(0, lines[i].find_last_not_of(" \n") + 1);
            EXPECT_LE(widthAt(ink, c.fs) + (i == 0 ? c.indent : 0), c.width) << c.text << " line " << i;
        }
    }
}

// After a wrap a row starts with a letter: the blanks at the wrap hang at the end of the row
// before (they draw nothing, so they may pass the box), and a newline there ends that row.
// A row is full when its ink passes the box, not when it just reaches it.
TEST_F(ParagraphTest, WrapsLeaveBlanksAndNewlinesOnTheRowBefore) {
    const float hello = widthAt("Hello", 24) + 1; // "Hello" fits, "Hello " and "world" do not
    ASSERT_GT(widthAt("Hello ", 24), hello);
    ASSERT_GT(widthAt("world", 24), hello);
    // A W passes 20 pixels, and an m 13.09, which an i fits.
    ASSERT_GT(widthAt("W", 24), 20);
    ASSERT_GT(widthAt("m", 24), 13.09f);
    ASSERT_LT(widthAt("i", 24), 13.09f);
    // No m fits 40.5 pixels after an indent of 32.01; from a row's start "my" and "v00" fit
    // it, and "myv" does not.
    ASSERT_GT(widthAt("m", 24) + 32.01f, 40.5f);
    ASSERT_LE(widthAt("my", 24), 40.5f);
    ASSERT_LE(widthAt("v00", 24), 40.5f);
    ASSERT_GT(widthAt("myv", 24), 40.5f);
    const float exact = widthAt("ab cd", 24);
    struct Case {
        std::string text;
        float width, indent;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Hello   world", hello, 0, {"Hello   ", "worl", "d"}},
        {"Hello \nworld", hello, 0, {"Hello \n", "worl", "d"}},
        {"Hello\n\nworld", hello, 0, {"Hello\n", "\n", "worl", "d"}}, // the text's own empty line stays
        {"W W", 20, 0, {"W ", "W"}},
        {"W\nb", 20, 0, {"W\n", "b"}},
        {"W  \n\n", 20, 0, {"W  \n", "\n", ""}},
        {"m i", 13.09f, 0, {"m ", "i"}},
        {"ab cd e", exact, 0, {"ab cd ", "e"}}, // ink just as wide as the box fits it
        {"myv00\n", 40.5f, 32.01f, {"", "my", "v00\n", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(paragraph(c.text, c.width, 24, c.indent).lines, c.lines) << c.text;
}

// The indent moves where the first row (and each row after a newline) starts. One that leaves
// no room for the first letter leaves that row empty, and the word starts the next row; one
// below 0 widens that row alone: after a cut the rest is measured from the row's start again,
// so no later row is wider than the box.
TEST_F(ParagraphTest, AnIndentMovesItsRowAlone) {
    // At size 24: "Hello wo" fits 100 pixels and "Hello wor" does not; a W is 22.5 pixels,
    // so four fit 100 and five do not; seven fit 160 and "ab WWWWW" does too.
    ASSERT_LE(widthAt("Hello wo", 24), 100);
    ASSERT_GT(widthAt("Hello wor", 24), 100);
    ASSERT_LE(widthAt("WWWW", 24), 100);
    ASSERT_GT(widthAt("WWWWW", 24), 100);
    ASSERT_LE(widthAt("WWWWWWW", 24), 160);
    ASSERT_GT(widthAt("WWWWWWWW", 24), 160);
    ASSERT_LE(widthAt("ab WWWWW", 24), 160);
    struct Case {
        std::string text;
        float indent;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Hello world", 90, {"", "Hello ", "world"}},
        {"Hello world", 99.99f, {"", "Hello ", "world"}},
        {"Hello world", 100, {"", "Hello ", "world"}},
        {"ab\nHello world", 90, {"", "ab\n", "", "Hello ", "world"}}, // after a newline as well
        {"  Hello", 90, {"  ", "Hello"}},                             // blanks before it stay
        {"ab WWWWWWW end", -60, {"ab ", "WWWW", "WWW ", "end"}},
        {"ab WWWWWWW", -60, {"ab ", "WWWW", "WWW"}},
        {"ab\nab WWWWWWW end", -60, {"ab\n", "ab ", "WWWW", "WWW ", "end"}},
        {"WWWWWWWWWWW", -60, {"WWWWWWW", "WWWW"}}, // a long first word fills the wider row
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = paragraph(c.text, 100, 24, c.indent).lines;
        EXPECT_EQ(lines, c.lines) << c.text << " indent " << c.indent;
    }
}

// The wrap written plainly, a word at a time: a word goes on the row when it fits there;
// else the row ends, blanks and all, and the word starts the next one, cut into the longest
// pieces that fit (a letter at least). An indent that leaves no room for the word's first
// letter leaves its row empty.
static std::vector<std::string> referenceRows(const std::string& text, float width, float fs, float indent) {
    std::vector<std::string> rows;
    std::string row;
    float x = indent;
    auto fits = [&](const std::string& s) { return widthAt(s, fs) + x <= width; };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\n') {
            row += text[i];
            if (text[i++] == '\n') {
                rows.push_back(row);
                row.clear();
                x = indent;
            }
            continue;
        }
        const size_t end = std::min(text.find_first_of(" \n", i), text.size());
        std::string word = text.substr(i, end - i);
        i = end;
        if (!row.empty() && !fits(row + word)) {
            rows.push_back(row);
            row.clear();
            x = 0;
        }
        row += word;
        if (row != word) continue; // it fitted after the row's blanks
        for (;;) {
            size_t n = 0;
            while (n < word.size() && fits(word.substr(0, n + 1))) n++;
            if (n == 0 && x > 0) {
                rows.push_back("");
                x = 0;
                continue;
            }
            n = std::max<size_t>(n, 1);
            if (n == word.size()) break;
            rows.push_back(word.substr(0, n));
            word.erase(0, n);
            x = 0;
        }
        row = word;
    }
    rows.push_back(row);
    return rows;
}

// Random texts of wide and narrow letters, blanks and newlines, in boxes from one narrow
// letter up, with and without an indent (up to past the box, or below 0, which widens the
// first row alone): the rows join to the text, each row's ink fits the box from where the row
// starts but for a lone letter, no row after a wrap starts with a blank
// or a newline, and only a text ending in a newline ends in an empty row. The layout is the
// plain rule above.
TEST_F(ParagraphTest, RandomTextsWrapByTheRule) {
    const float fs = 24, narrow = widthAt("i", fs);
    const char alphabet[] = "WmaiWmai   \n";
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; round++) {
        std::string text(random() % 32, ' ');
        for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
        const float width = narrow + (float)(random() % 1800) / 10;
        // no indent, one of the whole box, up to past the box, or below 0
        const int kind = random() % 5;
        const float part = (float)(random() % 1000) / 1000;
        const float indent = kind < 2 ? 0.0f : kind == 2 ? width : kind == 3 ? part * 1.2f * width : -part * width;
        const std::vector<std::string> rows = paragraph(text, width, fs, indent).lines;
        std::string where = "\"" + text + "\" width " + std::to_string(width) + " indent " + std::to_string(indent);
        for (const std::string& row : rows) where += " [" + row + "]";
        ASSERT_EQ(rows, referenceRows(text, width, fs, indent)) << where;

        std::string joined;
        float x = indent;
        for (size_t i = 0; i < rows.size(); i++) {
            const std::string& row = rows[i];
            joined += row;
            const bool afterWrap = i > 0 && (rows[i - 1].empty() || rows[i - 1].back() != '\n');
            ASSERT_FALSE(afterWrap && (row.empty() || row[0] == ' ' || row[0] == '\n')) << where << " row " << i;
            ASSERT_TRUE(row.find('\n') == std::string::npos || row.find('\n') == row.size() - 1) << where;
            const std::string ink = row.substr(0, row.find_last_not_of(" \n") + 1);
            ASSERT_TRUE(ink.size() <= 1 || widthAt(ink, fs) + x <= width) << where << " row " << i;
            x = !row.empty() && row.back() == '\n' ? indent : 0.0f;
        }
        ASSERT_EQ(joined, text) << where;
        ASSERT_EQ(rows.back().empty(), text.empty() || text.back() == '\n') << where;
    }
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
    EXPECT_EQ(triangles, 0u); // no texture, nothing to draw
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

// Names among the first 65536 that `isName` reports as live GL objects.
static int liveNames(GLboolean (*isName)(GLuint)) {
    int live = 0;
    for (GLuint name = 1; name < 65536; name++) live += isName(name) == GL_TRUE;
    return live;
}
static GLboolean isTexture(GLuint name) { return glIsTexture(name); }
static GLboolean isFramebuffer(GLuint name) { return glIsFramebuffer(name); }

// A label that changes every frame, like a clock, renders every frame: each render frees the
// texture it replaces and the framebuffer it drew through.
TEST_F(ParagraphTest, ReRendersFreeWhatTheyReplace) {
    ParagraphQuark clock(glm::vec3(0, 100, 0), "00:00", 200, 24, 0, "arial");
    clock.draw();
    const int textures = liveNames(isTexture), framebuffers = liveNames(isFramebuffer);
    for (int second = 1; second <= 200; second++) {
        clock.setString(0, "00:" + std::to_string(100 + second % 60).substr(1));
        clock.draw();
    }
    EXPECT_EQ(liveNames(isTexture), textures);
    EXPECT_EQ(liveNames(isFramebuffer), framebuffers);
    EXPECT_TRUE(glIsTexture(clock.texture));
}

// Copies share the texture; it lives while any paragraph holds it and goes with the last.
TEST_F(ParagraphTest, TextureLivesUntilItsLastHolderLetsGo) {
    auto a = std::make_unique<ParagraphQuark>(glm::vec3(0, 100, 0), "one\ntwo", 100, 20, 0, "arial");
    a->draw();
    const GLuint shared = a->texture;
    auto b = std::make_unique<ParagraphQuark>(*a); // copy construction
    auto c = std::make_unique<ParagraphQuark>(glm::vec3(0, 100, 0), "own", 100, 20, 0, "arial");
    c->draw();
    const GLuint cOwn = c->texture;
    *c = *a; // copy assignment lets go of c's own texture
    EXPECT_FALSE(glIsTexture(cOwn));
    EXPECT_EQ(b->texture, shared);
    EXPECT_EQ(c->texture, shared);
    EXPECT_TRUE(c->built);
    EXPECT_EQ(c->lines, a->lines);

    a.reset();
    EXPECT_TRUE(glIsTexture(shared));
    b->setString(0, "other"); // b renders into a texture of its own
    b->draw();
    EXPECT_NE(b->texture, shared);
    EXPECT_TRUE(glIsTexture(shared));
    EXPECT_EQ(c->getString(0), "one\ntwo"); // the slots were copied deeply
    const GLuint bOwn = b->texture;
    b.reset();
    EXPECT_FALSE(glIsTexture(bOwn));
    EXPECT_TRUE(glIsTexture(shared));
    c.reset();
    EXPECT_FALSE(glIsTexture(shared));
}

static std::vector<GLuint> deletedTextures;
static void GLAD_API_PTR recordDeletedTextures(GLsizei n, const GLuint* names) {
    deletedTextures.insert(deletedTextures.end(), names, names + n);
}

// The last holder deletes the texture only in a current GL context: without one there is
// nothing to delete it in, and the destruction says nothing.
TEST_F(ParagraphTest, TextureIsDeletedOnlyWithAContextCurrent) {
    for (bool context : {true, false}) {
        auto p = std::make_unique<ParagraphQuark>(glm::vec3(0, 100, 0), "gone", 100, 20, 0, "arial");
        p->render();
        const GLuint name = p->texture;
        const PFNGLDELETETEXTURESPROC real = glDeleteTextures;
        glad_glDeleteTextures = recordDeletedTextures;
        deletedTextures.clear();
        if (!context) glfwMakeContextCurrent(nullptr);
        std::vector<std::string> lines;
        {
            CaptureStdout out;
            p.reset();
            lines = out.lines();
        }
        glfwMakeContextCurrent(window);
        glad_glDeleteTextures = real;
        EXPECT_EQ(deletedTextures, context ? std::vector<GLuint>{name} : std::vector<GLuint>{}) << context;
        EXPECT_TRUE(lines.empty()) << context;
    }
}

class ParagraphDeathTest : public ParagraphTest {};

// A paragraph that outlives the window library (destroyed at exit) ends quietly. The check
// runs in a fresh process of its own, which shuts its window library down.
TEST_F(ParagraphDeathTest, DestroyedAfterTheWindowLibraryEndsQuietly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto outlive = [] {
        auto* p = new ParagraphQuark(glm::vec3(0, 100, 0), "exit", 100, 20, 0, "arial");
        p->render();
        glfwTerminate();
        CaptureStdout out;
        delete p;
        _exit(out.text().empty() ? 0 : 1);
    };
    EXPECT_EXIT(outlive(), ::testing::ExitedWithCode(0), "");
}

// A width or height that is not a number, negative or beyond a texture's side is refused
// with one line, not once per frame: nothing is rendered or drawn, the texture rendered
// before is freed, and a sound size renders again.
TEST_F(ParagraphTest, SizeBeyondATextureIsRefusedOnce) {
    struct Case {
        const char* name;
        unsigned int slot;
        float value;
    };
    const Case cases[] = {
        {"width not a number", 2, std::nanf("")},
        {"huge width", 2, 1e9f},
        {"negative width", 2, -10},
        {"font size not a number", 3, std::nanf("")},
        {"huge font size", 3, 1e7f},
        {"huge spacing", 5, 1e9f},
    };
    for (const Case& c : cases) {
        ParagraphQuark p(glm::vec3(0, 300, 0), "refused", 200, 24, 0, "arial");
        p.draw();
        const GLuint before = p.texture;
        p.setFloat(c.slot, c.value);
        std::vector<std::string> lines;
        GLuint triangles = 0;
        {
            CaptureStdout out;
            triangles = primitivesDrawn([&] {
                for (int frame = 0; frame < 3; frame++) p.draw();
            });
            lines = out.lines();
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("Cannot render a paragraph of ", 0), 0u) << c.name << ": " << lines[0];
        EXPECT_EQ(triangles, 0u) << c.name;
        EXPECT_EQ(p.texture, 0u) << c.name;
        EXPECT_FALSE(glIsTexture(before)) << c.name;
        p.setFloat(c.slot, c.slot == 5 ? 0.0f : c.slot == 2 ? 200.0f : 24.0f);
        p.draw();
        EXPECT_NE(p.texture, 0u) << c.name;
    }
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
// the darkest ink's brightest channel, the number of inked texels, and the alpha in all
// and along each column and each row (from the top) of the texture.
struct Ink {
    std::vector<int> rows;
    float brightest = 0;
    int minX = 1 << 30, maxX = -1;
    int texels = 0;
    float alpha = 0;
    std::vector<float> columnAlpha, rowAlpha;
};
static Ink inkOf(const ParagraphQuark& p, int fromRow = 0, int toRow = 1 << 30) {
    glm::ivec2 size = getTextureSize(p.texture, GL_TEXTURE_2D);
    std::vector<glm::vec4> px = readTexturePixels(p.texture);
    Ink ink;
    ink.columnAlpha.assign((size_t)size.x, 0.0f);
    ink.rowAlpha.assign((size_t)size.y, 0.0f);
    for (int r = 0; r < size.y; r++) {
        const int fromTop = size.y - 1 - r; // the texture is stored bottom row first
        if (fromTop < fromRow || fromTop >= toRow) continue;
        bool any = false;
        for (int x = 0; x < size.x; x++) {
            const glm::vec4 c = px[(size_t)r * size.x + x];
            if (c.a <= 0.0f) continue;
            any = true;
            ink.texels++;
            ink.alpha += c.a;
            ink.columnAlpha[(size_t)x] += c.a;
            ink.rowAlpha[(size_t)fromTop] += c.a;
            if (c.a > 0.5f) ink.brightest = std::max({ink.brightest, c.r, c.g, c.b});
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
        }
        if (any) ink.rows.push_back(fromTop);
    }
    return ink;
}

// Where the ink of an "F" lies within its bounds: the widest row (the top bar) in the upper
// half and the tallest column (the stem) in the left half when it stands upright. A flip,
// a mirror and a half turn each move one or both. inked(x, y) counts y from the top.
struct Shape {
    bool barOnTop = false, stemOnLeft = false;
    int inked = 0;
};
static Shape shapeOf(int w, int h, const std::function<bool(int, int)>& inked) {
    std::vector<int> rows(h, 0), columns(w, 0);
    Shape shape;
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (inked(x, y)) {
                rows[y]++, columns[x]++, shape.inked++;
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    if (shape.inked == 0) return shape;
    const int widest = (int)(std::max_element(rows.begin(), rows.end()) - rows.begin());
    const int tallest = (int)(std::max_element(columns.begin(), columns.end()) - columns.begin());
    shape.barOnTop = 2 * widest < top + bottom;
    shape.stemOnLeft = 2 * tallest < left + right;
    return shape;
}
static Shape textureShape(const ParagraphQuark& p) {
    const glm::ivec2 size = getTextureSize(p.texture, GL_TEXTURE_2D);
    const std::vector<glm::vec4> px = readTexturePixels(p.texture);
    return shapeOf(size.x, size.y, [&](int x, int y) { return px[(size_t)(size.y - 1 - y) * size.x + x].a > 0.5f; });
}

// Every line reaches the texture also when each draw call restores the draw state.
TEST_F(ParagraphTest, AutoResetKeepsEveryLine) {
    const float fs = 24, pitch = 1.5f * fs;
    std::vector<int> texels[2];
    for (bool reset : {false, true}) {
        ParagraphQuark p = paragraph("Hello\nworld\nagain", 200, fs, 0);
        autoReset = reset;
        p.render();
        autoReset = false;
        for (int line = 0; line < 3; line++) {
            const int top = (int)(-fs / 2 + line * pitch);
            texels[reset].push_back(inkOf(p, top, top + (int)pitch).texels);
        }
    }
    EXPECT_EQ(texels[1], texels[0]);
    for (int line = 0; line < 3; line++) EXPECT_GT(texels[0][line], 100) << "line " << line;
}

// The render turns each line by the paragraph's rotation and draws with the framework's
// standard program, whatever program int slot 5 names (that one is for the final draw).
TEST_F(ParagraphTest, RenderTurnsByRotationWithTheStandardProgram) {
    struct Case {
        const char* name;
        glm::vec3 rotation;
        GLuint program;
        bool barOnTop, stemOnLeft;
    };
    const Case cases[] = {
        {"upright", glm::vec3(0), standardShader, true, true},
        {"half turn", glm::vec3(0, 0, glm::pi<float>()), standardShader, false, false},
        {"slot 5 another program", glm::vec3(0), instancingShader, true, true},
    };
    for (const Case& c : cases) {
        ParagraphQuark p(glm::vec3(0), "F", 150, 96, 0, "arial");
        p.rotation = c.rotation;
        p.setInt(5, c.program);
        p.render();
        const Shape shape = textureShape(p);
        EXPECT_GT(shape.inked, 500) << c.name;
        EXPECT_EQ(shape.barOnTop, c.barOnTop) << c.name;
        EXPECT_EQ(shape.stemOnLeft, c.stemOnLeft) << c.name;
    }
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

// Each row is drawn at the paragraph's size and placed by its ink: blanks or a newline that
// pass the box at a wrap neither shrink nor move it, and ink that just fits the box is not
// shrunk either. The first row against the same words alone in a wide box, same alignment.
TEST_F(ParagraphTest, RowsAreDrawnAndPlacedByTheirInk) {
    const float fs = 48, hello = widthAt("Hello", fs) + 1, wide = 1000;
    ASSERT_GT(widthAt("Hi there ", fs), 1.6f * hello);
    ASSERT_LE(widthAt("Hi there", fs), 1.6f * hello);
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::string alone;
        unsigned int alignment;
    };
    const Case cases[] = {
        {"a blank past the box", "Hello world", hello, "Hello", 1},
        {"a blank past the box, right", "Hello world", hello, "Hello", 2},
        {"blanks past the box, centred", "Hello   world", hello, "Hello", 0},
        {"a newline past the box", "Hello \nworld", hello, "Hello", 1},
        {"a newline, right", "Hello\nworld", wide, "Hello", 2},
        {"a longer row", "Hi there you all", 1.6f * hello, "Hi there", 1},
        {"ink just within the box", "Hello", hello, "Hello", 2},
    };
    // Ink of the first row; a flipped or mirrored texture shows another row or a moved one.
    auto firstRow = [&](const std::string& text, float width, unsigned int alignment) {
        ParagraphQuark p = paragraph(text, width, fs, 0);
        p.setInt(7, alignment);
        p.render();
        return inkOf(p, 0, (int)fs);
    };
    for (const Case& c : cases) {
        const Ink row = firstRow(c.text, c.width, c.alignment), alone = firstRow(c.alone, wide, c.alignment);
        ASSERT_FALSE(row.rows.empty()) << c.name;
        EXPECT_EQ(row.rows.size(), alone.rows.size()) << c.name;   // as high
        EXPECT_EQ(row.rows.front(), alone.rows.front()) << c.name; // its lowest row the same
        EXPECT_NEAR(row.maxX - row.minX, alone.maxX - alone.minX, 1) << c.name;
        // The ink's start, its end from the right edge, or its middle from the centre.
        auto place = [&](const Ink& ink, float width) {
            if (c.alignment == 1) return (float)ink.minX;
            return c.alignment == 2 ? width - ink.maxX : (ink.minX + ink.maxX - width) / 2;
        };
        EXPECT_NEAR(place(row, c.width), place(alone, wide), 1) << c.name;
    }
    // Only a letter wider than the box is drawn smaller: shrunk into the box rather than cut
    // off by its edges.
    const float narrow = widthAt("W", fs) - 5;
    for (unsigned int alignment : {0u, 1u, 2u}) {
        const Ink letter = firstRow("W", narrow, alignment), alone = firstRow("W", wide, alignment);
        EXPECT_LT(letter.rows.size() + 2, alone.rows.size()) << "alignment " << alignment;
        EXPECT_LE(letter.maxX - letter.minX, narrow) << "alignment " << alignment;
    }
}

// A row from the glyph table at font size fs: how far the pen moves (what the layout measures),
// and the span the glyphs' bitmaps ink, from where the pen starts (each glyph's texture has a
// transparent texel round its bitmap, left out here).
struct TableRow {
    float advance = 0, left = 1e9f, right = -1e9f;
};
static TableRow tableRow(const std::string& s, float fs) {
    std::map<char, vornak::world::Character>& glyphs = fonts["arial"];
    const float scale = fs / (float)fontSizes["arial"];
    TableRow row;
    float pen = 0;
    for (char c : s) {
        const vornak::world::Character& g = glyphs[c];
        if (g.size.x > 2 && g.size.y > 2) {
            row.left = std::min(row.left, (pen + (float)g.bearing.x + 1) * scale);
            row.right = std::max(row.right, (pen + (float)(g.bearing.x + g.size.x) - 1) * scale);
        }
        pen += (float)g.advance.x / 64;
    }
    row.advance = pen * scale;
    return row;
}

// The ink of a paragraph's row i, counted in pixels of its texture.
static Ink rowInk(ParagraphQuark& p, size_t i) {
    const float fs = p.getFloat(3), pitch = 1.5f * fs + p.getFloat(5);
    const int top = (int)(-fs / 2 + (float)i * pitch);
    return inkOf(p, top, top + (int)(1.5f * fs));
}

// The same words alone in a box far wider than they are, the pen starting `at` pixels in:
// ink that nothing cuts. Started at the same fraction of a pixel as a row, it is the row's
// picture moved by whole pixels, texel for texel.
struct Alone {
    Ink ink;
    float start; // where the pen starts in it
};
static Alone alone(const std::string& words, float fs, float at = 200) {
    const float wide = std::ceil(at + tableRow(words, fs).advance) + 200;
    ParagraphQuark p = paragraph(words, wide, fs, at); // left-aligned
    p.render();
    return {rowInk(p, 0), at};
}

// A profile of alpha (a texture's columns, or its rows) moved by `by` pixels into one of
// `size` places; `turned` reads it backwards over its own ink first, as a half turn about the
// ink's middle does. Alpha moved past either end is dropped.
static std::vector<float> moved(const std::vector<float>& profile, int by, bool turned, size_t size) {
    std::vector<float> out(size, 0.0f);
    int first = 0, last = (int)profile.size() - 1;
    while (first <= last && profile[(size_t)first] == 0) first++;
    while (last >= first && profile[(size_t)last] == 0) last--;
    for (int j = first; j <= last; j++) {
        const int i = (turned ? first + last - j : j) + by;
        if (i >= 0 && i < (int)size) out[(size_t)i] += profile[(size_t)j];
    }
    return out;
}

// How far a profile lies from another: the differences summed, over the other's alpha in all.
static float gap(const std::vector<float>& profile, const std::vector<float>& from, float fromAlpha) {
    float sum = 0;
    for (size_t i = 0; i < profile.size(); i++) sum += std::abs(profile[i] - from[i]);
    float kept = 0;
    for (float a : from) kept += a;
    return (sum + fromAlpha - kept) / fromAlpha;
}

static bool halfTurn(float angle) { return std::abs(angle - glm::pi<float>()) < 1e-4f; }

// Each row of a rendered paragraph against the glyph table and the same words alone: drawn at
// the paragraph's size, nothing of it cut, and placed as measured: left alignment starts the
// pen where the row starts, right alignment ends it at the right edge, centring puts its middle
// at the middle of the box moved right by where the row starts. A row whose letters ink past
// their advance (a W's corner, a j's tail), or a centred row after an indent, that would pass
// an edge is moved in by as much. The box is the texture's: the width in whole pixels. Every
// row checked must fit it. A row turned by a half turn keeps the place of its ink upright.
static void expectRowsAsMeasured(ParagraphQuark& p, const std::string& name) {
    const float fs = p.getFloat(3), width = std::floor(p.getFloat(2)), indent = p.getFloat(4);
    const float pitch = 1.5f * fs + p.getFloat(5);
    const unsigned int alignment = p.getInt(7);
    float x = indent;
    for (size_t i = 0; i < p.lines.size(); i++) {
        const std::string ink = p.lines[i].substr(0, p.lines[i].find_last_not_of(" \n") + 1);
        const std::string where = name + " row " + std::to_string(i) + " \"" + ink + "\"";
        const float rowStart = x;
        x = p.lines[i].find('\n') != std::string::npos ? indent : 0.0f;
        if (ink.empty()) continue;
        const TableRow t = tableRow(ink, fs);
        ASSERT_LE(t.right - t.left, width) << where;
        float start = alignment == 1 ? rowStart : alignment == 2 ? width - t.advance : rowStart + (width - t.advance) / 2;
        start -= std::max(0.0f, start + t.right - width);
        start += std::max(0.0f, -(start + t.left));

        const Alone reference = alone(ink, fs, 200 + start - std::floor(start));
        const Ink row = rowInk(p, i);
        ASSERT_FALSE(row.rows.empty()) << where;
        // Alone, the ink spans what the glyph table gives at the paragraph's size, to within
        // the faint edge texels of the end letters.
        const float texel = fs / (float)fontSizes["arial"];
        EXPECT_NEAR((float)(reference.ink.maxX + 1 - reference.ink.minX), t.right - t.left, 1 + 2 * texel) << where;
        // In the row it is as wide, as high and as low (a faint texel's row may come and go
        // with where the row falls on the pixels), moved by the place the measure gives.
        const float shift = start - reference.start;
        EXPECT_NEAR((float)row.minX, (float)reference.ink.minX + shift, 1) << where;
        EXPECT_NEAR((float)row.maxX, (float)reference.ink.maxX + shift, 1) << where;
        EXPECT_NEAR((float)row.rows.size(), (float)reference.ink.rows.size(), 1) << where;
        EXPECT_NEAR(row.rows.front(), reference.ink.rows.front() + (int)((float)i * pitch), 1) << where;
        // Started at the same fraction of a pixel, the row's alpha lies column by column and
        // row by row where the words' alone lies, moved by whole pixels: none of it cut. Turned
        // by a half turn about an axis, it reads backwards across (about y or z) or up and down
        // (about x or z) over the same ink, to within a pixel where its middle falls between
        // two, and nearer than it would read the other way. Drawn smaller than the glyph
        // table's size, a turned row samples other texels of each glyph than it does upright:
        // there its place above and its alpha in all hold it.
        const bool turned = p.rotation != glm::vec3(0);
        const bool across = halfTurn(p.rotation.y) != halfTurn(p.rotation.z);
        const bool upDown = halfTurn(p.rotation.x) != halfTurn(p.rotation.z);
        auto gapTo = [&](const std::vector<float>& profile, const std::vector<float>& words, int by, bool backwards) {
            float least = INFINITY;
            for (int slack = turned ? -1 : 0; slack <= (turned ? 1 : 0); slack++)
                least = std::min(least,
                                 gap(profile, moved(words, by + slack, backwards, profile.size()), reference.ink.alpha));
            return least;
        };
        if (turned && fs < (float)fontSizes["arial"]) {
            EXPECT_NEAR(row.alpha, reference.ink.alpha, 0.15f * reference.ink.alpha) << where;
            continue;
        }
        const int dx = (int)std::lround(shift), dy = (int)std::lround((float)i * pitch);
        const float columns = gapTo(row.columnAlpha, reference.ink.columnAlpha, dx, across);
        const float rows = gapTo(row.rowAlpha, reference.ink.rowAlpha, dy, upDown);
        EXPECT_LT(columns, 0.01f) << where;
        EXPECT_LT(rows, 0.01f) << where;
        // Words that read otherwise backwards show which way the row was turned.
        auto backwards = [&](const std::vector<float>& words) {
            return gap(words, moved(words, 0, true, words.size()), reference.ink.alpha);
        };
        if (turned && backwards(reference.ink.columnAlpha) > 0.2f) {
            EXPECT_GT(gapTo(row.columnAlpha, reference.ink.columnAlpha, dx, !across), 0.1f) << where;
        }
        if (turned && backwards(reference.ink.rowAlpha) > 0.2f) {
            EXPECT_GT(gapTo(row.rowAlpha, reference.ink.rowAlpha, dy, !upDown), 0.1f) << where;
        }
    }
}

// Rows drawn wider than measured were cut at both edges of the box, the right-aligned ones at
// their last letter; so were a W's corner at the right edge and a j's tail at the left.
TEST_F(ParagraphTest, RowsShowAllTheirInkWhereTheyWereMeasured) {
    // "illicit illicit illicit" at size 96 in a box one pixel wider than its first two words.
    const float twoWords = std::ceil(widthAt("illicit illicit", 96)) + 1;
    const float hello = widthAt("Hello", 48);
    // "Hello" fits 150 pixels after an indent of 30; centred after it, it would pass the box.
    ASSERT_LE(hello + 30, 150);
    ASSERT_GT(30 + (150 - hello) / 2 + hello, 150);
    struct Case {
        const char* name;
        std::string text;
        float fs, width, indent;
    };
    const Case cases[] = {
        {"full rows", "illicit illicit illicit", 96, twoWords, 0},
        {"one word", "illicit", 96, 400, 0},
        {"after an indent", "illicit illicit illicit", 96, twoWords + 50, 50},
        {"small", "Hello world, and all the ants in it", 12, 101, 7},
        {"a newline", "Hello\nworld", 24, 200, 30},
        {"a W's corner", "xW Wx", 96, 200, 0},
        {"a j's tail", "jam Wj", 96, 250, 0},
        {"centred past the right edge", "Hello", 48, 150, 30},
        // The texture is the box truncated to whole pixels: rows fit that.
        {"a U in a fractional box", "U", 14, 40.9f, 30},
        {"a W in a fractional box", "W", 48, 100.9f, 0},
        {"words in a fractional box", "Hello world, and all", 24, 120.7f, 10},
    };
    for (const Case& c : cases)
        for (unsigned int alignment : {0u, 1u, 2u}) {
            ParagraphQuark p = paragraph(c.text, c.width, c.fs, c.indent);
            p.setInt(7, alignment);
            p.render();
            expectRowsAsMeasured(p, std::string(c.name) + ", alignment " + std::to_string(alignment));
        }
}

// A row turns about the middle of its own ink, up and down as well as across, so a half turn
// about any axis keeps all of it where it stood upright, read backwards; turned about the
// middle of its 1.5-size box, half a size above its ink, it would lose half a row.
TEST_F(ParagraphTest, RowsTurnedByAHalfTurnKeepAllTheirInk) {
    const float pi = glm::pi<float>();
    struct Case {
        const char* name;
        std::string text;
        float fs, width, indent, spacing;
        unsigned int alignment;
    };
    const Case cases[] = {
        {"two rows", "Hello\nHello", 48, 400, 0, 0, 1},
        {"two rows, centred", "Hello\nHello", 48, 400, 0, 0, 0},
        {"two rows, right, fractional box", "Hello\nHello", 48, 400.5f, 0, 0, 2},
        {"spaced rows", "Fly Jig\nFly", 48, 300, 20, 14, 1},
        {"tails below the baseline", "jay quip", 96, 500, 0, 0, 0},
        {"a W at the edge of a fractional box", "W", 48, 100.9f, 0, 0, 2},
        {"small, wrapped", "Hello world, and all the ants in it", 24, 151.6f, 7, 0, 2},
    };
    const std::pair<const char*, glm::vec3> turns[] = {
        {"about z", {0, 0, pi}}, {"about x", {pi, 0, 0}}, {"about y", {0, pi, 0}}};
    for (const Case& c : cases)
        for (const auto& [axis, turn] : turns) {
            ParagraphQuark p = paragraph(c.text, c.width, c.fs, c.indent, c.spacing);
            p.setInt(7, c.alignment);
            p.rotation = turn;
            p.render();
            expectRowsAsMeasured(p, std::string(c.name) + ", turned " + axis);
        }
}

// A first row of accented capitals inks above the texture's top, where the accents' tips are
// cut as the rows stand. A half turn about z or x turns the row about the ink that shows, so
// all of that stays in the texture, read up side down over the same rows (the tips turn in
// below them); turned about the ink's middle in the glyph table, above what shows, a fifth
// of the row went past the top.
TEST_F(ParagraphTest, AHalfTurnOfAFirstRowCutAtTheTopKeepsTheInkThatShows) {
    const float pi = glm::pi<float>();
    ParagraphQuark upright = paragraph("\xC9\xC9\xC9", 200, 48, 0); // ÉÉÉ, a byte a glyph
    upright.render();
    const Ink up = inkOf(upright);
    ASSERT_FALSE(up.rows.empty());
    ASSERT_EQ(*std::min_element(up.rows.begin(), up.rows.end()), 0) << "the accents reach the texture's top";
    const int last = *std::max_element(up.rows.begin(), up.rows.end());
    const std::pair<const char*, glm::vec3> turns[] = {{"about z", {0, 0, pi}}, {"about x", {pi, 0, 0}}};
    for (const auto& [axis, turn] : turns) {
        ParagraphQuark p = paragraph("\xC9\xC9\xC9", 200, 48, 0);
        p.rotation = turn;
        p.render();
        const Ink turned = inkOf(p);
        EXPECT_GE(turned.alpha, 0.99f * up.alpha) << axis;
        std::vector<float> shown = turned.rowAlpha; // over the rows the upright ink spans
        std::fill(shown.begin() + last + 1, shown.end(), 0.0f);
        float least = INFINITY;
        for (int slack = -1; slack <= 1; slack++)
            least = std::min(least, gap(shown, moved(up.rowAlpha, slack, true, shown.size()), up.alpha));
        EXPECT_LT(least, 0.02f) << axis;
    }
}

// Seeded texts of letters whose ink lies within their advance, at sizes from 12 to 96, in
// every alignment, with and without an indent.
TEST_F(ParagraphTest, RandomRowsShowAllTheirInkWhereTheyWereMeasured) {
    const float sizes[] = {12, 24, 36, 48, 96};
    const char alphabet[] = "Hmailoet";
    std::mt19937 random(34);
    for (int round = 0; round < 30; round++) {
        const float fs = sizes[random() % 5];
        std::string text;
        for (int word = 2 + random() % 5; word > 0; word--) {
            for (int letter = 1 + random() % 7; letter > 0; letter--) text += alphabet[random() % (sizeof alphabet - 1)];
            text += word > 1 ? " " : "";
        }
        const float width = std::ceil(widthAt("mmmmmmm", fs)) + (float)(random() % 200) * fs / 48;
        const float indent = random() % 2 ? 0.0f : (float)(random() % 100) * fs / 48;
        ParagraphQuark p = paragraph(text, width, fs, indent);
        p.setInt(7, random() % 3);
        p.render();
        expectRowsAsMeasured(p, "\"" + text + "\" size " + std::to_string(fs) + " width " + std::to_string(width) +
                                    " indent " + std::to_string(indent) + " alignment " + std::to_string(p.getInt(7)));
    }
}

// A row wider than the box, a letter or a first row an indent below 0 widens, is shrunk into
// the box whole: it spans it, its proportions kept, and it stands on its baseline.
TEST_F(ParagraphTest, ARowWiderThanTheBoxIsShrunkIntoItWhole) {
    struct Case {
        std::string text;
        float fs, width, indent;
    };
    const Case cases[] = {
        {"W", 96, 30, 0}, {"W", 96, 60, 0}, {"W", 48, 40, 0}, {"ab WWWW", 24, 100, -60},
    };
    for (const Case& c : cases)
        for (unsigned int alignment : {0u, 1u, 2u}) {
            const std::string where = c.text + " size " + std::to_string(c.fs) + " width " + std::to_string(c.width) +
                                      " alignment " + std::to_string(alignment);
            ParagraphQuark p = paragraph(c.text, c.width, c.fs, c.indent);
            p.setInt(7, alignment);
            p.render();
            ASSERT_EQ(p.lines, std::vector<std::string>{c.text}) << where;
            const TableRow t = tableRow(c.text, c.fs);
            ASSERT_GT(t.right - t.left, c.width) << where;
            const float shrink = c.width / (t.right - t.left);
            const Ink row = rowInk(p, 0), whole = alone(c.text, c.fs).ink;
            ASSERT_FALSE(row.rows.empty()) << where;
            EXPECT_NEAR((float)(row.maxX + 1 - row.minX), (float)(whole.maxX + 1 - whole.minX) * shrink, 2) << where;
            EXPECT_NEAR((float)row.rows.size(), (float)whole.rows.size() * shrink, 2) << where;
            // The W's pointed feet fade a texel sooner when it is smaller.
            EXPECT_NEAR(row.rows.front(), whole.rows.front(), 1 + 2 * c.fs / (float)fontSizes["arial"]) << where;
        }
}

// On screen the paragraph's rectangle stands on `position` (its lower-left corner), in
// screen pixels whatever bool slot 0 holds, and the text reads upright and unmirrored. A turn
// is drawn twice, each row turned in the texture and the rectangle again on screen, so a half
// turn about any axis reads upright once more, every dark pixel kept, with the rows' places
// turned within the rectangle; turned over (about x or y), each is drawn from its back too,
// under the culling init leaves on.
TEST_F(ParagraphTest, DrawShowsTheTextUprightAbovePosition) {
    const float pi = glm::pi<float>();
    struct Case {
        const char* name;
        bool ui;
        glm::vec3 rotation;
        bool onLeft, onTop; // where the ink lies in the rectangle
    };
    const Case cases[] = {
        {"screen space", true, glm::vec3(0), true, true},
        {"the world-space slot", false, glm::vec3(0), true, true},
        {"a half turn about z", true, glm::vec3(0, 0, pi), false, false},
        {"a half turn about x", true, glm::vec3(pi, 0, 0), true, false},
        {"a half turn about y", true, glm::vec3(0, pi, 0), false, true},
    };
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
    int upright = 0;
    for (const Case& c : cases) {
        prepareWindow();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ParagraphQuark p(glm::vec3(100, 400, 0), "F", 120, 96, 0, "arial");
        p.setBool(0, c.ui);
        p.rotation = c.rotation;
        p.draw();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<glm::u8vec4> px = readPixels(0, 0, screenWidth, screenHeight);
        int outside = 0;
        glm::vec2 sum(0);
        const Shape shape = shapeOf(screenWidth, screenHeight, [&](int x, int y) {
            const bool dark = px[(size_t)(screenHeight - 1 - y) * screenWidth + x].r < 128;
            outside += dark && !(x >= 100 && x < 220 && y >= 400 - p.scale.y && y < 400);
            if (dark) sum += glm::vec2(x, y);
            return dark;
        });
        EXPECT_GT(shape.inked, 500) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_TRUE(shape.barOnTop) << c.name;
        EXPECT_TRUE(shape.stemOnLeft) << c.name;
        const glm::vec2 middle = sum / (float)std::max(shape.inked, 1);
        EXPECT_EQ(middle.x < 160, c.onLeft) << c.name;
        EXPECT_EQ(middle.y < 400 - p.scale.y / 2, c.onTop) << c.name;
        if (c.rotation == glm::vec3(0)) upright = shape.inked;
        else EXPECT_NEAR(shape.inked, upright, upright / 50) << c.name;
    }
}

// The paragraph's rotation turns each row in the texture and the texture again on screen: a
// bar turned by a small angle shows on screen at twice that angle.
TEST_F(ParagraphTest, DrawShowsATurnTwice) {
    for (float angle : {0.3f, -0.2f}) {
        prepareWindow();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ParagraphQuark p(glm::vec3(200, 500, 0), "\n________\n", 400, 48, 0, "arial");
        p.rotation = glm::vec3(0, 0, angle);
        p.draw();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<glm::u8vec4> px = readPixels(0, 0, screenWidth, screenHeight);
        // The slope of the dark pixels' long axis, y down.
        double n = 0, mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
        for (int y = 0; y < screenHeight; y++)
            for (int x = 0; x < screenWidth; x++)
                if (px[(size_t)(screenHeight - 1 - y) * screenWidth + x].r < 128) {
                    n++, mx += x, my += y, xx += (double)x * x, yy += (double)y * y, xy += (double)x * y;
                }
        ASSERT_GT(n, 300) << angle;
        mx /= n, my /= n;
        const double cxx = xx / n - mx * mx, cyy = yy / n - my * my, cxy = xy / n - mx * my;
        const double slope = 0.5 * std::atan2(2 * cxy, cxx - cyy);
        EXPECT_NEAR(slope, 2 * angle, 0.02) << angle;
    }
}

// A render gives back every piece of draw and GL state it changed, and a draw the GL state
// beyond what each draw call leaves bound (its program, vertex array and texture unit); a
// turned paragraph turns culling off for its rows and its rectangle, and on again.
TEST_F(ParagraphTest, RenderAndDrawGiveBackTheStateTheyChange) {
    enterCallersState();
    currentTransform = translationMatrix(glm::vec3(5, 6, 0));
    currentAlphaTest = true;
    currentColMult = glm::vec4(0.5f);
    auto enabled = [] {
        return std::vector<bool>{glIsEnabled(GL_CULL_FACE) == GL_TRUE, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE,
                                 glIsEnabled(GL_BLEND) == GL_TRUE};
    };
    const std::string stateBefore = describe(copyDrawState());
    const std::vector<GLint> glBefore = describe(saveGlState());
    const std::vector<bool> enabledBefore = enabled();
    ASSERT_EQ(enabledBefore, (std::vector<bool>{true, true, true}));

    ParagraphQuark p(glm::vec3(10, 150, 0), "Fly\njig", 200, 48, 0, "arial");
    p.rotation = glm::vec3(glm::pi<float>(), 0, 0.2f);
    p.render();
    EXPECT_EQ(describe(copyDrawState()), stateBefore);
    EXPECT_EQ(describe(saveGlState()), glBefore);
    EXPECT_EQ(enabled(), enabledBefore);

    for (bool first : {true, false}) { // the first draw renders again
        if (first) p.setFloat(3, 40);
        p.draw();
        const std::vector<GLint> gl = describe(saveGlState());
        for (size_t i : {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14}) // targets, viewport, depth function, clear colour
            EXPECT_EQ(gl[i], glBefore[i]) << "value " << i << (first ? ", first draw" : "");
        EXPECT_EQ(enabled(), enabledBefore) << (first ? "first draw" : "");
    }
    leaveCallersState();
}

// The picture a paragraph keeps is its own: rendered under a caller's scissor, colour mask,
// mask texture, uniform override, mirrored projection, blending, polygon mode or logic op, it
// is texel for texel the picture rendered under the state init leaves, and stays so after
// the caller's state is gone. The caller has its state back after the render.
TEST_F(ParagraphTest, KeptPictureIsTheSameWhateverTheCallerLeft) {
    const GLuint clear = solidColorTexture(glm::vec4(0), 4, 4); // alpha 0 everywhere
    prepareWindow();
    auto underInitsState = [] {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_COLOR_LOGIC_OP);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // a font load leaves another
        resetDrawState();
        flipX = flipY = false;
    };
    auto picture = [] {
        ParagraphQuark p(glm::vec3(0), "Fly\n\xC9jig", 200, 48, 10, "arial");
        p.render();
        return readTexturePixels(p.texture);
    };
    underInitsState();
    const std::vector<glm::vec4> reference = picture();
    int inked = 0;
    for (const glm::vec4& c : reference) inked += c.a > 0.5f;
    ASSERT_GT(inked, 500);

    struct Case {
        const char* name;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"a scissor", [] { glEnable(GL_SCISSOR_TEST), glScissor(0, 0, 50, 20); }},
        {"a colour mask without alpha", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); }},
        {"a mask texture of alpha 0", [&] { currentMaskTexture = clear; }},
        {"a float uniform override", [] { currentFloatUniforms["glyphClip"] = 0.9f; }},
        {"flipX", [] { flipX = true; }},
        {"flipY", [] { flipY = true; }},
        {"both flips", [] { flipX = flipY = true; }},
        {"blending as a font load leaves it",
         [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }},
        {"blending off", [] { glDisable(GL_BLEND); }},
        {"blending that adds", [] { glBlendFunc(GL_ONE, GL_ONE), glBlendEquation(GL_MAX); }},
        {"polygons drawn as lines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
        {"a logic op", [] { glEnable(GL_COLOR_LOGIC_OP), glLogicOp(GL_XOR); }},
    };
    for (const Case& c : cases) {
        c.set();
        const std::vector<GLint> glBefore = describe(saveGlState());
        const std::string stateBefore = describe(copyDrawState());
        const bool flipXBefore = flipX, flipYBefore = flipY;
        const std::vector<glm::vec4> got = picture();
        EXPECT_EQ(describe(saveGlState()), glBefore) << c.name;
        EXPECT_EQ(describe(copyDrawState()), stateBefore) << c.name;
        EXPECT_EQ(flipX, flipXBefore) << c.name;
        EXPECT_EQ(flipY, flipYBefore) << c.name;
        underInitsState();
        glBlendEquation(GL_FUNC_ADD);
        glLogicOp(GL_COPY);
        ASSERT_EQ(got.size(), reference.size()) << c.name;
        int differ = 0;
        for (size_t i = 0; i < got.size(); i++) differ += got[i] != reference[i];
        EXPECT_EQ(differ, 0) << c.name << ": texels unlike the picture under init's state";
    }
}

// Screen-space draws at a higher layer lie nearer: under depth testing the paragraph shows
// over a panel of a lower layer drawn before it, and stays behind one of a higher layer.
TEST_F(ParagraphTest, LayerPlacesTheDrawInDepth) {
    struct Case {
        float layer;
        bool shows;
    };
    for (const Case& c : {Case{2, true}, Case{0, false}}) {
        prepareWindow();
        Quark panel(glm::vec3(160, 320, 0), 1.0f, glm::vec3(100, 90, 1)); // x 60 to 260, y 230 to 410
        panel.setBool(0, true);
        panel.setVec4(0, glm::vec4(1, 0, 0, 1));
        panel.draw();
        ParagraphQuark p(glm::vec3(100, 400, 0), "F", 120, 96, 0, "arial");
        p.layer = c.layer;
        p.draw();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        int ink = 0;
        for (int y = 230; y < 410; y++)
            for (int x = 60; x < 260; x++) ink += pixelAt(x, y).r < 128;
        EXPECT_EQ(ink > 500, c.shows) << "layer " << c.layer << ": " << ink << " inked pixels";
        EXPECT_TRUE(c.shows || ink == 0) << "layer " << c.layer << ": " << ink << " inked pixels";
    }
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
