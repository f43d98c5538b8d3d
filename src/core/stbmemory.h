/* The memory of the stb image decoder: every block it takes comes through here, counted
   against this thread's budget. */
#pragma once
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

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

/* The decoder's malloc, realloc and free. */
void* stbMemoryAlloc(size_t size);
void* stbMemoryRealloc(void* p, size_t size);
void stbMemoryFree(void* p);

#ifdef __cplusplus
}
#endif
