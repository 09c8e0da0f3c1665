#pragma once
// A drawn object's render cache, owned by the caller: matrices, eye data and
// visibility that the display plug-in stores after drawing a model once and
// reuses in later frames, one child record per sub-model (pre-order, the root
// excluded), and the model's graphics transform that
// GEModel::PrepareTransforms can take from it or store into it.

#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"

class GECachedRenderData {
public:
    GECachedRenderData() = default;
    GECachedRenderData(const GECachedRenderData&) = default;
    GECachedRenderData& operator=(const GECachedRenderData&) = default;
    virtual ~GECachedRenderData() = default;

    // Scale 1, visible, nothing cached, no clipping, no child records.
    void Reset()
    {
        mChildren.clear();
        mScale = 1.0f;
        mVisible = 1;
        mUseCache = 0;
        mCacheValid = 0;
        mNeedsClipping = 0;
        mTransformStored = false;
    }

    std::vector<GECachedRenderData> mChildren;
    // Eye position and direction in model space.
    GE3DPoint mEyePoint;
    GEVector mEyeDirection;
    GETransformation mWorldViewProjection;
    GETransformation mWorldView;
    GETransformation mWorld;
    GETransformation mTransposedWorld;
    float mScale = 1.0f;
    unsigned char mVisible = 1;
    unsigned char mUseCache = 0;
    unsigned char mCacheValid = 0;
    unsigned char mNeedsClipping = 0;

    // The model's graphics transform, and the flags of PrepareTransforms:
    // take the cached one instead of computing it, store the computed one.
    GETransformation mTransform;
    bool mUseCachedTransform = false;
    bool mStoreTransform = false;
    // Set by PrepareTransforms whenever it stores mTransform; the owner
    // clears it when it wants to know whether a new one was stored.
    bool mTransformStored = false;
    // The game's flags: the model's transform goes through this record
    // (cached), and the stored one is taken as it is, so that the model need
    // not be placed (prepared).
    bool mTransformsCached = false;
    bool mTransformsPrepared = false;
    // Eight corners of the drawn bounds and a further transformation that the
    // game keeps with the record.
    GE3DPoint mBoundingPoints[8];
    GETransformation mExtraTransform;
};
