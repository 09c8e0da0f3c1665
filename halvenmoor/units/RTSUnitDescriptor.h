#pragma once
// How one kind of unit looks, moves its model and sounds: the in-memory form
// of a unit descriptor file ("units\NAME.udf"), shared by name through the
// descriptor cache (RTSUnitManager.h). It holds up to 34 animations (frame
// ranges, timing, model and five texture names each), the effects and sounds
// attached to events and frames, rendering parameters, and lookup tables
// built from them.
//
// File layout (little-endian, no padding; strings in the engine's saved
// form, a u32 count then that many bytes). Header: "USTR", version 0 to 22.
// Body, in this order, each field only in the versions named:
//   1 name
//   2 media count u32 (2-22; versions 0 and 1 have exactly 14 records)
//   3 media records: model, main texture, shadow (19-), bump (3-), fourth
//     (5-), fifth (6-) texture, each a u8 present flag and, when non-zero,
//     the string (absent: animation 0's value); then u8 main-texture alpha
//   4 effect count u32, effects: name, event u32, extra u32, frame u32, tag
//     name, group u32, scale f32, animation filter u32 (11-), condition u32
//     (11-)
//   5 sound count u32, sounds: name, event u32, frame u32, group u32
//   6 an ignored string (0-19); animation 0's shadow texture, given to all
//     animations (0-18)
//   7 timing count u32 (2-22; versions 0 and 1 have exactly 14 records)
//   8 timing records: first, last, duration, pause u32; loops, halvable u8;
//     flag C u8 (2-); flag D u8 (7-); transition u32 (8-; in 8 to 14 a value
//     of 500 means 300)
//   9 ignored f32, alpha-test reference f32, ignored u32 (0 only); detail
//     switch size f32, two ignored f32 (1-); alpha damage, decal damage u8
//     (5-); tree u8 (6-); ignored u8 (9-16); volumetric shadow u8 (14-);
//     always blended u8 (16-); model scale f32 (18-); second pass u8 (21-);
//     burn scale f32, burn rate f32, burn period u32 (10-); rot style u32
//     (12-); copy marker u8 (13-); detail scheme u32 (20-); texture
//     reduction cap u32 (22)
//
// Reading checks every field against the bytes left: a wrong magic, a
// version above 22, a count above 34 (media, timing) or above what the bytes
// left can hold (effects, sounds), a frame above 65,535, a string longer
// than 260 bytes and a file cut short all give 9, and the descriptor is left
// at its defaults.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/units/RTSAnimatedParts.h"

class FSFile;
class FSPath;
class GEModel;
class GETransformation;
class GEViewport;
class RTSUnitManager;
class RTSUnitDescriptorMedia;

inline constexpr uint32_t krtsDescriptorMagic = 0x52545355; // "USTR"
inline constexpr uint32_t krtsDescriptorNewestVersion = 22;
inline constexpr size_t krtsAnimationCount = 34;
inline constexpr uint32_t krtsMaxFrame = 65535;
inline constexpr uint32_t krtsMaxDescriptorText = 260;
inline constexpr uint32_t krtsAnyAnimation = 0x7FFFFFFF;
inline constexpr uint32_t krtsNoCondition = 0x7FFFFFFF;
inline constexpr long krtsBadDescriptor = 9;

class RTSUnitDescriptor : public UReferenceCounter {
public:
    struct AnimationTiming {
        uint32_t mFirstFrame = 0;
        uint32_t mLastFrame = 0;
        uint32_t mFrameDuration = 100;
        uint32_t mCyclePause = 0;
        uint32_t mTransitionTime = 300;
        uint8_t mLoops = 1;
        uint8_t mHalvable = 1;
        uint8_t mFlagC = 0;
        uint8_t mFlagD = 1;
        bool HasFrames() const { return mLastFrame != mFirstFrame; }
    };
    struct AnimationMedia {
        UWideString mModelName;
        std::array<UWideString, 5> mTextureNames; // main, shadow, bump, fourth, fifth
        uint8_t mMainTextureAlpha = 0;
    };
    struct EffectAttachment {
        UWideString mEffectName;
        UWideString mTagName;
        uint32_t mAnimationFilter = krtsAnyAnimation;
        uint32_t mEventKey = 0;
        uint32_t mExtraValue = 0;
        uint32_t mGroup = 1;
        uint32_t mCondition = krtsNoCondition;
        uint32_t mFrame = 0;
        float mScale = 1.0f;
    };
    struct SoundAttachment {
        UWideString mSoundName;
        uint32_t mEventKey = 0;
        uint32_t mGroup = 1;
        uint32_t mFrame = 0;
    };
    using NumberList = std::vector<uint32_t>;

    RTSUnitDescriptor();
    RTSUnitDescriptor(const RTSUnitDescriptor&) = delete;
    RTSUnitDescriptor& operator=(const RTSUnitDescriptor&) = delete;

    // Back to the defaults (every load starts here).
    void Reset();
    // Reads a whole descriptor file (opened here when it is not open).
    long Load(FSFile& file);
    // The same over bytes held in memory.
    long LoadFromBytes(const uint8_t* data, size_t size);

    // Attachment numbers of a group: by event key when it is non-zero, else
    // by frame; null when there are none.
    const NumberList* GetEffectAttachments(uint32_t eventKey, uint32_t frame) const;
    const NumberList* GetSecondGroupEffectAttachments(uint32_t eventKey, uint32_t frame) const;
    const NumberList* GetSoundAttachments(uint32_t eventKey, uint32_t frame) const;
    const NumberList* GetSecondGroupSoundAttachments(uint32_t eventKey, uint32_t frame) const;
    // The sound attachment of a frame of an animation, or -1.
    int32_t GetFrameSound(uint32_t animation, uint32_t frame) const;
    static uint32_t GetFollowUpAnimation(uint32_t animation);
    uint32_t GetMemorySize() const;

    // Drops a holder's reference; the holder before last hands the
    // descriptor back to its cache, which frees it. Runs under the cache's
    // lock so that it cannot race a lookup adding a reference.
    void Release();

    // Media use by holders (headless: counts only; with media hooks the
    // first loads and the last unloads).
    long LoadMedia(RTSUnitDescriptorMedia* media, bool halveFrames);
    long UnloadMedia(RTSUnitDescriptorMedia* media);
    int32_t GetMediaLoadCount() const;

    // The parts of a detail slot (0 to 2) from its model tree (the slot's
    // model of animation 0, placed at the parent transformation).
    void BuildParts(GEModel* model, const GETransformation& parent, uint32_t slot);
    // Reads the turrets the simulation aims (mTurretLayout) from animation
    // 0's model file ("models\\NAME.cem", else "NAME.cem", on the path),
    // through a model manager of its own so that nothing drawn or cached
    // elsewhere changes what it finds. Only the first call reads; later
    // ones keep its result. 0 when the model was read (a model without
    // turret parts leaves the layout empty), 3 when there is no model to
    // read (empty too: the unit has no turrets).
    long ReadTurretLayout(FSPath* path);
    // 0 and the turret's index within its slot (slots 0, 1, 2 searched in
    // order) for a turret of that model, else 3.
    long FindTurret(const GEModel* model, uint32_t& index) const;
    // The frame a halved animation keeps in place of a dropped one: frames
    // the animation's model group drops (every second frame of a halvable
    // animation of more than four frames) step back by one.
    uint32_t GetKeptFrame(uint32_t animation, uint32_t frame) const;
    // Works out the dropped frames again from the timings (loading does).
    void BuildKeptFrames();
    // Notes the sub-models of an animation's model tree that burning leaves
    // out (names ending in "noburn", any letter case); whoever loads the
    // models calls it, and forgets them with the models.
    void CollectNoBurnModels(uint32_t animation, GEModel* model);
    void ForgetNoBurnModels();
    // The burning passes hide those models around their pass and show them
    // again; nothing for an animation without them.
    void HideNoBurnModels(uint32_t animation) const;
    void ShowNoBurnModels(uint32_t animation) const;
    // The detail slot to draw: 1 (far) when the near and far models differ,
    // detail is not held fixed and the lowest model covers fewer pixels than
    // the switch size; else 0.
    uint32_t SelectDetailSlot(GEModel* nearModel, GEModel* farModel, GEModel* lowestModel, GEViewport* viewport,
                              GETransformation& placement, float scale, bool fixedDetail) const;

    const AnimationTiming& GetTiming(size_t animation) const { return mAnimationTiming[animation]; }
    const AnimationMedia& GetMedia(size_t animation) const { return mAnimationMedia[animation]; }

    std::vector<EffectAttachment> mEffectAttachments;
    std::vector<SoundAttachment> mSoundAttachments;
    std::array<RTSModelParts, 3> mParts; // per detail slot
    // The turrets of animation 0's model as the simulation knows them, in
    // the order the model's tree is walked (the order of a unit's turret
    // yaws and of the drawn model's turret parts), placed in the model's
    // coordinates by their first-frame transformations, without models.
    // The same on every machine, drawing or not: ReadTurretLayout fills it.
    std::vector<RTSTurret> mTurretLayout;
    uint8_t mTurretLayoutRead = 0; // 0 not yet, 1 read, 2 no model to read
    NumberList mAnimation0Choices, mAnimation21Choices, mAnimation4FollowUps, mAnimation4Choices;
    std::vector<std::unique_ptr<NumberList>> mFirstEffectsByFrame, mSecondEffectsByFrame;
    std::vector<std::unique_ptr<NumberList>> mFirstSoundsByFrame, mSecondSoundsByFrame;
    std::map<uint32_t, NumberList> mFirstEffectsByEvent, mSecondEffectsByEvent;
    std::map<uint32_t, NumberList> mFirstSoundsByEvent, mSecondSoundsByEvent;
    std::array<std::map<uint32_t, uint32_t>, krtsAnimationCount> mFrameSounds;
    // Per animation: the frames its model group drops, each with its step
    // to the frame kept (-1).
    std::array<std::map<uint32_t, int32_t>, krtsAnimationCount> mKeptFrames;
    // Per animation: the loaded models burning leaves out (no references:
    // the loader holds the models).
    std::array<std::vector<GEModel*>, krtsAnimationCount> mNoBurnModels;
    std::array<AnimationTiming, krtsAnimationCount> mAnimationTiming;
    std::array<AnimationMedia, krtsAnimationCount> mAnimationMedia;
    UWideString mName;
    float mDetailSwitchSize = 0;
    std::array<float, 3> mObsolete{};
    float mAlphaTestReference = 0;
    float mBurnScrollRate = 1.0f / 1500.0f;
    float mBurnTextureScale = 2.5f;
    float mModelScale = 1.0f;
    uint32_t mDetailScheme = 1;
    uint32_t mPlayerColorMode = 0;
    uint32_t mRotStyle = 1;
    uint32_t mBurnScrollPeriod = 1500;
    uint32_t mFrameTableSize = 0;
    uint32_t mTextureReductionCap = 2;
    uint32_t mFileVersion = 0;
    uint8_t mDecalDamage = 0, mAlphaDamage = 0, mIsTree = 0, mCopyMarker = 0;
    uint8_t mVolumetricShadow = 1, mSecondPassFlag = 1, mAlwaysBlended = 0;
    uint8_t mFramesHalved = 0;
    uint8_t mEffectLookupFlag = 1;

protected:
    ~RTSUnitDescriptor() override;

private:
    friend class RTSUnitManager;
    long ReadBody(class ZVArchive& in, uint32_t version);
    void BuildAttachmentTables();
    void BuildChoiceLists();

    RTSUnitManager* mCache = nullptr; // the cache holding it, set by the cache
    std::unique_ptr<struct RTSDescriptorUse> mUse;
};

// The steps that load and unload a descriptor's media. The game's managers
// implement them; without them (headless) a descriptor holds file data only.
class RTSUnitDescriptorMedia {
public:
    virtual ~RTSUnitDescriptorMedia() = default;
    virtual long LoadModels(RTSUnitDescriptor&, bool halveFrames) = 0;
    virtual long LoadTextures(RTSUnitDescriptor&) = 0;
    virtual long LoadEffects(RTSUnitDescriptor&) = 0;
    virtual long LoadSounds(RTSUnitDescriptor&) = 0;
    virtual long UnloadModels(RTSUnitDescriptor&) = 0;
    virtual long UnloadTextures(RTSUnitDescriptor&) = 0;
    virtual long UnloadEffects(RTSUnitDescriptor&) = 0;
    virtual long UnloadSounds(RTSUnitDescriptor&) = 0;
};
