/* The stb image decoder, compiled from Debian's stb header with the rest of the framework, and
   the allocator it takes all its memory from: one decode at a time can be held to a budget,
   so that a file whose data would grow past what its picture needs is refused early. */
#include "stbmemory.h"
#include <stdint.h>
#include <stdlib.h>

/* A block is its size, then the bytes handed out, aligned as malloc aligns them. */
typedef union {
    size_t size;
    max_align_t align;
} BlockHeader;

/* This thread's budget: what its decodes may hold at once, what they hold now, and the first
   request that was refused (above the budget) or failed (no memory) since the budget was set. */
static _Thread_local size_t budget = SIZE_MAX, held = 0, refused = 0, failed = 0;

void stbMemoryBudget(size_t bytes) {
    budget = bytes;
    held = refused = failed = 0;
}

StbMemoryReport stbMemoryReport(void) {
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

void* stbMemoryAlloc(size_t size) {
    if (!allow(size, size)) return NULL;
    BlockHeader* block = (BlockHeader*)malloc(sizeof(BlockHeader) + size);
    if (!block) return noMemory(size);
    block->size = size;
    held += size;
    return block + 1;
}

void* stbMemoryRealloc(void* p, size_t size) {
    if (!p) return stbMemoryAlloc(size);
    BlockHeader* block = (BlockHeader*)p - 1;
    const size_t old = block->size;
    if (size > old && !allow(size - old, size)) return NULL;
    BlockHeader* moved = (BlockHeader*)realloc(block, sizeof(BlockHeader) + size);
    if (!moved) return noMemory(size);
    moved->size = size;
    held = held - (old < held ? old : held) + size;
    return moved + 1;
}

void stbMemoryFree(void* p) {
    if (!p) return;
    BlockHeader* block = (BlockHeader*)p - 1;
    held -= block->size < held ? block->size : held; /* a block from before the budget was set */
    free(block);
}

#define STBI_MALLOC(size) stbMemoryAlloc(size)
#define STBI_REALLOC(p, size) stbMemoryRealloc(p, size)
#define STBI_FREE(p) stbMemoryFree(p)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
