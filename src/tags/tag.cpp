// What the tag kinds share: bounds-checked reading of headers, counts and big-endian
// numbers, writing them back, and the text of trace lines and values.
#include "tag.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

// ============================================================================
// Reading
// ============================================================================

int tagSpanEnd(int size, long long q, long long width) {
    // q > size is ruled out first, so size - q cannot be negative and the sum is never formed when
    // it would pass size. With size 10 and q 8, width 2 gives 10 (ending exactly at size is
    // allowed), and width 3 gives -1.
    if (q < 0 || width < 0 || q > size || width > size - q) return -1;
    return (int)(q + width);
}

int tagPayloadStart(const unsigned char* data, int size, int pos) {
    // The kind byte and the two name-length bytes must fit before the name length at pos + 1 and
    // pos + 2 is read.
    if (tagSpanEnd(size, pos, 3) < 0) return -1;
    // The name length is big-endian: bytes 00 04 give 4, so the payload starts at pos + 7.
    return tagSpanEnd(size, pos + 3LL, data[pos + 1] * 256 + data[pos + 2]);
}

int fixedTagEnd(const unsigned char* data, int size, int pos, int width) {
    int q = tagPayloadStart(data, size, pos);
    return q < 0 ? -1 : tagSpanEnd(size, q, width);
}

int arrayTagEnd(const unsigned char* data, int size, int pos, int width) {
    int q = tagPayloadStart(data, size, pos);
    if (q < 0 || tagSpanEnd(size, q, 4) < 0) return -1;
    // The cast to int makes the count signed; the 64-bit product keeps a count of 0x7FFFFFFF times
    // 8 from wrapping.
    long long count = (int)readBig(data, q, 4);
    return tagSpanEnd(size, q + 4LL, count < 0 ? 0 : count * width);
}

// Does no bounds check; each load shown here calls getEnd first, which checks the header and the
// name.
std::string tagName(const unsigned char* data, int pos) {
    int n = data[pos + 1] * 256 + data[pos + 2];
    return std::string((const char*)data + pos + 3, n);
}

unsigned long long readBig(const unsigned char* data, int q, int width) {
    unsigned long long v = 0;
    // Each step shifts the earlier bytes up by one byte: bytes 01 02 give 0x0102, which is 258.
    for (int i = 0; i < width; i++) v = v << 8 | data[q + i];
    return v;
}

float readFloat(const unsigned char* data, int q) {
    unsigned int bits = (unsigned int)readBig(data, q, 4);
    float v;
    // memcpy moves the bit pattern into the float without breaking type-aliasing rules.
    std::memcpy(&v, &bits, 4);
    return v;
}

double readDouble(const unsigned char* data, int q) {
    unsigned long long bits = readBig(data, q, 8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// ============================================================================
// Writing
// ============================================================================

namespace {
// Indexed by kind id, 0 to 12, and used only to name a tag in length errors.
const char* const kindNames[13] = {"EndTag",    "ByteTag",      "ShortTag",    "IntTag",      "LongTag",
                                   "FloatTag",  "DoubleTag",    "ByteArrayTag", "StringTag",  "ListTag",
                                   "CompoundTag", "IntArrayTag", "LongArrayTag"};

// The first bytes of a name for a message: printable ASCII as it stands, every other byte
// (a zero among them, which would end the message) as \xHH.
std::string quotedName(const std::string& name) {
    // At most 40 name bytes are shown; a longer name ends with "..." inside the closing quote.
    const size_t shown = 40;
    std::string out = "\"";
    for (size_t i = 0; i < name.size() && i < shown; i++) {
        unsigned char c = (unsigned char)name[i];
        // Backslash and quote are escaped as well, so the quoted text has only one reading.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += (char)c;
        } else {
            const char digits[] = "0123456789abcdef";
            // High nibble, then low: byte 0x0A becomes \x0a.
            out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
        }
    }
    return out + (name.size() > shown ? "...\"" : "\"");
}
} // namespace

void checkTagLength(int id, const std::string& name, const char* what, size_t length) {
    // A length of exactly 65535 passes.
    if (length <= maxTagLength) return;
    // An id outside 0 to 12 is called "tag" in the message.
    throw std::length_error(std::string(id >= 0 && id <= 12 ? kindNames[id] : "tag") + " " + quotedName(name) + ": " +
                            what + " of " + std::to_string(length) +
                            " bytes cannot be written: its length has two bytes, at most " +
                            std::to_string(maxTagLength));
}

std::vector<char> serialisedTag(int id, const std::string& name, const std::vector<char>& prefix,
                           const std::vector<char>& payload) {
    // The name is checked before the output is allocated.
    checkTagLength(id, name, "name", name.size());
    // Sized once and filled in place: appending trips GCC 12's bogus bounds warnings at -O3.
    std::vector<char> out(3 + name.size() + prefix.size() + payload.size());
    out[0] = (char)id;
    // The name length goes high byte first: 300 is written as 01 2C.
    out[1] = (char)(name.size() >> 8 & 0xFF);
    out[2] = (char)(name.size() & 0xFF);
    // copy returns the position after the name, where the prefix starts; the payload follows the
    // prefix the same way.
    char* p = std::copy(name.begin(), name.end(), out.data() + 3);
    p = std::copy(prefix.begin(), prefix.end(), p);
    std::copy(payload.begin(), payload.end(), p);
    return out;
}

void putBig(std::vector<char>& out, unsigned long long v, int width) {
    // Most significant byte first; bits above width bytes are dropped: v = 258 with width 2 gives
    // 01 02.
    for (int i = width - 1; i >= 0; i--) out.push_back((char)(v >> (8 * i) & 0xFF));
}

std::vector<char> bigBytes(unsigned long long v, int width) {
    std::vector<char> out;
    putBig(out, v, width);
    return out;
}

unsigned int floatBits(float v) {
    unsigned int bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

unsigned long long doubleBits(double v) {
    unsigned long long bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}

// ============================================================================
// Text
// ============================================================================

thread_local int tagPrintingDepth = 0;

// Records the exceptions in flight at the start, so the destructor can tell a normal exit from
// unwinding.
TagPrinting::TagPrinting() : unwinding(std::uncaught_exceptions()) { tagPrintingDepth++; }

TagPrinting::~TagPrinting() noexcept(false) {
    // Nested operations only count down; the one whose exit brings the depth to zero flushes.
    if (--tagPrintingDepth > 0) return;
    // Leaving by an exception, a flush that fails (on a stream set to throw) must not end
    // the program; leaving normally, it fails as any write to std::cout would.
    if (std::uncaught_exceptions() == unwinding) {
        // On a normal exit a failing flush may throw out of the destructor, which noexcept(false)
        // allows.
        std::cout.flush();
        return;
    }
    try {
        // Swallowed because a destructor that throws during unwinding calls std::terminate.
        std::cout.flush();
    } catch (...) {
    }
}

void traceLoading(const char* what, const std::string& name) {
    // Leaves the line open for the caller: the name "hp" gives "Loading float: 2hp: hp", with the
    // length right against the name.
    std::cout << "Loading " << what << ": " << name.size() << name << ": " << name;
}

std::string formatG(double v) {
    char text[32];
    // The 32-byte buffer holds any %g rendering: at most 6 significant digits plus sign, point and
    // exponent, as in 1e+20 or 0.1.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
