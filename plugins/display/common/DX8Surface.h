/*
 * Two implementations of GESurface over the device layer: one wraps a single d3d::Surface, the
 * other a d3d::Texture whose mip levels are held as objects of the first class. Size, format,
 * depth and kind are answered from a stored description, so those getters make no device call. The
 * memory address and row length are members that start as null and 0, and their getters return
 * them without looking at the locked flag. Copies find the surface they write into through the
 * static TargetOf, which both classes use.
 */
#pragma once
// Surfaces of a screen's device: a plain image surface (or the back buffer)
// and a mip-mapped texture whose levels are plain surfaces.

#include <vector>

#include "corvane/graphics/GESurface.h"
#include "platform/d3d/Device.h"

// Wraps one image surface. It has no attached surfaces, so a caller walking a mip chain stops here
// at once: the count is 0 and the pointer is null for any index.
class DX8Surface : public GESurface {
public:
    // Takes a reference on the layer surface.
    DX8Surface(d3d::Surface* surface, const GESurfaceDescription& description, GEScreen* screen);

    long Clear(GERectangle& area, GEColor& color, float opacity) override;
    long Clear(GEColor& color, float opacity) override;
    long CopyTo(GESurface* target, GERectangle& sourceArea, GE2DPoint& targetPosition) override;
    long CopyTo(GESurface* target, GERectangle& sourceArea) override;
    long CopyWithFilter(GESurface* target, GERectangle& sourceArea, GERectangle& targetArea) override;
    unsigned long GetAllocatedSize() override;
    GESurface* GetAttachedSurface(unsigned long) override { return nullptr; }
    unsigned long GetAttachedSurfaceCount() override { return 0; }
    unsigned long GetBytesPerRow() const override { return mBytesPerRow; }
    unsigned long GetHeight() const override { return mDescription.mHeight; }
    // Tells what the description says, not what the device reports, so the description given to
    // the constructor has to match the surface.
    bool GetIs3DRenderable() const override { return mDescription.mRenderTarget; }
    bool GetIsATexture() const override { return false; }
    // Null until a pointer has been stored, so a caller has to lock and test the result before
    // writing through it.
    unsigned char* GetMemoryAddress() const override { return mMemory; }
    GEScreen* GetParentScreen() const override { return mScreen; }
    unsigned long GetPixelFormat() const override { return mDescription.mPixelFormat; }
    unsigned long GetPixelDepth() const override { return mDescription.mPixelDepth; }
    unsigned long GetSurfaceVolatility() const override { return mDescription.mFlags; }
    const GESurfaceDescription& GetSurfaceDescription() const override { return mDescription; }
    unsigned long GetType() const override { return mDescription.mKind; }
    unsigned long GetWidth() const override { return mDescription.mWidth; }
    long Lock() override;
    // Reports success without doing anything.
    long RestoreSurface() override { return 0; }
    long Unlock() override;

    d3d::Surface* GetD3DSurface() const { return mSurface; }
    bool GetIsLocked() const { return mLocked; }

    // Shared by both surface classes: the surface that a copy writes into.
    static d3d::Surface* TargetOf(GESurface* target);

protected:
    // Protected, so outside code can neither delete a surface directly nor put one on the stack.
    ~DX8Surface() override;

private:
    GESurfaceDescription mDescription;
    d3d::Surface* mSurface;
    GEScreen* mScreen;
    unsigned char* mMemory = nullptr;
    unsigned long mBytesPerRow = 0;
    bool mLocked = false;
};

// Wraps a whole texture. Operations on a single level go through the DX8Surface objects in
// mLevels, while the description, memory address and lock flag here belong to the texture object
// itself.
class DX8TextureSurface : public GESurface {
public:
    // Takes a reference on the layer texture.
    DX8TextureSurface(d3d::Texture* texture, const GESurfaceDescription& description, GEScreen* screen);

    long Clear(GERectangle& area, GEColor& color, float opacity) override;
    long Clear(GEColor& color, float opacity) override;
    long CopyTo(GESurface* target, GERectangle& sourceArea, GE2DPoint& targetPosition) override;
    long CopyTo(GESurface* target, GERectangle& sourceArea) override;
    long CopyWithFilter(GESurface* target, GERectangle& sourceArea, GERectangle& targetArea) override;
    unsigned long GetAllocatedSize() override;
    // The mip levels below level 0: attached surface i is level i + 1 (null
    // past the last level).
    GESurface* GetAttachedSurface(unsigned long index) override
    {
        // With three levels, index 0 gives level 1 and index 1 gives level 2; index 2 fails the
        // test 3 < 3 and gives null.
        return index + 1 < mLevels.size() ? mLevels[index + 1] : nullptr;
    }
    unsigned long GetAttachedSurfaceCount() override
    {
        // Level 0 is not counted, so three levels give 2. The test for an empty vector keeps the
        // unsigned size() - 1 from wrapping round to a huge count.
        return mLevels.empty() ? 0 : static_cast<unsigned long>(mLevels.size() - 1);
    }
    // The level-0 surface (null for a texture without levels).
    DX8Surface* GetSurfaceObject() const { return mLevels.empty() ? nullptr : mLevels[0]; }
    unsigned long GetBytesPerRow() const override { return mBytesPerRow; }
    unsigned long GetHeight() const override { return mDescription.mHeight; }
    bool GetIs3DRenderable() const override { return mDescription.mRenderTarget; }
    bool GetIsATexture() const override { return true; }
    unsigned char* GetMemoryAddress() const override { return mMemory; }
    GEScreen* GetParentScreen() const override { return mScreen; }
    unsigned long GetPixelFormat() const override { return mDescription.mPixelFormat; }
    unsigned long GetPixelDepth() const override { return mDescription.mPixelDepth; }
    unsigned long GetSurfaceVolatility() const override { return mDescription.mFlags; }
    const GESurfaceDescription& GetSurfaceDescription() const override { return mDescription; }
    unsigned long GetType() const override { return mDescription.mKind; }
    unsigned long GetWidth() const override { return mDescription.mWidth; }
    long Lock() override;
    long RestoreSurface() override { return 0; }
    long Unlock() override;

    d3d::Texture* GetD3DTexture() const { return mTexture; }

protected:
    ~DX8TextureSurface() override;

private:
    void DetectAttachedSurfaces();

    // Position is the level number: GetSurfaceObject relies on element 0 being level 0, and
    // GetAttachedSurface on the rest following in order.
    std::vector<DX8Surface*> mLevels;
    GESurfaceDescription mDescription;
    d3d::Texture* mTexture;
    GEScreen* mScreen;
    unsigned char* mMemory = nullptr;
    unsigned long mBytesPerRow = 0;
    bool mLocked = false;
};
