#pragma once
// Image files: reading and writing the picture formats that surfaces load
// from and save to (textures, pointers, loading screens, screenshots).
//
// Format codes: 0 TGA, 1 BMP (written only), 2 JPEG, 3 JPEG with a second
// JPEG stream holding the alpha plane ("JPG2"), 4 to 9 DDS (read only; the
// codes name the block format a texture file expects). Any other code: 9.
//
// Pixels are exchanged as a GEImage: 32-bit words, alpha in bits 24-31, red
// 16-23, green 8-15, blue 0-7, rows top to bottom. A surface converts them to
// and from its own pixel format.
//
// Open-file rule: a file that is not open is opened for the operation (mode 1
// to read, 2 to write) and closed after it. A file that is already open stays
// open and is left positioned just after the image read or written, so that
// several images can follow one another in one file. Reading an open file
// needs read access, writing write access (memory files allow both), else 9.
// A closed file is written whole to a temporary file beside it that then
// replaces it, so a failed save never leaves half a file.
//
// Everything read is checked: damaged, truncated, oversized or unsupported
// files give kgeImageDamaged with a text from GetLastErrorText, and the image
// passed in is left unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dxt/DXTDecode.h"

class FSFileSpec;

inline constexpr unsigned char kgeImageTGA = 0;
inline constexpr unsigned char kgeImageBMP = 1;
inline constexpr unsigned char kgeImageJPEG = 2;
inline constexpr unsigned char kgeImageJPG2 = 3;
inline constexpr unsigned char kgeImageDDSFirst = 4;
inline constexpr unsigned char kgeImageDDSLast = 9;

// Results beyond those of the file operations.
inline constexpr long kgeImageOutOfMemory = 1;
inline constexpr long kgeImageNotPossible = 9;
inline constexpr long kgeImageDamaged = 21;

// Neither side of an image read may exceed this (and neither may be 0).
inline constexpr uint32_t kgeImageMaxDimension = 16384;

struct GEImage {
    uint32_t width = 0;
    uint32_t height = 0;
    // True when the alpha of the pixels carries information (a 32-bit TGA,
    // a JPG2 file, a DDS file with alpha); writers use it to choose 32-bit
    // TGA and a real alpha plane.
    bool hasAlpha = false;
    std::vector<uint32_t> pixels;

    GEImage() = default;
    GEImage(uint32_t w, uint32_t h, bool alpha) : width(w), height(h), hasAlpha(alpha), pixels(size_t(w) * h, 0) {}
    uint32_t& At(uint32_t x, uint32_t y) { return pixels[size_t(y) * width + x]; }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

constexpr uint32_t GEImagePixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return (alpha & 0xFF) << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

class GEImageFile {
public:
    // Dispatch on the format code. `forceOpaque` makes every alpha read 255.
    static long Load(FSFileSpec& file, unsigned char format, GEImage& image, bool forceOpaque = false);
    static long Save(FSFileSpec& file, unsigned char format, const GEImage& image);
    // Width, height and bits per pixel: TGA its stored depth, JPEG the
    // decoded components x 8, JPG2 always 32, DDS the description's RGB bit
    // count. The outputs are left unchanged on failure.
    static long GetImageFileAttributes(FSFileSpec& file, unsigned char format, unsigned long& width,
                                       unsigned long& height, unsigned long& depth);

    // A block-compressed DDS file's top level, stored bytes unchanged, for a
    // surface in that block format. `blocks` gets exactly the bytes of a level
    // of the file's size; a larger linear size in the file is clamped to that
    // and a file shorter than that is refused.
    static long LoadDDSBlocks(FSFileSpec& file, DXTFormat& format, uint32_t& width, uint32_t& height,
                              std::vector<uint8_t>& blocks);

    // Between images and locked surface memory (rows `pitch` bytes apart).
    // A 32-bit surface holds the words as they are; a 16-bit surface packs
    // red, green, blue and alpha with `pack` and unpacks them with `unpack`.
    using PackFunction = uint16_t (*)(void* context, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    using UnpackFunction = uint32_t (*)(void* context, uint16_t pixel);  // to an ARGB word
    static void CopyToSurface(const GEImage& image, void* bits, long pitch, uint32_t depth, PackFunction pack,
                              void* context);
    static void CopyFromSurface(const void* bits, long pitch, uint32_t depth, UnpackFunction unpack, void* context,
                                GEImage& image);

    // Writes bytes as a file's whole content: a closed file through a
    // temporary file that replaces it, an open one (write access) at its position.
    static long WriteFileWhole(FSFileSpec& file, const std::vector<uint8_t>& bytes);

    // The text of the last failure of this thread ("" after a success).
    static const std::string& GetLastErrorText();
    // Records a failure of a reader built on these ones: kgeImageDamaged.
    static long RefuseDamaged(const std::string& text);

    // The encoders and decoders on bytes in memory. Decoders report in
    // `consumed` how many bytes the image took.
    static long EncodeTGA(const GEImage& image, std::vector<uint8_t>& out);
    static long EncodeBMP(const GEImage& image, std::vector<uint8_t>& out);
    static long EncodeJPEG(const GEImage& image, std::vector<uint8_t>& out);
    // A JPG2 record that will begin at `start` in its file (its offsets count
    // from the start of the file).
    static long EncodeJPG2(const GEImage& image, uint32_t start, std::vector<uint8_t>& out);
    static long DecodeTGA(const uint8_t* data, size_t size, GEImage& image, size_t& consumed);
    static long DecodeJPEG(const uint8_t* data, size_t size, GEImage& image, size_t& consumed);
    // `data` is the whole file and `start` the record's offset in it.
    static long DecodeJPG2(const uint8_t* data, size_t size, size_t start, GEImage& image, size_t& consumed);
    // The same on the record's own bytes, which begin at byte `start` of their file.
    static long DecodeJPG2Record(const uint8_t* record, size_t size, uint64_t start, GEImage& image,
                                 size_t& consumed);
    static long DecodeDDS(const uint8_t* data, size_t size, GEImage& image, size_t& consumed);
};
