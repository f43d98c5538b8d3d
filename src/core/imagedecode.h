// Image decoding for every image load: the file's bytes to pixels of 8 bits a channel,
// under the guards that keep the decoder inside its buffers and the pixels within bounds.
#pragma once
#include <glm/glm.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The largest picture any image load decodes: 16,777,216 pixels (4096 x 4096). Its size is
// read from the file's header before the decoder allocates for it, so a small file that
// declares a huge picture costs nothing; a bigger one is refused like an undecodable one.
// What a decode holds follows from the picture, whatever the file claims: the decoder may
// hold four times the picture at four channels (256 MiB at the bound, 512 MiB at 16 bits,
// 320 MiB for an HDR picture, which it holds as floats) and twice the file, and is refused
// past that; an Image adds 256 MiB of float pixels.
constexpr long long maxImagePixels = 4096LL * 4096;
// "out of memory for N bytes": why a load that could not have its memory gives up.
std::string outOfMemory(size_t bytes);

// Why a width x height picture is refused, as "<w> x <h> pixels, more than the 16777216 an
// image may have"; "" when it is within the bound. A side counts by its size: the decoder's
// header reader gives a top-down BMP a negative height.
std::string imageSizeProblem(long long width, long long height);

// Why a JPEG is refused, or "" when nothing below holds. The stb decoder (2.27) trusts a
// JPEG's tables and scans where it should not: a Huffman table that lists more than 256
// codes, it writes past its arrays ("a JPEG Huffman table lists more than 256 codes"); a
// table that a scan uses or a component's quantisation table that the file never defined
// before that scan, a component that no scan fills, and a progressive scan that refines a
// component's AC coefficients before its first DC scan clears them, it reads or hands out as
// whatever its memory held. Every image load refuses such a file before decoding it.
std::string jpegProblem(const unsigned char* bytes, size_t size);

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
// reader included. Each check walks the file as the decoder will, and refuses what the
// decoder would mishandle:
//   JPEG   as jpegProblem says;
//   PNG    a chunk that runs past the end of the file, whose length it would reserve first,
//          or no IEND chunk, without which it never decodes;
//   PSD    samples cut short, raw or run-length, which it reads as zeros however many the
//          picture has; a 16-bit run-length run past the end of its channel; and, of four
//          channels or more, a pixel whose colour is darker than its alpha (neither 0 nor
//          full) allows, which its removal of the white matte converts out of range;
//   PNM    a header number beyond an int, which overflows its count, or fewer samples than
//          the picture has, whose place it hands out unwritten;
//   TGA    uncompressed pixels cut short, likewise, and run-length packets cut short;
//   BMP    a pixel index past a palette shorter than its indices reach, which it looks up
//          in memory it never wrote;
//   HDR    run-length rows cut short, on which it would spin for ever, and flat pixels cut
//          short, which it hands out unwritten.
// A palette PNG whose PLTE is shorter than its indices reach, an OS/2 BMP of 1, 4 or 8 bits
// a pixel, a TGA whose colour map starts past entry 0 and a 16-bit run-length PSD are
// checked as the copy the decoder is handed (see decodeImageBytes). "" for any other bytes.
std::string imageBytesProblem(const unsigned char* bytes, size_t size);

// Decoded pixels in the decoder's own buffer, handed on as they are: no copy is made.
struct FreeImagePixels {
    void operator()(unsigned char* pixels) const;
};
using ImagePixels = std::unique_ptr<unsigned char[], FreeImagePixels>;

// Whether this thread's image loads flip the picture vertically, so that row 0 is the file's
// bottom row. Off until set. loadTexture turns it on before each of its decodes and Image sets
// it to its argument; loadCubemap, loadImagePixels and decodeImageBytes decode under what was
// last set on their thread, so two threads never see each other's setting.
void setImageFlip(bool flip);
bool imageFlip();

// Decodes image file bytes under this thread's flip setting into width x height pixels of
// `channels` bytes, 0 to 4: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA, 0 the file's own count.
// Grey spreads to red, green and blue, colour turns grey by its luma, and a missing alpha is
// 255. fileChannels is the file's own count. Null, with everything zero, and problem saying
// why, when the bytes are refused unread (by imageBytesProblem; for more than maxImagePixels,
// or none), when another channel count is asked, or when they do not decode: "the decoder
// fails: " and the decoder's own reason, or that memory ran out; or the decoder asks for
// more than its budget (see maxImagePixels; an HDR picture, which the decoder holds as
// floats, may take five times its picture), as image data that inflates past what its
// picture needs does. It never throws for want of memory. A 16-bit PNM picture keeps the high
// byte of each of its big-endian samples. Valid files the decoder misreads are handed to it
// as a copy it reads right: a palette PNG whose PLTE is shorter than its indices reach, with
// its first PLTE padded with opaque black; an OS/2 BMP of 1, 4 or 8 bits a pixel, with a
// 40-byte header; a TGA whose colour map starts past entry 0, with the map from entry 0; a
// 16-bit run-length PSD, as 8-bit run-length data of its high bytes. The blocks a JPEG with a
// restart interval may leave unwritten start as zeros.
ImagePixels decodeImageBytes(const unsigned char* bytes, size_t size, int channels, int& width, int& height,
                             int& fileChannels, std::string& problem);

// The file at path read with readImageFile and decoded with decodeImageBytes; problem says
// why nothing came of it.
ImagePixels loadBounded(const char* path, int channels, int& width, int& height, std::string& problem);

// The colour of one decoded pixel of n bytes (1 to 4, as above), each channel over 255 in
// double precision and stored as float; a missing alpha is 1.
glm::vec4 decodedColor(const unsigned char* pixel, int n);

// The file's pixels as RGBA floats 0 to 1, row 0 first (alpha 1 when the path asks for RGB);
// empty for a file refused or undecodable, or when memory runs out. Prints nothing.
std::vector<glm::vec4> loadImagePixels(const char* path);
