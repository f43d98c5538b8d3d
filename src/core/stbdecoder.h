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
StbFormat vornakStbFormat(const unsigned char* bytes, int size);

/* The picture's size and channels from its header, as the decoder reads them; 0 when it cannot. */
int vornakStbInfo(const unsigned char* bytes, int size, int* width, int* height, int* channels);
int vornakStbIs16Bit(const unsigned char* bytes, int size);

/* Decodes to `channels` bytes a pixel (0 for the file's own count) at 8 bits, or to the file's
   own channels at 16 bits, flipped vertically when asked; vornakStbLoad takes the format vornakStbFormat
   gave for the bytes. Null on failure, with the reason in vornakStbFailure. */
unsigned char* vornakStbLoad(const unsigned char* bytes, int size, StbFormat format, int* width, int* height,
                       int* fileChannels, int channels, int flip);
unsigned short* vornakStbLoad16(const unsigned char* bytes, int size, int* width, int* height, int* fileChannels,
                          int flip);
/* Frees what vornakStbLoad, vornakStbLoad16 or vornakStbAlloc gave. */
void vornakStbFree(void* pixels);

/* The reason of this thread's last failure; vornakStbClearFailure forgets it, so that a failure that
   gives none is told from one left over. */
const char* vornakStbFailure(void);
void vornakStbClearFailure(void);

/* What a budget saw: the size of the first request refused because it would pass the budget,
   or that failed for want of memory (0 for none). */
typedef struct {
    size_t refused, failed;
} StbMemoryReport;

/* Sets this thread's budget: from now on the decoder may hold at most `bytes` at once (SIZE_MAX
   for no bound), counted from nothing; the report starts afresh. A request past it fails as
   if memory had run out, and the decoder gives up. */
void vornakStbMemoryBudget(size_t bytes);
StbMemoryReport vornakStbMemoryReport(void);

/* From now on every block the decoder takes on this thread comes filled with `byte` (-1, the
   default: as malloc leaves it), so that two decodes over different fills tell a byte it
   hands out without writing it. Gives the fill before. */
int vornakStbMemoryFill(int byte);

/* From now on every block of exactly one of the `count` sizes (up to VORNAK_STB_ZEROED_SIZES;
   0 stands for none) that the decoder takes on this thread, and what such a block grows by,
   starts as zeros whatever the fill. A count of 0 ends it. */
#define VORNAK_STB_ZEROED_SIZES 8
void vornakStbZeroBlocksOf(const size_t* sizes, int count);

/* A block counted against the budget, as the decoder's own are; freed with vornakStbFree. */
void* vornakStbAlloc(size_t size);

#ifdef __cplusplus
}
#endif
