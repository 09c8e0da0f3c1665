/*
 * Checks which effects and sounds a unit event sets off and when a repeat is held back. The
 * fixture fills one descriptor with the same lists for three events, and Fire sends an event
 * through ZVCreateEventEffects to a sink that only records. Kept effect ids and repeat times live
 * in the shared mState, so a Fire can depend on those before it.
 */
#include <gtest/gtest.h>

#include "corvane/util/URandom.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

class RecordingSink : public ZVEventEffectSink {
public:
    std::vector<uint32_t> mEffects;
    std::vector<uint32_t> mSounds;
    int32_t mNextId = 100;
    int32_t CreateEffect(const RTSUnitDescriptor&, uint32_t attachment, ZVUnit&, ZVUnit*, float, float, bool) override
    {
        mEffects.push_back(attachment);
        // Ids count up from 100, so a kept list shows which effects were made and in what order.
        return mNextId++;
    }
    void PlaySound(const RTSUnitDescriptor&, uint32_t attachment, ZVUnit&, uint32_t, bool) override
    {
        mSounds.push_back(attachment);
    }
};

class EventEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDescriptor->mEffectAttachments.resize(4);
        mDescriptor->mSoundAttachments.resize(3);
        // The lists are equal so that only the event number makes a difference: 9 gets a repeat
        // window, 6 gets none, and 200 lies past the 130 repeat times set below.
        for (uint32_t event : {9u, 6u, 200u}) {
            mDescriptor->mSecondEffectsByEvent[event] = {0, 1}; // all of them
            mDescriptor->mFirstEffectsByEvent[event] = {2, 3};  // one of them
            mDescriptor->mSecondSoundsByEvent[event] = {0};
            mDescriptor->mFirstSoundsByEvent[event] = {1, 2};
        }
        mState.mRepeatTimes.assign(130, 0);
        mUnit = new ZVUnit();
    }
    void TearDown() override
    {
        mDescriptor->Dereference();
        delete mUnit;
    }
    void Fire(uint32_t event, bool ignoreRepeat = false, ZVUnitEventState* state = nullptr)
    {
        ZVEventCall call;
        call.mEvent = event;
        call.mIgnoreRepeat = ignoreRepeat;
        // A null state here means mState; a call without any state has to go to
        // ZVCreateEventEffects directly.
        ZVCreateEventEffects(call, *mUnit, mDescriptor, state != nullptr ? state : &mState, mSink, mSettings);
    }
    RTSUnitDescriptor* mDescriptor = new RTSUnitDescriptor();
    ZVUnitEventState mState;
    RecordingSink mSink;
    ZVEventEffectSettings mSettings;
    ZVUnit* mUnit = nullptr;
};

} // namespace

TEST_F(EventEffects, AllOfAndOneOfListsWithARepeatWindow)
{
    URandom random(7);
    mSettings.mRandom = &random;
    mSettings.mDetailPercent = 50;
    mSettings.mNowMs = 1000;
    Fire(9);
    ASSERT_EQ(mSink.mEffects.size(), 3u);
    EXPECT_EQ(mSink.mEffects[0], 0u);
    EXPECT_EQ(mSink.mEffects[1], 1u);
    EXPECT_TRUE(mSink.mEffects[2] == 2u || mSink.mEffects[2] == 3u);
    EXPECT_EQ(mSink.mSounds.size(), 2u);
    EXPECT_EQ(mState.mRepeatTimes[9], 1000 + 100 + 9 * 50);
    EXPECT_EQ(mState.mKept.at(9), (std::vector<int32_t>{100, 101, 102}));

    // A unit that keeps effects for the event gets no second set; the sounds
    // still play. Inside the window, nothing but sounds either.
    mState.mKept.clear();
    // 1200 is before 1550 and the kept ids are gone, so only the window can hold the effects back.
    mSettings.mNowMs = 1200;
    Fire(9);
    EXPECT_EQ(mSink.mEffects.size(), 3u);
    EXPECT_EQ(mSink.mSounds.size(), 4u);
    EXPECT_EQ(mState.mRepeatTimes[9], 1550); // not extended
    Fire(9, true); // ignoring the window: effects, and the window stays
    EXPECT_EQ(mSink.mEffects.size(), 6u);
    EXPECT_EQ(mState.mRepeatTimes[9], 1550);
}

TEST_F(EventEffects, CreationEventsSimpleUnitsAndKindsPastTheTableHaveNoWindow)
{
    mSettings.mNowMs = 10;
    Fire(6);
    Fire(6);
    EXPECT_EQ(mState.mRepeatTimes[6], 0);
    mState.mKept.clear();
    Fire(200); // past the repeat table: no window, no write
    Fire(200);
    EXPECT_EQ(mState.mRepeatTimes.size(), 130u);
    ZVEventCall call;
    call.mEvent = 9;
    call.mKeep = false;
    const size_t before = mSink.mEffects.size();
    ZVCreateEventEffects(call, *mUnit, mDescriptor, nullptr, mSink, mSettings);
    ZVCreateEventEffects(call, *mUnit, mDescriptor, nullptr, mSink, mSettings);
    // Two calls, each with two all-of effects and one one-of effect: 2 * 3 = 6.
    EXPECT_EQ(mSink.mEffects.size(), before + 6); // a simple unit: every time

    mState.mFlag12 = true;
    // Counted once for the silent calls below: event 0 has no lists here, then effects off, which
    // silences sounds too, then sounds off.
    const size_t sounds = mSink.mSounds.size();
    Fire(0);
    EXPECT_EQ(mSink.mEffects.size(), before + 6);
    mSettings.mEffectsOff = true;
    Fire(9, true);
    EXPECT_EQ(mSink.mSounds.size(), sounds);
    mSettings.mEffectsOff = false;
    mSettings.mSoundsEnabled = 0;
    Fire(9, true);
    EXPECT_EQ(mSink.mSounds.size(), sounds); // sounds off
    Fire(9, true, nullptr);
    ZVCreateEventEffects(call, *mUnit, nullptr, nullptr, mSink, mSettings); // no descriptor: nothing
}
