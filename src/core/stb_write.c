/* The stb image writer, which the tools, tests and benchmarks use to make image files. It
   reads no outside bytes. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
