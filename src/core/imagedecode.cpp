// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
// Touches no OpenGL.
#include "imagedecode.h"
#include "stbdecoder.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

// ".png" anywhere in the path means RGBA; anything else is decoded as RGB.
int channelsFor(const char* path) { return std::strstr(path, ".png") ? 4 : 3; }

std::string imageSizeProblem(long long width, long long height) {
    width = std::llabs(width), height = std::llabs(height);
    if (width * height <= maxImagePixels) return "";
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(maxImagePixels) + " an image may have";
}

std::string outOfMemory(size_t bytes) {
    return "out of memory for " + std::to_string(bytes) + " bytes";
}

static thread_local bool flipOnLoad = false;
void setImageFlip(bool flip) { flipOnLoad = flip; }
bool imageFlip() { return flipOnLoad; }

// ============================================================================
// Reading a file
// ============================================================================

// The block in which a file without a size is read.
static constexpr size_t imageReadBlock = (size_t)1 << 20;

std::vector<unsigned char> readImageFile(const char* path, std::string& problem) {
    const std::string tooBig = "more than the " + std::to_string(maxImageFileBytes) + " bytes an image file may have";
    problem.clear();
    std::vector<unsigned char> bytes;
    // A regular file too big is refused by its size, unread; a smaller one is read at once.
    std::error_code error;
    std::uintmax_t size = 0;
    if (std::filesystem::is_regular_file(path, error)) {
        size = std::filesystem::file_size(path, error);
        if (error) size = 0;
        if (size > maxImageFileBytes) {
            problem = tooBig;
            return bytes;
        }
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        problem = std::string("the file cannot be opened: ") + std::strerror(errno);
        return bytes;
    }
    size_t total = (size_t)size;
    try {
        bytes.resize((size_t)size);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
        // Then on to the real end, as a pipe, a device or a /proc file has no size: in blocks,
        // up to one byte past the bound, which tells a file too big. No buffer is copied while
        // the file is read, so an endless one is refused holding the bound and a block; one
        // that ends within it is joined at the end, when its bytes are briefly held twice.
        struct Block {
            std::unique_ptr<unsigned char[]> data;
            size_t size;
        };
        std::vector<Block> blocks;
        total = bytes.size();
        for (int c; total <= maxImageFileBytes && (c = std::fgetc(file.get())) != EOF;) {
            const size_t room = std::min(imageReadBlock, maxImageFileBytes + 1 - total);
            Block block{std::unique_ptr<unsigned char[]>(new unsigned char[room]), 1};
            block.data[0] = (unsigned char)c;
            block.size += std::fread(block.data.get() + 1, 1, room - 1, file.get());
            total += block.size;
            blocks.push_back(std::move(block));
        }
        const int readError = std::ferror(file.get()) ? errno : 0; // a directory, say, or a failing disk
        if (total > maxImageFileBytes || readError) {
            problem = readError ? std::string("the file cannot be read: ") + std::strerror(readError) : tooBig;
            return std::vector<unsigned char>();
        }
        bytes.reserve(total);
        for (Block& block : blocks) {
            bytes.insert(bytes.end(), block.data.get(), block.data.get() + block.size);
            block.data.reset();
        }
    } catch (const std::bad_alloc&) {
        problem = "the file cannot be read: " + outOfMemory(total);
        return std::vector<unsigned char>();
    }
    return bytes;
}

// ============================================================================
// Walking a file as the decoder reads it
// ============================================================================

namespace {

// The bytes of a file read as the decoder reads them: a byte past the end reads as 0.
struct Reader {
    const unsigned char* bytes;
    size_t size;
    size_t at = 0;
    bool over = false; // a read or a skip went past the end
    int get8() {
        if (at < size) return bytes[at++];
        over = true;
        return 0;
    }
    int get16be() { int hi = get8(); return hi << 8 | get8(); }
    int get16le() { int lo = get8(); return lo | get8() << 8; }
    uint32_t get32le() { uint32_t lo = (uint32_t)get16le(); return lo | (uint32_t)get16le() << 16; }
    bool atEnd() const { return at >= size; }
    // A skip of a negative count goes to the end, as the decoder's does.
    void skip(long long n) {
        if (n >= 0 && (unsigned long long)n <= size - at) {
            at += (size_t)n;
            return;
        }
        over = over || n > 0;
        at = size;
    }
};

} // namespace

// The markers are walked as the decoder walks them: segments by their length, the tables
// they define as it reads them, and each scan's entropy-coded data to the marker that ends
// it. The walk gives up, refusing nothing, wherever the decoder fails on its own.
std::string jpegProblem(const unsigned char* bytes, size_t size) {
    constexpr int none = 0x100; // no marker where one should stand
    Reader in{bytes, size};
    int pending = none;         // a marker met at the end of a scan's data
    auto marker = [&] {
        if (pending != none) return std::exchange(pending, none);
        int x = in.get8();
        if (x != 0xFF) return none;
        while (x == 0xFF) x = in.get8(); // fill bytes
        return x;
    };
    bool dc[4] = {}, ac[4] = {}, quant[4] = {}; // tables defined so far
    // One segment between the start of the image and its end; false where the decoder fails.
    std::string problem;
    auto segment = [&](int m) {
        if (m == 0xDD) return in.get16be() == 4 && (in.get16be(), true); // restart interval
        if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {                     // application data, comments
            int length = in.get16be();
            in.skip(length - 2);
            return length >= 2;
        }
        if (m != 0xDB && m != 0xC4) return false;
        int length = in.get16be() - 2;
        while (length > 0) {
            int q = in.get8();
            if (m == 0xDB) { // quantisation tables: precision and number, then 64 values
                if (q >> 4 > 1 || (q & 15) > 3) return false;
                quant[q & 15] = true;
                in.skip(q >> 4 ? 128 : 64);
                length -= q >> 4 ? 129 : 65;
                continue;
            }
            // Huffman tables: class and number, 16 code counts, then the values they list.
            if (q >> 4 > 1 || (q & 15) > 3) return false;
            int codes = 0;
            for (int i = 0; i < 16; i++) codes += in.get8();
            if (codes > 256) {
                problem = "a JPEG Huffman table lists more than 256 codes";
                return false;
            }
            (q >> 4 ? ac : dc)[q & 15] = true;
            in.skip(codes);
            length -= 17 + codes;
        }
        return length == 0;
    };

    if (marker() != 0xD8) return ""; // no JPEG
    int m = marker();
    while (m != 0xC0 && m != 0xC1 && m != 0xC2) { // tables and such before the frame
        if (!segment(m)) return problem;
        m = marker();
        while (m == none) {
            if (in.atEnd()) return "";
            m = marker();
        }
    }
    // The frame: its components, each with the quantisation table it takes.
    const bool progressive = m == 0xC2;
    in.skip(7); // length, precision, height, width
    const int components = in.get8();
    if (components != 1 && components != 3 && components != 4) return "";
    int id[4], table[4];
    bool filled[4] = {};
    for (int c = 0; c < components; c++) {
        id[c] = in.get8();
        in.get8(); // sampling factors
        table[c] = in.get8();
        if (table[c] > 3) return "";
    }
    for (m = marker(); m != 0xD9; m = marker()) {
        if (m != 0xDA) {
            if (m == 0xDC) in.skip(4); // the number of lines
            else if (!segment(m)) return problem;
            continue;
        }
        // A scan: its components with the tables they decode by, then what it codes.
        const int length = in.get16be(), count = in.get8();
        if (count < 1 || count > components || length != 6 + 2 * count) return "";
        int which[4], tables[4];
        for (int i = 0; i < count; i++) {
            const int scanId = in.get8();
            tables[i] = in.get8();
            which[i] = 0;
            while (which[i] < components && id[which[i]] != scanId) which[i]++;
            if (which[i] == components || tables[i] >> 4 > 3 || (tables[i] & 15) > 3) return "";
        }
        const int start = in.get8(), end = in.get8(), high = in.get8() >> 4;
        if (progressive ? start > end || end > 63 : start != 0) return "";
        // Baseline scans decode by both tables; progressive ones by the DC table in the first
        // DC scan, by none in a DC refinement, and by the AC table in an AC scan. Only the first
        // DC scan of a progressive picture clears its blocks.
        const bool usesDc = !progressive || (start == 0 && high == 0), usesAc = !progressive || start != 0;
        for (int i = 0; i < count; i++) {
            if ((usesDc && !dc[tables[i] >> 4]) || (usesAc && !ac[tables[i] & 15]))
                return "a JPEG scan decodes by a Huffman table that the file does not define before it";
            if (!quant[table[which[i]]])
                return "a JPEG scan of a component whose quantisation table the file does not define before it";
            filled[which[i]] = filled[which[i]] || !progressive || (start == 0 && high == 0);
        }
        // The entropy-coded data runs to the first marker that is neither a stuffed zero nor a
        // restart.
        while (pending == none) {
            const void* ff = in.atEnd() ? nullptr : std::memchr(bytes + in.at, 0xFF, size - in.at);
            if (!ff) return ""; // no end of image
            in.at = (size_t)((const unsigned char*)ff - bytes) + 1;
            int x = in.get8();
            while (x == 0xFF) x = in.get8();
            if (x != 0x00 && (x < 0xD0 || x > 0xD7)) pending = x;
        }
    }
    for (int c = 0; c < components; c++)
        if (!filled[c]) return "a JPEG component that no scan fills";
    return "";
}

// stb removes a white matte from a PSD picture with a fourth channel, and for a colour darker
// than that matte allows it converts a float far out of range to a byte: undefined, and
// wrong colours where it goes through. Such pictures are refused before decoding.
static std::string psdProblem(const unsigned char* bytes, size_t size) {
    if (size < 14 || std::memcmp(bytes, "8BPS", 4) != 0) return "";
    int channels = bytes[12] << 8 | bytes[13];
    if (channels < 4) return "";
    return "a PSD picture of " + std::to_string(channels) + " channels, more than the 3 of RGB that are read";
}

// stb (2.27) reads the three numbers of a PNM header (width, height, maximum value) into an
// int without a limit, so a long run of digits overflows it: undefined. The header is
// walked here as the decoder walks it, blanks and comment lines skipped alike, and a number
// beyond an int refuses the file before decoding.
static std::string pnmHeaderProblem(const unsigned char* bytes, size_t size) {
    size_t at = 0;
    auto next = [&] { return at < size ? (char)bytes[at++] : (char)0; };
    auto atEnd = [&] { return at >= size; };
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    if (next() != 'P') return "";
    char kind = next();
    if (kind != '5' && kind != '6') return "";
    char c = next();
    long long values[3] = {0, 0, 0}; // width, height, maximum value
    for (long long& value : values) {
        while (true) {
            while (!atEnd() && blank(c)) c = next();
            if (atEnd() || c != '#') break;
            while (!atEnd() && c != '\n' && c != '\r') c = next();
        }
        while (!atEnd() && c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > INT_MAX) return "a PNM header number beyond " + std::to_string(INT_MAX);
            c = next();
        }
    }
    // The samples follow the one blank after the maximum value. stb (2.27) does not check that
    // they are all there and would hand back a cut-short picture's missing bytes unwritten.
    // A picture over the pixel bound is left to that refusal.
    const long long pixels = values[0] * values[1];
    if (pixels > maxImagePixels) return "";
    const long long samples = pixels * (kind == '6' ? 3 : 1) * (values[2] > 255 ? 2 : 1);
    const long long present = (long long)(size - at);
    if (present < samples)
        return "a PNM picture cut short: " + std::to_string(present) + " of its " + std::to_string(samples) +
               " sample bytes";
    return "";
}

static uint32_t be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// stb (2.27) trusts a PNG's chunk lengths: it reserves an image data chunk's length before it
// reads it, so a short file that claims a gigabyte would reserve a gigabyte. The chunks are
// walked as the decoder walks them, up to IEND (whose length it never reads); a file without
// IEND it never decodes.
static std::string pngProblem(const unsigned char* bytes, size_t size) {
    for (size_t at = 8; size - at >= 8;) {
        const uint32_t length = be32(bytes + at), type = be32(bytes + at + 4);
        at += 8;
        if (type == be32((const unsigned char*)"IEND")) return "";
        if (length > size - at)
            return "a PNG chunk of " + std::to_string(length) + " bytes, past the end of the file";
        at += std::min<size_t>((size_t)length + 4, size - at); // the data and its CRC
    }
    return "a PNG that ends before its IEND chunk";
}

// stb (2.27) reads the pixels of an uncompressed TGA whole rows at a time and leaves a row it
// cannot have as the allocator gave it; run-length packets past the end it reads as zeros,
// a pixel a byte, however large the picture. A file shorter than its pixels is refused, as
// it reads them: after the header, the image id and, for a palette picture, the palette.
static std::string tgaProblem(const unsigned char* bytes, size_t size) {
    Reader in{bytes, size};
    const int idLength = in.get8(), indexed = in.get8(), type = in.get8();
    const int paletteStart = in.get16le(), paletteLength = in.get16le(), paletteBits = in.get8();
    in.skip(4); // origin
    const int width = in.get16le(), height = in.get16le(), bits = in.get8();
    in.get8(); // descriptor
    // A palette entry of 15 or 16 bits is read as two bytes; pixels are indices of one or two
    // bytes, or colours of their bits in whole bytes.
    const long long entryBytes = paletteBits == 15 || paletteBits == 16 ? 2 : paletteBits / 8;
    const long long pixelBytes = indexed ? (bits == 8 ? 1 : 2) : (bits + 7) / 8;
    const long long start = 18 + idLength + (indexed ? paletteStart + paletteLength * entryBytes : 0);
    const long long pixels = (long long)width * height;
    if (type < 8) {
        const long long present = std::max(0LL, (long long)size - start), need = pixels * pixelBytes;
        if (present >= need) return "";
        return "a TGA picture cut short: " + std::to_string(present) + " of its " + std::to_string(need) +
               " pixel bytes";
    }
    // Packets: a count, then one pixel to repeat or as many to take as they are; the last may
    // reach past the picture, whose end stops it.
    in.skip(start - 18);
    for (long long done = 0; done < pixels;) {
        const int packet = in.get8();
        const long long count = std::min<long long>(1 + (packet & 127), pixels - done);
        in.skip((packet & 128 ? 1 : count) * pixelBytes);
        if (in.over)
            return "a TGA picture cut short: run-length packets for " + std::to_string(done) + " of its " +
                   std::to_string(pixels) + " pixels";
        done += count;
    }
    return "";
}

// stb (2.27) looks the pixel indices of a BMP of 1, 4 or 8 bits up in a palette of 256 entries
// on its stack, of which it fills only as many as the file holds: an index past them gives
// whatever the stack held. The indices are walked as it reads them, row by row, when the
// palette is shorter than they reach.
static std::string bmpProblem(const unsigned char* bytes, size_t size) {
    Reader in{bytes, size};
    in.skip(10); // "BM", the file size, two reserved words
    const int offset = (int)in.get32le(), header = (int)in.get32le();
    if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124) return "";
    const int width = header == 12 ? in.get16le() : (int)in.get32le();
    int height = header == 12 ? in.get16le() : (int)in.get32le();
    in.get16le(); // planes
    const int bits = in.get16le();
    // stb takes a compression below 0, as an int, for none.
    if (offset < 0 || (bits != 1 && bits != 4 && bits != 8) || (header != 12 && (int)in.get32le() > 0)) return "";
    // The palette's size, as stb works it out from where the pixels start.
    const int entries = header == 12 ? (offset - 14 - 24) / 3 : (offset - 14 - header) >> 2;
    if (entries == 0 || entries > 256 || entries >= 1 << bits || width <= 0 || height == INT_MIN) return "";
    const int entryBytes = header == 12 ? 3 : 4;
    height = std::abs(height);
    in.at = std::min(size, (size_t)(14 + header) + (size_t)std::max(entries, 0) * entryBytes);
    in.skip((long long)offset - 14 - header - (long long)entries * entryBytes);
    const int rowBytes = bits == 1 ? (width + 7) >> 3 : bits == 4 ? (width + 1) >> 1 : width;
    const int colours = std::max(entries, 0);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width;) {
            if (in.atEnd() && colours > 0) return ""; // past the end every index reads 0
            const int byte = in.get8();
            for (int k = 8 - bits; k >= 0 && x < width; k -= bits, x++) {
                const int index = byte >> k & ((1 << bits) - 1);
                if (index >= colours)
                    return "a BMP pixel index of " + std::to_string(index) + ", past its palette of " +
                           std::to_string(colours) + " colours";
            }
        }
        in.skip((-rowBytes) & 3);
    }
    return "";
}

// An HDR header line as stb (2.27) reads it: up to a line feed or the end of the file, of
// which the last byte is never part; a line longer than 1023 bytes keeps its start. Its text
// ends at a zero byte, as stb compares it.
static std::string hdrLine(Reader& in) {
    std::string line;
    int c = in.get8();
    while (!in.atEnd() && c != '\n') {
        line += (char)c;
        if (line.size() == 1023) {
            while (!in.atEnd() && in.get8() != '\n') {
            }
            break;
        }
        c = in.get8();
    }
    return line.c_str();
}

// stb (2.27) reads the run-length rows of an HDR picture without a check that they end: past
// the end of the file, and at a run of length 0 within it, it reads a run of no pixels for
// ever. Flat pixels (rows 8 to 32767 wide that start without the run-length mark, and every
// row of other widths) it reads four bytes at a time and leaves unwritten where the file ends.
// Both are walked here as it reads them.
static std::string hdrProblem(const unsigned char* bytes, size_t size) {
    Reader in{bytes, size};
    std::string line = hdrLine(in);
    if (line != "#?RADIANCE" && line != "#?RGBE") return "";
    bool valid = false;
    while (!(line = hdrLine(in)).empty())
        if (line == "FORMAT=32-bit_rle_rgbe") valid = true;
    line = hdrLine(in);
    if (!valid || line.compare(0, 3, "-Y ") != 0) return "";
    char* at = nullptr;
    // The sides as stb takes them: a long, converted to an int.
    const int height = (int)std::strtol(line.c_str() + 3, &at, 10);
    while (*at == ' ') at++;
    if (std::strncmp(at, "+X ", 3) != 0) return "";
    const int width = (int)std::strtol(at + 3, nullptr, 10);
    if (width <= 0 || height <= 0 || (long long)width * height > maxImagePixels) return ""; // refused elsewhere
    const std::string cutShort = "an HDR picture cut short";
    auto flat = [&](long long pixels) { return in.over || (long long)(size - in.at) < 4 * pixels ? cutShort : ""; };
    if (width < 8 || width >= 32768) return flat((long long)width * height);
    for (int row = 0; row < height; row++) {
        const int c1 = in.get8(), c2 = in.get8(), high = in.get8();
        if (c1 != 2 || c2 != 2 || (high & 0x80)) { // flat from here: stb starts again at pixel 1
            in.get8();
            return flat((long long)width * height - 1);
        }
        if ((high << 8 | in.get8()) != width) return ""; // the decoder refuses the row
        for (int component = 0; component < 4; component++) {
            for (int x = 0; x < width;) {
                int count = in.get8();
                if (in.over) return cutShort;
                const bool run = count > 128;
                if (run) count -= 128;
                if (count == 0) return "an HDR row holding a run of no pixels";
                if (count > width - x) return ""; // the decoder refuses the row
                in.skip(run ? 1 : count);
                x += count;
            }
        }
        if (in.over) return cutShort;
    }
    return "";
}

// The check of the reader that will decode the bytes.
static std::string bytesProblem(StbFormat format, const unsigned char* bytes, size_t size) {
    switch (format) {
    case STB_FORMAT_JPEG: return jpegProblem(bytes, size);
    case STB_FORMAT_PNG: return pngProblem(bytes, size);
    case STB_FORMAT_PSD: return psdProblem(bytes, size);
    case STB_FORMAT_PNM: return pnmHeaderProblem(bytes, size);
    case STB_FORMAT_TGA: return tgaProblem(bytes, size);
    case STB_FORMAT_BMP: return bmpProblem(bytes, size);
    case STB_FORMAT_HDR: return hdrProblem(bytes, size);
    default: return "";
    }
}

std::string imageBytesProblem(const unsigned char* bytes, size_t size) {
    if (size > (size_t)INT_MAX) return "";
    return bytesProblem(stbFormat(bytes, (int)size), bytes, size);
}

// ============================================================================
// Decoding under a memory budget
// ============================================================================

// What one decode may hold at once: four times its picture at four channels (eight bytes a
// pixel at 16 bits), the sides rounded up to the 16 of a JPEG's blocks; twice the file, as a
// PNG's image data is gathered in a buffer that doubles; and 1 MiB for tables. The working
// buffers of every format fit: an interlaced 16-bit PNG holds about three and a half such
// pictures at once, a progressive JPEG about four. An HDR picture is held as floats, four
// bytes a channel, beside the bytes it turns into and a row of the file: five bytes a
// channel and a row. Image data that inflates past what its picture needs outgrows this and
// is refused there, so a 1 MB file of a 1 x 1 picture stops at 3 MB where it could have taken
// gigabytes.
static size_t decodeBudget(StbFormat format, long long width, long long height, bool sixteenBit, int channels,
                           size_t fileSize) {
    const size_t pixels = (size_t)((width + 15) / 16 * 16) * (size_t)((height + 15) / 16 * 16);
    size_t picture = 4 * pixels * 4 * (sixteenBit ? 2 : 1);
    if (format == STB_FORMAT_HDR)
        picture = std::max(picture, 5 * (size_t)(channels ? channels : 3) * pixels + 4 * (size_t)width);
    return picture + 2 * fileSize + ((size_t)1 << 20);
}

// Sets the decoder's budget for as long as it lives; none is left in place after.
struct DecodeBudget {
    explicit DecodeBudget(size_t bytes) { stbMemoryBudget(bytes); }
    ~DecodeBudget() { stbMemoryBudget(SIZE_MAX); }
};

// stb (2.27) inflates a PNG's image data into a buffer of the size its header gives, and
// takes a distance of 0, which two codes of a deflate stream name and no stream may use, for
// a copy of that buffer onto itself: it hands out what the buffer held. No walk short of
// inflating finds such a code, so the buffer starts as zeros, and so do those bytes. Its
// size, as stb works it out (in 32 bits): the rows' bytes, each component's rounded up,
// and a filter byte a row.
static uint32_t pngInflatedSize(const unsigned char* bytes, size_t size) {
    if (size < 29) return 0;
    const uint32_t width = be32(bytes + 16), height = be32(bytes + 20), depth = bytes[24], colour = bytes[25];
    const uint32_t components = colour == 3 ? 1 : (colour & 2 ? 3 : 1) + (colour & 4 ? 1 : 0);
    return (width * depth + 7) / 8 * height * components + height;
}

// Blocks of a size that start as zeros for as long as it lives.
struct ZeroedBlocks {
    explicit ZeroedBlocks(size_t size) { stbZeroBlocksOf(size); }
    ~ZeroedBlocks() { stbZeroBlocksOf(0); }
};

// A 16-bit PNM picture (grey or RGB) as `to` bytes a pixel (0 for its own count) at 8 bits a
// channel: the high byte of each sample, and grey from colour by its luma, as stb takes it.
// stb (2.27) hands the samples over as the file stores them, most significant byte first,
// while its own 8-bit conversion keeps the low byte, and its channel conversion reads past
// the buffer of such a picture: both are done here.
static unsigned char* loadPnm16(const unsigned char* bytes, size_t size, int to, int& width, int& height,
                                int& channels) {
    unsigned char* data = (unsigned char*)stbLoad16(bytes, (int)size, &width, &height, &channels, imageFlip());
    if (!data) return nullptr;
    if (to == 0) to = channels;
    const size_t count = (size_t)width * (size_t)height;
    unsigned char* out = (unsigned char*)stbAlloc(count * (size_t)to);
    if (out) {
        const bool grey = channels == 1;
        for (size_t p = 0; p < count; p++) {
            const unsigned char* in = data + 2 * p * (size_t)channels;
            unsigned char* px = out + p * (size_t)to;
            auto sample = [&](int k) { return (unsigned)(in[2 * k] << 8 | in[2 * k + 1]); };
            if (to >= 3) {
                px[0] = in[0];
                px[1] = in[grey ? 0 : 2];
                px[2] = in[grey ? 0 : 4];
            } else {
                px[0] = grey ? in[0] : (unsigned char)((sample(0) * 77 + sample(1) * 150 + sample(2) * 29) >> 16);
            }
            if (to == 2 || to == 4) px[to - 1] = 255;
        }
    }
    stbFree(data);
    return out;
}

void FreeImagePixels::operator()(unsigned char* pixels) const { stbFree(pixels); }

ImagePixels decodeImageBytes(const unsigned char* bytes, size_t size, int channels, int& width, int& height,
                             int& fileChannels, std::string& problem) {
    width = height = fileChannels = 0;
    problem.clear();
    if (channels < 0 || channels > 4) {
        problem = std::to_string(channels) + " channels asked of an image, which has 0 (its own) to 4";
        return nullptr;
    }
    if (size == 0 || size > (size_t)INT_MAX) {
        problem = size == 0 ? "no bytes" : "more than the " + std::to_string(INT_MAX) + " bytes the decoder takes";
        return nullptr;
    }
    // The checks and the size from the header first, so that a refused picture is never
    // decoded; the decoded size again for a header the size check could not read, whose
    // budget is then that of the largest picture.
    const StbFormat format = stbFormat(bytes, (int)size);
    int w = 0, h = 0, c = 0;
    problem = bytesProblem(format, bytes, size);
    const bool known = problem.empty() && stbInfo(bytes, (int)size, &w, &h, &c);
    if (known) problem = w == 0 || h == 0 ? "a picture of no pixels" : imageSizeProblem(w, h);
    if (!problem.empty()) return nullptr;
    const long long budgetW = known ? std::llabs(w) : 4096, budgetH = known ? std::llabs(h) : 4096;
    const bool sixteenBit = stbIs16Bit(bytes, (int)size);
    const size_t budget = decodeBudget(format, budgetW, budgetH, sixteenBit, channels, size);
    DecodeBudget scope(budget);
    ZeroedBlocks zeros(format == STB_FORMAT_PNG ? pngInflatedSize(bytes, size) : 0);
    stbClearFailure();
    ImagePixels pixels(sixteenBit && format == STB_FORMAT_PNM
                           ? loadPnm16(bytes, size, channels, w, h, c)
                           : stbLoad(bytes, (int)size, format, &w, &h, &c, channels, imageFlip()));
    if (!pixels) {
        const StbMemoryReport memory = stbMemoryReport();
        if (memory.refused) {
            problem = "the decoder asks for more than the " + std::to_string(budget) + " bytes a " +
                      std::to_string(budgetW) + " x " + std::to_string(budgetH) + " picture in a file of " +
                      std::to_string(size) + " bytes may take";
        } else if (memory.failed) {
            problem = "the decoder fails: " + outOfMemory(memory.failed);
        } else {
            // The reason may quote the file (a chunk's name): only printable characters reach the line.
            const char* reason = stbFailure();
            if (!reason || !*reason) reason = "no reason given";
            problem = "the decoder fails: ";
            for (const char* r = reason; *r; r++) problem += *r >= ' ' && *r <= '~' ? *r : '?';
        }
        return nullptr;
    }
    problem = imageSizeProblem(w, h);
    if (problem.empty() && (w <= 0 || h <= 0)) problem = "a picture of no pixels";
    if (!problem.empty()) return nullptr;
    width = w;
    height = h;
    fileChannels = c;
    return pixels;
}

ImagePixels loadBounded(const char* path, int channels, int& width, int& height, std::string& problem) {
    std::vector<unsigned char> bytes = readImageFile(path, problem);
    if (!problem.empty()) {
        width = height = 0;
        return nullptr;
    }
    int fileChannels = 0;
    return decodeImageBytes(bytes.data(), bytes.size(), channels, width, height, fileChannels, problem);
}

glm::vec4 decodedColor(const unsigned char* pixel, int n) {
    auto channel = [](unsigned char value) { return (float)(value / 255.0); };
    const float first = channel(pixel[0]), alpha = n == 2 || n == 4 ? channel(pixel[n - 1]) : 1.0f;
    if (n < 3) return glm::vec4(first, first, first, alpha);
    return glm::vec4(first, channel(pixel[1]), channel(pixel[2]), alpha);
}

std::vector<glm::vec4> loadImagePixels(const char* path) {
    int channels = channelsFor(path);
    int width = 0, height = 0;
    std::string problem;
    ImagePixels pixels = loadBounded(path, channels, width, height, problem);
    std::vector<glm::vec4> colors;
    if (!pixels) return colors;
    size_t count = (size_t)width * (size_t)height;
    try {
        colors.reserve(count);
    } catch (const std::bad_alloc&) {
        return colors;
    }
    for (size_t p = 0; p < count; p++) colors.push_back(decodedColor(&pixels[p * (size_t)channels], channels));
    return colors;
}
