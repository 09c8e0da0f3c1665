#pragma once
// Blocks of pixels on a screen's device, textures among them, made by the
// display plug-in through GEScreen::CreateSurface.

#include <cstdint>

#include "corvane/util/UReferenceCounter.h"

class FSFileSpec;
class GEColor;
class GE2DPoint;
class GERectangle;
class GEScreen;

// Engine pixel formats.
enum : unsigned long {
    kgePixelFormatA8R8G8B8 = 0,
    kgePixelFormatX8R8G8B8 = 1,
    kgePixelFormatA4R4G4B4 = 2,
    kgePixelFormatA1R5G5B5 = 3,
    kgePixelFormatX1R5G5B5 = 4,
    kgePixelFormatR5G6B5 = 5,
    kgePixelFormatDXT1 = 6,
    kgePixelFormatDXT2 = 7,
    kgePixelFormatDXT3 = 8,
    kgePixelFormatDXT4 = 9,
    kgePixelFormatDXT5 = 10,
    kgePixelFormatV8U8 = 11,
    kgePixelFormatD32 = 12,
    kgePixelFormatD24S8 = 13,
    kgePixelFormatD24X8 = 14,
    kgePixelFormatD24S8Alternate = 15,
    kgePixelFormatD16 = 16,
    kgePixelFormatD15S1 = 17,
    kgePixelFormatCount = 18,
    // Not formats: the automatic depth choices of GEScreenParameters.
    kgeDepthFormatAuto16First = 18,
    kgeDepthFormatAuto32First = 19,
};

// Bits per pixel of an engine pixel format (0 for codes that are none).
unsigned long GEGetPixelFormatBits(unsigned long format);
// Whether the format carries alpha: 0, 2 and 3.
inline bool GEGetPixelFormatHasAlpha(unsigned long format) { return format == 0 || format == 2 || format == 3; }

// What a screen needs to create a surface.
struct GESurfaceDescription {
    unsigned long mKind = 0;        // 0 plain surface, 1 texture
    unsigned long mPixelFormat = 0; // engine pixel format
    unsigned long mFlags = 0;       // passed through
    unsigned long mWidth = 0;
    unsigned long mHeight = 0;
    unsigned long mMipLevelCount = 1; // textures only
    unsigned long mPixelDepth = 0;    // filled in by CreateSurface: 16 or 32
    bool mRenderTarget = false;
    bool mForceOpaque = false;
};

class GESurface : public UReferenceCounter {
public:
    virtual long Clear(GERectangle& area, GEColor& color, float opacity) = 0;
    virtual long Clear(GEColor& color, float opacity) = 0;
    virtual long CopyTo(GESurface* target, GERectangle& sourceArea, GE2DPoint& targetPosition) = 0;
    virtual long CopyTo(GESurface* target, GERectangle& sourceArea) = 0;
    virtual long CopyWithFilter(GESurface* target, GERectangle& sourceArea, GERectangle& targetArea) = 0;
    virtual unsigned long GetAllocatedSize() = 0;
    virtual GESurface* GetAttachedSurface(unsigned long index) = 0;
    virtual unsigned long GetAttachedSurfaceCount() = 0;
    virtual unsigned long GetBytesPerRow() const = 0;
    virtual bool GetHasAlpha() const { return GEGetPixelFormatHasAlpha(GetPixelFormat()); }
    virtual unsigned long GetHeight() const = 0;
    virtual bool GetIs3DRenderable() const = 0;
    virtual bool GetIsATexture() const = 0;
    // Valid while locked.
    virtual unsigned char* GetMemoryAddress() const = 0;
    virtual GEScreen* GetParentScreen() const = 0;
    virtual unsigned long GetPixelFormat() const = 0;
    virtual unsigned long GetPixelDepth() const = 0;
    virtual unsigned long GetSurfaceVolatility() const = 0;
    virtual const GESurfaceDescription& GetSurfaceDescription() const = 0;
    virtual unsigned long GetType() const = 0;
    virtual unsigned long GetWidth() const = 0;
    virtual long Lock() = 0;
    virtual long RestoreSurface() = 0;
    virtual long Unlock() = 0;

    // ------------------------------------------------------------ image files
    // Format codes: 0 TGA, 1 BMP (written only), 2 JPEG, 3 JPEG with an alpha
    // plane, 4 to 9 DDS (read only; Save writes nothing and returns 0); others 9.
    // Load fills the surface from the file's top-left corner: a file larger
    // than the surface is refused (kgeImageDamaged), as is any damaged file,
    // leaving the surface unchanged. A block-compressed surface takes a DDS
    // file's blocks as stored.
    long Load(FSFileSpec& file, unsigned char format);
    long Save(FSFileSpec& file, unsigned char format);
    static long GetImageFileAttributes(FSFileSpec& file, unsigned char format, unsigned long& width,
                                       unsigned long& height, unsigned long& depth);

protected:
    GESurface() = default;
    GESurface(const GESurface& source) = default;
    ~GESurface() override = default;
};
