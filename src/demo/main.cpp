// The program's entry point: brings the framework up, loads the demo's resources, makes
// the demo world and runs the frame loop until the window closes.
#include "antgame.h"
#include "heap.h"
#include "vornak.h"

// The planet program's name. It is kept here rather than in the per-draw texture map,
// where every entry is bound as a texture at every draw.
static GLuint planetShader = 0;

int main(int, char** argv) {
    restartWithHugePageHeap(argv);
    init("Vornak", 800, 800);
    if (!isInitialized()) return -1;
    glDisable(GL_CULL_FACE); // the demo's quads are seen from their back side
    planetShader = loadShader("res/shaders/planet.shader", true);
    defaultTextureUniforms["planet"] = loadTexture("res/textures/Vector Testing/Ball.png", GL_LINEAR, GL_REPEAT, true);
    loadFont("res/fonts/Arial.ttf", "arial", 48, 255);
    postProcessing = false;
    game = new AntGame();
    while (shouldRun()) {
        beginFrame();
        renderFrame();
        endFrame();
    }
    glfwTerminate();
    return 0;
}
