// ParticleQuark: the shared instance buffer and its attributes, the far-first order (with
// positions that are not numbers last), ui mode keeping its order and drawing its own
// instances, the distance texture, and the particles read back from the window.
#include "particlequark.h"
#include "widget_fixture.h"
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>
#include <cmath>
#include <optional>

class ParticleTest : public WidgetTest {};

static glm::mat4 at(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

// The matrices the shared buffer holds.
static std::vector<glm::mat4> bufferContents() {
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, particleInstanceBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<glm::mat4> out((size_t)bytes / sizeof(glm::mat4));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(out.size() * sizeof(glm::mat4)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

static std::vector<float> depths(const std::vector<glm::mat4>& list) {
    std::vector<float> z;
    for (const glm::mat4& m : list) z.push_back(m[3].z);
    return z;
}

TEST(Particle, BuiltBeforeInitKeepsTheQuarkDefaults) {
    ParticleQuark p;
    EXPECT_EQ(p.ints, (std::vector<unsigned int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.bools, (std::vector<bool>{false, true}));
    EXPECT_TRUE(p.instances.empty());
}

TEST(Particle, CompareFarFirst) {
    camera.position = glm::vec3(0, 0, 1);
    const float nan = std::nanf("");
    struct Case {
        glm::vec3 a, b;
        bool farther;
    };
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 0}, true},  {{0, 0, 0}, {0, 0, -5}, false}, {{3, 0, 1}, {0, 2, 1}, true},
        {{1, 0, 1}, {0, 1, 1}, false}, // equal distances
        // Not a number counts as nearer than any number, and as equal to itself.
        {{nan, 0, 0}, {0, 0, 0}, false}, {{0, 0, 0}, {nan, 0, 0}, true}, {{nan, 0, 0}, {0, nan, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareFarFirst(at(c.a.x, c.a.y, c.a.z), at(c.b.x, c.b.y, c.b.z)), c.farther)
            << glm::to_string(c.a) << " vs " << glm::to_string(c.b);
}

TEST_F(ParticleTest, ConstructorSlots) {
    ParticleQuark p;
    EXPECT_EQ(p.getInt(5), instancingShader);
    EXPECT_EQ(p.getInt(6), 1u);
    EXPECT_NE(p.getInt(3), 0u);
    EXPECT_EQ(p.getInt(3), loadTexture("res/textures/circleDist.png", GL_LINEAR, GL_REPEAT, true));
    EXPECT_FALSE(p.getBool(0));
    EXPECT_EQ(p.getInt(4), quadVAO);
    // The disc's soft edge comes from filtering between texels.
    GLint minFilter = 0, magFilter = 0;
    glBindTexture(GL_TEXTURE_2D, p.getInt(3));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
}

// The distance texture: 1 at the centre falling linearly to 0.5 on a rim three quarters of
// the way to the sides (48 texels of the 128-texel square), so the soft edge drawn around
// the rim (down to 0.5 - 0.1, the glyph clip less the soft edge) ends inside the square.
TEST_F(ParticleTest, DistanceTextureHoldsADiscWithinTheSquare) {
    ParticleQuark p;
    const GLuint texture = p.getInt(3);
    const glm::ivec2 size = getTextureSize(texture, GL_TEXTURE_2D);
    ASSERT_EQ(size, glm::ivec2(128, 128));
    const std::vector<glm::vec4> px = readTexturePixels(texture);
    const float rim = 48;
    float worst = 0, outermost = 0;
    for (int y = 0; y < size.y; y++)
        for (int x = 0; x < size.x; x++) {
            const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(size) / 2.0f);
            const float v = px[(size_t)y * size.x + x].r;
            worst = std::max(worst, std::abs(v - std::max(0.0f, 1 - 0.5f * d / rim)));
            if (x == 0 || y == 0 || x == size.x - 1 || y == size.y - 1) outermost = std::max(outermost, v);
        }
    EXPECT_LE(worst, 0.6f / 255) << "texels off the disc of radius " << rim;
    EXPECT_LT(outermost, 0.5f - 0.1f - 0.05f) << "the soft edge reaches the square's sides";
}

// The first addInstance makes the one shared buffer, attached to the quark's vertex array as
// one matrix column per location 3 to 6, advancing once per instance.
TEST_F(ParticleTest, AddInstanceSharesOneBuffer) {
    const GLuint made = particleInstanceBuffer; // by an earlier test in this process, if any
    ParticleQuark a, b;
    a.addInstance(glm::vec3(1, 2, 3), glm::vec3(1), glm::vec3(0));
    const GLuint buffer = particleInstanceBuffer;
    EXPECT_NE(buffer, 0u);
    if (made != 0) {
        EXPECT_EQ(buffer, made);
    }
    EXPECT_EQ(a.instances, std::vector<glm::mat4>{at(1, 2, 3)}); // a pure translation
    b.addInstance(at(4, 5, 6));
    b.addInstance(at(7, 8, 9));
    EXPECT_EQ(particleInstanceBuffer, buffer);
    EXPECT_EQ(a.getIndexCount(), 6);
    EXPECT_EQ(b.getIndexCount(), 6);
    GLint boundVao = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundVao);
    EXPECT_EQ(boundVao, 0);
    glBindVertexArray(quadVAO);
    for (GLuint location = 3; location <= 6; location++) {
        GLint enabled = 0, size = 0, stride = 0, divisor = 0, source = 0;
        void* offset = nullptr;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
        glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_TRUE(enabled) << location;
        EXPECT_EQ(size, 4) << location;
        EXPECT_EQ(stride, 64) << location;
        EXPECT_EQ(divisor, 1) << location;
        EXPECT_EQ((GLuint)source, buffer) << location;
        EXPECT_EQ((uintptr_t)offset, 16u * (location - 3)) << location;
    }
    glBindVertexArray(0);
    b.draw(); // the list goes up with the draw
    EXPECT_EQ(bufferContents(), b.instances);
}

// An empty quark draws nothing and leaves the shared buffer as it found it: not made when
// there was none, and holding another quark's list when there is one.
TEST_F(ParticleTest, NoInstancesDrawsNothing) {
    ParticleQuark other;
    for (bool filled : {false, true}) {
        if (filled) other.addInstance(at(1, 2, 3));
        ParticleQuark p;
        const GLuint buffer = particleInstanceBuffer, shader = currentShader;
        const size_t count = particleInstanceCount;
        const ParticleQuark* holder = particleInstanceHolder;
        // Compared as bytes: an earlier test may have left matrices that are not numbers.
        auto bytes = [] {
            const std::vector<glm::mat4> m = bufferContents();
            return std::string((const char*)m.data(), m.size() * sizeof(glm::mat4));
        };
        const std::string contents = buffer ? bytes() : "";
        EXPECT_EQ(primitivesDrawn([&] { p.draw(); }), 0u) << filled;
        EXPECT_EQ(currentShader, shader) << filled;
        EXPECT_EQ(particleInstanceBuffer, buffer) << filled;
        EXPECT_EQ(particleInstanceCount, count) << filled;
        EXPECT_EQ(particleInstanceHolder, holder) << filled;
        if (buffer) {
            EXPECT_TRUE(bytes() == contents) << filled;
        }
    }
}

TEST_F(ParticleTest, WorldDrawSortsFarthestFirst) {
    camera.position = glm::vec3(0, 0, 1);
    ParticleQuark p;
    for (float z : {0.0f, -5.0f, 0.5f}) p.addInstance(at(0, 0, z));
    GLuint triangles = primitivesDrawn([&] { p.draw(); });
    EXPECT_EQ(triangles, 3u * 2);
    EXPECT_EQ(depths(p.instances), (std::vector<float>{-5, 0, 0.5f}));
    EXPECT_EQ(bufferContents(), p.instances);
}

// Instances at distances 1 to 6 from the camera and three that are not numbers, mixed: the
// numbers come far first, the others after them.
TEST_F(ParticleTest, PositionsThatAreNotNumbersSortLast) {
    camera.position = glm::vec3(0, 0, 1);
    const float nan = std::nanf("");
    ParticleQuark p;
    for (float d : {1.0f, nan, 5.0f, 3.0f, nan, 6.0f, 2.0f, nan, 4.0f})
        p.addInstance(at(0, std::isnan(d) ? nan : 0, 1 - d));
    p.draw();
    std::vector<float> distances;
    for (const glm::mat4& m : p.instances) distances.push_back(std::isnan(m[3].y) ? -1 : 1 - m[3].z);
    EXPECT_EQ(distances, (std::vector<float>{6, 5, 4, 3, 2, 1, -1, -1, -1}));
}

// A ui-mode draw keeps the insertion order and uploads nothing while the buffer holds its
// list; when another quark's list replaced it, the draw uploads its own again, unsorted.
TEST_F(ParticleTest, UiModeKeepsOrderAndDrawsItsOwnInstances) {
    camera.position = glm::vec3(0, 0, 1);
    ParticleQuark ui, other;
    ui.setBool(0, true);
    for (float z : {0.0f, -5.0f, 0.5f, -1.0f, 2.0f}) ui.addInstance(at(0, 0, z));
    EXPECT_EQ(primitivesDrawn([&] { ui.draw(); }), 5u * 2);
    EXPECT_EQ(depths(ui.instances), (std::vector<float>{0, -5, 0.5f, -1, 2}));
    other.addInstance(at(1, 1, 1));
    other.addInstance(at(2, 2, 2));
    EXPECT_EQ(primitivesDrawn([&] { ui.draw(); }), 5u * 2);
    EXPECT_EQ(bufferContents(), ui.instances);
    EXPECT_EQ(depths(ui.instances), (std::vector<float>{0, -5, 0.5f, -1, 2}));
}

// A ui-mode quark whose owner adds to or takes from its list directly draws the list as it
// now is: every instance at its place, none that was taken away.
TEST_F(ParticleTest, UiModeDrawsTheListItsOwnerEditedDirectly) {
    ParticleQuark p;
    p.setBool(0, true);
    p.setVec4(0, glm::vec4(1, 1, 0, 1));
    auto spot = [](float x, float y) {
        return modelMatrix(glm::vec3(x, y, 0), glm::vec3(30, 30, 1), 0, 0, 0, glm::mat4(1.0f));
    };
    p.addInstance(spot(150, 200));
    p.addInstance(spot(600, 250));
    p.draw();
    struct Step { const char* what; std::vector<glm::mat4> list; glm::bvec3 shown; };
    const Step steps[] = {
        {"one appended", {spot(150, 200), spot(600, 250), spot(400, 650)}, {true, true, true}},
        {"the last taken away", {spot(150, 200), spot(600, 250)}, {true, true, false}},
        {"the first taken away", {spot(600, 250)}, {false, true, false}},
    };
    for (const Step& s : steps) {
        prepareWindow();
        p.instances = s.list;
        EXPECT_EQ(primitivesDrawn([&] { p.draw(); }), 2 * s.list.size()) << s.what;
        const glm::ivec2 spots[] = {{150, 200}, {600, 250}, {400, 650}};
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(pixelAt(spots[i].x, spots[i].y), s.shown[i] ? glm::ivec3(255, 255, 0) : glm::ivec3(0))
                << s.what << ", spot " << i;
    }
}

// Instances added one by one go up with the next draw, however many came since the last
// and whichever quark drew in between: 1,600 discs on a grid, the first half drawn before the
// second is added, another quark drawn before the whole; then the last one replaced by an
// add, which leaves the list as long as it was.
TEST_F(ParticleTest, ADrawAfterManyAddsShowsEveryInstance) {
    ASSERT_EQ(glm::ivec2(screenWidth, screenHeight), glm::ivec2(800, 800));
    auto disc = [](glm::vec2 at) { return modelMatrix(glm::vec3(at, 0), glm::vec3(8, 8, 1), 0, 0, 0, glm::mat4(1.0f)); };
    std::vector<glm::vec2> grid, others;
    for (int row = 0; row < 40; row++)
        for (int column = 0; column < 40; column++) grid.push_back(glm::vec2(10 + 20 * column, 10 + 20 * row));
    for (int k = 0; k < 5; k++) others.push_back(glm::vec2(20 + 160 * k, 400));
    const glm::vec2 replacement(400, 20);

    ParticleQuark p, other;
    for (ParticleQuark* q : {&p, &other}) {
        q->setBool(0, true);
        q->setVec4(0, glm::vec4(1, 1, 0, 1));
    }
    for (glm::vec2 o : others) other.addInstance(disc(o));
    // How many of `spots` the window does not show as wanted after a clear and f, and a few.
    auto wrong = [&](const std::function<void()>& f, const std::vector<glm::vec2>& spots, bool wanted) {
        prepareWindow();
        f();
        const std::vector<glm::u8vec4> px = readPixels(0, 0, 800, 800);
        std::string out;
        int count = 0;
        for (glm::vec2 s : spots) {
            const glm::u8vec4 c = px[(size_t)(799 - (int)s.y) * 800 + (int)s.x];
            if ((c == glm::u8vec4(255, 255, 0, 255)) != wanted && ++count <= 3) out += glm::to_string(s) + " ";
        }
        return count ? std::to_string(count) + " of " + std::to_string(spots.size()) + ", as " + out : "";
    };
    const std::vector<glm::vec2> firstHalf(grid.begin(), grid.begin() + 800), secondHalf(grid.begin() + 800, grid.end());

    for (glm::vec2 s : firstHalf) p.addInstance(disc(s));
    EXPECT_EQ(wrong([&] { p.draw(); }, firstHalf, true), "");
    EXPECT_EQ(wrong([&] { p.draw(); }, secondHalf, false), "");

    for (glm::vec2 s : secondHalf) p.addInstance(disc(s));
    other.draw();
    EXPECT_EQ(wrong([&] { p.draw(); }, grid, true), "");
    EXPECT_EQ(wrong([&] { p.draw(); }, others, false), "");
    EXPECT_EQ(primitivesDrawn([&] { p.draw(); }), 2u * 1600);

    p.instances.pop_back();
    p.addInstance(disc(replacement));
    EXPECT_EQ(wrong([&] { p.draw(); }, {replacement}, true), "");
    EXPECT_EQ(wrong([&] { p.draw(); }, {grid.back()}, false), "");
    EXPECT_EQ(wrong([&] { p.draw(); }, std::vector<glm::vec2>(grid.begin(), grid.end() - 1), true), "");
}

// Every draw that uploads leaves GL_ARRAY_BUFFER unbound, so no later attribute set-up
// lands on the instance buffer.
TEST_F(ParticleTest, DrawUnbindsTheArrayBuffer) {
    for (bool ui : {false, true}) {
        ParticleQuark p, other;
        p.setBool(0, ui);
        p.addInstance(at(0, 0, 0));
        other.addInstance(at(1, 0, 0)); // so that the ui-mode draw uploads its own again
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        ASSERT_EQ((GLuint)bound, particleInstanceBuffer);
        p.draw();
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0) << (ui ? "ui" : "world");
    }
}

// Screen-space particles of 30 pixels' half-size: a disc of the distance texture at each
// instance, its soft rim round and whole inside the quad, nothing between the discs.
TEST_F(ParticleTest, DrawnParticlesLandAtTheirInstances) {
    ParticleQuark p;
    p.setBool(0, true);
    p.setVec4(0, glm::vec4(1, 1, 0, 1));
    const glm::vec2 spots[] = {{150, 200}, {600, 250}, {400, 650}};
    for (glm::vec2 s : spots) p.addInstance(glm::vec3(s, 0), glm::vec3(30, 30, 1), glm::vec3(0));
    p.draw();
    for (glm::vec2 s : spots) {
        const std::string where = glm::to_string(s);
        for (glm::vec2 inside : {glm::vec2(0), glm::vec2(12, 0), glm::vec2(0, -12), glm::vec2(-8, 8)})
            EXPECT_EQ(pixelAt((int)(s.x + inside.x), (int)(s.y + inside.y)), glm::ivec3(255, 255, 0)) << where;
        // The rim ends before the quad's edge, also where the edge is nearest the centre.
        for (glm::vec2 rim : {glm::vec2(28, 0), glm::vec2(-28, 0), glm::vec2(0, 28), glm::vec2(0, -28)})
            EXPECT_EQ(pixelAt((int)(s.x + rim.x), (int)(s.y + rim.y)), glm::ivec3(0)) << where << " rim";
        EXPECT_EQ(pixelAt((int)s.x + 27, (int)s.y + 27), glm::ivec3(0)) << where << " quad corner";
        EXPECT_EQ(pixelAt((int)s.x + 60, (int)s.y), glm::ivec3(0)) << where;
    }
    EXPECT_EQ(pixelAt(400, 400), glm::ivec3(0));
}

// Overlapping ui-mode particles lie at one depth: each paints over the one before it, and
// no soft rim cuts into a later disc. The depth test and function are the caller's again.
TEST_F(ParticleTest, OverlappingParticlesPaintInTurn) {
    ParticleQuark p;
    p.setBool(0, true);
    p.setVec4(0, glm::vec4(1, 1, 0, 1));
    p.addInstance(glm::vec3(400, 400, 0), glm::vec3(30, 30, 1), glm::vec3(0));
    p.addInstance(glm::vec3(430, 400, 0), glm::vec3(30, 30, 1), glm::vec3(0));
    p.draw();
    for (int x = 400; x <= 440; x += 2) EXPECT_EQ(pixelAt(x, 400), glm::ivec3(255, 255, 0)) << x;
    GLint depthTest = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthTest);
    EXPECT_EQ(depthTest, GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

// Two ui-mode quarks drawn in turn in one frame, and copies of them: each draw shows its own
// instances only, whichever quark uploaded last, whatever the quark at that address held.
TEST_F(ParticleTest, EachQuarkDrawsItsOwnParticles) {
    const glm::vec2 left[] = {{150, 200}, {150, 500}}, right[] = {{600, 200}, {600, 500}};
    auto quark = [](const glm::vec2 (&spots)[2]) {
        ParticleQuark q;
        q.setBool(0, true);
        q.setVec4(0, glm::vec4(1, 1, 0, 1));
        for (glm::vec2 s : spots) q.addInstance(glm::vec3(s, 0), glm::vec3(30, 30, 1), glm::vec3(0));
        return q;
    };
    // Which of the two sides the window shows, after a clear and f.
    auto shown = [&](const std::function<void()>& f) {
        prepareWindow();
        f();
        std::string sides;
        for (glm::vec2 s : left) sides += pixelAt((int)s.x, (int)s.y) == glm::ivec3(255, 255, 0) ? "L" : "-";
        for (glm::vec2 s : right) sides += pixelAt((int)s.x, (int)s.y) == glm::ivec3(255, 255, 0) ? "R" : "-";
        return sides;
    };
    ParticleQuark a = quark(left), b = quark(right); // b uploaded last
    EXPECT_EQ(shown([&] { a.draw(); }), "LL--");
    EXPECT_EQ(shown([&] { b.draw(); }), "--RR");
    EXPECT_EQ(shown([&] { a.draw(); b.draw(); a.draw(); }), "LLRR");
    ParticleQuark copy(b);
    EXPECT_EQ(shown([&] { a.draw(); copy.draw(); }), "LLRR");
    a.draw();
    a = b; // a held the buffer; the list it now has is b's, of the same length
    EXPECT_EQ(shown([&] { a.draw(); }), "--RR");

    // A quark made where the buffer's last holder lived does not take that list for its own.
    std::optional<ParticleQuark> slot(quark(left));
    slot->draw();
    slot.reset();
    slot.emplace(b);
    EXPECT_EQ(shown([&] { slot->draw(); }), "--RR");
}

// A world-space particle seen from the camera's start (from +z, the quad's back) shows.
TEST_F(ParticleTest, WorldSpaceParticlesShowFromTheCamerasSide) {
    camera.position = glm::vec3(0, 0, 1);
    camera.fov = 90; // a unit at z = 0 is 400 pixels
    ParticleQuark p;
    p.setVec4(0, glm::vec4(1, 1, 0, 1));
    p.addInstance(glm::vec3(-0.5f, 0.25f, 0), glm::vec3(0.1f, 0.1f, 1), glm::vec3(0));
    p.draw();
    EXPECT_EQ(pixelAt(200, 300), glm::ivec3(255, 255, 0)); // up and to the left of the centre
    EXPECT_EQ(pixelAt(600, 300), glm::ivec3(0));
    EXPECT_EQ(pixelAt(200, 500), glm::ivec3(0));
}
