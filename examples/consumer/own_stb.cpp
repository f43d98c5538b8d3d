// A program with stb of its own beside the framework: it compiles stb's implementation
// itself, as many programs do, sets stb's flip for its own loads and frees what stbi_load
// gives with free(), as stb's default allocator allows. It names its own C helpers as a
// program beside stb may well do (stbLoad, stbFree). The framework keeps its stb private and
// names none of its C functions so, so the two link together and each decodes with its own
// settings.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include "imagedecode.h"
#include <cstdio>
#include <cstdlib>

extern "C" unsigned char* stbLoad(const unsigned char* bytes, int size, int* w, int* h, int* n, int channels) {
    return stbi_load_from_memory(bytes, size, w, h, n, channels);
}
extern "C" void stbFree(void* pixels) { std::free(pixels); }

int main() {
    // A grey picture of one column: 10 on the top row, 250 on the bottom one.
    const unsigned char pgm[] = {'P', '5', ' ', '1', ' ', '2', ' ', '2', '5', '5', '\n', 10, 250};
    stbi_set_flip_vertically_on_load(1);
    int w = 0, h = 0, n = 0;
    unsigned char* own = stbLoad(pgm, (int)sizeof pgm, &w, &h, &n, 1);
    std::string problem;
    ImagePixels framework = decodeImageBytes(pgm, sizeof pgm, 1, w, h, n, problem);
    const bool apart = own && own[0] == 250 && framework && framework[0] == 10;
    stbFree(own);
    if (!apart) {
        std::puts("own_stb: the program's stb and the framework's did not keep apart");
        return 1;
    }
    return 0;
}
