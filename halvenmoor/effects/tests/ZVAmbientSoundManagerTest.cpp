/*
 * Tests how ZVAmbientSoundManager turns what is on screen into loop volumes and single sounds. A
 * test reports units and trees to the manager, then Update takes the scene values and moves each
 * slot towards a target volume through the player interface. RecordingPlayer stands on the far
 * side of that interface and keeps held sounds, running loops and one-time plays. Tests therefore
 * compare two views: the target and volume stored in the slot, and the volume the player was last
 * given. Slot i uses sound index 100 + i, so slot 1 shows up in the player as 101.
 */
#include "halvenmoor/effects/ZVAmbientSoundManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Records what the manager asks of the sound engine; instances are
// numbered from 1 by sound index.
class RecordingPlayer : public ZVAmbientSoundPlayer {
public:
    // Reports every sound as looped and never fails. mHeld goes up here and down in Release, so 0
    // means each Acquire was matched.
    bool Acquire(uint32_t index, bool& looped) override
    {
        looped = true;
        ++mHeld[index];
        return true;
    }
    void Release(uint32_t index) override { --mHeld[index]; }
    void PlayOnce(uint32_t index, float volume, float, float pitch) override
    {
        mOnce.push_back({index, volume, pitch});
    }
    // The instance is the index plus one, so sound 101 runs as instance 102 and 0 is never handed
    // out. Starting an index again overwrites its entry, which means one instance per sound.
    uint32_t Start(uint32_t index, bool, float volume, float, float) override
    {
        mPlaying[index + 1] = volume;
        return index + 1;
    }
    // The map creates a missing entry, so setting parameters on a stopped instance would make it
    // count as playing again and show up in a test.
    void SetParameters(uint32_t instance, float volume, float, float) override { mPlaying[instance] = volume; }
    void Stop(uint32_t instance) override
    {
        mPlaying.erase(instance);
        ++mStops;
    }
    // The volume the slot with that sound index plays at; 0 when silent.
    float Playing(uint32_t index) const
    {
        auto it = mPlaying.find(index + 1);
        return it == mPlaying.end() ? 0.0f : it->second;
    }

    struct Once {
        uint32_t index;
        float volume, pitch;
    };
    std::map<uint32_t, int> mHeld;
    std::map<uint32_t, float> mPlaying;
    std::vector<Once> mOnce;
    int mStops = 0;
};

class AmbientSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 33 slots; slot i plays sound index 100 + i, maximum 0.8, start
        // 0.1, fading in by 1.5 and out by 0.5 per step.
        for (size_t i = 0; i < ZVAmbientSoundManager::kMinimumSlots; ++i) {
            ZVAmbientSound s;
            s.mSoundIndex = uint32_t(100 + i);
            s.mMaximumVolume = 0.8f;
            s.mStartVolume = 0.1f;
            s.mFadeIn = 1.5f;
            s.mFadeOut = 0.5f;
            s.mChance = 0.5f;
            s.mInterval = 60000;
            mManager.SetSlot(i, s);
        }
        // Switching off first makes the next call a real change to enabled, whatever state the
        // manager began in. The slots have to be filled by then, because their sounds are acquired
        // at that moment.
        mManager.SetEnabled(false, false);
        mManager.SetEnabled(true, false); // acquires every slot's sound
        mCitizen = ZVCreateUnitClass(MakeClassRecord(1, 6, "citizen"), mSources);
        mTree = ZVCreateUnitClass(MakeClassRecord(2, 2, "tree"), mSources);
        mTree->mIsWood = 1;
    }
    void TearDown() override
    {
        mManager.ClearSounds();
        mCitizen->Dereference();
        mTree->Dereference();
    }
    // One analysis frame: the units and trees, then the update.
    void Frame(int citizens, int trees, float t, uint32_t now = 1000000, float water = 0.0f)
    {
        // Reports count towards the next Update and have to come before it. They do not carry
        // over: Frame(8, ...) followed by Frame(0, ...) lets the citizens' loop fall.
        for (int i = 0; i < citizens; ++i) mManager.AddUnit(mCitizen, 0, 0.0f, 0.0f);
        for (int i = 0; i < trees; ++i) mManager.AddTree(mTree, 0.0f, 0.0f);
        ZVAmbientSoundManager::Scene scene;
        scene.mTimeOfDay = t;
        scene.mNow = now;
        // Kept constant so that the number of trees alone decides how wooded the view is.
        scene.mVisibleTiles = 400;
        scene.mWaterShare = water;
        mManager.Update(scene);
    }
    float Target(size_t slot) const { return mManager.GetSlot(slot).mTargetVolume; }
    float Volume(size_t slot) const { return mManager.GetSlot(slot).mVolume; }

    RecordingPlayer mPlayer;
    // Declared after mPlayer, so it is destroyed first and its pointer to the player stays valid
    // for its whole life.
    ZVAmbientSoundManager mManager{&mPlayer};
    FixtureSources mSources;
    ZVUnitClass* mCitizen = nullptr;
    ZVUnitClass* mTree = nullptr;
};

TEST_F(AmbientSoundTest, EverySlotHoldsItsSoundWhileEnabled)
{
    EXPECT_EQ(mPlayer.mHeld[101], 1);
    EXPECT_EQ(mPlayer.mHeld[132], 1);
    EXPECT_EQ(mPlayer.mHeld[100], 0); // slot 0 is never driven
    mManager.SetEnabled(false, false);
    EXPECT_EQ(mPlayer.mHeld[101], 0);
}

TEST_F(AmbientSoundTest, CitizensStartTheirLoopFromFourAndGatherersSilenceIt)
{
    // The target is 0.04 per citizen plus the start volume of 0.1, beginning at four citizens: 4
    // gives 0.26, while 30 would give 1.3 and is cut to the maximum of 0.8. Three gatherers among
    // the four force it to 0.
    struct Case {
        int citizens;
        bool gatherers;
        float target;
    } cases[] = {{3, false, 0.0f}, {4, false, 4 * 0.04f + 0.1f}, {30, false, 0.8f}, {4, true, 0.0f}};
    for (const Case& c : cases) {
        // Each case has to begin from silence, otherwise the start volume checked below would not
        // apply.
        mManager.StopAllSounds();
        if (c.gatherers) {
            // Three flag-53 gatherers are reported through their state.
            ZVAmbientUnitFacts facts;
            facts.mScriptState = 4004;
            facts.mGoalType = 6;
            facts.mTargetHasFlag53 = true;
            for (int i = 0; i < 3; ++i) mManager.GetAnalyzer().AnalyzeUnit(mCitizen, facts);
        }
        // The three gatherers were already reported through the analyzer, so just one plain
        // citizen is added to reach four.
        Frame(c.citizens - (c.gatherers ? 3 : 0), 0, 0.3f);
        EXPECT_FLOAT_EQ(Target(1), c.target) << c.citizens << " " << c.gatherers;
        if (c.target == 0.0f) {
            EXPECT_EQ(mPlayer.Playing(101), 0.0f) << c.citizens << " " << c.gatherers;
            continue;
        }
        // Started at its start volume and faded once; from the next frame on
        // the citizens' loop follows its target at once.
        EXPECT_FLOAT_EQ(mPlayer.Playing(101), std::min(0.1f * 1.5f, c.target)) << c.citizens;
        Frame(c.citizens, 0, 0.3f);
        EXPECT_FLOAT_EQ(mPlayer.Playing(101), c.target) << c.citizens;
    }
}

TEST_F(AmbientSoundTest, WithoutHighQualitySoundsOnlyTheBaseLoopPlays)
{
    // The second argument is what restricts the manager here; the fixture passes false and gets
    // the other loops as well.
    mManager.SetEnabled(true, true);
    // Citizens, trees and water are all plentiful, so other loops would have cause to start. Ten
    // frames are enough for the base loop: from 0.1, growing by 1.5 a step, it passes 0.8 at the
    // sixth.
    for (int f = 0; f < 10; ++f) Frame(20, 60, 0.3f, 1000000 + 1000 * f, 0.9f);
    EXPECT_FLOAT_EQ(mPlayer.Playing(113), 0.8f);
    EXPECT_EQ(mPlayer.mPlaying.size(), 1u);
    EXPECT_TRUE(mPlayer.mOnce.empty());
}

TEST_F(AmbientSoundTest, TheEveningLoopRisesWithTheTimeOfDay)
{
    // Below any volume, so the first comparison in the loop passes.
    float previous = -1.0f;
    for (float t : {0.455f, 0.47f, 0.485f, 0.4999f}) {
        Frame(0, 0, t);
        // The target climbs from time 0.45 to 0.5, held between the start and maximum volumes. At
        // 0.455 the formula gives 0.08, which is raised to 0.1; 0.47 gives 0.32, 0.485 gives 0.56
        // and 0.4999 gives 0.7984.
        const float expected = std::min(std::max(0.8f * (2.0f * t - 0.9f) * 10.0f, 0.1f), 0.8f);
        EXPECT_NEAR(Target(7), expected, 1e-5) << t;
        EXPECT_GT(Target(7), previous) << t;
        previous = Target(7);
    }
    Frame(0, 0, 0.6f); // night
    EXPECT_FLOAT_EQ(Target(7), 0.8f);
}

TEST_F(AmbientSoundTest, DaybreakMayPlayTheDawnCallOnce)
{
    // The slot is copied, changed and put back whole, so its sound index and interval stay as the
    // fixture set them.
    ZVAmbientSound dawn = mManager.GetSlot(9);
    dawn.mChance = 1.0f; // always passes
    mManager.SetSlot(9, dawn);
    Frame(0, 0, 0.9f, 500000);
    EXPECT_EQ(mManager.GetMode(), 4u);
    // Moving from 0.9 to 0.96 changes the mode from 4 to 1, and that change triggers the call.
    Frame(0, 0, 0.96f, 500000);
    EXPECT_EQ(mManager.GetMode(), 1u);
    // Counts index 109 alone, the sound of slot 9, because other slots may have played single
    // sounds too.
    auto dawnCalls = [&] {
        size_t n = 0;
        for (const auto& once : mPlayer.mOnce) n += once.index == 109u;
        return n;
    };
    EXPECT_EQ(dawnCalls(), 1u);
    const uint32_t next = mManager.GetSlot(9).mNextTime;
    // The next time is checked as a range: no earlier than now and at most one interval of 60000
    // later.
    EXPECT_GE(next, 500000u);
    EXPECT_LE(next, 500000u + 60000u);
    Frame(0, 0, 0.97f, 500000); // the same mode: not again
    EXPECT_EQ(dawnCalls(), 1u);
}

TEST_F(AmbientSoundTest, AFallingSlotBelowTheFloorIsStoppedAndReleased)
{
    Frame(8, 0, 0.3f);
    ASSERT_GT(mPlayer.Playing(101), 0.0f);
    int frames = 0;
    // The limit of 20 frames turns a loop that never falls silent into a failed expectation
    // instead of a hang.
    while (mPlayer.Playing(101) > 0.0f && frames < 20) {
        Frame(0, 0, 0.3f);
        ++frames;
    }
    EXPECT_EQ(mPlayer.Playing(101), 0.0f);
    // The stored volume must be exactly 0, not the small remainder left by the last fade step.
    EXPECT_EQ(Volume(1), 0.0f);
    EXPECT_GE(frames, 5); // 0.42 halves to 0.0066 in six steps
}

TEST_F(AmbientSoundTest, AForestOfKindThreePlaysItsOwnSlot)
{
    for (int f = 0; f < 6; ++f) {
        // One tree is reported directly as kind 3, while the 50 in Frame carry no kind. The forest
        // must then sound on slot 22 and leave slots 20 and 21 silent.
        mManager.GetAnalyzer().CountTree(mTree, 3);
        Frame(0, 50, 0.3f, 1000000 + f);
    }
    EXPECT_GT(Target(22), 0.0f);
    EXPECT_LE(Target(22), 0.8f);
    EXPECT_EQ(Target(20), 0.0f);
    EXPECT_EQ(Target(21), 0.0f);
    EXPECT_EQ(Target(13), 0.0f); // the base loop gives way to the forest
}

TEST_F(AmbientSoundTest, PausingSilencesEverySlotAndResumingAnalysesAtOnce)
{
    // At 0.6 it is night and the evening loop has its full target, so there is something to
    // silence.
    Frame(8, 0, 0.6f);
    ASSERT_FALSE(mPlayer.mPlaying.empty());
    mManager.Suspend();
    EXPECT_TRUE(mPlayer.mPlaying.empty());
    // A frame counted while suspended must not make an analysis due; Resume does so by itself,
    // without waiting for further frames.
    mManager.CountFrame();
    EXPECT_FALSE(mManager.IsAnalysisDue());
    mManager.Resume();
    EXPECT_TRUE(mManager.IsAnalysisDue());
}

TEST(AmbientSoundTableTest, ATableShorterThanTheRulesStillGivesEverySlot)
{
    // Built without a player, so loading and updating have to work with nothing to play through.
    ZVAmbientSoundManager manager;
    EXPECT_EQ(manager.Load(0), 0);
    EXPECT_EQ(manager.GetSlotCount(), size_t(ZVAmbientSoundManager::kMinimumSlots));
    ZVAmbientSoundManager::Scene scene;
    // Lies within the evening rise, so a rule that reads a slot's values runs against the loaded
    // table.
    scene.mTimeOfDay = 0.46f;
    manager.Update(scene); // no sound anywhere, nothing breaks
    EXPECT_EQ(manager.GetFrameCounter(), 0u);
}

} // namespace
