// Random angles kept in [-pi, pi] with the draws they take, the unit a
// player's view follows, and standing on a mining building.
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUUnitHelpers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

TEST(UnitHelpers, RandomAnglesWrapIntoAHalfTurnEitherWay)
{
    struct Case {
        float base, percent, expected;
    };
    const Case cases[] = {
        {kTwoPi + 0.5f, 0.0f, -0.5f}, // past a full turn: folded back, then into range
        {0.0f, 25.0f, kTwoPi / 4.0f},
        {3.0f, 10.0f, 3.0f + kTwoPi / 10.0f - kTwoPi},
        {-4.0f, 0.0f, -4.0f + kTwoPi},
        {1.0f, -10.0f, 1.0f - kTwoPi / 10.0f},
    };
    for (const Case& c : cases) {
        URandom generator(99), untouched(99);
        EXPECT_NEAR(ZVUURandomAngle(c.base, c.percent, c.percent, generator), c.expected, 1e-4f) << c.base;
        // Equal bounds draw nothing.
        EXPECT_EQ(generator.Generate(), untouched.Generate());
    }
    URandom generator(5), copy(5);
    const float angle = ZVUURandomAngle(0.0f, 10.0f, 20.0f, generator);
    const float share = 10.0f + 10.0f * float(copy.Generate());
    EXPECT_NEAR(angle, share * 0.01f * kTwoPi, 1e-5f);
    EXPECT_EQ(generator.Generate(), copy.Generate());
}

class FollowedUnits : public CombatFixture {};

TEST_F(FollowedUnits, TheViewFollowsTheSelectedObjectThenTheFirstMember)
{
    ZVPlayer player(UWideString("F"), 1);
    EXPECT_EQ(ZVUUGetFollowedUnitID(player), 0xFFFFFFFFu);
    ZVUnitClass* soldier = MakeClass(20, 5);
    ZVComplexUnit* a = Make(soldier, 0.0f, 0.0f, 0);
    ZVComplexUnit* b = Make(soldier, 1.0f, 0.0f, 0);
    player.mSelection->AddUnit(a);
    EXPECT_EQ(ZVUUGetFollowedUnitID(player), a->GetID());
    player.SetSelectedObject(b, false);
    EXPECT_EQ(ZVUUGetFollowedUnitID(player), b->GetID());
    player.UnselectAll();
}

TEST_F(FollowedUnits, OnlyAFinishedMiningBuildingCountsUnderAUnit)
{
    ZVUnitClass* mine = MakeClass(30, 24);
    ZVUnitClass* soldier = MakeClass(31, 5);
    ZVComplexUnit* site = Make(mine, 0.0f, 0.0f, 0);
    ZVComplexUnit* worker = Make(soldier, 0.0f, 0.0f, 0);
    ZVComplexUnit* away = Make(soldier, 3.0f, 0.0f, 0);
    EXPECT_TRUE(ZVUUIsOnMiningBuilding(*worker));
    EXPECT_FALSE(ZVUUIsOnMiningBuilding(*away));
    site->mConstructionComplete = 0;
    EXPECT_FALSE(ZVUUIsOnMiningBuilding(*worker));
}

// A load goes over whole when the receiver has room for it, else stays
// nowhere: the giver is emptied either way.
TEST_F(FollowedUnits, ACarriedLoadGoesOverOnlyWhereItFits)
{
    ZVUnitClass* cart = MakeClass(32, 6);
    ZVComplexUnit* receiver = Make(cart, 0.0f, 0.0f, 0);
    ZVComplexUnit* giver = Make(cart, 1.0f, 0.0f, 0);
    receiver->GetStats()->mCarryAmount = 20;
    const struct {
        const char* what;
        int32_t held, given;
        bool took;
        int32_t after, kind;
    } cases[] = {
        {"room for it", 0, 10, true, 10, 3},
        {"filled to the brim", 10, 10, true, 20, 3},
        {"no room", 15, 10, false, 15, 2},
        {"nothing to give", 5, 0, true, 5, 3},
    };
    for (const auto& c : cases) {
        receiver->mResourceAmount = c.held;
        receiver->mResourceType = 2;
        giver->mResourceAmount = c.given;
        giver->mResourceType = 3;
        EXPECT_EQ(ZVUUTransferCarriedResource(*receiver, *giver), c.took) << c.what;
        EXPECT_EQ(receiver->mResourceAmount, c.after) << c.what;
        EXPECT_EQ(receiver->mResourceType, c.kind) << c.what;
        EXPECT_EQ(giver->mResourceAmount, 0) << c.what;
        EXPECT_EQ(giver->mResourceType, 0) << c.what;
    }
}

// An unfinished building stands lower by the share of hit points it lacks
// of its model's height; a finished one stays where it is. Without the
// screen's models a tag point is the unit's own position.
TEST_F(FollowedUnits, AnUnfinishedBuildingSinksByTheHitPointsItLacks)
{
    ZVUnitClass* hall = MakeClass(33, 2);
    hall->mModelHeight = 2.0f;
    ZVComplexUnit* site = Make(hall, 0.0f, 0.0f, 0, 1.0f);
    site->GetStats()->mMaxHitPoints = 100;
    ASSERT_EQ(site->GetMaxHitPoints(), 100);
    site->mHitPoints = 25;
    site->mConstructionComplete = 1;
    ZVUUSinkUnfinishedBuilding(*site);
    EXPECT_FLOAT_EQ(site->mLocation.GetZ(), 1.0f) << "finished";
    site->mConstructionComplete = 0;
    ZVUUSinkUnfinishedBuilding(*site);
    EXPECT_FLOAT_EQ(site->mLocation.GetZ(), 1.0f - 0.75f * 2.0f);
    GE3DPoint tag(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(ZVUUGetTagPointWorldPosition(site, 3, 0, tag));
    EXPECT_EQ(tag.GetX(), site->GetPosition3D().GetX());
    EXPECT_EQ(tag.GetY(), site->GetPosition3D().GetY());
}

} // namespace
