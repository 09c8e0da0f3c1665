// The statistics a sub-group keeps of its units: the sums, the engaged
// count, the healers, the healers' recount alone and the saved record.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cmath>
#include <limits>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/tactics/ZVCPASGStats.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// Checks the totals that ZVCPASGStats builds from a sub-group's member list, and the archive round
// trip of those totals. The tests fill a sub-group through Member, hang goals on units where the
// engaged or healer counts depend on them, and compare the recounted fields with values worked out
// from the same units. The fixture owns the goals while the units hold bare pointers to them, so a
// test that hangs a goal must call Unhang before it ends; TearDown then deletes the goals ahead of
// the base class's own teardown.
class Stats : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        // The scout class heals (flag 10), the archer's carries flag 23.
        for (int32_t id : {military::kScout, kArcher}) {
            ZVUnitClass* c = ZVGetUnitClass(id);
            // Set(10) and Set(23) below need those bits to exist; a class that already has 32 or
            // more bits keeps its size.
            if (c->mClassFlags.GetBitCount() < 32) c->mClassFlags.Resize(64, false);
        }
        ZVGetUnitClass(military::kScout)->mClassFlags.Set(10);
        ZVGetUnitClass(kArcher)->mClassFlags.Set(23);
    }
    void TearDown() override
    {
        for (ZVUnitGoal* g : mGoals) delete g;
        mGoals.clear();
        Tactics::TearDown();
    }
    ZVComplexUnit* Member(ZVTestLandSubGroup& s, int32_t classId)
    {
        // The x position grows with the member count, so the first member stands at 10, the second
        // at 11, and members of one group do not share a place.
        ZVComplexUnit* u = Add(classId, 10.0f + float(s.GetMembers().size()), 10.0f);
        s.AddUnit(u);
        return u;
    }
    // Records the goal for deletion in TearDown and hands the same pointer back, so a goal can be
    // made, registered and hung in one expression.
    ZVUnitGoal* Goal(ZVUnitGoal* g)
    {
        mGoals.push_back(g);
        return g;
    }
    // Only the calamity number differs between casts. The new goal has no owner until it is passed
    // through Goal.
    static ZVUnitGoal* Cast(uint32_t calamity)
    {
        return new ZVUGCastCalamity(nullptr, nullptr, GE3DPoint(0, 0, 0), 100000, false, calamity);
    }
    // The goals the test hangs on units, taken off before the units go.
    void Unhang(std::initializer_list<ZVComplexUnit*> units)
    {
        // Both pointers are cleared whichever of them the test set, since either would dangle once
        // TearDown deletes the goals.
        for (ZVComplexUnit* u : units) {
            u->mCurrentGoal = nullptr;
            u->mFirstRealGoal = nullptr;
        }
    }
    std::vector<ZVUnitGoal*> mGoals;
};

TEST_F(Stats, AnEmptyListCountsAllZeros)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPASGStats stats;
    // Stale values, one of them in a spare field, show that the recount overwrites what was there;
    // a fresh object would pass even if Recount did nothing.
    stats.mAttackTotal = 3.0f;
    stats.mHealerCount = 2;
    stats.mSpareB = 9;
    stats.Recount(s.GetMembers());
    EXPECT_TRUE(stats == ZVCPASGStats{});
}

TEST_F(Stats, TheRecountSumsEveryMembersUnit)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVComplexUnit* soldier = Member(s, kSoldier);
    ZVComplexUnit* archer = Member(s, kArcher);
    ZVComplexUnit* ship = Member(s, military::kShip);
    // Lowering the archer's hit points keeps the current total below the maximum total, so
    // swapping the two sums would be noticed.
    archer->mHitPoints = 20;
    soldier->mCurrentGoal = Goal(CreateUnitGoal(kzvGoalAttackUnit));
    archer->mCurrentGoal = Goal(CreateUnitGoal(kzvGoalLocation));
    ship->mCurrentGoal = Goal(Cast(7));
    ZVCPASGStats stats;
    stats.Recount(s.GetMembers());
    EXPECT_EQ(stats.mUnitCount, 3);
    EXPECT_EQ(stats.mEngagedCount, 2) << "the attack and the cast, not the move";
    float attack = 0, range = 0, speed = 0;
    int32_t hit = 0, maximum = 0, value = 0;
    // From the last member to the first, as the recount adds them.
    for (ZVComplexUnit* u : {ship, archer, soldier}) {
        attack += u->GetAttack();
        range += u->GetRange();
        speed += u->GetMaxVelocity();
        hit += u->mHitPoints;
        maximum += u->GetMaxHitPoints();
        value += ZVCPIClassFacts::CostValue(*u->GetClass());
    }
    // Exact float comparison holds because the loop above adds in the recount's own order; another
    // order could round differently.
    EXPECT_EQ(stats.mAttackTotal, attack);
    EXPECT_EQ(stats.mRangeTotal, range);
    EXPECT_EQ(stats.mSpeedTotal, speed);
    EXPECT_EQ(stats.mHitPointsTotal, hit);
    EXPECT_EQ(stats.mMaxHitPointsTotal, maximum);
    EXPECT_EQ(stats.mClassValueTotal, value);
    EXPECT_GT(stats.mMaxHitPointsTotal, stats.mHitPointsTotal);
    EXPECT_EQ(stats.mFlag23Count, 1);
    EXPECT_EQ(stats.mHealerCount, 0);
    EXPECT_EQ(stats.mSpareA + stats.mSpareB + stats.mSpareC, 0);
    Unhang({soldier, archer, ship});
}

TEST_F(Stats, AHealerIsAFlag10UnitTouchedByOrCastingTheHealingCalamities)
{
    // Flag 10 is necessary but not enough: it needs the touched bit or a cast of 35 or 101 beside
    // it. The last row has both of those and still fails for want of flag 10.
    struct Case {
        const char* what;
        int32_t classId;
        bool touched;
        uint32_t casting; // 0: no cast goal
        bool healer;
    } cases[] = {
        {"flag 10 alone", military::kScout, false, 0, false},
        {"flag 10 and touched", military::kScout, true, 0, true},
        {"flag 10 casting 35", military::kScout, false, 35, true},
        {"flag 10 casting 101", military::kScout, false, 101, true},
        {"flag 10 casting another", military::kScout, false, 36, false},
        {"touched without flag 10", kSoldier, true, 35, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* u = Add(c.classId);
        // The touched mark is bit 16, so the field needs at least 17 bits before it can be set.
        if (u->mFlags.GetBitCount() <= 16) u->mFlags.Resize(32, false);
        if (c.touched) u->mFlags.Set(16);
        if (c.casting != 0) u->mFirstRealGoal = Goal(Cast(c.casting));
        EXPECT_EQ(ZVCPASGStats::IsHealer(*u), c.healer);
        Unhang({u});
    }
}

TEST_F(Stats, TheHealersRecountChangesOnlyItsTwoCounts)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVComplexUnit* healer = Member(s, military::kScout);
    Member(s, kArcher);
    ZVCPASGStats stats;
    stats.Recount(s.GetMembers());
    EXPECT_EQ(stats.mHealerCount, 0);
    const ZVCPASGStats before = stats;
    healer->mFirstRealGoal = Goal(Cast(35));
    // A wrong count planted here must come back as 1, for the archer, which shows that
    // RecountHealers rewrites this count as well as the healers.
    stats.mFlag23Count = 7;
    stats.RecountHealers(s.GetMembers());
    EXPECT_EQ(stats.mHealerCount, 1);
    EXPECT_EQ(stats.mFlag23Count, 1);
    ZVCPASGStats rest = stats;
    // With the two counts put back to their earlier values, a change to any other compared field
    // would make the records differ.
    rest.mHealerCount = before.mHealerCount;
    rest.mFlag23Count = before.mFlag23Count;
    EXPECT_TRUE(rest == before);
    Unhang({healer});
}

TEST_F(Stats, TheRecordReadsBackAndRefusesACutOrNonFiniteOne)
{
    ZVCPASGStats stats;
    stats.mAttackTotal = 12.5f;
    stats.mRangeTotal = 6.0f;
    stats.mSpeedTotal = 2.25f;
    stats.mClassValueTotal = 80;
    stats.mEngagedCount = 1;
    stats.mHitPointsTotal = 150;
    stats.mMaxHitPointsTotal = 300;
    stats.mUnitCount = 3;
    stats.mFlag23Count = 1;
    stats.mHealerCount = 2;
    std::vector<uint8_t> bytes;
    {
        ZVArchive w = ZVArchive::Writer(bytes);
        stats.Visit(w);
        ASSERT_EQ(w.Result(), 0);
    }
    // The ten fields set above and the three spares take four bytes each, 52 in all.
    EXPECT_EQ(bytes.size(), 13u * 4u);
    ZVCPASGStats back;
    {
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        back.Visit(r);
        EXPECT_EQ(r.Result(), 0);
    }
    EXPECT_TRUE(back == stats);
    std::vector<uint8_t> again;
    {
        ZVArchive w = ZVArchive::Writer(again);
        back.Visit(w);
    }
    EXPECT_EQ(again, bytes);
    // Tries each shorter length from 0 to 51 bytes, so cuts on a field boundary are refused as
    // well as cuts inside a field.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPASGStats partial;
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        partial.Visit(r);
        EXPECT_NE(r.Result(), 0) << cut;
    }
    ZVCPASGStats bad = stats;
    // The infinity is written out without checking the writer's result; the refusal is expected
    // from the reader.
    bad.mSpeedTotal = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> badBytes;
    {
        ZVArchive w = ZVArchive::Writer(badBytes);
        bad.Visit(w);
    }
    ZVCPASGStats refused;
    ZVArchive r = ZVArchive::Reader(badBytes.data(), badBytes.size());
    refused.Visit(r);
    EXPECT_NE(r.Result(), 0);
    // The checksum covers the fields.
    ESChecksum one(false), two(false);
    stats.GetChecksum(one);
    ++stats.mHealerCount;
    stats.GetChecksum(two);
    EXPECT_NE(one.GetTotalChecksum(), two.GetTotalChecksum());
}

} // namespace
} // namespace tactics
