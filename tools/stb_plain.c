/* stb as any program of one's own builds it, apart from the library's private copy: Debian's
   header with its default allocator and settings. The texture tool writes with it; the tests,
   benchmarks and fuzz targets write their files with it, and decode with it to compare the
   library's loads with the decoder alone. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
