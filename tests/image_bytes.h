// Image file bytes built by hand for the image tests and benchmarks: numbers in either byte
// order, PNG chunks with their CRC, zlib streams of stored blocks, and PSD files.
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

// A PSD of `channels` planes of w x h samples of 8 or 16 bits (`sample`(pixel, channel), the
// pixels counted from the top left, row by row), raw or run-length coded. Run-length data
// codes each row of each channel on its own, two bytes a sample at 16 bits, in runs of equal
// bytes and literal runs, after the byte count of every row, as the format has it.
template <class Sample> Bytes psdOf(int w, int h, int channels, int depth, bool runs, Sample&& sample) {
    Bytes b = text("8BPS");
    put16be(b, 1), b.insert(b.end(), 6, 0), put16be(b, channels), put32be(b, (uint32_t)h), put32be(b, (uint32_t)w);
    put16be(b, depth), put16be(b, 3), put32be(b, 0), put32be(b, 0), put32be(b, 0), put16be(b, runs);
    Bytes counts, data;
    for (int c = 0; c < channels; c++)
        for (int y = 0; y < h; y++) {
            Bytes row;
            for (int x = 0; x < w; x++) {
                const int v = sample((size_t)y * w + x, c);
                if (depth == 16) row.push_back((unsigned char)(v >> 8));
                row.push_back((unsigned char)v);
            }
            if (!runs) {
                data.insert(data.end(), row.begin(), row.end());
                continue;
            }
            const size_t before = data.size();
            for (size_t at = 0; at < row.size();) {
                size_t same = 1;
                while (at + same < row.size() && same < 128 && row[at + same] == row[at]) same++;
                if (same > 1) {
                    data.insert(data.end(), {(unsigned char)(257 - same), row[at]});
                    at += same;
                    continue;
                }
                size_t n = 1;
                while (at + n < row.size() && n < 128 && !(at + n + 1 < row.size() && row[at + n] == row[at + n + 1])) n++;
                data.push_back((unsigned char)(n - 1));
                data.insert(data.end(), row.begin() + (long)at, row.begin() + (long)(at + n));
                at += n;
            }
            put16be(counts, (int)(data.size() - before));
        }
    return b + counts + data;
}

// The same with the samples given top row first, a pixel's channels together.
inline Bytes psd(int w, int h, int channels, int depth, bool runs, const std::vector<int>& samples) {
    return psdOf(w, h, channels, depth, runs, [&](size_t p, int c) { return samples[p * (size_t)channels + (size_t)c]; });
}
