// Units wider than a tile on a game map: the map's footprint index lists a
// unit on every tile of its square while it stands there, the map view the
// searches read sees it on each of them once (a tile's own units first),
// and a unit search goes round it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

using P = U2DPoint<long>;
using MapMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<ZVAIMapTerrainView>, ZVAIMapTerrainView>;

// Where the 48 map has tiles all round.
constexpr int32_t kOrigin = 35;

class PathFootprints : public maptest::MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        mMap = std::make_unique<ZVMap>(48, 48, 3, maptest::kMeadow);
        ZVGetUnitServices().mMap = mMap.get();
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mUnits.clear();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVGetUnitServices() = ZVUnitServices();
        mMap.reset();
        MapTest::TearDown();
    }
    ZVUnitClass* MakeClass(int32_t id, int32_t kind, int32_t side)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        c->mTileSize = side;
        mClasses.push_back(c);
        return c;
    }
    // A unit of the class with its corner on the test's tile (x, y).
    ZVComplexUnit* Place(ZVUnitClass* c, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x + kOrigin), float(y + kOrigin), 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, mOwner.get(), 1);
        u->SetID(1u << 24 | uint32_t(mUnits.size() + 1));
        u->mHitPoints = 50;
        mUnits.push_back(u);
        u->SetTilePosition(krtsOffMap, krtsOffMap);
        u->SetTile(nullptr);
        Move(u, x, y);
        return u;
    }
    static void Move(ZVComplexUnit* u, int32_t x, int32_t y)
    {
        const float fx = float(x + kOrigin), fy = float(y + kOrigin);
        GETransformation at = u->mLocation;
        at.SetPosition(fx, fy, 0.0f);
        u->mLocation = at;
        u->MoveOnMap(x + kOrigin, y + kOrigin, fx, fy, 0.0f, true);
    }
    static void TakeOff(ZVComplexUnit* u) { u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true); }

    // The units the view sees on the test's tile, in its order.
    static std::vector<ZVComplexUnit*> Seen(const ZVAIMapTerrainView& view, int32_t x, int32_t y)
    {
        std::vector<ZVComplexUnit*> seen;
        view.ForEachUnitOnTile(std::uint32_t(x + kOrigin), std::uint32_t(y + kOrigin), [&](ZVComplexUnit& u) {
            seen.push_back(&u);
            return true;
        });
        return seen;
    }

    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mOwner;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
};

TEST_F(PathFootprints, AUnitStandsOnEveryTileOfItsSquareWhileItIsThere)
{
    // A 3 x 3 building, a 2 x 2 resource (no building: its square counts as
    // well) and a walker on one of the building's tiles.
    ZVUnitClass* hall = MakeClass(40, 19, 3);
    ZVUnitClass* mine = MakeClass(41, 1, 2);
    ZVUnitClass* walker = MakeClass(42, 5, 1);
    ZVComplexUnit* building = Place(hall, 0, 0);
    ZVComplexUnit* resource = Place(mine, 6, 6);
    ZVComplexUnit* man = Place(walker, 2, 1);
    const ZVAIMapTerrainView view(*mMap);

    struct Case {
        int32_t x, y;
        std::vector<ZVComplexUnit*> units;
    };
    const std::vector<Case> cases = {
        {0, 0, {building}}, {2, 2, {building}},   {1, 2, {building}}, {2, 1, {man, building}},
        {3, 0, {}},         {0, 3, {}},           {-1, 0, {}},        {6, 6, {resource}},
        {7, 7, {resource}}, {7, 6, {resource}},   {8, 7, {}},         {5, 6, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Seen(view, c.x, c.y), c.units) << c.x << "," << c.y;
        for (std::size_t i = 0; i <= c.units.size(); ++i)
            EXPECT_EQ(view.GetUnitOnTile(std::uint32_t(c.x + kOrigin), std::uint32_t(c.y + kOrigin), i),
                      i < c.units.size() ? c.units[i] : nullptr)
                << c.x << "," << c.y << " #" << i;
    }
    ZVAITerrainView::BlockingUnit blocking;
    ASSERT_TRUE(view.GetBlockingUnit(std::uint32_t(2 + kOrigin), std::uint32_t(1 + kOrigin), blocking));
    EXPECT_EQ(blocking.mUnitID, std::int32_t(building->GetID()));

    // Moved, the building stands on its new square only; taken off the
    // map, on none.
    Move(building, 10, 0);
    EXPECT_TRUE(Seen(view, 2, 2).empty());
    EXPECT_EQ(Seen(view, 12, 2), std::vector<ZVComplexUnit*>{building});
    EXPECT_EQ(mMap->GetFootprintIndex().At(12 + kOrigin, 2 + kOrigin).size(), 1u);
    TakeOff(building);
    for (int32_t x = 10; x < 13; ++x)
        for (int32_t y = 0; y < 3; ++y) EXPECT_TRUE(Seen(view, x, y).empty()) << x << "," << y;
    for (int32_t x = 0; x < mMap->GetFootprintIndex().GetWidth(); ++x)
        for (int32_t y = 0; y < mMap->GetFootprintIndex().GetWidth(); ++y)
            for (const ZVFootprintIndex::Entry& e : mMap->GetFootprintIndex().At(x, y))
                EXPECT_NE(e.mUnit, building) << x << "," << y;
}

TEST_F(PathFootprints, AUnitSearchGoesRoundABuildingsWholeSquare)
{
    ZVUnitClass* hall = MakeClass(40, 19, 3);
    Place(hall, 0, 0);
    const ZVAIMapTerrainView view(*mMap);
    MapMachine machine(1, &view);
    machine.SetStart(P(kOrigin + 1, kOrigin - 2));
    machine.SetDestination(P(kOrigin + 1, kOrigin + 4));
    machine.FindPath();
    std::vector<P> path;
    machine.GetPathTiles(path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(kOrigin + 1, kOrigin + 4));
    for (const P& t : path) {
        const bool inside = t.x >= kOrigin && t.x < kOrigin + 3 && t.y >= kOrigin && t.y < kOrigin + 3;
        EXPECT_FALSE(inside) << t.x << "," << t.y;
    }
}

// A dock (a building ships pass through) stands on the shore: the first
// water tile of its square, x outer, that does not list it is the water
// under it; only a class with the ship-passable flag has one, and only a
// living one lets ships group through its tiles.
TEST_F(PathFootprints, TheWaterUnderADockIsItsFirstUnlistedWaterTile)
{
    ZVUnitClass* dockClass = MakeClass(43, 19, 3);
    dockClass->mClassFlags.Set(kzvClassFlagShipPassable);
    ZVUnitClass* hall = MakeClass(44, 19, 3);
    auto water = [&](int32_t x, int32_t y) {
        mMap->GetTileAt(std::uint32_t(x + kOrigin), std::uint32_t(y + kOrigin))
            ->SetTerrainKind(krtsKindDeepWater, x + kOrigin, y + kOrigin, mMap.get());
    };
    // The dock's corner and two tiles further out are water; so is a tile
    // under the hall.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 0}, std::pair{10, 1}}) water(x, y);
    ZVComplexUnit* dock = Place(dockClass, 0, 0);
    ZVComplexUnit* building = Place(hall, 10, 0);
    const ZVAIMapTerrainView view(*mMap);
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(view);
    analysis.Analyze(view);

    U2DPoint<long> under(-1, -1);
    ASSERT_TRUE(analysis.FindWaterTileUnderUnit(*dock, under));
    EXPECT_EQ(under, P(kOrigin + 1, kOrigin + 2)) << "x outer, y inner; the corner lists the dock";
    EXPECT_FALSE(analysis.FindWaterTileUnderUnit(*building, under)) << "no ship-passable flag";
    EXPECT_EQ(under, P(kOrigin + 1, kOrigin + 2)) << "a failed search leaves the point";

    EXPECT_TRUE(view.HasShipPassableUnit(std::uint32_t(kOrigin + 2), std::uint32_t(kOrigin + 2)));
    EXPECT_FALSE(view.HasShipPassableUnit(std::uint32_t(kOrigin + 11), std::uint32_t(kOrigin + 1)));
    EXPECT_FALSE(view.HasShipPassableUnit(std::uint32_t(kOrigin + 3), std::uint32_t(kOrigin)));
    dock->mHitPoints = 0;
    EXPECT_FALSE(view.HasShipPassableUnit(std::uint32_t(kOrigin + 2), std::uint32_t(kOrigin + 2))) << "a ruin";
}

// Two pools joined by a shallow ford with a building over it: ships group
// through the ford only when the building is one they pass through.
TEST_F(PathFootprints, ShipsGroupThroughAFordUnderADockOnly)
{
    for (const bool dock : {false, true}) {
        ZVUnitClass* c = MakeClass(dock ? 45 : 46, 19, 3);
        if (dock) c->mClassFlags.Set(kzvClassFlagShipPassable);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                const uint32_t kind = x == 4 ? krtsKindShallowWater : krtsKindDeepWater;
                mMap->GetTileAt(std::uint32_t(x + kOrigin), std::uint32_t(y + kOrigin))
                    ->SetTerrainKind(kind, x + kOrigin, y + kOrigin, mMap.get());
            }
        ZVComplexUnit* over = Place(c, 4, 0);
        const ZVAIMapTerrainView view(*mMap);
        ZVAIContinentManager analysis;
        analysis.AnalyzeTerrainOnly(view);
        analysis.Analyze(view);
        const ZVAIPathArea* left = analysis.GetPathAreaAt(kOrigin + 1, kOrigin + 1);
        const ZVAIPathArea* right = analysis.GetPathAreaAt(kOrigin + 8, kOrigin + 1);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_NE(left->mGroup1ID, 0u);
        EXPECT_EQ(left->mGroup1ID == right->mGroup1ID, dock) << (dock ? "a dock" : "a hall");
        TakeOff(over);
    }
}

// The index itself: entries ordered by their distance from the unit's
// corner, each unit taken out wholly whatever else shares its tiles.
TEST(FootprintIndex, OrdersEntriesByCornerDistanceAndRemovesWholly)
{
    ZVFootprintIndex index;
    index.Reset(10);
    auto* a = reinterpret_cast<ZVComplexUnit*>(std::uintptr_t(0x10));
    auto* b = reinterpret_cast<ZVComplexUnit*>(std::uintptr_t(0x20));
    index.Add(*a, 2, 2, 3);
    index.Add(*b, 3, 3, 2); // nearer corner of (4, 4) than a's
    index.Add(*b, 8, 8, 8); // clipped at the map's edge
    auto units = [&](int32_t x, int32_t y) {
        std::vector<ZVComplexUnit*> out;
        for (const auto& e : index.At(x, y)) out.push_back(e.mUnit);
        return out;
    };
    EXPECT_TRUE(index.At(2, 2).empty()) << "the corner tile lists its own units";
    EXPECT_EQ(units(4, 4), (std::vector<ZVComplexUnit*>{b, a}));
    EXPECT_EQ(units(9, 9), std::vector<ZVComplexUnit*>{b});
    EXPECT_TRUE(index.At(10, 9).empty());
    EXPECT_TRUE(index.At(-1, 0).empty());
    index.Remove(*b, 3, 3, 2);
    EXPECT_EQ(units(4, 4), std::vector<ZVComplexUnit*>{a});
    EXPECT_EQ(units(9, 9), std::vector<ZVComplexUnit*>{b});
    index.Remove(*a, 2, 2, 3);
    EXPECT_TRUE(index.At(4, 4).empty());
}

} // namespace
