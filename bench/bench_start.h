// Start-up shared by the benchmarks that draw: the framework and the program's font, with
// their log lines kept out of the report.
#pragma once
#include "vornak.h"
#include <iostream>
#include <sstream>

// True when an OpenGL context came up; says why on standard error when not.
inline bool startQuietly() {
    std::ostringstream quiet;
    std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
    init("Vornak", 800, 800);
    if (isInitialized()) loadFont("res/fonts/Arial.ttf", "arial", 48, 128);
    std::cout.rdbuf(saved);
    if (!isInitialized()) std::cerr << "no OpenGL context" << std::endl;
    return isInitialized();
}
