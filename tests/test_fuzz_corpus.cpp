// Replays every saved fuzz input through its fuzz target's own body, so that a fault
// once found stays fixed. Runs from the repository root.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#define LLVMFuzzerTestOneInput replayQrk
#include "../fuzz/fuzz_qrk.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput replayObj
#include "../fuzz/fuzz_obj.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput replayImage
#include "../fuzz/fuzz_image.cpp"
#undef LLVMFuzzerTestOneInput

// Runs target on every file of fuzz/corpus/name; a broken invariant aborts the test.
static void replay(const std::string& name, int (*target)(const uint8_t*, size_t)) {
    std::filesystem::path folder = std::filesystem::path("fuzz/corpus") / name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
        files++;
    }
    EXPECT_GT(files, 0) << "the corpus holds at least the seeds";
}

TEST(FuzzCorpus, QrkReader) { replay("qrk", replayQrk); }
TEST(FuzzCorpus, ObjImporter) { replay("obj", replayObj); }
TEST(FuzzCorpus, ImageDecoder) { replay("image", replayImage); }
