// The abstract tag of the named-binary-tag family, and the bounded big-endian readers and
// writers that every kind shares. A buffer is always handed over with its length: no
// reader looks at a byte outside [0, size).
#pragma once
#include <string>
#include <vector>

// Compounds nested deeper than this below the root make a buffer malformed, so that a
// hostile buffer cannot run the recursive parse off the stack.
const int maxTagDepth = 512;

class Tag {
public:
    // A compound owns its children and deletes them through this.
    virtual ~Tag() = default;
    // Reads the tag whose kind byte stands at data[pos] (the kind byte itself is not
    // examined). A tag that does not lie whole within the size bytes of data is not read
    // at all: no trace line, every field as it was, and getEnd gives -1.
    virtual void load(const unsigned char* data, int size, int pos) = 0;
    // Index of the first byte after the tag at pos, or -1 when the tag runs past size.
    virtual int getEnd(const unsigned char* data, int size, int pos) = 0;
    // The payload as serialised, without the header and without any length or count.
    virtual std::vector<char> getPayload() const = 0;
    // The whole tag as serialised: header, length or count, payload. A name, or a string
    // value, holds its length in two bytes: one of more than 65,535 bytes cannot be written,
    // and throws std::length_error naming the tag and the length (nothing is returned).
    virtual std::vector<char> toBytes() const = 0;
    // The name as zero-terminated text, valid until the tag is loaded again or destroyed.
    virtual const char* getName() const = 0;
    // The kind id, 1 to 12.
    virtual int getId() const = 0;
};

// ---- reading (every function checks against size before it reads) ----
// Index of the payload of the tag at pos, or -1 when its header or name runs past size.
int tagPayloadStart(const unsigned char* data, int size, int pos);
// Index just past `width` bytes from q, or -1 when they do not lie within size. Takes
// 64-bit widths so that a huge count times its element width cannot wrap.
int tagSpanEnd(int size, long long q, long long width);
// Extent of a tag whose payload has a fixed width: the index after it, or -1.
int fixedTagEnd(const unsigned char* data, int size, int pos, int width);
// Extent of an array tag (a 4-byte count, then count elements of `width` bytes; a negative
// count holds none): the index after it, or -1.
int arrayTagEnd(const unsigned char* data, int size, int pos, int width);
// The name bytes of a tag whose header lies within the buffer.
std::string tagName(const unsigned char* data, int pos);
// The big-endian number of `width` bytes at q (1 to 8 bytes, already checked).
unsigned long long readBig(const unsigned char* data, int q, int width);
// The IEEE 754 single or double whose big-endian bit pattern stands at q (already checked).
float readFloat(const unsigned char* data, int q);
double readDouble(const unsigned char* data, int q);

// ---- writing ----
// The most a name, or a string value, can hold: its length is written in two bytes.
const size_t maxTagLength = 65535;
// Throws std::length_error when `length`, the bytes of the `what` ("name" or "value") of
// the tag of kind id named `name`, is more than maxTagLength.
void checkTagLength(int id, const std::string& name, const char* what, size_t length);
// A whole tag: the kind id, the 2-byte name length, the name, then prefix (a length or
// count, or nothing) and payload. Throws as checkTagLength for a name too long.
std::vector<char> serialisedTag(int id, const std::string& name, const std::vector<char>& prefix,
                           const std::vector<char>& payload);
// Appends the low `width` bytes of v, most significant first; bigBytes returns them.
void putBig(std::vector<char>& out, unsigned long long v, int width);
std::vector<char> bigBytes(unsigned long long v, int width);
// The IEEE 754 bit pattern of v.
unsigned int floatBits(float v);
unsigned long long doubleBits(double v);

// ---- text ----
// Tag operations that print (a load, a parse, a write) running on this thread, those an
// outer one calls included. Their lines go out without a flush each: the outermost flushes
// standard output once when it ends, by return or by exception. Each such operation keeps
// a TagPrinting alive while it runs, which counts it and flushes.
extern thread_local int tagPrintingDepth;
struct TagPrinting {
    TagPrinting();
    ~TagPrinting() noexcept(false); // a failing flush throws where std::cout is set to
    TagPrinting(const TagPrinting&) = delete;
    TagPrinting& operator=(const TagPrinting&) = delete;
private:
    int unwinding; // exceptions in flight when the operation began
};
// Starts a trace line: "Loading " + what + ": " + name length + name + ": " + name.
void traceLoading(const char* what, const std::string& name);
// v as printf's "%g" renders it.
std::string formatG(double v);
