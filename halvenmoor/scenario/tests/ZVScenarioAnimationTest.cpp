// Scripted animation sequences acted out by real units of the world.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"

namespace {

// Replaces the units' animation timing with a fixed cycle, so that each tick at which a sequence
// changes can be worked out by hand.
class AnimationTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        mClass = Class(20, 5);
        // Every unit finishes a cycle of any animation each 400 ms.
        ZVSMAnimationUnits& units = ZVGetScenarioAnimationUnits();
        // These hooks are global to the program, so the originals are kept for TearDown to put
        // back.
        mSaved = units;
        // Frame 0 reports the end of a cycle; 5 merely stands for a frame in the middle. With
        // ticks of 100 ms a unit gets frame 0 on its 4th, 8th and 12th advance.
        units.advance = [this](ZVComplexUnit& u, uint32_t ms) {
            uint32_t& t = mCycle[u.GetID()];
            t += ms;
            u.mGraphicsFrame = 5;
            if (t >= 400) {
                // Subtracting keeps any time beyond 400 ms for the next cycle.
                t -= 400;
                u.mGraphicsFrame = 0;
            }
            return 1u;
        };
        units.span = [](const ZVComplexUnit&, int32_t) { return 0u; };
    }
    void TearDown() override
    {
        // The hooks capture this fixture, and the sound hook captures locals of a test, so neither
        // may outlive the test.
        ZVGetScenarioAnimationUnits() = mSaved;
        ZVGetScenarioAnimationSound() = ZVSMAnimationSound();
        ScenarioUnitsFixture::TearDown();
    }
    ZVComplexUnit* Actor(float x) { return Unit(1, mClass, x, 0.0f); }
    // A fixed object of the units.
    ZVSMObject* Cast(const std::vector<ZVComplexUnit*>& units)
    {
        auto o = std::make_unique<ZVSMObject>();
        o->mDynamic = 0;
        o->mResolved = 1;
        for (ZVComplexUnit* u : units) o->mUnits.push_back(u->GetID());
        scenario->mObjects.push_back(std::move(o));
        return scenario->mObjects.back().get();
    }
    ZVSMAnimationManager& Animations() { return *scenario->mAnimationManager; }
    // One tick is 100 ms, so Run(10) brings a sequence to 1000 ms.
    void Run(uint32_t ticks)
    {
        for (uint32_t i = 0; i < ticks; ++i) Animations().Update(100);
    }

    ZVUnitClass* mClass = nullptr;
    ZVSMAnimationUnits mSaved;
    // Milliseconds into the current cycle by unit ID; a unit not seen before starts at 0.
    std::map<uint32_t, uint32_t> mCycle;
};

// Starting a step does not restart the unit's cycle. The last step begins at tick 10, the cycle
// ends at tick 12, and the unit leaves after only 200 ms of that step.
TEST_F(AnimationTest, StepsPlayInTurnAndUnitsLeaveAtTheirFirstCycleAfterTheLast)
{
    ZVComplexUnit* a = Actor(1.0f);
    ZVComplexUnit* held = Actor(3.0f);
    // Frozen beforehand, this unit already has a hold that the sequence must not take away when it
    // lets go.
    held->Freeze();
    // A step is its start time in milliseconds, the animation kind and whether it loops.
    Animations().PlayAnimation(Cast({a, held}), UWideString(), {{0.0f, 3, 0}, {1000.0f, 4, 0}});
    ASSERT_EQ(Animations().mAnimations.size(), 1u);
    EXPECT_TRUE(Animations().IsUnitAnimated(a->GetID()));
    EXPECT_EQ(a->mHeld, 1u) << "taken out of its behaviour";
    struct Expect {
        uint32_t ticks;  // 100 ms each, in all
        int32_t kind;
        bool animated;
    } expects[] = {
        {1, 3, true},   // the first step starts
        {3, 3, true},
        {4, 7, true},   // a cycle ends without loop: idle until the next step
        {10, 4, true},  // the second step at 1000 ms
        {11, 4, true},
        {12, 7, false}, // the first cycle after the last step lets it go
    };
    uint32_t done = 0;
    for (const Expect& e : expects) {
        // The table counts ticks from the start, so only the difference is run: from 4 to 10 that
        // is 6 more.
        Run(e.ticks - done);
        done = e.ticks;
        EXPECT_EQ(a->mAnimation, e.kind) << e.ticks;
        EXPECT_EQ(Animations().IsUnitAnimated(a->GetID()), e.animated) << e.ticks;
    }
    EXPECT_EQ(a->mHeld, 0u) << "back to its behaviour";
    EXPECT_EQ(held->mHeld, 1u) << "frozen before: frozen after";
    EXPECT_TRUE(Animations().mAnimations.empty());
}

// Joining a second sequence takes the unit out of the first, and a sequence left without units is
// removed.
TEST_F(AnimationTest, AUnitJoinsOneSequenceAtATimeAndTheDeadLeave)
{
    ZVComplexUnit* a = Actor(1.0f);
    ZVComplexUnit* b = Actor(2.0f);
    ZVSMObject* both = Cast({a, b});
    Animations().PlayAnimation(Cast({a}), UWideString(), {{0.0f, 3, 1}});
    // The step at 5000 ms keeps this sequence unfinished during the 600 ms played here, so units
    // can leave only by death or by the stop.
    Animations().PlayAnimation(both, UWideString(), {{0.0f, 5, 1}, {5000.0f, 6, 0}});
    ASSERT_EQ(Animations().mAnimations.size(), 1u) << "the first lost its only unit";
    EXPECT_EQ(Animations().mAnimations[0]->mUnits.size(), 2u);
    EXPECT_EQ(a->mAnimation, 7) << "released from the first";
    // The cycle ends at the fourth tick; the fifth shows that the looping kind stayed and idle (7)
    // did not take over.
    Run(5);
    EXPECT_EQ(a->mAnimation, 5) << "a looping step plays again";
    // The dead unit is dropped at the next update while the sequence goes on for the other.
    b->mHitPoints = 0;
    Run(1);
    EXPECT_FALSE(Animations().IsUnitAnimated(b->GetID()));
    EXPECT_TRUE(Animations().IsUnitAnimated(a->GetID()));
    Animations().StopAllAnimations();
    EXPECT_TRUE(Animations().mAnimations.empty());
    EXPECT_TRUE(Animations().mUnits.empty());
    EXPECT_EQ(a->mHeld, 0u);
    // An object without full units starts nothing and plays no sound.
    int played = 0;
    ZVGetScenarioAnimationSound().play = [&](const UWideString&, uint32_t, uint32_t&, uint32_t&) { ++played; };
    ZVSMObject* none = Cast({});
    // The list is not empty here, so the sequence has to be refused because the ID yields no full
    // unit, not because nothing is listed.
    none->mUnits = {0x01000999};
    Animations().PlayAnimation(none, UWideString("drums"), {{0.0f, 3, 0}});
    Animations().PlayAnimation(nullptr, UWideString("drums"), {{0.0f, 3, 0}});
    Run(1);
    EXPECT_TRUE(Animations().mAnimations.empty());
    EXPECT_EQ(played, 0);
}

TEST_F(AnimationTest, ASavedSequenceStartsItsSoundAgainWhereItWas)
{
    ZVComplexUnit* a = Actor(1.0f);
    std::vector<uint32_t> offsets;
    ZVGetScenarioAnimationSound().play = [&](const UWideString&, uint32_t offset, uint32_t& id, uint32_t& handle) {
        offsets.push_back(offset);
        id = 4;
        handle = 9;
    };
    // The step at 90 seconds keeps the sequence running when it is saved after 15 ticks.
    Animations().PlayAnimation(Cast({a}), UWideString("drums"), {{0.0f, 3, 1}, {90000.0f, 4, 0}});
    Run(15);
    FSMemoryFile file;
    ASSERT_EQ(ZVSMSaveVisited(file, [&](ZVArchive& ar) { return Animations().Visit(ar); }), 0);
    ZVSMAnimationManager loaded;
    loaded.mManager = scenario.get();
    // Saving leaves the position at the end of the data, so loading has to begin from the start
    // again.
    file.SetPosition(0, 0, false);
    ASSERT_EQ(ZVSMLoadVisited(file, [&](ZVArchive& ar) { return loaded.Visit(ar); }), 0);
    // After loading, unit IDs have to be checked against the world; the callback tells which of
    // them still exist.
    loaded.RepairPointers([](uint32_t id) { return gWorld.GetUnit(id) != nullptr; });
    ASSERT_EQ(loaded.mAnimations.size(), 1u);
    EXPECT_EQ(loaded.mAnimations[0]->mElapsed, 1500u);
    // The sound resumes at the time reached before this update adds its own 100 ms: 1500, not
    // 1600.
    loaded.Update(100);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 1500}));
    // Both managers list the same unit now. The copy just drops its entries, without the release
    // that StopAllAnimations would perform on the unit.
    loaded.mUnits.clear();
    loaded.mAnimations.clear();
}

} // namespace
