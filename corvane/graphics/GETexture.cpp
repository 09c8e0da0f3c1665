/*
 * Keeps an image's surface, its frame table and its eight stage records, with changed flags that
 * show what was altered. The stage setters go through ForEachFrame, which applies a change to that
 * stage in each entry of the frame table. Slot 0 of the table is the texture itself and is not
 * counted; the other slots hold references. Dereference leaves freeing to the manager once the
 * last user is gone.
 */
#include "corvane/graphics/GETexture.h"

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETextureManager.h"

GERasterizer* GETexture::sRasterizer = nullptr;

// The optimisation index arrays have no initialisers in the class, so both clears are needed
// before anything reads them.
GETexture::GETexture(GETextureManager* manager) : mCurrentFrame(this), mManager(manager)
{
    sRasterizer = GERasterizer::GetActiveRasterizer();
    InitializeStages();
    ClearAllOptimizationIndexes();
    ClearAllOptimizationIndexesForEffects();
}

GETexture::GETexture(GESurface* surface, GETextureManager* manager) : GETexture(manager)
{
    mSurface = surface;
    if (mSurface != nullptr) {
        mSurface->Reference();
        mScreen = mSurface->GetParentScreen();
    }
    // A still texture is its own only frame, which gives ForEachFrame something to walk.
    mFrames = new GETexture*[1];
    mFrames[0] = this;
    mFrameCount = 1;
    if (sRasterizer != nullptr) sRasterizer->CreateTextureHandle(this);
}

GETexture::~GETexture()
{
    // Must come before the frames are released, since it walks the table to drop the textures
    // their stages refer to.
    for (unsigned long s = 0; s < kgeStageCount; ++s) SetStageTexture(nullptr, s);
    for (unsigned long f = 1; f < mFrameCount; ++f) mFrames[f]->Dereference();
    if (mFrames != nullptr) {
        // The current frame may be one just released, so the pointer returns to this before
        // DestroyTextureHandle receives the texture.
        mFrame = 0;
        mCurrentFrame = this;
    }
    delete[] mFrames;
    mFrames = nullptr;
    mFrameCount = 0;
    if (sRasterizer != nullptr) sRasterizer->DestroyTextureHandle(this);
    if (mSurface != nullptr) mSurface->Dereference();
}

// Stages 1 to 7 keep operation 19 and are disabled. Stage 0 gets operation 0 with argument 5 for
// colour and alpha, which selects the texture alone.
void GETexture::InitializeStages()
{
    for (unsigned long s = 0; s < kgeStageCount; ++s) {
        mStages[s] = GETStage{};
        mStages[s].mTexture = this;
        mStages[s].mCoordIndex = s;
    }
    GETStage& first = mStages[0];
    first.mColorOp = 0;
    first.mColorArg0 = 2;
    first.mAlphaOp = 0;
    first.mAlphaArg1 = 5;
    first.mAlphaArg2 = 2;
    first.mAlphaArg0 = 2;
    first.mResult = 0;
}

void GETexture::Dereference()
{
    // A count of 3 drops to 2 and ends there. A count of 2 drops to 1, the manager's own
    // reference, and RemoveTexture may then delete this object, so nothing may touch it
    // afterwards.
    const unsigned long count = GetReferenceCount();
    if (count > 2) {
        UReferenceCounter::Dereference();
        return;
    }
    if (count == 2) UReferenceCounter::Dereference();
    if (mRegistered && mManager != nullptr) mManager->RemoveTexture(this);
}

void GETexture::Dereference(unsigned long typeId, const char* location, const char* text, unsigned long line)
{
    DereferenceWithoutDecrementingCount(typeId, location, text, line);
    Dereference();
}

unsigned long GETexture::GetWidth() const { return mSurface != nullptr ? mSurface->GetWidth() : 0; }
unsigned long GETexture::GetHeight() const { return mSurface != nullptr ? mSurface->GetHeight() : 0; }

unsigned long GETexture::GetPixelFormat() const
{
    // Follows the current frame, unlike GetWidth and GetHeight, which read this texture's own
    // surface.
    const GESurface* s = GetFrameSurface();
    return s != nullptr ? s->GetPixelFormat() : 0;
}

void GETexture::ClearAllOptimizationIndexesForEffects()
{
    for (auto& row : mEffectOptimizedIndexes)
        for (long& v : row) v = -1;
}

void GETexture::ClearAllOptimizationIndexes()
{
    for (long& v : mOptimizedIndexes) v = -1;
}

void GETexture::SetHasChanged()
{
    mChanged = true;
    for (GETStage& s : mStages) s.mChanged = true;
}

long GETexture::Promote()
{
    if (mCurrentFrame->mPromoted) return 0;
    if (mManager == nullptr) return 0;
    return mManager->PromoteTexture(mCurrentFrame);
}

// The callback changes one frame's stage record and returns whether it did; only then are the
// stage and its frame flagged. The stage number must be below 8, as nothing checks it here.
template <typename Apply>
void GETexture::ForEachFrame(unsigned long stage, Apply apply)
{
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        GETexture* frame = mFrames[f];
        if (apply(*frame, frame->mStages[stage])) {
            frame->mStages[stage].mChanged = true;
            frame->mChanged = true;
        }
    }
}

namespace {
template <typename T>
bool Store(T& field, T value)
{
    // Two less-than tests stand in for inequality, so a float NaN compares as unchanged and is
    // never stored.
    if (field < value || value < field) {
        field = value;
        return true;
    }
    return false;
}
} // namespace

void GETexture::SetStageColorMode(unsigned long arg1, unsigned long arg2, unsigned long op, unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        bool changed = Store(s.mColorOp, op);
        changed |= Store(s.mColorArg1, arg1);
        changed |= Store(s.mColorArg2, arg2);
        return changed;
    });
}

void GETexture::SetStageColorModeTriadic(unsigned long arg1, unsigned long arg2, unsigned long arg0, unsigned long op,
                                         unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        bool changed = Store(s.mColorOp, op);
        changed |= Store(s.mColorArg1, arg1);
        changed |= Store(s.mColorArg2, arg2);
        changed |= Store(s.mColorArg0, arg0);
        return changed;
    });
}

void GETexture::SetStageAlphaMode(unsigned long arg1, unsigned long arg2, unsigned long op, unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        bool changed = Store(s.mAlphaOp, op);
        changed |= Store(s.mAlphaArg1, arg1);
        changed |= Store(s.mAlphaArg2, arg2);
        return changed;
    });
}

void GETexture::SetStageAlphaModeTriadic(unsigned long arg1, unsigned long arg2, unsigned long arg0, unsigned long op,
                                         unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        bool changed = Store(s.mAlphaOp, op);
        changed |= Store(s.mAlphaArg1, arg1);
        changed |= Store(s.mAlphaArg2, arg2);
        changed |= Store(s.mAlphaArg0, arg0);
        return changed;
    });
}

namespace {
struct ModeTriple {
    unsigned long arg1, arg2, op;
};
// Mode numbers of the two-argument stage setters: alpha, then colour.
ModeTriple AlphaModeOf(unsigned long mode)
{
    // Modes 0, 4 and 5 select the diffuse alpha (argument 2), 1 the texture's (argument 5), 2
    // multiplies both, and 3 multiplies current by diffuse; other numbers disable the stage.
    switch (mode) {
    case 0: return {5, 2, 1};
    case 1: return {5, 2, 0};
    case 2: return {5, 2, 2};
    case 3: return {0, 2, 2};
    case 4: return {5, 2, 1};
    case 5: return {5, 2, 1};
    default: return {5, 2, 19};
    }
}
ModeTriple ColorModeOf(unsigned long mode)
{
    // Only 4 and 5 differ from the alpha table: operation 11 blends the texture, by its own alpha,
    // with diffuse or with the texture factor.
    switch (mode) {
    case 4: return {5, 2, 11};
    case 5: return {5, 3, 11};
    default: return AlphaModeOf(mode);
    }
}
} // namespace

void GETexture::SetStageColorMode(unsigned long mode, unsigned long stage)
{
    const ModeTriple m = ColorModeOf(mode);
    SetStageColorMode(m.arg1, m.arg2, m.op, stage);
}

void GETexture::SetStageAlphaMode(unsigned long mode, unsigned long stage)
{
    const ModeTriple m = AlphaModeOf(mode);
    SetStageAlphaMode(m.arg1, m.arg2, m.op, stage);
}

#define GE_STAGE_SETTER(Name, Type, Field)                                                   \
    void GETexture::Name(Type value, unsigned long stage)                                    \
    {                                                                                        \
        ForEachFrame(stage, [&](GETexture&, GETStage& s) { return Store(s.Field, value); }); \
    }

GE_STAGE_SETTER(SetStageMinFilterMode, unsigned long, mMinFilter)
GE_STAGE_SETTER(SetStageMagFilterMode, unsigned long, mMagFilter)
GE_STAGE_SETTER(SetStageMipFilterMode, unsigned long, mMipFilter)
GE_STAGE_SETTER(SetStageMaxAnisotropy, unsigned long, mMaxAnisotropy)
GE_STAGE_SETTER(SetStageMipMapBias, float, mMipBias)
GE_STAGE_SETTER(SetStageEMBM00, float, mBump00)
GE_STAGE_SETTER(SetStageEMBM01, float, mBump01)
GE_STAGE_SETTER(SetStageEMBM10, float, mBump10)
GE_STAGE_SETTER(SetStageEMBM11, float, mBump11)
GE_STAGE_SETTER(SetStageEMBMScale, float, mBumpLuminanceScale)
GE_STAGE_SETTER(SetStageEMBMOffset, float, mBumpLuminanceOffset)
GE_STAGE_SETTER(SetStageTextureCoordIndex, unsigned long, mCoordIndex)
GE_STAGE_SETTER(SetStageTextureTransformationMode, unsigned long, mTransformationMode)
GE_STAGE_SETTER(SetStageOutput, unsigned long, mResult)
#undef GE_STAGE_SETTER

void GETexture::SetStageTextureAddressingMode(unsigned long u, unsigned long v, unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        bool changed = Store(s.mAddressU, u);
        changed |= Store(s.mAddressV, v);
        return changed;
    });
}

void GETexture::SetStageTextureAddressingMode(unsigned long mode, unsigned long stage)
{
    SetStageTextureAddressingMode(mode, mode, stage);
}

void GETexture::SetStageTexture(GETexture* texture, unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture& frame, GETStage& s) {
        if (s.mTexture == texture) return false;
        GETexture* old = s.mTexture;
        s.mTexture = texture;
        // Each frame holds its own reference, so an outside texture set on three frames gains
        // three. A frame's pointer to itself stays uncounted, as it would otherwise keep the frame
        // alive.
        if (old != nullptr && old != &frame) old->Dereference();
        if (texture != nullptr && texture != &frame) texture->Reference();
        return true;
    });
}

void GETexture::SetStageTextureTransformation(GETransformation* transformation, unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        // No comparison is made, so setting the same pointer again after altering its content
        // still marks the stage. No reference is taken: the transformation must outlive its use
        // here.
        s.mTransformation = transformation;
        s.mTransformationChanged = true;
        return true;
    });
}

void GETexture::SetStage(const GETStage& record, unsigned long stage)
{
    ForEachFrame(stage, [&](GETexture&, GETStage& s) {
        s = record;
        return true;
    });
}

void GETexture::SetFrame(unsigned long f)
{
    mFrame = f;
    if (mFrames != nullptr) mCurrentFrame = mFrames[f];
    SetHasChanged();
}

long GETexture::SetSurface(GESurface* surface)
{
    // Returns 2 for the current surface and 9 for null, both leaving the texture as it was.
    if (surface == mSurface) return 2;
    if (surface == nullptr) return 9;
    if (mSurface != nullptr) {
        // The old handle goes while its surface is still held; the new one is made only after
        // surface and screen are set.
        if (sRasterizer != nullptr) sRasterizer->DestroyTextureHandle(this);
        mSurface->Dereference();
    }
    mSurface = surface;
    mSurface->Reference();
    mScreen = mSurface->GetParentScreen();
    mPromoted = false;
    if (sRasterizer != nullptr) sRasterizer->CreateTextureHandle(this);
    SetHasChanged();
    return 0;
}

long GETexture::Recreate(GEScreen* screen)
{
    mScreen = screen;
    if (mSurface == nullptr || screen == nullptr) return 9;
    // The description must be copied before the release, which may free the surface. The nulled
    // pointer is then handed to CreateSurface, whose result is returned unchanged.
    GESurfaceDescription description = mSurface->GetSurfaceDescription();
    mSurface->Dereference();
    mSurface = nullptr;
    return screen->CreateSurface(description, mSurface);
}

long GETexture::Lock(unsigned char*& memory, unsigned long& bytesPerRow)
{
    if (mSurface == nullptr) return 9;
    const long result = mSurface->Lock();
    // On failure memory and bytesPerRow keep their old values, so callers must test the result
    // first.
    if (result == 0) {
        memory = mSurface->GetMemoryAddress();
        bytesPerRow = mSurface->GetBytesPerRow();
    }
    return result;
}

long GETexture::Unlock() { return mSurface != nullptr ? mSurface->Unlock() : 9; }

unsigned long GETexture::GetAllocatedSize() const
{
    // Counts every frame at the size of this one: 4096 with 3 frames gives 12288.
    return mSurface != nullptr ? mSurface->GetAllocatedSize() * mFrameCount : 0;
}

void GETexture::SetFrames(GETexture** frames, unsigned long count)
{
    for (unsigned long f = 1; f < mFrameCount; ++f) mFrames[f]->Dereference();
    delete[] mFrames;
    mFrames = new GETexture*[count];
    for (unsigned long f = 0; f < count; ++f) {
        // Whatever the caller passes as entry 0, this is stored, without a reference so that the
        // texture does not hold itself.
        mFrames[f] = f == 0 ? this : frames[f];
        if (f != 0) mFrames[f]->Reference();
    }
    mFrameCount = count;
    mFrame = 0;
    mCurrentFrame = this;
}

void GETexture::SetPlainStageZero()
{
    // Mode 2 expands to arguments 5 and 2 with operation 2, texture times diffuse. These setters
    // reach only frames already in the table, so it has to be filled first.
    SetStageAlphaMode(2, 0);
    SetStageColorMode(2, 0);
    SetStageMinFilterMode(2, 0);
    SetStageMagFilterMode(2, 0);
    SetStageMipFilterMode(1, 0);
    SetStageMipMapBias(0.0f, 0);
    SetStageTextureAddressingMode(0, 0);
}
