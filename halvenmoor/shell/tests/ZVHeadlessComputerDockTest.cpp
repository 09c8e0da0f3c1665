// Docks off the water maps. Continental is no water map, yet seas may border
// the continent a computer player's town stands on: its build manager then
// gathers those seas' shores, so a dock it asks for finds a site and goes
// up. Two computer players watched by an observer, set up as the match sets
// up its computer players' games, on Continental maps of a few seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"

namespace {

constexpr int32_t kDefineDock = 11;

class HeadlessComputerDock : public HeadlessComputerGame {
protected:
    // The game of the seed on the Continental map of the size, taken on,
    // the second computer player's part of it at hand.
    void StartContinental(uint32_t seed, uint32_t size)
    {
        Start("Continental", seed, size, 2);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(mSecond->GetComputerPlayer()->IsWaterMapType());
    }

    // The same on a map of the type, at the slider.
    void Start(const char* mapType, uint32_t seed, uint32_t size, int32_t slider)
    {
        ZVGameOptions options = TwoComputersAndAnObserverOnContinental();
        options.mMapType = UWideString(mapType);
        options.mMapSize = size;
        options.mDifficultySlider = slider;
        options.mDifficultyLevel = ZVDifficultySliderToLevel(slider);
        StartOnRandomMap(seed, options);
        ASSERT_FALSE(HasFatalFailure());
        AdoptStartedGame();
        ASSERT_EQ(gWorld.GetPlayerCount(), 4u);
        mScheduler.RebuildPlayerList(gWorld);
        RunUntil([] { return false; }, 1);
        mSecond = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(3));
        ASSERT_NE(mSecond, nullptr);
        ASSERT_NE(mSecond->GetComputerPlayer(), nullptr);
        mDock = uint32_t(mSecond->GetCivSpecificUnitClassID(kDefineDock));
        ASSERT_NE(mDock, 0u);
    }

    ZVCPBuildManager& Builds() { return mSecond->GetComputerPlayer()->GetBuildManager(); }

    // The player's docks, finished or not.
    uint32_t Docks() const
    {
        uint32_t n = 0;
        for (RTSUnit* unit = mSecond->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                               uint32_t(u->GetClass()->mId) == mDock && u->mHitPoints > 0)
                ++n;
        return n;
    }

    // The player's first dock, or none.
    const ZVComplexUnit* Dock() const
    {
        for (RTSUnit* unit = mSecond->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                               uint32_t(u->GetClass()->mId) == mDock && u->mHitPoints > 0)
                return u;
        return nullptr;
    }

    // Whether a sea beside the tile borders the continent.
    static bool BesideASeaOf(ZVCPSite t, const ZVAIContinent* home)
    {
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy)
                if (const ZVAIContinent* c = gAIContinentManager.GetContinentAt(t.mX + dx, t.mY + dy);
                    c != nullptr && c->GetContinentKind() == kzvContinentWater && c->HasAdjacentContinent(home))
                    return true;
        return false;
    }

    ZVPlayer* mSecond = nullptr;
    uint32_t mDock = 0;
};

} // namespace

// The shore tiles are water tiles beside the seas of the home continent,
// nearest to the town first, made again the same, and the first free one
// is the dock's site. A continent whose banks are all cliffs (the middle
// map of seed 102: its river runs between cliffs) borders no sea and has
// no shore. The seas of these maps are narrow rivers whose banks slope:
// where no shore tile starts a dock's square of level ground (the smallest
// map of seed 103, the middle one of seed 100) the dock, whose class leaves
// the slope out, still gets its site on the sloping bank, unless every
// square also holds a tile of a cliff across the river (seed 103).
TEST_F(HeadlessComputerDock, TheShoresOfTheSeasBorderingTheHomeContinentGiveADockSite)
{
    struct Case {
        uint32_t seed, size;
        bool shore, level, site;
    };
    for (const Case& c : {Case{107, 1, true, true, true}, Case{102, 0, true, true, true},
                          Case{109, 0, true, true, true}, Case{103, 0, true, false, false},
                          Case{100, 1, true, false, true}, Case{102, 1, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " size " << c.size);
        StartContinental(c.seed, c.size);
        ASSERT_FALSE(HasFatalFailure());
        ZVCPBuildManager& builds = Builds();
        builds.CreateShoreTiles();
        const std::vector<ZVCPSite> tiles = builds.GetShoreTiles();
        ZVCPSite site{-1, -1};
        if (!c.shore) {
            EXPECT_TRUE(tiles.empty());
            EXPECT_FALSE(builds.FindBuildLocation(mDock, site));
            ClearWorld();
            continue;
        }
        ASSERT_FALSE(tiles.empty());
        const ZVCPSite start = builds.GetStartingPosition();
        const ZVAIContinent* home = gAIContinentManager.GetContinentAt(start.mX, start.mY);
        ASSERT_NE(home, nullptr);
        const RTSMap* map = gWorld.GetMap();
        ASSERT_NE(map, nullptr);
        auto distance = [start](ZVCPSite t) {
            return (t.mX - start.mX) * (t.mX - start.mX) + (t.mY - start.mY) * (t.mY - start.mY);
        };
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const ZVCPSite t = tiles[i];
            const RTSTile* tile = map->GetTileAt((unsigned long)t.mX, (unsigned long)t.mY);
            ASSERT_NE(tile, nullptr);
            EXPECT_TRUE(tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 10) << t.mX << " " << t.mY;
            if (i > 0) {
                EXPECT_LE(distance(tiles[i - 1]), distance(t)) << i;
            }
        }
        EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(), [home](ZVCPSite t) { return BesideASeaOf(t, home); }));
        // Made again (as after a load) the list is the same.
        builds.CreateShoreTiles();
        EXPECT_EQ(builds.GetShoreTiles(), tiles);
        const int32_t side = ZVGetUnitClass(int32_t(mDock))->mTileSize;
        auto levelSquare = [&](ZVCPSite t) {
            bool level = true;
            for (int32_t x = t.mX; x < t.mX + side; ++x)
                for (int32_t y = t.mY; y < t.mY + side; ++y)
                    level = level &&
                            map->IsFlatOrOneStep((unsigned long)x, (unsigned long)y, kzvPlacementSlopeTolerance);
            return level;
        };
        // Where no shore tile starts a level square, every square holds a
        // tile of the sloping bank.
        if (!c.level) {
            for (const ZVCPSite t : tiles) EXPECT_FALSE(levelSquare(t)) << t.mX << " " << t.mY;
        }
        if (!c.site) {
            // Every square holds a tile the dock may not stand on.
            const ZVUnitClass& dock = *ZVGetUnitClass(int32_t(mDock));
            for (const ZVCPSite t : tiles) {
                bool closed = false;
                for (int32_t x = t.mX; x < t.mX + side; ++x)
                    for (int32_t y = t.mY; y < t.mY + side; ++y) {
                        const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
                        closed = closed || tile == nullptr ||
                                 !dock.CanTraverseTerrainType(nullptr, int32_t(tile->GetTerrainKind()));
                    }
                EXPECT_TRUE(closed) << t.mX << " " << t.mY;
            }
            EXPECT_FALSE(builds.FindBuildLocation(mDock, site)) << site.mX << " " << site.mY;
            ClearWorld();
            continue;
        }
        ASSERT_TRUE(builds.FindBuildLocation(mDock, site));
        EXPECT_NE(std::find(tiles.begin(), tiles.end(), site), tiles.end()) << site.mX << " " << site.mY;
        ClearWorld();
    }
}

// A dock asked of the build manager on the middle map of seed 107 is
// started on a shore tile at once and finished within five game minutes.
TEST_F(HeadlessComputerDock, ADockAskedForGoesUpOnTheShore)
{
    StartContinental(107, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Docks(), 0u);
    Builds().RequestBuilding(mDock, false, true);
    ASSERT_TRUE(Builds().IsClassQueued(mDock));
    constexpr uint32_t kHalfAMinute = 300, kFiveMinutes = 3000;
    RunUntil([&] { return Docks() > 0; }, kHalfAMinute);
    ASSERT_EQ(Docks(), 1u);
    const ZVComplexUnit* dock = Dock();
    ASSERT_NE(dock, nullptr);
    const std::vector<ZVCPSite>& tiles = Builds().GetShoreTiles();
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), ZVCPSite{dock->GetTileX(), dock->GetTileY()}), tiles.end())
        << dock->GetTileX() << " " << dock->GetTileY();
    EXPECT_EQ(dock->mConstructionComplete, 0);
    RunUntil([&] { return Dock() == nullptr || Dock()->mConstructionComplete != 0; }, kFiveMinutes);
    ASSERT_NE(Dock(), nullptr);
    EXPECT_NE(Dock()->mConstructionComplete, 0);
}

// A loaded game's shore tiles are those of the saved one: they are made
// again from the loaded map's analysis, not from the none there is while
// the players' records are repaired, so the loaded game's checksums are the
// unbroken one's from the first step on.
TEST_F(HeadlessComputerDock, ALoadedGameMakesTheSameShoreTilesAndGoesOnAsTheUnbrokenOne)
{
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    HeadlessDescriptors descriptors(mPath);
    StartContinental(107, 1);
    ASSERT_FALSE(HasFatalFailure());
    // The games are saved in a folder of the test's own.
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    Builds().CreateShoreTiles();
    RunUntil([] { return false; }, 20);
    const std::vector<ZVCPSite> tiles = Builds().GetShoreTiles();
    ASSERT_FALSE(tiles.empty());
    const uint32_t sum = Builds().GetChecksum();
    ASSERT_EQ(ZVSaveGame(UWideString("shores.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    constexpr uint32_t kSteps = 60;
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kSteps);
    End();
    // As in a fresh process, no analysis of the map is left over.
    gAIContinentManager.Clear();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("shores.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mSecond = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(3));
    ASSERT_NE(mSecond, nullptr);
    ASSERT_NE(mSecond->GetComputerPlayer(), nullptr);
    EXPECT_EQ(Builds().GetShoreTiles(), tiles);
    EXPECT_EQ(Builds().GetChecksum(), sum);
    const std::vector<uint32_t> resumed = RunUntil([] { return false; }, kSteps);
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    End();
}

// The sea bed of the Islands maps slopes off every shore, so no dock square
// beside an island is level: the dock's class leaves the slope out of its
// placement test, and on the smallest map of seed 207 at slider 7 a shore
// tile gives a site whose square is not level, and the dock asked for goes
// up there.
TEST_F(HeadlessComputerDock, ADockGoesUpOverTheSlopingSeaBedOffAnIsland)
{
    Start("Islands", 207, 0, 7);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mSecond->GetComputerPlayer()->IsWaterMapType());
    const ZVUnitClass* dockClass = ZVGetUnitClass(int32_t(mDock));
    ASSERT_NE(dockClass, nullptr);
    ASSERT_TRUE(dockClass->IgnoresSlope());
    ZVCPBuildManager& builds = Builds();
    builds.CreateShoreTiles();
    const std::vector<ZVCPSite> tiles = builds.GetShoreTiles();
    ASSERT_FALSE(tiles.empty());
    ZVCPSite site{-1, -1};
    ASSERT_TRUE(builds.FindBuildLocation(mDock, site));
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), site), tiles.end()) << site.mX << " " << site.mY;
    const RTSMap* map = gWorld.GetMap();
    ASSERT_NE(map, nullptr);
    bool level = true;
    for (int32_t x = site.mX; x < site.mX + dockClass->mTileSize; ++x)
        for (int32_t y = site.mY; y < site.mY + dockClass->mTileSize; ++y)
            level = level && map->IsFlatOrOneStep((unsigned long)x, (unsigned long)y, kzvPlacementSlopeTolerance);
    EXPECT_FALSE(level) << "the site's square is on the sloping bed";

    ASSERT_EQ(Docks(), 0u);
    builds.RequestBuilding(mDock, false, true);
    ASSERT_TRUE(builds.IsClassQueued(mDock));
    RunUntil([&] { return Docks() > 0; }, 300);
    ASSERT_EQ(Docks(), 1u);
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), ZVCPSite{Dock()->GetTileX(), Dock()->GetTileY()}), tiles.end());
}

namespace {

// The random map's game again, for what its standing buildings carry.
class HeadlessStartingRadars : public HeadlessComputerDock {};

} // namespace

// The buildings a random map stands up before the zones exist take the
// zones their classes give once the zones act: each watch tower its radar,
// as every unit of a loaded game does (before, only a loaded game's towers
// had one, and a save parted from the unbroken game at once).
TEST_F(HeadlessStartingRadars, EveryStandingUnitWithARadarRangeCarriesOneRadarFromTheStart)
{
    StartContinental(107, 1);
    ASSERT_FALSE(HasFatalFailure());
    int radars = 0;
    for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
        if (full == nullptr || full->mHitPoints < 1 || full->GetStats() == nullptr) continue;
        const auto carried = std::count_if(full->mZonesGeneratedBy.begin(), full->mZonesGeneratedBy.end(),
                                           [](const ZVZoneBase* z) { return z->GetZoneType() == kzvZoneRadarUnits; });
        EXPECT_EQ(carried, full->GetStats()->mRadarRange > 0.0f ? 1 : 0) << "unit " << full->GetID();
        radars += int(carried);
    }
    EXPECT_GT(radars, 0) << "the computer players' towns begin with watch towers";
}
