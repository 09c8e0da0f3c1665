/*
 * Drives a ZVComputerPlayer through reported attacks and timed updates, and checks the marks,
 * timers and combat state it keeps in its parameters. The fixture registers three unit classes,
 * lets the computer players' clock read mTime, and gives the player one unit of each class. Time
 * therefore arrives by two ways: OnUnitAttacked stamps the service clock, so a test moves mTime
 * first, while Update is handed its time directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kCitizen = 20, kHouse = 21, kSoldier = 22;

// A computer player with a citizen, a house and a soldier.
class ComputerPlayerAttacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [id, kind] : {std::pair{kCitizen, 6}, {kHouse, 2}, {kSoldier, 5}}) {
            ZVTableRecord record = MakeClassRecord(id, kind, "class");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Drops the creator's reference; the table must keep its own, as Add looks the class
            // up again by id.
            c->Dereference();
        }
        ZVGetComputerPlayerServices().mGameTime = [this] { return mTime; };
        mPlayer = std::make_unique<ZVComputerPlayer>(UWideString("cp"), 2);
        for (int32_t id : {kCitizen, kHouse, kSoldier}) mUnits[id] = Add(id);
    }
    void TearDown() override
    {
        // The player goes before the classes its units were made from. Resetting the services also
        // drops the clock lambda, which holds a pointer to this fixture.
        mPlayer.reset();
        ZVGetComputerPlayerServices() = ZVCPServices{};
        ZVReleaseUnitClasses();
    }
    ZVUnit* Add(int32_t classId)
    {
        ZVUnitClass* c = ZVGetUnitClass(classId);
        ZVUnit* unit = nullptr;
        if (c->mHasMovementModel != 0) {
            GETransformation at;
            at.SetPosition(5.0f, 5.0f, 0.0f);
            unit = ZVComplexUnit::Create(c, at, mPlayer.get(), 1);
        } else {
            unit = ZVUnit::CreateSimpleUnit(c, 5.0f, 5.0f, mPlayer.get());
        }
        mPlayer->AddUnit(*unit, false);
        // The player holds the unit from here on, so the pointer handed back is borrowed and lasts
        // only as long as the player keeps the unit.
        unit->ReleaseReference();
        return unit;
    }

    FixtureSources mSources;
    std::unique_ptr<ZVComputerPlayer> mPlayer;
    std::map<int32_t, ZVUnit*> mUnits;
    uint32_t mTime = 0;
};

TEST_F(ComputerPlayerAttacks, AttacksMarkWhatWasHitAndAQuietMinuteEndsTheCombat)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    struct Case {
        int32_t victim;
        uint8_t buildings, citizens;
    };
    for (const Case c : {Case{kSoldier, 0, 0}, Case{kHouse, 1, 0}, Case{kCitizen, 0, 1}}) {
        // Marks outlast the attack that set them, so each case starts from zero.
        p.mBuildingsUnderAttack = p.mCitizensUnderAttack = 0;
        mTime += 1000;
        mPlayer->OnUnitAttacked(1, 5, *mUnits[c.victim]);
        EXPECT_EQ(p.mLastAttackTime, mTime) << c.victim;
        EXPECT_EQ(p.mBuildingsUnderAttack, c.buildings) << c.victim;
        EXPECT_EQ(p.mCitizensUnderAttack, c.citizens) << c.victim;
        // A struck citizen is sent to flee the danger once the units' step
        // is over; nothing else is.
        size_t flee = 0;
        // A victim that is no ZVComplexUnit casts to null here; the size check below is what
        // proves that nothing was queued for it.
        for (const ZVPUnitStateChange& change : mPlayer->mUnitStateChanges)
            if (change.GetUnit() == dynamic_cast<ZVComplexUnit*>(mUnits[c.victim]) &&
                change.mKind == ZVPUnitStateChange::kSetState && change.mState == 8019)
                ++flee;
        EXPECT_EQ(flee, size_t(c.citizens)) << c.victim;
        EXPECT_EQ(mPlayer->mUnitStateChanges.size(), 1u * c.citizens) << c.victim;
        mPlayer->mUnitStateChanges.clear();
    }
    // At war, the think step keeps the state for a minute after the last
    // attack and then returns to contact, clearing both marks.
    mPlayer->OnUnitAttacked(1, 5, *mUnits[kHouse]);
    mPlayer->SetCombatState(2);
    // mTime stands at 3000 after three cases, so 63000 still keeps the war and 63001 ends it: the
    // quiet must exceed 60000.
    const uint32_t last = p.mLastAttackTime;
    mPlayer->Update(last + 60000);
    EXPECT_EQ(mPlayer->GetCombatState(), 2u);
    EXPECT_EQ(p.mBuildingsUnderAttack, 1);
    mPlayer->Update(last + 60001);
    EXPECT_EQ(mPlayer->GetCombatState(), 1u);
    EXPECT_EQ(p.mBuildingsUnderAttack, 0);
    EXPECT_EQ(p.mCitizensUnderAttack, 0);
}

TEST_F(ComputerPlayerAttacks, ThinkingWithUnitsRunsTheTimersAndWithoutThemOnlyTheOpening)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    // The interval is in seconds and the timers in milliseconds: 120 gives 120000. All three are
    // set so that the difficulty doesn't matter.
    p.mExpansionIntervalEasy = p.mExpansionIntervalMedium = p.mExpansionIntervalHard = 120;
    mPlayer->Update(0);
    EXPECT_EQ(p.mNextTimeForPopLimitAdjustment, 60000u);
    EXPECT_EQ(p.mNextTimeForExpansion, 120000u);
    EXPECT_EQ(p.mResignationCheckEnabled, 1); // its time (the first attack, at once) has come
    // A timer is due at exactly its time: the limit's moves from 60000 to 120000, while the
    // expansion's, not yet due, stays.
    mPlayer->Update(60000);
    EXPECT_EQ(p.mNextTimeForPopLimitAdjustment, 120000u);
    EXPECT_EQ(p.mNextTimeForExpansion, 120000u);

    ZVComputerPlayer empty(UWideString("empty"), 3);
    ZVCPParameters& q = empty.GetParameters();
    empty.Update(5000);
    EXPECT_EQ(q.mInitialTimerSet, 1);
    EXPECT_EQ(q.mNextTimeForPopLimitAdjustment, 0u);
    EXPECT_EQ(q.mResignationCheckEnabled, 0);
}

} // namespace
