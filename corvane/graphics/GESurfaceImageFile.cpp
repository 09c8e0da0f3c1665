// Surfaces loading from and saving to image files.

#include <cstring>

#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/graphics/GESurface.h"
#include "platform/dxt/DXTDecode.h"

namespace {

// Callback for GEImageFile::CopyToSurface. The context points to the surface's format code as an
// unsigned long, so the caller's variable must have that type and outlive the copy.
uint16_t PackFor(void* context, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return static_cast<uint16_t>(GEPackColor(*static_cast<unsigned long*>(context), red, green, blue, alpha));
}

// A 16-bit pixel written to a file keeps every level of its fields, each
// scaled to the full range (a 5-bit 0 is 0, 31 is 255): the plain unpack's
// fill of 15 would cover a 5- or 6-bit channel's low bits, leaving 16
// levels and a black of 15.
uint32_t UnpackFor(void* context, uint16_t pixel)
{
    const unsigned long format = *static_cast<unsigned long*>(context);
    return GEImagePixel(GEAccurateUnpackRed(format, pixel), GEAccurateUnpackGreen(format, pixel),
                        GEAccurateUnpackBlue(format, pixel), GEAccurateUnpackAlpha(format, pixel));
}

// Relies on the five DXT codes being contiguous, 6 to 10.
bool IsBlockFormat(unsigned long format) { return format >= kgePixelFormatDXT1 && format <= kgePixelFormatDXT5; }

// Valid only after IsBlockFormat: the subtraction is unsigned, so a code below 6 would wrap. It
// also relies on DXTFormat numbering its values in the same order from DXT1 = 0, so that DXT5
// becomes 10 - 6 = 4.
DXTFormat BlockFormatOf(unsigned long format) { return static_cast<DXTFormat>(format - kgePixelFormatDXT1); }

} // namespace

long GESurface::GetImageFileAttributes(FSFileSpec& file, unsigned char format, unsigned long& width,
                                       unsigned long& height, unsigned long& depth)
{
    return GEImageFile::GetImageFileAttributes(file, format, width, height, depth);
}

// There are two paths: DDS blocks copied as stored, or an image decoded and then packed into the
// surface's format. Both read and check the file before Lock, so a refused file never touches the
// pixels.
long GESurface::Load(FSFileSpec& file, unsigned char format)
{
    const unsigned long pixelFormat = GetPixelFormat();
    if (IsBlockFormat(pixelFormat) && format >= kgeImageDDSFirst && format <= kgeImageDDSLast) {
        DXTFormat stored = DXTFormat::DXT1;
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> blocks;
        long r = GEImageFile::LoadDDSBlocks(file, stored, w, h, blocks);
        if (r != 0) return r;
        // DXT1 blocks take 8 bytes and the other DXT kinds 16, so a DXT1 file is refused for a
        // DXT5 surface.
        if (w > GetWidth() || h > GetHeight() || DXTBlockBytes(stored) != DXTBlockBytes(BlockFormatOf(pixelFormat)))
            return GEImageFile::RefuseDamaged("the DDS file does not fit the surface");
        r = Lock();
        if (r != 0) return r;
        unsigned char* memory = GetMemoryAddress();
        // Never more than the surface's own level holds.
        const size_t room = DXTLevelBytes(BlockFormatOf(pixelFormat), uint32_t(GetWidth()), uint32_t(GetHeight()));
        // The minimum also keeps the read inside blocks when the file holds fewer bytes than the
        // level.
        if (memory != nullptr) std::memcpy(memory, blocks.data(), std::min(room, blocks.size()));
        return Unlock();
    }
    // A compressed surface gets here only when the file is not DDS; the path below packs single
    // pixels and cannot produce blocks.
    if (IsBlockFormat(pixelFormat)) return kgeImageNotPossible;

    GEImage image;
    long r = GEImageFile::Load(file, format, image, GetSurfaceDescription().mForceOpaque);
    if (r != 0) return r;
    if (image.width > GetWidth() || image.height > GetHeight())
        return GEImageFile::RefuseDamaged("the image is larger than the surface");
    r = Lock();
    if (r != 0) return r;
    unsigned char* memory = GetMemoryAddress();
    unsigned long context = pixelFormat;
    // Any depth other than 32 is handled as 16 bits a pixel.
    const uint32_t depth = GetPixelDepth() == 32 ? 32 : 16;
    if (memory != nullptr)
        GEImageFile::CopyToSurface(image, memory, static_cast<long>(GetBytesPerRow()), depth, &PackFor, &context);
    return Unlock();
}

long GESurface::Save(FSFileSpec& file, unsigned char format)
{
    if (format >= kgeImageDDSFirst && format <= kgeImageDDSLast) return 0;
    if (format > kgeImageDDSLast) return kgeImageNotPossible;
    const unsigned long pixelFormat = GetPixelFormat();
    if (IsBlockFormat(pixelFormat)) return kgeImageNotPossible;
    GEImage image(uint32_t(GetWidth()), uint32_t(GetHeight()), GetHasAlpha());
    long r = Lock();
    if (r != 0) return r;
    unsigned long context = pixelFormat;
    const uint32_t depth = GetPixelDepth() == 32 ? 32 : 16;
    const unsigned char* memory = GetMemoryAddress();
    if (memory != nullptr)
        GEImageFile::CopyFromSurface(memory, static_cast<long>(GetBytesPerRow()), depth, &UnpackFor, &context, image);
    // The pixels are in image by now, so the surface is unlocked before the file is written, and a
    // failed Unlock stops the save.
    r = Unlock();
    if (r != 0) return r;
    return GEImageFile::Save(file, format, image);
}
