/*
 * Stands in for a screen and its surfaces without a graphics device. The screen's CreateSurface
 * builds surfaces whose pixels live in a byte vector, and each surface points back to the screen
 * it was made for. Clear, copy and restore calls answer 0 without touching a pixel, so drawn
 * content cannot be checked with them. A surface gives out its pixel address only between Lock and
 * Unlock. Tests watch the screen through its public counters and choose the outcome of a capture
 * beforehand through captureResult.
 */
#pragma once
// A surface and a screen held in memory, for the engine's own tests.

#include <vector>

#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"

class GEStubSurface : public GESurface {
public:
    // The buffer takes four bytes a pixel whatever the format, so a 4 by 4 surface holds 64 zeroed
    // bytes. The depth in the description comes from the format instead, and the two need not
    // agree.
    GEStubSurface(GEScreen* screen, unsigned long width, unsigned long height, unsigned long format, bool texture)
        : mScreen(screen), mPixels(width * height * 4)
    {
        // GetIsATexture and CreateSurface both test for kind 1, so a change of this value has to
        // reach them too.
        mDescription.mKind = texture ? 1 : 0;
        mDescription.mPixelFormat = format;
        mDescription.mWidth = width;
        mDescription.mHeight = height;
        mDescription.mPixelDepth = GEGetPixelFormatBits(format);
    }

    long Clear(GERectangle&, GEColor&, float) override { return 0; }
    long Clear(GEColor&, float) override { return 0; }
    long CopyTo(GESurface*, GERectangle&, GE2DPoint&) override { return 0; }
    long CopyTo(GESurface*, GERectangle&) override { return 0; }
    long CopyWithFilter(GESurface*, GERectangle&, GERectangle&) override { return 0; }
    unsigned long GetAllocatedSize() override { return static_cast<unsigned long>(mPixels.size()); }
    GESurface* GetAttachedSurface(unsigned long) override { return nullptr; }
    unsigned long GetAttachedSurfaceCount() override { return 0; }
    unsigned long GetBytesPerRow() const override { return mDescription.mWidth * 4; }
    unsigned long GetHeight() const override { return mDescription.mHeight; }
    bool GetIs3DRenderable() const override { return false; }
    bool GetIsATexture() const override { return mDescription.mKind == 1; }
    unsigned char* GetMemoryAddress() const override { return mLocked ? const_cast<unsigned char*>(mPixels.data()) : nullptr; }
    GEScreen* GetParentScreen() const override { return mScreen; }
    unsigned long GetPixelFormat() const override { return mDescription.mPixelFormat; }
    unsigned long GetPixelDepth() const override { return mDescription.mPixelDepth; }
    unsigned long GetSurfaceVolatility() const override { return 0; }
    const GESurfaceDescription& GetSurfaceDescription() const override { return mDescription; }
    unsigned long GetType() const override { return 0; }
    unsigned long GetWidth() const override { return mDescription.mWidth; }
    long Lock() override
    {
        // Locks do not nest: a second Lock answers 1 and leaves the first in force, and a single
        // Unlock ends it.
        if (mLocked) return 1;
        mLocked = true;
        return 0;
    }
    long RestoreSurface() override { return 0; }
    long Unlock() override
    {
        mLocked = false;
        return 0;
    }

private:
    // Not owned; the surface only hands it back through GetParentScreen.
    GEScreen* mScreen;
    GESurfaceDescription mDescription;
    std::vector<unsigned char> mPixels;
    bool mLocked = false;
};

class GEStubScreen : public GEScreen {
public:
    GEStubScreen() = default;
    ~GEStubScreen() override = default;

    unsigned long createdSurfaces = 0;
    unsigned long captureCalls = 0;
    long captureResult = 0;

    long ConvertIntoEMBMSurface(GESurface*, GESurface*&) override { return 9; }
    // The caller receives the new surface and the screen keeps nothing but the count. The depth in
    // d is not read, since the surface works it out again from the pixel format.
    long CreateSurface(GESurfaceDescription& d, GESurface*& surface) override
    {
        ++createdSurfaces;
        surface = new GEStubSurface(this, d.mWidth, d.mHeight, d.mPixelFormat, d.mKind == 1);
        return 0;
    }
    long CreateAWindow(const GE2DPoint&, unsigned long, unsigned long, UWideString&, UWideString&, GEWindow*&,
                       unsigned long, GEWindow*) override
    {
        return 9;
    }
    bool Get32BitDeviceSupport() override { return true; }
    bool Get32BitTextureSupport() override { return true; }
    bool GetCanLockBackbuffer() override { return false; }
    bool GetCanMagFilterSurfaces() const override { return true; }
    bool GetCanMinFilterSurfaces() const override { return true; }
    const GEVideoMode& GetCapturedVideoMode() const override { return mMode; }
    GEWindow* GetCapturedWindow() const override { return nullptr; }
    const GERectangle& GetDesktopRectangle() override { return mDesktop; }
    bool GetDesktopVideoMode(GEVideoMode& m) override
    {
        m = mMode;
        return true;
    }
    bool GetHasStencilBufferFormat(unsigned long) const override { return true; }
    bool GetIsFullScreen() const override { return false; }
    const GEVideoMode& GetMode(unsigned long) const override { return mMode; }
    unsigned long GetModeCount() const override { return 1; }
    const UWideString& GetName() const override { return mName; }
    bool GetTextureFormatSupport(unsigned long) override { return true; }
    long Release() override { return 0; }

protected:
    // The call is counted before the staged result is returned, so a capture made to fail still
    // shows in captureCalls.
    long Capture(GETextureManager*, const GEWindow*, const GEScreenParameters&) override
    {
        ++captureCalls;
        return captureResult;
    }
    long RestoreAllSurfaces() override { return 0; }

private:
    GEVideoMode mMode;
    GERectangle mDesktop;
    UWideString mName{"stub"};
};
