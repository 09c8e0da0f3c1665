// Where a building stands: every way of putting one up (the random map's
// start, the game's start, a builder's foundation, the player's preview, a
// saved game loaded again) takes the asked tile as the footprint's corner of
// least x and y, and stands the building's transformation at the
// footprint's middle, so a building of any size covers the same tiles and
// is measured from the same point whoever put it there; a villager is as
// near to it from every side.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HeadlessSampleGame.h"
#include "TestFiles.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVFootprintIndex.h"
#include "halvenmoor/world/ZVMiniMap.h"

namespace {

constexpr int32_t kVillagerClass = 2, kHouseClass = 26, kBarracksClass = 27, kBerryClass = 15;
constexpr int32_t kBuildHouse = 6110, kBuildBarracks = 6111;
constexpr int32_t kFood = 2, kWood = 3;

using Tiles = std::set<std::pair<int32_t, int32_t>>;

// The tiles the map lists the unit on: its own tile's list and, for the
// rest of a wide footprint, the map's footprint index.
Tiles TilesOf(const ZVComplexUnit& unit)
{
    Tiles out;
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return out;
    for (int32_t x = unit.GetTileX() - 8; x <= unit.GetTileX() + 8; ++x)
        for (int32_t y = unit.GetTileY() - 8; y <= unit.GetTileY() + 8; ++y) {
            const RTSTile* tile = x >= 0 && y >= 0 ? map->GetTileAt((unsigned long)x, (unsigned long)y) : nullptr;
            if (tile == nullptr) continue;
            bool on = false;
            for (const RTSTUnitList* node = tile->GetUnitList(); node != nullptr && !on; node = node->mNext)
                on = node->mUnit == &unit;
            for (const ZVFootprintIndex::Entry& e : map->GetFootprintIndex().At(x, y)) on = on || e.mUnit == &unit;
            if (on) out.emplace(x, y);
        }
    return out;
}

Tiles Square(int32_t x, int32_t y, int32_t side)
{
    Tiles out;
    for (int32_t i = 0; i < side; ++i)
        for (int32_t j = 0; j < side; ++j) out.emplace(x + i, y + j);
    return out;
}

class HeadlessBuildingPlacers : public HeadlessSampleGame {
protected:
    static constexpr float kTowns[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    ZVComplexUnit* At(int32_t classId, int32_t x, int32_t y) const
    {
        for (RTSUnit* unit = mPlayer->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->GetClass() != nullptr &&
                                                               full->GetClass()->mId == classId &&
                                                               full->GetTileX() == x && full->GetTileY() == y)
                return full;
        return nullptr;
    }
    ZVMessage* Select(const ZVComplexUnit* unit) const
    {
        return new ZVMSelectUnits({unit->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0);
    }
    void Explore(int32_t x, int32_t y, int32_t side) const
    {
        ZVMap* map = gWorld.GetGameMap();
        for (int32_t i = -1; i <= side; ++i)
            for (int32_t j = -1; j <= side; ++j)
                if (RTSTile* tile = map->GetTileAt((unsigned long)(x + i), (unsigned long)(y + j));
                    tile != nullptr && tile->GetVisibilityCount(RTSPlayerSlot(mPlayer)) == 0)
                    tile->SetVisibilityCount(1, mPlayer);
    }
};

// The asked tile of each case is the footprint's corner; each placer puts
// its building there, and the map lists it on the same square. A placer
// that has no way to put up the class (no builder's technology makes a
// town centre) is left out for it.
TEST_F(HeadlessBuildingPlacers, EveryPlacerPutsABuildingOnTheSameTiles)
{
    struct Case {
        const char* name;
        int32_t classId, side, buildNode;
    };
    const Case cases[] = {
        {"a house", kHouseClass, 2, kBuildHouse},
        {"a barracks", kBarracksClass, 3, kBuildBarracks},
        {"a town centre", kTownCentreClass, 4, 0},
    };
    enum Placer { kGameStart, kRandomMapStart, kBuilder, kPreview, kPlacers };
    const char* const placerNames[kPlacers] = {"the game's start", "the random map's start",
                                               "a builder's foundation", "the player's preview and build order"};
    // Spot of each class and placer, well away from both towns.
    auto spot = [](size_t c, int p, int32_t& x, int32_t& y) {
        x = 26 + 6 * p;
        y = 28 + 6 * int32_t(c);
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        int32_t x = 0, y = 0;
        spot(c, kGameStart, x, y);
        mStartBuildings.push_back({cases[c].classId, x, y});
    }

    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginTwoTowns(7, kTowns);
    ZVInstallRandomMapStart();
    ASSERT_NE(ZVGetRandomMapUnitServices().mCreateUnit, nullptr);
    mPlayer->SetResource(kWood, 5000);
    mPlayer->SetResource(kFood, 5000);
    mPlayer->SetResource(5, 5000);

    std::vector<std::pair<std::string, Tiles>> placed; // what each building covers
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& k = cases[c];
        for (int p = 0; p < kPlacers; ++p) {
            SCOPED_TRACE(std::string(k.name) + " put up by " + placerNames[p]);
            int32_t x = 0, y = 0;
            spot(c, p, x, y);
            ASSERT_NE(gWorld.GetGameMap()->GetTileAt((unsigned long)x, (unsigned long)y), nullptr);
            if (p == kRandomMapStart) {
                ZVUnitClass* cls = ZVGetUnitClass(k.classId);
                ASSERT_NE(cls, nullptr);
                ZVUnit* made = ZVGetRandomMapUnitServices().mCreateUnit(mPlayer, *cls, float(x), float(y), 0.0f);
                ASSERT_NE(made, nullptr);
                // The world's start takes the random map's units into its list.
                if (!made->IsInWorldList()) gWorld.QueueNewUnit(*made, nullptr);
            } else if (p == kBuilder || p == kPreview) {
                if (k.buildNode == 0) continue;
                ZVComplexUnit* builder = Place(mPlayer, kVillagerClass, x - 2, y - 2);
                ASSERT_NE(builder, nullptr);
                RunUntil([] { return false; }, 2);
                Explore(x, y, k.side);
                float order[2] = {float(x), float(y)};
                if (p == kPreview) {
                    // The player points at the footprint's middle; the
                    // preview snaps there and the build action turns its
                    // tile into the order's.
                    ZVGhostUnit ghost(k.classId, mPlayer);
                    const float middle = 0.5f * float(k.side - 1);
                    ghost.MoveTo(float(x) + middle, float(y) + middle);
                    EXPECT_TRUE(ghost.IsValid());
                    ZVABuild build;
                    build.mClassID = uint32_t(k.buildNode);
                    build.GetRules().canPlace = [](uint32_t, uint32_t&, UWideString&) { return true; };
                    build.GetRules().footprint = [&](uint32_t) { return uint32_t(k.side); };
                    const float tile[2] = {float(ghost.GetTileX()), float(ghost.GetTileY())};
                    build.BuildUnitAt(tile, 0.0f);
                    const auto* sent = dynamic_cast<const ZVMBuildUnit*>(build.GetPendingMessage());
                    ASSERT_NE(sent, nullptr);
                    order[0] = sent->mX;
                    order[1] = sent->mY;
                }
                Send({Select(builder), new ZVMBuildUnit(order[0], order[1], uint32_t(k.buildNode), 0, 0.0f)});
            }
            ZVComplexUnit* building = At(k.classId, x, y);
            ASSERT_NE(building, nullptr) << "standing on the asked tile " << x << ", " << y;
            EXPECT_EQ(TilesOf(*building), Square(x, y, k.side));
            // Its transformation stands at the footprint's middle, and the
            // minimap marks it there.
            const float middle = 0.5f * float(k.side - 1);
            EXPECT_FLOAT_EQ(building->mLocation.GetX(), float(x) + middle);
            EXPECT_FLOAT_EQ(building->mLocation.GetY(), float(y) + middle);
            ZVMiniMapUnitFacts facts;
            ASSERT_TRUE(ZVMiniMapDefaultFacts(*building, mPlayer, facts));
            EXPECT_FLOAT_EQ(float(facts.mTileX) + facts.mCentreX, float(x) + middle);
            EXPECT_FLOAT_EQ(float(facts.mTileY) + facts.mCentreY, float(y) + middle);
            placed.emplace_back(std::string(k.name) + " of " + placerNames[p], TilesOf(*building));
        }
    }

    // A saved game loaded again puts every building back on its tiles.
    RunUntil([] { return false; }, 2);
    struct Standing {
        int32_t classId, x, y;
        Tiles tiles;
        float px, py;
    };
    std::vector<Standing> before;
    for (RTSUnit* unit = mPlayer->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            full != nullptr && full->GetClass() != nullptr && full->GetClass()->IsBuilding())
            before.push_back({full->GetClass()->mId, full->GetTileX(), full->GetTileY(), TilesOf(*full),
                              full->mLocation.GetX(), full->mLocation.GetY()});
    ASSERT_GE(before.size(), placed.size());
    ASSERT_EQ(ZVSaveGame(UWideString("placers.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("placers.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    for (const Standing& b : before) {
        SCOPED_TRACE("the building of class " + std::to_string(b.classId) + " at " + std::to_string(b.x) + ", " +
                     std::to_string(b.y) + " loaded again");
        const ZVComplexUnit* loaded = At(b.classId, b.x, b.y);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TilesOf(*loaded), b.tiles);
        EXPECT_FLOAT_EQ(loaded->mLocation.GetX(), b.px);
        EXPECT_FLOAT_EQ(loaded->mLocation.GetY(), b.py);
    }
    End();
    gSaveLoadThreadManager.Stop();
}

// A villager standing against the middle of each wall of a town centre is
// in the same reach of it: near enough to drop its load off or to build
// there, and to strike it; two tiles further out it is not. The town centre
// stands on the corner tile of its footprint, and the two far walls are as
// near as the two walls beside that tile, for the game's start's town
// centre and for one placed as the random map and the builders place them.
TEST_F(HeadlessBuildingPlacers, EveryWallOfABuildingIsAsNearToReach)
{
    BeginTwoTowns(13, kTowns);
    ZVComplexUnit* own = Units(mPlayer, kTownCentreClass).at(0);
    ZVComplexUnit* placed = Place(mPlayer, kTownCentreClass, own->GetTileX() - 14, own->GetTileY() - 12);
    ASSERT_NE(placed, nullptr);
    struct Holder {
        const char* what;
        ZVComplexUnit* unit;
    };
    for (const Holder& h : {Holder{"the start's town centre", own}, Holder{"a placed town centre", placed}}) {
        SCOPED_TRACE(h.what);
        const int32_t side = h.unit->GetClass()->mTileSize;
        ASSERT_GT(side, 1);
        // The footprint runs from half a tile before its corner tile's
        // centre to half a tile past its last tile's; the villager's centre
        // stands a quarter of a tile beyond a wall.
        const float low = float(h.unit->GetTileX()) - 0.5f, high = low + float(side);
        const float lowY = float(h.unit->GetTileY()) - 0.5f, highY = lowY + float(side);
        const float midX = 0.5f * (low + high), midY = 0.5f * (lowY + highY);
        struct Case {
            const char* wall;
            float x, y, outX, outY; // against the wall, and the way out from it
        };
        const Case cases[] = {
            {"the wall of least x", low - 0.25f, midY, -1.0f, 0.0f},
            {"the wall of greatest x", high + 0.25f, midY, 1.0f, 0.0f},
            {"the wall of least y", midX, lowY - 0.25f, 0.0f, -1.0f},
            {"the wall of greatest y", midX, highY + 0.25f, 0.0f, 1.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.wall);
            ZVComplexUnit* villager =
                Place(mPlayer, kVillagerClass, int32_t(std::floor(c.x + 0.5f)), int32_t(std::floor(c.y + 0.5f)));
            ASSERT_NE(villager, nullptr);
            villager->SetPosition2D(c.x, c.y, true);
            ZVComplexUnit& target = *h.unit;
            EXPECT_TRUE(ZVUUIsWithinWorkReach(*villager, target)) << "to drop off or build";
            EXPECT_TRUE(ZVUUIsWithinMeleeReach(*villager, target, -1.0f)) << "to strike";
            villager->SetPosition2D(c.x + 2.0f * c.outX, c.y + 2.0f * c.outY, true);
            EXPECT_FALSE(ZVUUIsWithinWorkReach(*villager, target)) << "two tiles out";
            EXPECT_FALSE(ZVUUIsWithinMeleeReach(*villager, target, -1.0f)) << "two tiles out";
            villager->SetHitPoints(0, true);
            RunUntil([] { return false; }, 2);
        }
    }
}

// A villager gathering berries on each side of its town centre brings its
// loads home: the drop-off is as near from the east and the south (the far
// side from the tile the town centre stands on) as from the west and north.
TEST_F(HeadlessBuildingPlacers, AVillagerReachesTheDropOffFromEachSide)
{
    BeginTwoTowns(13, kTowns);
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX(), y0 = centre->GetTileY(), side = centre->GetClass()->mTileSize;
    struct Case {
        const char* side;
        int32_t bushX, bushY;
    };
    const Case cases[] = {
        {"east", x0 + side + 2, y0 + 1},
        {"south", x0 + 1, y0 + side + 2},
        {"west", x0 - 3, y0 + 1},
        {"north", x0 + 1, y0 - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        mPlayer->SetResource(kFood, 0);
        ZVComplexUnit* bush = Place(gWorld.GetPlayer(0), kBerryClass, c.bushX, c.bushY);
        ASSERT_NE(bush, nullptr);
        bush->mResourceAmount = 100;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, c.bushX + (c.bushX > x0 ? 1 : -1), c.bushY);
        ASSERT_NE(villager, nullptr);
        RunUntil([] { return false; }, 2);
        Send({Select(villager), new ZVMGatherResource(bush->GetID(), 0)});
        RunUntil([&] { return mPlayer->GetResource(kFood) >= 20; }, 6000);
        EXPECT_GE(mPlayer->GetResource(kFood), 20) << "villager state " << villager->GetStateCode() << " at "
                                                   << villager->mPosition.GetX() << ", " << villager->mPosition.GetY()
                                                   << " carrying " << villager->mResourceAmount;
        villager->SetHitPoints(0, true);
        bush->SetHitPoints(0, true);
        RunUntil([] { return false; }, 2);
    }
}

} // namespace
