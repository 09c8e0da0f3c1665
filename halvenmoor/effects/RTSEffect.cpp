/*
 * Holds one node of an effect tree: its parameters, its links to parent and children, and the
 * model, sound and texture it uses. Parent and child count references on each other, so a tree is
 * a cycle that has to be unlinked before it can free itself. After the parameters are filled in,
 * FinishLoad derives the values that depend on them. Media is loaded and unloaded down the tree
 * through a use count per node, and one guard shared by all nodes protects the media pointers.
 */
#include "halvenmoor/effects/RTSEffect.h"

#include <cmath>
#include <cstring>
#include <map>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/RTSSound.h"

// Maps progress t, meant to run from 0 to 1, to a blend factor. At t = 0.25 ease-out gives 0.4375,
// ease-in 0.0625, arch about 0.707 and fade about 0.854. Arch returns to 0 at the end, and fade
// runs backwards from 1 to 0. An unknown curve counts as linear.
float RTSEffectCurveFactor(uint32_t curve, float t)
{
    constexpr float kPi = 3.14159265f;
    float f = t;
    switch (curve) {
    case kCurveConstant: return 0.0f;
    case kCurveEaseOut: f = 1.0f - (1.0f - t) * (1.0f - t); break;
    case kCurveEaseIn: f = t * t; break;
    case kCurveArch: f = std::sin(kPi * t); break;
    case kCurveFade: f = (std::cos(kPi * t) + 1.0f) * 0.5f; break;
    default: break; // linear
    }
    // Only the top is capped: a negative t on the linear curve comes back negative.
    return f > 1.0f ? 1.0f : f;
}

float RTSEffectRandomFactor(URandom& random) { return 0.5f - float(random.Generate()); }

ZVUseGuard& RTSEffectMediaGuard()
{
    // A function-local static is built on first use, so the guard exists however early an effect
    // asks for it.
    static ZVUseGuard guard;
    return guard;
}

RTSEffect::RTSEffect() { SetDefaults(); }

RTSEffect::~RTSEffect()
{
    // Children lose their link to this node without touching its own count,
    // which has already reached 0.
    for (RTSEffect* child : mChildren) {
        child->mParent = nullptr;
        child->Dereference();
    }
    mChildren.clear();
    if (mParent != nullptr) {
        RTSEffect* parent = mParent;
        mParent = nullptr;
        parent->Dereference();
    }
}

// Also works on a node already in use: its children are dropped first. The parent link, the cache,
// the media pointers and their use count are left as they are.
void RTSEffect::SetDefaults()
{
    RemoveAllChildren();
    mTitle = "New";
    mModelName = "";
    mSoundName = "";
    mTextureName = "";
    mName = "";
    mOrientation = GEOrientation(0.0f, 0.0f, 0.0f);
    mEmitInterval = {100, 100, 0, 0, kCurveConstant};
    mEmitCount = {1, 1, 0, 0, kCurveConstant};
    mEmitSpeed = {2.0f, 2.0f, 0.0f, 0.0f, kCurveConstant};
    mOffsetX = mOffsetY = mOffsetZ = mOffsetSpin = mSpin = RTSEffectAnimatedFloat{};
    mSize = {0.5f, 0.5f, 0.0f, 0.0f, kCurveConstant};
    mOpacity = {1.0f, 0.0f, 0.0f, 0.0f, kCurveLinear};
    mStartColor = GEColor(1.0f, 1.0f, 1.0f);
    mEndColor = GEColor(1.0f, 1.0f, 1.0f);
    mStartVariation = mEndVariation = 0.0f;
    mStartColorSource = mEndColorSource = kColorFromFile;
    mColorCurve = kCurveConstant;
    mWindPush = mShakeAmplitude = mShakeRadius = mDrag = mGroundHeight = mGravity = RTSEffectRandomFloat{};
    mBounce = {1.0f, 0.0f};
    mStartDelay = mFirstEmitDelay = RTSEffectRandomInteger{};
    mLifetime = {1000, 0};
    mSpread = 0.0f;
    mHealthThreshold = 0.5f;
    mVersion = 0;
    mFrameTime = 100;
    mTreeIndex = 0;
    // Stays endless until ComputeTotalDuration runs; until then GetDurationRatio answers 1.0.
    mTotalDuration = kEndless;
    mCrowdThreshold = 0;
    mInstanceCount = 0;
    mBlendMode = 0;
    mOrientationMode = 0;
    mGeometryKind = 0;
    mBillboardMode = 2;
    mUpdateKind = 0;
    mPlacement = 0;
    mDetailLevel = 1;
    mPriority = 2;
    mTileLimit = 0;
    mDistanceDetail = 1;
    mAlwaysVisible = 0;
    mAnimateModel = 0;
    mAttachedInChain = 0;
    mHitsUnit = mHitsGround = mAbsoluteSpin = 0;
    mDepthWrite = 1;
    mEmitOnImpact = mEmitter = mEndOnUnit = mEndOnGround = mEndWithUnit = mEndWhenHealed = 0;
    mDistanceScaledEmission = 0;
    mMovingGeometry = 1;
    mLoopingSound = mCountsOnUnit = mReservedFlag = mOptional = mSetMarker = mEndless = 0;
    mIgnoreView = mAlwaysInView = mEmitUnseen = 0;
    mInterpolateFrames = 1;
    mFollowGround = mPlaySound = mAttached = mDrawModel = 0;
    mVisible = 1;
    mDrawWhileSwitchedA = mDrawWhileSwitchedB = 1;
    mIgnoreUnitView = 0;
    mNoOrientation = 1;
}

// Each link costs two counts, one on this node for the parent's list and one on the parent for
// mParent. The new counts are taken before the old ones are dropped, so setting the same parent
// again cannot free either node. The parent's list is not touched here.
void RTSEffect::SetParent(RTSEffect* parent)
{
    RTSEffect* old = mParent;
    mParent = parent;
    if (parent != nullptr) {
        Reference();
        parent->Reference();
    }
    // Last: dropping the old link may free this node.
    if (old != nullptr) {
        old->Dereference();
        Dereference();
    }
}

// Stores the pointer without counting it. The child also needs SetParent(this), which takes the
// counts that RemoveChild and the destructor later give back.
void RTSEffect::AddChild(RTSEffect* child) { mChildren.push_back(child); }

// Returns 9 for an index out of range, otherwise 0. A child with two children of its own and no
// outside holder has count 3 = 1 + 2: unlinking brings it to 1 and SetParent(nullptr) to 0. With
// an outside holder the count is 4, and the subtree stays whole.
long RTSEffect::RemoveChild(uint32_t index)
{
    if (index >= mChildren.size()) return 9;
    RTSEffect* child = mChildren[index];
    mChildren.erase(mChildren.begin() + index);
    // A child that only this link and its own children hold would keep
    // itself alive through them: its subtree goes with it.
    if (child->GetReferenceCount() == 1 + child->mChildren.size()) child->UnlinkSubtree();
    child->SetParent(nullptr);
    return 0;
}

void RTSEffect::RemoveAllChildren()
{
    while (!mChildren.empty()) RemoveChild(0);
}

// Searches depth first and returns the first match, without testing this node itself. The result
// carries no reference for the caller.
RTSEffect* RTSEffect::FindChildByIndex(uint32_t treeIndex) const
{
    for (RTSEffect* child : mChildren) {
        if (child->mTreeIndex == treeIndex) return child;
        if (RTSEffect* found = child->FindChildByIndex(treeIndex)) return found;
    }
    return nullptr;
}

// A total of 3000 over 1500 milliseconds gives 2.0. The values -1 and 0 and an endless effect give
// 1.0, which also keeps the division away from zero.
double RTSEffect::GetDurationRatio(int32_t milliseconds) const
{
    if (milliseconds == -1 || mTotalDuration == kEndless || milliseconds == 0) return 1.0;
    return double(mTotalDuration) / double(milliseconds);
}

// Sums a fixed size per node and the string lengths over the whole subtree; loaded media is not
// counted.
uint32_t RTSEffect::GetMemorySize() const
{
    uint32_t size = 432 + uint32_t(mTitle.GetTCHARLength() + mModelName.GetTCHARLength() +
                                   mSoundName.GetTCHARLength() + mTextureName.GetTCHARLength());
    for (const RTSEffect* child : mChildren) size += child->GetMemorySize();
    return size;
}

void RTSEffect::ComputeTotalDuration()
{
    // Half the range is added because the spread is centred on the base: base 1000 with range 200
    // gives 1100.
    const uint32_t life = mLifetime.mBase + mLifetime.mRange / 2;
    const uint32_t delay = mStartDelay.mBase + mStartDelay.mRange / 2;
    uint32_t emitted = mEmitter ? uint32_t(mChildren.size()) : 0;
    // If the first emission would come after the node's life has ended, nothing is emitted and the
    // children add no time.
    if (mFirstEmitDelay.mBase > life) emitted = 0;
    const uint32_t interval = mEmitInterval.mCurve == kCurveConstant
                                  ? mEmitInterval.mStart
                                  : (mEmitInterval.mStart < mEmitInterval.mEnd ? mEmitInterval.mStart
                                                                               : mEmitInterval.mEnd);
    // The time of the last emission is the life rounded down to a whole interval: life 1000 and
    // interval 300 give 900. With a longest child of 500 and a delay of 200 the total is 1600. A
    // zero interval skips the division.
    const uint32_t last = interval != 0 && emitted != 0 ? life / interval * interval : life;
    uint32_t longest = 0;
    if (emitted != 0) {
        for (RTSEffect* child : mChildren) {
            child->ComputeTotalDuration();
            if (child->mTotalDuration > longest) longest = child->mTotalDuration;
        }
    }
    // Needs kEndless to compare above real durations, so that one endless child wins the maximum
    // and makes this node endless too.
    if (mEndless || longest == kEndless)
        mTotalDuration = kEndless;
    else
        mTotalDuration = last + longest + delay;
}

// Marks parameters that do not change as constant, through the whole subtree. Colour qualifies
// only if both ends match exactly in value and source and neither has a variation.
void RTSEffect::NormalizeParameters()
{
    for (RTSEffectAnimatedInteger* p : {&mEmitInterval, &mEmitCount})
        if (p->IsFixed()) p->mCurve = kCurveConstant;
    for (RTSEffectAnimatedFloat* p : {&mEmitSpeed, &mOffsetX, &mOffsetY, &mOffsetZ, &mOffsetSpin, &mSpin, &mSize,
                                      &mOpacity})
        if (p->IsFixed()) p->mCurve = kCurveConstant;
    if (mStartColor.GetRed() == mEndColor.GetRed() && mStartColor.GetGreen() == mEndColor.GetGreen() &&
        mStartColor.GetBlue() == mEndColor.GetBlue() && mStartColorSource == mEndColorSource &&
        mStartVariation == 0.0f && mEndVariation == 0.0f)
        mColorCurve = kCurveConstant;
    for (RTSEffect* child : mChildren) child->NormalizeParameters();
}

// Looks at this node and all its ancestors but sets the flag on this node alone, so it goes stale
// when the parent or an ancestor's mAttached changes.
void RTSEffect::UpdateAttachedInChain()
{
    mAttachedInChain = 0;
    for (const RTSEffect* node = this; node != nullptr; node = node->mParent)
        if (node->mAttached) mAttachedInChain = 1;
}

void RTSEffect::FinishLoad()
{
    ComputeTotalDuration();
    NormalizeParameters();
    UpdateAttachedInChain();
}

void RTSEffect::AddReference()
{
    if (mCache != nullptr) {
        mCache->AddReference(this);
        return;
    }
    Reference();
}

// Must be paired with AddReference, as both take the same route: through the cache if there is
// one, else on the plain count.
void RTSEffect::Release()
{
    if (mCache != nullptr) {
        mCache->ReleaseEffect(this);
        return;
    }
    // Not cached: a plain reference. When only the links of its children
    // are left besides the caller's, the tree is unlinked so that it frees.
    if (GetReferenceCount() == 1 + mChildren.size()) UnlinkSubtree();
    Dereference();
}

// Works from the deepest nodes up, even where someone outside still holds a descendant. Each
// removal drops a count on this node, so the caller must hold one of its own to keep the node
// alive through the loop.
void RTSEffect::UnlinkSubtree()
{
    while (!mChildren.empty()) {
        RTSEffect* child = mChildren.back();
        child->UnlinkSubtree();
        RemoveChild(uint32_t(mChildren.size() - 1));
    }
}

// ------------------------------------------------------------------ media

long RTSEffect::LoadMediaNode(GEModelManager* models, GETextureManager* textures, RTSSoundManager* sounds,
                              SESoundManager* engine, bool flag)
{
    // The slow loading fills locals without the lock; only the finished pointers are stored under
    // it. The result is 0 even when something was not loaded, which shows only as a null pointer.
    GEModel* model = nullptr;
    RTSSound* sound = nullptr;
    GETexture* texture = nullptr;
    if (models != nullptr && mModelName.GetLength() != 0 && mDrawModel) {
        std::map<unsigned long, long> noOptions;
        model = models->LoadModel(UWideString("models\\") + mModelName, noOptions, false, flag, 0, nullptr);
    }
    if (sounds != nullptr && mSoundName.GetLength() != 0 && mPlaySound) {
        sound = sounds->GetSound(mSoundName); // the caller's reference
        if (sound != nullptr) sound->LoadSample(engine, flag);
    }
    if (textures != nullptr && mTextureName.GetLength() != 0) {
        GETextureDescription description;
        description.mVolatility = 1;
        description.mBitsPerPixel = 16;
        description.mMipLevelsToDrop = 0;
        description.mRenderTarget = false;
        description.mHighResolutionAlpha = true;
        description.mUseMIPMaps = true;
        description.mConvertIntoEMBM = false;
        texture = textures->LoadTexture(UWideString("textures\\") + mTextureName, description, flag);
    }
    // std::mutex is not recursive, so whoever runs this loader must not already hold mLock.
    std::lock_guard<std::mutex> lock(RTSEffectMediaGuard().mLock);
    mModel = model;
    mSound = sound;
    mTexture = texture;
    return 0;
}

void RTSEffect::UnloadMediaNode(SESoundManager* engine)
{
    GEModel* model = nullptr;
    RTSSound* sound = nullptr;
    GETexture* texture = nullptr;
    {
        // Swapping with null under the lock hides the media from other threads first; the
        // references are then dropped outside it.
        std::lock_guard<std::mutex> lock(RTSEffectMediaGuard().mLock);
        std::swap(model, mModel);
        std::swap(sound, mSound);
        std::swap(texture, mTexture);
    }
    if (model != nullptr) model->Dereference();
    if (sound != nullptr) {
        // The sample goes before the reference, since Release may free the sound.
        sound->UnloadSample(engine);
        sound->Release();
    }
    if (texture != nullptr) texture->Dereference();
}

// Every node keeps its own count, so UnloadMedia must later walk the same tree; a child added or
// removed in between would end up with unequal loads and unloads.
long RTSEffect::LoadMedia(GEModelManager* models, GETextureManager* textures, RTSSoundManager* sounds,
                          SESoundManager* engine, bool flag)
{
    mMedia.Acquire(RTSEffectMediaGuard(), [&] { LoadMediaNode(models, textures, sounds, engine, flag); });
    for (RTSEffect* child : mChildren) {
        const long result = child->LoadMedia(models, textures, sounds, engine, flag);
        if (result != 0) return result;
    }
    return 0;
}

long RTSEffect::UnloadMedia(GEModelManager* models, GETextureManager* textures, RTSSoundManager* sounds,
                            SESoundManager* engine)
{
    mMedia.Release(RTSEffectMediaGuard(), [&] { UnloadMediaNode(engine); });
    for (RTSEffect* child : mChildren) {
        const long result = child->UnloadMedia(models, textures, sounds, engine);
        if (result != 0) return result;
    }
    return 0;
}

// Tells the count of this node only, not of its children.
int32_t RTSEffect::GetMediaCount() const { return const_cast<ZVUseCount&>(mMedia).GetCount(RTSEffectMediaGuard()); }

bool RTSEffect::GetMediaLoading() const { return const_cast<ZVUseCount&>(mMedia).IsBusy(RTSEffectMediaGuard()); }
