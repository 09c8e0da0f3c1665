#pragma once
// A reference-counted image that the rasterizer binds: a surface of a screen,
// its animation frames and the settings of the eight texture stages through
// which the display plug-in combines it with other inputs.
//
// Textures are made by the texture manager only. The count starts at 1 (the
// manager's cache reference); the last user's Dereference hands the texture
// back to the manager, which deletes it.

#include "corvane/util/UReferenceCounter.h"

class FSFileSpec;
class GERasterizer;
class GEScreen;
struct GETextureDescription;
class GESurface;
class GETexture;
class GETextureManager;
class GETransformation;

// Stage operations: 0 select argument 1, 1 select argument 2, 2 modulate,
// 3 modulate x2, 4 modulate x4, 5 add, 6 add signed, 7 add signed x2,
// 8 add smooth, 9 subtract, 10-13 blend by diffuse / texture / factor /
// current alpha, 14 bump environment map, 15 the same with luminance,
// 16 dot product 3, 17 multiply-add, 18 linear interpolation, 19 disable.
// Arguments: 0 current, 1 temporary, 2 diffuse, 3 texture factor,
// 4 specular, 5 texture; 0x40000000 complement, 0x80000000 alpha replicate.
inline constexpr unsigned long kgeStageOpDisable = 19;
inline constexpr unsigned long kgeStageArgComplement = 0x40000000;
inline constexpr unsigned long kgeStageArgAlphaReplicate = 0x80000000;
inline constexpr unsigned long kgeStageCount = 8;

struct GETStage {
    GETexture* mTexture = nullptr;
    GETransformation* mTransformation = nullptr;
    unsigned long mColorOp = 19;
    unsigned long mColorArg1 = 5;
    unsigned long mColorArg2 = 2;
    unsigned long mColorArg0 = 0;
    unsigned long mAlphaOp = 19;
    unsigned long mAlphaArg1 = 0;
    unsigned long mAlphaArg2 = 0;
    unsigned long mAlphaArg0 = 0;
    unsigned long mResult = 0; // 0 current, 1 temporary
    unsigned long mAddressU = 0; // 0 clamp, 1 mirror, 2 wrap
    unsigned long mAddressV = 0;
    unsigned long mMinFilter = 1; // 0 or 1 point, 2 linear, 3 anisotropic
    unsigned long mMagFilter = 1;
    unsigned long mMipFilter = 1; // 0 none, 1 point, 2 linear, 3 anisotropic
    unsigned long mTransformationMode = 0;
    float mBump00 = 1.0f, mBump01 = 0.0f, mBump10 = 0.0f, mBump11 = 1.0f;
    float mBumpLuminanceScale = 1.0f, mBumpLuminanceOffset = 0.0f;
    float mMipBias = 0.0f;
    unsigned long mCoordIndex = 0;
    unsigned long mMaxAnisotropy = 1;
    bool mChanged = true;
    bool mTransformationChanged = true;
};

class GETexture : public UReferenceCounter {
public:
    // ------------------------------------------------------------ counting
    void Reference() { UReferenceCounter::Reference(); }
    void Reference(unsigned long typeId, const char* location, const char* text, unsigned long line)
    {
        UReferenceCounter::Reference(typeId, location, text, line);
    }
    // Above 2: one less. At 2: one less, then back to the manager when the
    // texture is registered (which deletes it at 1 unless pinned). An
    // unregistered texture at 1 is not freed here.
    void Dereference();
    void Dereference(unsigned long typeId, const char* location, const char* text, unsigned long line);

    // ------------------------------------------------------------ inline
    GETStage* GetStage() { return mStages; }
    const GETStage& GetStage(unsigned long stage) const { return mStages[stage]; }
    GETexture* GetStageTexture(unsigned long stage) const { return mStages[stage].mTexture; }
    bool HasStageChanged(unsigned long stage) const { return mStages[stage].mChanged; }
    void ValidateStageChanges(unsigned long stage)
    {
        mStages[stage].mChanged = false;
        mStages[stage].mTransformationChanged = false;
    }
    GEScreen* GetScreen() const { return mScreen; }
    GESurface* GetSurface() const { return mSurface; }
    unsigned long GetWidth() const;
    unsigned long GetHeight() const;
    GETexture* GetFrameTexture() const { return mCurrentFrame; }
    GETexture* GetFrameTexture(unsigned long i) const { return mFrames[i]; }
    GESurface* GetFrameSurface() const { return mCurrentFrame->mSurface; }
    unsigned long GetPixelFormat() const;
    void* GetData() const { return mCurrentFrame->mData; }
    void SetData(void* data) { mCurrentFrame->mData = data; }
    bool GetIsCompressed() const { return mCurrentFrame->mCompressed; }
    bool GetIsPromoted() const { return mCurrentFrame->mPromoted; }
    void SetIsPromoted(bool promoted) { mPromoted = promoted; }
    GETextureManager* GetTextureManager() const { return mManager; }
    bool GetIsRegistered() const { return mRegistered; }
    void SetIsRegistered(bool registered) { mRegistered = registered; }

    long GetEffectOptimizedIndex(unsigned long effect, unsigned long index) const
    {
        return mEffectOptimizedIndexes[effect][index];
    }
    long SetEffectOptimizedIndex(unsigned long effect, unsigned long index, long value)
    {
        return mEffectOptimizedIndexes[effect][index] = value;
    }
    long ClearEffectOptimizedIndex(unsigned long effect, unsigned long index)
    {
        return mEffectOptimizedIndexes[effect][index] = -1;
    }
    void ClearAllOptimizationIndexesForEffects();
    long GetOptimizedIndex(unsigned long index) const { return mOptimizedIndexes[index]; }
    long SetOptimizedIndex(unsigned long index, long value) { return mOptimizedIndexes[index] = value; }
    long ClearOptimizedIndex(unsigned long index) { return mOptimizedIndexes[index] = -1; }
    void ClearAllOptimizationIndexes();

    unsigned long GetFrame() const { return mFrame; }
    unsigned long GetFrameCount() const { return mFrameCount; }
    unsigned long GetMipLevelCount() const { return mMipLevelCount; }
    void SetMipLevelCount(unsigned long n) { mMipLevelCount = n; }
    unsigned long GetMipDropCount() const { return mMipDropCount; }
    void SetMipDropCount(unsigned long n) { mMipDropCount = n; }
    bool GetUseMIPMaps() const { return mUseMipMaps; }
    void SetUseMIPMaps(bool use) { mUseMipMaps = use; }
    void SetIsCompressed(bool compressed) { mCompressed = compressed; }
    bool HasChanged() const { return mChanged; }
    bool GetHiResAlpha() const { return mHiResAlpha; }
    void SetHiResAlpha(bool hiRes) { mHiResAlpha = hiRes; }
    bool GetLowDetail() const { return mLowDetail; }
    void SetLowDetail(bool low) { mLowDetail = low; }
    // 1 when the extra-level flag or the drop count asks for a smaller image.
    unsigned long GetNumMipLevelsToDrop() const { return ((mLowDetail ? 1u : 0u) + mMipDropCount) != 0 ? 1 : 0; }

    void SetHasChanged();
    void ValidateChanges() { mChanged = false; }
    // Asks the manager to promote the current frame unless it already is.
    long Promote();

    // ------------------------------------------------------------ stages
    // Each applies to the stage of every frame and flags only real changes.
    void SetStageColorMode(unsigned long arg1, unsigned long arg2, unsigned long op, unsigned long stage);
    void SetStageColorModeTriadic(unsigned long arg1, unsigned long arg2, unsigned long arg0, unsigned long op,
                                  unsigned long stage);
    void SetStageAlphaMode(unsigned long arg1, unsigned long arg2, unsigned long op, unsigned long stage);
    void SetStageAlphaModeTriadic(unsigned long arg1, unsigned long arg2, unsigned long arg0, unsigned long op,
                                  unsigned long stage);
    // Mode numbers 0-5 (see the .cpp), anything else disables the stage.
    void SetStageColorMode(unsigned long mode, unsigned long stage);
    void SetStageAlphaMode(unsigned long mode, unsigned long stage);
    void SetStageTextureAddressingMode(unsigned long u, unsigned long v, unsigned long stage);
    void SetStageTextureAddressingMode(unsigned long mode, unsigned long stage);
    void SetStageMinFilterMode(unsigned long value, unsigned long stage);
    void SetStageMagFilterMode(unsigned long value, unsigned long stage);
    void SetStageMipFilterMode(unsigned long value, unsigned long stage);
    void SetStageMaxAnisotropy(unsigned long value, unsigned long stage);
    void SetStageMipMapBias(float value, unsigned long stage);
    void SetStageEMBM00(float value, unsigned long stage);
    void SetStageEMBM01(float value, unsigned long stage);
    void SetStageEMBM10(float value, unsigned long stage);
    void SetStageEMBM11(float value, unsigned long stage);
    void SetStageEMBMScale(float value, unsigned long stage);
    void SetStageEMBMOffset(float value, unsigned long stage);
    void SetStageTextureCoordIndex(unsigned long value, unsigned long stage);
    void SetStageTextureTransformationMode(unsigned long value, unsigned long stage);
    void SetStageOutput(unsigned long value, unsigned long stage);
    void SetStageTexture(GETexture* texture, unsigned long stage);
    void SetStageTextureTransformation(GETransformation* transformation, unsigned long stage);
    void SetStage(const GETStage& record, unsigned long stage);
    // Stage 0 as textures made from files start: modulated colour and alpha,
    // linear filtering, point-sampled mip levels, no bias, wrapped.
    void SetPlainStageZero();

    // ------------------------------------------------------------ other
    // Selects frame f (below the frame count) and flags the change.
    void SetFrame(unsigned long f);
    // 2 when it is the current surface already; otherwise 0.
    long SetSurface(GESurface* surface);
    // A new surface of the same description on the screen (content not loaded).
    long Recreate(GEScreen* screen);
    long Lock(unsigned char*& memory, unsigned long& bytesPerRow);
    long Unlock();
    unsigned long GetAllocatedSize() const;
    // Sets the frames of an animated texture: entry 0 must be the texture
    // itself; the others are referenced and released by the destructor.
    void SetFrames(GETexture** frames, unsigned long count);

    // Writes the texture file: a 14-byte header (one stored level), then per
    // frame the image format code and the frame's surface in that format.
    // The third argument is not used.
    long Save(FSFileSpec& file, unsigned char format, long unused);

    // The rasterizer that makes device handles for textures.
    static GERasterizer* sRasterizer;

protected:
    friend class GETextureManager;
    explicit GETexture(GETextureManager* manager);
    GETexture(GESurface* surface, GETextureManager* manager);
    ~GETexture() override;

private:
    // Replaces the surface and frames with the content of a texture file
    // (open for reading), made on the screen as the description asks.
    long Load(FSFileSpec& file, const GETextureDescription& description, GEScreen* screen);
    void InitializeStages();
    template <typename Apply>
    void ForEachFrame(unsigned long stage, Apply apply);

    bool mRegistered = false;
    GETStage mStages[kgeStageCount];
    GEScreen* mScreen = nullptr;
    GESurface* mSurface = nullptr;
    GETexture* mCurrentFrame;
    GETexture** mFrames = nullptr;
    GETextureManager* mManager;
    void* mData = nullptr;
    long mEffectOptimizedIndexes[3][8];
    long mOptimizedIndexes[8];
    unsigned long mFrame = 0;
    unsigned long mFrameCount = 0;
    unsigned long mMipLevelCount = 0;
    unsigned long mMipDropCount = 0;
    bool mUseMipMaps = false;
    bool mCompressed = false;
    bool mPromoted = false;
    bool mChanged = true;
    bool mHiResAlpha = false;
    bool mLowDetail = false;
};
