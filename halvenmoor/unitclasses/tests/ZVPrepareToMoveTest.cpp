// Planning a move: a unit let through the trees or over the cliff it was
// placed on loses that leave once it stands clear of them, and a ship's way
// over land or water is taken afresh from its class.
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// The tests run PrepareToMove on a unit that already holds a goal and then read back what the call
// left in it. Bits 3 and 10 of mFlags mark a unit as placed among trees or on a cliff, and each
// goes with a traverse flag, mTraverseFlagA or mTraverseFlagB. The planning step may withdraw the
// flag only where the bit is set, the unit stands clear and the class has no such crossing of its
// own. Bit 13 keeps the tree flag even then.
constexpr uint32_t kAmongTrees = 3, kOnCliff = 10, kKeepAmongTrees = 13;

class PrepareMove : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mWalker = MakeClass(60, 5, 40);
        mWalker->mMaxVelocity = 2.0f;
        mTree = MakeClass(61, 1, 10);
        mTree->mIsWood = 1;
    }
    void TearDown() override
    {
        // No test here ticks its walkers, so they still hold their move goals at this point, and
        // these are stopped before the base class tears down.
        for (ZVComplexUnit* u : mUnits) u->StopAllGoals();
        CombatFixture::TearDown();
    }
    // Makes a walker for player 0 with a move of 6 along x to plan. The goal is counted from the
    // unit's own mLocation, because x and y are fixture coordinates and the goal takes map
    // coordinates.
    ZVComplexUnit* Walker(float x, float y)
    {
        ZVComplexUnit* u = Make(mWalker, x, y, 0);
        u->AssignGoal(new ZVUGLocation(u->mLocation.GetX() + 6.0f, u->mLocation.GetY(), 0.0f, true, false, false, 0.0f,
                                       false, 0, false, false, false),
                      false, 0);
        EXPECT_NE(u->GetTile(), nullptr) << "the fixture's units stand on the map";
        return u;
    }
    // The unit must stand on the map, as the tile is dereferenced without a test; Walker checks
    // this for its units.
    RTSTile& TileOf(const ZVComplexUnit& u) { return *mMap->GetTileAt(u.GetTileX(), u.GetTileY()); }

    ZVUnitClass* mWalker = nullptr;
    ZVUnitClass* mTree = nullptr;
};

TEST_F(PrepareMove, TheLeaveThroughTreesEndsOnceNoTreeStandsOnTheUnitsTile)
{
    struct Case {
        const char* name;
        bool treeThere, keepBit;
        uint32_t placement;
        uint8_t flagAfter;
    };
    const Case cases[] = {
        {"clear of the trees", false, false, 0, 0},
        {"still among them", true, false, 0, 1},
        {"its stats cross trees", false, false, 0x40, 1},
        {"kept among them", false, true, 0, 1},
    };
    float y = -4.0f;
    // The units of earlier cases stay on the map, so each case takes its own row (y = -4, -2, 0,
    // 2) and the second case's tree cannot count for a later walker.
    for (const Case& c : cases) {
        Stats(mWalker).mMovementMask = c.placement;
        ZVComplexUnit* u = Walker(0.0f, y);
        if (c.treeThere) Make(mTree, 0.0f, y, 0);
        y += 2.0f;
        u->mTraverseFlagA = 1;
        u->mFlags.Set(kAmongTrees);
        if (c.keepBit) u->mFlags.Set(kKeepAmongTrees);
        mWalker->PrepareToMove(*u);
        EXPECT_EQ(u->mTraverseFlagA, c.flagAfter) << c.name;
        // The bit follows the trees alone: in the last two cases it is cleared although the flag
        // stays 1, held by the movement mask or by bit 13.
        EXPECT_EQ(u->mFlags.Test(kAmongTrees), c.treeThere) << c.name;
        EXPECT_TRUE(u->mFlags.Test(22)) << c.name;
    }
    // Without the bit the flag is the placement's own business.
    Stats(mWalker).mMovementMask = 0;
    ZVComplexUnit* u = Walker(4.0f, 4.0f);
    u->mTraverseFlagA = 1;
    mWalker->PrepareToMove(*u);
    EXPECT_EQ(u->mTraverseFlagA, 1);
}

TEST_F(PrepareMove, TheLeaveOverACliffEndsOffCliffTerrain)
{
    struct Case {
        const char* name;
        bool onCliff;
        uint32_t placement;
        uint8_t flagAfter;
    };
    const Case cases[] = {
        {"off the cliff", false, 0, 0},
        {"still on it", true, 0, 1},
        {"its stats cross cliffs", false, 0x2, 1},
    };
    float y = -4.0f;
    for (const Case& c : cases) {
        Stats(mWalker).mMovementMask = c.placement;
        ZVComplexUnit* u = Walker(0.0f, y);
        y += 2.0f;
        // Terrain 9 is what counts as cliff, and it can be set only after the walker is made,
        // since the tile is found through the unit.
        if (c.onCliff) TileOf(*u).SetTerrainKind(9, u->GetTileX(), u->GetTileY(), mMap.get());
        u->mTraverseFlagB = 1;
        u->mFlags.Set(kOnCliff);
        mWalker->PrepareToMove(*u);
        EXPECT_EQ(u->mTraverseFlagB, c.flagAfter) << c.name;
        EXPECT_EQ(u->mFlags.Test(kOnCliff), c.onCliff) << c.name;
    }
}

TEST_F(PrepareMove, AShipsWayIsTakenFromItsClassAgain)
{
    ZVUnitClass* ship = MakeClass(62, 4, 200);
    ship->mMaxVelocity = 3.0f;
    ship->mMovementDomain = kzvDomainWater;
    ship->mClassFlags.Set(2);
    ship->mWaterTravelMode = 2;
    ZVComplexUnit* u = Make(ship, 0, 0, 0);
    u->AssignGoal(new ZVUGLocation(30.0f, 20.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), false, 0);
    u->mNavalClass = 2; // as a shallow tile left it
    ship->PrepareToMove(*u);
    // The water domain, class flag 2 and travel mode 2 together give 3, so the old 2 has to be
    // replaced and cannot pass by chance.
    EXPECT_EQ(u->mNavalClass, 3);
    // A land class keeps whatever it has.
    ZVComplexUnit* w = Walker(2.0f, 2.0f);
    w->mNavalClass = 2;
    mWalker->PrepareToMove(*w);
    EXPECT_EQ(w->mNavalClass, 2);
}

} // namespace
