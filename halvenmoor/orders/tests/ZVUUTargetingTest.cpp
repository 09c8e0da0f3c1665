/*
 * Checks which classes may be targeted, when two units count as touching, what a player can see,
 * how far a unit extends toward another, and how a projectile's path curves. Units stand in a
 * small walk scene, and the tests steer the outcome through tile cells, class fields and the
 * targeting hooks. Those hooks are shared by the whole process, so TearDown puts the defaults
 * back. Hooks whose answer must change from case to case read a static local that the loop sets
 * before each call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

class Targeting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        // The base point lies 8 in from the scene's origin, so units placed 4 to either side of it
        // still have positions beyond the origin.
        mX = float(mScene->GetOrigin() + 8);
        mY = float(mScene->GetOrigin() + 8);
    }
    void TearDown() override
    {
        ZVGetTargetingHooks() = ZVTargetingHooks();
        // Each class made by Class is recorded once and dereferenced once here, while the scene
        // still exists.
        for (ZVUnitClass* c : mClasses) c->Dereference();
        mScene.reset();
    }
    ZVUnitClass* Class(int32_t kind, int32_t armour)
    {
        // The id is taken before the class is recorded, so the first is 600, the next 601, and no
        // two classes of a test share one.
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(600 + int32_t(mClasses.size()), kind, "Target"), mSources);
        c->mUnitType = armour;
        mClasses.push_back(c);
        return c;
    }
    RTSTile& TileUnder(const ZVComplexUnit& u)
    {
        // The lookup result is dereferenced directly, so the unit passed in must stand on a tile
        // of the map.
        return *mScene->GetMap().GetTileAt((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY());
    }

    FixtureSources mSources;
    std::unique_ptr<ZVWalkScene> mScene;
    std::vector<ZVUnitClass*> mClasses;
    float mX = 0, mY = 0;
};

} // namespace

TEST_F(Targeting, WhichClassesMayBeTargeted)
{
    ZVComplexUnit* soldier = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    // Static, because a lambda without captures can name it; an ordinary local would have to be
    // captured.
    static float toHit;
    ZVGetTargetingHooks().mWeaponToHit = [](int32_t, int32_t) { return toHit; };
    struct Case {
        const char* name;
        int32_t kind, armour, weapon;
        float toHit;
        bool valid;
    };
    // With weapon 0 the kind and armour decide, and a missile needs armour 55. With weapon 60 the
    // hit factor decides instead: a land unit is refused at 0, and a missile of armour 3 is
    // accepted at 0.5.
    const Case cases[] = {
        {"missile of armour 55", 12, 55, 0, 0.0f, true},
        {"missile of armour 54", 12, 54, 0, 0.0f, false},
        {"projectile", 9, 0, 0, 0.0f, false},
        {"land unit", 5, 0, 0, 0.0f, true},
        {"weapon 60 without a hit factor", 5, 3, 60, 0.0f, false},
        {"weapon 60 with a hit factor", 12, 3, 60, 0.5f, true},
    };
    for (const Case& c : cases) {
        soldier->GetClass()->mDamageType = c.weapon;
        toHit = c.toHit;
        EXPECT_EQ(ZVUUIsValidTargetClass(soldier, Class(c.kind, c.armour)), c.valid) << c.name;
    }
    EXPECT_FALSE(ZVUUIsValidTargetClass(soldier, nullptr));
    // The last case leaves weapon 60 on the soldier's class. Back at 0, the listed class is judged
    // like the plain land unit in the table.
    soldier->GetClass()->mDamageType = 0;
    ZVUnitClass* listed = Class(5, 0);
    // Membership in set 464 separates the two checks: the class remains a valid target class, yet
    // this soldier cannot target it.
    ZVGetTargetingHooks().mInUnitSet = [](const ZVUnitClass&, uint32_t set) { return set == 464; };
    EXPECT_TRUE(ZVUUIsValidTargetClass(soldier, listed));
    EXPECT_FALSE(ZVUUCanTargetClass(soldier, listed));
}

TEST_F(Targeting, ContactDistanceIncludesTheSlack)
{
    // Sizes 1 and 1 with factor 1.5 reach just under (0.071 + 2) x 1.5 / 2.
    EXPECT_TRUE(ZVUUIsWithinContactDistance(1.552f * 1.552f, 1.0f, 1.0f, 1.5f));
    // The first argument is a squared distance. The reach is 2.071 x 1.5 / 2 = 1.5533, so 1.552 is
    // inside and 1.554 outside.
    EXPECT_FALSE(ZVUUIsWithinContactDistance(1.554f * 1.554f, 1.0f, 1.0f, 1.5f));
    // Distance 0 against reach 0 is refused, so the comparison is strict.
    EXPECT_FALSE(ZVUUIsWithinContactDistance(0.0f, 0.0f, 0.0f, 0.0f));

    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);  // size 0.6
    ZVComplexUnit* b = mScene->AddUnit(1, 1, mX + 0.69f, mY, 0.0f);  // size 0.8
    // (0.071 + 0.6 + 0.8) x 1.42 / 2 = 1.0444
    EXPECT_TRUE(ZVUUIsWithinMeleeReach(*a, *b, -1.0f));
    EXPECT_TRUE(ZVUUIsWithinMeleeReach(*a, *b, 1.04f * 1.04f));
    // The units stand only 0.69 apart, yet 1.05 is refused: a squared distance passed in decides,
    // not their positions.
    EXPECT_FALSE(ZVUUIsWithinMeleeReach(*a, *b, 1.05f * 1.05f));
    // A worker's target counts at least size 1: (0.071 + 0.6 + 1) x 1.5 / 2.
    EXPECT_TRUE(ZVUUIsWithinWorkReach(*a, *b));
}

TEST_F(Targeting, VisibilityFollowsTheSightCountsRevealAndDetectors)
{
    ZVComplexUnit* unit = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    RTSPlayer* viewer = mScene->GetPlayer(1);
    const uint32_t slot = RTSPlayerSlot(viewer);
    RTSTile& tile = TileUnder(*unit);
    struct Case {
        const char* name;
        uint16_t cell;
        bool reveal, stealth;
        bool mode1, mode0, explored;
    };
    // In the cell column 0 is unexplored, 1 explored and 2 seen, and 0x1000 adds a detector.
    // Reveal-all makes an unexplored tile count as explored and satisfies mode 1, while mode 0
    // still asks for real sight.
    const Case cases[] = {
        {"never explored", 0, false, false, false, false, false},
        {"explored, not seen", 1, false, false, false, false, true},
        {"seen", 2, false, false, true, true, true},
        {"reveal-all, not seen", 0, true, false, true, false, true},
        {"stealthed enemy without a detector", 3, false, true, false, false, true},
        {"stealthed enemy with a detector", 3 | 0x1000, false, true, true, true, true},
    };
    static uint32_t stance;
    ZVGetTargetingHooks().mStance = [](const RTSPlayer*, uint32_t) { return stance; };
    ZVGetTargetingHooks().mStealthLevel = [](const ZVComplexUnit&) { return 1; };
    for (const Case& c : cases) {
        tile.SetCell(slot, c.cell);
        viewer->SetRevealMap(c.reveal);
        unit->mStealthed = c.stealth ? 1 : 0;
        // Stealth hides a unit only together with this stance, so the two are switched as a pair.
        stance = c.stealth ? 1 : 0;
        EXPECT_EQ(ZVUUIsUnitVisibleToPlayer(*unit, viewer, 1), c.mode1) << c.name;
        EXPECT_EQ(ZVUUIsUnitVisibleToPlayer(*unit, viewer, 0), c.mode0) << c.name;
        EXPECT_EQ(ZVUUIsUnitOnExploredTile(*unit, viewer), c.explored) << c.name;
        // A detector does not end the stealth itself: this stays true in the last case, where both
        // visibility modes already report the unit as seen.
        EXPECT_EQ(ZVUUIsUnitStealthedFrom(*unit, viewer), c.stealth) << c.name;
    }
    // A stealthed unit of a player at peace is seen wherever the tile is.
    tile.SetCell(slot, 2);
    viewer->SetRevealMap(false);
    // The unit is still stealthed from the last case and cell 2 has no detector, so the stance
    // alone makes it visible.
    stance = 0;
    EXPECT_TRUE(ZVUUIsUnitVisibleToPlayer(*unit, viewer, 1));
    // A player outside the visibility rules sees everything.
    tile.SetCell(slot, 0);
    // Cell 0 and mode 0 are the hardest combination in the table, so a pass here can only come
    // from the exemption.
    ZVGetTargetingHooks().mFollowsVisibilityRules = [](const RTSPlayer*) { return false; };
    EXPECT_TRUE(ZVUUIsUnitVisibleToPlayer(*unit, viewer, 0));
}

TEST_F(Targeting, ExtentIsFullAlongTheFacingAndATenthFromTheSide)
{
    ZVComplexUnit* unit = mScene->AddUnit(1, 0, mX, mY, 0.0f);  // facing +y, size 0.8
    ZVComplexUnit* ahead = mScene->AddUnit(0, 1, mX, mY + 4.0f, 0.0f);
    ZVComplexUnit* behind = mScene->AddUnit(0, 1, mX, mY - 4.0f, 0.0f);
    ZVComplexUnit* beside = mScene->AddUnit(0, 1, mX + 4.0f, mY, 0.0f);
    // The expected value is the asking unit's own size of 0.8, not the other's 0.6, and it is the
    // same in front and behind. From the side a tenth is left, 0.08.
    EXPECT_NEAR(ZVUUGetExtentTowards(*unit, *ahead), 0.8f, 1e-3f);
    EXPECT_NEAR(ZVUUGetExtentTowards(*unit, *behind), 0.8f, 1e-3f);
    EXPECT_NEAR(ZVUUGetExtentTowards(*unit, *beside), 0.08f, 1e-3f);
}

TEST_F(Targeting, PathProjectilesOfEvenAndOddIdsCurveToOppositeSides)
{
    std::vector<GE3DPoint> even, odd;
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    ZVComplexUnit* b = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    for (ZVComplexUnit* u : {a, b}) {
        u->mProjectileStart = GE3DPoint(mX, mY, 2.0f);
        u->mOrientation = GEOrientation(kPi / 2, 0.0f, 0.0f);
    }
    // Start and orientation are identical, so the parity of the id is what sets the two paths
    // apart.
    a->SetID(10);
    b->SetID(11);
    ZVUUBuildProjectileFlightPath(*a, even);
    ZVUUBuildProjectileFlightPath(*b, odd);
    ASSERT_EQ(even.size(), 6u);
    ASSERT_EQ(odd.size(), 6u);
    // Both start at the launch point and, without an attack-ground goal,
    // end at the origin lowered by 0.5.
    EXPECT_EQ(even[0].GetZ(), 2.0f);
    EXPECT_EQ(even[5].GetX(), 0.0f);
    EXPECT_EQ(even[5].GetZ(), -0.5f);
    // The paths still agree in X at point 1; the sides are compared between points 2 and 3.
    EXPECT_EQ(even[1].GetX(), odd[1].GetX());
    // The third point turns a quarter turn further, one way or the other.
    const float evenSide = even[3].GetX() - even[2].GetX();
    const float oddSide = odd[3].GetX() - odd[2].GetX();
    // A negative product means the two X movements have opposite signs; which id takes which side
    // is left open.
    EXPECT_LT(evenSide * oddSide, 0.0f);
    // The heights fall by the shares of the drop.
    EXPECT_NEAR(even[1].GetZ(), 2.0f - 0.05f * 2.0f, 1e-6f);
    // The drop is 2.0, from the launch height to 0, without the extra 0.5 of the end point. Point
    // 1 is 0.05 of it lower, at 1.9, and point 4 lies 0.2 of it, or 0.4, below point 3.
    EXPECT_NEAR(even[4].GetZ(), even[3].GetZ() - 0.4f, 1e-6f);
}
