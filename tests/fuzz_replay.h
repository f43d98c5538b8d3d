// Replays saved fuzz inputs through a fuzz target's own body, so that a fault once found
// stays fixed. Tests that use it run from the repository root.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs target on every file of fuzz/corpus/name; a broken invariant aborts the test.
inline void replay(const std::string& name, int (*target)(const uint8_t*, size_t)) {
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
