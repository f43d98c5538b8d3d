/* The stb image decoder compiled from Debian's stb header, for the instrumented builds only:
   built with the rest, its memory handling is checked by the sanitizers and its branches are
   seen by the fuzzer. Other builds link Debian's libstb. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
