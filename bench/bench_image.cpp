// PNG and JPEG decoding: the framework's guarded decode beside the decoder alone (stb as a
// program of its own builds it) on the same bytes, so that the cost of the checks, which
// walk the whole file, and of the memory budget shows. PNG pictures of 256, 1024 and 4096
// pixels a side, photo-like (gradients with noise) and flat (one colour), decoded to RGBA;
// JPEG pictures of 1024 and 4096, photo-like, to RGB; and the 1024 photo as cjpeg writes it
// with a restart interval of a row of blocks (bench/images/photo_restart.jpg, made once with
// libjpeg-turbo's cjpeg -quality 90 -restart 1), whose planes start as zeros, and the same
// made progressive (bench/images/photo_progressive.jpg, by jpegtran -progressive), whose
// scans the walk follows; a 1024 palette PNG of 200 colours at 8 bits, whose short PLTE the
// guarded decode pads in a copy; and run-length RGBA PSD pictures of 1024 and 4096, photo-like
// and half transparent, whose matte check reads the alpha and then the colours again.
#include "imagedecode.h"
#include "../tests/image_bytes.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <tuple>

namespace {

enum Format { PNG, JPEG, JPEG_RESTARTS, PNG_PALETTE, JPEG_PROGRESSIVE, PSD_RUNS };

// stb's deflate, which its PNG writer uses; freed with free().
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int size, int* outSize, int quality);

// The file of a side x side picture, made once a kind.
const std::vector<unsigned char>& fileBytes(Format format, int side, bool photo) {
    static std::map<std::tuple<Format, int, bool>, std::vector<unsigned char>> made;
    std::vector<unsigned char>& file = made[{format, side, photo}];
    if (!file.empty()) return file;
    if (format == JPEG_RESTARTS || format == JPEG_PROGRESSIVE) { // read from the repository root, where scripts/bench runs
        std::ifstream in(format == JPEG_RESTARTS ? "bench/images/photo_restart.jpg" : "bench/images/photo_progressive.jpg",
                         std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return file;
    }
    if (format == PNG_PALETTE) { // photo-like indices into 200 grey-blue colours, rows unfiltered
        Bytes header, palette, rows;
        put32be(header, (uint32_t)side), put32be(header, (uint32_t)side), header.insert(header.end(), {8, 3, 0, 0, 0});
        for (int i = 0; i < 200; i++) palette.insert(palette.end(), {(unsigned char)i, (unsigned char)i, 255});
        unsigned seed = 1;
        for (int y = 0; y < side; y++) {
            rows.push_back(0);
            for (int x = 0; x < side; x++) {
                seed = seed * 1103515245u + 12345u;
                rows.push_back((unsigned char)(((x + y) * 100 / side + (seed >> 29)) % 200));
            }
        }
        int size = 0;
        unsigned char* deflated = stbi_zlib_compress(rows.data(), (int)rows.size(), &size, 8);
        file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        pngChunk(file, "IHDR", header), pngChunk(file, "PLTE", palette);
        pngChunk(file, "IDAT", Bytes(deflated, deflated + size)), pngChunk(file, "IEND", {});
        free(deflated);
        return file;
    }
    if (format == PSD_RUNS) { // colours light enough for their alpha, which fades from 255 to 128 down the picture
        file = psdOf(side, side, 4, 8, true, [side](size_t p, int c) {
            const int x = (int)(p % (size_t)side), y = (int)(p / (size_t)side);
            const unsigned noise = (unsigned)(p * 2654435761u) >> 29;
            if (c == 3) return 255 - y * 127 / side;
            return 128 + ((c == 0 ? x : c == 1 ? y : x + y) * 120 / side + (int)noise) % 128;
        });
        return file;
    }
    std::vector<unsigned char> rgba((size_t)side * side * 4);
    unsigned seed = 1;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            seed = seed * 1103515245u + 12345u;
            unsigned char* p = &rgba[((size_t)y * side + x) * 4];
            if (photo) {
                p[0] = (unsigned char)(x * 256 / side), p[1] = (unsigned char)(y * 256 / side);
                p[2] = (unsigned char)((x + y) * 128 / side + (seed >> 29)), p[3] = 255;
            } else {
                p[0] = 40, p[1] = 90, p[2] = 160, p[3] = 255;
            }
        }
    auto append = [](void* out, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(out);
        bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + size);
    };
    if (format == PNG) stbi_write_png_to_func(append, &file, side, side, 4, rgba.data(), side * 4);
    else stbi_write_jpg_to_func(append, &file, side, side, 4, rgba.data(), 90);
    return file;
}

// The channels a picture is decoded to: RGBA for PNG and PSD, RGB for JPEG.
int channelsOf(Format format) { return format == PNG || format == PNG_PALETTE || format == PSD_RUNS ? 4 : 3; }

// Arguments: the format (0 PNG, 1 JPEG, 2 JPEG with a restart interval, 3 palette PNG, 4
// progressive JPEG, 5 run-length PSD), the side, and 1 for photo-like or 0 for flat.
void BM_DecodeGuarded(benchmark::State& state) {
    const Format format = (Format)state.range(0);
    const std::vector<unsigned char>& file = fileBytes(format, (int)state.range(1), state.range(2) != 0);
    if (file.empty()) state.SkipWithError("bench/images/ is read from the repository root");
    int w = 0, h = 0, channels = 0;
    std::string problem;
    if (!decodeImageBytes(file.data(), file.size(), channelsOf(format), w, h, channels, problem))
        state.SkipWithError(("the guarded decode refuses the file: " + problem).c_str());
    for (auto _ : state) {
        ImagePixels pixels = decodeImageBytes(file.data(), file.size(), channelsOf(format), w, h, channels, problem);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_DecodeAlone(benchmark::State& state) {
    const Format format = (Format)state.range(0);
    const std::vector<unsigned char>& file = fileBytes(format, (int)state.range(1), state.range(2) != 0);
    if (file.empty()) state.SkipWithError("bench/images/ is read from the repository root");
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_memory(file.data(), (int)file.size(), &w, &h, &channels, channelsOf(format));
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// Each line of the guarded decode compares with the same line of the decoder alone.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "side", "photo"});
    for (int side : {256, 1024, 4096})
        for (int photo : {1, 0}) b->Args({PNG, side, photo});
    for (int side : {1024, 4096}) b->Args({JPEG, side, 1});
    b->Args({JPEG_RESTARTS, 1024, 1});
    b->Args({JPEG_PROGRESSIVE, 1024, 1});
    b->Args({PNG_PALETTE, 1024, 1});
    for (int side : {1024, 4096}) b->Args({PSD_RUNS, side, 1});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DecodeGuarded)->Apply(sizes);
BENCHMARK(BM_DecodeAlone)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    // Buffers of megabytes come from the kernel afresh on every decode until the allocator
    // has seen one freed; whichever benchmark ran second would skip those page faults. Keeping
    // them in the heap from the start times both alike.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
