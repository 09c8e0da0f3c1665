#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVAttackFrame.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

RTSUnitDescriptor* gDescriptor = nullptr;

class AnimationStep : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mDescriptor = new RTSUnitDescriptor();
        gDescriptor = mDescriptor;
        ZVGetWeaponServices().mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* {
            return gDescriptor;
        };
        mClass = MakeClass(100, 5, 100, 10.0f);
        mClass->mMaxVelocity = 2.0f;
        mClass->mMaxAngularVelocity = 1.0f;
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        mDescriptor->Dereference();
        gDescriptor = nullptr;
    }
    RTSUnitDescriptor::AnimationTiming& Entry(int kind) { return mDescriptor->mAnimationTiming[size_t(kind)]; }
    ZVComplexUnit* Playing(int kind)
    {
        ZVComplexUnit* u = Make(mClass, 1, 1, 0);
        u->mAnimation = u->mAnimationRecordKind = kind;
        u->mGraphicsFrame = Entry(kind).mFirstFrame;
        u->mAnimationLoop = 0;
        u->mAnimationTime = 0;
        return u;
    }
    // The firing frame of kind 0: an attachment of the first group on frame
    // `frame` that only animation 0 plays.
    void MarkFiringFrame(uint32_t frame)
    {
        RTSUnitDescriptor::EffectAttachment a;
        a.mAnimationFilter = 0;
        a.mFrame = frame;
        a.mExtraValue = 7;
        mDescriptor->mEffectAttachments.push_back(a);
    }

    RTSUnitDescriptor* mDescriptor = nullptr;
    ZVUnitClass* mClass = nullptr;
};

} // namespace

TEST_F(AnimationStep, AttacksFireOncePerPassOfTheFiringFrameWhateverTheTickLengths)
{
    static int shots = 0;
    ZVGetWeaponServices().mGetShotTarget = [](const ZVComplexUnit&) -> ZVComplexUnit* {
        ++shots;
        return nullptr;
    };
    struct Case {
        uint8_t loops;
        uint32_t hold;
    } cases[] = {{1, 0}, {1, 250}};
    for (const Case& c : cases) {
        Entry(0) = RTSUnitDescriptor::AnimationTiming{10, 19, 40, c.hold, 300, c.loops, 1, 0, 1};
        MarkFiringFrame(14);
        URandom ticks(99);
        ZVComplexUnit* u = Playing(0);
        shots = 0;
        int passes = 0;
        while (passes < 200) {
            const uint32_t before = u->mGraphicsFrame;
            const bool wasHolding = u->mAnimationLoop != 0;
            const uint32_t dt = uint32_t(ticks.Generate(1.0f, 130.0f));
            const uint32_t steps = mClass->AdvanceAnimation(*u, dt);
            mClass->FireAttackAtAnimationFrame(*u, steps, before);
            ASSERT_GE(u->mGraphicsFrame, 10u);
            ASSERT_LE(u->mGraphicsFrame, 19u);
            // A pass ends when the frames wrap, or when a hold is entered.
            if (c.hold == 0 ? (steps > 0 && u->mGraphicsFrame < before) : (!wasHolding && u->mAnimationLoop != 0))
                ++passes;
        }
        // Frame 14 lies in every pass: each pass fires once (the last may
        // have fired already).
        EXPECT_GE(shots, passes) << c.hold;
        EXPECT_LE(shots, passes + 1) << c.hold;
        mDescriptor->mEffectAttachments.clear();
    }
}

TEST_F(AnimationStep, LoopsWrapOrHoldAndOneShotsStopOnTheirLastFrame)
{
    Entry(0) = RTSUnitDescriptor::AnimationTiming{0, 3, 100, 0, 300, 1, 1, 0, 1};
    Entry(1) = RTSUnitDescriptor::AnimationTiming{0, 3, 100, 500, 300, 1, 1, 0, 1};
    Entry(2) = RTSUnitDescriptor::AnimationTiming{0, 3, 100, 0, 300, 0, 1, 0, 1};
    ZVComplexUnit* wraps = Playing(0);
    EXPECT_EQ(mClass->AdvanceAnimation(*wraps, 450), 4u);
    EXPECT_EQ(wraps->mGraphicsFrame, 0u); // around to the first frame
    EXPECT_EQ(wraps->mAnimationTime, 50u);
    EXPECT_EQ(wraps->mAnimationLoop, 0);

    ZVComplexUnit* holds = Playing(1);
    mClass->AdvanceAnimation(*holds, 400);
    EXPECT_EQ(holds->mAnimationLoop, 1);
    EXPECT_EQ(holds->mGraphicsFrame, 3u);
    EXPECT_EQ(mClass->AdvanceAnimation(*holds, 499), 0u); // still held
    EXPECT_EQ(holds->mAnimationLoop, 1);
    mClass->AdvanceAnimation(*holds, 1);
    EXPECT_EQ(holds->mAnimationLoop, 0); // the hold is over: from the first frame
    EXPECT_EQ(holds->mGraphicsFrame, 0u);

    ZVComplexUnit* once = Playing(2);
    mClass->AdvanceAnimation(*once, 1000);
    EXPECT_EQ(once->mGraphicsFrame, 3u);
    EXPECT_EQ(once->mAnimationLoop, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mClass->AdvanceAnimation(*once, 1000), 0u);
    EXPECT_EQ(once->mGraphicsFrame, 3u);
    // A request for another kind switches after its transition time.
    once->mAnimationLoop = 0;
    once->mAnimationRecordKind = 0;
    once->mAnimationRecordVariant = 2;
    mClass->AdvanceAnimation(*once, 299);
    EXPECT_EQ(once->mAnimation, 2);
    mClass->AdvanceAnimation(*once, 1);
    EXPECT_EQ(once->mAnimation, 0);
    EXPECT_EQ(once->mGraphicsFrame, 2u);
}

TEST_F(AnimationStep, RateAndSpeedScaling)
{
    Entry(0) = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 0, 300, 1, 1, 0, 1};
    ZVComplexUnit* slow = Playing(0);
    slow->mCombat.mAnimationRate = 0.5f;
    mClass->AdvanceAnimation(*slow, 100);
    EXPECT_EQ(slow->mAnimationTime, 50u); // half a frame
    EXPECT_EQ(slow->mGraphicsFrame, 0u);

    Entry(13) = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 0, 300, 1, 1, 1, 1};
    struct Case {
        float velocity, turning;
        uint32_t framesIn400;
    } cases[] = {{2.0f, 0.0f, 4}, {4.0f, 0.0f, 8}, {0.2f, 0.0f, 2}, {0.0f, 0.0f, 2}, {0.0f, 3.0f, 12}};
    for (const Case& c : cases) {
        ZVComplexUnit* walker = Playing(13);
        walker->mVelocity = c.velocity;
        walker->mAngularVelocity = GEOrientation(c.turning, 0, 0);
        EXPECT_EQ(mClass->AdvanceAnimation(*walker, 400), c.framesIn400) << c.velocity << " " << c.turning;
    }
}

TEST_F(AnimationStep, EmptyEntriesAndClassesThatCannotTurnStepWithoutFault)
{
    Entry(13) = RTSUnitDescriptor::AnimationTiming{5, 4, 100, 0, 300, 1, 1, 1, 1}; // last before first
    mClass->mMaxAngularVelocity = 0.0f;
    mClass->mMaxVelocity = 0.0f;
    ZVComplexUnit* u = Playing(13);
    u->mAngularVelocity = GEOrientation(1.0f, 0, 0);
    for (uint32_t dt : {0u, 1u, 99u, 400u}) {
        mClass->AdvanceAnimation(*u, dt);
        EXPECT_FALSE(std::isnan(u->mCombat.mBlend));
        EXPECT_EQ(u->mGraphicsFrame, 5u);
    }
    Entry(13).mFrameDuration = 0; // a zero step: one frame a tick
    EXPECT_EQ(mClass->AdvanceAnimation(*u, 10), 1u);
    EXPECT_FALSE(std::isnan(u->mCombat.mBlend));
}

TEST_F(AnimationStep, TheFiringFrameIsTheLowestMarkedFrameOfTheKind)
{
    uint32_t frame = 99, value = 99;
    EXPECT_FALSE(ZVFindAttackFrame(*mDescriptor, 0, frame, value));
    EXPECT_EQ(frame, 99u);
    MarkFiringFrame(16);
    MarkFiringFrame(12);
    mDescriptor->mEffectAttachments.back().mExtraValue = 3;
    RTSUnitDescriptor::EffectAttachment other;
    other.mAnimationFilter = 0;
    other.mFrame = 11;
    other.mGroup = 2; // the second group does not mark
    mDescriptor->mEffectAttachments.push_back(other);
    other.mGroup = 1;
    other.mEventKey = 5; // nor does an event-keyed one
    mDescriptor->mEffectAttachments.push_back(other);
    other.mEventKey = 0;
    other.mAnimationFilter = 8; // nor one of another kind
    mDescriptor->mEffectAttachments.push_back(other);
    ASSERT_TRUE(ZVFindAttackFrame(*mDescriptor, 0, frame, value));
    EXPECT_EQ(frame, 12u);
    EXPECT_EQ(value, 3u);
}

TEST_F(AnimationStep, StatusesFiftyFourAndThirtyFiveStopALoopingSoundOnlyOnFullUnitsInTheWorld)
{
    static int stops = 0;
    ZVGetWeaponServices().mStopLoopingSound = [](ZVComplexUnit&, bool) { ++stops; };
    ZVComplexUnit* u = Playing(0);
    u->AddEventEffect({}, 54);
    u->AddEventEffect({}, 54);
    ZVUnitClass::RemoveUnitStatus(54, *u);
    EXPECT_TRUE(u->HasEffect(54)); // one use of two
    ZVUnitClass::RemoveUnitStatus(54, *u);
    EXPECT_FALSE(u->HasEffect(54));
    const int before = stops;
    ZVUnitClass::RemoveUnitStatus(35, *u); // not carried: the sound still stops
    ZVUnitClass::RemoveUnitStatus(12, *u);
    ASSERT_NE(u->GetWorldLink(), nullptr);
    EXPECT_EQ(stops - before, 1);
    ZVUnit* simple = ZVUnit::CreateSimpleUnit(mClass, 30, 30, nullptr);
    const int beforeSimple = stops;
    ZVUnitClass::RemoveUnitStatus(54, *simple);
    EXPECT_EQ(stops, beforeSimple);
    simple->ReleaseReference();
}

TEST_F(AnimationStep, AnIdleHoldEndsInAVariantWhenThereIsOneElseThePlainIdleGoesOn)
{
    ZVGetWeaponServices().mSetIdleAnimation = &ZVUUSetDelayedIdleAnimation;
    Entry(7) = RTSUnitDescriptor::AnimationTiming{0, 5, 100, 400, 300, 1, 1, 0, 1};

    // Without variants the hold ends as it does with no hook: kind 7 plays
    // on (it does not freeze at the end of its hold).
    ZVComplexUnit* plain = Playing(7);
    plain->mAnimationLoop = 1;
    mClass->AdvanceAnimation(*plain, 500);
    EXPECT_EQ(plain->mAnimation, 7);
    EXPECT_EQ(plain->mAnimationLoop, 0);
    EXPECT_FALSE(ZVUUSetIdleAnimation(*plain, true));

    Entry(21) = RTSUnitDescriptor::AnimationTiming{10, 15, 100, 1200, 300, 1, 1, 0, 1};
    Entry(23) = RTSUnitDescriptor::AnimationTiming{20, 25, 100, 1200, 300, 1, 1, 0, 1};
    mDescriptor->mAnimation21Choices = {21, 23};
    bool seen21 = false, seen23 = false;
    for (int i = 0; i < 24; ++i) {
        ZVComplexUnit* u = Playing(7);
        u->mAnimationLoop = 1;
        mClass->AdvanceAnimation(*u, 500);
        ASSERT_TRUE(u->mAnimation == 21 || u->mAnimation == 23) << u->mAnimation;
        seen21 = seen21 || u->mAnimation == 21;
        seen23 = seen23 || u->mAnimation == 23;
        // The variant waits on its first frame for at most 1000 ms.
        EXPECT_EQ(u->mGraphicsFrame, Entry(u->mAnimation).mFirstFrame);
        EXPECT_EQ(u->mAnimationLoop, 1);
        EXPECT_GE(u->mAnimationTime, 200u);
        EXPECT_LE(u->mAnimationTime, 1200u);
        mClass->AdvanceAnimation(*u, 1000);
        EXPECT_EQ(u->mAnimationLoop, 0) << "the variant starts within 1000 ms";
        // One that plays is left alone.
        const int32_t playing = u->mAnimation;
        EXPECT_TRUE(ZVUUSetIdleAnimation(*u, true));
        EXPECT_EQ(u->mAnimation, playing);
        EXPECT_EQ(u->mAnimationLoop, 0);
    }
    EXPECT_TRUE(seen21 && seen23);

    // A variant that does not loop never waits in a hold it could not leave.
    Entry(21).mLoops = 0;
    mDescriptor->mAnimation21Choices = {21};
    ZVComplexUnit* once = Playing(7);
    EXPECT_TRUE(ZVUUSetIdleAnimation(*once, true));
    EXPECT_EQ(once->mAnimation, 21);
    EXPECT_EQ(once->mAnimationLoop, 0);
    ZVGetWeaponServices().mSetIdleAnimation = nullptr;
}

// The attack cycle of a unit whose attack starts again each reload (as the
// attack order starts it on every entry into its attack state): the attack
// animation runs through its firing frame once and then holds, or stops on
// its last frame, until it is started again, so each start gives one shot,
// whatever the reload and however the ticks fall.
TEST_F(AnimationStep, AnAttackStartedEachReloadFiresOncePerReload)
{
    static int shots = 0;
    ZVGetWeaponServices().mGetShotTarget = [](const ZVComplexUnit&) -> ZVComplexUnit* {
        ++shots;
        return nullptr;
    };
    struct Case {
        uint8_t loops;
        uint32_t hold;
        int32_t reloadMs;
    } const cases[] = {{1, 100, 1000}, {1, 100, 1500}, {1, 100, 2000}, {1, 250, 3500},
                       {1, 100, 5000}, {0, 0, 2000},    {0, 0, 3500}};
    MarkFiringFrame(14);
    for (const Case& c : cases) {
        // Ten frames of 100 ms: the firing frame comes half a second in.
        Entry(0) = RTSUnitDescriptor::AnimationTiming{10, 19, 100, c.hold, 300, c.loops, 1, 0, 1};
        SCOPED_TRACE(testing::Message() << "loops " << int(c.loops) << ", hold " << c.hold << ", reload " << c.reloadMs);
        URandom ticks(uint32_t(c.reloadMs) + c.loops);
        // The hold after a pass lasts the rest of the reload.
        Stats(mClass).mReloadTime = c.reloadMs;
        ZVComplexUnit* u = Playing(0);
        shots = 0;
        int starts = 0;
        int32_t reload = 0;
        for (uint32_t now = 0; now < 60000;) {
            if (reload <= 0) {
                u->SetAnimation(0, -1, 0, u->mAnimation == 0);
                ASSERT_EQ(u->mAnimation, 0);
                ASSERT_EQ(u->mGraphicsFrame, 10u) << "the attack starts from its first frame";
                ASSERT_EQ(u->mAnimationLoop, 0);
                reload = c.reloadMs;
                ++starts;
            }
            const uint32_t before = u->mGraphicsFrame;
            const uint32_t dt = uint32_t(ticks.Generate(20.0f, 130.0f));
            const uint32_t steps = mClass->AdvanceAnimation(*u, dt);
            mClass->FireAttackAtAnimationFrame(*u, steps, before);
            reload -= int32_t(dt);
            now += dt;
            ASSERT_LE(shots, starts) << "a second shot in one reload, " << now << " ms in";
        }
        // The last start may not have reached its firing frame yet.
        EXPECT_GE(shots, starts - 1) << "loops " << int(c.loops) << ", reload " << c.reloadMs;
        EXPECT_GE(starts, 60000 / (c.reloadMs + 130)) << c.reloadMs;
    }
}

TEST_F(AnimationStep, SettingAnAnimationStartsItAtOnceOrLeavesItToTheFrameStep)
{
    Entry(0) = RTSUnitDescriptor::AnimationTiming{10, 19, 100, 100, 300, 1, 1, 0, 1};
    Entry(2) = RTSUnitDescriptor::AnimationTiming{40, 45, 100, 0, 200, 1, 1, 0, 1};
    Entry(3) = RTSUnitDescriptor::AnimationTiming{50, 55, 100, 0, 200, 1, 1, 0, 1};
    Entry(4) = RTSUnitDescriptor::AnimationTiming{60, 69, 100, 0, 300, 0, 1, 0, 1};
    Entry(7) = RTSUnitDescriptor::AnimationTiming{20, 29, 100, 0, 300, 1, 1, 0, 1};
    Entry(9) = RTSUnitDescriptor::AnimationTiming{70, 74, 100, 0, 300, 1, 1, 0, 1};
    Entry(13) = RTSUnitDescriptor::AnimationTiming{30, 39, 100, 0, 250, 1, 1, 0, 1};
    mDescriptor->mAnimationMedia[9].mModelName = UWideString("another model");
    struct Case {
        const char* name;
        int32_t playing;
        bool saving, alternate;
        int32_t kind, frame;
        bool force;
        int32_t shownKind;      // right after the request
        uint32_t shownFrame;
        int32_t requestedKind;  // the pending request
        int32_t kindAfterTransition;
    } const cases[] = {
        {"while the players are saved, at once", 7, true, false, 0, -1, false, 0, 10, 0, 0},
        {"the same model waits", 7, false, false, 0, -1, false, 7, 23, 0, 0},
        {"forced, at once", 7, false, false, 0, -1, true, 0, 10, 0, 0},
        {"a given frame waits", 7, false, false, 0, 15, false, 7, 23, 0, 0},
        {"the death at once", 7, false, false, 4, -1, false, 4, 60, 4, 4},
        {"another model at once", 7, false, false, 9, -1, false, 9, 70, 9, 9},
        {"walking again goes on walking", 13, false, false, 13, -1, true, 13, 33, 13, 13},
        {"the alternate set's standing", 13, false, true, 7, -1, true, 3, 50, 3, 3},
        {"the alternate set's walking", 7, false, true, 13, -1, true, 2, 40, 2, 2},
        {"a frame outside the kind", 7, false, false, 0, 3, true, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gWorld.mSavingPlayers = c.saving ? 1 : 0;
        ZVComplexUnit* u = Playing(c.playing);
        u->mGraphicsFrame = Entry(c.playing).mFirstFrame + 3;
        u->mAnimationTime = 40;
        u->mAlternateAnimations = c.alternate ? 1 : 0;
        u->SetAnimation(c.kind, c.frame, 0, c.force);
        EXPECT_EQ(u->mAnimation, c.shownKind);
        EXPECT_EQ(u->mGraphicsFrame, c.shownFrame);
        EXPECT_EQ(u->mAnimationRecordKind, c.requestedKind);
        if (c.shownKind == c.requestedKind && c.shownKind != c.playing) {
            EXPECT_EQ(u->mNextGraphicsFrame, c.shownFrame + 1);
            EXPECT_EQ(u->mAnimationTime, 0u) << "a new animation starts its time afresh";
        }
        // The frame step takes a waiting request after its transition time.
        mClass->AdvanceAnimation(*u, Entry(c.requestedKind).mTransitionTime + 1);
        EXPECT_EQ(u->mAnimation, c.kindAfterTransition);
        if (c.shownKind != c.requestedKind) {
            EXPECT_EQ(u->mGraphicsFrame, c.frame >= 0 ? uint32_t(c.frame) : Entry(c.requestedKind).mFirstFrame);
        }
    }
    gWorld.mSavingPlayers = 0;
}

TEST_F(AnimationStep, AnAttackPlaysOneOfTheDescriptorsAttacksDrawnInStep)
{
    MarkFiringFrame(14);
    ZVComplexUnit* u = Playing(7);
    // Kind 0 alone: no draw.
    mDescriptor->mAnimation0Choices = {0};
    const URandom before = mRandom;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mClass->ChooseAttackAnimationKind(*u), 0);
    EXPECT_EQ(URandom(before).Generate(), URandom(mRandom).Generate()) << "the generator moved";
    // Three attacks: every one comes up, in the generator's order.
    mDescriptor->mAnimation0Choices = {0, 14, 15};
    std::vector<int32_t> drawn[2];
    for (auto& run : drawn) {
        mRandom = URandom(777);
        for (int i = 0; i < 60; ++i) run.push_back(mClass->ChooseAttackAnimationKind(*u));
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    for (int32_t kind : {0, 14, 15})
        EXPECT_NE(std::find(drawn[0].begin(), drawn[0].end(), kind), drawn[0].end()) << kind;
    // The attack that fires is the one playing: kind 14 while it plays, 0
    // while the unit plays none of its attacks.
    u->mAnimation = 14;
    EXPECT_EQ(mClass->GetAttackAnimationKind(*u), 14);
    u->mAnimation = 7;
    EXPECT_EQ(mClass->GetAttackAnimationKind(*u), 0);
}
