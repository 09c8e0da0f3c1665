#pragma once
// A model's surface description (GEMaterial), the per-corner triangle record
// (GEPolygon) and a named list of triangles (GEPolygonGroup).
//
// A material covers, for every level of detail, a range of consecutive
// triangles of that level's polygon array, and one range of the model's
// vertices; a triangle's corner indices count from the first vertex of its
// material's range.

#include <memory>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class GETexture;
class GEModel;

class GEMaterial : public UReferenceCounter {
public:
    static constexpr unsigned long kStageCount = 8;

    // A material with lodCount per-level ranges (their values not set); the
    // model code creates materials.
    explicit GEMaterial(unsigned long lodCount = 1);
    // Empty name, white colours, then a deep copy of other.
    explicit GEMaterial(GEMaterial* other);
    GEMaterial(const GEMaterial&) = delete;
    GEMaterial& operator=(const GEMaterial&) = delete;

    // Takes every field of other: name, colours, factors, ranges, flags, the
    // per-stage values, a reference on its texture and its per-level ranges.
    void CopyFrom(const GEMaterial* other);

    const UWideString& GetName() const { return mName; }
    void SetName(const UWideString& name) { mName = name; }
    const GEColor& GetColor() const { return mColor; }
    // The colour times the brightness.
    const GEColor& GetBrightnessFactoredColor() const { return mBrightnessFactoredColor; }
    void SetColor(const GEColor& color);
    const GEColor& GetAmbientColor() const { return mAmbientColor; }
    void SetAmbientColor(const GEColor& color) { mAmbientColor = color; }

    GETexture* GetTexture() const { return mTexture; }
    // Releases the texture held and takes a reference on the new one.
    void SetTexture(GETexture* texture);

    unsigned long GetPolygonStartingIndex(unsigned long lod) const { return mPolygonStart[lod]; }
    void SetPolygonStartingIndex(unsigned long value, unsigned long lod) { mPolygonStart[lod] = value; }
    unsigned long GetPolygonRangeLength(unsigned long lod) const { return mPolygonLength[lod]; }
    void SetPolygonRangeLength(unsigned long value, unsigned long lod) { mPolygonLength[lod] = value; }

    float GetOpacity() const { return mOpacity; }
    void SetOpacity(float opacity) { mOpacity = opacity; }
    float GetBrightness() const { return mBrightness; }
    void SetBrightness(float brightness);
    float GetAmbientIntensity() const { return mAmbientIntensity; }
    void SetAmbientIntensity(float intensity) { mAmbientIntensity = intensity; }

    float GetUOffset(unsigned long stage) const { return mUOffset[stage]; }
    void SetUOffset(float value, unsigned long stage) { mUOffset[stage] = value; }
    float GetVOffset(unsigned long stage) const { return mVOffset[stage]; }
    void SetVOffset(float value, unsigned long stage) { mVOffset[stage] = value; }
    float GetUScale(unsigned long stage) const { return mUScale[stage]; }
    void SetUScale(float value, unsigned long stage) { mUScale[stage] = value; }
    float GetVScale(unsigned long stage) const { return mVScale[stage]; }
    void SetVScale(float value, unsigned long stage) { mVScale[stage] = value; }

    unsigned long GetVertexStartingIndex() const { return mVertexStart; }
    void SetVertexStartingIndex(unsigned long value) { mVertexStart = value; }
    unsigned long GetVertexRangeLength() const { return mVertexLength; }
    void SetVertexRangeLength(unsigned long value) { mVertexLength = value; }
    unsigned long GetTextureIndex() const { return mTextureIndex; }
    void SetTextureIndex(unsigned long value) { mTextureIndex = value; }
    unsigned long GetLODCount() const { return mLODCount; }

    bool GetShouldDraw() const { return mShouldDraw; }
    void SetShouldDraw(bool value) { mShouldDraw = value; }
    bool GetOverrideAmbientLightSettings() const { return mOverrideAmbient; }
    void SetOverrideAmbientLightSettings(bool value) { mOverrideAmbient = value; }

    // 206 + the name's size + 8 per level of detail.
    unsigned long SizeOf() const { return 206 + mName.SizeOf() + 8 * mLODCount; }

protected:
    ~GEMaterial() override;

private:
    friend class GEModel;
    // Replaces the per-level ranges by lodCount entries, keeping the first
    // ones (the rest zero). For the model's level-of-detail building.
    void ResizeLODs(unsigned long lodCount);

    UWideString mName;
    GEColor mColor{1.0f, 1.0f, 1.0f};
    GEColor mBrightnessFactoredColor{1.0f, 1.0f, 1.0f};
    GEColor mAmbientColor{1.0f, 1.0f, 1.0f};
    GETexture* mTexture = nullptr;
    std::unique_ptr<unsigned long[]> mPolygonStart;
    std::unique_ptr<unsigned long[]> mPolygonLength;
    float mOpacity = 1.0f;
    float mBrightness = 1.0f;
    float mAmbientIntensity = 1.0f;
    float mUOffset[kStageCount] = {};
    float mVOffset[kStageCount] = {};
    float mUScale[kStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    float mVScale[kStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    unsigned long mVertexStart = 0;
    unsigned long mVertexLength = 0;
    unsigned long mTextureIndex = 0;
    unsigned long mLODCount = 0;
    bool mShouldDraw = true;
    bool mOverrideAmbient = false;
};

// A triangle with per-corner attributes.
class GEPolygon {
public:
    explicit GEPolygon(unsigned long index);
    GEPolygon(const GEPolygon&) = default;
    GEPolygon& operator=(const GEPolygon&) = default;

    const GEColor& GetBaseColor(unsigned long corner) const { return mBaseColor[corner]; }
    void SetBaseColor(const GEColor& color) { mBaseColor[0] = mBaseColor[1] = mBaseColor[2] = color; }
    void SetBaseColor(const GEColor& color, unsigned long corner) { mBaseColor[corner] = color; }
    void GetTextureCoordinate(GETextureCoordinate& out, unsigned long corner) const { out = mCoordinate[corner]; }
    void SetTextureCoordinate(const GETextureCoordinate& in, unsigned long corner) { mCoordinate[corner] = in; }
    GEMaterial* GetMaterial() const { return mMaterial; }
    void SetMaterial(GEMaterial* material) { mMaterial = material; }
    float GetOpacity(unsigned long corner) const { return mOpacity[corner]; }
    void SetOpacity(float value) { mOpacity[0] = mOpacity[1] = mOpacity[2] = value; }
    void SetOpacity(float value, unsigned long corner) { mOpacity[corner] = value; }
    float GetFogIntensity(unsigned long corner) const { return mFog[corner]; }
    void SetFogIntensity(float value) { mFog[0] = mFog[1] = mFog[2] = value; }
    void SetFogIntensity(float value, unsigned long corner) { mFog[corner] = value; }
    unsigned long GetVertex(unsigned long corner) const { return mVertex[corner]; }
    void SetVertex(unsigned long index, unsigned long corner) { mVertex[corner] = index; }
    unsigned long GetIndex() const { return mIndex; }
    bool GetIsUsed() const { return mIsUsed; }
    void SetIsUsed(bool used) { mIsUsed = used; }

private:
    GEColor mBaseColor[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    GETextureCoordinate mCoordinate[3];
    GEMaterial* mMaterial = nullptr;
    float mOpacity[3] = {1, 1, 1};
    float mFog[3] = {1, 1, 1};
    unsigned long mVertex[3] = {0, 0, 0};
    unsigned long mIndex;
    bool mIsUsed = false;
};

// A named list of triangles it does not own.
class GEPolygonGroup {
public:
    GEPolygonGroup();
    explicit GEPolygonGroup(const UWideString& name);
    GEPolygonGroup(const GEPolygonGroup&) = default;
    GEPolygonGroup& operator=(const GEPolygonGroup&) = default;

    const UWideString& GetName() const { return mName; }
    void SetName(const UWideString& name) { mName = name; }
    void AddPolygon(GEPolygon* polygon) { mPolygons.push_back(polygon); }
    GEPolygon* GetPolygon(unsigned long i) const { return mPolygons[i]; }
    unsigned long GetPolygonCount() const { return static_cast<unsigned long>(mPolygons.size()); }
    bool Contains(const GEPolygon* polygon) const;

private:
    std::vector<GEPolygon*> mPolygons;
    UWideString mName;
};
