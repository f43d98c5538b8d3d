// The OBJ importer against the plain reading of fuzz/obj_reference.h: the same vertices bit
// for bit, indices and printed lines, for generated texts of every spacing, line end, number
// syntax and index form, and wherever a line falls in a long text.
#include "../fuzz/obj_reference.h"
#include "harness.h"
#include "meshformat.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {
// Text that can be read once only, as from a pipe: it cannot seek.
struct OneWay : std::streambuf {
    std::string text;
    explicit OneWay(std::string t) : text(std::move(t)) { setg(&text[0], &text[0], &text[0] + text.size()); }
};
} // namespace

static ObjReading import(const std::string& text, bool oneWay = false) {
    CaptureStdout out;
    std::istringstream seekable(text);
    OneWay buffer(text);
    std::istream pipe(&buffer);
    ObjReading reading;
    reading.mesh = importObj(oneWay ? pipe : seekable, "m.obj");
    reading.lines = out.lines();
    return reading;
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
