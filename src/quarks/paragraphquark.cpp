// ParagraphQuark: the greedy line wrap, the render of all lines into a texture of the
// paragraph's own (each row glyph by glyph, as wide as the wrap measured it), and the draw of
// that texture.
#include "paragraphquark.h"
#include "vornak.h"
#include <algorithm>
#include <cmath>

ParagraphQuark::ParagraphQuark(glm::vec3 position, std::string text, float width, float fontSize, float indent,
                               std::string font)
    : Quark(position, 0.0f, glm::vec3(0.0f), glm::vec3(0.0f)) {
    setString(0, text);
    setFloat(2, width);
    setFloat(3, fontSize);
    setFloat(4, indent);
    setString(1, font);
    layout();
    setBool(0, true);
    setFloat(0, 0.4f);
    setFloat(1, 0.1f);
    setVec4(0, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    setBool(1, false);
    setInt(5, standardShader);
    setInt(7, 1);
}

ParagraphQuark::ParagraphQuark() : Quark(glm::vec3(0.0f), 0.0f, glm::vec3(1.0f), glm::vec3(0.0f)) {
    setString(0, "");
    setString(1, "arial");
}

ParagraphQuark& ParagraphQuark::operator=(const ParagraphQuark& other) {
    Quark::operator=(other);
    lines = other.lines;
    texture = other.texture;
    textureOwner = other.textureOwner;
    built = other.built;
    return *this;
}

// ============================================================================
// Setters: store, then mark for a new render
// ============================================================================

void ParagraphQuark::setVAO(unsigned int vao, int count) {
    Quark::setVAO(vao, count);
    built = false;
}
void ParagraphQuark::setInt(unsigned int index, unsigned int value) {
    Quark::setInt(index, value);
    built = false;
}
void ParagraphQuark::setFloat(unsigned int index, float value) {
    Quark::setFloat(index, value);
    built = false;
}
void ParagraphQuark::setVec4(unsigned int index, glm::vec4 value) {
    Quark::setVec4(index, value);
    built = false;
}
void ParagraphQuark::setBool(unsigned int index, bool value) {
    Quark::setBool(index, value);
    built = false;
}
void ParagraphQuark::setMat4(unsigned int index, glm::mat4 value) {
    Quark::setMat4(index, value);
    built = false;
}
void ParagraphQuark::setString(unsigned int index, const std::string& value) {
    Quark::setString(index, value);
    built = false;
}

// ============================================================================
// Layout, render, draw
// ============================================================================

// Width of `text` at fontSize pixels. A font without size gives 0 / 0: not a number, so
// nothing compared with it is cut.
static float textWidth(const std::string& text, float fontSize, const std::string& font) {
    const glm::vec2 size = measureText(text, font.c_str(), 0, 0);
    return fontSize / size.y * size.x;
}

// The row without the blanks and the newline it ends with: what it draws.
static std::string inkOf(const std::string& row) { return row.substr(0, row.find_last_not_of(" \n") + 1); }

// Greedy: a row is full when its ink, from where the row starts, passes the box. Blanks
// draw nothing, so they never fill a row: they stay at its end, as does a newline, and only
// a letter starts a new row. That row is cut after its last blank; a row without one is a
// word too long for the box, cut into the longest pieces that fit. The rest of a cut row is
// measured again from x = 0, so a row that an indent below 0 widened leaves no piece wider
// than the box. An indent that leaves no room for the first letter leaves its row empty.
void ParagraphQuark::layout() {
    const float width = getFloat(2), fontSize = getFloat(3), indent = getFloat(4), spacing = getFloat(5);
    const std::string text = getString(0), font = getString(1);
    lines.clear();
    std::string row;
    float x = indent; // where the row starts
    auto fits = [&](const std::string& s) { return !(textWidth(s, fontSize, font) + x > width); };
    auto cut = [&](size_t length) {
        lines.push_back(row.substr(0, length));
        row.erase(0, length);
        x = 0;
    };
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(row + c);
            row.clear();
            x = indent;
            continue;
        }
        while (c != ' ' && !fits(row + c)) {
            const size_t blank = row.find_last_of(' ');
            if (blank != std::string::npos) {
                cut(blank + 1);
            } else if (!row.empty()) {
                size_t piece = row.size();
                while (piece > 1 && !fits(row.substr(0, piece))) piece--;
                cut(piece);
            } else if (x > 0) {
                cut(0); // no room after the indent
            } else {
                break; // a letter wider than the box keeps a row of its own
            }
        }
        row += c;
    }
    lines.push_back(row);
    const double height = (double)lines.size() * (1.5 * fontSize + spacing) + fontSize / 2.0;
    scale = glm::vec3(width, (float)height, 0.0f);
}

// A row's glyphs at one pixel a font pixel: each with its quad's left edge from where the pen
// starts, and the box their bitmaps ink (a glyph's texture has a transparent texel round its
// bitmap), across from where the pen starts and up and down from the baseline (y down). The
// pen moves as measureText counts, so the row is drawn as wide as it was measured.
struct RowGlyphs {
    std::vector<std::pair<const vornak::world::Character*, float>> glyphs;
    float inkLeft = INFINITY, inkRight = -INFINITY; // none while no glyph inks
    float inkTop = INFINITY, inkBottom = -INFINITY;
};

static RowGlyphs rowGlyphs(const std::string& ink, const std::string& font) {
    std::map<char, vornak::world::Character>& table = fonts[font];
    RowGlyphs row;
    float pen = 0;
    for (char c : ink) {
        const vornak::world::Character* glyph = &table[c];
        // Monospace text sits each glyph in the middle of an 'm' cell and moves by that cell,
        // as measureText and drawText do.
        const vornak::world::Character* cell = currentMonospace ? &table['m'] : glyph;
        const float left = pen + (float)glyph->bearing.x + (float)(cell->size.x - glyph->size.x) / 2;
        row.glyphs.push_back({glyph, left});
        if (glyph->size.x > 2 && glyph->size.y > 2) {
            row.inkLeft = std::min(row.inkLeft, left + 1);
            row.inkRight = std::max(row.inkRight, left + (float)glyph->size.x - 1);
            row.inkTop = std::min(row.inkTop, (float)(1 - glyph->bearing.y));
            row.inkBottom = std::max(row.inkBottom, (float)(glyph->size.y - 1 - glyph->bearing.y));
        }
        pen += (float)cell->advance.x / 64.0f;
    }
    return row;
}

// Draws a row's glyphs at `size` pixels a font pixel, the pen starting at `pen` on the
// baseline (y down), through the current parent and transform.
static void drawRow(const RowGlyphs& row, glm::vec2 pen, float size, glm::vec4 color) {
    const int units = prepareDraw(0, color, 0.0f, 6);
    const glm::mat4 place = currentParent * currentTransform;
    for (const auto& [glyph, left] : row.glyphs) {
        const glm::vec2 quad = size * glm::vec2(glyph->size);
        drawGlyph(*glyph,
                  place * rectModelMatrix(pen.x + size * left, pen.y - size * (float)glyph->bearing.y, quad.x, quad.y,
                                          0, 0, 0, glm::mat4(1.0f)),
                  6);
    }
    unbindTextures((unsigned)units);
    if (autoReset) resetDrawState();
}

// Deletes a paragraph texture once no paragraph holds it.
static void releaseTexture(const unsigned int* name) {
    GLuint texture = *name;
    deleteTexture(&texture);
    delete name;
}

void ParagraphQuark::render() {
    layout();
    const float fontSize = getFloat(3), indent = getFloat(4), spacing = getFloat(5);
    const std::string font = getString(1);
    const glm::vec4 color = getVec4(0);
    const int alignment = (int)getInt(7);

    // A size refused once is not tried again until a setter changes the paragraph.
    built = true;
    int w = 0, h = 0;
    if (!widgetTargetSize("a paragraph", getFloat(2), scale.y, &w, &h)) {
        textureOwner.reset();
        texture = 0;
        return;
    }
    if (w == 0 || h == 0) return; // no target to draw into; the texture stays as it was
    // The texture holds the box's whole pixels alone: rows are aligned and kept within those,
    // so ink past the last column of a box of fractional width is not lost.
    const float width = (float)w;

    // The caller's GL targets and state come back afterwards, so a draw that renders first
    // still lands where the caller was drawing; so does its draw state, whose parent (a
    // page's scroll, say) places the finished texture in draw: the lines are laid out in the
    // texture's own pixels. The picture is kept, so what it is drawn under is the
    // paragraph's own, set before the target is cleared (a scissor or a colour mask would
    // hold back the clear too).
    const SavedGlState outside = saveGlState();
    const DrawStateCopy callerState = copyDrawState();
    const bool callerFlipX = flipX, callerFlipY = flipY;
    setPictureGlState();
    flipX = flipY = false;
    beginRenderToTexture(&texture, w, h, GL_LINEAR, GL_RGBA);
    textureOwner = std::shared_ptr<const unsigned int>(new unsigned int(texture), releaseTexture);
    GLuint framebuffer = boundFramebuffer();

    // A row turned over (about x or y) shows its back: it is drawn all the same.
    const WidgetDrawGl was = beginWidgetDraw(false, true);
    float x = indent;
    for (size_t i = 0; i < lines.size(); i++) {
        // A row is placed by its ink alone, so blanks hanging past the box do not move it.
        const std::string ink = inkOf(lines[i]);
        const float rowStart = x;
        x = lines[i].find('\n') != std::string::npos ? indent : 0.0f;
        const RowGlyphs row = rowGlyphs(ink, font);
        if (!(row.inkLeft <= row.inkRight)) continue; // blanks, or a font never loaded
        // At the paragraph's size the row is as wide as the layout measured it.
        const glm::vec2 measure = measureText(ink, font.c_str(), 0, 0);
        float size = fontSize / measure.y, start = rowStart + width / 2 - size * measure.x / 2;
        if (alignment == 1) start = rowStart;
        else if (alignment == 2) start = width - size * measure.x;
        // Nothing is cut: a row whose ink would pass an edge (a letter inking past its
        // advance, a centred row after an indent, a row an indent below 0 widened) moves in,
        // and one wider than the box (a lone letter, such a widened row, or one that only the
        // fraction of a pixel the texture leaves out would hold) is shrunk into it whole, on
        // its baseline.
        const float left = start + size * row.inkLeft, right = start + size * row.inkRight;
        if (right - left > width) {
            size *= width / (right - left);
            start = -size * row.inkLeft;
        } else if (left < 0) {
            start -= left;
        } else if (right > width) {
            start -= right - width;
        }
        const float top = (float)(-fontSize / 2.0 + (double)i * (1.5 * fontSize + spacing));
        // Set for every row: with autoReset on, each draw restores the defaults. Of the
        // caller's draw state, neither a mask nor a uniform override reaches the picture.
        applyState();
        currentParent = glm::mat4(1.0f);
        currentDrawMode = 1;
        currentUiMode = true;
        currentAlphaTest = false;
        currentShader = standardShader;
        currentMaskTexture = 0;
        currentTextureUniforms.clear();
        currentFloatUniforms.clear();
        currentVec3Uniforms.clear();
        currentVec4Uniforms.clear();
        currentMat4Uniforms.clear();
        // The row's box is 1.5 sizes high, its baseline half a size below the box's middle.
        // The row turns by the paragraph's rotation about the middle of the ink it shows, so a
        // half turn leaves that ink where it stood upright: a first row's accents may pass
        // above the texture's top, and turning about them would carry ink out in their place.
        const float baseline = top + 1.25f * fontSize;
        float inkTop = baseline + size * row.inkTop, inkBottom = baseline + size * row.inkBottom;
        if (std::max(inkTop, 0.0f) < std::min(inkBottom, (float)h)) {
            inkTop = std::max(inkTop, 0.0f);
            inkBottom = std::min(inkBottom, (float)h);
        }
        const glm::vec3 middle(start + size * (row.inkLeft + row.inkRight) / 2, (inkTop + inkBottom) / 2, 0);
        currentTransform = modelMatrix(middle, glm::vec3(1), rotation.x, rotation.y, rotation.z, glm::mat4(1.0f)) *
                           translationMatrix(-middle);
        drawRow(row, glm::vec2(start, baseline), size, color);
    }
    endWidgetDraw(was);
    putBackDrawState(callerState);
    flipX = callerFlipX;
    flipY = callerFlipY;
    restoreGlState(outside);
    // The texture keeps the picture; the framebuffer was this render's alone.
    deleteFramebuffer(&framebuffer);
}

void ParagraphQuark::draw() {
    if (!built) render();
    if (texture == 0) return; // nothing rendered: no size, or a size refused
    applyState();
    currentDrawMode = 0;
    currentTransform = rectModelMatrix(position.x, position.y - scale.y, getFloat(2), scale.y, rotation.x,
                                       rotation.y, rotation.z, glm::mat4(1.0f));
    currentUiMode = true;
    // The texture is stored like any image, top line at v = 1; screen space puts v = 1 at the
    // bottom edge, so v is turned round to show the text upright.
    currentUvTransform = currentUvTransform * flipV;
    // Turned over (about x or y) the rectangle shows its back, drawn all the same.
    const WidgetDrawGl was = beginWidgetDraw(false, true);
    ::draw(texture, glm::vec4(0.0f), layer, 6);
    endWidgetDraw(was);
}
