// The analysis's answers about a unit: where it stands, whether it can get
// to a tile (a walker stays on its continent, a flyer goes anywhere, a boat
// keeps to its water), whether two continents are linked for it, and the
// nearest land next to a tile of water.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

using P = U2DPoint<long>;

// Builds a square map cut in two by water, analyzes it once per test and offers helpers to place
// units. The fixture holds a reference to each class and unit it makes, and TearDown gives them
// back.
class UnitReach : public maptest::MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        mMap = std::make_unique<ZVMap>(48, 48, 3, maptest::kMeadow);
        // The global services hold a bare pointer to the fixture's map. TearDown has to clear it
        // before the map is destroyed, or it would dangle.
        ZVGetUnitServices().mMap = mMap.get();
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        // A channel of deep water three tiles wide down the middle parts
        // the meadow into two lands.
        const ZVAIMapTerrainView probe(*mMap);
        // Taken from the view's width, not from the 48 above. A width of 48 would give 24 and
        // water at x 23 to 25.
        mCentre = probe.GetWidth() / 2;
        // The water runs over the full height. A single dry row would join the shores into one
        // continent and upset the tests that expect two.
        for (long x = mCentre - 1; x <= mCentre + 1; ++x)
            for (long y = 0; y < probe.GetWidth(); ++y)
                if (RTSTile* tile = mMap->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)))
                    tile->SetTerrainKind(krtsKindDeepWater, static_cast<int32_t>(x), static_cast<int32_t>(y), mMap.get());
        // Made after the channel is written, so the view and the analysis start from the finished
        // terrain.
        mView = std::make_unique<ZVAIMapTerrainView>(*mMap);
        mAnalysis.AnalyzeTerrainOnly(*mView);
        mAnalysis.Analyze(*mView);
    }
    void TearDown() override
    {
        // Units go before the classes they were created from, and both before the map they stand
        // on.
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mUnits.clear();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        // Puts default services back, which drops the pointer to mMap while the map still exists.
        ZVGetUnitServices() = ZVUnitServices();
        // The view was built on *mMap, so it goes first.
        mView.reset();
        mMap.reset();
        MapTest::TearDown();
    }
    // Makes a class of one-tile units that moves in the given domain. The class is kept in
    // mClasses, so a test must not release it itself.
    ZVUnitClass* MakeClass(int32_t id, uint8_t domain)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 5, "class" + std::to_string(id)), mSources);
        c->mTileSize = 1;
        c->mMovementDomain = domain;
        mClasses.push_back(c);
        return c;
    }
    // Creates a unit of the owner and puts it on the map at tile (x, y). The unit is kept in
    // mUnits for TearDown.
    ZVComplexUnit* Place(ZVUnitClass* c, long x, long y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, mOwner.get(), 1);
        // The shift binds before the or, and the unit isn't in the list yet, so the first one gets
        // 0x01000001 and the next 0x01000002.
        u->SetID(1u << 24 | uint32_t(mUnits.size() + 1));
        u->mHitPoints = 50;
        mUnits.push_back(u);
        // Create was already given this position. Clearing the tile first makes MoveOnMap bring
        // the unit in from off the map instead of moving it to where it already is.
        u->SetTilePosition(krtsOffMap, krtsOffMap);
        u->SetTile(nullptr);
        u->MoveOnMap(int32_t(x), int32_t(y), float(x), float(y), 0.0f, true);
        return u;
    }

    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVAIMapTerrainView> mView;
    std::unique_ptr<ZVPlayer> mOwner;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    ZVAIContinentManager mAnalysis;
    long mCentre = 0;
};

TEST_F(UnitReach, TheChannelMakesTwoLandsAndAWater)
{
    const long c = mCentre;
    // Five tiles to either side is clear of the channel, which reaches only one tile from the
    // centre.
    const ZVAIContinent* west = mAnalysis.GetContinentAt(c - 5, c);
    const ZVAIContinent* east = mAnalysis.GetContinentAt(c + 5, c);
    const ZVAIContinent* water = mAnalysis.GetContinentAt(c, c);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    ASSERT_NE(water, nullptr);
    EXPECT_NE(west, east);
    EXPECT_EQ(west->GetContinentKind(), kzvContinentLand);
    EXPECT_EQ(east->GetContinentKind(), kzvContinentLand);
    EXPECT_EQ(water->GetContinentKind(), kzvContinentWater);
}

TEST_F(UnitReach, EachKindOfMoverReachesWhatItShould)
{
    const long c = mCentre;
    ZVComplexUnit* walker = Place(MakeClass(60, kzvDomainLand), c - 5, c);
    // One row up, so that flyer and walker don't share a tile.
    ZVComplexUnit* flyer = Place(MakeClass(61, kzvDomainAir), c - 5, c + 1);
    ZVComplexUnit* boat = Place(MakeClass(62, kzvDomainWater), c, c);
    // If a unit stood elsewhere, the answers below would be about another continent, so the test
    // stops here.
    ASSERT_EQ(walker->GetTileX(), c - 5);
    ASSERT_EQ(boat->GetTileX(), c);

    struct Case {
        const char* what;
        const ZVComplexUnit* unit;
        long x, y;
        bool reaches;
    };
    // Moving by air lifts the continent rule but not the map's bounds: the flyer is refused y -1
    // too. With a width of 2c or 2c + 1, x = 2c + 40 is past the far edge.
    const Case cases[] = {
        {"walker, own land", walker, c - 8, c + 2, true},
        {"walker, across the water", walker, c + 5, c, false},
        {"walker, into the water", walker, c, c, false},
        {"walker, off the map", walker, -1, c, false},
        {"walker, past the far side", walker, 2 * c + 40, c, false},
        {"flyer, across the water", flyer, c + 5, c, true},
        {"flyer, off the map", flyer, c, -1, false},
        {"boat, along the channel", boat, c + 1, c + 4, true},
        {"boat, onto the land", boat, c + 5, c, false},
    };
    for (const Case& k : cases) EXPECT_EQ(mAnalysis.CanUnitReach(*k.unit, k.x, k.y), k.reaches) << k.what;

    // A unit off the map reaches nothing and stands nowhere.
    ZVComplexUnit* away = Place(MakeClass(63, kzvDomainAir), c - 5, c);
    // An air unit, and its own former tile as the target, so neither domain nor continent can be
    // the reason for the refusal.
    away->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
    EXPECT_FALSE(mAnalysis.CanUnitReach(*away, c - 5, c));
    EXPECT_EQ(mAnalysis.GetContinentOfUnit(*away), nullptr);
    // Region id 0 means no region, while the queries that return pointers answer null.
    EXPECT_EQ(mAnalysis.GetRegionIDAtUnit(*away), 0u);
    EXPECT_EQ(mAnalysis.GetPathAreaOfUnit(*away), nullptr);
}

TEST_F(UnitReach, UnitQueriesAnswerAtTheUnitsTile)
{
    const long c = mCentre;
    ZVComplexUnit* walker = Place(MakeClass(60, kzvDomainLand), c - 5, c);
    EXPECT_EQ(mAnalysis.GetContinentOfUnit(*walker), mAnalysis.GetContinentAt(c - 5, c));
    EXPECT_EQ(mAnalysis.GetRegionIDAtUnit(*walker), mAnalysis.GetRegionIDAt(c - 5, c));
    // The form taking a pointer accepts null and answers 0; the one taking a reference needs a
    // unit.
    EXPECT_EQ(mAnalysis.GetRegionIDOfUnitTile(walker), mAnalysis.GetRegionIDAt(c - 5, c));
    EXPECT_EQ(mAnalysis.GetRegionIDOfUnitTile(nullptr), 0u);
    EXPECT_EQ(mAnalysis.GetPathAreaOfUnit(*walker), mAnalysis.GetPathAreaAt(c - 5, c));
    EXPECT_EQ(mAnalysis.GetForestOfUnit(*walker), mAnalysis.GetForestAt(c - 5, c));
}

TEST_F(UnitReach, ContinentsAreLinkedForAUnitOnlyAsItsClassMoves)
{
    const long c = mCentre;
    ZVComplexUnit* walker = Place(MakeClass(60, kzvDomainLand), c - 5, c);
    const ZVAIContinent* west = mAnalysis.GetContinentAt(c - 5, c);
    const ZVAIContinent* east = mAnalysis.GetContinentAt(c + 5, c);
    EXPECT_TRUE(ZVAIContinentManager::AreConnectedForUnit(walker, west, west));
    EXPECT_FALSE(ZVAIContinentManager::AreConnectedForUnit(walker, west, east));
    EXPECT_TRUE(ZVAIContinentManager::AreConnectedForUnit(nullptr, west, west));
    EXPECT_FALSE(ZVAIContinentManager::AreConnectedForUnit(nullptr, west, east));
    // Two null continents compare equal, yet they don't count as linked.
    EXPECT_FALSE(ZVAIContinentManager::AreConnectedForUnit(walker, nullptr, nullptr));
}

TEST_F(UnitReach, TheNearestLandBesideTheWater)
{
    const long c = mCentre;
    // From the middle of the channel both shores are two tiles away; the
    // land of the lower id wins the tie.
    const P from(c, c);
    const P land = mAnalysis.GetClosestPointOnAdjacentLand(from);
    const ZVAIContinent* shore = mAnalysis.GetContinentAt(land.x, land.y);
    ASSERT_NE(shore, nullptr);
    EXPECT_EQ(shore->GetContinentKind(), kzvContinentLand);
    EXPECT_EQ(land.y, c);
    // Water covers c - 1 to c + 1, so the first land on either side is at c - 2 and c + 2.
    EXPECT_EQ(std::abs(land.x - c), 2);
    const std::uint16_t west = mAnalysis.GetRegionIDAt(c - 5, c), east = mAnalysis.GetRegionIDAt(c + 5, c);
    // Doesn't assume which shore was numbered first.
    EXPECT_EQ(shore->GetContinentID(), std::min(west, east));
    // Off the channel's middle the nearer shore wins.
    const P nearEast = mAnalysis.GetClosestPointOnAdjacentLand(P(c + 1, c));
    // From c + 1 the east shore is one tile away and the west shore three, so distance decides
    // before the id does.
    EXPECT_EQ(nearEast, P(c + 2, c));
    // A land tile is its own answer, and so is a tile with no continent.
    EXPECT_EQ(mAnalysis.GetClosestPointOnAdjacentLand(P(c - 5, c)), P(c - 5, c));
    EXPECT_EQ(mAnalysis.GetClosestPointOnAdjacentLand(P(-3, -3)), P(-3, -3));
}

} // namespace
