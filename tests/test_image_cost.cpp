// The cost of image files cut short, counted in bytes allocated rather than timed: a file
// that declares a large picture and ends early is refused at the cost of its own bytes. This
// program replaces the global operator new to count them, so it stands apart from the other
// image tests.
#include "allocation_count.h"
#include "image.h"
#include "image_bytes.h"
#include <gtest/gtest.h>

// A PSD of 4,194,306 x 2 pixels in four channels, 8 or 16 bits, raw or run-length coded, of
// 77 bytes: its header, the row byte counts of run-length data, and what follows of its
// samples: raw ones, or runs that repeat a byte 128 times.
static Bytes psdCutShort(int depth, bool runs) {
    Bytes b = text("8BPS");
    put16be(b, 1), b.insert(b.end(), 6, 0), put16be(b, 4), put32be(b, 2), put32be(b, 4194306);
    put16be(b, depth), put16be(b, 3), put32be(b, 0), put32be(b, 0), put32be(b, 0), put16be(b, runs);
    if (runs) b.insert(b.end(), 2 * 4 * 2, 0);
    while (b.size() < 77) b = b + (runs ? Bytes{129, 90} : Bytes{90});
    b.resize(77);
    return b;
}

TEST(ImageCost, APsdCutShortIsRefusedWithoutMemoryForItsPicture) {
    struct Case { const char* what; Bytes file; std::string problem; };
    const Case cases[] = {
        {"8 bits, run-length", psdCutShort(8, true), "a PSD picture cut short: run-length data for 1280 of its 33554448 sample bytes"},
        {"16 bits, run-length", psdCutShort(16, true), "a PSD picture cut short: run-length data for 1280 of its 67108896 sample bytes"},
        {"8 bits, raw", psdCutShort(8, false), "a PSD picture cut short: 37 of its 33554448 sample bytes"},
        {"16 bits, raw", psdCutShort(16, false), "a PSD picture cut short: 37 of its 67108896 sample bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.file.size(), 77u);
        int w = 0, h = 0, channels = 0;
        std::vector<glm::vec4> pixels;
        std::string problem;
        allocatedBytes = 0;
        countingAllocations = true;
        const bool ok = decodeImage(c.file.data(), c.file.size(), 4, w, h, channels, pixels, problem);
        countingAllocations = false;
        EXPECT_FALSE(ok);
        EXPECT_EQ(problem, c.problem);
        EXPECT_LT(allocatedBytes, 4096u) << "bytes allocated to refuse 77";
    }
}
