/*
 * Checks the handing over of a unit to another player. Converting makes a new unit for the
 * receiver and queues the old one for removal, so for a while the first player's list holds both
 * kept and leaving units. A priest class brings nearby followers along, which the tests see by
 * comparing class ids on both sides. Players and classes are global and are taken down after the
 * test.
 */
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A priest class that takes nearby units along (flag 55), a follower class
// (flag 53) and a plain soldier; players 1 and 2 in the world.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A flag of -1 stands for a class with no flag set. The flag list is sized before a bit is
        // set in it.
        for (auto [id, flag] : {std::pair{20, 55}, std::pair{21, 53}, std::pair{22, -1}}) {
            ZVTableRecord record = MakeClassRecord(id, 5, "class" + std::to_string(id));
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            c->mClassFlags.Resize(kzvClassFlagCount, false);
            if (flag >= 0) c->mClassFlags.Set(uint32_t(flag));
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        for (uint32_t n = 1; n <= 2; ++n) {
            mPlayers[n] = new ZVPlayer(UWideString("p"), n); // the world's
            gWorld.SetPlayer(n, mPlayers[n]);
        }
    }
    void TearDown() override
    {
        for (uint32_t n = 1; n <= 2; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
        ZVReleaseUnitClasses();
    }
    // The tile is set along with the position, since followers are picked by their distance in
    // tiles. 40 of 100 hit points lets a test tell a unit that kept its hit points from one that
    // was made whole.
    ZVComplexUnit* Add(uint32_t player, int32_t classId, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, mPlayers[player], 1);
        u->SetTilePosition(x, y);
        mPlayers[player]->AddUnit(*u, false);
        u->ReleaseReference();
        u->mHitPoints = 40;
        return u;
    }
    // Leaves out units already queued for removal and sorts the ids, so the comparison does not
    // depend on the order in which units joined the player.
    static std::vector<int32_t> ClassesOf(const ZVPlayer& player)
    {
        std::vector<int32_t> ids;
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (!u->GetIsQueuedForRemoval()) ids.push_back(static_cast<ZVComplexUnit*>(u)->GetClass()->mId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    FixtureSources mSources;
    ZVPlayer* mPlayers[3] = {};
};

TEST_F(Conversion, APriestTakesItsFollowersWithinTwoTilesAndTheStatisticsMove)
{
    ZVComplexUnit* priest = Add(1, 20, 10, 10);
    ZVComplexUnit* near = Add(1, 21, 12, 11);
    Add(1, 21, 15, 10); // three tiles away
    Add(1, 22, 11, 10); // not a follower
    // The follower is selected, so the test can see that a converted unit also leaves its old
    // owner's selection.
    mPlayers[1]->mSelection->AddUnit(near);

    ZVComplexUnit* made = ZVUUConvertUnit(priest, 2, true, 1, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetOwner(), mPlayers[2]);
    EXPECT_EQ(made->mHitPoints, 40);
    EXPECT_EQ(ClassesOf(*mPlayers[2]), (std::vector<int32_t>{20, 21}));
    // The distant follower and the soldier stay. The old priest and follower are still in the list
    // but are queued, so they are not counted here.
    EXPECT_EQ(ClassesOf(*mPlayers[1]), (std::vector<int32_t>{21, 22}));
    EXPECT_TRUE(priest->GetIsQueuedForRemoval());
    EXPECT_TRUE(near->GetIsQueuedForRemoval());
    EXPECT_EQ(mPlayers[1]->mSelection->GetUnitCount(), 0u);
    // Priest and follower both count: statistic 5 of the receiver and statistic 4 of the loser go
    // up by 2.
    EXPECT_EQ(mPlayers[2]->mStatistics.GetStatistic(5), 2u);
    EXPECT_EQ(mPlayers[1]->mStatistics.GetStatistic(4), 2u);
    // The queued units leave the list with this call, which brings the four units down to two.
    mPlayers[1]->RemoveQueuedUnits();
    EXPECT_EQ(mPlayers[1]->GetUnitCount(), 2u);
}

TEST_F(Conversion, ADeadUnitRisesWholeAndNoPlayerOrTheSameOwnerGivesNone)
{
    ZVComplexUnit* fallen = Add(1, 22, 3, 3);
    fallen->mHitPoints = 0;
    // Player 1 already owns the unit, and neither 7 nor 300 is a player of this world. The three
    // calls give null and leave the unit unmarked.
    EXPECT_EQ(ZVUUConvertUnit(fallen, 1, true, 1, 0), nullptr);
    EXPECT_EQ(ZVUUConvertUnit(fallen, 7, true, 1, 0), nullptr);
    EXPECT_EQ(ZVUUConvertUnit(fallen, 300, true, 1, 0), nullptr);
    EXPECT_FALSE(fallen->GetIsQueuedForRemoval());
    ZVComplexUnit* risen = ZVUUConvertUnit(fallen, 2, false, 1, 0);
    ASSERT_NE(risen, nullptr);
    // A living unit keeps its hit points, but a dead one would arrive with 0, so it gets the full
    // 100. Statistic 5 stays at 0 in this call, which passes false as its third argument.
    EXPECT_EQ(risen->mHitPoints, 100);
    EXPECT_EQ(mPlayers[2]->mStatistics.GetStatistic(5), 0u);
}

} // namespace
