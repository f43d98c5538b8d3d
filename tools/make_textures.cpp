// Generates the program's PNG textures under the folder given as the only argument
// (normally res/textures): the shaded ball at "Vector Testing/Ball.png", the widget
// surfaces "DalmorixButton.png" and "DalmorixRect.png", and the particles' distance-field
// circle "circleDist.png".
#include <stb_image_write.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

static bool writeBall(const std::string& path, int size) {
    std::vector<unsigned char> px((size_t)size * size * 4, 0);
    float r = size / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            float d2 = dx * dx + dy * dy;
            unsigned char* p = &px[((size_t)y * size + x) * 4];
            if (d2 > 1.0f) continue;
            // Lit from the upper left: a sphere normal dotted with the light direction.
            float nz = std::sqrt(1.0f - d2);
            float light = std::fmax(0.0f, (-dx * 0.4f - dy * 0.5f + nz * 0.77f));
            float shade = 0.25f + 0.75f * light;
            float edge = std::fmin(1.0f, (1.0f - std::sqrt(d2)) * r); // one-pixel soft rim
            p[0] = (unsigned char)std::lround(255 * shade * 0.35f);
            p[1] = (unsigned char)std::lround(255 * shade * 0.55f);
            p[2] = (unsigned char)std::lround(255 * shade);
            p[3] = (unsigned char)std::lround(255 * edge);
        }
    return stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4) != 0;
}

static unsigned char toByte(float v) { return (unsigned char)std::lround(255 * std::fmin(1.0f, std::fmax(0.0f, v))); }

// The page's button face: an opaque, tileable slate weave, a little lighter at the top of
// each tile so a stretched copy reads as a raised surface.
static bool writeDalmorixButton(const std::string& path, int size) {
    std::vector<unsigned char> px((size_t)size * size * 4, 255);
    const float tau = 6.2831853f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float fx = (float)x / size, fy = (float)y / size;
            float weave = 0.5f + 0.25f * std::sin(tau * 4 * fx) * std::sin(tau * 4 * fy);
            float light = 0.1f * std::cos(tau * fy);
            float g = 0.3f + 0.15f * weave + light;
            unsigned char* p = &px[((size_t)y * size + x) * 4];
            p[0] = toByte(g * 0.85f);
            p[1] = toByte(g * 0.95f);
            p[2] = toByte(g * 1.15f);
        }
    return stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4) != 0;
}

// The slider's track and handle: an opaque, tileable pattern of soft diagonal grooves.
static bool writeDalmorixRect(const std::string& path, int size) {
    std::vector<unsigned char> px((size_t)size * size * 4, 255);
    const float tau = 6.2831853f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float groove = 0.5f + 0.5f * std::sin(tau * 2 * (float)(x + y) / size);
            float g = 0.32f + 0.1f * groove;
            unsigned char* p = &px[((size_t)y * size + x) * 4];
            p[0] = toByte(g * 1.1f);
            p[1] = toByte(g);
            p[2] = toByte(g * 0.9f);
        }
    return stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4) != 0;
}

// A distance-field circle: red, green and blue hold 1 at the centre, 0.5 on the rim and fall
// linearly with the distance beyond it; alpha is opaque. The rim lies at 3/4 of the way to
// the side, so the soft edge drawn around it (0.5 +- 0.1 by default, out to 1.2 rim radii)
// ends inside the square with a margin.
static bool writeCircleDist(const std::string& path, int size) {
    std::vector<unsigned char> px((size_t)size * size * 4, 255);
    float half = size / 2.0f, rim = 0.75f * half;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - half, dy = y + 0.5f - half;
            float v = std::fmax(0.0f, 1.0f - 0.5f * std::sqrt(dx * dx + dy * dy) / rim);
            unsigned char* p = &px[((size_t)y * size + x) * 4];
            p[0] = p[1] = p[2] = (unsigned char)std::lround(255 * v);
        }
    return stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4) != 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures TEXTURE_DIR\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/Vector Testing";
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    if (!writeBall(dir + "/Ball.png", 128)) {
        std::fprintf(stderr, "make_textures: cannot write %s/Ball.png\n", dir.c_str());
        return 1;
    }
    const struct { bool (*write)(const std::string&, int); const char* name; int size; } textures[] = {
        {writeDalmorixButton, "DalmorixButton.png", 64},
        {writeDalmorixRect, "DalmorixRect.png", 64},
        {writeCircleDist, "circleDist.png", 128},
    };
    for (const auto& t : textures) {
        if (!t.write(std::string(argv[1]) + "/" + t.name, t.size)) {
            std::fprintf(stderr, "make_textures: cannot write %s/%s\n", argv[1], t.name);
            return 1;
        }
    }
    return 0;
}
