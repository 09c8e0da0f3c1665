#pragma once
// The per-frame record of one drawn unit or tree: where and how it is drawn.
// The render lists fill it from the unit once per frame; the techniques, the
// shadow and water layers and the unit picker read it, and the techniques
// fill its four texture slots. It is display state only: nothing of it
// reaches a saved game or a checksum.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/util/UWideString.h"

class GECachedRenderData;
class GEModel;
class GETexture;
class RTSUnitDescriptor;
class RTSUnitTechnique;

// Values attached to a model's parts, with the parts they move: an angle or
// value per entry and the part it applies to.
struct RTSUnitPartList {
    std::vector<float> mValues;
    std::vector<GEModel*> mModels;
};

class RTSUnitParameters : public GETechniqueParameters {
public:
    RTSUnitParameters() = default;
    RTSUnitParameters(const RTSUnitParameters&) = default;
    RTSUnitParameters& operator=(const RTSUnitParameters&) = default;
    ~RTSUnitParameters() override = default;

    // Main texture, second texture, bump map, burn texture.
    enum TextureSlot : unsigned { kMainTexture = 0, kSecondTexture = 1, kBumpTexture = 2, kBurnTexture = 3 };

    // --- the record's fields, in the render lists' order
    GETransformation mTransformation;
    GEColor mColor{0.0f, 0.0f, 0.0f}; // also the specular colour
    GEColor mPlayerColor{1.0f, 1.0f, 1.0f};
    GEColor mBurnColor{1.0f, 1.0f, 1.0f};
    std::vector<float> mBars{1.0f};
    // Attachment pairs 1 to 4: two yaw lists, one pitch list, a value list.
    RTSUnitPartList mParts[4];
    UWideString mHoverName;
    std::vector<RTSUnitTechnique*> mTechniques;
    RTSUnitDescriptor* mDescriptor = nullptr;
    RTSUnitDescriptor* mAttachmentDescriptor = nullptr;
    GECachedRenderData* mCopyNode = nullptr; // the cached render data, may be null
    GEModel* mModelOverride = nullptr;
    float mSecondExtraBar = -1.0f;
    float mHitPointFraction = 1.0f; // the health
    float mModelScale = 1.0f;       // the scale
    float mSelectionRadius = 0.0f;
    float mShadowScale = 1.0f;
    uint32_t mClassValue = 0;
    float mGroundHeight = 0.0f;
    float mFadeAlpha = 1.0f;         // the opacity
    float mSeeThroughOpacity = 1.0f; // the visibility
    float mFirstExtraBar = -1.0f;
    float mBlend = 0.0f;     // the fractional frame position
    float mGateValue = 0.0f; // the part offset
    float mBurnIntensity = 0.0f;
    float mUnadjustedHeight = 0.0f;
    float mBrightness = 1.0f;
    float mColorBlendValue = 0.0f;
    uint32_t mTimeOfDay = 0;
    float mFacing = 0.0f;
    float mPitch = 0.0f;
    uint32_t mLevelOfDetail = 0; // the variant index
    uint32_t mAnimation = 0;     // the state index
    uint32_t mDisplayValue1 = 0;
    uint32_t mFootprint = 0;
    uint32_t mDisplayValue2 = 0;
    uint32_t mDisplayValue3 = 0;
    uint32_t mFrameTime = 0; // the current time, ms
    uint32_t mCurrentFrame = 0;
    uint32_t mNextFrame = 0;
    uint32_t mUnitID = 0;
    uint32_t mOwnerIndex = 0;
    uint32_t mSecondCounterValue = 0;
    uint32_t mFirstSeenTime = 0;
    uint32_t mDisplayValue4 = 0;
    uint32_t mFirstCounterValue = 0;
    uint8_t mFamily44 = 0;
    uint8_t mPlacementAllowed = 1;
    uint8_t mRemembered = 0;
    uint8_t mBurning = 0;
    uint8_t mGate = 0;
    uint8_t mDimmedForLocal = 0;
    uint8_t mConstructionComplete = 0;
    uint8_t mLink = 0;
    uint8_t mMainPass = 1;
    uint8_t mReflected = 0;
    uint8_t mUseFacing = 0;
    uint8_t mDisguise = 0;
    uint8_t mHighlightMode = 0; // 0 none, 1 editor marker, 2 hovered enemy

    // --- what the techniques read besides
    uint32_t mStateCode = 0;
    uint32_t mRemainingStateTime = 0;
    uint32_t mStateDuration = 0;
    float mFallDirection = 0.0f;
    uint32_t mHighlightStartTime = 0;
    // The colour the whole unit is tinted with: every material of its model
    // is multiplied by it while the unit is drawn. White leaves it as it is.
    GEColor mHighlightColor{1.0f, 1.0f, 1.0f};
    uint16_t mWallMask = 0; // eight 2-bit connection fields
    float mFogValue = 1.0f;
    float mBurnDivisor = 1.0f; // the burn period divisor
    uint8_t mWall = 0;
    uint8_t mOffsetEnable = 1;
    uint8_t mUnderWater = 0;
    uint8_t mGateOverride = 0;
    // Filled in the copy step from the unit and the map, so that the shadow
    // layer never asks the live unit: its shadow volume may be cached.
    uint8_t mShadowCacheable = 0;
    // How far the unit has gone along its facing (backwards negative) since
    // it was first drawn: its wheels roll and its treads scroll by it.
    double mTravel = 0.0;
    GETexture* mTextures[4] = {nullptr, nullptr, nullptr, nullptr};
};
