// Event 0 is an animation frame: the variant names the frame whose effects
// and sounds the descriptor lists, and an effect tied to an animation or a
// ground shows only where it applies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

class CueSink : public ZVEventEffectSink {
public:
    std::vector<uint32_t> mEffects;
    std::vector<uint32_t> mSounds;
    int32_t CreateEffect(const RTSUnitDescriptor&, uint32_t attachment, ZVUnit&, ZVUnit*, float, float, bool) override
    {
        mEffects.push_back(attachment);
        return int32_t(mEffects.size());
    }
    void PlaySound(const RTSUnitDescriptor&, uint32_t attachment, ZVUnit&, uint32_t, bool) override
    {
        mSounds.push_back(attachment);
    }
};

using List = RTSUnitDescriptor::NumberList;

class FrameCueEffects : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mDescriptor = new RTSUnitDescriptor();
        // Effects: 0 any animation, 1 only in animation 2, 2 only while
        // walking (13), 3 only on terrain kind 5; all on frame 3. Sounds:
        // 0 on frame 3, 1 on frame 4.
        mDescriptor->mEffectAttachments.resize(4);
        mDescriptor->mEffectAttachments[1].mAnimationFilter = 2;
        mDescriptor->mEffectAttachments[2].mAnimationFilter = 13;
        mDescriptor->mEffectAttachments[3].mCondition = 5;
        mDescriptor->mSoundAttachments.resize(2);
        mDescriptor->mFrameTableSize = 8;
        for (auto* table : {&mDescriptor->mFirstEffectsByFrame, &mDescriptor->mSecondEffectsByFrame,
                            &mDescriptor->mFirstSoundsByFrame, &mDescriptor->mSecondSoundsByFrame})
            table->resize(8);
        mDescriptor->mSecondEffectsByFrame[3] = std::make_unique<List>(List{0, 1, 2, 3});
        mDescriptor->mSecondSoundsByFrame[3] = std::make_unique<List>(List{0});
        mDescriptor->mFirstSoundsByFrame[4] = std::make_unique<List>(List{1});
        // An event keyed list never answers for a frame.
        mDescriptor->mSecondEffectsByEvent[9] = {0};
        mClass = MakeClass(100, 5);
        mUnit = Make(mClass, 1, 1, 0);
        mUnit->mAnimation = 2;
    }
    void TearDown() override
    {
        mDescriptor->Dereference();
        CombatFixture::TearDown();
    }
    void Frame(uint32_t frame, ZVUnitEventState* state = nullptr)
    {
        ZVEventCall call;
        call.mEvent = 0;
        call.mVariant = frame;
        call.mKeep = false;
        ZVCreateEventEffects(call, *mUnit, mDescriptor, state, mSink, mSettings);
    }

    RTSUnitDescriptor* mDescriptor = nullptr;
    ZVUnitClass* mClass = nullptr;
    ZVComplexUnit* mUnit = nullptr;
    CueSink mSink;
    ZVEventEffectSettings mSettings;
};

} // namespace

TEST_F(FrameCueEffects, OnlyTheFrameTheVariantNamesShowsItsCues)
{
    struct Case {
        uint32_t frame;
        size_t effects;
        size_t sounds;
    } cases[] = {
        {3, 2, 1},   // 0 and 1 (animation 2 plays; no walking, terrain kind 0)
        {4, 0, 1},   // the other frame's sound only
        {0, 0, 0},   // frames without cues
        {2, 0, 0},
        {9, 0, 0},   // past the table
        {70000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        mSink = CueSink();
        Frame(c.frame);
        EXPECT_EQ(mSink.mEffects.size(), c.effects);
        EXPECT_EQ(mSink.mSounds.size(), c.sounds);
    }
}

TEST_F(FrameCueEffects, AnEffectTiedToAnAnimationOrAGroundShowsOnlyThere)
{
    RTSTile* tile = mUnit->GetTile();
    ASSERT_NE(tile, nullptr);
    struct Case {
        int32_t animation;
        float velocity;
        uint32_t terrain;
        std::vector<uint32_t> effects;
    } cases[] = {
        {2, 0.0f, 0, {0, 1}},
        {0, 0.0f, 0, {0}},        // another animation: not the one tied to 2
        {13, 0.0f, 0, {0}},       // walking on the spot shows no walking cue
        {13, 1.5f, 0, {0, 2}},
        {0, 0.0f, 5, {0, 3}},     // on its ground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("animation " + std::to_string(c.animation) + " terrain " + std::to_string(c.terrain));
        mUnit->mAnimation = c.animation;
        mUnit->mVelocity = c.velocity;
        tile->SetTerrainKind(c.terrain, mUnit->GetTileX(), mUnit->GetTileY(), mMap.get());
        mSink = CueSink();
        Frame(3);
        EXPECT_EQ(mSink.mEffects, c.effects);
        EXPECT_TRUE(ZVIsEffectItemApplicable(*mUnit, *mDescriptor, 0));
    }
    // Numbers the descriptor does not have never apply.
    EXPECT_FALSE(ZVIsEffectItemApplicable(*mUnit, *mDescriptor, 4));
    tile->SetTerrainKind(0, mUnit->GetTileX(), mUnit->GetTileY(), mMap.get());
}

TEST_F(FrameCueEffects, AUnitWithFlag12HearsItsFramesButShowsNothingAndNoWindowOpens)
{
    ZVUnitEventState state;
    state.mRepeatTimes.assign(130, 0);
    mSettings.mNowMs = 500;
    Frame(3, &state);
    Frame(3, &state);
    EXPECT_EQ(mSink.mEffects.size(), 4u); // every frame again: no repeat window
    EXPECT_EQ(state.mRepeatTimes[0], 0);
    state.mFlag12 = true;
    Frame(3, &state);
    EXPECT_EQ(mSink.mEffects.size(), 4u);
    EXPECT_EQ(mSink.mSounds.size(), 3u);
}
