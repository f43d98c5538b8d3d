// The OBJ importer against the plain reading of fuzz/obj_reference.h: the same vertices bit
// for bit, indices and printed lines, for generated texts of every spacing, line end, number
// syntax and index form, wherever a line falls in a long text, from streams of every kind a
// user plugs in, under a locale that writes numbers with a comma, and in little memory.
#include "../fuzz/obj_reference.h"
#include "crafted_vertices.h"
#include "harness.h"
#include "meshformat.h"
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>

namespace {
// Text that can be read once only, as from a pipe: it cannot seek.
struct OneWay : std::streambuf {
    std::string text;
    explicit OneWay(std::string t) : text(std::move(t)) { setg(&text[0], &text[0], &text[0] + text.size()); }
};
} // namespace

static ObjReading importFrom(std::istream& in) {
    CaptureStdout out;
    ObjReading reading;
    reading.mesh = importObj(in, "m.obj");
    reading.lines = out.lines();
    return reading;
}

static ObjReading import(const std::string& text, bool oneWay = false) {
    std::istringstream seekable(text);
    OneWay buffer(text);
    std::istream pipe(&buffer);
    return importFrom(oneWay ? pipe : seekable);
}

// Shown when a comparison fails: the text with its control characters spelled out.
static std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if ((unsigned char)c < ' ' || (unsigned char)c >= 0x7F) out += "\\x" + std::to_string((unsigned char)c);
        else out += c;
    }
    return out;
}

static std::vector<uint32_t> bits(const std::vector<float>& values) {
    std::vector<uint32_t> out(values.size());
    if (!values.empty()) std::memcpy(out.data(), values.data(), 4 * values.size());
    return out;
}

// Says how got differs from want, if it does.
static ::testing::AssertionResult readsAs(const ObjReading& got, const ObjReading& want, const std::string& text) {
    std::string differs;
    if (got.lines != want.lines) differs = "printed lines differ: " + (got.lines.size() > 2 ? got.lines[2] : "") +
                                           " | " + (want.lines.size() > 2 ? want.lines[2] : "");
    else if (got.mesh.indices != want.mesh.indices) differs = "indices differ";
    else if (bits(got.mesh.values) != bits(want.mesh.values)) differs = "vertex values differ";
    else if (got.mesh.counts != want.mesh.counts || got.mesh.locations != want.mesh.locations) differs = "table differs";
    if (differs.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differs << " for\n" << visible(text);
}

// True when importObj reads text as the plain reading does, from a string stream and from
// one that cannot seek; says how it differs otherwise.
static ::testing::AssertionResult readsPlainly(const std::string& text) {
    ObjReading want = readObjPlainly(text);
    for (bool oneWay : {false, true}) {
        ::testing::AssertionResult result = readsAs(import(text, oneWay), want, text);
        if (!result) return result << (oneWay ? "\nread once only" : "\nread from a string stream");
    }
    return ::testing::AssertionSuccess();
}

// ============================================================================
// Numbers
// ============================================================================

TEST(ObjReading, NumbersAreWhatStrtodReadsStoredAsFloat) {
    const char* fields[] = {
        "0", "-0", "+0", "1", "-1", "0.1", "3.14159", "-2.5e-3", "1E5", ".5", "-.5", "5.", "007", "0.000",
        // exactly representable mantissa and power of ten, and just past either
        "1e22", "1e23", "1e-22", "1e-23", "9007199254740992", "9007199254740993", "9007199254740993e-5",
        "1234567890123456789", "12345678901234567890", "0.1234567890123456789", "1.00000000000000000001",
        "0.000000000000000000000000000001", "123456789e-30", "0e999999", "-0e-999999", "1e99999999999999999999",
        // near a float's halfway point, where an inexact double on the way shows
        "181970296831.99998", "90.83077621459961", "458389074178661e23", "3348988373634556e23",
        "6033396837690219e-25", "8961538455753982e-25",
        // where rounding to double and then to float matters
        "16777217", "16777219", "0.30000000000000004", "3.4028235e38", "3.4028236e38", "3.5e38", "1e39",
        "1.4e-45", "7e-46", "7.006492321624086e-46", "1.1754942e-38", "1e-400", "-1e400", "4.9e-324",
        // what strtod takes beyond plain decimals, and what it stops at
        "inf", "-Infinity", "nan", "NAN(0x1f)", "0x1p-3", "0X10", "-0x1.8P1", "0x", "0xg", "1e", "1e+", "1e-x",
        "2.5E+2x", "1.5/2", "1..5", "1e5e5", "+-1", "--1", "-", "+", ".", "-.", "+.e1", "e5", "x1", "\x0b" "2",
        "\x0c-3.5",
    };
    for (const char* field : fields) {
        std::string text = std::string("v ") + field + " 0 0\nf 1 1 1\n";
        ObjReading got = import(text);
        char* end = nullptr;
        double number = std::strtod(field, &end);
        if (end == field) {
            EXPECT_TRUE(got.mesh.values.empty()) << visible(field);
            EXPECT_EQ(got.lines.size(), 3u) << visible(field) << ": skipped";
            continue;
        }
        ASSERT_GE(got.mesh.values.size(), 9u) << visible(field); // three vertices for a NaN
        EXPECT_EQ(bits({got.mesh.values[0]}), bits({(float)number})) << visible(field);
        EXPECT_TRUE(readsPlainly(text));
    }
}

// ============================================================================
// Generated texts
// ============================================================================

namespace {
// Random OBJ text: mostly records of the usual forms, with every kind of spacing, line end,
// number and index form mixed in, some of them malformed.
struct ObjWriter {
    std::mt19937 random;
    int positions = 0, uvs = 0, normals = 0;

    explicit ObjWriter(unsigned seed) : random(seed) {}
    int below(int n) { return (int)(random() % (unsigned)n); }
    bool chance(int percent) { return below(100) < percent; }
    std::string pick(std::initializer_list<const char*> list) { return *(list.begin() + below((int)list.size())); }

    std::string blanks() {
        std::string out;
        for (int n = 1 + (chance(30) ? below(3) : 0); n > 0; n--) out += chance(70) ? ' ' : '\t';
        return out;
    }
    std::string digits(int n) {
        std::string out;
        while (n-- > 0) out += (char)('0' + below(10));
        return out;
    }
    std::string number() {
        if (chance(8))
            return pick({"inf", "-nan", "0x1.8p1", "1e400", "1e-50", "16777217", "9007199254740993", "x", "-",
                         ".", "1e", "2e+", "0.30000000000000004", "1.5x", "\x0b" "1", "3.5\x01"});
        std::string out = chance(20) ? pick({"-", "+"}) : "";
        int before = chance(20) ? 0 : 1 + below(chance(10) ? 22 : 4);
        out += digits(before);
        if (before == 0 || chance(60)) out += "." + digits((before == 0 ? 1 : 0) + below(chance(10) ? 24 : 6));
        if (chance(15)) out += pick({"e", "E"}) + pick({"", "-", "+"}) + digits(1 + below(3));
        return out;
    }
    std::string index(int count) {
        if (chance(8))
            return pick({"0", "-0", "+1", "\x0b" "1", "\x0c-1", "2147483647", "2147483648", "-2147483648",
                         "-2147483649", "99999999999", "-99999999999", "99999999999999999999999", "x", "1x", "", "-",
                         "007"});
        int n = 1 + below(count + 2);
        return chance(25) ? "-" + std::to_string(n) : std::to_string(n);
    }
    std::string corner() {
        std::string out = index(positions);
        int parts = chance(30) ? 1 : 2 + below(chance(5) ? 3 : 2);
        if (parts >= 2) out += "/" + (chance(30) ? "" : index(uvs));
        if (parts >= 3) out += "/" + index(normals);
        if (parts >= 4) out += "/" + index(2);
        return out;
    }
    std::string record(const char* key, int fields) {
        std::string out = key;
        for (int i = 0; i < fields; i++) out += blanks() + number();
        return out;
    }
    std::string line() {
        std::string out = chance(10) ? blanks() : "";
        int kind = below(100);
        if (kind < 30) out += record("v", chance(85) ? 3 : below(6)), positions++;
        else if (kind < 45) out += record("vt", chance(70) ? 2 : below(5)), uvs++;
        else if (kind < 55) out += record("vn", chance(85) ? 3 : below(6)), normals++;
        else if (kind < 88) {
            out += "f";
            for (int n = chance(80) ? 3 : 1 + below(7); n > 0; n--) out += blanks() + corner();
        } else {
            out += pick({"# f 1 2 3", "#v 1 2 3", "g f 1 2", "o v", "usemtl vt", "s off", "vp 1 2", "V 1 2 3",
                         "v1 2 3", "f1 2 3", "l 1 2", "", "\xEF\xBB\xBFv 1 2 3", "v\x0b 1 2 3"});
        }
        if (chance(10)) out += blanks();
        return out;
    }
    std::string text() {
        positions = uvs = normals = 0;
        std::string out = chance(10) ? "\xEF\xBB\xBF" : "";
        const std::string end = pick({"\n", "\r\n", "\r"});
        for (int n = below(40); n > 0; n--)
            out += line() + (chance(85) ? end : pick({"\n", "\r\n", "\r", "\r\r\n", "\n\n"}));
        if (chance(20) && !out.empty()) out.pop_back(); // no end after the last line, or half a CR LF
        return out;
    }
};
} // namespace

TEST(ObjReading, GeneratedTextsReadAsThePlainReading) {
    ObjWriter writer(20240611);
    int withTriangles = 0, withNotes = 0;
    for (int i = 0; i < 3000; i++) {
        std::string text = writer.text();
        ASSERT_TRUE(readsPlainly(text)) << "text " << i;
        ObjReading got = import(text);
        withTriangles += !got.mesh.indices.empty();
        withNotes += got.lines.size() > 2;
    }
    // The comparison means something only if both meshes and skips are common.
    EXPECT_GT(withTriangles, 1000);
    EXPECT_GT(withNotes, 1000);
}

// ============================================================================
// Long texts
// ============================================================================

// The importer takes its text in pieces; a line end, a CR LF or a byte-order mark reads the
// same wherever a piece ends, so every offset around the sizes a reader might use is tried.
TEST(ObjReading, LinesReadTheSameWhereverTheyFallInALongText) {
    // Skipped lines at its end show in the note whether every line end counted once.
    const std::string tail = "v 1 2 3\rv 4 5 6\r\nvt .5 .25\r\r\nv 7 8 9\nf 1/1 2/1 -1/1\r\nf -3 -2 -1\r\nv x\r\nf 1\r";
    for (size_t size : {(size_t)1 << 12, (size_t)1 << 13, (size_t)1 << 14, (size_t)1 << 15, (size_t)1 << 16,
                        (size_t)1 << 17})
        for (size_t offset = size - 80; offset < size + 8; offset++) {
            std::string head = "# " + std::string(offset - 3, 'c') + "\r";
            ASSERT_TRUE(readsPlainly(head + tail)) << "at " << offset;
            ASSERT_TRUE(readsPlainly("\xEF\xBB\xBF" + head + tail)) << "at " << offset << " after a byte-order mark";
        }
    // Lines longer than any piece: a comment, and a face of 60,000 corners (a fan of 59,998
    // triangles) between records.
    std::string comment = "# " + std::string(300000, 'c');
    std::string face = "f";
    for (int c = 0; c < 60000; c++) face += " " + std::to_string(1 + c % 4) + "/" + std::to_string(1 + c % 3);
    ASSERT_TRUE(readsPlainly("v 0 0 0\r" + comment + "\r\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n" + face +
                             "\r\nf 1 2 3\n"));
    ObjReading fan = import("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n" + face);
    EXPECT_EQ(fan.mesh.indices.size(), 3u * 59998);
}

// Vertices crafted to share one hash under fixed keys, and the same layout with ordinary
// values, as 12,000 distinct vertices in 4,000 triangles: which vertex a corner finds never
// depends on the table's hash.
TEST(ObjReading, CraftedVerticesReadAsThePlainReading) {
    for (void (*vertex)(uint32_t, float*) : {craftedVertex, ordinaryVertex}) {
        const std::string text = verticesText(12000, vertex);
        ASSERT_TRUE(readsPlainly(text));
        std::vector<uint32_t> each(12000);
        for (uint32_t i = 0; i < 12000; i++) each[i] = i;
        EXPECT_EQ(import(text).mesh.indices, each);
    }
}

namespace {
// A text of `empty` empty lines followed by `tail`, made as it is read: billions of lines
// pass through the import without being held anywhere. It cannot seek, as from a pipe.
struct EmptyLinesThen : std::streambuf {
    uint64_t left; // empty lines still to give
    std::string tail;
    bool tailGiven = false;
    char lineFeeds[1 << 16];
    EmptyLinesThen(uint64_t empty, std::string t) : left(empty), tail(std::move(t)) {
        std::memset(lineFeeds, '\n', sizeof lineFeeds);
    }
    int_type underflow() override {
        if (left > 0) {
            const size_t n = (size_t)std::min<uint64_t>(left, sizeof lineFeeds);
            left -= n;
            setg(lineFeeds, lineFeeds, lineFeeds + n);
        } else if (!tailGiven && !tail.empty()) {
            tailGiven = true;
            setg(&tail[0], &tail[0], &tail[0] + tail.size());
        } else {
            return traits_type::eof();
        }
        return traits_type::to_int_type(*gptr());
    }
};
} // namespace

// Line numbers past 2^31 are counted on, for the lines skipped as they are read and for faces
// that wait for records further down: here the records come 2^31 + 1 empty lines into the
// text (2 GiB), and the faces naming them just before.
TEST(ObjReading, LinesPastTwoToTheThirtyFirstAreReportedAtTheirNumbers) {
    const uint64_t empty = ((uint64_t)1 << 31) + 1;
    EmptyLinesThen buffer(empty, "f 2/1 3/1 4/1\n" // waits for its records, then goes in
                                 "f 1 2 3\n"       // waits, and names the unreadable position 1
                                 "v x\n"
                                 "f 1\n"
                                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\n");
    std::istream in(&buffer);
    const ObjReading got = importFrom(in);
    const std::vector<std::string> want = {
        "Loading object     m.obj", "Optimizing indices m.obj",
        "Skipped from m.obj: 1 unreadable record at line 2147483652; 1 malformed face at line 2147483653; "
        "1 face naming a missing or unreadable record at line 2147483651"};
    EXPECT_EQ(got.lines, want);
    EXPECT_EQ(got.mesh.indices, std::vector<uint32_t>({0, 1, 2}));
    EXPECT_EQ(got.mesh.values.size(), 27u);
}

// ============================================================================
// Streams
// ============================================================================

namespace {
// How a stream buffer answers a seek or a question of its place.
enum class Seeks { never, throws, tellsOnly, inPlaceOnly };

// A filter's buffer, as a decompressing stream has: it hands its text on seven bytes at a
// time and answers seeks as told. Reading at `failAt` throws, as a filter does on a
// corrupt file.
struct Filter : std::streambuf {
    std::string text;
    Seeks seeks;
    size_t failAt, at = 0;
    char piece[7];
    Filter(std::string t, Seeks s, size_t fail = SIZE_MAX) : text(std::move(t)), seeks(s), failAt(fail) {}
    int_type underflow() override {
        if (at >= failAt) throw std::ios_base::failure("corrupt data");
        if (at >= text.size()) return traits_type::eof();
        const size_t n = std::min({sizeof piece, text.size() - at, failAt - at});
        std::memcpy(piece, text.data() + at, n);
        at += n;
        setg(piece, piece, piece + n);
        return traits_type::to_int_type(piece[0]);
    }
    pos_type place() const { return pos_type(off_type(at - (size_t)(egptr() - gptr()))); }
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
        if (seeks == Seeks::throws) throw std::ios_base::failure("no random access");
        if (seeks != Seeks::never && off == 0 && dir == std::ios::cur) return place();
        return pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type pos, std::ios::openmode) override {
        if (seeks == Seeks::throws) throw std::ios_base::failure("no random access");
        if (seeks == Seeks::inPlaceOnly && pos == place()) return pos;
        return pos_type(off_type(-1));
    }
};

// Two faces naming texture coordinates and a normal further down, the second a position
// too, with `padding` comment lines between them and those records.
std::string facesBeforeTheirRecords(int padding) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1 2/2/1 3/3/1\nf 1/2/1 3/3/1 4/3/1\n";
    for (int i = 0; i < padding; i++) text += "# a comment that pushes the records past the first block read\n";
    return text + "vt 0.5 0.25\nvt 1 0\nvt 0 1\nvn 0 0 1\nv 1 1 0\n";
}

// The mesh's first vertex takes the texture coordinates and normal its records give, not
// those for none.
::testing::AssertionResult firstVertexHasItsRecords(const MeshData& mesh) {
    const std::vector<float> want = {0, 0, 0, 1, 0, 0, 1, 0.5f, 0.25f};
    if (mesh.values.size() >= 9 && std::vector<float>(mesh.values.begin(), mesh.values.begin() + 9) == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the first vertex is not the records' (0 0 0 1, 0 0 1, 0.5 0.25)";
}
} // namespace

// A stream from a decompressing filter, a pipe or any buffer that cannot go back reads as a
// one-way stream, whether its buffer says so or throws; faces that came before their
// records still take the records' values. A text within one block and one past it.
TEST(ObjReading, AnyStreamImportsWholeWithFacesBeforeTheirRecords) {
    struct Case { const char* what; Seeks seeks; };
    const Case cases[] = {
        {"a buffer that cannot seek", Seeks::never},
        {"a filter that throws on any seek or question of its place, as a gzip filter does", Seeks::throws},
        {"a buffer that tells its place but cannot seek", Seeks::tellsOnly},
        {"a buffer that seeks only to where it stands", Seeks::inPlaceOnly},
    };
    for (int padding : {0, 2000}) {
        const std::string text = facesBeforeTheirRecords(padding);
        ASSERT_TRUE(padding == 0 || text.size() > 100000u);
        const ObjReading want = readObjPlainly(text);
        ASSERT_TRUE(firstVertexHasItsRecords(want.mesh));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (padding ? ", past one block" : ", within one block"));
            Filter buffer(text, c.seeks);
            std::istream in(&buffer);
            ObjReading got;
            EXPECT_NO_THROW(got = importFrom(in));
            EXPECT_TRUE(readsAs(got, want, text));
            EXPECT_TRUE(firstVertexHasItsRecords(got.mesh));
        }
        // A stream set to throw at its end reads to its end like any other, and keeps its setting.
        SCOPED_TRACE(padding ? "past one block" : "within one block");
        std::istringstream throwing(text);
        throwing.exceptions(std::ios::failbit | std::ios::badbit);
        ObjReading got;
        EXPECT_NO_THROW(got = importFrom(throwing)) << "a stream that throws at its end";
        EXPECT_TRUE(readsAs(got, want, text));
        EXPECT_EQ(throwing.exceptions(), std::ios::failbit | std::ios::badbit);
    }
}

// A face naming a texture coordinate or normal further down takes its values, however the
// record is written and wherever it falls among the pieces the text is read in: the import
// counts the records still to come in the rest of the text, so that it reads the text once.
// Each record is the one that brings the count up to the number a face names; a comment or a
// key that only starts with vt or vn is no record.
TEST(ObjReading, FacesTakeTheRecordsFurtherDownHoweverTheyAreWritten) {
    // Faces naming the second texture coordinate, and faces naming the first normal.
    const std::string heads[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 9 9\nvn 1 0 0\nf 1/2/1 2/2/1 3/1/1\nf 2/1/1 3/2/1 1/1/1\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 9 9\nf 1/1/1 2/1/1 3/1/1\n",
    };
    const char* later[] = {
        "vt 0.5 0.25\nvn 0 0 1\n",
        " \tvt 0.5 0.25\n\t vn 0 0 1\n",
        "# vt 1 1\nvtx 1 1\nvnx 1\nvt\t0.5\t0.25\r\nvn 0 0 1", // the last line has no end
        "vt 0.5 0.25\rvn 0 0 1\r",                        // old Mac line ends
        "vt\nvn\n",                                      // unreadable: the faces naming them are skipped
        "vt 0.5 0.25\nvn",                               // ends the text with no end of line
    };
    for (const std::string& head : heads)
        for (const char* records : later)
            for (size_t padding : {(size_t)0, (size_t)37, (size_t)300, (size_t)70000})
                for (size_t block : {(size_t)16, (size_t)64, (size_t)1 << 16}) {
                    const std::string text = head + "# " + std::string(padding, 'c') + "\n" + records;
                    std::istringstream in(text);
                    CaptureStdout out;
                    ObjReading got;
                    got.mesh = importObj(in, "m.obj", block);
                    got.lines = out.lines();
                    ASSERT_TRUE(readsAs(got, readObjPlainly(text), text)) << "read " << block << " bytes at a time";
                }
}

// A filter that fails part-way (a corrupt .obj.gz) gives an empty mesh and says why, in the
// first block read or a later one, whatever the stream is set to throw on.
TEST(ObjReading, AStreamThatFailsPartWayGivesNothingAndSaysWhy) {
    const std::string text = facesBeforeTheirRecords(2000);
    const std::vector<std::string> want = {
        "Loading object     m.obj",
        "Failed to load object m.obj: the stream failed: " + std::string(std::ios_base::failure("corrupt data").what())};
    for (size_t failAt : {(size_t)50, text.size() - 20})
        for (Seeks seeks : {Seeks::never, Seeks::throws, Seeks::tellsOnly})
            for (std::ios::iostate throwing : {std::ios::goodbit, std::ios::badbit, std::ios::failbit}) {
                SCOPED_TRACE("failing at byte " + std::to_string(failAt) + ", set to throw on " +
                             std::to_string((int)throwing));
                Filter buffer(text, seeks, failAt);
                std::istream in(&buffer);
                in.exceptions(throwing);
                ObjReading got;
                EXPECT_NO_THROW(got = importFrom(in));
                EXPECT_EQ(got.lines, want);
                EXPECT_TRUE(got.mesh.values.empty() && got.mesh.indices.empty());
                EXPECT_EQ(in.exceptions(), throwing);
            }
}

// ============================================================================
// Locales
// ============================================================================

// Switches the C library to a locale whose decimal point is a comma: the system's German
// one, or the one the build makes into its own folder from Debian's locale sources.
static bool useDecimalCommaLocale() {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        setenv("LOCPATH", (buildDir() + "/locale").c_str(), 1);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    }
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

// OBJ numbers are written with a point: they read the same under any locale the program
// sets, bit for bit the float of the double the compiler makes of the same digits.
TEST(ObjReading, NumbersReadWithAPointWhateverTheProgramsLocale) {
    ASSERT_TRUE(useDecimalCommaLocale()) << "no locale with a decimal comma: scripts/deps installs Debian's "
                                            "locales, from which the build makes de_DE.UTF-8";
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the C library reads a comma now";
    struct Row { const char* field; float want; };
    const Row rows[] = {
        {"1.5", 1.5f},
        {"0.1e-30", (float)0.1e-30},
        {"1.50000000000000000001", (float)1.50000000000000000001},
        {"1,5", 1.0f}, // a comma ends the number
        {"-2.5e-3", (float)-2.5e-3},
        {"12345678901234567890.5", (float)12345678901234567890.5},
        {"0x1.8p1", 3.0f},
        {"7.006492321624086e-46", (float)7.006492321624086e-46},
        {"3.4028236e38", (float)3.4028236e38},
    };
    for (const Row& row : rows) {
        ObjReading got = import(std::string("v ") + row.field + " 0.5 0\nf 1 1 1\n");
        ASSERT_EQ(got.mesh.values.size(), 9u) << row.field;
        EXPECT_EQ(bits({got.mesh.values[0]}), bits({row.want})) << row.field;
        EXPECT_EQ(got.mesh.values[1], 0.5f) << row.field;
    }
}

// ============================================================================
// Memory
// ============================================================================

// `count` positions and one face naming the first three.
static std::string manyPositionsOneFace(int count) {
    std::string text;
    text.reserve(16 * (size_t)count + 16);
    for (int i = 0; i < count; i++) text += "v 0.5 1.5 2.5\n";
    return text + "f 1 2 3\n";
}

// The mesh holds no room beyond its vertices and indices, however many records the file
// has or in what order they come.
TEST(ObjReading, TheMeshKeepsNoRoomBeyondWhatItHolds) {
    struct Case { const char* what; std::string text; size_t vertices, indices; };
    const Case cases[] = {
        {"a million positions and one face", manyPositionsOneFace(1000000), 1, 3},
        {"faces before their records", facesBeforeTheirRecords(2000), 5, 6},
    };
    for (const Case& c : cases) {
        for (bool oneWay : {false, true}) {
            ObjReading got = import(c.text, oneWay);
            EXPECT_EQ(got.mesh.values.size(), 9 * c.vertices) << c.what;
            EXPECT_EQ(got.mesh.indices.size(), c.indices) << c.what;
            EXPECT_EQ(got.mesh.values.capacity(), got.mesh.values.size()) << c.what;
            EXPECT_EQ(got.mesh.indices.capacity(), got.mesh.indices.size()) << c.what;
        }
    }
}

// A text as the memory tests read it: from a string stream and from one that cannot seek,
// both set up before the address space is capped.
struct CappedText {
    std::istringstream seekable;
    OneWay buffer;
    std::istream pipe{&buffer};
    explicit CappedText(const std::string& text) : seekable(text), buffer(text) {}

    // The import of the text read each way, with `mib` MiB more address space than the
    // process maps.
    std::vector<ObjReading> importWithin(size_t mib) {
        std::vector<ObjReading> got(2);
        for (int oneWay : {0, 1})
            withAddressSpaceLimit(mib, [&] { EXPECT_NO_THROW(got[oneWay] = importFrom(oneWay ? pipe : seekable)); });
        return got;
    }
};

// A file takes the memory of what it holds: a million positions and one face (12 MB of
// records) import whole in 40 MiB.
TEST(ObjReading, ManyPositionsAndOneFaceImportInTheMemoryTheyTake) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's operator new ends the process where memory runs out";
#endif
    for (const ObjReading& got : CappedText(manyPositionsOneFace(1000000)).importWithin(40)) {
        EXPECT_EQ(got.mesh.values.size(), 9u);
        EXPECT_EQ(got.mesh.indices, std::vector<uint32_t>({0, 0, 0}));
        EXPECT_EQ(got.lines, std::vector<std::string>({"Loading object     m.obj", "Optimizing indices m.obj"}));
    }
}

// `count` distinct positions, three to a face.
static std::string distinctVertices(int count) {
    std::string text;
    text.reserve(24 * (size_t)count);
    for (int i = 0; i < count; i++)
        text += "v " + std::to_string(i % 1000) + "." + std::to_string(i % 7) + " " + std::to_string(i / 1000) + ".5 " +
                std::to_string(i % 13) + "\n";
    for (int i = 1; i + 2 <= count; i += 3)
        text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    return text;
}

// An import holds its vertices as the records they come from until the mesh is taken out,
// and the records go once the mesh's vertices are made: 300,000 distinct vertices (a mesh of
// 12 MB, the vertices' values alone 11 MB) import whole in 23 MiB.
TEST(ObjReading, DistinctVerticesImportInLittleMoreThanTheMeshTakes) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's operator new ends the process where memory runs out";
#endif
    const int count = 300000;
    for (const ObjReading& got : CappedText(distinctVertices(count)).importWithin(23)) {
        ASSERT_EQ(got.lines, std::vector<std::string>({"Loading object     m.obj", "Optimizing indices m.obj"}));
        EXPECT_EQ(got.mesh.values.size(), 9u * count);
        ASSERT_EQ(got.mesh.indices.size(), (size_t)count);
        EXPECT_EQ(got.mesh.indices.back(), (uint32_t)count - 1);
    }
}

// Where memory runs out the import gives an empty mesh and one line that says so, with
// nothing thrown: two million positions (24 MB of records) in 4 MiB.
TEST(ObjReading, NoImportThrowsForWantOfMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's operator new ends the process where memory runs out";
#endif
    const std::regex said("Failed to load object m\\.obj: out of memory for [1-9][0-9]* bytes");
    for (const ObjReading& got : CappedText(manyPositionsOneFace(2000000)).importWithin(4)) {
        EXPECT_TRUE(got.mesh.values.empty() && got.mesh.indices.empty());
        ASSERT_EQ(got.lines.size(), 2u);
        EXPECT_EQ(got.lines[0], "Loading object     m.obj");
        EXPECT_TRUE(std::regex_match(got.lines[1], said)) << got.lines[1];
    }
}
