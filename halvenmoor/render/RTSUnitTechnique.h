#pragma once
// The unit and tree techniques: one object per technique class (64 to 82)
// and quality level, shared by every unit, drawing one unit at a time from
// its RTSUnitParameters. What differs between levels lives in two strategy
// objects the technique owns (render states; texture stages). Also here:
// the table of the nineteen classes with its fallbacks, the per-unit choice
// of techniques, and the sorters that order units by class and depth.
//
// Quality names: a technique's built level is GETechnique::GetQuality; the
// level the game last asked for (stamped by the manager) is
// GETechnique::GetRequestedQuality.

#include <atomic>
#include <cstdint>
#include <vector>

#include "corvane/util/UList.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETechnique.h"

class GECachedRenderData;
class GEModel;
class GERasterizer;
class GETexture;
class RTSUnitDescriptor;
class RTSUnitParameters;
struct RTSModelParts;

// The media of one state and variant of a descriptor, as loaded for drawing.
struct RTSUnitStateMedia {
    GEModel* mModel = nullptr;
    GETexture* mMainTexture = nullptr;
    GETexture* mBumpTexture = nullptr;
    GETexture* mSecondTexture = nullptr;
    GETexture* mBurnTexture = nullptr;
    // The ground shadow drawn under the unit.
    GETexture* mShadowTexture = nullptr;
};

// Where the techniques find a descriptor's loaded media and its player-colour
// materials (the unit rendering installs it).
class RTSUnitMediaSource {
public:
    virtual ~RTSUnitMediaSource() = default;
    virtual bool GetStateMedia(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                               RTSUnitStateMedia& out) = 0;
    // Colours the player-colour materials (mode 1 only); with onlyPlayerColor
    // shows nothing else.
    virtual void ColorPlayerMaterials(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                                      const GEColor& color, float brightness, bool onlyPlayerColor) = 0;
    // Back to white materials, all shown.
    virtual void RestoreMaterials(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant) = 0;
    // Hides (or shows again) the state's extra models, the ones a burning
    // pass leaves out.
    virtual void ShowExtraModels(const RTSUnitDescriptor&, uint32_t /*state*/, bool /*show*/) {}
    // The descriptor's tag point of a key (8: where bars and banners hang)
    // for a state and variant, in model units; false when the state's model
    // has none. Nothing is added for a missing key.
    virtual bool GetTagPoint(const RTSUnitDescriptor&, uint32_t /*state*/, uint32_t /*variant*/, uint32_t /*key*/,
                             GE3DPoint& /*out*/)
    {
        return false;
    }
    // The moving parts of the state's model for a variant, in the order the
    // descriptor's part walk gives them; null when there are none.
    virtual const RTSModelParts* GetStateParts(const RTSUnitDescriptor&, uint32_t /*state*/, uint32_t /*variant*/)
    {
        return nullptr;
    }
};

class RTSPrepareRenderStates {
public:
    virtual long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                                     uint32_t secondPass, uint32_t passIndex) = 0;
    virtual long PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                          uint32_t colorMode) = 0;
    virtual long RestoreRenderStates(RTSUnitParameters&, GERasterizer&, unsigned long) { return 0; }
    virtual ~RTSPrepareRenderStates() = default;
};

class RTSPrepareTextures {
public:
    virtual long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass,
                                 uint32_t passIndex) = 0;
    virtual ~RTSPrepareTextures() = default;
};

class RTSUnitTechnique : public GETechnique {
public:
    enum Class : unsigned long {
        kNormalUnit = 64,
        kAlphaDamagedUnit = 65,
        kDecalDamagedUnit = 66,
        kComplexDamagedUnit = 67,
        kBumpmappedUnit = 68,
        kAlphaDamagedBMUnit = 69,
        kDecalDamagedBMUnit = 70,
        kComplexDamagedBMUnit = 71,
        kBurningUnit = 72,
        kCloakedUnit = 73,
        kWaterCausticUnit = 74,
        kHighlightedUnit = 75,
        kUnitReflection = 76,
        kNormalTree = 77,
        kGrowingTree = 78,
        kWaterCausticTree = 79,
        kBurningTree = 80,
        kTreeReflection = 81,
        kHighlightedTree = 82,
    };
    static constexpr unsigned long kFirstClass = 64;
    static constexpr unsigned long kClassCount = 19;

    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters*, GERasterizer*, unsigned long) override { return 0; }
    // Picks the first pass variant the screen can run: 0, or 9.
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;
    ~RTSUnitTechnique() override;
    virtual long PrepareUnitSpecular(RTSUnitParameters& p, GERasterizer& r, unsigned long s);
    virtual long RestoreUnitSpecular(RTSUnitParameters& p, GERasterizer& r, unsigned long s);

    uint32_t GetPassIndex() const { return mPassIndex; }
    uint32_t GetPassCount() const { return mPassCount; }
    bool GetUseDepthPrepass() const { return mUseDepthPrepass != 0; }
    // The water layer's mirror images draw with the depth pre-pass.
    void SetUseDepthPrepass(bool use) { mUseDepthPrepass = use ? 1 : 0; }
    RTSPrepareRenderStates* GetRenderStates() const { return mRenderStates; }
    RTSPrepareTextures* GetTextureStrategy() const { return mTextures; }

    // Chooses one of four levels: below 26 the first, below 51 the second,
    // above 75 the fourth, else the third.
    static uint32_t ChooseFourLevel(unsigned long requested);

    static RTSUnitMediaSource* sMedia;

protected:
    RTSUnitTechnique(unsigned long classId, unsigned long quality, uint32_t passCount, bool secondPassStates,
                     RTSPrepareRenderStates* states, RTSPrepareTextures* textures);

    RTSPrepareRenderStates* mRenderStates;
    RTSPrepareTextures* mTextures;
    uint32_t mPassIndex = 0;
    uint32_t mPassCount;
    uint8_t mUseDepthPrepass = 0;
    uint8_t mSecondPassRenderStates;
};

// Blending (1, 0) for an opaque unit whose descriptor does not always blend,
// else (4, 5).
void RTSSetUnitBlending(RTSUnitParameters& p, GERasterizer& r, unsigned long s);
// The shared states of the depth-only pre-pass.
long RTSPrepareSharedDepthStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s);
// Draws the connection pieces of a wall model.
void RTSDrawWallPieces(RTSUnitParameters& p, GERasterizer& r, unsigned long s);
// The descriptor's alpha-test reference, 0 without a descriptor.
float RTSGetAlphaTestReference(const RTSUnitParameters& p);

// The media of the parameters' state and variant (empty without a
// descriptor or a media source).
RTSUnitStateMedia RTSGetStateMedia(const RTSUnitParameters& p);
// The descriptor's player-colour mode, 0 without a descriptor.
uint32_t RTSGetColorMode(const RTSUnitParameters& p);
// Poses the model for a pass with a drawing procedure of its own: hides the
// connection pieces of a wall or gate model, moves the gate part by the part
// offset, then frames, the given opacity, scale, placement and the part
// orientations from the unit.
void RTSPoseUnitModel(RTSUnitParameters& p, GEModel& model, float opacity);
// Prepares the model's transforms from the cached render data when it has
// its transforms cached, else from the pose.
void RTSPrepareModelTransforms(GEModel& model, GECachedRenderData* cache);
// The wall pieces after a model draw, when the model is a wall or a gate.
void RTSDrawWallPiecesAfter(RTSUnitParameters& p, GEModel* model, GERasterizer& r, unsigned long s);
// Hides or shows the state's extra models through the media source.
void RTSShowExtraModels(const RTSUnitParameters& p, bool show);
// One vertex shader register.
void RTSSetVertexConstant(GERasterizer& r, unsigned long index, float x, float y, float z, float w, unsigned long s);

// One texture stage set on |on|: its texture (may be null), colour and alpha
// operations (argument 1, argument 2, operation), linear minification and
// magnification, the mip filter (anisotropy 16 with filter 3), bias 0, wrap
// addressing and the coordinate set.
struct RTSStageSetting {
    unsigned long mColorArg1, mColorArg2, mColorOp;
    unsigned long mAlphaArg1, mAlphaArg2, mAlphaOp;
};
void RTSSetStage(GETexture& on, unsigned long stage, GETexture* texture, const RTSStageSetting& setting,
                 unsigned long mipFilter, unsigned long coordIndex);
// Turns the stage and every later one off.
void RTSDisableStage(GETexture& on, unsigned long stage);

// The highlight flash's fade, 1 at its start down to about 0 at 350 ms.
float RTSGetHighlightFade(const RTSUnitParameters& p);

// --------------------------------------------------------- the table

class GETechniqueManager;
void RTSBuildUnitTechniqueTable(GETechniqueManager& manager, GERasterizer* rasterizer, unsigned long screen,
                                unsigned long quality);
RTSUnitTechnique* RTSGetUnitTechnique(unsigned long classId);
// Appends the techniques that draw the unit this frame, in drawing order.
void RTSChooseUnitTechniques(RTSUnitParameters& p, std::vector<RTSUnitTechnique*>& techniques);
// A record flashes while less than 351 ms have passed since its highlight
// start (the difference taken as unsigned: a start in the future does not).
bool RTSIsHighlightLit(const RTSUnitParameters& p);
// Whether the graphics preferences show cloaked units as plain ones.
extern std::atomic<bool> gShowCloakedUnitsPlainly;

// --------------------------------------------------------- the sorters

class RTSUnitDepthSorter {
public:
    using List = UList<RTSUnitParameters*>;
    // The node pool of every depth sorter: 256 nodes a block, at most 16
    // blocks, one made at once; a cleared list parks its nodes in the list
    // type's quick pool, so a warm frame allocates nothing. Made once (the
    // first sorter does it); graphics thread only.
    static void PrepareNodePool();

    RTSUnitDepthSorter() { PrepareNodePool(); }
    RTSUnitDepthSorter(const RTSUnitDepthSorter&) = delete;
    RTSUnitDepthSorter& operator=(const RTSUnitDepthSorter&) = delete;
    virtual ~RTSUnitDepthSorter() = default;

    void SetBucketCount(uint32_t n);
    // Files the unit by depth (0 near to 1 far); a depth that maps outside
    // the buckets (negative, huge, not a number) goes to the last one. A
    // unit for which no node can be had is left out.
    void Insert(RTSUnitParameters* p, float depth);
    void Clear();
    bool GetIsEmpty() const { return mEmpty; }
    uint32_t GetCount() const { return mList.GetCount(); }
    // The units in drawing order.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        for (const List::Node* n = mList.GetHead(); n != nullptr; n = n->mNext) visit(n->mValue);
    }
    std::vector<RTSUnitParameters*> GetItems() const;
    // The bucket an insert of that depth goes to.
    uint32_t BucketOf(float depth) const;

private:
    List mList;
    std::vector<List::Node*> mBuckets; // each bucket's most recent node, or null
    uint32_t mBucketCount = 0;
    uint32_t mHighestBucket = 0;
    uint32_t mLowestUsed = 0;
    uint32_t mHighestUsed = 0;
    bool mEmpty = true;
};

class RTSUnitTechniqueSorter {
public:
    static constexpr uint32_t kDefaultBuckets = 128;
    RTSUnitTechniqueSorter();
    RTSUnitTechniqueSorter(const RTSUnitTechniqueSorter&) = delete;
    RTSUnitTechniqueSorter& operator=(const RTSUnitTechniqueSorter&) = delete;
    virtual ~RTSUnitTechniqueSorter() = default;

    void Insert(RTSUnitParameters* p, const RTSUnitTechnique* technique, float depth, uint32_t time);
    void Clear();
    void Reset();
    void SetBucketCount(uint32_t n);
    RTSUnitDepthSorter& GetDepthSorter(unsigned long classId);
    uint32_t GetLastUseTime() const { return mLastUse; }
    bool GetIsEmpty() const { return mEmpty; }

private:
    RTSUnitDepthSorter mSorters[RTSUnitTechnique::kClassCount];
    uint32_t mLastUse = 0;
    uint32_t mBucketCount = 0;
    bool mEmpty = true;
};
