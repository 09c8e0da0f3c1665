/*
 * Reads a unit's binary descriptor, in any version up to krtsDescriptorNewestVersion, and builds
 * the tables the game looks things up in. LoadFromBytes resets the object, checks the header and
 * lets ReadBody fill the animation media, the effect and sound attachments, the timing and the
 * rendering values. The attachment tables, choice lists and kept frames are then derived from
 * these and have to be rebuilt whenever they change. Media loading is counted separately under one
 * shared guard, and the part lists are filled from models through BuildParts.
 */
#include "halvenmoor/units/RTSUnitDescriptor.h"

#include <algorithm>
#include <map>
#include <string>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/tables/ZVUseCount.h"

struct RTSDescriptorUse {
    ZVUseCount mCount;
};

namespace {

// One guard for the media of every descriptor.
ZVUseGuard& MediaGuard()
{
    // Created on the first call, so it is ready even if a descriptor is used during static
    // initialization.
    static ZVUseGuard guard;
    return guard;
}

// Files of versions 0 and 1 carry no record counts; they hold this many media and timing records.
constexpr size_t kLegacyRecords = 14;

// A string field in the engine's saved form, bounded.
void ReadText(ZVArchive& in, UWideString& text) { in.Text("text", text, krtsMaxDescriptorText); }

// A present flag and, when set, the string; absent: the fallback.
void ReadOptionalText(ZVArchive& in, UWideString& text, const UWideString& fallback)
{
    uint8_t present = 0;
    in.U8("present", present);
    if (in.Failed()) return;
    if (present != 0)
        ReadText(in, text);
    else
        text = fallback;
}

void ReadFrame(ZVArchive& in, uint32_t& frame)
{
    in.U32("frame", frame);
    // Frame numbers decide the size of the per-frame tables in BuildAttachmentTables, so one above
    // the limit fails the whole load instead of asking for a huge table.
    if (!in.Failed() && frame > krtsMaxFrame) in.Fail();
}

const RTSUnitDescriptor::NumberList* Lookup(const std::map<uint32_t, RTSUnitDescriptor::NumberList>& byEvent,
                                            const std::vector<std::unique_ptr<RTSUnitDescriptor::NumberList>>& byFrame,
                                            uint32_t eventKey, uint32_t frame)
{
    // A non-zero event key decides alone: when it has no entry the answer is null, and the frame
    // is not tried instead.
    if (eventKey != 0) {
        auto it = byEvent.find(eventKey);
        return it != byEvent.end() ? &it->second : nullptr;
    }
    return frame < byFrame.size() ? byFrame[frame].get() : nullptr;
}

} // namespace

RTSUnitDescriptor::RTSUnitDescriptor() : mUse(std::make_unique<RTSDescriptorUse>()) { Reset(); }

// Defined here because RTSDescriptorUse has to be a complete type where mUse is destroyed.
RTSUnitDescriptor::~RTSUnitDescriptor() = default;

// Puts back the defaults that older files rely on, since ReadBody leaves a value alone when the
// version does not carry it. The media use count and the cache pointer are not touched.
void RTSUnitDescriptor::Reset()
{
    mEffectAttachments.clear();
    mSoundAttachments.clear();
    for (RTSModelParts& parts : mParts) parts.Clear();
    mTurretLayout.clear();
    mTurretLayoutRead = 0;
    for (auto& frames : mKeptFrames) frames.clear();
    ForgetNoBurnModels();
    mAnimation0Choices.clear();
    mAnimation21Choices.clear();
    mAnimation4FollowUps.clear();
    mAnimation4Choices.clear();
    mFirstEffectsByFrame.clear();
    mSecondEffectsByFrame.clear();
    mFirstSoundsByFrame.clear();
    mSecondSoundsByFrame.clear();
    mFirstEffectsByEvent.clear();
    mSecondEffectsByEvent.clear();
    mFirstSoundsByEvent.clear();
    mSecondSoundsByEvent.clear();
    for (auto& map : mFrameSounds) map.clear();
    for (size_t a = 0; a < krtsAnimationCount; ++a) {
        mAnimationTiming[a] = AnimationTiming();
        // These three play once by default. The setting matters for 16 and 17 in files with 14
        // timing records, which say nothing about them.
        if (a == 4 || a == 16 || a == 17) mAnimationTiming[a].mLoops = 0;
        mAnimationMedia[a] = AnimationMedia();
    }
    mName = "";
    mDetailSwitchSize = 0;
    mObsolete = {0, 0, 0};
    mAlphaTestReference = 0;
    // The default rate is the reciprocal of the default period of 1500 set below; files before
    // version 10 keep both.
    mBurnScrollRate = 1.0f / 1500.0f;
    mBurnTextureScale = 2.5f;
    mModelScale = 1.0f;
    mDetailScheme = 1;
    mPlayerColorMode = 0;
    mRotStyle = 1;
    mBurnScrollPeriod = 1500;
    mFrameTableSize = 0;
    mTextureReductionCap = 2;
    mFileVersion = 0;
    mDecalDamage = mAlphaDamage = mIsTree = mCopyMarker = mAlwaysBlended = mFramesHalved = 0;
    mVolumetricShadow = mSecondPassFlag = mEffectLookupFlag = 1;
}

long RTSUnitDescriptor::Load(FSFile& file)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // Done before reading, so a failed read leaves the defaults and not the previous contents.
    Reset();
    if (const long result = ZVReadWholeFile(file, bytes, error, 16u << 20); result != 0) return result;
    return LoadFromBytes(bytes.data(), bytes.size());
}

long RTSUnitDescriptor::LoadFromBytes(const uint8_t* data, size_t size)
{
    Reset();
    ZVArchive in = ZVArchive::Reader(data, size);
    uint32_t magic = 0;
    uint32_t version = 0;
    in.U32("magic", magic);
    if (in.Failed() || magic != krtsDescriptorMagic) return krtsBadDescriptor;
    in.U32("version", version);
    if (in.Failed()) return krtsBadDescriptor;
    // Stored before the version is judged, so that a caller can still see which version was
    // refused.
    mFileVersion = version;
    long result = version > krtsDescriptorNewestVersion ? krtsBadDescriptor : ReadBody(in, version);

    // In files up to version 3 the animations from 14 on take the media of animation 0, even where
    // the file has records for them. Their shadow texture, slot 1, is saved around the copy
    // because ReadBody set it from the single name those files carry.
    if (result == 0 && version <= 3) {
        for (size_t a = 14; a < krtsAnimationCount; ++a) {
            const UWideString shadow = mAnimationMedia[a].mTextureNames[1];
            mAnimationMedia[a] = mAnimationMedia[0];
            mAnimationMedia[a].mTextureNames[1] = shadow;
        }
    }
    // These values were read just to keep the reader in step with the file.
    mObsolete = {0, 0, 0};
    if (result != 0) {
        // A broken file leaves nothing of itself behind.
        Reset();
        // Reset has set the version to 0, so it is put back for the caller.
        mFileVersion = version;
        return result;
    }
    for (AnimationMedia& media : mAnimationMedia) {
        media.mModelName.Compact();
        for (UWideString& name : media.mTextureNames) name.Compact();
    }
    mName.Compact();
    // Both steps need final data: the choices depend on the timing, and the kept frames group
    // animations by model name, which the copying for old versions above can change.
    BuildChoiceLists();
    BuildKeptFrames();
    return 0;
}

// The order of the reads and the version tests together are the file format. Moving a read, or
// changing its condition, shifts all that follows it. Loops stop at the first failure, and the
// checks between sections return before half-read values are used.
long RTSUnitDescriptor::ReadBody(ZVArchive& in, uint32_t v)
{
    ReadText(in, mName);

    // Animation media.
    uint32_t mediaCount = kLegacyRecords;
    if (v >= 2 && !in.Count("media", mediaCount, krtsAnimationCount, 2)) return in.Result();
    for (uint32_t a = 0; a < mediaCount && !in.Failed(); ++a) {
        AnimationMedia& media = mAnimationMedia[a];
        const AnimationMedia& first = mAnimationMedia[0];
        // An absent string means the same as in animation 0. That works because record 0 is read
        // first; for record 0 itself the fallback is its own field.
        ReadOptionalText(in, media.mModelName, first.mModelName);
        ReadOptionalText(in, media.mTextureNames[0], first.mTextureNames[0]);
        if (v >= 19) ReadOptionalText(in, media.mTextureNames[1], first.mTextureNames[1]);
        if (v >= 3) ReadOptionalText(in, media.mTextureNames[2], first.mTextureNames[2]);
        if (v >= 5) ReadOptionalText(in, media.mTextureNames[3], first.mTextureNames[3]);
        if (v >= 6) ReadOptionalText(in, media.mTextureNames[4], first.mTextureNames[4]);
        in.U8("alpha", media.mMainTextureAlpha);
    }
    if (in.Failed()) return in.Result();

    // Effects: at least 28 bytes each (two empty strings and five numbers).
    uint32_t effects = 0;
    // The 28 bytes are two empty strings of 4 bytes and five numbers of 4. Version 11 adds 8 more,
    // but the minimum has to hold for older files too.
    if (!in.Count("effects", effects, UINT32_MAX, 28)) return in.Result();
    mEffectAttachments.resize(effects);
    for (EffectAttachment& e : mEffectAttachments) {
        ReadText(in, e.mEffectName);
        in.U32("event", e.mEventKey);
        in.U32("extra", e.mExtraValue);
        ReadFrame(in, e.mFrame);
        ReadText(in, e.mTagName);
        in.U32("group", e.mGroup);
        in.F32("scale", e.mScale);
        // Older files leave the filter and the condition at their defaults.
        if (v >= 11) {
            in.U32("filter", e.mAnimationFilter);
            in.U32("condition", e.mCondition);
        }
        if (in.Failed()) return in.Result();
    }

    // Sounds: at least 16 bytes each.
    uint32_t sounds = 0;
    if (!in.Count("sounds", sounds, UINT32_MAX, 16)) return in.Result();
    mSoundAttachments.resize(sounds);
    for (SoundAttachment& s : mSoundAttachments) {
        ReadText(in, s.mSoundName);
        in.U32("event", s.mEventKey);
        ReadFrame(in, s.mFrame);
        in.U32("group", s.mGroup);
        if (in.Failed()) return in.Result();
    }

    // A string that is no longer used, but has to be read past.
    if (v <= 19) {
        UWideString ignored;
        ReadText(in, ignored);
    }
    if (v <= 18) {
        UWideString shadow;
        ReadText(in, shadow);
        // Up to version 18 one shadow texture serves all animations; from version 19 on each media
        // record names its own.
        for (AnimationMedia& media : mAnimationMedia) media.mTextureNames[1] = shadow;
    }
    if (in.Failed()) return in.Result();

    // Animation timing.
    uint32_t timingCount = kLegacyRecords;
    // The 18 bytes are four 4-byte numbers and two flag bytes, the part common to all versions.
    if (v >= 2 && !in.Count("timing", timingCount, krtsAnimationCount, 18)) return in.Result();
    for (uint32_t a = 0; a < timingCount && !in.Failed(); ++a) {
        AnimationTiming& t = mAnimationTiming[a];
        ReadFrame(in, t.mFirstFrame);
        ReadFrame(in, t.mLastFrame);
        in.U32("duration", t.mFrameDuration);
        in.U32("pause", t.mCyclePause);
        in.U8("loops", t.mLoops);
        in.U8("halvable", t.mHalvable);
        if (v >= 2) in.U8("flagC", t.mFlagC);
        if (v >= 7) in.U8("flagD", t.mFlagD);
        if (v >= 8) {
            in.U32("transition", t.mTransitionTime);
            // In files of versions 8 to 14 a transition time of exactly 500 is taken as 300; other
            // values, and 500 in newer files, stand as written.
            if (v <= 14 && t.mTransitionTime == 500) t.mTransitionTime = 300;
        }
    }
    if (in.Failed()) return in.Result();

    // Rendering parameters.
    uint32_t ignoredWord = 0;
    uint8_t ignoredByte = 0;
    in.F32("ignored", mObsolete[0]);
    in.F32("alphaTest", mAlphaTestReference);
    // Version 0 has one unused word here, where later versions have the detail switch size and two
    // unused numbers.
    if (v == 0) in.U32("ignored", ignoredWord);
    if (v >= 1) {
        in.F32("detailSwitch", mDetailSwitchSize);
        in.F32("ignored", mObsolete[1]);
        in.F32("ignored", mObsolete[2]);
    }
    if (v >= 5) {
        in.U8("alphaDamage", mAlphaDamage);
        in.U8("decalDamage", mDecalDamage);
    }
    if (v >= 6) in.U8("tree", mIsTree);
    if (v >= 9 && v <= 16) in.U8("ignored", ignoredByte);
    if (v >= 14) in.U8("volumetricShadow", mVolumetricShadow);
    if (v >= 16) in.U8("alwaysBlended", mAlwaysBlended);
    if (v >= 18) in.F32("modelScale", mModelScale);
    if (v >= 21) in.U8("secondPass", mSecondPassFlag);
    // The version tests do not ascend: the burn values came with version 10 but lie in the file
    // after fields of versions 18 and 21. Sorting these lines by version would misread the file.
    if (v >= 10) {
        in.F32("burnScale", mBurnTextureScale);
        in.F32("burnRate", mBurnScrollRate);
        in.U32("burnPeriod", mBurnScrollPeriod);
    }
    if (v >= 12) in.U32("rotStyle", mRotStyle);
    if (v >= 13) in.U8("copyMarker", mCopyMarker);
    if (v >= 20) in.U32("detailScheme", mDetailScheme);
    if (v >= 22) in.U32("textureCap", mTextureReductionCap);
    if (in.Failed()) return in.Result();

    BuildAttachmentTables();
    return 0;
}

// Turns the flat attachment lists into lookups by event and by frame. The lists hold positions in
// mEffectAttachments and mSoundAttachments, so those vectors must not be reordered afterwards
// without building again.
void RTSUnitDescriptor::BuildAttachmentTables()
{
    uint32_t largest = 0;
    bool any = false;
    for (const AnimationTiming& t : mAnimationTiming) {
        if (t.mLastFrame > 0) any = true;
        largest = std::max(largest, t.mLastFrame);
    }
    // Last frames of 0, 30 and 59 give 60 entries, for frames 0 to 59. When no animation ends
    // after frame 0 the tables stay empty, and frame attachments are not listed.
    mFrameTableSize = any ? largest + 1 : 0;
    for (auto* table : {&mFirstEffectsByFrame, &mSecondEffectsByFrame, &mFirstSoundsByFrame, &mSecondSoundsByFrame}) {
        table->clear();
        table->resize(mFrameTableSize);
    }
    // Files an attachment under its event key or, when the key is 0, under its frame, but not
    // under both. A frame past the end of the table is left out. Lists are created on first use,
    // so a null entry means the frame has none.
    auto place = [this](uint32_t n, uint32_t eventKey, uint32_t frame, std::map<uint32_t, NumberList>& byEvent,
                        std::vector<std::unique_ptr<NumberList>>& byFrame) {
        if (eventKey != 0) {
            byEvent[eventKey].push_back(n);
        } else if (frame < mFrameTableSize) {
            if (!byFrame[frame]) byFrame[frame] = std::make_unique<NumberList>();
            byFrame[frame]->push_back(n);
        }
    };
    for (uint32_t n = 0; n < mEffectAttachments.size(); ++n) {
        const EffectAttachment& e = mEffectAttachments[n];
        // Group 1 goes to the first set of tables; any other value counts as the second group.
        if (e.mGroup == 1)
            place(n, e.mEventKey, e.mFrame, mFirstEffectsByEvent, mFirstEffectsByFrame);
        else
            place(n, e.mEventKey, e.mFrame, mSecondEffectsByEvent, mSecondEffectsByFrame);
    }
    for (uint32_t n = 0; n < mSoundAttachments.size(); ++n) {
        const SoundAttachment& s = mSoundAttachments[n];
        if (s.mGroup == 1)
            place(n, s.mEventKey, s.mFrame, mFirstSoundsByEvent, mFirstSoundsByFrame);
        else
            place(n, s.mEventKey, s.mFrame, mSecondSoundsByEvent, mSecondSoundsByFrame);
    }
    for (size_t a = 0; a < krtsAnimationCount; ++a) {
        auto& map = mFrameSounds[a];
        map.clear();
        const AnimationTiming& t = mAnimationTiming[a];
        // Keeps one sound for a frame, the last one written. If frame 10 has sounds 2 and 5 in the
        // first group and 3 in the second, it ends up with 3. Sounds tied to an event do not
        // appear here.
        for (uint32_t k = t.mFirstFrame; k <= t.mLastFrame && k < mFrameTableSize; ++k) {
            if (mFirstSoundsByFrame[k])
                for (uint32_t n : *mFirstSoundsByFrame[k]) map[k] = n;
            if (mSecondSoundsByFrame[k])
                for (uint32_t n : *mSecondSoundsByFrame[k]) map[k] = n;
        }
    }
}

// Lists the variants that can stand in for animations 0, 4 and 21, taking those that have frames.
// Animations 0 and 4 are in their lists even without frames, while the list for 21 can be empty.
void RTSUnitDescriptor::BuildChoiceLists()
{
    mAnimation0Choices = {0};
    mAnimation21Choices.clear();
    mAnimation4FollowUps = {5};
    mAnimation4Choices = {4};
    for (uint32_t a = 0; a < krtsAnimationCount; ++a) {
        if (!mAnimationTiming[a].HasFrames()) continue;
        if (a == 14 || a == 15) mAnimation0Choices.push_back(a);
        if (a >= 21 && a <= 23) mAnimation21Choices.push_back(a);
        if (a == 16 || a == 17) {
            // The two lists are filled in step, so one index serves both. If 17 has frames and 16
            // has none, the choices are {4, 17} and the follow-ups {5, 19}.
            mAnimation4FollowUps.push_back(GetFollowUpAnimation(a));
            mAnimation4Choices.push_back(a);
        }
    }
}

// The list belongs to the descriptor and is gone after the next Reset or load, so callers should
// not hold on to it. Null means no attachment; the three getters below work alike.
const RTSUnitDescriptor::NumberList* RTSUnitDescriptor::GetEffectAttachments(uint32_t eventKey, uint32_t frame) const
{
    return Lookup(mFirstEffectsByEvent, mFirstEffectsByFrame, eventKey, frame);
}
const RTSUnitDescriptor::NumberList* RTSUnitDescriptor::GetSecondGroupEffectAttachments(uint32_t eventKey,
                                                                                        uint32_t frame) const
{
    return Lookup(mSecondEffectsByEvent, mSecondEffectsByFrame, eventKey, frame);
}
const RTSUnitDescriptor::NumberList* RTSUnitDescriptor::GetSoundAttachments(uint32_t eventKey, uint32_t frame) const
{
    return Lookup(mFirstSoundsByEvent, mFirstSoundsByFrame, eventKey, frame);
}
const RTSUnitDescriptor::NumberList* RTSUnitDescriptor::GetSecondGroupSoundAttachments(uint32_t eventKey,
                                                                                       uint32_t frame) const
{
    return Lookup(mSecondSoundsByEvent, mSecondSoundsByFrame, eventKey, frame);
}

// Returns a position in mSoundAttachments, or -1 when the frame has no sound or the animation is
// out of range.
int32_t RTSUnitDescriptor::GetFrameSound(uint32_t animation, uint32_t frame) const
{
    if (animation >= krtsAnimationCount) return -1;
    auto it = mFrameSounds[animation].find(frame);
    return it != mFrameSounds[animation].end() ? int32_t(it->second) : -1;
}

uint32_t RTSUnitDescriptor::GetFollowUpAnimation(uint32_t animation)
{
    return animation == 16 ? 18 : animation == 17 ? 19 : 5;
}

uint32_t RTSUnitDescriptor::GetMemorySize() const
{
    // An estimate from a fixed base plus strings and attachments; the sizes of the lookup tables
    // and part lists are not measured.
    uint32_t size = 5908 + uint32_t(mName.GetAllocatedLength());
    for (const EffectAttachment& e : mEffectAttachments)
        size += uint32_t(e.mEffectName.GetAllocatedLength() + e.mTagName.GetAllocatedLength()) + 24;
    for (const SoundAttachment& s : mSoundAttachments) size += uint32_t(s.mSoundName.GetAllocatedLength()) + 16;
    return size;
}

void RTSUnitDescriptor::Release()
{
    if (mCache != nullptr) {
        // A cached descriptor is given back through its cache, and the direct Dereference below is
        // skipped so that one release is not counted twice.
        mCache->ReleaseDescriptor(this);
        return;
    }
    // Not cached: an ordinary reference.
    Dereference();
}

long RTSUnitDescriptor::LoadMedia(RTSUnitDescriptorMedia* media, bool halveFrames)
{
    long result = 0;
    // The loading is passed as a callback, so when Acquire does not run it, result stays 0 and the
    // frame halving of the earlier load stays in force.
    mUse->mCount.Acquire(MediaGuard(), [&] {
        if (media != nullptr) {
            // The braced list calls all four loaders, in this order, before the loop looks at any
            // result. A failure therefore does not stop the later loaders, and the last non-zero
            // code is returned: 3 from the models and 5 from the sounds gives 5.
            for (long step : {media->LoadModels(*this, halveFrames), media->LoadTextures(*this),
                              media->LoadEffects(*this), media->LoadSounds(*this)})
                if (step != 0) result = step;
        }
        mFramesHalved = halveFrames ? 1 : 0;
    });
    return result;
}

long RTSUnitDescriptor::UnloadMedia(RTSUnitDescriptorMedia* media)
{
    long result = 0;
    // Mirrors LoadMedia: all four unloaders run even if one fails, and the last non-zero code
    // wins. Without a media object the use is still given back, but nothing is unloaded.
    mUse->mCount.Release(MediaGuard(), [&] {
        if (media == nullptr) return;
        for (long step : {media->UnloadModels(*this), media->UnloadTextures(*this), media->UnloadEffects(*this),
                          media->UnloadSounds(*this)})
            if (step != 0) result = step;
    });
    return result;
}

int32_t RTSUnitDescriptor::GetMediaLoadCount() const { return mUse->mCount.GetCount(MediaGuard()); }

void RTSUnitDescriptor::BuildKeptFrames()
{
    for (auto& frames : mKeptFrames) frames.clear();
    // Animations naming one model (ignoring letter case) share their group's
    // map: every animation of the group drops the frames any of them drops.
    std::vector<std::string> names;
    std::vector<size_t> group(krtsAnimationCount, 0);
    std::vector<std::map<uint32_t, int32_t>> dropped;
    for (size_t a = 0; a < krtsAnimationCount; ++a) {
        std::string name(static_cast<const char*>(mAnimationMedia[a].mModelName));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        size_t g = 0;
        while (g < names.size() && names[g] != name) ++g;
        if (g == names.size()) {
            names.push_back(name);
            dropped.emplace_back();
        }
        group[a] = g;
        const AnimationTiming& t = mAnimationTiming[a];
        // Halves ranges of more than four frames by dropping every second one. Frames 0 to 5 lose
        // 1 and 3, so this range keeps its own first and last frame. The stored -1 leads from a
        // dropped frame to the one before it. Comparing last with first comes before the unsigned
        // subtraction, which would wrap otherwise.
        if (t.mHalvable != 0 && t.mLastFrame >= t.mFirstFrame && t.mLastFrame - t.mFirstFrame + 1 > 4)
            for (uint32_t f = t.mFirstFrame + 1; f < t.mLastFrame; f += 2) dropped[g][f] = -1;
    }
    // Copied in a second pass because a later animation may still add frames to the group of an
    // earlier one.
    for (size_t a = 0; a < krtsAnimationCount; ++a) mKeptFrames[a] = dropped[group[a]];
}

uint32_t RTSUnitDescriptor::GetKeptFrame(uint32_t animation, uint32_t frame) const
{
    if (animation >= krtsAnimationCount) return frame;
    const auto& frames = mKeptFrames[animation];
    const auto it = frames.find(frame);
    // Dropped frame 3 with offset -1 becomes 2; the sum is made in 64 bits so that the negative
    // offset works with an unsigned frame. Frames that are kept come back unchanged.
    return it != frames.end() ? uint32_t(int64_t(frame) + it->second) : frame;
}

void RTSUnitDescriptor::BuildParts(GEModel* model, const GETransformation& parent, uint32_t slot)
{
    // A slot out of range is ignored. Parts are added to what the slot already holds, so it should
    // be cleared before its model is replaced.
    if (slot < mParts.size()) mParts[slot].Build(model, parent);
}

// Finds where the turrets sit by loading the model of media 0 for a moment, without touching
// mParts. Returns 0 on success and 3 on failure.
long RTSUnitDescriptor::ReadTurretLayout(FSPath* path)
{
    // 0 means not tried yet, 1 read and 2 failed. The outcome is remembered until Reset, so a
    // failure is not tried again, even with another path.
    if (mTurretLayoutRead != 0) return mTurretLayoutRead == 1 ? 0 : 3;
    // Marked as failed in advance, so that the early returns below need not do it.
    mTurretLayoutRead = 2;
    mTurretLayout.clear();
    const std::string name = static_cast<const char*>(GetMedia(0).mModelName);
    // The name comes from the descriptor's data and becomes part of a path, so it is checked
    // before any lookup.
    if (path == nullptr || name.empty() || !ZVIsSafeDataName(name.c_str())) return 3;
    GEModelManager models(path);
    std::map<unsigned long, long> keptFrames;
    // Looks in the models folder first, then under the bare name.
    GEModel* model = models.LoadModel(UWideString(("models\\" + name).c_str()), keptFrames, false, false, 0, nullptr);
    if (model == nullptr) model = models.LoadModel(UWideString(name.c_str()), keptFrames, false, false, 0, nullptr);
    if (model == nullptr) return 3;
    RTSModelParts parts;
    parts.Build(model, GETransformation());
    // Just the placement is kept. The model pointer is null because the model is given up on the
    // next line.
    for (const RTSTurret& t : parts.mTurrets) mTurretLayout.emplace_back(t.mTransformation, nullptr);
    model->Dereference();
    mTurretLayoutRead = 1;
    return 0;
}

long RTSUnitDescriptor::FindTurret(const GEModel* model, uint32_t& index) const
{
    for (const RTSModelParts& parts : mParts) {
        const int32_t found = parts.FindTurret(model);
        if (found >= 0) {
            // The index counts within the slot where the turret was found, not across slots. It is
            // left unchanged when nothing is found.
            index = uint32_t(found);
            return 0;
        }
    }
    return 3;
}

uint32_t RTSUnitDescriptor::SelectDetailSlot(GEModel* nearModel, GEModel* farModel, GEModel* lowestModel,
                                             GEViewport* viewport, GETransformation& placement, float scale,
                                             bool fixedDetail) const
{
    if (fixedDetail || nearModel == farModel || lowestModel == nullptr || viewport == nullptr) return 0;
    // Slot 1, the far model, is chosen once the lowest model covers fewer pixels than the switch
    // size. With the default switch size of 0 no size of zero or more is below it, so slot 0
    // stays.
    return GERasterizer::GetPixelSize(lowestModel, viewport, placement, scale) < mDetailSwitchSize ? 1u : 0u;
}

void RTSUnitDescriptor::CollectNoBurnModels(uint32_t animation, GEModel* model)
{
    if (model == nullptr || animation >= krtsAnimationCount) return;
    std::string name(static_cast<const char*>(model->GetName()));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Matches the end of the name in any letter case, so "Flag_NoBurn" counts. The pointer is
    // stored without adding a reference, so ForgetNoBurnModels has to run before the models go
    // away. Collecting the same tree twice lists its models twice.
    if (name.size() >= 6 && name.compare(name.size() - 6, 6, "noburn") == 0) mNoBurnModels[animation].push_back(model);
    for (unsigned long i = 0; i < model->GetSubModelCount(); ++i) CollectNoBurnModels(animation, model->GetSubModel(i));
}

void RTSUnitDescriptor::ForgetNoBurnModels()
{
    for (auto& models : mNoBurnModels) models.clear();
}

void RTSUnitDescriptor::HideNoBurnModels(uint32_t animation) const
{
    if (animation >= krtsAnimationCount) return;
    // The flag is set on the model itself, so it stays hidden for other users of that model until
    // ShowNoBurnModels is called for the same animation.
    for (GEModel* model : mNoBurnModels[animation]) model->SetShouldDraw(false);
}

void RTSUnitDescriptor::ShowNoBurnModels(uint32_t animation) const
{
    if (animation >= krtsAnimationCount) return;
    // Turns drawing on whatever the flag was before hiding; an earlier state is not remembered.
    for (GEModel* model : mNoBurnModels[animation]) model->SetShouldDraw(true);
}
