#pragma once
// An effect class: the shared, read-only description of one kind of visual
// effect (a smoke puff, a spark shower, a burning building), read once from
// an ".edf" file together with the child classes it emits, cached by name in
// RTSEffectManager and referenced by every running instance, which draws its
// own values from the class's ranges.
//
// References: the cache holds one on every class it files, a parent and a
// child each hold one on the other while linked, and every user holds one
// more. All of them change under the cache's lock (the counts are plain):
// users take theirs from RTSEffectManager::GetEffect or AddReference and
// give it back with Release, which removes the class from the cache when only
// the cache's reference is left.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVUseCount.h"

class FSFile;
class GEModel;
class GEModelManager;
class GETexture;
class GETextureManager;
class RTSEffectManager;
template <class Cache, class Record>
class RTSRecordCache;
class RTSSound;
class RTSSoundManager;
class SESoundManager;
class URandom;

// Blend curves of animated parameters: the blend factor for a life fraction.
enum RTSEffectCurve : uint32_t {
    kCurveConstant = 0,
    kCurveLinear = 1, // every kind above 5 too
    kCurveEaseOut = 2,
    kCurveEaseIn = 3,
    kCurveArch = 4,
    kCurveFade = 5,
};

// The blend factor of a curve kind at life fraction t (capped at 1).
float RTSEffectCurveFactor(uint32_t curve, float t);

// A fresh random factor in (-0.5, 0.5]: 0.5 minus a uniform draw in [0, 1).
float RTSEffectRandomFactor(URandom& random);

struct RTSEffectAnimatedFloat {
    float mStart = 0.0f;
    float mEnd = 0.0f;
    float mStartRange = 0.0f;
    float mEndRange = 0.0f;
    uint32_t mCurve = kCurveConstant;
    bool IsFixed() const { return mStart == mEnd && mStartRange == 0.0f && mEndRange == 0.0f; }
};

struct RTSEffectAnimatedInteger {
    uint32_t mStart = 0;
    uint32_t mEnd = 0;
    uint32_t mStartRange = 0;
    uint32_t mEndRange = 0;
    uint32_t mCurve = kCurveConstant;
    bool IsFixed() const { return mStart == mEnd && mStartRange == 0 && mEndRange == 0; }
};

struct RTSEffectRandomFloat {
    float mBase = 0.0f;
    float mRange = 0.0f;
};

struct RTSEffectRandomInteger {
    uint32_t mBase = 0;
    uint32_t mRange = 0;
};

// Colour sources of the animated colour.
enum RTSEffectColorSource : uint32_t {
    kColorFromFile = 0,
    kColorPrimaryOwner = 1,
    kColorSecondaryOwner = 2,
};

class RTSEffect : public UReferenceCounter {
public:
    static constexpr uint32_t kEndless = 0xFFFFFFFFu;
    static constexpr uint32_t kNewestVersion = 28;
    // A crowd threshold above this reads as 0 (no crowding).
    static constexpr uint32_t kMaxCrowdThreshold = 20000;
    // Child records deeper than this refuse the file.
    static constexpr uint32_t kMaxDepth = 32;

    RTSEffect();
    RTSEffect(const RTSEffect&) = delete;
    RTSEffect& operator=(const RTSEffect&) = delete;

    void SetDefaults();
    void SetParent(RTSEffect* parent);
    void AddChild(RTSEffect* child);
    // 9 for an index out of range; otherwise unlinks that child (the order of
    // the rest kept) and 0.
    long RemoveChild(uint32_t index);
    void RemoveAllChildren();
    // Unlinks the whole subtree below this node, deepest links first.
    void UnlinkSubtree();
    // The first descendant (depth first, the node itself not tested) whose
    // tree index is that number; null when none.
    RTSEffect* FindChildByIndex(uint32_t treeIndex) const;
    // The subtree's duration over the argument; 1 for an argument of -1 or an
    // endless class.
    double GetDurationRatio(int32_t milliseconds) const;
    uint32_t GetMemorySize() const;

    void ComputeTotalDuration();
    void NormalizeParameters();
    void UpdateAttachedInChain();
    void FinishLoad();

    // Reads one whole ".edf" stream into this class and its children; child
    // nodes are made and filed through the cache (none: plain nodes).
    long Load(FSFile& file, RTSEffectManager* cache = nullptr);
    // Writes this class and its children in the newest layout (the data
    // kit's effect files; the game itself writes none).
    long Save(FSFile& file) const;

    // Adds one user reference (under the cache's lock when cached).
    void AddReference();
    // Gives a user reference back; the last user's release removes the class
    // from the cache. A count of 1 or less is left alone.
    void Release();

    // Loads the model, sound and texture of this node and its subtree on the
    // first call, counts later ones (Part of the media rules: the first user
    // loads outside the lock, the others wait until it is done).
    long LoadMedia(GEModelManager* models, GETextureManager* textures, RTSSoundManager* sounds,
                   SESoundManager* engine, bool flag);
    long UnloadMedia(GEModelManager* models, GETextureManager* textures, RTSSoundManager* sounds,
                     SESoundManager* engine);
    int32_t GetMediaCount() const;
    bool GetMediaLoading() const;

    // The fields, in declaration order.
    std::vector<RTSEffect*> mChildren;
    UWideString mTitle;
    UWideString mModelName;
    UWideString mSoundName;
    UWideString mTextureName;
    UWideString mName;
    GEOrientation mOrientation;
    RTSEffectAnimatedInteger mEmitInterval;
    RTSEffectAnimatedInteger mEmitCount;
    RTSEffectAnimatedFloat mEmitSpeed;
    RTSEffectAnimatedFloat mOffsetX;
    RTSEffectAnimatedFloat mOffsetY;
    RTSEffectAnimatedFloat mOffsetZ;
    RTSEffectAnimatedFloat mOffsetSpin;
    RTSEffectAnimatedFloat mSpin;
    RTSEffectAnimatedFloat mSize;
    RTSEffectAnimatedFloat mOpacity;
    // The animated colour (one block).
    GEColor mStartColor;
    GEColor mEndColor;
    float mStartVariation = 0.0f;
    float mEndVariation = 0.0f;
    uint32_t mStartColorSource = kColorFromFile;
    uint32_t mEndColorSource = kColorFromFile;
    uint32_t mColorCurve = kCurveConstant;
    RTSEffectRandomFloat mWindPush;
    RTSEffectRandomFloat mBounce;
    RTSEffectRandomFloat mShakeAmplitude;
    RTSEffectRandomFloat mShakeRadius;
    RTSEffectRandomFloat mDrag;
    RTSEffectRandomFloat mGroundHeight;
    RTSEffectRandomFloat mGravity;
    RTSEffectRandomInteger mStartDelay;
    RTSEffectRandomInteger mLifetime;
    RTSEffectRandomInteger mFirstEmitDelay;
    GEModel* mModel = nullptr;
    RTSSound* mSound = nullptr;
    GETexture* mTexture = nullptr;
    RTSEffect* mParent = nullptr;
    float mSpread = 0.0f;
    float mHealthThreshold = 0.5f;
    uint32_t mVersion = 0;
    uint32_t mFrameTime = 100;
    uint32_t mTreeIndex = 0;
    uint32_t mTotalDuration = kEndless;
    uint32_t mCrowdThreshold = 0;
    uint32_t mInstanceCount = 0;
    uint32_t mBlendMode = 0;
    uint32_t mOrientationMode = 0;
    uint32_t mGeometryKind = 0;
    uint32_t mBillboardMode = 2;
    uint32_t mUpdateKind = 0;
    uint32_t mPlacement = 0;
    uint32_t mDetailLevel = 1;
    uint32_t mPriority = 2;
    uint8_t mTileLimit = 0;
    uint8_t mDistanceDetail = 1;
    uint8_t mAlwaysVisible = 0;
    uint8_t mNoOrientation = 1;
    uint8_t mAnimateModel = 0;
    uint8_t mAttachedInChain = 0;
    uint8_t mHitsUnit = 0;
    uint8_t mHitsGround = 0;
    uint8_t mAbsoluteSpin = 0;
    uint8_t mDepthWrite = 1;
    uint8_t mEmitOnImpact = 0;
    uint8_t mEmitter = 0;
    uint8_t mEndOnUnit = 0;
    uint8_t mEndOnGround = 0;
    uint8_t mEndWithUnit = 0;
    uint8_t mEndWhenHealed = 0;
    uint8_t mDistanceScaledEmission = 0;
    uint8_t mMovingGeometry = 1;
    uint8_t mLoopingSound = 0;
    uint8_t mCountsOnUnit = 0;
    uint8_t mReservedFlag = 0;
    uint8_t mOptional = 0;
    uint8_t mSetMarker = 0;
    uint8_t mEndless = 0;
    uint8_t mIgnoreView = 0;
    uint8_t mAlwaysInView = 0;
    uint8_t mEmitUnseen = 0;
    uint8_t mInterpolateFrames = 1;
    uint8_t mFollowGround = 0;
    uint8_t mPlaySound = 0;
    uint8_t mAttached = 0;
    uint8_t mDrawModel = 0;
    uint8_t mVisible = 1;
    uint8_t mDrawWhileSwitchedA = 1;
    uint8_t mDrawWhileSwitchedB = 1;
    uint8_t mIgnoreUnitView = 0;

protected:
    ~RTSEffect() override;

private:
    friend class RTSEffectManager;
    friend class RTSRecordCache<RTSEffectManager, RTSEffect>;
    friend struct RTSEffectReader;

    long LoadMediaNode(GEModelManager* models, GETextureManager* textures, RTSSoundManager* sounds,
                       SESoundManager* engine, bool flag);
    void UnloadMediaNode(SESoundManager* engine);

    // The cache that files this node (null once it has been emptied).
    RTSEffectManager* mCache = nullptr;
    // Outstanding LoadMedia calls and the loading flag.
    ZVUseCount mMedia;
};

// The lock of every effect class's media count.
ZVUseGuard& RTSEffectMediaGuard();
