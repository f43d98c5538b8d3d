// The program's entry point: the framework's window and frame loop.
#include "vornak.h"

int main() {
    init("Vornak", 800, 800);
    if (!isInitialized()) return -1;
    while (shouldRun()) {
        beginFrame();
        endFrame();
    }
    glfwTerminate();
    return 0;
}
