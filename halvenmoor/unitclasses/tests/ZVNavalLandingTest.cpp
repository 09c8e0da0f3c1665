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
    // The channel x 10..16 over every row; the pond x 24..26, y 0..8.
    void Analyse()
    {
        pathtest::Field field(32);
        const auto water = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
            for (int32_t x = x0; x <= x1; ++x)
                for (int32_t y = y0; y <= y1; ++y) {
                    field.Water(x, y);
                    if (RTSTile* t = mMap->GetTileAt((unsigned long)x, (unsigned long)y))
                        t->SetTerrainKind(1, x, y, mMap.get());
                }
        };
        water(10, 16, 0, 31);
        water(24, 26, 0, 8);
        gAIContinentManager.AnalyzeTerrainOnly(field);
        gAIContinentManager.Analyze(field);
    }
    const ZVUCNavalTransport& Naval() const { return dynamic_cast<const ZVUCNavalTransport&>(*mShip); }
    ZVComplexUnit* At(ZVUnitClass* c, int32_t x, int32_t y) { return Make(c, float(x) - kOrigin, float(y) - kOrigin, 1); }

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
        {"the near bank, the target within range", {12, 20}, {8, 20}, {10, 20}, {9, 20}, {8, 20}, false},
        {"the near bank, the target beyond range", {12, 20}, {5, 20}, {10, 20}, {9, 20}, {6, 20}, false},
        {"the far bank", {12, 21}, {19, 21}, {16, 21}, {17, 21}, {19, 21}, false},
        {"loaded, the way on counted from the landing", {12, 20}, {8, 20}, {10, 20}, {9, 20}, {8, 20}, true},
        {"beyond the cut-off pond: the channel's shore", {12, 4}, {28, 4}, {16, 4}, {17, 4}, {20, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* ship = At(mShip, c.ship.first, c.ship.second);
        ZVComplexUnit* rider = nullptr;
        if (c.loaded) {
            rider = At(mSoldier, c.ship.first + 1, c.ship.second);
            rider->GetClass()->RemoveFromTile(*rider);
            ASSERT_NE(ship->LoadUnit(rider, true, false), 0);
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

TEST_F(NavalLanding, UnloadingNeedsLandTheShipsWaterReaches)
{
    Analyse();
    ZVComplexUnit* ship = At(mShip, 12, 20);
    struct Case {
        const char* what;
        Tile tile;
        bool allowed;
    } cases[] = {
        {"the near bank", {8, 20}, true},  {"the far bank", {20, 20}, true}, {"the channel", {13, 20}, false},
        {"the pond", {25, 4}, false},      {"off the map", {-3, 20}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Naval().CanUnloadAtTile(*ship, c.tile.first, c.tile.second), c.allowed) << c.what;
    mMap->GetTileAt(8, 22)->SetTerrainKind(9, 8, 22, mMap.get());
    EXPECT_FALSE(Naval().CanUnloadAtTile(*ship, 8, 22)) << "terrain 9";
    // A soldier on either bank may board: both are joined to the channel.
    EXPECT_TRUE(Naval().CanCarry(*ship, *At(mSoldier, 8, 20)));
    EXPECT_TRUE(Naval().CanCarry(*ship, *At(mSoldier, 20, 20)));
}

TEST_F(NavalLanding, WithoutAMapAnalysisTheShipMakesForTheTargetItself)
{
    ZVComplexUnit* ship = At(mShip, 12, 20);
    Tile goTo{-1, -1}, unloadAt, passengersTo;
    Naval().GetUnloadPoints(*ship, {8, 20}, goTo, unloadAt, passengersTo);
    EXPECT_EQ(goTo, Tile(8, 20)) << "never the map's corner";
    EXPECT_EQ(unloadAt, Tile(8, 20));
    EXPECT_EQ(passengersTo, Tile(8, 20));
    EXPECT_TRUE(Naval().CanUnloadAtTile(*ship, 8, 20)) << "the base answer";
}

TEST_F(NavalLanding, TheShoreSearchTakesTheLandNeighbourNearestTheReference)
{
    Analyse();
    ZVComplexUnit* ship = At(mShip, 12, 20);
    struct Case {
        const char* what;
        Tile from, reference, expected;
    } cases[] = {
        {"a shore water tile: the land beside it", {10, 20}, {5, 20}, {9, 20}},
        {"towards a reference up the bank", {10, 20}, {5, 25}, {9, 21}},
        {"open water: no land beside it", {13, 20}, {5, 20}, {13, 20}},
        {"land keeps its tile", {8, 20}, {5, 20}, {8, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(Naval().FindShoreTileNear(*ship, c.from, c.reference), c.expected) << c.what;
    Tile border;
    EXPECT_GT(Naval().FindBorderTile(*ship, {12, 20}, {5, 20}, {5, 20}, true, border), 0.0f);
    EXPECT_EQ(border, Tile(10, 20));
}
