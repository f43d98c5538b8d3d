// Replays the saved tag inputs through the tags fuzz target's own body. A tags test, so
// LeakSanitizer also checks that every tree the target parses is freed.
#include "fuzz_replay.h"

#define LLVMFuzzerTestOneInput replayTags
#include "../fuzz/fuzz_tags.cpp"
#undef LLVMFuzzerTestOneInput

TEST(FuzzCorpus, TagParser) { replay("tags", replayTags); }
