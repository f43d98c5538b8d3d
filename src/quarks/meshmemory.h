// Memory for the mesh import: lists that grow only by what has been read, and lists that grow
// a chunk at a time and are never copied. Memory that cannot be had is thrown as NoRoom with
// the bytes asked for, which the import turns into its one line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace vornak::mesh {

// Memory for one of the import's lists could not be had: the bytes it asked for.
struct NoRoom : std::bad_alloc {
    size_t bytes;
    explicit NoRoom(size_t b) : bytes(b) {}
};

// Bytes of n elements of T, at most SIZE_MAX.
template <class T> size_t bytesOf(size_t n) {
    return n > SIZE_MAX / sizeof(T) ? SIZE_MAX : n * sizeof(T);
}

template <class T> void reserveExactly(std::vector<T>& v, size_t n) {
    try {
        v.reserve(n);
    } catch (const std::exception&) { // bad_alloc, or length_error past max_size()
        throw NoRoom(bytesOf<T>(n));
    }
}

// The lists grow by what has been read, never by a guess from the file: a vector at least
// doubles its room when it must grow.
template <class T> [[gnu::noinline]] void growFor(std::vector<T>& v, size_t more) {
    reserveExactly(v, std::max(v.size() + more, std::max<size_t>(16, 2 * v.capacity())));
}

// Room in v for `more` elements past its end.
template <class T> inline void makeRoom(std::vector<T>& v, size_t more) {
    if (v.capacity() - v.size() < more) growFor(v, more);
}

template <class T> void resizeTo(std::vector<T>& v, size_t n) {
    if (n > v.size()) makeRoom(v, n - v.size());
    v.resize(n);
}

// The power of two that n is, or the largest below it.
constexpr size_t floorLog2(size_t n) { return n < 2 ? 0 : 1 + floorLog2(n / 2); }

// A list that grows a chunk at a time: nothing in it is ever copied as it grows, and it
// holds at most one chunk more than its elements. A chunk is at most 64 KiB, which the heap
// serves and takes back for the next import, where a larger block would be mapped afresh.
template <class T> struct ChunkList {
    static constexpr size_t shift = floorLog2(65536 / sizeof(T)), chunk = (size_t)1 << shift;
    std::vector<std::unique_ptr<T[]>> chunks;
    size_t count = 0;

    size_t size() const { return count; }
    T& operator[](size_t i) { return chunks[i >> shift][i & (chunk - 1)]; }
    const T& operator[](size_t i) const { return chunks[i >> shift][i & (chunk - 1)]; }
    // The new last element, its value unset.
    T& push() {
        if ((count >> shift) == chunks.size()) addChunk();
        return (*this)[count++];
    }
    void addChunk() {
        makeRoom(chunks, 1);
        T* block = new (std::nothrow) T[chunk];
        if (!block) throw NoRoom(chunk * sizeof(T));
        chunks.emplace_back(block);
    }
    // Hands each chunk's elements to `take` (first, count) in order, giving the chunk back
    // once it is done; the list is empty after.
    template <class F> void drain(F take) {
        for (size_t c = 0; c < chunks.size(); c++) {
            take(chunks[c].get(), std::min(chunk, count - c * chunk));
            chunks[c].reset();
        }
        chunks = std::vector<std::unique_ptr<T[]>>();
        count = 0;
    }
};

} // namespace vornak::mesh
