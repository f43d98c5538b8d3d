// PNG decoding, RGBA: the framework's guarded decode beside the bare decoder on the same
// bytes, so that the cost of the checks and the memory budget shows. Pictures of 256, 1024
// and 4096 pixels a side, photo-like (gradients with noise) and flat (one colour).
#include "imagedecode.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>

namespace {

// The PNG of a side x side picture, made once a kind.
const std::vector<unsigned char>& pngBytes(int side, bool photo) {
    static std::map<std::pair<int, bool>, std::vector<unsigned char>> made;
    std::vector<unsigned char>& png = made[{side, photo}];
    if (!png.empty()) return png;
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
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<std::vector<unsigned char>*>(out);
            bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + size);
        },
        &png, side, side, 4, rgba.data(), side * 4);
    return png;
}

void BM_DecodePngGuarded(benchmark::State& state) {
    const std::vector<unsigned char>& png = pngBytes((int)state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        std::string problem;
        ImagePixels pixels = decodeImageBytes(png.data(), png.size(), 4, w, h, channels, problem);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_DecodePngBare(benchmark::State& state) {
    const std::vector<unsigned char>& png = pngBytes((int)state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_memory(png.data(), (int)png.size(), &w, &h, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// Arguments: the side, and 1 for photo-like or 0 for flat. Each pair of lines compares.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"side", "photo"});
    for (int side : {256, 1024, 4096})
        for (int photo : {1, 0}) b->Args({side, photo});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DecodePngGuarded)->Apply(sizes);
BENCHMARK(BM_DecodePngBare)->Apply(sizes);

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
