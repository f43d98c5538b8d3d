// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
#pragma once
#include <glm/glm.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The largest picture any image load decodes: 16,777,216 pixels (4096 x 4096). Its size is
// read from the file's header before the decoder allocates for it, so a small file that
// declares a huge picture costs nothing; a bigger one is refused like an undecodable one.
// What a decode holds follows from the picture, whatever the file claims: the decoder may
// hold four times the picture at four channels (256 MiB at the bound, 512 MiB at 16 bits)
// and twice the file, and is refused past that; an Image adds 256 MiB of float pixels.
constexpr long long maxImagePixels = 4096LL * 4096;
// "out of memory for N bytes": why a load that could not have its memory gives up.
std::string outOfMemory(size_t bytes);

// Why a width x height picture is refused, as "<w> x <h> pixels, more than the 16777216 an
// image may have"; "" when it is within the bound. A side counts by its size: the decoder's
// header reader gives a top-down BMP a negative height.
std::string imageSizeProblem(long long width, long long height);

// Why a JPEG is refused: one of its Huffman tables lists more than 256 codes, which the stb
// decoder (2.27) writes past its arrays ("a JPEG Huffman table lists more than 256 codes");
// "" for any other data. `next` gives the data's bytes in order and -1 at the end. Every
// image load refuses such a file before decoding it.
std::string jpegTablesProblem(const std::function<int()>& next);

// Bytes per pixel an image load asks for: 4 (RGBA) when ".png" stands anywhere in the path,
// else 3 (RGB). Only the path counts, never the file.
int channelsFor(const char* path);

// The most bytes an image file may hold: room for the largest picture stored raw at 16 bits
// in each of four channels, with a byte of framing a pixel (a PNG row's filter byte, when
// every row is one pixel) and 16 MiB for headers and other chunks. 160 MiB; an endless
// source such as /dev/zero is read that far and no further.
constexpr size_t maxImageFileBytes = 9 * (size_t)maxImagePixels + ((size_t)16 << 20);

// Every byte of the file at path, read to its end (a pipe or /proc file too). Empty, with
// problem saying why, for a file that cannot be opened ("the file cannot be opened: " and
// the system's reason) or read ("the file cannot be read: " and the reason, out of memory
// among them), and for one of more than maxImageFileBytes ("more than the 167772160 bytes
// an image file may have"): a regular one by its size, unread, any other once it has given
// one byte more, holding no more than that bound and a block of 1 MiB on the way.
std::vector<unsigned char> readImageFile(const char* path, std::string& problem);

// Why image file bytes are refused before the decoder reads a byte of them, its header
// reader included: a JPEG table it would overrun, a PSD picture of more than three
// channels, whose matte it removes with undefined conversions, a PNM header number beyond
// an int, which overflows its count, a PNG chunk that runs past the end of the file, whose
// length it would reserve first, or a PNG without its IEND chunk, which it never decodes.
// "" for any other bytes.
std::string imageBytesProblem(const unsigned char* bytes, size_t size);

// Decoded pixels in the decoder's own buffer, handed on as they are: no copy is made.
struct FreeImagePixels {
    void operator()(unsigned char* pixels) const;
};
using ImagePixels = std::unique_ptr<unsigned char[], FreeImagePixels>;

// Decodes image file bytes under the decoder's current vertical-flip setting into width x
// height pixels of `channels` bytes (3 or 4): grey spreads to red, green and blue, and a
// missing alpha is 255. fileChannels is the file's own count. Null, with everything zero,
// and problem saying why, when the bytes are refused unread (by imageBytesProblem; for more
// than maxImagePixels) or do not decode: "the decoder fails: " and the decoder's own
// reason, or that memory ran out; or the decoder asks for more than its budget (see
// maxImagePixels), as image data that inflates past what its picture needs does. It never
// throws for want of memory. A 16-bit PNM picture keeps the high byte of each of its
// big-endian samples.
ImagePixels decodeImageBytes(const unsigned char* bytes, size_t size, int channels, int& width, int& height,
                             int& fileChannels, std::string& problem);

// The file at path read with readImageFile and decoded with decodeImageBytes; problem says
// why nothing came of it.
ImagePixels loadBounded(const char* path, int channels, int& width, int& height, std::string& problem);

// The file's pixels as RGBA floats 0 to 1, row 0 first (alpha 1 when the path asks for RGB);
// empty for a file refused or undecodable, or when memory runs out. Prints nothing.
std::vector<glm::vec4> loadImagePixels(const char* path);
