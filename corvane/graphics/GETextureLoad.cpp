// Textures loading from and saving to texture files.
//
// A file is read and decoded whole on the CPU first (every stored level, and
// for files that are not block-compressed the missing levels made by the box
// filter), and only then is the device surface created and filled, so a
// damaged file leaves no half-made surface behind.

#include <cstring>
#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureFile.h"

namespace {

uint16_t PackFor(void* context, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return static_cast<uint16_t>(GEPackColor(*static_cast<unsigned long*>(context), red, green, blue, alpha));
}

// The block format a texture file's DDS code may keep.
unsigned long BlockFormatFor(unsigned char code)
{
    switch (code) {
    case 4:
    case 5: return kgePixelFormatDXT1;
    case 6: return kgePixelFormatDXT2;
    case 7: return kgePixelFormatDXT3;
    case 8: return kgePixelFormatDXT4;
    case 9: return kgePixelFormatDXT5;
    default: return kgePixelFormatCount;
    }
}

// Bits per pixel of a decoded image as the image's attributes give them.
uint32_t ImageBits(const GETextureFileLevel& level)
{
    if (level.mCode == kgeImageJPEG) return 24;
    if (level.mCode == kgeImageJPG2) return 32;
    if (level.mIsBlocks) return 32;
    return level.mImage.hasAlpha ? 32 : 24;
}

// Writes one level's pixels or blocks into a surface.
long Fill(GESurface* surface, const GETextureFileLevel* stored, const GEImage* image)
{
    if (surface == nullptr) return 0;
    long r = surface->Lock();
    if (r != 0) return r;
    unsigned char* memory = surface->GetMemoryAddress();
    if (memory != nullptr) {
        if (stored != nullptr && stored->mIsBlocks) {
            const size_t room = DXTLevelBytes(stored->mBlockFormat, uint32_t(surface->GetWidth()),
                                              uint32_t(surface->GetHeight()));
            std::memcpy(memory, stored->mBlocks.data(), std::min(room, stored->mBlocks.size()));
        } else if (image != nullptr && image->width <= surface->GetWidth() && image->height <= surface->GetHeight()) {
            unsigned long format = surface->GetPixelFormat();
            GEImageFile::CopyToSurface(*image, memory, long(surface->GetBytesPerRow()),
                                       surface->GetPixelDepth() == 32 ? 32 : 16, &PackFor, &format);
        }
    }
    return surface->Unlock();
}

// The image of a level as a 16-bit surface would hold it, so that generated
// levels are filtered from what the level above really holds.
GEImage AsStored(const GEImage& image, unsigned long format, uint32_t depth)
{
    if (depth == 32) return image;
    GEImage out = image;
    for (uint32_t& p : out.pixels) {
        const uint32_t packed = GEPackColor(format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
        p = GEImagePixel(GEUnpackRed(format, packed), GEUnpackGreen(format, packed), GEUnpackBlue(format, packed),
                         GEAccurateUnpackAlpha(format, packed));
    }
    return out;
}

} // namespace

long GETexture::Load(FSFileSpec& file, const GETextureDescription& description, GEScreen* screen)
{
    // The old surface and frames go first.
    if (mSurface != nullptr) {
        mSurface->Dereference();
        mSurface = nullptr;
    }
    for (unsigned long f = 1; f < mFrameCount; ++f) mFrames[f]->Dereference();
    delete[] mFrames;
    mFrames = nullptr;
    mFrameCount = 0;
    mFrame = 0;
    mCurrentFrame = this;
    mUseMipMaps = description.mUseMIPMaps;
    mHiResAlpha = description.mHighResolutionAlpha;
    if (screen == nullptr) return kgeImageNotPossible;

    const bool full = description.mFullQuality;
    auto supports = [screen](unsigned long format) { return screen->GetTextureFormatSupport(format); };
    GETextureFileContent content;
    long r = GEReadTextureFile(
        file,
        [&](const GETextureFileHeader& header, unsigned char code) {
            const unsigned long block = BlockFormatFor(code);
            return header.mCompressed != 0 && !full && block != kgePixelFormatCount && supports(block);
        },
        content);
    if (r != 0) return r;
    const GETextureFileHeader& header = content.mHeader;

    // One frame whatever the header says.
    mFrames = new GETexture*[1];
    mFrames[0] = this;
    mFrameCount = 1;
    mLowDetail = false;

    const GETextureFileLevel& top = content.mLevels[0];
    const GETexturePlan plan = GEPlanTexture(header, top.mCode, ImageBits(top), description,
                                             [&](uint32_t format) { return supports(format); });
    mMipDropCount = plan.mStoredDrop;
    mCompressed = plan.mCompressed;
    mLowDetail = plan.mExtraLevelDropped;

    // Every level to be drawn, on the CPU: the stored ones, then those the
    // box filter makes. Decoded images of compressed files get their missing
    // levels too, so that no level is drawn with whatever a new surface held;
    // only blocks kept as they are cannot be made smaller.
    const bool wantLevels = description.mUseMIPMaps || plan.mDrop > 0;
    const uint32_t chain = plan.mChainBelowTop + 1;
    std::vector<GEImage> images;
    std::vector<const GETextureFileLevel*> stored;
    const size_t storedCount = wantLevels ? content.mLevels.size() : 1;
    for (size_t k = 0; k < storedCount && k < chain; ++k) {
        stored.push_back(&content.mLevels[k]);
        images.push_back(content.mLevels[k].mImage);
    }
    const uint32_t depth = plan.mBitsPerPixel == 32 ? 32 : 16;
    if (wantLevels && header.mLevels >= 1 && !top.mIsBlocks) {
        while (images.size() < chain) {
            const GEImage source = AsStored(images.back(), plan.mPixelFormat, depth);
            const uint32_t level = uint32_t(images.size());
            GEImage next(GELevelSize(header.mWidth, level), GELevelSize(header.mHeight, level), source.hasAlpha);
            GEBoxFilter(source, next);
            images.push_back(std::move(next));
            stored.push_back(nullptr);
        }
    }

    // The surface: the full size, or without the d largest levels (only
    // levels that exist can be dropped).
    const uint32_t d = plan.mDrop < images.size() ? plan.mDrop : 0;
    if (d == 0) mLowDetail = false;
    GESurfaceDescription surfaceDescription;
    surfaceDescription.mKind = 1;
    surfaceDescription.mPixelFormat = plan.mPixelFormat;
    surfaceDescription.mFlags = description.mVolatility;
    surfaceDescription.mRenderTarget = description.mRenderTarget;
    surfaceDescription.mForceOpaque = false;
    if (d > 0) {
        surfaceDescription.mWidth = plan.mReducedWidth;
        surfaceDescription.mHeight = plan.mReducedHeight;
        surfaceDescription.mMipLevelCount = plan.mReducedMipLevels;
    } else {
        surfaceDescription.mWidth = header.mWidth;
        surfaceDescription.mHeight = header.mHeight;
        surfaceDescription.mMipLevelCount = plan.mMipLevels;
    }
    surfaceDescription.mPixelDepth = depth;
    GESurface* surface = nullptr;
    r = screen->CreateSurface(surfaceDescription, surface);
    if (r != 0 || surface == nullptr) return r != 0 ? r : kgeImageNotPossible;

    // Level i of the surface holds level d + i of the file's chain.
    const uint32_t levels = d > 0 ? plan.mReducedLevelCount : uint32_t(images.size());
    mMipLevelCount = levels;
    for (uint32_t i = 0; i < levels && d + i < images.size(); ++i) {
        GESurface* target = i == 0 ? surface : surface->GetAttachedSurface(i - 1);
        r = Fill(target, stored[d + i], &images[d + i]);
        if (r != 0) {
            surface->Dereference();
            return r;
        }
    }

    if (description.mConvertIntoEMBM) {
        GESurface* bump = nullptr;
        if (screen->ConvertIntoEMBMSurface(surface, bump) == 0 && bump != nullptr) {
            surface->Dereference();
            surface = bump;
        }
    }
    r = SetSurface(surface);
    surface->Dereference();
    return r == 2 ? 0 : r;
}

long GETexture::Save(FSFileSpec& file, unsigned char format, long)
{
    if (format > kgeImageDDSLast) return kgeImageNotPossible;
    std::vector<GEImage> frames;
    for (unsigned long f = 0; f < (mFrameCount > 0 ? mFrameCount : 1); ++f) {
        GESurface* surface = f == 0 ? mSurface : mFrames[f]->mSurface;
        if (surface == nullptr) return kgeImageNotPossible;
        if (surface->GetPixelFormat() >= kgePixelFormatDXT1 && surface->GetPixelFormat() <= kgePixelFormatDXT5)
            return kgeImageNotPossible;
        GEImage image(uint32_t(surface->GetWidth()), uint32_t(surface->GetHeight()), surface->GetHasAlpha());
        long r = surface->Lock();
        if (r != 0) return r;
        unsigned long pixelFormat = surface->GetPixelFormat();
        const unsigned char* memory = surface->GetMemoryAddress();
        if (memory != nullptr)
            GEImageFile::CopyFromSurface(
                memory, long(surface->GetBytesPerRow()), surface->GetPixelDepth() == 32 ? 32 : 16,
                [](void* context, uint16_t pixel) {
                    const unsigned long fmt = *static_cast<unsigned long*>(context);
                    return GEImagePixel(GEUnpackRed(fmt, pixel), GEUnpackGreen(fmt, pixel), GEUnpackBlue(fmt, pixel),
                                        GEUnpackAlpha(fmt, pixel));
                },
                &pixelFormat, image);
        r = surface->Unlock();
        if (r != 0) return r;
        frames.push_back(std::move(image));
    }
    return GEWriteTextureFile(file, mCompressed ? 1 : 0, frames, format);
}
