// Shader files, programs and the resource cache; image textures, cube maps, read-back,
// off-screen targets, vertex attributes and the field splitter.
#include "harness.h"
#include <stb_image.h>
#include <stb_image_write.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

static void drainGLErrors() {
    while (glGetError() != GL_NO_ERROR) {}
}

// A path under the temp folder, unique to this process.
static std::string tempPath(const std::string& name) {
    // The pid keeps concurrent runs of the test binary from sharing files; for pid 4321 and
    // "a.png" the path is TempDir() followed by "vornak_4321_a.png".
    return ::testing::TempDir() + "vornak_" + std::to_string(getpid()) + "_" + name;
}

// Writes a PNG whose rows are given top row first, as image files store them.
static std::string writePngAt(const std::string& path, int w, int h, int channels,
                              const std::vector<unsigned char>& bytes) {
    // The product is taken in size_t before comparing, so a 2x1 RGBA image must come with exactly
    // 2 * 1 * 4 = 8 bytes.
    EXPECT_EQ((size_t)w * h * channels, bytes.size());
    // The stride of w * channels means rows are tightly packed with no padding; stbi_write_png
    // returns 0 when it cannot write.
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, channels, bytes.data(), w * channels), 0);
    return path;
}

static std::string writePng(const std::string& name, int w, int h, int channels, const std::vector<unsigned char>& bytes) {
    return writePngAt(tempPath(name), w, h, channels, bytes);
}

// Reads a parameter of the texture currently bound to target; value starts at -1 so a query that
// fails and leaves it untouched cannot pass for a real 0.
static GLint texLevelParam(GLenum target, GLint level, GLenum param) {
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, param, &value);
    return value;
}

// A minimal two-section file that compiles and links: the vertex stage passes attribute 0 through
// and the fragment stage writes white; the linking and cache tests reuse it.
static const char* goodShader =
    "#shader vertex\n"
    "#version 330 core\n"
    "layout(location = 0) in vec4 p;\n"
    "void main() { gl_Position = p; }\n"
    "#shader fragment\n"
    "#version 330 core\n"
    "out vec4 c;\n"
    "void main() { c = vec4(1); }\n";

// ============================================================================
// Shader file format
// ============================================================================

TEST(ParseShaderFile, SplitsSectionsByDirectiveLines) {
    struct Case { const char* what; std::string file, vertex, fragment; };
    // As the table shows, any line containing "#shader" switches section: "vertex" anywhere in it
    // wins, else "fragment", else the current section stays; the directive line itself is never
    // kept, matching is case-sensitive, a CR just before LF is dropped and every kept line ends in
    // LF.
    const Case cases[] = {
        {"two sections", "#shader vertex\na\nb\n#shader fragment\nc\n", "a\nb\n", "c\n"},
        {"fragment first", "#shader fragment\nf\n#shader vertex\nv\n", "v\n", "f\n"},
        {"lines before the first directive are dropped", "junk\nmore\n#shader fragment\nx\n", "", "x\n"},
        {"no directive at all", "a\nb\n", "", ""},
        {"empty file", "", "", ""},
        {"directive with neither word keeps the section", "#shader vertex\na\n#shader geometry\nb\n", "a\nb\n", ""},
        {"directive with neither word before any section", "#shader geometry\nb\n", "", ""},
        {"resumed section appends", "#shader vertex\na\n#shader fragment\nb\n#shader vertex\nc\n", "a\nc\n", "b\n"},
        {"both words select vertex", "// #shader fragment vertex\nx\n", "x\n", ""},
        {"directive inside a comment counts", "#shader vertex\nv\n/* #shader fragment */\nf\n", "v\n", "f\n"},
        {"case-sensitive words", "#shader vertex\na\n#shader Fragment\nb\n#SHADER fragment\nc\n", "a\nb\n#SHADER fragment\nc\n", ""},
        {"CRLF line ends", "#shader vertex\r\na\r\n\r\n#shader fragment\r\nb\r\n", "a\n\n", "b\n"},
        {"a lone CR inside a line stays", "#shader vertex\na\rb\n", "a\rb\n", ""},
        {"last line without a line feed", "#shader fragment\nlast", "", "last\n"},
        {"blank lines are kept", "#shader vertex\n\n\nx\n", "\n\nx\n", ""},
    };
    // n gives each case its own file name, so no case reads a file left by another.
    int n = 0;
    for (const Case& c : cases) {
        std::string path = writeTempFile("parse" + std::to_string(n++) + ".shader", c.file);
        ShaderSources s = parseShaderFile(path);
        // The case's description is streamed into the failure message to say which row broke.
        EXPECT_EQ(s.vertex, c.vertex) << c.what;
        EXPECT_EQ(s.fragment, c.fragment) << c.what;
    }
}

// A file that cannot be opened or read gives two empty texts and one line naming it and the
// system's reason.
TEST(ParseShaderFile, UnreadableFileGivesTwoEmptyTextsAndSaysWhy) {
    const std::string missing = tempPath("does-not-exist.shader");
    const std::string folder = ::testing::TempDir(); // opens, but reads as no file does
    struct Case { std::string path, line; };
    // Each expected line is the fixed prefix, the path, which step failed, and after the last
    // colon the system's message for that error.
    const Case cases[] = {
        {missing, "Failed to load shader " + missing + ": the file cannot be opened: No such file or directory"},
        {folder, "Failed to load shader " + folder + ": the file cannot be read: Is a directory"},
    };
    for (const Case& c : cases) {
        // Captured once per case, so each case's output is checked on its own.
        CaptureStdout out;
        ShaderSources s = parseShaderFile(c.path);
        EXPECT_EQ(s.vertex, "");
        EXPECT_EQ(s.fragment, "");
        // Exactly one line is expected: no compile attempt or further message follows a failed
        // read.
        EXPECT_EQ(out.lines(), std::vector<std::string>{c.line});
    }
}

// ============================================================================
// Compiling and linking
// ============================================================================

TEST_F(FrameworkTest, CompileFailurePrintsTheNumberedSourceTheStageAndTheLog) {
    struct Case { GLenum type; const char* word; };
    const Case cases[] = {{GL_FRAGMENT_SHADER, "fragment"}, {GL_VERTEX_SHADER, "vertex"},
                          {GL_GEOMETRY_SHADER, "fragment"}}; // any non-vertex type is called fragment
    // Four lines ending in LF, so four numbered lines; the undeclared identifier makes every stage
    // fail to compile.
    const std::string source = "#version 330 core\nvoid main() {\n  float x = nope;\n}\n";
    for (const Case& c : cases) {
        CaptureStdout out;
        // A failed compile returns 0 rather than a shader name.
        EXPECT_EQ(compileShader(c.type, source), 0u);
        std::vector<std::string> lines = out.lines();
        // At least the four numbered lines, the failure line and one log line; ASSERT stops the
        // case before indexing past the end.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0], "1: #version 330 core");
        EXPECT_EQ(lines[1], "2: void main() {");
        EXPECT_EQ(lines[2], "3:   float x = nope;");
        EXPECT_EQ(lines[3], "4: }");
        EXPECT_EQ(lines[4], std::string("Failed to compile ") + c.word + " shader!");
        // Log wording differs between drivers, so only the offending identifier is searched for.
        EXPECT_NE(lines[5].find("nope"), std::string::npos) << "the driver's log: " << lines[5];
    }
}

TEST_F(FrameworkTest, CompileSuccessPrintsNothingAndReturnsTheShader) {
    CaptureStdout out;
    GLuint shader = compileShader(GL_VERTEX_SHADER, "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n");
    EXPECT_NE(shader, 0u);
    // A non-zero name alone would not prove a shader object exists; glIsShader confirms it.
    EXPECT_TRUE(glIsShader(shader));
    EXPECT_EQ(out.text(), "");
}

TEST_F(FrameworkTest, FailingFragmentSectionIsNumberedWithinItselfAndTheProgramIsStillMade) {
    std::string path = writeTempFile("badfrag.shader",
                                     "#shader vertex\n#version 330 core\nlayout(location = 0) in vec4 p;\n"
                                     "void main() { gl_Position = p; }\n"
                                     "#shader fragment\n#version 330 core\nout vec4 c;\nvoid main() { c = oops; }\n");
    // Cleared first so the check at the end sees only errors raised by this load.
    drainGLErrors();
    CaptureStdout out;
    GLuint program = loadShader(path, true);
    std::vector<std::string> lines = out.lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "1: #version 330 core");
    EXPECT_EQ(lines[1], "2: out vec4 c;");
    EXPECT_EQ(lines[2], "3: void main() { c = oops; }");
    EXPECT_EQ(lines[3], "Failed to compile fragment shader!");
    EXPECT_NE(lines[4].find("oops"), std::string::npos);
    // The program is still created and returned although one stage failed.
    EXPECT_NE(program, 0u);
    EXPECT_TRUE(glIsProgram(program));
    // The cache key is "SHADER" followed by the path exactly as passed.
    EXPECT_EQ(resourceCache.at("SHADER" + path), program);
    EXPECT_EQ(glGetError(), (GLenum)GL_INVALID_VALUE) << "attaching the failed stage 0 is a GL error";
}

// The file's line comes first, then each stage's failure to compile its empty text.
TEST_F(FrameworkTest, MissingShaderFileCompilesEmptyTextsWithNoNumberedLines) {
    const std::string path = tempPath("missing.shader");
    CaptureStdout out;
    // An uncached load; the errors its failed stages raise are drained so they do not leak into
    // later checks.
    GLuint program = loadShader(path, false);
    drainGLErrors();
    EXPECT_NE(program, 0u);
    const std::vector<std::string> lines = out.lines();
    // The fragment failure is counted anywhere rather than indexed because the vertex stage's
    // driver log may take any number of lines.
    ASSERT_GE(lines.size(), 4u) << out.text();
    EXPECT_EQ(lines[0], "Failed to load shader " + path + ": the file cannot be opened: No such file or directory");
    EXPECT_EQ(lines[1], "Failed to compile vertex shader!");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Failed to compile fragment shader!"), 1) << out.text();
    // rfind with position 0 tests whether the line starts with "1: "; an empty text has no lines,
    // so none may be numbered.
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("1: ", 0), 0u) << "no source lines to number: " << line;
}

TEST_F(FrameworkTest, GoodProgramLinksAndLeavesNothingInUse) {
    // No program is in use beforehand, so a current program of 0 afterwards shows
    // createShaderProgram did not leave its program in use.
    glUseProgram(0);
    CaptureStdout out;
    ShaderSources s = parseShaderFile(writeTempFile("good.shader", goodShader));
    // The parsed texts go straight to createShaderProgram, with no file path and no cache key
    // involved.
    GLuint program = createShaderProgram(s.vertex, s.fragment);
    GLint linked = 0, current = -1, attached = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(linked, GL_TRUE);
    // GL keeps a shader flagged for deletion alive while a program still has it attached, so both
    // stages still count.
    EXPECT_EQ(attached, 2) << "deleted stages stay attached";
    EXPECT_EQ(current, 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// ============================================================================
// Resource cache
// ============================================================================

TEST_F(FrameworkTest, CachedLoadsShareOneProgramAndUncachedLoadsMakeNewOnes) {
    std::string path = writeTempFile("cached.shader", goodShader);
    GLuint first = loadShader(path, true);
    std::remove(path.c_str()); // a cached load must not need the file
    CaptureStdout out;
    // The second cached load must print nothing and return the first program, though the file is
    // gone.
    GLuint second = loadShader(path, true);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(first, second);

    // The file is written again at the same path so the uncached load below has something to
    // compile.
    path = writeTempFile("cached.shader", goodShader);
    // An uncached load compiles and links afresh, giving a name different from the cached one.
    GLuint fresh = loadShader(path, false);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(resourceCache.at("SHADER" + path), first) << "an uncached load leaves the cache alone";
    // A later cached load still answers with the first program, not the uncached one.
    EXPECT_EQ(loadShader(path, true), first);
}

TEST_F(FrameworkTest, KeysArePlainConcatenationsOfPrefixAndPath) {
    std::string path = writeTempFile("samefile.shader", goodShader);
    // dir keeps its trailing slash; inserting "./" after it spells the same file a second way.
    std::string dir = path.substr(0, path.rfind('/') + 1), file = path.substr(path.rfind('/') + 1);
    std::string other = dir + "./" + file;
    // The two spellings are distinct keys, so the second cached load builds its own program.
    GLuint a = loadShader(path, true), b = loadShader(other, true);
    EXPECT_NE(a, b) << "two spellings of one file are two keys";
    EXPECT_EQ(resourceCache.at("SHADER" + other), b);

    CaptureStdout out;
    // Loading the shader file as a texture uses the "IMG" prefix, so both entries for one path
    // live side by side.
    GLuint texture = loadTexture(path.c_str(), GL_LINEAR, GL_REPEAT, true); // not an image
    EXPECT_EQ(resourceCache.at("IMG" + path), texture);
    EXPECT_EQ(resourceCache.at("SHADER" + path), a) << "the texture did not replace the program";
    EXPECT_EQ(loadShader(path, true), a);
}

// ============================================================================
// Image textures
// ============================================================================

TEST_F(FrameworkTest, ChannelCountFollowsPngInThePath) {
    // The same RGBA file under several names: the name alone decides RGB or RGBA.
    std::vector<unsigned char> rgba = {10, 200, 30, 128, 40, 50, 60, 7};
    // Only a lowercase ".png" anywhere in the path gives RGBA: "c.png.bak" and "g.png.png" do,
    // while "b.PNG", "d.Png" and "e_png" do not, whatever the file holds.
    struct Case { const char* suffix; bool alpha; };
    const Case cases[] = {{"a.png", true}, {"b.PNG", false}, {"c.png.bak", true}, {"d.Png", false},
                          {"e_png", false}, {"f.jpg", false}, {"g.png.png", true}};
    for (const Case& c : cases) {
        // Every file is the same 2x1 RGBA image; only its name changes between cases.
        std::string path = writePng(c.suffix, 2, 1, 4, rgba);
        GLuint texture = loadTexture(path.c_str(), GL_NEAREST, GL_REPEAT, false);
        // A non-zero alpha size at level 0 means the upload used a format with alpha.
        EXPECT_EQ(texLevelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE) > 0, c.alpha) << c.suffix;
        std::vector<glm::vec4> texels = readTexturePixels(texture);
        ASSERT_EQ(texels.size(), 2u) << c.suffix;
        // Floats are scaled back to bytes with rounding; the second texel keeps its alpha of 7 in
        // RGBA and reads back 255 when alpha was dropped.
        EXPECT_EQ(glm::u8vec4(glm::round(texels[1] * 255.0f)),
                  c.alpha ? glm::u8vec4(40, 50, 60, 7) : glm::u8vec4(40, 50, 60, 255)) << c.suffix;
    }
}

TEST_F(FrameworkTest, ReadBackGivesTheExactBytesBottomRowFirst) {
    // Stored top row first; the loader flips, so read-back starts with the file's last row.
    std::vector<unsigned char> top = {0, 1, 2, 255, 127, 128, 129, 255, 254, 255, 64, 255};
    std::vector<unsigned char> bottom = {255, 0, 128, 255, 3, 252, 100, 255, 17, 34, 51, 255};
    // The file's bytes are the top row, then the bottom row.
    std::vector<unsigned char> file = top;
    file.insert(file.end(), bottom.begin(), bottom.end());
    std::string path = writePng("bytes.png", 3, 2, 4, file);
    GLuint texture = loadTexture(path.c_str(), GL_NEAREST, GL_REPEAT, false);
    std::vector<glm::ivec3> texels = readTexturePixels255(texture);
    // Only RGB is compared: the read-back starts with the file's bottom row, left to right.
    const std::vector<glm::ivec3> expected = {{255, 0, 128}, {3, 252, 100}, {17, 34, 51},
                                              {0, 1, 2},     {127, 128, 129}, {254, 255, 64}};
    EXPECT_EQ(texels, expected);
    EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(3, 2));
    // Starts at -1 so only a real zero binding satisfies the check below.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "read-back unbinds";
}

TEST_F(FrameworkTest, ThreeChannelRowsThatAreNotFourByteMultiplesUploadIntact) {
    // 3 texels x 3 bytes = 9-byte rows, whatever unpack alignment was set before.
    std::vector<unsigned char> file = {1, 2, 3, 4, 5, 6, 7, 8, 9,
                                       10, 11, 12, 13, 14, 15, 16, 17, 18};
    // BMP is used so the file holds three channels and loads without alpha.
    std::string path = tempPath("odd.bmp");
    ASSERT_NE(stbi_write_bmp(path.c_str(), 3, 2, 3, file.data()), 0);
    const std::vector<glm::ivec3> expected = {{10, 11, 12}, {13, 14, 15}, {16, 17, 18},
                                              {1, 2, 3},    {4, 5, 6},    {7, 8, 9}};
    // 4 is GL's default, 1 is tight and 8 exceeds the row; with 9-byte rows GL would start row two
    // at byte 12 under alignment 4 or 16 under 8, so the expected bytes show the caller's setting
    // did not shape the upload.
    for (GLint alignment : {4, 1, 8}) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        GLuint texture = loadTexture(path.c_str(), GL_NEAREST, GL_CLAMP_TO_EDGE, false);
        EXPECT_EQ(readTexturePixels255(texture), expected) << "alignment " << alignment;
        GLint after = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &after);
        EXPECT_EQ(after, alignment) << "the caller's alignment is put back";
    }
    // Restore GL's default so later tests start from it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(FrameworkTest, LoadTextureSetsParametersMipmapsAndLeavesTheTextureBound) {
    // A 4x4 RGBA image of 64 bytes, all 200.
    std::string path = writePng("params.png", 4, 4, 4, std::vector<unsigned char>(64, 200));
    CaptureStdout out;
    GLuint texture = loadTexture(path.c_str(), GL_LINEAR, GL_MIRRORED_REPEAT, true);
    // A fresh load prints one line with the path and the new texture name.
    EXPECT_EQ(out.lines(), std::vector<std::string>{"Loaded texture " + path + " " + std::to_string(texture)});
    GLint bound = 0, wrapS = 0, wrapT = 0, minF = 0, magF = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The texture is left bound to GL_TEXTURE_2D after loading.
    EXPECT_EQ((GLuint)bound, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
    // Both wraps take the wrap argument and both filters take the filter argument; the min filter
    // is plain GL_LINEAR, not a mipmap mode.
    EXPECT_EQ(glm::ivec4(wrapS, wrapT, minF, magF), glm::ivec4(GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_LINEAR, GL_LINEAR));
    // A 4x4 base gives levels 4, 2 and 1 wide, so level 2 has width 1 only when mipmaps were
    // generated.
    EXPECT_EQ(texLevelParam(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH), 1) << "mipmaps were generated";
    EXPECT_EQ(resourceCache.at("IMG" + path), texture);
}

TEST_F(FrameworkTest, FilterIsNotPartOfTheKey) {
    std::string path = writePng("filter.png", 1, 1, 4, {1, 2, 3, 4});
    GLuint linear = loadTexture(path.c_str(), GL_LINEAR, GL_REPEAT, true);
    CaptureStdout out;
    // Cached under the same path although the filter differs, so this load returns the first
    // texture.
    GLuint nearest = loadTexture(path.c_str(), GL_NEAREST, GL_REPEAT, true);
    EXPECT_EQ(out.text(), "") << "a cached load says nothing";
    EXPECT_EQ(nearest, linear);
    GLint mag = 0;
    // Bound explicitly because glGetTexParameteriv reads the bound texture; the cached load kept
    // GL_LINEAR and did not apply GL_NEAREST.
    glBindTexture(GL_TEXTURE_2D, nearest);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_LINEAR);
    EXPECT_NE(loadTexture(path.c_str(), GL_LINEAR, GL_REPEAT, false), linear) << "uncached loads make new textures";
}

TEST_F(FrameworkTest, FailedLoadIsReportedCachedAndNeverRetried) {
    // The first 40 bytes of a good PNG: a header that promises more than the file holds.
    std::string whole = writePng("whole.png", 8, 8, 4, std::vector<unsigned char>(256, 9));
    std::string truncated = tempPath("truncated.png");
    {
        std::vector<char> head(40);
        FILE* in = std::fopen(whole.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        // got may be under 40 if the file is shorter; only what was read is written.
        size_t got = std::fread(head.data(), 1, head.size(), in);
        std::fclose(in);
        FILE* out = std::fopen(truncated.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(head.data(), 1, got, out);
        std::fclose(out);
    }
    struct Case { const char* what; std::string path, why; };
    // The text after the path is the loader's own reason for each kind of failure.
    const Case cases[] = {{"missing file", tempPath("nothing-here.png"), "the file cannot be opened: No such file or directory"},
                          {"not an image", writeTempFile("garbage.png", "this is not a png"),
                           "the decoder fails: unknown image type"},
                          {"truncated png", truncated, "a PNG that ends before its IEND chunk"}};
    for (const Case& c : cases) {
        CaptureStdout out;
        GLuint texture = loadTexture(c.path.c_str(), GL_LINEAR, GL_REPEAT, true);
        // A failed load still returns a texture name.
        EXPECT_NE(texture, 0u) << c.what;
        // The failure line comes first, then the usual loaded line with that same name, so the
        // failure is cached like a success.
        EXPECT_EQ(out.lines(), (std::vector<std::string>{"Failed to load texture " + c.path + ": " + c.why,
                                                         "Loaded texture " + c.path + " " + std::to_string(texture)}))
            << c.what;
        // A size of 0 by 0 shows no image data was ever uploaded.
        EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(0, 0)) << c.what;
        // Read-back of a texture with no image gives empty vectors in both byte and float form.
        EXPECT_TRUE(readTexturePixels255(texture).empty()) << c.what;
        EXPECT_TRUE(readTexturePixels(texture).empty()) << c.what;

        // A good image at that path now: the cached failure still answers.
        writePngAt(c.path, 1, 1, 4, {1, 1, 1, 1});
        // Cleared so the next check sees only the second load's output.
        out.clear();
        EXPECT_EQ(loadTexture(c.path.c_str(), GL_LINEAR, GL_REPEAT, true), texture) << c.what;
        EXPECT_EQ(out.text(), "") << c.what;
        // The cached name is returned unchanged and the good file is never uploaded.
        EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(0, 0)) << c.what;
    }
}

TEST_F(FrameworkTest, LoadImagePixelsGivesColoursAndEmptyForAMissingFile) {
    std::string path = writePng("pixels.png", 2, 1, 4, {255, 0, 51, 255, 0, 102, 255, 0});
    std::vector<glm::vec4> colours = loadImagePixels(path.c_str());
    ASSERT_EQ(colours.size(), 2u);
    // Bytes divide by 255, so 51 becomes 0.2 and 102 becomes 0.4, and rows are not flipped in this
    // list.
    EXPECT_EQ(colours[0], glm::vec4(1, 0, 0.2f, 1));
    // An alpha of 0 is kept, not forced to 1.
    EXPECT_EQ(colours[1], glm::vec4(0, 0.4f, 1, 0));
    std::string rgb = tempPath("pixels.bmp");
    ASSERT_NE(stbi_write_bmp(rgb.c_str(), 1, 1, 3, std::vector<unsigned char>{51, 102, 255}.data()), 0);
    // A three-channel image reads back with alpha 1.
    EXPECT_EQ(loadImagePixels(rgb.c_str()), std::vector<glm::vec4>{glm::vec4(0.2f, 0.4f, 1, 1)});
    // A missing file gives an empty vector, not an error value.
    EXPECT_TRUE(loadImagePixels(tempPath("none.png").c_str()).empty());
}

// ============================================================================
// Cube maps
// ============================================================================

TEST_F(FrameworkTest, CubemapWithOneFailingFaceIsStillBuiltAndCached) {
    std::vector<std::string> faces;
    for (int i = 0; i < 6; i++)
        faces.push_back(i == 2 ? tempPath("no-face.png")
                               : writePng("face" + std::to_string(i) + ".png", 2, 2, 4, std::vector<unsigned char>(16, (unsigned char)(i * 40))));
    CaptureStdout out;
    GLuint cube = loadCubemap(faces, true);
    // One line for the one failing face; the good faces print nothing.
    EXPECT_EQ(out.lines(), std::vector<std::string>{"Cubemap texture failed to load at path: " + faces[2] +
                                                    ": the file cannot be opened: No such file or directory"});
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0);
    std::string key = "CUBE";
    // The key is "CUBE" followed by the six paths joined with no separator.
    for (const std::string& f : faces) key += f;
    EXPECT_EQ(resourceCache.at(key), cube);

    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(texLevelParam(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_TEXTURE_WIDTH), i == 2 ? 0 : 2) << "face " << i;
    GLint mag = 0, wrapR = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &wrapR);
    EXPECT_EQ(mag, GL_LINEAR);
    // Linear filtering and clamp-to-edge are set on the cube map though loadCubemap takes neither
    // as an argument.
    EXPECT_EQ(wrapR, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    out.clear();
    EXPECT_EQ(loadCubemap(faces, true), cube);
    EXPECT_EQ(out.text(), "");
    // Uncached, so a new cube map is built from the same six paths.
    EXPECT_NE(loadCubemap(faces, false), cube);
}

TEST_F(FrameworkTest, CubemapWithTooFewPathsFailsTheMissingFacesSafely) {
    std::string face = writePng("short.png", 1, 1, 4, {1, 2, 3, 4});
    CaptureStdout out;
    GLuint cube = loadCubemap({face, face}, false);
    EXPECT_NE(cube, 0u);
    // Four lines, matching the four faces that have no path in the two-entry list.
    EXPECT_EQ(out.lines().size(), 4u);
}

TEST_F(FrameworkTest, EmptyCubemapAndCubemapFramebuffer) {
    drainGLErrors();
    // The new cube map is left bound to GL_TEXTURE_CUBE_MAP.
    GLuint cube = createCubemapTexture(8, 8);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ((GLuint)bound, cube);
    // Every face gets level 0 at 8x8.
    for (int i = 0; i < 6; i++) EXPECT_EQ(texLevelParam(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(getTextureSize(cube, GL_TEXTURE_CUBE_MAP), glm::ivec2(8, 8));

    // The test expects each face i on colour attachment i of the new framebuffer, at level 0.
    GLuint framebuffer = createCubemapFramebuffer({1, 2, 3, 4, 5, 6}, cube);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (int i = 0; i < 6; i++) {
        GLint name = 0, face = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
        EXPECT_EQ((GLuint)name, cube);
        EXPECT_EQ(face, (GLint)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ============================================================================
// Off-screen targets
// ============================================================================

TEST_F(FrameworkTest, RenderToTextureWithAZeroSideTouchesNothing) {
    // Another framebuffer and an odd viewport are set so any change by the call would show.
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    glViewport(3, 4, 50, 60);
    // A name generated and then deleted; if the call made a framebuffer that reused it,
    // glIsFramebuffer would turn true.
    GLuint next = 0;
    glGenFramebuffers(1, &next);
    glDeleteFramebuffers(1, &next);
    for (glm::ivec2 size : {glm::ivec2(0, 5), glm::ivec2(5, 0), glm::ivec2(0, 0)}) {
        // A sentinel value: still 4242 afterwards shows the out-parameter was never written.
        GLuint texture = 4242;
        beginRenderToTexture(&texture, size.x, size.y, GL_LINEAR, GL_RGBA);
        EXPECT_EQ(texture, 4242u);
        GLint bound = 0, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((GLuint)bound, other);
        EXPECT_EQ(glm::ivec4(viewport[0], viewport[1], viewport[2], viewport[3]), glm::ivec4(3, 4, 50, 60));
        EXPECT_FALSE(glIsFramebuffer(next)) << "no framebuffer was made";
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FrameworkTest, RenderToTextureBindsAClearedTargetOfTheSize) {
    drainGLErrors();
    // Magenta is set first so a clear value of 0 afterwards shows the call set its own clear
    // colour.
    glClearColor(1, 0, 1, 1);
    GLuint texture = 0;
    beginRenderToTexture(&texture, 5, 3, GL_NEAREST, GL_RGBA);
    ASSERT_NE(texture, 0u);
    GLint bound = 0, viewport[4] = {};
    float clear[4] = {1, 1, 1, 1};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_NE(bound, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    // The viewport covers the whole 5x3 target from its origin.
    EXPECT_EQ(glm::ivec4(viewport[0], viewport[1], viewport[2], viewport[3]), glm::ivec4(0, 0, 5, 3));
    EXPECT_EQ(glm::vec4(clear[0], clear[1], clear[2], clear[3]), glm::vec4(0));
    // Every pixel reads 0, so the target was cleared with that colour.
    for (glm::u8vec4 p : readPixels(0, 0, 5, 3)) EXPECT_EQ(p, glm::u8vec4(0));
    // Unbound before the size query so the target is no longer being drawn to.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(5, 3));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(FrameworkTest, CreateFramebufferReportsOnlyAnIncompleteTarget) {
    struct Case { int size; std::vector<std::string> lines; };
    // A 16-sized target completes silently; size 0 prints the incomplete message once.
    const Case cases[] = {{16, {}}, {0, {"ERROR::FRAMEBUFFER:: Framebuffer is not complete!"}}};
    for (const Case& c : cases) {
        CaptureStdout out;
        auto [framebuffer, texture, renderbuffer] = createFramebuffer(c.size);
        // Drained because building a zero-sized target can raise GL errors not checked here.
        drainGLErrors();
        EXPECT_EQ(out.lines(), c.lines) << "size " << c.size;
        // All three names are made even when the framebuffer is incomplete.
        EXPECT_TRUE(framebuffer && texture && renderbuffer);
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        // The framebuffer is unbound on return.
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(getTextureSize(texture, GL_TEXTURE_2D), glm::ivec2(c.size, c.size));
    }
}

// ============================================================================
// Buffers and attributes
// ============================================================================

TEST_F(FrameworkTest, BuffersAreBoundToTheirTargets) {
    drainGLErrors();
    GLuint vao = createVertexArray();
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    // createVertexArray leaves its array bound.
    EXPECT_EQ((GLuint)bound, vao);
    GLuint vbo = createVertexBuffer();
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, vbo);
    GLuint ibo = createIndexBuffer();
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, ibo);

    const float data[5] = {1, 2, 3, 4, 5};
    // sizeof gives 20 bytes for five floats.
    GLuint withData = createVertexBufferWithData(data, sizeof(data));
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, withData);
    GLint size = 0, usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(size, (GLint)sizeof(data));
    EXPECT_EQ(usage, GL_STATIC_DRAW);
    float back[5] = {};
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(back), back);
    // Reading the buffer back shows the five floats were copied in order.
    EXPECT_EQ(std::vector<float>(back, back + 5), std::vector<float>(data, data + 5));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Unbound so later tests do not record attribute state into this array.
    glBindVertexArray(0);
}

TEST_F(FrameworkTest, FloatAttributesCountStrideInFloatsAndOffsetInFloatsOrBytes) {
    struct Case { bool bytes; GLuint index; GLint size; GLsizei stride, offset; GLint wantStride; intptr_t wantOffset; };
    // Strides and float offsets are scaled by 4: stride 9 gives 36 bytes and offset 6 gives 24,
    // while the byte variant scales stride 5 to 20 but keeps offset 12 as is.
    const Case cases[] = {{false, 0, 4, 9, 0, 36, 0}, {false, 2, 3, 9, 6, 36, 24},
                          {false, 1, 2, 9, 4, 36, 16}, {true, 3, 2, 5, 12, 20, 12}};
    GLuint vao = createVertexArray();
    // Attribute pointers need an array buffer bound; the vertex array records them.
    createVertexBuffer();
    for (const Case& c : cases) {
        if (c.bytes) setFloatAttributeByteOffset(c.index, c.size, c.stride, c.offset);
        else setFloatAttribute(c.index, c.size, c.stride, c.offset);
        // Each variable starts at a value the check does not accept, so a query that wrote nothing
        // fails.
        GLint size = 0, stride = 0, type = 0, normalized = 1, enabled = 0;
        void* pointer = nullptr;
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        // The attribute's offset into the buffer comes back as a pointer value.
        glGetVertexAttribPointerv(c.index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(stride, c.wantStride);
        EXPECT_EQ(type, GL_FLOAT);
        EXPECT_EQ(normalized, GL_FALSE);
        EXPECT_EQ(enabled, GL_TRUE);
        EXPECT_EQ((intptr_t)pointer, c.wantOffset);
    }
    glBindVertexArray(0);
    (void)vao;
}

// ============================================================================
// Text
// ============================================================================

TEST(SplitString, FieldsBetweenDelimiters) {
    struct Case { std::string text; char delimiter; std::vector<std::string> fields; };
    // One trailing delimiter adds no empty field ("a/b/" gives two) but two add one; an empty text
    // gives no fields, a lone delimiter gives one empty field, and a newline stays in the last
    // field.
    const Case cases[] = {
        {"a b c", ' ', {"a", "b", "c"}},
        {"1/2/3", '/', {"1", "2", "3"}},
        {"a//b", '/', {"a", "", "b"}},
        {"a/b/", '/', {"a", "b"}},
        {"a/b//", '/', {"a", "b", ""}},
        {"/a", '/', {"", "a"}},
        {"/", '/', {""}},
        {"", '/', {}},
        {"no delimiter", '/', {"no delimiter"}},
        {"v 1.0 2.0\n", ' ', {"v", "1.0", "2.0\n"}},
    };
    // The text is quoted in the failure message so empty and blank texts stay visible.
    for (const Case& c : cases) EXPECT_EQ(splitString(c.text, c.delimiter), c.fields) << '"' << c.text << '"';
}
