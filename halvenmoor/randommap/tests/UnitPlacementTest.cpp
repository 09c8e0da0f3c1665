// The random map's unit passes over a small map: reservations, start units,
// walls, resources and decorations, with the unit creation recorded.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A player with just enough behaviour to own units: it always takes part, and the population, save
// and removal hooks do no work.
class Player : public RTSPlayer {
public:
    explicit Player(uint32_t number) : RTSPlayer(UWideString("p"), number) {}
    uint32_t RecountPopulation() override { return 0; }
    bool IsTakingPart() override { return true; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 9; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit&, uint32_t, uint32_t, FSFile&) override { return 9; }
};

// One request to create a unit, kept in the order in which the driver made it. The tests compare
// owner, class and place without a real unit.
struct Made {
    RTSPlayer* player;
    int32_t classId;
    float x, y, angle;
};
std::vector<Made> gMade;

ZVUnit* Record(RTSPlayer* player, ZVUnitClass& c, float x, float y, float angle)
{
    gMade.push_back({player, c.mId, x, y, angle});
    // The driver gets no unit back, so the passes under test must work without using the result.
    return nullptr;
}

// The ids of fish and stone are not free choices: the driver itself turns resource kind 5 into
// class 315 and kind 0 into class 38. The others just have to differ.
constexpr int32_t kCitizen = 10, kSoldier = 11, kWall = 12, kFish = 315, kStone = 38, kSmallDecor = 20,
                  kBigDecor = 21;

class UnitPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        gMade.clear();
        // The services are shared by the whole process, so they are reset before the test installs
        // its own.
        ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
        ZVGetRandomMapUnitServices().mCreateUnit = Record;
        // Gives back the same id, so the recorded class is the one that the test asked for.
        ZVGetRandomMapUnitServices().mSubstitute = [](RTSPlayer*, int32_t id) { return id; };
        for (auto [id, kind] : {std::pair{kCitizen, 6}, {kSoldier, 5}, {kWall, 2}, {kFish, 5}, {kStone, 5},
                                {kSmallDecor, 0}, {kBigDecor, 0}})
            Register(id, kind);
        ZVGetUnitClass(kBigDecor)->mInnerRadius = 0.8f;
        // The soldier walks on every ground but water.
        ZVGetUnitClass(kSoldier)->mTerrainPassable.fill(1);
        // Terrain kinds 1 and 10 are the water kinds that the tests flood tiles with.
        ZVGetUnitClass(kSoldier)->mTerrainPassable[1] = ZVGetUnitClass(kSoldier)->mTerrainPassable[10] = 0;
        for (uint32_t i = 0; i < 3; ++i) mOwned.push_back(std::make_unique<Player>(i));
        // The driver works on plain pointers; mOwned keeps the players alive for as long as the
        // driver uses them.
        for (auto& p : mOwned) mPlayers.push_back(p.get());
        mDriver = std::make_unique<ZVRandomMapDriver>(ZVRandomMapDriver::Generator{}, mOptions, mPlayers);
        mMap = std::make_unique<ZVMap>(32, 32, 3, 0);
        mDriver->SetMap(*mMap);
        // The map is a diamond: its tiles lie around the centre.
        const uint32_t w = mMap->GetWidth();
        C = int32_t(w / 2);
        ZVRMAttributes& r = mDriver->GetAttributes();
        r.mGridSize = w;
        r.mOccupiedMap.Resize(w + 1, w + 1, 0);
        // Every cell starts out valid, also those outside the diamond, so in these tests a place
        // is refused because of its tile or its occupied mark.
        r.mValidMap.Resize(w + 1, w + 1, 1);
        r.mAreaMap.Resize(w + 1, w + 1, 0);
        // With -1 no cell has a terrain, so nothing is decorated until a test sets one.
        mDriver->GetTerrainGrid().Resize(w + 1, w + 1, -1);
        // The order must match the list in DataIndex, which gives positions in mUnitData.
        for (int32_t id : {kCitizen, kSoldier, kWall, kFish, kStone, kSmallDecor, kBigDecor})
            r.mUnitData.push_back({UWideString("u"), uint32_t(id), 1});
        ZVRMPlayer start;
        start.mStartX = float(C);
        start.mStartY = float(C);
        // Index 1 sets the start player's units apart from the neutral ones, which go to player 0.
        start.mPlayerIndex = 1;
        r.mPlayers.push_back(start);
    }
    void TearDown() override
    {
        // The driver was given the map by reference, so it goes first. The fixture then drops its
        // own class references, after the global table has let go of its entries.
        mDriver.reset();
        mMap.reset();
        ZVReleaseUnitClasses();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    }
    void Register(int32_t id, int32_t kind)
    {
        ZVTableRecord record = MakeClassRecord(id, kind, "c");
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        ZVRegisterUnitClass(c);
        mClasses.push_back(c);
    }
    static int32_t DataIndex(int32_t id)
    {
        const int32_t ids[] = {kCitizen, kSoldier, kWall, kFish, kStone, kSmallDecor, kBigDecor};
        for (int32_t i = 0; i < 7; ++i)
            if (ids[i] == id) return i;
        return -1;
    }
    // Sets one tile's terrain kind, water or not. The position must have a tile, since the result
    // of the lookup is used unchecked; the corners outside the diamond have none.
    void Flood(int32_t x, int32_t y, uint32_t kind)
    {
        mMap->GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(kind, x, y, mMap.get());
    }
    ZVRMAttributes& R() { return mDriver->GetAttributes(); }

    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<std::unique_ptr<Player>> mOwned;
    std::vector<RTSPlayer*> mPlayers;
    ZVGameOptions mOptions;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVRandomMapDriver> mDriver;
    int32_t C = 0; // the start tile, the map's centre
};

} // namespace

TEST(UnitPlacementCells, FootprintTestsAndMarks)
{
    ZVRMGrid<uint8_t> valid, occupied;
    valid.Resize(8, 8, 1);
    occupied.Resize(8, 8, 0);
    EXPECT_TRUE(ZVRandomMapDriver::IsFootprintFree(valid, occupied, 0, 0, 2)); // clipped at the corner
    ZVRandomMapDriver::MarkFootprint(occupied, 6, 6, 3);                        // clipped at the far side
    EXPECT_EQ(occupied(7, 7), 1);
    EXPECT_EQ(occupied(5, 5), 0);
    // Size 2 at (4, 4) reaches the mark, but one step back at (3, 3) it does not. Clearing the
    // valid cell (2, 2) then shows that the footprint at (3, 3) covers that one.
    EXPECT_FALSE(ZVRandomMapDriver::IsFootprintFree(valid, occupied, 4, 4, 2));
    EXPECT_TRUE(ZVRandomMapDriver::IsFootprintFree(valid, occupied, 3, 3, 2));
    valid(2, 2) = 0;
    EXPECT_FALSE(ZVRandomMapDriver::IsFootprintFree(valid, occupied, 3, 3, 2));
    // The four corners of the square at distance r.
    EXPECT_FALSE(ZVRandomMapDriver::TouchesInvalidArea(valid, 4, 4, 1));
    EXPECT_TRUE(ZVRandomMapDriver::TouchesInvalidArea(valid, 3, 3, 1)); // (2, 2)
    EXPECT_TRUE(ZVRandomMapDriver::TouchesInvalidArea(valid, 6, 4, 1)); // (8, y) is outside
}

TEST_F(UnitPlacement, ReservationMarksStartUnitsWallsAndCliffs)
{
    // The fields are the angle, the offset in x and y from the start, and the position in
    // mUnitData. This soldier stands at (c + 2, c - 1).
    R().mInitialUnits.push_back({0.0f, 2.0f, -1.0f, DataIndex(kSoldier)});
    R().mWalls.push_back({0, 0, 0, 0, DataIndex(kWall)}); // a wall of one tile
    // Wall ends are offsets from the start and both count: -4 to -1 at y 3 marks the four tiles
    // from c - 4 to c - 1 with 1024 and leaves c - 5 alone.
    R().mWalls.push_back({-4, 3, -1, 3, DataIndex(kWall)});
    const uint32_t c = uint32_t(C), k = c + 8; // a cliff tile
    Flood(int32_t(k), int32_t(k), 9);
    mDriver->ReserveFootprints();
    EXPECT_EQ(R().mOccupiedMap(c + 2, c - 1), 1);
    EXPECT_EQ(R().mAreaMap(c, c), 1024u);
    EXPECT_EQ(R().mAreaMap(c, c + 1), 0u);
    for (uint32_t x = c - 4; x <= c - 1; ++x) EXPECT_EQ(R().mAreaMap(x, c + 3), 1024u) << x;
    EXPECT_EQ(R().mAreaMap(c - 5, c + 3), 0u);
    EXPECT_EQ(R().mOccupiedMap(k, k), 1);
    EXPECT_EQ(R().mOccupiedMap(k - 1, k - 1), 0);
    // With this flag the cliff is reserved with a margin that is not symmetrical: it reaches k - 3
    // on the near side but stops at k + 2 on the far side. Without it the neighbour at k - 1 stays
    // free.
    R().mWaterBecomesNeutral = true;
    mDriver->ReserveFootprints();
    EXPECT_EQ(R().mOccupiedMap(k - 3, k - 3), 1);
    EXPECT_EQ(R().mOccupiedMap(k + 2, k + 2), 1);
    EXPECT_EQ(R().mOccupiedMap(k + 3, k + 3), 0);
}

TEST_F(UnitPlacement, StartUnitsTakeTheirPlacesAndTheCitizenLimit)
{
    // Five citizens are listed, but the limit of 3 lets just the first three through. With the two
    // soldiers and the fish that makes six units, in list order.
    ZVGetRandomMapUnitServices().mCitizenLimit = [](RTSPlayer*) { return 3; };
    for (int i = 0; i < 5; ++i) R().mInitialUnits.push_back({0.5f, float(i), 1.0f, DataIndex(kCitizen)});
    R().mInitialUnits.push_back({0.25f, -2.0f, 0.0f, DataIndex(kSoldier)});
    ZVRMInitialUnit neutral{0.0f, 3.0f, 3.0f, DataIndex(kSoldier)};
    // A world unit still counts its place from the start but belongs to player 0.
    neutral.mWorldUnit = true;
    R().mInitialUnits.push_back(neutral);
    ZVRMInitialUnit absolute{1.5f, float(C - 4), float(C + 2), DataIndex(kFish)};
    // With this flag the coordinates are map positions: x stays C - 4 and is not added to the
    // start. The unit also goes to player 0.
    absolute.mThirdFlag = true;
    R().mInitialUnits.push_back(absolute); // keeps to no water: made anywhere
    mDriver->PlaceInitialUnits();
    ASSERT_EQ(gMade.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gMade[size_t(i)].classId, kCitizen);
        EXPECT_EQ(gMade[size_t(i)].x, float(C) + float(i));
        EXPECT_EQ(gMade[size_t(i)].player, mPlayers[1]);
    }
    EXPECT_EQ(gMade[3].classId, kSoldier);
    EXPECT_EQ(gMade[3].x, float(C) - 2.0f);
    EXPECT_EQ(gMade[3].angle, 0.25f);
    EXPECT_EQ(gMade[4].player, mPlayers[0]);
    EXPECT_EQ(gMade[5].x, float(C - 4));
    EXPECT_EQ(gMade[5].player, mPlayers[0]);
}

TEST_F(UnitPlacement, ARingEntryWithNoFreeGroundIsNotMade)
{
    // Limits how many places are tried, so that a ring without any usable ground comes to an end.
    R().mMaxLoopCount = 20;
    const int32_t w = int32_t(mMap->GetWidth());
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < w; ++y)
            if (mMap->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr) Flood(x, y, 1);
    ZVRMInitialUnit ring{0.0f, 2.0f, 4.0f, DataIndex(kSoldier)};
    // For a ring entry the two numbers are not an offset but radii, here 2 and 4 around the start.
    ring.mInRing = true;
    R().mInitialUnits.push_back(ring);
    mDriver->PlaceInitialUnits();
    EXPECT_TRUE(gMade.empty());

    // On dry ground the ring places it between the two radii and reserves it.
    mMap = std::make_unique<ZVMap>(32, 32, 3, 0);
    mDriver->SetMap(*mMap);
    mDriver->PlaceInitialUnits();
    ASSERT_EQ(gMade.size(), 1u);
    const float d = std::hypot(gMade[0].x - float(C), gMade[0].y - float(C));
    // The bounds are looser than the radii of 2 and 4, so the test does not depend on the exact
    // place drawn.
    EXPECT_GE(d, 1.0f);
    EXPECT_LE(d, 4.8f);
    EXPECT_EQ(R().mOccupiedMap(uint32_t(gMade[0].x), uint32_t(gMade[0].y)), 1);
}

TEST_F(UnitPlacement, ResourcesKeepToTheirGround)
{
    const float c = float(C);
    R().mResources.push_back({c, c, 5, 0});               // fish on grass: not made
    // Positions are snapped to whole tiles, so c + 1.2 is made at c + 1.
    R().mResources.push_back({c + 1.2f, c, 0, 0});        // stone
    R().mResources.push_back({c + 2.0f, c + 2.0f, 6, 0}); // steel: nothing
    Flood(C + 4, C + 4, 10);
    R().mResources.push_back({c + 4.0f, c + 4.0f, 5, 0}); // fish in shallow water
    mDriver->PlaceResources();
    ASSERT_EQ(gMade.size(), 2u);
    EXPECT_EQ(gMade[0].classId, kStone);
    EXPECT_EQ(gMade[0].x, c + 1.0f);
    EXPECT_FLOAT_EQ(gMade[0].angle, 3.14159274f);
    EXPECT_EQ(gMade[1].classId, kFish);
}

TEST_F(UnitPlacement, DecorationsSitAQuarterApartAndNotOnLargeMaps)
{
    // A decorated terrain 0 of the small class only, at every draw.
    std::vector<ZVTableRecord> terrains;
    // The record has to be built with the table's own layout, as its fields are addressed by
    // offset.
    ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
    record.SetText(0, 100, "Meadow");
    record.SetInt(204, 1);
    record.SetInt(240, kSmallDecor);
    record.SetInt(252, kSmallDecor);
    const float all = 100.0f;
    uint32_t bits = 0;
    // The field takes a float, but SetInt stores whole numbers, so the bits of 100.0f are copied
    // over unchanged.
    std::memcpy(&bits, &all, 4);
    record.SetInt(288, int32_t(bits));
    terrains.push_back(record);
    ZVGetTable(12)->Assign(terrains);
    // Class 3 is too large for decorations. The same map with class 1 gets them, so the size class
    // alone makes the difference.
    R().mMapSizeClass = 3;
    mDriver->GetTerrainGrid()(uint32_t(C), uint32_t(C)) = 0;
    mDriver->PlaceDecorations();
    EXPECT_TRUE(gMade.empty());
    R().mMapSizeClass = 1;
    mDriver->PlaceDecorations();
    ASSERT_FALSE(gMade.empty());
    // Just the centre cell has a terrain, and its first decoration sits a quarter tile before the
    // centre. How many follow depends on the draws, so the spacing is checked only if there is a
    // second.
    EXPECT_EQ(gMade[0].x, float(C) - 0.25f);
    if (gMade.size() > 1) {
        EXPECT_FLOAT_EQ(gMade[1].x - gMade[0].x, 0.25f);
    }
    EXPECT_EQ(R().mOccupiedMap(uint32_t(C), uint32_t(C)), 1);
    // TearDown does not empty the tables, so the terrain entered here would stay for later tests.
    ZVClearAllTables();
}
