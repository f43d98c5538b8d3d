// ParagraphQuark: word-wrapped text laid out for a box, rendered once into a texture of its
// own and drawn as one screen-space rectangle until a setter changes it.
#pragma once
#include "quark.h"
#include <memory>
#include <string>
#include <vector>

// Paragraph slots (the rest keep the base meaning):
//   string 0 text, string 1 font name, vec4 0 text colour
//   float 2 box width, 3 font size, 4 indent of the first line and of every line after a
//   newline, 5 extra space between lines (all pixels)
//   int 7 alignment: 0 centred, 1 left, 2 right (any other value centred)
// `scale` holds the laid-out size (box width, paragraph height, 0).
class ParagraphQuark : public Quark {
public:
    std::vector<std::string> lines; // made by layout; a line ended by a newline keeps its '\n'
    unsigned int texture = 0;       // the lines rendered; shared by copies
    bool built = false;             // texture holds the current settings (or they were refused)
    // Holds `texture` for every paragraph sharing it; the last one to let go deletes it.
    std::shared_ptr<const unsigned int> textureOwner;

    ParagraphQuark(glm::vec3 position, std::string text, float width, float fontSize, float indent,
                   std::string font);
    ParagraphQuark(); // empty text in "arial", not laid out
    ParagraphQuark(const ParagraphQuark&) = default;
    ParagraphQuark& operator=(const ParagraphQuark& other);

    // Each setter stores as the base does, then marks the paragraph for a new render.
    void setVAO(unsigned int vao, int count) override;
    void setInt(unsigned int index, unsigned int value) override;
    void setFloat(unsigned int index, float value) override;
    void setVec4(unsigned int index, glm::vec4 value) override;
    void setBool(unsigned int index, bool value) override;
    void setMat4(unsigned int index, glm::mat4 value) override;
    void setString(unsigned int index, const std::string& value) override;

    void layout();         // greedy wrap into `lines`, and `scale`; leaves texture and built alone
    void render();         // layout, then every line into a new texture; sets built
    void draw() override;  // renders when not built, then draws the texture (if any) as one rectangle
};
