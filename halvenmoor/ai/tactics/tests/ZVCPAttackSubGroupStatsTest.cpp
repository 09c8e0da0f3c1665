// The statistics an attack sub-group holds of its members: counted again
// whenever the members change, kept as counted through a save (the units go
// on changing between counts), counted at the repair of an older record
// that holds none, and their healers counted again when a calamity on one
// of a computer player's units asks its sub-group to.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "halvenmoor/ai/tactics/ZVCPASGStats.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace tactics {
namespace {

using census::kSoldier;

// The version that keeps the statistics, and the one before it.
constexpr uint32_t kWithStats = 51;
constexpr uint32_t kBeforeStats = 50;
static_assert(kzvSaveVersionMinor >= kWithStats);

class SubGroupStats : public Tactics {
protected:
    void TearDown() override
    {
        ZVGetCalamityServices().mRecountSubGroupOfUnit = nullptr;
        Tactics::TearDown();
    }
    // Three soldiers of different hit points, members of a new sub-group.
    ZVTestLandSubGroup& Three()
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        for (int i = 0; i < 3; ++i) {
            ZVComplexUnit* u = Add(kSoldier, float(10 + i), 10.0f);
            u->mHitPoints = 20 + 5 * i;
            s.AddUnit(u);
        }
        return s;
    }
    static ZVCPASGStats Counted(const ZVCPAttackSubGroup& s)
    {
        ZVCPASGStats fresh;
        fresh.Recount(s.GetMembers());
        return fresh;
    }
};

TEST_F(SubGroupStats, EveryChangeOfMembersCountsThemAgain)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    EXPECT_TRUE(s.mStats == ZVCPASGStats{});
    ZVComplexUnit* a = Add(kSoldier, 10.0f, 10.0f);
    ZVComplexUnit* b = Add(kSoldier, 11.0f, 10.0f);
    a->mHitPoints = 30;
    b->mHitPoints = 12;
    s.AddUnit(a);
    EXPECT_EQ(s.mStats.mUnitCount, 1);
    EXPECT_EQ(s.mStats.mHitPointsTotal, 30);
    s.AddUnit(b);
    EXPECT_EQ(s.mStats.mUnitCount, 2);
    EXPECT_EQ(s.mStats.mHitPointsTotal, 42);
    EXPECT_TRUE(s.mStats == Counted(s));
    ASSERT_TRUE(s.RemoveUnit(a));
    EXPECT_EQ(s.mStats.mUnitCount, 1);
    EXPECT_EQ(s.mStats.mHitPointsTotal, 12);
}

// A unit hurt after the count leaves the saved figures as they were: the
// reloaded sub-group holds what the unbroken one holds, not a new count.
TEST_F(SubGroupStats, ASaveKeepsTheFiguresOfTheLastCount)
{
    ZVTestLandSubGroup& s = Three();
    const ZVCPASGStats before = s.mStats;
    ASSERT_EQ(before.mHitPointsTotal, 75);
    s.GetMembers()[0]->GetUnit()->mHitPoints -= 7;
    ASSERT_FALSE(Counted(s) == before);
    const std::vector<uint8_t> bytes = Save(s, kWithStats);
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result, kzvcpSubGroupLand, kWithStats);
    ASSERT_EQ(result, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->RepairPointers(), 0);
    EXPECT_TRUE(loaded->mStats == before);
    EXPECT_EQ(Save(*loaded, kWithStats), bytes);
    // A record of 2.51 keeps no measured position (from 2.73).
    loaded->mCachedPosition = s.mCachedPosition;
    loaded->mPositionExpiry = s.mPositionExpiry;
    EXPECT_EQ(Checksum(*loaded), Checksum(s));
}

// The record before the statistics were kept is shorter by the thirteen
// fields; its sub-group counts its repaired members instead.
TEST_F(SubGroupStats, AnOlderRecordCountsItsMembersAtTheRepair)
{
    ZVTestLandSubGroup& s = Three();
    const std::vector<uint8_t> current = Save(s, kWithStats);
    const std::vector<uint8_t> older = Save(s, kBeforeStats);
    EXPECT_EQ(current.size(), older.size() + 13 * 4 + 4 * 4) << "the statistics and the casters' four timers";
    s.GetMembers()[1]->GetUnit()->mHitPoints = 1;
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(older, older.size(), result, kzvcpSubGroupLand, kBeforeStats);
    ASSERT_EQ(result, 0);
    ASSERT_NE(loaded, nullptr);
    loaded->mStats.mHitPointsTotal = 999;
    EXPECT_EQ(loaded->RepairPointers(), 0);
    EXPECT_TRUE(loaded->mStats == Counted(*loaded));
    EXPECT_EQ(loaded->mStats.mUnitCount, 3);
    // A second repair of the same record counts nothing more.
    loaded->mStats.mSpeedTotal = 4.0f;
    EXPECT_EQ(loaded->RepairPointers(), 0);
    EXPECT_EQ(loaded->mStats.mSpeedTotal, 4.0f);
}

// A damaged statistics field (a float that is not finite) fails the read.
TEST_F(SubGroupStats, ANonFiniteFigureFailsTheRead)
{
    ZVTestLandSubGroup& s = Three();
    // A figure no other field of the record holds marks the range total.
    s.mStats.mRangeTotal = 12345.25f;
    std::vector<uint8_t> bytes = Save(s, kWithStats);
    uint8_t mark[4];
    std::memcpy(mark, &s.mStats.mRangeTotal, 4);
    const auto at = std::search(bytes.begin(), bytes.end(), mark, mark + 4);
    ASSERT_NE(at, bytes.end());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&*at, &nan, 4);
    long result = 0;
    EXPECT_EQ(Load(bytes, bytes.size(), result, kzvcpSubGroupLand, kWithStats), nullptr);
    EXPECT_NE(result, 0);
}

class SubGroupRecountHook : public SubGroupStats {
protected:
    void SetUp() override
    {
        SubGroupStats::SetUp();
        if (HasFatalFailure()) return;
        ZVCPSetSubGroupMaker(kzvcpSubGroupLand, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) -> ZVCPAttackSubGroup* {
            return new Kind(p, g, k);
        });
        ZVGetCalamityServices().mRecountSubGroupOfUnit = &ZVCPRecountSubGroupOfUnit;
        sUpgrades[kSoldier]->mMaxVelocity = 2.0f;
    }
    void TearDown() override
    {
        Cmd().DiscardAllGroups();
        ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
        SubGroupStats::TearDown();
    }
    class Kind : public ZVCPAttackSubGroup {
    public:
        Kind(ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) : ZVCPAttackSubGroup(p, g, k) {}
        void GatherTargets(const U2DRectangle<long>&, int32_t) override {}
        void PlanKindMove() override {}
    };
    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
};

// A banzai beginning or ending on a member has its sub-group count its
// healers again through the calamities' recount (the healer count reads
// the banzai's mark on the unit); the other totals wait for the next full
// count. A unit of no sub-group, or of a player that no computer runs, asks
// nothing of anyone.
TEST_F(SubGroupRecountHook, ACalamityOnAMemberCountsItsSubGroupsHealersAgain)
{
    // The scout class heals (flag 10).
    ZVUnitClass* healing = ZVGetUnitClass(military::kScout);
    if (healing->mClassFlags.GetBitCount() <= 10) healing->mClassFlags.Resize(64, false);
    healing->mClassFlags.Set(10);
    ZVComplexUnit* a = Add(military::kScout, 6.0f, 6.0f);
    ZVComplexUnit* b = Add(kSoldier, 7.0f, 6.0f);
    ASSERT_TRUE(Cmd().AddUnit(a));
    ASSERT_TRUE(Cmd().AddUnit(b));
    ZVCPAttackSubGroup* s = Cmd().FindSubGroupOfUnit(a);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mStats.mHealerCount, 0);
    const int32_t hitPoints = s->mStats.mHitPointsTotal;
    if (a->mFlags.GetBitCount() <= 16) a->mFlags.Resize(32, false);

    a->mFlags.Set(16);
    a->mHitPoints -= 10;
    ZVRecountSubGroupOfUnit(*a);
    EXPECT_EQ(s->mStats.mHealerCount, 1);
    EXPECT_EQ(s->mStats.mHitPointsTotal, hitPoints) << "the healers alone";
    a->mFlags.Clear(16);
    a->mHitPoints += 10;
    ZVRecountSubGroupOfUnit(*a);
    EXPECT_EQ(s->mStats.mHealerCount, 0);
    EXPECT_TRUE(s->mStats == Counted(*s));

    // Outside any sub-group, and owned by a human player.
    ZVComplexUnit* loose = Add(military::kScout, 20.0f, 20.0f);
    a->mFlags.Set(16);
    const ZVCPASGStats held = s->mStats;
    ZVRecountSubGroupOfUnit(*loose);
    ZVComplexUnit* foreign = AddEnemy(kSoldier, 30, 30);
    ZVRecountSubGroupOfUnit(*foreign);
    EXPECT_TRUE(s->mStats == held);
}

} // namespace
} // namespace tactics
