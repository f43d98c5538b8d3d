// The image formats walked as the stb decoder (2.27) reads them: each walk refuses what the
// decoder would mishandle, and says why; valid files it misreads are handed over mended.
// Touches no OpenGL and allocates only for the mended copies and a PSD's alpha.
#include "imagewalk.h"
#include "imagedecode.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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
    uint32_t get32be() { uint32_t hi = (uint32_t)get16be(); return hi << 16 | (uint32_t)get16be(); }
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

static uint32_t be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static void putLe(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back((unsigned char)(value >> 8 * i));
}
static void putBe32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((unsigned char)(value >> shift));
}
static void put16Be(std::vector<unsigned char>& out, int value) {
    out.insert(out.end(), {(unsigned char)(value >> 8), (unsigned char)value});
}

// ============================================================================
// JPEG
// ============================================================================

// What a walk of a JPEG finds: why it is refused, whether it sets a restart interval, and
// the blocks stb takes for its frame: a plane of samples for each component and, for a
// progressive picture, one of coefficients.
struct JpegWalk {
    std::string problem;
    bool restarts = false;
    int blocks = 0;
    size_t blockSizes[2 * 4] = {};
};

// The markers are walked as the decoder walks them: segments by their length, the tables
// they define as it reads them, and each scan's entropy-coded data to the marker that ends
// it. The walk gives up, refusing nothing, wherever the decoder fails on its own.
static JpegWalk walkJpeg(const unsigned char* bytes, size_t size) {
    constexpr int none = 0x100; // no marker where one should stand
    Reader in{bytes, size};
    JpegWalk walk;
    std::string& problem = walk.problem;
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
    auto segment = [&](int m) {
        if (m == 0xDD) { // a restart interval, of so many blocks, or none for 0
            if (in.get16be() != 4) return false;
            const int interval = in.get16be();
            walk.restarts = walk.restarts || interval != 0;
            return true;
        }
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

    if (marker() != 0xD8) return walk; // no JPEG
    int m = marker();
    while (m != 0xC0 && m != 0xC1 && m != 0xC2) { // tables and such before the frame
        if (!segment(m)) return walk;
        m = marker();
        while (m == none) {
            if (in.atEnd()) return walk;
            m = marker();
        }
    }
    // The frame: its size, and its components, each with its sampling factors and the
    // quantisation table it takes.
    const bool progressive = m == 0xC2;
    in.skip(3); // length, precision
    const int height = in.get16be(), width = in.get16be(), components = in.get8();
    if (components != 1 && components != 3 && components != 4) return walk;
    int id[4], table[4], across[4], down[4], mostAcross = 1, mostDown = 1;
    bool filled[4] = {}; // by a first DC scan, which clears a progressive component's blocks
    for (int c = 0; c < components; c++) {
        id[c] = in.get8();
        const int sampling = in.get8();
        across[c] = sampling >> 4, down[c] = sampling & 15;
        table[c] = in.get8();
        if (table[c] > 3 || across[c] < 1 || across[c] > 4 || down[c] < 1 || down[c] > 4) return walk;
        mostAcross = std::max(mostAcross, across[c]), mostDown = std::max(mostDown, down[c]);
    }
    // Each component's plane covers whole blocks of the largest sampling, as stb sizes it: so
    // many bytes and 15 to align them, and for a progressive picture two bytes a sample more.
    const size_t blocksAcross = (size_t)(width + 8 * mostAcross - 1) / (8 * mostAcross);
    const size_t blocksDown = (size_t)(height + 8 * mostDown - 1) / (8 * mostDown);
    for (int c = 0; c < components; c++) {
        const size_t samples = blocksAcross * (size_t)across[c] * 8 * blocksDown * (size_t)down[c] * 8;
        walk.blockSizes[walk.blocks++] = samples + 15;
        if (progressive) walk.blockSizes[walk.blocks++] = 2 * samples + 15;
    }
    for (m = marker(); m != 0xD9; m = marker()) {
        if (m != 0xDA) {
            if (m == 0xDC) in.skip(4); // the number of lines
            else if (!segment(m)) return walk;
            continue;
        }
        // A scan: its components with the tables they decode by, then what it codes.
        const int length = in.get16be(), count = in.get8();
        if (count < 1 || count > components || length != 6 + 2 * count) return walk;
        int which[4], tables[4];
        for (int i = 0; i < count; i++) {
            const int scanId = in.get8();
            tables[i] = in.get8();
            which[i] = 0;
            while (which[i] < components && id[which[i]] != scanId) which[i]++;
            if (which[i] == components || tables[i] >> 4 > 3 || (tables[i] & 15) > 3) return walk;
        }
        const int start = in.get8(), end = in.get8(), high = in.get8() >> 4;
        if (progressive ? start > end || end > 63 : start != 0) return walk;
        // Baseline scans decode by both tables; progressive ones by the DC table in the first
        // DC scan, by none in a DC refinement, and by the AC table in an AC scan. Only the first
        // DC scan of a progressive picture clears its blocks: an AC refinement before it would
        // read how far to go from coefficients nobody wrote, whatever the memory held.
        const bool usesDc = !progressive || (start == 0 && high == 0), usesAc = !progressive || start != 0;
        for (int i = 0; i < count; i++) {
            if (progressive && start != 0 && high != 0 && !filled[which[i]]) {
                problem = "a JPEG scan that refines a component before its first DC scan, whose coefficients "
                          "the decoder would refine as its memory held them";
                return walk;
            }
            if ((usesDc && !dc[tables[i] >> 4]) || (usesAc && !ac[tables[i] & 15])) {
                problem = "a JPEG scan decodes by a Huffman table that the file does not define before it";
                return walk;
            }
            if (!quant[table[which[i]]]) {
                problem = "a JPEG scan of a component whose quantisation table the file does not define before it";
                return walk;
            }
            filled[which[i]] = filled[which[i]] || !progressive || (start == 0 && high == 0);
        }
        // The entropy-coded data runs to the first marker that is neither a stuffed zero nor a
        // restart.
        while (pending == none) {
            const void* ff = in.atEnd() ? nullptr : std::memchr(bytes + in.at, 0xFF, size - in.at);
            if (!ff) return walk; // no end of image
            in.at = (size_t)((const unsigned char*)ff - bytes) + 1;
            int x = in.get8();
            while (x == 0xFF) x = in.get8();
            if (x != 0x00 && (x < 0xD0 || x > 0xD7)) pending = x;
        }
    }
    for (int c = 0; c < components; c++)
        if (!filled[c]) problem = "a JPEG component that no scan fills";
    return walk;
}

std::string jpegProblem(const unsigned char* bytes, size_t size) { return walkJpeg(bytes, size).problem; }

// ============================================================================
// PNG
// ============================================================================

static uint32_t chunkType(const char* name) { return be32((const unsigned char*)name); }

// The chunks of a PNG as stb (2.27) walks them: from byte 8 each its length, type, data and
// CRC, up to IEND, whose length it never reads. `chunk` is given each chunk before IEND (where
// it starts, its length and type). Why the walk stops short of IEND, or "": stb trusts a
// chunk's length and reserves an image data chunk's before it reads it, so a short file that
// claims a gigabyte would reserve a gigabyte; a file without IEND it never decodes.
template <class Chunk> static std::string walkPngChunks(const unsigned char* bytes, size_t size, Chunk&& chunk) {
    for (size_t at = 8; at <= size && size - at >= 8;) {
        const uint32_t length = be32(bytes + at), type = be32(bytes + at + 4);
        if (type == chunkType("IEND")) return "";
        if (length > size - at - 8)
            return "a PNG chunk of " + std::to_string(length) + " bytes, past the end of the file";
        chunk(at, length, type);
        at += std::min<size_t>((size_t)length + 12, size - at);
    }
    return "a PNG that ends before its IEND chunk";
}

static std::string pngProblem(const unsigned char* bytes, size_t size) {
    return walkPngChunks(bytes, size, [](size_t, uint32_t, uint32_t) {});
}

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

// The CRC of a chunk's type and data, bit by bit: only a padded palette needs one.
static uint32_t pngCrc(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// stb (2.27) looks a palette PNG's indices up in 256 entries on its stack, of which each PLTE
// chunk writes as many as it holds (colours, and alpha 255), over what an earlier one wrote,
// and each tRNS the alpha of as many: an index past the longest PLTE draws whatever the stack
// held. When the longest is shorter than the file's depth can index, the first PLTE is padded
// with opaque black to the whole depth, in its place: the chunks after it then write what they
// wrote over stb's own palette, so every index within the palette draws what it draws from
// the file alone, tRNS alpha included, and an index past it draws opaque black. The copy is
// at most 768 bytes longer. stb refuses a tRNS chunk longer than the PLTE before it, and an
// empty, uneven or overlong PLTE: a file with one is left as it is, to be refused as before.
static bool pngPalettePadded(const unsigned char* bytes, size_t size, std::vector<unsigned char>& copy) {
    if (size < 33 || be32(bytes + 8) != 13 || be32(bytes + 12) != chunkType("IHDR")) return false;
    const int depth = bytes[24], colour = bytes[25];
    if (colour != 3 || (depth != 1 && depth != 2 && depth != 4 && depth != 8)) return false;
    const uint32_t reach = 1u << depth;
    uint32_t entries = 0, written = 0; // of the last PLTE, and of the longest
    size_t first = 0;                  // where the first PLTE starts
    bool refused = false;
    const std::string problem = walkPngChunks(bytes, size, [&](size_t at, uint32_t length, uint32_t type) {
        if (type == chunkType("PLTE")) {
            refused = refused || length == 0 || length % 3 || length > 3 * 256;
            if (refused) return;
            entries = length / 3;
            written = std::max(written, entries);
            if (!first) first = at;
        }
        refused = refused || (type == chunkType("tRNS") && entries && length > entries);
    });
    if (!problem.empty() || refused || written == 0 || written >= reach) return false;
    const uint32_t length = be32(bytes + first);
    copy.reserve(size + 3 * reach);
    copy.assign(bytes, bytes + first);
    putBe32(copy, 3 * reach);
    const size_t chunk = copy.size();
    copy.insert(copy.end(), bytes + first + 4, bytes + first + 8 + length);
    copy.insert(copy.end(), 3 * reach - length, 0);
    putBe32(copy, pngCrc(&copy[chunk], copy.size() - chunk));
    copy.insert(copy.end(), bytes + first + 12 + length, bytes + size);
    return true;
}

// ============================================================================
// BMP
// ============================================================================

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

// stb (2.27) counts the palette of an OS/2 BMP (a 12-byte header, entries of 3 bytes) four
// entries short, and at 1 bit a pixel starts its pixels six bytes late: the last four colours
// would be whatever its stack held, or every pixel the wrong one. Such a file of 1, 4 or 8
// bits a pixel is handed over as the same picture with a 40-byte header and entries of 4
// bytes: as many as it has room for before its pixels, up to what its indices reach.
static bool os2BmpRewritten(const unsigned char* bytes, size_t size, std::vector<unsigned char>& copy) {
    Reader in{bytes, size};
    in.skip(10); // "BM", the file size, two reserved words
    const uint32_t offset = in.get32le(), header = in.get32le();
    const int width = in.get16le(), height = in.get16le(), planes = in.get16le(), bits = in.get16le();
    if (header != 12 || (bits != 1 && bits != 4 && bits != 8) || offset < 26 + 3 || offset > INT_MAX) return false;
    const uint32_t entries = std::min<uint32_t>((offset - 26) / 3, 1u << bits);
    const size_t pixels = std::min<size_t>(offset, size);
    copy.reserve(54 + 4 * entries + (size - pixels));
    copy.insert(copy.end(), {'B', 'M'});
    putLe(copy, (uint32_t)(54 + 4 * entries + (size - pixels)), 4), putLe(copy, 0, 4), putLe(copy, 54 + 4 * entries, 4);
    putLe(copy, 40, 4), putLe(copy, (uint32_t)width, 4), putLe(copy, (uint32_t)height, 4);
    putLe(copy, (uint32_t)planes, 2), putLe(copy, (uint32_t)bits, 2);
    putLe(copy, 0, 4), putLe(copy, 0, 4), putLe(copy, 0, 4), putLe(copy, 0, 4); // no compression, sizes
    putLe(copy, entries, 4), putLe(copy, 0, 4);                                  // colours used, important
    in.at = 26;
    for (uint32_t i = 0; i < entries; i++) {
        copy.insert(copy.end(), {(unsigned char)in.get8(), (unsigned char)in.get8(), (unsigned char)in.get8()});
        copy.push_back(0);
    }
    copy.insert(copy.end(), bytes + pixels, bytes + size);
    return true;
}

// ============================================================================
// PSD
// ============================================================================

// A PSD header as stb (2.27) reads it: false for one it refuses itself, or one of no pixels or
// more than maxImagePixels, refused elsewhere. stb reads the first four channels at most.
struct PsdHeader {
    int channels = 0, height = 0, width = 0, depth = 0, compression = 0, read = 0;
    size_t pixels = 0, data = 0; // where the samples start, past a run-length file's row byte counts
};
static bool psdHeader(const unsigned char* bytes, size_t size, PsdHeader& h) {
    Reader in{bytes, size};
    in.skip(4); // "8BPS"
    if (in.get16be() != 1) return false;
    in.skip(6);
    h.channels = in.get16be();
    h.height = (int)in.get32be(), h.width = (int)in.get32be(), h.depth = in.get16be();
    if (h.channels > 16 || (h.depth != 8 && h.depth != 16) || in.get16be() != 3) return false;
    for (int part = 0; part < 3; part++) in.skip((int32_t)in.get32be()); // mode data, resources, reserved
    h.compression = in.get16be();
    if (h.compression > 1 || h.width <= 0 || h.height <= 0 || (long long)h.width * h.height > maxImagePixels)
        return false;
    h.pixels = (size_t)h.width * (size_t)h.height;
    h.read = std::min(h.channels, 4);
    if (h.compression) in.skip((long long)h.height * h.channels * 2);
    h.data = in.at;
    return true;
}

// The runs of one channel of `bytes` bytes of run-length data, as stb (2.27) reads them: one
// channel after another, rows unheeded. Each is given to `run` (where it starts in the channel,
// its length, and its bytes or, for a repeat, null and the byte repeated). Walking a run costs
// the same whatever its length, so that a file cut short costs in proportion to its bytes.
enum class PsdRuns { whole, cut, overrun };
template <class Run> static PsdRuns psdRuns(Reader& in, size_t bytes, size_t& done, Run&& run) {
    for (done = 0; done < bytes;) {
        const int length = in.get8();
        if (in.over) return PsdRuns::cut;
        if (length == 128) continue; // no operation
        const size_t count = length < 128 ? (size_t)length + 1 : (size_t)(257 - length);
        if (count > bytes - done) return PsdRuns::overrun;
        if (length < 128) {
            if (count > in.size - in.at) return PsdRuns::cut;
            run(done, count, in.bytes + in.at, 0);
            in.at += count;
        } else {
            const int value = in.get8();
            if (in.over) return PsdRuns::cut;
            run(done, count, (const unsigned char*)nullptr, value);
        }
        done += count;
    }
    return PsdRuns::whole;
}

static std::string psdCutShort(size_t present, size_t need, bool runs) {
    return std::string("a PSD picture cut short: ") + (runs ? "run-length data for " : "") + std::to_string(present) +
           " of its " + std::to_string(need) + " sample bytes";
}

// stb (2.27) reads a PSD's pixels past the end of the file as zeros, however large the
// picture: a file that ends before the samples it reads is refused, at a cost in proportion
// to its bytes. It removes a white matte from a picture of four channels or more: a pixel
// whose alpha a is neither 0 nor full has each colour c taken to c / a + 255 (1 - 1 / a), in
// float, and converted to a byte. A colour darker than its alpha allows comes to -1 or less
// there, whose conversion is undefined: the channels are read as stb reads them, raw or
// run-length coded, a 16-bit sample by its high byte, and a picture with such a pixel is
// refused. A 16-bit run-length file reaches this walk only when it cannot be handed over as
// 8-bit (see psdSixteenBitAsEight): its runs end early or pass a channel's end.
static std::string psdProblem(const unsigned char* bytes, size_t size) {
    PsdHeader h;
    if (!psdHeader(bytes, size, h)) return "";
    const size_t sampleBytes = (size_t)h.depth / 8, channelBytes = h.pixels * sampleBytes;
    if (!h.compression && size - h.data < channelBytes * h.read)
        return psdCutShort(size - h.data, channelBytes * h.read, false);
    // The darkest colour each alpha allows, by stb's own arithmetic, which grows with the colour;
    // none for alpha 0 and 255, which stb leaves alone.
    static const std::array<unsigned char, 256> darkest = [] {
        std::array<unsigned char, 256> table{};
        for (int a = 1; a < 255; a++) {
            const float alpha = a / 255.0f, ra = 1.0f / alpha, inv = 255.0f * (1 - ra);
            while (table[a] < 255 && table[a] * ra + inv <= -1.0f) table[a]++;
        }
        return table;
    }();
    auto partial = [](unsigned a) { return a - 1 < 254; };
    size_t worst = h.pixels; // the first pixel out of range, channel by channel
    int worstColour = 0, worstAlpha = 0;
    auto reason = [&] {
        if (worst == h.pixels) return std::string();
        return "a PSD pixel at " + std::to_string(worst % (size_t)h.width) + ", " + std::to_string(worst / (size_t)h.width) +
               " of colour " + std::to_string(worstColour) + " and alpha " + std::to_string(worstAlpha) +
               ", darker than that alpha allows: the decoder's removal of the white matte would convert it out of range";
    };
    if (!h.compression) {
        if (h.channels < 4) return "";
        auto sample = [&](int channel, size_t p) { return bytes[h.data + channel * channelBytes + p * sampleBytes]; };
        bool any = false;
        for (size_t p = 0; p < h.pixels; p++) any |= partial(sample(3, p));
        for (int c = 0; c < 3 && any && worst == h.pixels; c++)
            for (size_t p = 0; p < h.pixels; p++)
                if (sample(c, p) < darkest[sample(3, p)]) {
                    worst = p, worstColour = sample(c, p), worstAlpha = sample(3, p);
                    break;
                }
        return reason();
    }

    // Run-length data. The alpha comes last, and is read into the darkest colour each pixel's
    // alpha allows; the colours are judged against it only when some pixel's alpha is neither
    // 0 nor full. Each run is judged whole, in a loop the compiler can vectorise; only the run
    // of the first pixel out of range is looked into, and the alpha read again for the reason.
    Reader in{bytes, size};
    auto none = [](size_t, size_t, const unsigned char*, int) {};
    std::unique_ptr<unsigned char[]> floor;
    unsigned char any = 0;
    auto alpha = [&](size_t at, size_t count, const unsigned char* literal, int value) {
        if (!literal) {
            std::memset(&floor[at], darkest[value], count);
            any |= (unsigned char)partial((unsigned)value);
            return;
        }
        for (size_t i = 0; i < count; i++) floor[at + i] = darkest[literal[i]];
        for (size_t i = 0; i < count; i++) any |= (unsigned char)partial(literal[i]);
    };
    auto judge = [&](size_t at, size_t count, const unsigned char* literal, int value) {
        if (worst != h.pixels || !any) return;
        const unsigned char* below = &floor[at];
        unsigned char dark = 0; // a byte, not a bool, for the loops to vectorise
        if (literal)
            for (size_t i = 0; i < count; i++) dark |= (unsigned char)(literal[i] < below[i]);
        else
            for (size_t i = 0; i < count; i++) dark |= (unsigned char)(value < below[i]);
        for (size_t i = 0; dark && worst == h.pixels; i++)
            if ((literal ? literal[i] : value) < below[i]) worst = at + i, worstColour = literal ? literal[i] : value;
    };
    size_t done = 0, starts[4] = {}; // where each channel's runs start
    // Where the alpha starts when the row byte counts before the data tell the truth, as every
    // writer's do: the colours are then read once, after the alpha, and judged as they are
    // walked. Runs that do not end where the counts say are walked again from the start. A run
    // codes 128 samples at most in two bytes: a file too short to hold the four channels so is
    // cut short, and refused below before anything is allocated for its picture.
    const size_t least = 2 * ((h.pixels + 127) / 128);
    if (h.channels >= 4 && size - h.data >= 4 * least) {
        size_t counted = h.data;
        for (size_t row = 0; row < 3 * (size_t)h.height; row++)
            counted += (size_t)bytes[h.data - 2 * (size_t)h.height * h.channels + 2 * row] << 8 |
                       bytes[h.data - 2 * (size_t)h.height * h.channels + 2 * row + 1];
        floor.reset(new unsigned char[h.pixels]);
        in.at = counted;
        bool told = counted < size && psdRuns(in, h.pixels, done, alpha) == PsdRuns::whole;
        in.at = h.data;
        for (int c = 0; c < 3 && told; c++) told = psdRuns(in, h.pixels, done, judge) == PsdRuns::whole;
        while (told && in.at < counted && bytes[in.at] == 128) in.at++; // no operation, as stb reads it
        if (told && in.at == counted) {
            starts[3] = counted;
        } else {
            worst = h.pixels, any = 0;
        }
    }
    if (!starts[3]) {
        in.at = h.data;
        for (int c = 0; c < h.read; c++) {
            starts[c] = in.at;
            switch (psdRuns(in, channelBytes, done, none)) {
            case PsdRuns::whole: break;
            case PsdRuns::cut: return psdCutShort(c * channelBytes + done, channelBytes * h.read, true);
            case PsdRuns::overrun: // as the decoder refuses it at 8 bits
                return h.depth == 8 ? "" : "a 16-bit PSD run past the end of its channel";
            }
        }
        if (h.channels < 4) return "";
        if (!floor) floor.reset(new unsigned char[h.pixels]);
        in.at = starts[3];
        psdRuns(in, h.pixels, done, alpha);
        for (int c = 0; c < 3 && any && worst == h.pixels; c++) {
            in.at = starts[c];
            psdRuns(in, h.pixels, done, judge);
        }
    }
    if (worst != h.pixels) {
        in.at = starts[3];
        psdRuns(in, h.pixels, done, [&](size_t at, size_t count, const unsigned char* literal, int value) {
            if (worst >= at && worst - at < count) worstAlpha = literal ? literal[worst - at] : value;
        });
    }
    return reason();
}

// Bytes coded as PackBits runs, as a PSD's run-length data: literal runs of up to 128 bytes,
// and repeats of a byte up to 128 times.
struct PackBits {
    std::vector<unsigned char>& out;
    unsigned char literal[128] = {};
    size_t pending = 0;
    void flush() {
        if (!pending) return;
        out.push_back((unsigned char)(pending - 1));
        out.insert(out.end(), literal, literal + pending);
        pending = 0;
    }
    void put(unsigned char byte) {
        literal[pending++] = byte;
        if (pending == 128) flush();
    }
    void repeat(unsigned char byte, size_t count) {
        if (count < 3) {
            while (count--) put(byte);
            return;
        }
        flush();
        for (; count >= 2; count -= std::min<size_t>(count, 128))
            out.insert(out.end(), {(unsigned char)(257 - std::min<size_t>(count, 128)), byte});
        if (count) put(byte);
    }
};

// stb (2.27) reads run-length data a byte a sample at 16 bits too, where each run codes bytes
// of two-byte samples: what it makes of such a file is garbage, which its matte removal then
// judges. Such a file is handed over as the 8-bit run-length PSD of each sample's high byte,
// the channels stb reads and nothing else: stb makes the same pixels of it as of 16-bit
// samples stored raw. The runs are coded afresh, so the copy is no longer than the file's
// data and a header. A file whose runs end early or pass a channel's end is left as it is,
// and refused.
static bool psdSixteenBitAsEight(const unsigned char* bytes, size_t size, std::vector<unsigned char>& copy) {
    PsdHeader h;
    if (!psdHeader(bytes, size, h) || !h.compression || h.depth != 16) return false;
    Reader in{bytes, size};
    in.at = h.data;
    auto none = [](size_t, size_t, const unsigned char*, int) {};
    for (int c = 0; c < h.read; c++) { // runs that hold the picture, before the copy is made
        size_t done = 0;
        if (psdRuns(in, 2 * h.pixels, done, none) != PsdRuns::whole) return false;
    }
    copy.assign(bytes, bytes + 12);
    put16Be(copy, h.read), putBe32(copy, (uint32_t)h.height), putBe32(copy, (uint32_t)h.width);
    put16Be(copy, 8), put16Be(copy, 3), putBe32(copy, 0), putBe32(copy, 0), putBe32(copy, 0), put16Be(copy, 1);
    copy.insert(copy.end(), (size_t)h.height * h.read * 2, 0); // row byte counts, which stb skips
    in.at = h.data;
    PackBits out{copy};
    for (int c = 0; c < h.read; c++) {
        size_t done = 0;
        psdRuns(in, 2 * h.pixels, done, [&](size_t at, size_t count, const unsigned char* literal, int value) {
            if (!literal) return out.repeat((unsigned char)value, (at + count + 1) / 2 - (at + 1) / 2);
            for (size_t i = at % 2; i < count; i += 2) out.put(literal[i]);
        });
        out.flush();
    }
    return true;
}

// ============================================================================
// PNM, TGA and HDR
// ============================================================================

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

// A TGA header as stb (2.27) reads it. A palette entry of 15 or 16 bits is read as two bytes;
// pixels are indices of one or two bytes, or colours of their bits in whole bytes.
struct TgaHeader {
    int idLength, indexed, type, paletteStart, paletteLength, paletteBits, width, height, bits;
    long long entryBytes, pixelBytes;
};
static TgaHeader tgaHeader(const unsigned char* bytes, size_t size) {
    Reader in{bytes, size};
    TgaHeader h;
    h.idLength = in.get8(), h.indexed = in.get8(), h.type = in.get8();
    h.paletteStart = in.get16le(), h.paletteLength = in.get16le(), h.paletteBits = in.get8();
    in.skip(4); // origin
    h.width = in.get16le(), h.height = in.get16le(), h.bits = in.get8();
    h.entryBytes = h.paletteBits == 15 || h.paletteBits == 16 ? 2 : h.paletteBits / 8;
    h.pixelBytes = h.indexed ? (h.bits == 8 ? 1 : 2) : (h.bits + 7) / 8;
    return h;
}

// stb (2.27) reads the pixels of an uncompressed TGA whole rows at a time and leaves a row it
// cannot have as the allocator gave it; run-length packets past the end it reads as zeros,
// a pixel a byte, however large the picture. A file shorter than its pixels is refused, as
// it reads them: after the header, the image id and, for a palette picture, the palette.
static std::string tgaProblem(const unsigned char* bytes, size_t size) {
    const TgaHeader h = tgaHeader(bytes, size);
    const long long start = 18 + h.idLength + (h.indexed ? h.paletteLength * h.entryBytes : 0);
    const long long pixels = (long long)h.width * h.height;
    if (h.type < 8) {
        const long long present = std::max(0LL, (long long)size - start), need = pixels * h.pixelBytes;
        if (present >= need) return "";
        return "a TGA picture cut short: " + std::to_string(present) + " of its " + std::to_string(need) +
               " pixel bytes";
    }
    // Packets: a count, then one pixel to repeat or as many to take as they are; the last may
    // reach past the picture, whose end stops it.
    Reader in{bytes, size};
    in.skip(start);
    for (long long done = 0; done < pixels;) {
        const int packet = in.get8();
        const long long count = std::min<long long>(1 + (packet & 127), pixels - done);
        in.skip((packet & 128 ? 1 : count) * h.pixelBytes);
        if (in.over)
            return "a TGA picture cut short: run-length packets for " + std::to_string(done) + " of its " +
                   std::to_string(pixels) + " pixels";
        done += count;
    }
    return "";
}

// A TGA colour map may start past entry 0: its first entry is then numbered so, and the
// pixels index it from there. stb (2.27) instead skips as many bytes and takes the entries
// after them for entries 0 on, and its pixels from as many bytes too late. Such a file is
// handed over with its map from entry 0, the entries before the first opaque black: an index
// below the map, or past it (which stb takes for entry 0), draws black, as ImageMagick draws
// both. The map keeps the entries its indices can reach, 65,535 at most (stb's count is of 16
// bits): the copy is at most 256 KiB longer.
static bool tgaColourMapFromZero(const unsigned char* bytes, size_t size, std::vector<unsigned char>& copy) {
    const TgaHeader h = tgaHeader(bytes, size);
    const size_t map = 18 + (size_t)h.idLength, pixels = map + (size_t)(h.paletteLength * h.entryBytes);
    // One cut short, or of no entries (which stb refuses), is left as it is.
    if (!h.indexed || h.paletteStart == 0 || h.paletteLength == 0 || size < pixels) return false;
    const long long reach = std::min<long long>((long long)h.paletteStart + h.paletteLength, h.bits == 8 ? 256 : 65535);
    const long long kept = std::max(0LL, reach - h.paletteStart); // of the file's own entries
    copy.reserve(map + (size_t)(reach * h.entryBytes) + (size - pixels));
    copy.assign(bytes, bytes + map);
    copy[3] = copy[4] = 0, copy[5] = (unsigned char)reach, copy[6] = (unsigned char)(reach >> 8);
    for (long long i = 0; i < reach - kept; i++) { // opaque black, as the entry's format has it
        copy.insert(copy.end(), (size_t)h.entryBytes, 0);
        if (h.entryBytes == 4) copy.back() = 255;
    }
    copy.insert(copy.end(), bytes + map, bytes + map + kept * h.entryBytes);
    copy.insert(copy.end(), bytes + pixels, bytes + size);
    return true;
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
// the end of the file it reads a literal run of no pixels for ever (within it, such a run is
// one byte passed over). Flat pixels (rows 8 to 32767 wide that start without the run-length
// mark, and every row of other widths) it reads four bytes at a time and leaves unwritten
// where the file ends. Both are walked here as it reads them.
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
                if (count == 0) continue; // a literal run of no pixels; its end is checked above
                if (count > width - x) return ""; // the decoder refuses the row
                in.skip(run ? 1 : count);
                x += count;
            }
        }
        if (in.over) return cutShort;
    }
    return "";
}

// ============================================================================
// Every format
// ============================================================================

std::string formatProblem(StbFormat format, const unsigned char* bytes, size_t size, BlocksToZero* zeroed) {
    if (zeroed) *zeroed = BlocksToZero();
    switch (format) {
    case STB_FORMAT_JPEG: {
        const JpegWalk walk = walkJpeg(bytes, size);
        if (zeroed && walk.restarts) {
            zeroed->count = walk.blocks;
            std::copy(walk.blockSizes, walk.blockSizes + walk.blocks, zeroed->sizes);
        }
        return walk.problem;
    }
    case STB_FORMAT_PNG:
        if (zeroed) zeroed->sizes[zeroed->count++] = pngInflatedSize(bytes, size);
        return pngProblem(bytes, size);
    case STB_FORMAT_PSD: return psdProblem(bytes, size);
    case STB_FORMAT_PNM: return pnmHeaderProblem(bytes, size);
    case STB_FORMAT_TGA: return tgaProblem(bytes, size);
    case STB_FORMAT_BMP: return bmpProblem(bytes, size);
    case STB_FORMAT_HDR: return hdrProblem(bytes, size);
    default: return "";
    }
}

bool mendedForDecoder(StbFormat format, const unsigned char* bytes, size_t size, std::vector<unsigned char>& copy) {
    switch (format) {
    case STB_FORMAT_PNG: return pngPalettePadded(bytes, size, copy);
    case STB_FORMAT_BMP: return os2BmpRewritten(bytes, size, copy);
    case STB_FORMAT_TGA: return tgaColourMapFromZero(bytes, size, copy);
    case STB_FORMAT_PSD: return psdSixteenBitAsEight(bytes, size, copy);
    default: return false;
    }
}
