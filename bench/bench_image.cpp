// PNG decoding of a 1024 x 1024 RGBA picture: the framework's guarded decode beside the bare
// decoder, so that the cost of the checks (the image data inflated once more) shows.
#include "imagedecode.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int side = 1024;

// Smooth gradients with a little noise: compresses about as well as a texture does.
const std::vector<unsigned char>& pngBytes() {
    static std::vector<unsigned char> png;
    if (!png.empty()) return png;
    std::vector<unsigned char> rgba((size_t)side * side * 4);
    unsigned seed = 1;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            seed = seed * 1103515245u + 12345u;
            unsigned char* p = &rgba[((size_t)y * side + x) * 4];
            p[0] = (unsigned char)(x / 4), p[1] = (unsigned char)(y / 4);
            p[2] = (unsigned char)((x + y) / 8 + (seed >> 29)), p[3] = 255;
        }
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<std::vector<unsigned char>*>(out);
            bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + size);
        },
        &png, side, side, 4, rgba.data(), side * 4);
    return png;
}

void BM_DecodePngGuarded(benchmark::State& state) {
    const std::vector<unsigned char>& png = pngBytes();
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        std::string problem;
        std::vector<unsigned char> pixels = decodeImageBytes(png.data(), png.size(), 4, w, h, channels, problem);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DecodePngGuarded)->Unit(benchmark::kMillisecond);

void BM_DecodePngBare(benchmark::State& state) {
    const std::vector<unsigned char>& png = pngBytes();
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_memory(png.data(), (int)png.size(), &w, &h, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_DecodePngBare)->Unit(benchmark::kMillisecond);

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
