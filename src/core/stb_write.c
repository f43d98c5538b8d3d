/* The stb image writer, which the tests and tools use, for the instrumented builds only
   (they link no libstb). It reads no outside bytes. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
