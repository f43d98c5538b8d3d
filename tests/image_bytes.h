// Image file bytes built by hand for the image tests: numbers in either byte order, PNG
// chunks with their CRC, and zlib streams of stored blocks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void put16le(Bytes& b, int v) { b.insert(b.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); }
inline void put32le(Bytes& b, uint32_t v) { put16le(b, (int)(v & 0xFFFF)), put16le(b, (int)(v >> 16)); }
inline void put16be(Bytes& b, int v) { b.insert(b.end(), {(unsigned char)(v >> 8), (unsigned char)v}); }
inline void put32be(Bytes& b, uint32_t v) { put16be(b, (int)(v >> 16)), put16be(b, (int)(v & 0xFFFF)); }
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline uint32_t crc32(const unsigned char* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG chunk: its length, type, data and CRC.
inline void pngChunk(Bytes& png, const char* type, const Bytes& data) {
    put32be(png, (uint32_t)data.size());
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32be(png, crc32(body.data(), body.size()));
}

// A zlib stream of `raw` in stored (uncompressed) blocks.
inline Bytes zlibStored(const Bytes& raw) {
    Bytes stream = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        stream.push_back(at + n == raw.size() ? 1 : 0); // last block or not, stored
        stream.insert(stream.end(), {(unsigned char)n, (unsigned char)(n >> 8), (unsigned char)~n, (unsigned char)(~n >> 8)});
        stream.insert(stream.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    put32be(stream, b << 16 | a);
    return stream;
}
