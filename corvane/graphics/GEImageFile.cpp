/*
 * Turns images into TGA, BMP, JPEG and JPG2 bytes and back, and reads DDS, between an in-memory
 * image of 32-bit pixels and a file that may be closed, open or held in memory. Loading runs
 * ReadRest, one decoder on the bytes it found, then FinishRead, which closes the file or leaves it
 * just after the image; saving encodes into a byte vector before the file is touched by a write.
 * Results are codes with 0 for success, and the matching text sits in a per-thread string. The
 * decoders report how many bytes they used, which is what lets several images follow one another
 * in one file.
 */
#include "corvane/graphics/GEImageFile.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "platform/dxt/DDSFile.h"
#include "platform/paths/PFPath.h"

namespace {

// One text per thread, so a load failing on one thread does not overwrite the message another
// thread is about to read.
thread_local std::string tLastError;

// Records the text and hands the code straight back, so a failing path can do both in one return
// statement.
long Fail(long code, const std::string& text)
{
    tLastError = text;
    return code;
}

long Damaged(const std::string& text) { return Fail(kgeImageDamaged, text); }

long Succeed()
{
    tLastError.clear();
    return 0;
}

// Assembles the value byte by byte, lowest first, so neither the alignment of p nor the byte order
// of the machine matters: bytes 34 12 (hex) give 0x1234. The caller must have checked that the
// bytes exist.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites four bytes already in a buffer, lowest first, where Put32 appends; EncodeJPG2 uses it
// to fill in offsets it learns only after encoding.
void Set32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Takes 64-bit values so that no caller's size is narrowed before the test. Decoders call it
// before allocating, which keeps later width times height products bounded.
bool SizeInRange(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kgeImageMaxDimension && height <= kgeImageMaxDimension;
}

std::string SizeText(uint64_t width, uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The encoders index pixels by width and height, so a pixel vector of any other length is refused
// here. One factor is widened first so that the product is not formed in 32 bits.
bool ValidImage(const GEImage& image)
{
    return image.width > 0 && image.height > 0 && image.pixels.size() == size_t(image.width) * image.height;
}

// ---------------------------------------------------------------------------
// Files: the open-file rule.

bool IsMemoryFile(const FSFileSpec& file) { return dynamic_cast<const FSMemoryFile*>(&file) != nullptr; }

// The bytes from the file's position to its end, opening a closed file. On
// success `start` is the position they came from and `opened` says whether
// this call opened the file (the caller closes it).
// The rest of a file: its own bytes for a memory file, else a copy.
struct RestOfFile {
    // Filled when the bytes had to be read from the file; for a memory file with data it stays
    // empty and data points into the file itself.
    std::vector<uint8_t> owned;
    // Borrowed, either from owned or from the memory file, so decoding has to finish before the
    // file is closed or changed.
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// A file that is already open must have access 1 unless it is a memory file, and its position is
// taken as the start of the image. With a length of 100 and a position of 40, the result is the 60
// bytes from 40 on and start is 40.
long ReadRest(FSFileSpec& file, RestOfFile& rest, int32_t& start, bool& opened)
{
    std::vector<uint8_t>& bytes = rest.owned;
    opened = false;
    start = 0;
    if (!file.GetIsOpen()) {
        const long r = file.Open(1);
        if (r != 0) return Fail(r, "the image file could not be opened");
        opened = true;
    } else if (!IsMemoryFile(file) && file.GetFileAccess() != 1) {
        return Fail(kgeImageNotPossible, "the image file is not open for reading");
    }
    // From here on a failure must undo an Open made by this call, because the caller returns at
    // once on an error and does not close the file itself.
    auto fail = [&](long code, const char* text) {
        if (opened) file.Close();
        opened = false;
        return Fail(code, text);
    };
    uint32_t length = 0;
    long r = file.GetLength(length);
    if (r != 0) return fail(r, "the length of the image file could not be taken");
    r = file.GetPosition(start);
    if (r != 0) return fail(r, "the position in the image file could not be taken");
    // Without this test the subtraction below would wrap to a huge size. A position exactly at the
    // end passes and yields zero bytes, which the decoders then refuse.
    if (start < 0 || uint32_t(start) > length) return fail(kgeImageDamaged, "the image file position is beyond its end");
    const size_t left = length - uint32_t(start);
    if (const auto* memory = dynamic_cast<const FSMemoryFile*>(&file); memory != nullptr && memory->GetData() != nullptr) {
        rest.data = reinterpret_cast<const uint8_t*>(memory->GetData()) + start;
        rest.size = left;
        return 0;
    }
    try {
        bytes.resize(left);
    } catch (const std::bad_alloc&) {
        return fail(kgeImageOutOfMemory, "out of memory reading the image file");
    }
    unsigned long got = 0;
    if (left > 0) {
        r = file.Read(bytes.data(), left, got);
        // Result 18 is let through like 0; the count that arrived then decides how much data there
        // is.
        if (r != 0 && r != 18) return fail(r, "the image file could not be read");
    }
    // Shrinks the buffer to what was really read, so a short read reaches the decoder as a short
    // file and not as trailing zeros.
    bytes.resize(got);
    rest.data = bytes.data();
    rest.size = bytes.size();
    return 0;
}

// Leaves an open file just after the image (or closes a file opened here).
long FinishRead(FSFileSpec& file, bool opened, int32_t start, size_t consumed)
{
    if (opened) {
        file.Close();
        return 0;
    }
    // The decoder counts from the first byte it was given, so the start is added back: an image
    // begun at 100 that used 250 bytes leaves the file at 350, ready for the next one.
    const long r = file.SetPosition(int32_t(uint32_t(start) + consumed), 0, false);
    return r != 0 ? Fail(r, "the image file could not be positioned after the image") : 0;
}

// Joins volume, directory and file name as they are, adding no separators. An empty result means
// the path could not be converted, and WriteWhole tests for that.
std::string NativePath(const FSFileSpec& file)
{
    UWideString path = file.GetVolume();
    path += file.GetDirectory();
    path += file.GetFile();
    std::string native;
    if (!PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native)) return std::string();
    return native;
}

// Writes a closed file whole: a temporary file beside it, then a rename.
long WriteWhole(FSFileSpec& file, const std::vector<uint8_t>& bytes)
{
    const std::string target = NativePath(file);
    if (target.empty()) return Fail(14, "the image file's path cannot be used");
    // The temporary file shares the target's directory and therefore its file system, which rename
    // needs. mkstemp replaces the six X characters in place, so the string afterwards holds the
    // real name.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return Fail(1, "a temporary file beside the image file could not be made");
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal before any byte went out is simply repeated; a partial
        // write is continued from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // mkstemp creates the file readable and writable by its owner alone, and the rename would
    // carry that mode over to the target.
    if (ok) fchmod(fd, 0644);
    // Some write errors show up only at close, so its result counts too. The rename comes last, so
    // a failure up to here leaves an existing target as it was.
    if (close(fd) != 0) ok = false;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(temporary.c_str());
        return Fail(1, "the image file could not be written");
    }
    // Done after the rename, when the new file is in place under the target's name.
    PFPath::Invalidate(target);
    return Succeed();
}

// Writes at the position of an open file (after moving to its end when
// `append`); the file stays open after the bytes.
long WriteOpen(FSFileSpec& file, const std::vector<uint8_t>& bytes, bool append)
{
    // An open file needs at least one of the access bits in mask 6; memory files are exempt from
    // the test.
    if (!IsMemoryFile(file) && (file.GetFileAccess() & 6) == 0)
        return Fail(kgeImageNotPossible, "the image file is not open for writing");
    if (append) {
        const long r = file.SetPosition(0, 1, false);
        if (r != 0) return Fail(r, "the end of the image file could not be reached");
    }
    unsigned long written = 0;
    const long r = file.Write(bytes.data(), bytes.size(), written);
    // A short write without an error code is also a failure, reported as 1. Bytes already written
    // are not taken back.
    if (r != 0 || written != bytes.size()) return Fail(r != 0 ? r : 1, "the image file could not be written");
    return Succeed();
}

// ---------------------------------------------------------------------------
// TGA

constexpr size_t kTGAHeader = 18;

struct TGAHeader {
    uint32_t idLength, colourMapType, imageType, colourMapLength, colourMapDepth;
    uint32_t width, height, bitsPerPixel, descriptor;
};

TGAHeader ParseTGAHeader(const uint8_t* p)
{
    // The 16-bit fields start at odd places in the 18-byte header, so they are read through Get16
    // and the structure is never laid over the bytes. The caller has checked that 18 bytes are
    // present.
    return TGAHeader{p[0], p[1], p[2], Get16(p + 5), p[7], Get16(p + 12), Get16(p + 14), p[16], p[17]};
}

// ---------------------------------------------------------------------------
// JPEG through libjpeg with an error manager that returns to the caller.

struct ReturningErrorManager {
    // Must stay the first member: libjpeg knows only a pointer to base, and the callbacks cast
    // that pointer back to the whole structure.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
    int warnings;
};

// libjpeg requires that its error exit does not return. The message is formatted first, while the
// library object still holds its parameters, and the jump then lands in the setjmp of the encoder
// or decoder that made the call.
extern "C" void ReturnOnError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ReturningErrorManager*>(info->err);
    manager->base.format_message(info, manager->text);
    std::longjmp(manager->jump, 1);
}

extern "C" void CountWarnings(j_common_ptr info, int level)
{
    // Level -1 is a warning about damaged data (a stream cut short, a bad
    // marker): the decoder would carry on with made-up pixels.
    auto* manager = reinterpret_cast<ReturningErrorManager*>(info->err);
    // Keeps the text of the first warning, usually the cause of those after it, and counts the
    // rest. Trace messages, with levels of 0 and up, are dropped.
    if (level < 0) {
        if (manager->warnings++ == 0) manager->base.format_message(info, manager->text);
    }
}

// The decoded stream: RGB rows top to bottom. The pixel buffer is malloc'd.
struct DecodedJPEG {
    uint32_t width;
    uint32_t height;
    // Owned by whoever receives the structure and released with free; it stays null after a
    // header-only decode.
    uint8_t* rgb;
    size_t consumed;
};

// Plain C-style code between setjmp and longjmp: nothing here has a destructor.
bool DecodeJPEGStream(const uint8_t* data, size_t size, bool headerOnly, DecodedJPEG* out, char* error)
{
    jpeg_decompress_struct info;
    ReturningErrorManager manager;
    // Assigned after setjmp and read after a longjmp, so it must be volatile; otherwise its value
    // in the error branch would be indeterminate. Null until the allocation, which free accepts.
    uint8_t* volatile pixels = nullptr;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = ReturnOnError;
    manager.base.emit_message = CountWarnings;
    manager.warnings = 0;
    manager.text[0] = 0;
    if (setjmp(manager.jump) != 0) {
        std::snprintf(error, JMSG_LENGTH_MAX + 32, "damaged JPEG stream: %s", manager.text);
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    if (size == 0 || size > 0xFFFFFFFFu) {
        std::snprintf(error, JMSG_LENGTH_MAX, "empty or oversized JPEG stream");
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!SizeInRange(info.image_width, info.image_height)) {
        std::snprintf(error, JMSG_LENGTH_MAX, "JPEG image size %u x %u out of range", info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Every 8 x 8 block of the fullest component costs at least one bit of a
    // Huffman-coded stream (its DC code, which no run skips), so no stream
    // holds more than 8 such blocks per byte; arithmetic-coded streams are
    // held to the same bound. A size beyond it is refused before the decoder
    // allocates for it.
    if (uint64_t((info.image_width + 7) / 8) * ((info.image_height + 7) / 8) > uint64_t(size) * 8) {
        std::snprintf(error, JMSG_LENGTH_MAX, "JPEG image size %u x %u is more than its %zu bytes can hold",
                      info.image_width, info.image_height, size);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Has to be set before decompression starts, because that is when the colour conversion is
    // chosen. Greyscale streams then also come out as three bytes per pixel, the layout the row
    // size below counts on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        std::snprintf(error, JMSG_LENGTH_MAX, "JPEG stream does not decode into 3 components");
        jpeg_destroy_decompress(&info);
        return false;
    }
    out->width = info.output_width;
    out->height = info.output_height;
    out->rgb = nullptr;
    out->consumed = 0;
    // Returns only after decompression has started, since that is what settles the output size and
    // component count. No pixel memory exists yet, so there is nothing for the caller to free.
    if (headerOnly) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    const size_t row = size_t(info.output_width) * 3;
    pixels = static_cast<uint8_t*>(std::malloc(row * info.output_height));
    if (pixels == nullptr) {
        std::snprintf(error, JMSG_LENGTH_MAX, "out of memory decoding a JPEG stream");
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = pixels + row * info.output_scanline;
        // Leaving the loop early does not pass for success: jpeg_finish_decompress raises an error
        // when rows are missing, and that jumps back to the setjmp branch.
        if (jpeg_read_scanlines(&info, &line, 1) != 1) break;
    }
    jpeg_finish_decompress(&info);
    // Finishing reads up to the end marker, so what remains in the buffer lies behind the stream.
    // It must be read before the destroy call, which releases the source manager.
    const size_t left = info.src->bytes_in_buffer;
    jpeg_destroy_decompress(&info);
    // A stream cut short makes libjpeg supply an end marker of its own and only warn. Refusing on
    // any warning keeps such filled-in pixels, and a byte count taken from that substitute buffer,
    // from reaching the caller.
    if (manager.warnings > 0) {
        std::snprintf(error, JMSG_LENGTH_MAX + 32, "damaged JPEG stream: %s", manager.text);
        std::free(pixels);
        return false;
    }
    out->rgb = pixels;
    out->consumed = size - left;
    return true;
}

// Encodes RGB rows (top to bottom) into a malloc'd stream at quality 80.
bool EncodeJPEGStream(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t** stream, unsigned long* size,
                      char* error)
{
    jpeg_compress_struct info;
    ReturningErrorManager manager;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = ReturnOnError;
    manager.text[0] = 0;
    *stream = nullptr;
    *size = 0;
    if (setjmp(manager.jump) != 0) {
        std::snprintf(error, JMSG_LENGTH_MAX + 32, "JPEG encoding failed: %s", manager.text);
        jpeg_destroy_compress(&info);
        std::free(*stream);
        *stream = nullptr;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, stream, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t row = size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = const_cast<uint8_t*>(rgb) + row * info.next_scanline;
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// One plane of an image as RGB bytes: the colours, or the alpha three times.
long ImageToRGB(const GEImage& image, bool alphaPlane, std::vector<uint8_t>& rgb)
{
    // Widens each 32-bit pixel to three separate bytes, so an image of 100 by 50 needs 15000.
    // Running out of memory becomes an error code here instead of an exception passing through
    // Save.
    try {
        rgb.resize(image.pixels.size() * 3);
    } catch (const std::bad_alloc&) {
        return Fail(kgeImageOutOfMemory, "out of memory encoding a JPEG stream");
    }
    uint8_t* out = rgb.data();
    for (const uint32_t p : image.pixels) {
        if (alphaPlane) {
            // An image without alpha is written as fully opaque, whatever its top bytes hold.
            const uint8_t a = image.hasAlpha ? uint8_t(p >> 24) : 255;
            *out++ = a;
            *out++ = a;
            *out++ = a;
        } else {
            *out++ = uint8_t(p >> 16);
            *out++ = uint8_t(p >> 8);
            *out++ = uint8_t(p);
        }
    }
    return 0;
}

// Appends to out without clearing it, which EncodeJPG2 relies on to place the colour and alpha
// streams one behind the other. The stream is malloc'd, so both the normal path and the failed
// insert release it with free.
long EncodePlane(const GEImage& image, bool alphaPlane, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rgb;
    const long r = ImageToRGB(image, alphaPlane, rgb);
    if (r != 0) return r;
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    char error[JMSG_LENGTH_MAX + 32];
    if (!EncodeJPEGStream(rgb.data(), image.width, image.height, &stream, &size, error)) return Fail(1, error);
    try {
        out.insert(out.end(), stream, stream + size);
    } catch (const std::bad_alloc&) {
        std::free(stream);
        return Fail(kgeImageOutOfMemory, "out of memory encoding a JPEG stream");
    }
    std::free(stream);
    return 0;
}

long DecodePlane(const uint8_t* data, size_t size, bool headerOnly, DecodedJPEG& decoded)
{
    // Sized for the longest libjpeg message plus the prefix that DecodeJPEGStream puts before it;
    // the two sizes must change together.
    char error[JMSG_LENGTH_MAX + 32];
    if (!DecodeJPEGStream(data, size, headerOnly, &decoded, error)) return Damaged(error);
    return 0;
}

// ---------------------------------------------------------------------------
// DDS through the DXT layer, reading from memory.

struct ByteReader {
    const uint8_t* data;
    size_t size;
    // Stays between 0 and size. After a successful read it is also the number of bytes the image
    // took, which the callers pass on as consumed.
    size_t position;

    // Static so that it can be passed as a plain function pointer, with the reader as its context.
    // Near the end it returns fewer bytes than asked, and 0 at the end: with 10 bytes left, a
    // request for 16 returns 10.
    static long Read(void* context, void* buffer, unsigned long count)
    {
        auto* self = static_cast<ByteReader*>(context);
        const size_t left = self->size - self->position;
        const size_t n = count < left ? count : left;
        if (n > 0) std::memcpy(buffer, self->data + self->position, n);
        self->position += n;
        return long(n);
    }
};

// Keeps lack of memory apart from bad data, so a caller does not take a sound file for a damaged
// one.
long DDSFailure(DDSStatus s)
{
    if (s == DDSStatus::kOutOfMemory) return Fail(kgeImageOutOfMemory, DDSStatusText(s));
    return Damaged(std::string("DDS file refused: ") + DDSStatusText(s));
}

bool IsDDS(unsigned char format) { return format >= kgeImageDDSFirst && format <= kgeImageDDSLast; }

} // namespace

// ---------------------------------------------------------------------------

const std::string& GEImageFile::GetLastErrorText() { return tLastError; }

long GEImageFile::RefuseDamaged(const std::string& text) { return Damaged(text); }

// A closed file is replaced as a whole through a temporary file; an open one is written at its
// current position and stays open, and whatever follows the bytes there is kept.
long GEImageFile::WriteFileWhole(FSFileSpec& file, const std::vector<uint8_t>& bytes)
{
    if (!file.GetIsOpen()) return WriteWhole(file, bytes);
    return WriteOpen(file, bytes, false);
}

// Any depth other than 32 is handled as two bytes per pixel through pack, which receives red,
// green, blue and alpha: 0x80FF4020 is passed as 255, 64, 32 and 128. The pitch is signed, so rows
// may also run towards lower addresses if bits points at the top row. memcpy is used because a row
// need not be aligned.
void GEImageFile::CopyToSurface(const GEImage& image, void* bits, long pitch, uint32_t depth, PackFunction pack,
                                void* context)
{
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * pitch;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            if (depth == 32) {
                std::memcpy(row + 4 * size_t(x), &p, 4);
            } else {
                const uint16_t packed = pack(context, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
                std::memcpy(row + 2 * size_t(x), &packed, 2);
            }
        }
    }
}

// The image must already have its size, as the loops take their limits from it; the surface has to
// be at least that large. Pixels are replaced, while the hasAlpha flag stays as the caller set it.
void GEImageFile::CopyFromSurface(const void* bits, long pitch, uint32_t depth, UnpackFunction unpack,
                                  void* context, GEImage& image)
{
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * pitch;
        for (uint32_t x = 0; x < image.width; ++x) {
            if (depth == 32) {
                std::memcpy(&image.At(x, y), row + 4 * size_t(x), 4);
            } else {
                uint16_t packed = 0;
                std::memcpy(&packed, row + 2 * size_t(x), 2);
                image.At(x, y) = unpack(context, packed);
            }
        }
    }
}

long GEImageFile::EncodeTGA(const GEImage& image, std::vector<uint8_t>& out)
{
    // TGA stores its dimensions in 16 bits, so larger ones are refused before they could be cut
    // down in the header.
    if (!ValidImage(image) || image.width > 0xFFFF || image.height > 0xFFFF)
        return Fail(kgeImageNotPossible, "the image cannot be stored as TGA");
    const uint32_t bytes = image.hasAlpha ? 4 : 3;
    out.clear();
    out.reserve(kTGAHeader + image.pixels.size() * bytes);
    // Type 2 is uncompressed true colour, and a descriptor of 0 puts the first pixel at the bottom
    // left. Sizes go lowest byte first: a width of 300 becomes 44 and 1.
    const uint8_t header[kTGAHeader] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        uint8_t(image.width), uint8_t(image.width >> 8),
                                        uint8_t(image.height), uint8_t(image.height >> 8),
                                        uint8_t(bytes * 8), 0};
    out.insert(out.end(), header, header + kTGAHeader);
    // Bottom row first, to agree with the descriptor. The test lowers y after comparing, so the
    // body sees height - 1 down to 0 and the unsigned counter is not used after it wraps.
    for (uint32_t y = image.height; y-- > 0;)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
            if (bytes == 4) out.push_back(uint8_t(p >> 24));
        }
    return Succeed();
}

// Refuses anything but 24 or 32-bit true colour before looking at pixels. Both storage kinds end
// up as one run of pixels in file order, which a single loop then places by the origin bits. The
// outputs are set at the very end, so a failure leaves them alone.
long GEImageFile::DecodeTGA(const uint8_t* data, size_t size, GEImage& image, size_t& consumed)
{
    if (size < kTGAHeader) return Damaged("TGA file shorter than its header");
    const TGAHeader h = ParseTGAHeader(data);
    if (h.imageType != 2 && h.imageType != 10)
        return Damaged("TGA image type " + std::to_string(h.imageType) + " is not uncompressed or run-length true colour");
    if (h.bitsPerPixel != 24 && h.bitsPerPixel != 32)
        return Damaged("TGA depth " + std::to_string(h.bitsPerPixel) + " is not 24 or 32 bits");
    if (!SizeInRange(h.width, h.height)) return Damaged("TGA image size " + SizeText(h.width, h.height) + " out of range");
    // A colour map in a true-colour file is skipped.
    const size_t mapBytes = h.colourMapType == 1 ? size_t(h.colourMapLength) * ((h.colourMapDepth + 7) / 8) : 0;
    // The identification field and the colour map lie between header and pixels. With 10
    // identification bytes and a map of 256 entries of 24 bits, the pixels start at 18 + 10 + 768
    // = 796.
    size_t at = kTGAHeader + h.idLength + mapBytes;
    if (at > size) return Damaged("TGA file shorter than its header fields");
    const uint32_t bpp = h.bitsPerPixel / 8;
    const size_t count = size_t(h.width) * h.height;

    // The stored pixels in file order, unpacked from runs when compressed.
    std::vector<uint8_t> stored;
    const uint8_t* source = data + at;
    if (h.imageType == 2) {
        // Subtracting is valid because at was just found to be no larger than size; the pixel data
        // may end exactly at the end of the file.
        if (size - at < count * bpp) return Damaged("TGA file shorter than its pixels");
        at += count * bpp;
    } else {
        try {
            stored.resize(count * bpp);
        } catch (const std::bad_alloc&) {
            return Fail(kgeImageOutOfMemory, "out of memory reading a TGA file");
        }
        size_t filled = 0;
        while (filled < count) {
            if (at >= size) return Damaged("TGA run-length data cut short");
            const uint8_t packet = data[at++];
            const size_t run = (packet & 0x7F) + 1u;
            // The low seven bits hold the run length less one. Runs may cross row ends, since
            // filled counts through the whole image, but they may not pass its last pixel, as that
            // would write outside stored.
            if (run > count - filled) return Damaged("TGA run-length packet runs past the image");
            // With 3 bytes per pixel, packet 0x83 repeats one stored pixel 4 times and needs 3
            // bytes, while 0x03 is followed by 4 literal pixels and needs 12.
            const size_t need = (packet & 0x80) ? bpp : run * bpp;
            if (size - at < need) return Damaged("TGA run-length data cut short");
            if (packet & 0x80) {
                for (size_t i = 0; i < run; ++i) std::memcpy(&stored[(filled + i) * bpp], data + at, bpp);
            } else {
                std::memcpy(&stored[filled * bpp], data + at, need);
            }
            at += need;
            filled += run;
        }
        source = stored.data();
    }

    GEImage result;
    try {
        result = GEImage(h.width, h.height, bpp == 4);
    } catch (const std::bad_alloc&) {
        return Fail(kgeImageOutOfMemory, "out of memory reading a TGA file");
    }
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    const bool topToBottom = (h.descriptor & 0x20) != 0;
    for (uint32_t row = 0; row < h.height; ++row) {
        // The descriptor names the corner where the file starts. Without the top bit, row 0 of a
        // 100-row image goes to y = 99; the right-to-left bit mirrors columns in the same way.
        const uint32_t y = topToBottom ? row : h.height - 1 - row;
        for (uint32_t column = 0; column < h.width; ++column) {
            const uint32_t x = rightToLeft ? h.width - 1 - column : column;
            const uint8_t* p = source + (size_t(row) * h.width + column) * bpp;
            // File order is blue, green, red and then alpha, so the first and third bytes change
            // places. A 24-bit file has no alpha byte and gets 255.
            result.At(x, y) = GEImagePixel(p[2], p[1], p[0], bpp == 4 ? p[3] : 255);
        }
    }
    image = std::move(result);
    consumed = at;
    return Succeed();
}

long GEImageFile::EncodeBMP(const GEImage& image, std::vector<uint8_t>& out)
{
    if (!ValidImage(image)) return Fail(kgeImageNotPossible, "the image cannot be stored as BMP");
    // 3 bytes per pixel, rows padded to a multiple of 4 bytes.
    const size_t rowSize = size_t(image.width) * 3 + image.width % 4;
    // Computed in 64 bits so that the limit test sees the true size. The 54 header bytes and two
    // closing zero bytes are counted: 5 by 2 pixels give rows of 15 + 1 = 16 bytes and a file of
    // 88.
    const uint64_t fileSize = 54 + uint64_t(image.height) * rowSize + 2;
    if (fileSize > 0xFFFFFFFFu) return Fail(kgeImageNotPossible, "the image is too large for a BMP file");
    out.clear();
    out.reserve(size_t(fileSize));
    Put16(out, 0x4D42);
    Put32(out, uint32_t(fileSize));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, image.width);
    // A positive height in a BMP means that rows are stored bottom to top, which is why the pixel
    // loop counts y down.
    Put32(out, image.height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 2834);
    Put32(out, 2834);
    Put32(out, 0);
    Put32(out, 0);
    for (uint32_t y = image.height; y-- > 0;) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
        }
        // Width modulo 4 is exactly the padding needed, because three bytes per pixel plus one
        // more per pixel is a multiple of 4. A width of 6 gives 18 + 2 = 20.
        out.insert(out.end(), image.width % 4, 0);
    }
    out.push_back(0);
    out.push_back(0);
    return Succeed();
}

long GEImageFile::EncodeJPEG(const GEImage& image, std::vector<uint8_t>& out)
{
    if (!ValidImage(image)) return Fail(kgeImageNotPossible, "the image cannot be stored as JPEG");
    out.clear();
    const long r = EncodePlane(image, false, out);
    return r != 0 ? r : Succeed();
}

// The record is two end offsets, the colour stream and the alpha stream. With start 100, 500
// colour bytes and 200 alpha bytes, the offsets are 608 and 808. They are counted from the start
// of the file, so start must be the place where the record is really written.
long GEImageFile::EncodeJPG2(const GEImage& image, uint32_t start, std::vector<uint8_t>& out)
{
    if (!ValidImage(image)) return Fail(kgeImageNotPossible, "the image cannot be stored as JPG2");
    // Reserves the offsets first, so that out.size() already includes them when the ends of the
    // streams are computed.
    out.assign(8, 0);
    long r = EncodePlane(image, false, out);
    if (r != 0) return r;
    const uint64_t colourEnd = uint64_t(start) + out.size();
    r = EncodePlane(image, true, out);
    if (r != 0) return r;
    const uint64_t alphaEnd = uint64_t(start) + out.size();
    if (alphaEnd > 0x7FFFFFFF) return Fail(kgeImageNotPossible, "the JPG2 record would end beyond 2 GB");
    Set32(out.data(), uint32_t(colourEnd));
    Set32(out.data() + 4, uint32_t(alphaEnd));
    return Succeed();
}

// The result is opaque and marked as having no alpha; DecodeJPG2Record adds the alpha afterwards.
// The decoded rows are malloc'd, so they are freed by hand even when the image cannot be
// allocated.
long GEImageFile::DecodeJPEG(const uint8_t* data, size_t size, GEImage& image, size_t& consumed)
{
    DecodedJPEG decoded{};
    const long r = DecodePlane(data, size, false, decoded);
    if (r != 0) return r;
    GEImage result;
    try {
        result = GEImage(decoded.width, decoded.height, false);
    } catch (const std::bad_alloc&) {
        std::free(decoded.rgb);
        return Fail(kgeImageOutOfMemory, "out of memory reading a JPEG file");
    }
    const uint8_t* p = decoded.rgb;
    for (uint32_t& pixel : result.pixels) {
        pixel = GEImagePixel(p[0], p[1], p[2], 255);
        p += 3;
    }
    std::free(decoded.rgb);
    image = std::move(result);
    consumed = decoded.consumed;
    return Succeed();
}

// For callers holding the file from its first byte. Here consumed counts from the record's start,
// not from the start of data.
long GEImageFile::DecodeJPG2(const uint8_t* data, size_t size, size_t start, GEImage& image, size_t& consumed)
{
    if (start > size) return Damaged("JPG2 record shorter than its offsets");
    return DecodeJPG2Record(data + start, size - start, start, image, consumed);
}

long GEImageFile::DecodeJPG2Record(const uint8_t* record, size_t size, uint64_t start, GEImage& image,
                                   size_t& consumed)
{
    if (size < 8) return Damaged("JPG2 record shorter than its offsets");
    // The offsets count from the start of the file, whose byte `start` the record begins at.
    const uint64_t colourEnd = Get32(record);
    const uint64_t alphaEnd = Get32(record + 4);
    // The order of the tests matters: once alphaEnd is known to be at least start, the subtraction
    // cannot wrap. An empty stream gets through here and is refused by the JPEG decoder for its
    // zero size.
    if (colourEnd < start + 8 || alphaEnd < colourEnd || alphaEnd - start > size)
        return Damaged("JPG2 stream offsets lie outside the file");
    // Turns file offsets into offsets within the record. With start 1000 and stored ends 1508 and
    // 1708, colour occupies bytes 8 to 507 and alpha bytes 508 to 707.
    const size_t colourStop = size_t(colourEnd - start), alphaStop = size_t(alphaEnd - start);
    GEImage colour;
    size_t used = 0;
    long r = DecodeJPEG(record + 8, colourStop - 8, colour, used);
    if (r != 0) return r;
    DecodedJPEG alpha{};
    r = DecodePlane(record + colourStop, alphaStop - colourStop, false, alpha);
    if (r != 0) return r;
    // The loop below walks both planes in step by the colour plane's pixel count, so a smaller
    // alpha plane would be read past its end.
    if (alpha.width != colour.width || alpha.height != colour.height) {
        std::free(alpha.rgb);
        return Damaged("JPG2 alpha plane and colour differ in size");
    }
    const uint8_t* a = alpha.rgb;
    for (uint32_t& pixel : colour.pixels) {
        // The alpha plane was decoded as RGB, so the first of its three bytes is taken as alpha.
        // It replaces the 255 that DecodeJPEG put in the top byte.
        pixel = (pixel & 0x00FFFFFF) | uint32_t(a[0]) << 24;
        a += 3;
    }
    std::free(alpha.rgb);
    colour.hasAlpha = true;
    image = std::move(colour);
    consumed = alphaStop;
    return Succeed();
}

// The DXT layer pulls its input through ByteReader and delivers rows of 3 or 4 bytes per pixel
// with red first, so unlike TGA no channels are swapped here.
long GEImageFile::DecodeDDS(const uint8_t* data, size_t size, GEImage& image, size_t& consumed)
{
    ByteReader reader{data, size, 0};
    DDSImage decoded;
    const DDSStatus s = DDSDecompress(&ByteReader::Read, &reader, decoded);
    if (s != DDSStatus::kOK) return DDSFailure(s);
    GEImage result;
    try {
        result = GEImage(decoded.width, decoded.height, decoded.bytesPerPixel == 4);
    } catch (const std::bad_alloc&) {
        return Fail(kgeImageOutOfMemory, "out of memory reading a DDS file");
    }
    const uint8_t* p = decoded.pixels.data();
    for (uint32_t& pixel : result.pixels) {
        pixel = GEImagePixel(p[0], p[1], p[2], decoded.bytesPerPixel == 4 ? p[3] : 255);
        p += decoded.bytesPerPixel;
    }
    image = std::move(result);
    consumed = reader.position;
    return Succeed();
}

// ---------------------------------------------------------------------------

long GEImageFile::Load(FSFileSpec& file, unsigned char format, GEImage& image, bool forceOpaque)
{
    if (format == kgeImageBMP) return Fail(kgeImageNotPossible, "BMP files are written only");
    if (format > kgeImageDDSLast) return Fail(kgeImageNotPossible, "unknown image format code");
    RestOfFile rest;
    int32_t start = 0;
    bool opened = false;
    long r = ReadRest(file, rest, start, opened);
    if (r != 0) return r;
    GEImage result;
    size_t consumed = 0;
    switch (format) {
    case kgeImageTGA: r = DecodeTGA(rest.data, rest.size, result, consumed); break;
    case kgeImageJPEG: r = DecodeJPEG(rest.data, rest.size, result, consumed); break;
    case kgeImageJPG2: r = DecodeJPG2Record(rest.data, rest.size, uint64_t(start), result, consumed); break;
    default: r = DecodeDDS(rest.data, rest.size, result, consumed); break;
    }
    if (r != 0) {
        // Copied before the file is touched again, so that the decoder's message is the one
        // reported, whatever happens while the file is closed or moved. An open file goes back to
        // where the image began.
        const std::string text = tLastError;
        if (opened) file.Close();
        else file.SetPosition(start, 0, false);
        return Fail(r, text);
    }
    // Must come after decoding, because a memory file's bytes are used in place and closing the
    // file would end that.
    r = FinishRead(file, opened, start, consumed);
    if (r != 0) return r;
    if (forceOpaque)
        for (uint32_t& p : result.pixels) p |= 0xFF000000u;
    image = std::move(result);
    return Succeed();
}

// Hands out the top level's blocks still compressed, without unpacking them to pixels as DecodeDDS
// does. File handling matches Load: the position ends after the bytes read on success and returns
// to the start on failure. The four outputs are written only once everything has succeeded.
long GEImageFile::LoadDDSBlocks(FSFileSpec& file, DXTFormat& format, uint32_t& width, uint32_t& height,
                                std::vector<uint8_t>& blocks)
{
    RestOfFile rest;
    int32_t start = 0;
    bool opened = false;
    long r = ReadRest(file, rest, start, opened);
    if (r != 0) return r;
    ByteReader reader{rest.data, rest.size, 0};
    DDSHeader header;
    std::vector<uint8_t> read;
    const DDSStatus s = DDSReadTopLevelBlocks(&ByteReader::Read, &reader, header, read);
    if (s != DDSStatus::kOK) {
        r = DDSFailure(s);
        const std::string text = tLastError;
        if (opened) file.Close();
        else file.SetPosition(start, 0, false);
        return Fail(r, text);
    }
    r = FinishRead(file, opened, start, reader.position);
    if (r != 0) return r;
    format = *header.GetBlockFormat();
    width = header.width;
    height = header.height;
    blocks = std::move(read);
    return Succeed();
}

// Encodes completely before writing, so an image that cannot be encoded leaves the file's content
// unchanged. A closed file is replaced whole; an open one gets the bytes at its end or at its
// position, depending on the format.
long GEImageFile::Save(FSFileSpec& file, unsigned char format, const GEImage& image)
{
    if (IsDDS(format)) return Succeed();  // DDS files are read only: nothing is written
    if (format > kgeImageDDSLast) return Fail(kgeImageNotPossible, "unknown image format code");
    const bool open = file.GetIsOpen();
    std::vector<uint8_t> bytes;
    long r = 0;
    switch (format) {
    case kgeImageTGA: r = EncodeTGA(image, bytes); break;
    case kgeImageBMP: r = EncodeBMP(image, bytes); break;
    case kgeImageJPEG: r = EncodeJPEG(image, bytes); break;
    default: {
        // A JPG2 record goes at the end of an open file; its offsets count
        // from the start of the file.
        uint32_t start = 0;
        if (open) {
            if (!IsMemoryFile(file) && (file.GetFileAccess() & 6) == 0)
                return Fail(kgeImageNotPossible, "the image file is not open for writing");
            uint32_t length = 0;
            r = file.GetLength(length);
            if (r != 0) return Fail(r, "the length of the image file could not be taken");
            // Must equal the place WriteOpen writes to, which holds because JPG2 is appended. For
            // a closed file it stays 0, as the record then becomes the whole file.
            start = length;
        }
        r = EncodeJPG2(image, start, bytes);
        break;
    }
    }
    if (r != 0) return r;
    if (!open) return WriteWhole(file, bytes);
    // Asks for access of exactly 2 from an ordinary open file, which is narrower than the bit test
    // in WriteOpen that the JPEG formats go through.
    if ((format == kgeImageTGA || format == kgeImageBMP) && !IsMemoryFile(file) && file.GetFileAccess() != 2)
        return Fail(kgeImageNotPossible, "the image file is not open for writing");
    // JPEG streams are appended to an open file; TGA and BMP go at its position.
    return WriteOpen(file, bytes, format == kgeImageJPEG || format == kgeImageJPG2);
}

// Measures an image without decoding its pixels, and puts an open file back where it was so that a
// Load can follow. TGA values come straight from the header, without the type, depth and range
// tests of DecodeTGA, so Load may still refuse a file that was measured here.
long GEImageFile::GetImageFileAttributes(FSFileSpec& file, unsigned char format, unsigned long& width,
                                         unsigned long& height, unsigned long& depth)
{
    if (format == kgeImageBMP) return Fail(kgeImageNotPossible, "BMP files are written only");
    if (format > kgeImageDDSLast) return Fail(kgeImageNotPossible, "unknown image format code");
    RestOfFile rest;
    int32_t start = 0;
    bool opened = false;
    long r = ReadRest(file, rest, start, opened);
    struct {
        const uint8_t* p;
        size_t n;
        const uint8_t* data() const { return p; }
        size_t size() const { return n; }
    } bytes{rest.data, rest.size};
    if (r != 0) return r;
    unsigned long w = 0, h = 0, d = 0;
    if (format == kgeImageTGA) {
        if (bytes.size() < kTGAHeader) {
            r = Damaged("TGA file shorter than its header");
        } else {
            const TGAHeader header = ParseTGAHeader(bytes.data());
            w = header.width;
            h = header.height;
            d = header.bitsPerPixel;
        }
    } else if (format == kgeImageJPEG || format == kgeImageJPG2) {
        size_t offset = 0;
        size_t end = bytes.size();
        if (format == kgeImageJPG2) {
            // Only the colour stream's header is needed.
            if (bytes.size() < 8) {
                r = Damaged("JPG2 record shorter than its offsets");
            } else {
                offset = 8;
                const uint32_t colourEnd = Get32(bytes.data());
                // The stored end is used only when it falls inside the bytes at hand; otherwise
                // the decoder may look through all of the rest, since only the header at its front
                // is wanted.
                if (colourEnd >= uint32_t(start) + 8 && colourEnd - uint32_t(start) <= bytes.size())
                    end = colourEnd - uint32_t(start);
            }
        }
        DecodedJPEG decoded{};
        if (r == 0) r = DecodePlane(bytes.data() + offset, end - offset, true, decoded);
        if (r == 0) {
            w = decoded.width;
            h = decoded.height;
            // The depth describes the loaded image, not the stream: JPG2 counts its separate alpha
            // plane and so reports 32.
            d = format == kgeImageJPG2 ? 32 : 24;
        }
    } else {
        ByteReader reader{bytes.data(), bytes.size(), 0};
        uint8_t head[kDDSHeaderBytes];
        DDSHeader header;
        // Reads just the fixed-size header, so a file whose blocks are cut short can still be
        // measured.
        DDSStatus s = DDSReadExactly(&ByteReader::Read, &reader, head, sizeof head);
        if (s == DDSStatus::kOK) s = DDSParseHeader(head, header);
        if (s != DDSStatus::kOK) {
            r = DDSFailure(s);
        } else {
            w = header.width;
            h = header.height;
            d = header.rgbBitCount;
        }
    }
    // Taken before closing or moving the file, for the same reason as in Load. On success it is
    // unused, and Succeed clears the thread's text.
    const std::string text = tLastError;
    if (opened) file.Close();
    else file.SetPosition(start, 0, false);
    if (r != 0) return Fail(r, text);
    width = w;
    height = h;
    depth = d;
    return Succeed();
}
