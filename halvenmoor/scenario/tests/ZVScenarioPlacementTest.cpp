// Where an object's new units may stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// A diamond map of W = H = 4 whose placement and terrain the test sets.
struct Field : ZVScenarioManager {
    void GetMapDiamond(int32_t& w, int32_t& h) const override { w = h = 4; }
    // The tile grid is a 9 by 9 square that encloses the diamond, so HasTile also accepts tiles
    // that are not on the map.
    void GetMapSize(uint32_t& w, uint32_t& h) const override { w = h = 9; }
    bool HasTile(int32_t x, int32_t y) const override { return x >= 0 && y >= 0 && x < 9 && y < 9; }
    // Notes each tile before answering, so a test can see which candidates the search tried and
    // not just the one it took.
    bool IsPlaceable(int32_t, int32_t x, int32_t y, int32_t) const override
    {
        offered.insert({x, y});
        return placeable.count({x, y}) != 0;
    }
    // Kind 3 stands for land and 1 for water; a tile not listed in land is water.
    int32_t GetTerrainKind(int32_t x, int32_t y) const override { return land.count({x, y}) != 0 ? 3 : 1; }
    // Mutable because IsPlaceable is const and still has to record.
    mutable std::set<std::pair<int32_t, int32_t>> offered;
    std::set<std::pair<int32_t, int32_t>> placeable, land;
};

class PlacementTest : public ScenarioFixture {
protected:
    PlacementTest()
    {
        for (int32_t id : {40, 41}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 2, "unit" + std::to_string(id)), sources);
            // The flag set gets its full size before flag 44 is set; that flag makes class 41 the
            // shore class, while 40 stays without restriction.
            c->mClassFlags.Resize(kzvClassFlagCount, false);
            if (id == 41) c->mClassFlags.Set(44);
            ZVRegisterUnitClass(c);
            c->Dereference();
        }
        field.SetWorld(&world);
        // Draws return their lower bound, so sampling gives the same tile on every run.
        field.mDraw = [](int32_t low, int32_t) { return low; };
        field.mAreas.push_back(std::make_unique<ZVSMArea>());
        field.mAreas.back()->SetRectangle(2.0f, 3.0f, 4.0f, 5.0f);
        field.mObjects.push_back(std::make_unique<ZVSMObject>());
        object = field.mObjects.back().get();
        object->mArea = 2;
    }
    // Registered classes live in a table outside the fixture, so they are released here or they
    // would still be there for the next test.
    ~PlacementTest() override { ZVReleaseUnitClasses(); }
    // Lists the diamond's tiles independently of the search. Each cell (c, k) gives two tiles side
    // by side, for example (0, 4) and (1, 4) for c = k = 0, which makes 32 different tiles in all.
    static std::set<std::pair<int32_t, int32_t>> MapTiles()
    {
        std::set<std::pair<int32_t, int32_t>> tiles;
        for (int32_t c = 0; c < 4; ++c)
            for (int32_t k = 0; k < 4; ++k) {
                tiles.insert({c + k, c + 4 - k});
                tiles.insert({c + k + 1, c + 4 - k});
            }
        return tiles;
    }
    FixtureSources sources;
    Field field;
    ZVSMObject* object = nullptr;
};

TEST_F(PlacementTest, OutsideARectangleEveryMapTileOutsideItIsOffered)
{
    object->mAreaTest = ZVSMObject::kOutside;
    float x = 0.0f, y = 0.0f;
    // With nothing placeable the search cannot stop early, so the recorded set is the full set of
    // candidates.
    EXPECT_FALSE(object->FindPlacement(field, 40, x, y, false)) << "nothing placeable";
    std::set<std::pair<int32_t, int32_t>> outside;
    for (const auto& t : MapTiles())
        if (!(t.first >= 2 && t.first <= 4 && t.second >= 3 && t.second <= 5)) outside.insert(t);
    EXPECT_EQ(field.offered, outside);
    // Makes sure that the rectangle really covers part of the map; otherwise the comparison above
    // would prove nothing.
    EXPECT_LT(outside.size(), MapTiles().size());

    // Inside the rectangle only its map tiles.
    field.offered.clear();
    object->mAreaTest = ZVSMObject::kInside;
    field.placeable = {{3, 4}};
    ASSERT_TRUE(object->FindPlacement(field, 40, x, y, false));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3.0f, 4.0f));
    for (const auto& t : field.offered) EXPECT_TRUE(t.first >= 2 && t.first <= 4 && t.second >= 3 && t.second <= 5);

    // The off-map area places off the map at once; no test gives nothing.
    field.mAreas[0]->mAnchorX = ZVSMArea::kOffMap;
    // The tile (3, 4) is still the only placeable one, so success here does not come from the
    // placement check.
    object->mArea = 0;
    ASSERT_TRUE(object->FindPlacement(field, 40, x, y, false));
    EXPECT_EQ(x, float(ZVSMArea::kOffMap));
    object->mAreaTest = ZVSMObject::kNoTest;
    EXPECT_FALSE(object->FindPlacement(field, 40, x, y, false));
}

TEST_F(PlacementTest, AShoreClassNeedsLandNextToItsFootprintAndSamplingFallsBack)
{
    object->mAreaTest = ZVSMObject::kOutside;
    // Every map tile is placeable, so a refusal can only come from the rule about land.
    for (const auto& t : MapTiles()) field.placeable.insert(t);
    float x = 0.0f, y = 0.0f;
    EXPECT_FALSE(object->FindPlacement(field, 41, x, y, false)) << "water all round";
    field.land = {{7, 5}};  // next to the map tiles (6, 4) and (7, 4) alone
    ASSERT_TRUE(object->FindPlacement(field, 41, x, y, false));
    EXPECT_EQ(y, 4.0f);
    // Either tile will do, since the test does not fix the order of the search. Land at (7, 5)
    // touches (6, 4) only at a corner, so diagonal neighbours count.
    EXPECT_TRUE(x == 6.0f || x == 7.0f) << x;
    // Sampling first: every draw gives the tile (0, 4), outside the
    // rectangle.
    field.land.clear();
    // Class 40 lacks flag 44 and needs no land. The lowest draws give c = k = 0, hence (0, 4),
    // whose x of 0 lies left of the rectangle's edge at 2.
    EXPECT_TRUE(object->FindPlacement(field, 40, x, y, true));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0f, 4.0f));
}

} // namespace
