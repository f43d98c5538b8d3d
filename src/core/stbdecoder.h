/* The library's own copy of the stb image decoder. stb is compiled into stb.c with static
   linkage, so no stbi_* name leaves the library: a program that builds or links stb itself
   keeps its own, with its own allocator and settings. The image loads reach this copy only
   through the calls below, and every block it takes is counted against this thread's budget. */
#pragma once
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The reader the decoder picks for a file, tried in the decoder's own order. */
typedef enum {
    STB_FORMAT_NONE, STB_FORMAT_PNG, STB_FORMAT_BMP, STB_FORMAT_GIF, STB_FORMAT_PSD, STB_FORMAT_PIC,
    STB_FORMAT_JPEG, STB_FORMAT_PNM, STB_FORMAT_HDR, STB_FORMAT_TGA
} StbFormat;
StbFormat stbFormat(const unsigned char* bytes, int size);

/* The picture's size and channels from its header, as the decoder reads them; 0 when it cannot. */
int stbInfo(const unsigned char* bytes, int size, int* width, int* height, int* channels);
int stbIs16Bit(const unsigned char* bytes, int size);

/* Decodes to `channels` bytes a pixel (0 for the file's own count) at 8 bits, or to the file's
   own channels at 16 bits, flipped vertically when asked; stbLoad takes the format stbFormat
   gave for the bytes. Null on failure, with the reason in stbFailure. */
unsigned char* stbLoad(const unsigned char* bytes, int size, StbFormat format, int* width, int* height,
                       int* fileChannels, int channels, int flip);
unsigned short* stbLoad16(const unsigned char* bytes, int size, int* width, int* height, int* fileChannels,
                          int flip);
/* Frees what stbLoad, stbLoad16 or stbAlloc gave. */
void stbFree(void* pixels);

/* The reason of this thread's last failure; stbClearFailure forgets it, so that a failure that
   gives none is told from one left over. */
const char* stbFailure(void);
void stbClearFailure(void);

/* What a budget saw: the size of the first request refused because it would pass the budget,
   or that failed for want of memory (0 for none). */
typedef struct {
    size_t refused, failed;
} StbMemoryReport;

/* Sets this thread's budget: from now on the decoder may hold at most `bytes` at once (SIZE_MAX
   for no bound), counted from nothing; the report starts afresh. A request past it fails as
   if memory had run out, and the decoder gives up. */
void stbMemoryBudget(size_t bytes);
StbMemoryReport stbMemoryReport(void);

/* From now on every block the decoder takes on this thread comes filled with `byte` (-1, the
   default: as malloc leaves it), so that two decodes over different fills tell a byte it
   hands out without writing it. Gives the fill before. */
int stbMemoryFill(int byte);

/* From now on every block of exactly `size` bytes that the decoder takes on this thread, and
   what such a block grows by, starts as zeros whatever the fill (0 for none). */
void stbZeroBlocksOf(size_t size);

/* A block counted against the budget, as the decoder's own are; freed with stbFree. */
void* stbAlloc(size_t size);

#ifdef __cplusplus
}
#endif
