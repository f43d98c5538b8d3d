/* The library's own stb image decoder: Debian's stb header compiled here with static linkage,
   the allocator it takes all its memory from, and the few calls of stbdecoder.h, the only
   names it exports. One decode at a time can be held to a budget, so that a file whose data
   would grow past what its picture needs is refused early. */
#include "stbdecoder.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* ============================================================================
   Memory under a budget
   ============================================================================ */

/* A block is its size and whether it started as zeros, then the bytes handed out, aligned as
   malloc aligns them. */
typedef union {
    struct {
        size_t size;
        int zeroed;
    } is;
    max_align_t align;
} BlockHeader;

/* This thread's budget: what its decodes may hold at once, what they hold now, and the first
   request that was refused (above the budget) or failed (no memory) since the budget was set. */
static _Thread_local size_t budget = SIZE_MAX, held = 0, refused = 0, failed = 0;

/* What new blocks are filled with, or -1; and the sizes of blocks that start as zeros. */
static _Thread_local int fill = -1;
static _Thread_local size_t zeroedSizes[VORNAK_STB_ZEROED_SIZES];
static _Thread_local int zeroedCount = 0;
int vornakStbMemoryFill(int byte) {
    const int was = fill;
    fill = byte;
    return was;
}
void vornakStbZeroBlocksOf(const size_t* sizes, int count) {
    zeroedCount = 0;
    for (int i = 0; i < count && i < VORNAK_STB_ZEROED_SIZES; i++)
        if (sizes[i]) zeroedSizes[zeroedCount++] = sizes[i];
}

static int startsAsZeros(size_t size) {
    for (int i = 0; i < zeroedCount; i++)
        if (size == zeroedSizes[i]) return 1;
    return 0;
}

void vornakStbMemoryBudget(size_t bytes) {
    budget = bytes;
    held = refused = failed = 0;
}

StbMemoryReport vornakStbMemoryReport(void) {
    StbMemoryReport report = {refused, failed};
    return report;
}

/* Whether `more` bytes may be added to what is held; records the request when not. */
static int allow(size_t more, size_t request) {
    if (more <= budget - held && more <= SIZE_MAX - sizeof(BlockHeader) - held) return 1;
    if (!refused && !failed) refused = request;
    return 0;
}

static void* noMemory(size_t request) {
    if (!refused && !failed) failed = request;
    return NULL;
}

void* vornakStbAlloc(size_t size) {
    if (!allow(size, size)) return NULL;
    /* Zeros come from calloc, which takes a block fresh from the system as it is. */
    const int zeroed = size && startsAsZeros(size);
    BlockHeader* block = (BlockHeader*)(zeroed ? calloc(1, sizeof(BlockHeader) + size)
                                               : malloc(sizeof(BlockHeader) + size));
    if (!block) return noMemory(size);
    block->is.size = size;
    block->is.zeroed = zeroed;
    held += size;
    if (!zeroed && fill >= 0) memset(block + 1, fill, size);
    return block + 1;
}

static void* vornakStbRealloc(void* p, size_t size) {
    if (!p) return vornakStbAlloc(size);
    BlockHeader* block = (BlockHeader*)p - 1;
    const size_t old = block->is.size;
    if (size > old && !allow(size - old, size)) return NULL;
    BlockHeader* moved = (BlockHeader*)realloc(block, sizeof(BlockHeader) + size);
    if (!moved) return noMemory(size);
    moved->is.size = size;
    held = held - (old < held ? old : held) + size;
    const int tail = moved->is.zeroed ? 0 : fill;
    if (tail >= 0 && size > old) memset((unsigned char*)(moved + 1) + old, tail, size - old);
    return moved + 1;
}

void vornakStbFree(void* p) {
    if (!p) return;
    BlockHeader* block = (BlockHeader*)p - 1;
    held -= block->is.size < held ? block->is.size : held; /* a block from before the budget was set */
    free(block);
}

/* ============================================================================
   The decoder
   ============================================================================ */

#define STBI_MALLOC(size) vornakStbAlloc(size)
#define STBI_REALLOC(p, size) vornakStbRealloc(p, size)
#define STBI_FREE(p) vornakStbFree(p)
/* Static linkage leaves much of stb unused here, and one of its declarations without a body. */
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

StbFormat vornakStbFormat(const unsigned char* bytes, int size) {
    stbi__context s;
    stbi__start_mem(&s, bytes, size);
    if (stbi__png_test(&s)) return STB_FORMAT_PNG;
    if (stbi__bmp_test(&s)) return STB_FORMAT_BMP;
    if (stbi__gif_test(&s)) return STB_FORMAT_GIF;
    if (stbi__psd_test(&s)) return STB_FORMAT_PSD;
    if (stbi__pic_test(&s)) return STB_FORMAT_PIC;
    if (stbi__jpeg_test(&s)) return STB_FORMAT_JPEG;
    if (stbi__pnm_test(&s)) return STB_FORMAT_PNM;
    if (stbi__hdr_test(&s)) return STB_FORMAT_HDR;
    if (stbi__tga_test(&s)) return STB_FORMAT_TGA;
    return STB_FORMAT_NONE;
}

int vornakStbInfo(const unsigned char* bytes, int size, int* width, int* height, int* channels) {
    return stbi_info_from_memory(bytes, size, width, height, channels);
}

int vornakStbIs16Bit(const unsigned char* bytes, int size) { return stbi_is_16_bit_from_memory(bytes, size); }

unsigned char* vornakStbLoad(const unsigned char* bytes, int size, StbFormat format, int* width, int* height,
                       int* fileChannels, int channels, int flip) {
    stbi_set_flip_vertically_on_load_thread(flip);
    /* The PIC reader converts its picture to the asked channels even after it failed to read
       it, from a null picture. Asked for its own four, it hands back what it has. */
    if (channels != 4 && format == STB_FORMAT_PIC) {
        unsigned char* rgba = stbi_load_from_memory(bytes, size, width, height, fileChannels, 4);
        if (!rgba) return NULL;
        return stbi__convert_format(rgba, 4, channels ? channels : *fileChannels, (unsigned)*width,
                                    (unsigned)*height);
    }
    return stbi_load_from_memory(bytes, size, width, height, fileChannels, channels);
}

unsigned short* vornakStbLoad16(const unsigned char* bytes, int size, int* width, int* height, int* fileChannels,
                          int flip) {
    stbi_set_flip_vertically_on_load_thread(flip);
    return stbi_load_16_from_memory(bytes, size, width, height, fileChannels, 0);
}

const char* vornakStbFailure(void) { return stbi_failure_reason(); }

void vornakStbClearFailure(void) { stbi__g_failure_reason = NULL; }
