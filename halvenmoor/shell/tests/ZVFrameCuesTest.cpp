// The frame cues of the game on screen: the animation step's frame event
// reaches the units' event service with the frame, a frame's looping sound
// starts there and stays on the unit while the later frames play, and none
// of it moves a unit's checksum.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace fs = std::filesystem;

namespace {

// A ".sdf" file of version 1.
std::string SoundFile(bool looping, bool stopAtHold)
{
    std::string b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
    };
    u32(0x52545353u);
    u32(1);
    const std::string sample = "cue.wav";
    u32(uint32_t(sample.size()));
    b += sample;
    const float volume = 0.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &volume, 4);
    u32(bits);
    u32(2); // instances
    u32(0); // category
    u32(0); // spare
    b.push_back(looping ? 1 : 0);
    b.push_back(stopAtHold ? 1 : 0);
    return b;
}

RTSUnitDescriptor* gCueDescriptor = nullptr;
// The events shown, with their variants, before the play wiring's service
// shows them.
std::vector<std::pair<uint32_t, uint32_t>> gShown;

std::vector<uint32_t> ShowAndRecord(ZVUnit& unit, const ZVEventCall& call)
{
    gShown.emplace_back(call.mEvent, call.mVariant);
    return ZVFXCreateUnitEvent(unit, call);
}

using List = RTSUnitDescriptor::NumberList;

class FrameCues : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        gShown.clear();
        std::string pattern = (fs::temp_directory_path() / "cues-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        fs::create_directories(mRoot + "/data/sounds");
        Write("winch", SoundFile(true, true));
        Write("clack", SoundFile(false, false));
        mPath = new FSPath;
        mPath->AddDirectory(FSFileSpec(UWideString((mRoot + "/data/").c_str())), true);
        mCache = new RTSSoundManager(mPath);

        // Kind 1 runs frames 0 to 9 and holds its last frame 250 ms; kind 2
        // runs 10 to 19. The winch loops from frame 3 and stops at a hold;
        // frame 16 clacks once.
        mDescriptor = new RTSUnitDescriptor();
        mDescriptor->mAnimationTiming[1] = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 250, 300, 1, 1, 0, 1};
        mDescriptor->mAnimationTiming[2] = RTSUnitDescriptor::AnimationTiming{10, 19, 100, 0, 300, 1, 1, 0, 1};
        mDescriptor->mSoundAttachments.resize(2);
        mDescriptor->mSoundAttachments[0].mSoundName = UWideString("winch");
        mDescriptor->mSoundAttachments[0].mFrame = 3;
        mDescriptor->mSoundAttachments[1].mSoundName = UWideString("clack");
        mDescriptor->mSoundAttachments[1].mFrame = 16;
        mDescriptor->mFrameTableSize = 20;
        for (auto* table : {&mDescriptor->mFirstEffectsByFrame, &mDescriptor->mSecondEffectsByFrame,
                            &mDescriptor->mFirstSoundsByFrame, &mDescriptor->mSecondSoundsByFrame})
            table->resize(20);
        mDescriptor->mFirstSoundsByFrame[3] = std::make_unique<List>(List{0});
        mDescriptor->mFirstSoundsByFrame[16] = std::make_unique<List>(List{1});
        gCueDescriptor = mDescriptor;
        ZVGetWeaponServices().mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* {
            return gCueDescriptor;
        };
        ZVGetCombatServices().mCreateEvent = ShowAndRecord;
        mClass = MakeClass(100, 5);
    }
    void TearDown() override
    {
        // The play wiring gives back the definitions it started.
        ZVRemoveEffectsAndSound();
        CombatFixture::TearDown();
        for (RTSSound* sound : mHeld) sound->Release();
        mDescriptor->Dereference();
        gCueDescriptor = nullptr;
        EXPECT_EQ(mCache->GetCount(), 0u);
        delete mCache;
        mPath->Dereference();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* out = std::fopen((mRoot + "/data/sounds/" + name + ".sdf").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ZVComplexUnit* Playing(int32_t kind, uint32_t frame)
    {
        ZVComplexUnit* u = Make(mClass, 1, 1, 0);
        u->mAnimation = u->mAnimationRecordKind = kind;
        u->mGraphicsFrame = frame;
        u->mNextGraphicsFrame = frame + 1;
        u->mAnimationLoop = 0;
        u->mAnimationTime = 0;
        return u;
    }
    // The frames of the frame events shown since the last call.
    std::vector<uint32_t> FramesShown()
    {
        std::vector<uint32_t> frames;
        for (const auto& [event, variant] : gShown)
            if (event == 0) frames.push_back(variant);
        gShown.clear();
        return frames;
    }
    // A definition of the cache, held by the test until its end.
    RTSSound* Definition(const char* name)
    {
        RTSSound* sound = mCache->GetSound(UWideString(name));
        if (sound != nullptr) mHeld.push_back(sound);
        return sound;
    }

    std::string mRoot;
    FSPath* mPath = nullptr;
    RTSSoundManager* mCache = nullptr;
    RTSUnitDescriptor* mDescriptor = nullptr;
    ZVUnitClass* mClass = nullptr;
    std::vector<RTSSound*> mHeld;
};

} // namespace

TEST_F(FrameCues, TheGameOnScreenInstallsTheFrameEventWithTheOtherAnimationHooks)
{
    // Left out before: the animation step called a frame hook that nothing
    // installed, so no frame ever showed its effects or played its sounds.
    ZVInstallUnitAnimationHooks();
    const ZVWeaponServices& w = ZVGetWeaponServices();
    EXPECT_EQ(w.mFrameEvent, &ZVFXFrameEvent);
    EXPECT_EQ(w.mAnimationChanged, &ZVFXAnimationChanged);
    EXPECT_NE(w.mStopLoopingSound, nullptr);
    EXPECT_NE(w.mLoopingSoundPlaying, nullptr);
    EXPECT_NE(w.mIsInView, nullptr);
    EXPECT_NE(w.mPlaceLoopingSound, nullptr);
    ZVRemoveUnitAnimationHooks();
    EXPECT_EQ(w.mFrameEvent, nullptr);
    EXPECT_EQ(w.mAnimationChanged, nullptr);
    EXPECT_EQ(w.mStopLoopingSound, nullptr);
    EXPECT_EQ(w.mLoopingSoundPlaying, nullptr);
    EXPECT_EQ(w.mIsInView, nullptr);
    EXPECT_EQ(w.mPlaceLoopingSound, nullptr);
}

TEST_F(FrameCues, EachFrameShowsOnceAndTheLoopingCueStaysUntilTheHold)
{
    ZVInstallUnitAnimationHooks();
    ZVComplexUnit* u = Playing(1, 0);
    RTSSound* winch = Definition("winch");
    ASSERT_NE(winch, nullptr);
    int32_t references = 0;
    for (uint32_t frame = 1; frame <= 9; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        mClass->AdvanceAnimation(*u, 100);
        ASSERT_EQ(u->mGraphicsFrame, frame);
        EXPECT_EQ(FramesShown(), std::vector<uint32_t>{frame});
        // Nothing before frame 3; from there the same definition on the unit
        // (played again, only placed: no new reference).
        EXPECT_EQ(u->mLoopingSound, frame < 3 ? nullptr : winch);
        if (frame == 3) references = winch->GetReferenceCount();
        if (frame > 3) {
            EXPECT_EQ(winch->GetReferenceCount(), references);
        }
    }
    // The pass ends on the held last frame: no frame shows, the winch stops.
    mClass->AdvanceAnimation(*u, 100);
    EXPECT_EQ(u->mAnimationLoop, 1);
    EXPECT_TRUE(FramesShown().empty());
    EXPECT_EQ(u->mLoopingSound, nullptr);
    mClass->AdvanceAnimation(*u, 200);
    EXPECT_TRUE(FramesShown().empty());
    // The hold is over: the first frame again, and the next pass starts the
    // winch anew at frame 3.
    mClass->AdvanceAnimation(*u, 50);
    EXPECT_EQ(FramesShown(), std::vector<uint32_t>{0});
    mClass->AdvanceAnimation(*u, 300);
    EXPECT_EQ(u->mGraphicsFrame, 3u);
    EXPECT_EQ(FramesShown(), std::vector<uint32_t>{3});
    EXPECT_EQ(u->mLoopingSound, winch);
}

TEST_F(FrameCues, ASwitchOfAnimationShowsTheNewFrameOnceAndAOneShotEndsTheLoop)
{
    ZVInstallUnitAnimationHooks();
    struct Case {
        int32_t queuedFrame;  // -1: the kind's first frame
        uint8_t queuedHold;
        std::vector<uint32_t> shown;
    } cases[] = {
        {-1, 0, {10}},  // a new frame: the change shows it, once
        {16, 0, {16}},
        {-1, 1, {}},    // a held frame shows nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.queuedFrame) + " hold " + std::to_string(c.queuedHold));
        ZVComplexUnit* u = Playing(1, 3);
        u->SetLoopingSound(nullptr, Definition("winch"));
        u->mAnimationRecordKind = 2;
        u->mAnimationRecordVariant = c.queuedFrame;
        u->mAnimationRecordLoop = c.queuedHold;
        gShown.clear();
        mClass->AdvanceAnimation(*u, 300);
        EXPECT_EQ(u->mAnimation, 2);
        EXPECT_EQ(FramesShown(), c.shown);
        // The change ends the winch; frame 16's clack plays once and would
        // end a looping sound too.
        EXPECT_EQ(u->mLoopingSound, nullptr);
    }
    // Taking the same frame again is shown by the step itself, once.
    mDescriptor->mAnimationTiming[3] = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 0, 300, 1, 1, 0, 1};
    ZVComplexUnit* u = Playing(1, 4);
    u->mAnimationRecordKind = 3;
    u->mAnimationRecordVariant = 4;
    u->mAnimationRecordLoop = 0;
    mClass->AdvanceAnimation(*u, 300);
    EXPECT_EQ(FramesShown(), std::vector<uint32_t>{4});
}

TEST_F(FrameCues, ShowingTheFramesChangesNoChecksum)
{
    ZVComplexUnit* shown = Playing(1, 0);
    ZVComplexUnit* plain = Playing(1, 0);
    plain->SetID(shown->GetID());
    const uint32_t ticks[] = {100, 100, 250, 40, 900, 100, 60, 333, 1000, 100, 100};
    for (uint32_t dt : ticks) {
        ZVInstallUnitAnimationHooks();
        mClass->AdvanceAnimation(*shown, dt);
        ZVRemoveUnitAnimationHooks();
        mClass->AdvanceAnimation(*plain, dt);
        ASSERT_EQ(shown->mGraphicsFrame, plain->mGraphicsFrame) << dt;
        ASSERT_EQ(shown->GetChecksum(0xFFFFFFFFu), plain->GetChecksum(0xFFFFFFFFu)) << dt;
    }
    EXPECT_FALSE(FramesShown().empty());
}
