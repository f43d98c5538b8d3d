// Opens the framework's window, draws a paragraph and a pie chart for a few frames and checks
// that the pie shows where it was put. Run it from a folder that holds res/ (the repository
// root): it reads its shaders, textures and font from there, and fails without them.
#include "graphquark.h"
#include "paragraphquark.h"
#include "vornak.h"
#include <cstdlib>
#include <iostream>

// Whether the frame just drawn shows about colour (r, g, b) at window pixel (x, y), y from
// the top.
static bool shows(int x, int y, int r, int g, int b) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, screenHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
}

// A program whose shader file was missing or did not compile is no program to draw with.
static bool linked(GLuint program) {
    GLint ok = GL_FALSE;
    if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok == GL_TRUE;
}

int main() {
    init("Vornak consumer", 400, 300);
    if (!isInitialized()) return 1;
    loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
    ParagraphQuark text(glm::vec3(20, 60, 0), "Hello from a program of its own", 360, 24, 0, "arial");
    GraphQuark pie(0);
    pie.position = {200, 180, 0};
    pie.scale = {60, 60, 1};
    pie.values = {1, 2};
    pie.colors = {{1, 0, 0}, {0, 0, 1}};
    pie.setBool(0, true); // screen space
    const auto font = fonts.find("arial");
    if (!linked(standardShader) || !linked(textShader) || !linked(pie.shader) || font == fonts.end() ||
        font->second.empty()) {
        std::cerr << "widgets: shaders or font missing; run from a folder that holds res/" << std::endl;
        glfwTerminate();
        return 1;
    }
    for (int frame = 0; frame < 3 && shouldRun(); frame++) {
        beginFrame();
        glViewport(0, 0, screenWidth, screenHeight);
        glClearColor(0.8f, 0.8f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        text.draw();
        pie.draw();
        // The pie stands where it was put, in the window's own pixels: red from the top a
        // third of the way round, blue on its left.
        const bool placed = shows(230, 165, 255, 0, 0) && shows(170, 180, 0, 0, 255);
        endFrame();
        if (!placed) {
            std::cerr << "widgets: the pie is not where it was drawn" << std::endl;
            glfwTerminate();
            return 2;
        }
    }
    glfwTerminate();
    return 0;
}
