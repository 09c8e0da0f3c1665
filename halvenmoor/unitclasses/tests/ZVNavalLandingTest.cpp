// The naval transport's landing search over an analysed map: a channel of
// water between two banks, and a pond cut off from it. A ship sent to
// unload sails to the water tile by the target's shore nearest the target,
// puts its passengers on the land beside it and sends them on within its
// working range.
#include <gtest/gtest.h>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

using Tile = ZVUCNavalTransport::Tile;

// The scene lies where the fixture's map has every tile: scene tile (x, y)
// is map tile (x + 16, y + 16).
constexpr int32_t kShift = 16;
Tile P(int32_t x, int32_t y) { return {x + kShift, y + kShift}; }

class NavalLanding : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mShip = MakeClass(960, 18);
        mShip->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mShip->mCategoryFlags.Set(8);
        mShip->mWorkingRange = 4.0f;
        mSoldier = MakeClass(961, 5);
        mSoldier->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mSoldier->mCategoryFlags.Set(11);
        mSoldier->mMaxAngularVelocity = 1.0f;
        gAIContinentManager.Clear();
    }
    void TearDown() override
    {
        gAIContinentManager.Clear();
        EconomyFixture::TearDown();
    }
    // The channel x 10..16 over every row; the pond x 24..26, y 0..8. The
    // analysis keeps reading the field it was made from.
    void Analyse()
    {
        pathtest::Field& field = mField;
        const auto water = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
            for (int32_t x = x0 + kShift; x <= x1 + kShift; ++x)
                for (int32_t y = y0 + kShift; y <= y1 + kShift; ++y) {
                    field.Water(x, y);
                    if (RTSTile* t = mMap->GetTileAt((unsigned long)x, (unsigned long)y))
                        t->SetTerrainKind(1, x, y, mMap.get());
                }
        };
        water(10, 16, -kShift, 63 - kShift);
        water(24, 26, 0, 8);
        gAIContinentManager.AnalyzeTerrainOnly(field);
        gAIContinentManager.Analyze(field);
    }
    const ZVUCNavalTransport& Naval() const { return dynamic_cast<const ZVUCNavalTransport&>(*mShip); }
    ZVComplexUnit* At(ZVUnitClass* c, Tile t) { return Make(c, float(t.first) - kOrigin, float(t.second) - kOrigin, 1); }

    pathtest::Field mField{64};
    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

} // namespace

TEST_F(NavalLanding, AShipSentToUnloadFindsTheLandingByTheTargetsShore)
{
    Analyse();
    struct Case {
        const char* what;
        Tile ship, target, goTo, unloadAt, passengersTo;
        bool loaded;
    } cases[] = {
        {"the near bank, the target within range", P(12, 20), P(8, 20), P(10, 20), P(9, 20), P(8, 20), false},
        {"the near bank, the target beyond range", P(12, 20), P(5, 20), P(10, 20), P(9, 20), P(6, 20), false},
        {"the far bank", P(12, 21), P(19, 21), P(16, 21), P(17, 21), P(19, 21), false},
        {"loaded, the way on counted from the landing", P(12, 20), P(8, 20), P(10, 20), P(9, 20), P(8, 20), true},
        {"beyond the cut-off pond: the channel's shore", P(12, 4), P(28, 4), P(16, 4), P(17, 4), P(20, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* ship = At(mShip, c.ship);
        ZVComplexUnit* rider = nullptr;
        if (c.loaded) {
            rider = At(mSoldier, {c.ship.first + 1, c.ship.second});
            rider->GetClass()->RemoveFromTile(*rider);
            ASSERT_EQ(ship->LoadUnit(rider, true, false), 0);
            ASSERT_EQ(ship->mCargo.size(), 1u);
        }
        Tile goTo, unloadAt, passengersTo;
        Naval().GetUnloadPoints(*ship, c.target, goTo, unloadAt, passengersTo);
        EXPECT_EQ(goTo, c.goTo);
        EXPECT_EQ(unloadAt, c.unloadAt);
        EXPECT_EQ(passengersTo, c.passengersTo);
        const RTSTile* landing = mMap->GetTileAt((unsigned long)goTo.first, (unsigned long)goTo.second);
        ASSERT_NE(landing, nullptr);
        EXPECT_EQ(landing->GetTerrainKind(), 1u) << "the ship stays afloat";
        EXPECT_TRUE(Naval().CanUnloadAtTile(*ship, unloadAt.first, unloadAt.second));
        if (rider != nullptr) ship->RemoveCargo(rider);
    }
}

// To take a passenger aboard from a bank, the ship sails to a water tile
// by that bank (searched again from the passenger when the first one found
// lies on other water than the passenger's shore), and the passenger walks
// to the land beside it.
TEST_F(NavalLanding, ToLoadTheShipMeetsItsPassengerAtALandingOnThePassengersBank)
{
    Analyse();
    struct Case {
        const char* what;
        Tile ship, passenger, shipMeets, passengerMeets;
    } cases[] = {
        {"the near bank", P(12, 20), P(7, 20), P(10, 20), P(9, 20)},
        {"the far bank", P(12, 21), P(19, 23), P(16, 23), P(17, 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* ship = At(mShip, c.ship);
        ZVComplexUnit* rider = At(mSoldier, c.passenger);
        Tile shipMeets{-1, -1}, passengerMeets{-1, -1};
        Naval().GetLoadRendezvous({rider}, *ship, shipMeets, passengerMeets);
        EXPECT_EQ(shipMeets, c.shipMeets);
        EXPECT_EQ(passengerMeets, c.passengerMeets);
        rider->GetClass()->RemoveFromTile(*rider);
        ship->GetClass()->RemoveFromTile(*ship);
    }
}

TEST_F(NavalLanding, UnloadingNeedsLandTheShipsWaterReaches)
{
    Analyse();
    ZVComplexUnit* ship = At(mShip, P(12, 20));
    struct Case {
        const char* what;
        Tile tile;
        bool allowed;
    } cases[] = {
        {"the near bank", P(8, 20), true},  {"the far bank", P(20, 20), true}, {"the channel", P(13, 20), false},
        {"the pond", P(25, 4), false},      {"off the map", Tile{-3, 20}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Naval().CanUnloadAtTile(*ship, c.tile.first, c.tile.second), c.allowed) << c.what;
    const Tile nine = P(8, 22);
    mMap->GetTileAt(nine.first, nine.second)->SetTerrainKind(9, nine.first, nine.second, mMap.get());
    EXPECT_FALSE(Naval().CanUnloadAtTile(*ship, nine.first, nine.second)) << "terrain 9";
    // A soldier on either bank may board: both are joined to the channel.
    EXPECT_TRUE(Naval().CanCarry(*ship, *At(mSoldier, P(8, 20))));
    EXPECT_TRUE(Naval().CanCarry(*ship, *At(mSoldier, P(20, 20))));
}

TEST_F(NavalLanding, WithoutAMapAnalysisTheShipMakesForTheTargetItself)
{
    ZVComplexUnit* ship = At(mShip, P(12, 20));
    Tile goTo{-1, -1}, unloadAt, passengersTo;
    Naval().GetUnloadPoints(*ship, P(8, 20), goTo, unloadAt, passengersTo);
    EXPECT_EQ(goTo, P(8, 20)) << "never the map's corner";
    EXPECT_EQ(unloadAt, P(8, 20));
    EXPECT_EQ(passengersTo, P(8, 20));
    EXPECT_TRUE(Naval().CanUnloadAtTile(*ship, P(8, 20).first, P(8, 20).second)) << "the base answer";
}

TEST_F(NavalLanding, TheShoreSearchTakesTheLandNeighbourNearestTheReference)
{
    Analyse();
    ZVComplexUnit* ship = At(mShip, P(12, 20));
    struct Case {
        const char* what;
        Tile from, reference, expected;
    } cases[] = {
        {"a shore water tile: the land beside it", P(10, 20), P(5, 20), P(9, 20)},
        {"towards a reference up the bank", P(10, 20), P(5, 25), P(9, 21)},
        {"open water: no land beside it", P(13, 20), P(5, 20), P(13, 20)},
        {"land keeps its tile", P(8, 20), P(5, 20), P(8, 20)},
    };
    for (const Case& c : cases) EXPECT_EQ(Naval().FindShoreTileNear(*ship, c.from, c.reference), c.expected) << c.what;
    Tile border;
    EXPECT_GT(Naval().FindBorderTile(*ship, P(12, 20), P(5, 20), P(5, 20), true, border), 0.0f);
    EXPECT_EQ(border, P(10, 20));
}
