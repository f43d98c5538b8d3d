// Counting the bytes a program asks of operator new, so that a test can measure the work a
// load does in bytes rather than time it. Include this in one file of a test program only:
// it replaces the program's global operator new.
#pragma once
#include <cstdlib>
#include <iostream>
#include <new>
#include <streambuf>

// Bytes asked of operator new while `countingAllocations` is on.
static bool countingAllocations = false;
static size_t allocatedBytes = 0;

// All kept out of line: inlined, the compiler would see free() given memory from operator new.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (countingAllocations) allocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The array and nothrow forms count through the one above: the C++ library's own do, but a
// sanitizer's runtime brings forms of its own that would not.
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
// Counts the characters written to std::cout while alive and keeps none of them, so that
// capturing the output allocates nothing.
struct CountStdout : std::streambuf {
    size_t written = 0;
    std::streambuf* saved = std::cout.rdbuf(this);
    ~CountStdout() override { std::cout.rdbuf(saved); }
    int_type overflow(int_type c) override {
        written++;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        written += (size_t)n;
        return n;
    }
};
} // namespace
