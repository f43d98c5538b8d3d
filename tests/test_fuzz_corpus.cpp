// Replays the saved mesh and image inputs through their fuzz targets' own bodies, so that a
// fault once found stays fixed. Runs from the repository root.
#include "fuzz_replay.h"

#define LLVMFuzzerTestOneInput replayQrk
#include "../fuzz/fuzz_qrk.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput replayObj
#include "../fuzz/fuzz_obj.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput replayImage
#include "../fuzz/fuzz_image.cpp"
#undef LLVMFuzzerTestOneInput

TEST(FuzzCorpus, QrkReader) { replay("qrk", replayQrk); }
TEST(FuzzCorpus, ObjImporter) { replay("obj", replayObj); }
TEST(FuzzCorpus, ImageDecoder) { replay("image", replayImage); }
