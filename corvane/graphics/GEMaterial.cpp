/*
 * Maintains a material's copied and derived state. The triangle ranges live in two parallel arrays
 * indexed by level of detail, which are allocated, copied and resized together with mLODCount. The
 * brightness-factored colour is recomputed whenever the colour or the brightness is set, and the
 * texture is held by reference count.
 */
#include "corvane/graphics/GEMaterial.h"

#include <algorithm>

#include "corvane/graphics/GETexture.h"

GEMaterial::GEMaterial(unsigned long lodCount)
    : mPolygonStart(new unsigned long[lodCount == 0 ? 1 : lodCount]()),
      mPolygonLength(new unsigned long[lodCount == 0 ? 1 : lodCount]()), mLODCount(lodCount)
{
}

GEMaterial::GEMaterial(GEMaterial* other)
{
    // The member initializers have already set the defaults. With a null other, CopyFrom returns
    // at once and leaves both range arrays null and the level count 0.
    CopyFrom(other);
}

GEMaterial::~GEMaterial()
{
    if (mTexture != nullptr) mTexture->Dereference();
}

void GEMaterial::CopyFrom(const GEMaterial* other)
{
    if (other == nullptr || other == this) return;
    mName = other->mName;
    mColor = other->mColor;
    mBrightnessFactoredColor = other->mBrightnessFactoredColor;
    mAmbientColor = other->mAmbientColor;
    mOpacity = other->mOpacity;
    mBrightness = other->mBrightness;
    mAmbientIntensity = other->mAmbientIntensity;
    mVertexStart = other->mVertexStart;
    mVertexLength = other->mVertexLength;
    mTextureIndex = other->mTextureIndex;
    mShouldDraw = other->mShouldDraw;
    mOverrideAmbient = other->mOverrideAmbient;
    std::copy(other->mUOffset, other->mUOffset + kStageCount, mUOffset);
    std::copy(other->mVOffset, other->mVOffset + kStageCount, mVOffset);
    std::copy(other->mUScale, other->mUScale + kStageCount, mUScale);
    std::copy(other->mVScale, other->mVScale + kStageCount, mVScale);
    // Going through SetTexture keeps the counts right: this material gains its own reference and
    // drops the one it held.
    SetTexture(other->mTexture);
    mLODCount = other->mLODCount;
    const unsigned long n = mLODCount == 0 ? 1 : mLODCount;
    mPolygonStart.reset(new unsigned long[n]());
    mPolygonLength.reset(new unsigned long[n]());
    // Copies mLODCount entries, not n, so the spare entry of a material without levels stays zero.
    // The null test covers a source that was itself built from null.
    if (other->mPolygonStart) std::copy(other->mPolygonStart.get(), other->mPolygonStart.get() + mLODCount, mPolygonStart.get());
    if (other->mPolygonLength)
        std::copy(other->mPolygonLength.get(), other->mPolygonLength.get() + mLODCount, mPolygonLength.get());
}

void GEMaterial::ResizeLODs(unsigned long lodCount)
{
    const unsigned long n = lodCount == 0 ? 1 : lodCount;
    std::unique_ptr<unsigned long[]> start(new unsigned long[n]());
    std::unique_ptr<unsigned long[]> length(new unsigned long[n]());
    // Growing from 1 level to 4 keeps level 0 and leaves levels 1 to 3 zero; shrinking from 4 to 2
    // keeps levels 0 and 1.
    const unsigned long keep = std::min(lodCount, mLODCount);
    std::copy(mPolygonStart.get(), mPolygonStart.get() + keep, start.get());
    std::copy(mPolygonLength.get(), mPolygonLength.get() + keep, length.get());
    mPolygonStart = std::move(start);
    mPolygonLength = std::move(length);
    mLODCount = lodCount;
}

void GEMaterial::SetColor(const GEColor& color)
{
    mColor = color;
    mBrightnessFactoredColor =
        GEColor(color.GetRed() * mBrightness, color.GetGreen() * mBrightness, color.GetBlue() * mBrightness);
}

void GEMaterial::SetBrightness(float brightness)
{
    mBrightness = brightness;
    // Scales the unfactored colour, so changes do not pile up: brightness 0.5 followed by 1 gives
    // the full colour again.
    mBrightnessFactoredColor =
        GEColor(mColor.GetRed() * brightness, mColor.GetGreen() * brightness, mColor.GetBlue() * brightness);
}

void GEMaterial::SetTexture(GETexture* texture)
{
    if (texture == mTexture) return;
    if (texture != nullptr) texture->Reference();
    if (mTexture != nullptr) mTexture->Dereference();
    mTexture = texture;
}

GEPolygon::GEPolygon(unsigned long index) : mIndex(index) {}

GEPolygonGroup::GEPolygonGroup() : mName(32ul) {}

GEPolygonGroup::GEPolygonGroup(const UWideString& name) : mName(name) {}

bool GEPolygonGroup::Contains(const GEPolygon* polygon) const
{
    // A linear search that compares pointers, so an equal copy of a triangle is not found.
    return std::find(mPolygons.begin(), mPolygons.end(), polygon) != mPolygons.end();
}
