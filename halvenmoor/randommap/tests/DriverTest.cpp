// The random-map driver over the program folder: the sample scripts, the
// generator plug-in, the built tables and unit classes, and a game map.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

std::string GameFolder()
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    return dir != nullptr ? dir : "";
}

class DriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        const std::string folder = GameFolder() + "/";
        FSInitialize(UWideString(GameFolder().c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        ZVTakeStartupProblems();
        path_ = new FSPath();
        path_->AddDirectory(FSFileSpec(UWideString((folder + "data/").c_str())), true);
        ZVSetDataPath(path_);
        ZVRegisterDatabaseTables();
        gStartupManager.RunAllNodes();
        for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
        ZVLoadUnitClasses();
        UResourceFile strings(FSFileSpec(UWideString((folder + "Language.dll").c_str())));
        ASSERT_EQ(ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                          FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())),
                                          &strings),
                  0);
    }
    static void TearDownTestSuite()
    {
        ZVRandomMap::ClearMapTypes();
        ZVReleaseUnitClasses();
        gStartupManager.DeleteAllNodes();
        ZVSetDataPath(nullptr);
        ZVClearDatabase();
        ZVTakeStartupProblems();
        if (path_ != nullptr) path_->Dereference();
        path_ = nullptr;
    }

    // Nature and `count` players, all enemies of each other.
    void MakePlayers(uint32_t count)
    {
        owned_.clear();
        players_.clear();
        for (uint32_t i = 0; i <= count; ++i) {
            auto player = std::make_unique<ZVPlayer>("p", i);
            for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
            players_.push_back(player.get());
            owned_.push_back(std::move(player));
        }
    }
    ZVPlayer& P(uint32_t i) { return *owned_[i]; }

    // One whole map: its heights and tiles' kinds as a digest.
    static uint64_t Digest(ZVMap& map)
    {
        uint64_t digest = 1469598103934665603ull;
        auto mix = [&](uint32_t v) {
            for (int b = 0; b < 4; ++b) digest = (digest ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211ull;
        };
        const GETerrainMesh& mesh = *map.GetTerrainMesh();
        for (uint32_t y = 0; y < map.GetWidth(); ++y) {
            for (uint32_t x = 0; x < map.GetWidth(); ++x) {
                if (!mesh.GetIsValidPoint(x, y)) continue;
                float z = mesh.GetZ(x, y);
                uint32_t bits;
                std::memcpy(&bits, &z, sizeof bits);
                mix(bits);
                if (const RTSTile* tile = map.GetTileAt(x, y)) mix(tile->GetTerrainKind());
            }
        }
        return digest;
    }

    static FSPath* path_;
    std::vector<std::unique_ptr<ZVPlayer>> owned_;
    std::vector<RTSPlayer*> players_;
    ZVGameOptions options_;
};

FSPath* DriverTest::path_ = nullptr;

TEST_F(DriverTest, AMapTypeInAnyLetterCaseMakesAPlayableMapAlikeTwice)
{
    MakePlayers(4);
    uint64_t digests[2] = {};
    float cameras[2][3] = {};
    for (int run = 0; run < 2; ++run) {
        ZVMap map(76, 76, 5, ZVTerrainTable::GetDefaultTerrainIndex());
        ASSERT_EQ(ZVRandomMapDriver::Create(options_, players_, 2, UWideString("iSLANDS"), 1234, map, cameras[run]),
                  0);
        digests[run] = Digest(map);
        // The heights of the script reached the map.
        uint32_t raised = 0;
        for (uint32_t y = 0; y < map.GetWidth(); ++y)
            for (uint32_t x = 0; x < map.GetWidth(); ++x)
                if (const RTSTile* t = map.GetTileAt(x, y)) raised += t->GetElevation() != 0.0f ? 1 : 0;
        EXPECT_GT(raised, 100u);
        // Water and land were painted with more than the default ground.
        std::set<uint32_t> kinds;
        for (uint32_t y = 0; y < map.GetWidth(); ++y)
            for (uint32_t x = 0; x < map.GetWidth(); ++x)
                if (const RTSTile* t = map.GetTileAt(x, y)) kinds.insert(t->GetTerrainKind());
        EXPECT_GE(kinds.size(), 2u);
        // The camera shows the local player's start, on the ground.
        const RTSTile* tile = map.GetTileAt(static_cast<unsigned long>(cameras[run][0] + 0.5f),
                                            static_cast<unsigned long>(cameras[run][1] + 0.5f));
        ASSERT_NE(tile, nullptr);
        EXPECT_GE(tile->GetElevation(), 0.0f);
    }
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_EQ(cameras[0][0], cameras[1][0]);
    EXPECT_EQ(cameras[0][1], cameras[1][1]);
}

// The continental script's rivers reach the map with shallows painted as
// shallow water, and the map's flags tell of its ramps and shallows.
TEST_F(DriverTest, RiversWithShallowsAndRampsReachTheMap)
{
    MakePlayers(4);
    for (uint32_t width : {76u, 106u}) {
        SCOPED_TRACE(width);
        ZVMap map(width, width, 5, ZVTerrainTable::GetDefaultTerrainIndex());
        float camera[3] = {};
        ASSERT_EQ(ZVRandomMapDriver::Create(options_, players_, 1, UWideString("Continental"), 4321 + width, map, camera), 0);
        EXPECT_EQ(map.GetMapFlags(), 3u | 4u);
        uint32_t shallow = 0, water = 0;
        for (uint32_t y = 0; y < map.GetWidth(); ++y)
            for (uint32_t x = 0; x < map.GetWidth(); ++x)
                if (const RTSTile* t = map.GetTileAt(x, y)) {
                    shallow += t->GetTerrainKind() == 10 ? 1 : 0;
                    water += t->GetElevation() < 0.0f ? 1 : 0;
                }
        EXPECT_GT(shallow, 0u);
        EXPECT_GT(water, width); // at least a river's length of water
    }
}

TEST_F(DriverTest, AnAttemptPreparesTeamsFromTheFirstPlayersStances)
{
    MakePlayers(4);
    P(1).SetDiplomaticStance(3, 0);
    P(3).SetDiplomaticStance(1, 1);  // only player 1's stances decide
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(ZVRandomMap::GetPluginFolder(), 0x726D6170, module), 0);
    ASSERT_NE(module, nullptr);
    ZVRandomMapDriver::Generator generator;
    ASSERT_TRUE(generator.From(*module));
    {
        ZVMap map(76, 76, 5, ZVTerrainTable::GetDefaultTerrainIndex());
        ZVRandomMapDriver driver(generator, options_, players_);
        ASSERT_EQ(driver.Prepare(0, map, 7), 0);
        std::vector<std::vector<uint32_t>> teams;
        for (const ZVRMTeam& team : driver.GetAttributes().mTeams) teams.push_back(team.mMembers);
        // {1, 3}, {2}, {4}; the script keeps two land clumps, so {4} joins {2}.
        EXPECT_EQ(teams, (std::vector<std::vector<uint32_t>>{{1, 3}, {2, 4}}));
        EXPECT_EQ(driver.RunGenerators(), 0);
        EXPECT_TRUE(driver.IsPlayable());
    }
    module->Unload();

    // Without a generator the script cannot apply: nothing is made and the
    // attempt is not playable.
    ZVMap map(48, 48, 5, ZVTerrainTable::GetDefaultTerrainIndex());
    ZVRandomMapDriver driver(ZVRandomMapDriver::Generator{}, options_, players_);
    EXPECT_NE(driver.Prepare(0, map, 7), 0);
    EXPECT_EQ(driver.RunGenerators(), 9);
    EXPECT_FALSE(driver.IsPlayable());
}

TEST_F(DriverTest, AnUnknownTypeIsAnErrorAndMakesNoAttempt)
{
    MakePlayers(2);
    ZVMap map(48, 48, 3, ZVTerrainTable::GetDefaultTerrainIndex());
    const uint64_t before = Digest(map);
    float camera[3] = {};
    EXPECT_EQ(ZVRandomMapDriver::Create(options_, players_, 1, UWideString("Atlantis"), 1, map, camera), 3);
    EXPECT_EQ(Digest(map), before);
}

TEST(DriverCells, RecordedTerrainsKeepOnlyDecoratedGround)
{
    // Terrain 0 grows decorations (classes 5 to 7), terrain 1 none.
    std::vector<ZVTableRecord> terrains;
    for (int32_t i = 0; i < 2; ++i) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.SetText(0, 100, i == 0 ? "Meadow" : "Sand");
        record.SetInt(204, i + 1);
        if (i == 0) {
            record.SetInt(240, 5);
            record.SetInt(252, 7);
        }
        terrains.push_back(record);
    }
    ZVGetTable(12)->Assign(terrains);
    const int32_t decorated = 0, bare = 1;
    ZVGameOptions options;
    ZVRandomMapDriver driver(ZVRandomMapDriver::Generator{}, options, {});
    driver.GetTerrainGrid().Resize(4, 4, -1);
    driver.RecordTerrainType(1, 1, decorated);
    driver.RecordTerrainType(1, 1, bare);
    EXPECT_EQ(driver.GetTerrainGrid()(1, 1), -1);
    driver.RecordTerrainType(2, 2, bare);
    driver.RecordTerrainType(2, 2, decorated);
    EXPECT_EQ(driver.GetTerrainGrid()(2, 2), decorated);
    driver.RecordTerrainType(3, 3, bare);  // the first record keeps its terrain
    EXPECT_EQ(driver.GetTerrainGrid()(3, 3), bare);
    driver.RecordTerrainType(9, 9, bare);  // outside the grid: nothing
    ZVClearAllTables();
}

TEST(DriverCells, HeightBands)
{
    struct Case {
        float h;
        int32_t band;
    };
    for (const Case& c : {Case{2.5f, 12}, Case{-1.0f, 9}, Case{0.0f, 10}, Case{-10.0f, 0}, Case{-11.5f, 2},
                          Case{20.0f, 30}, Case{45.0f, 30}}) {
        EXPECT_EQ(ZVRandomMapDriver::GetHeightBand(c.h), c.band) << c.h;
    }
}

TEST(DriverCells, AreaCellsDecode)
{
    struct Case {
        uint32_t cell, number;
        bool wall;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, false}, Case{100, 99, false}, Case{1023, 1022, false},
                          Case{1024, 0, true}, Case{1030, 6, true}}) {
        bool wall = false;
        EXPECT_EQ(ZVRandomMapDriver::DecodeAreaCell(c.cell, wall), c.number) << c.cell;
        EXPECT_EQ(wall, c.wall) << c.cell;
    }
}

// A generator that writes what neither a script nor a sound generator would:
// indices past every table, points off the map, non-finite numbers, spans
// and loop counts beyond any map and, in its second form, grids of other
// sizes than the driver made.
bool gResizeGrids = false;

long HostileValues(ZVRMAttributes* r, const UWideString&)
{
    r->mMinIntElevation = -10;
    r->mMaxIntElevation = 10;
    r->mElevationScale = 1.0f;
    r->mPercentLand = 1.0f;
    r->mMaxLoopCount = INT32_MAX;
    r->mMaxTreeLoopCount = INT32_MAX;
    r->mCliffTerrain = 1 << 30;
    r->mDefaultTerrain = 1 << 30;
    r->mRoadTerrain = 1 << 30;
    r->mBeachTerrain = 99999;
    r->mBeachTransitionTerrain = -7;
    r->mShallowTerrain = 1 << 29;
    r->mPaintAboveCliffsTerrain = 77777;
    r->mPaintBelowCliffsTerrain = -2;
    r->mPaintBeaches = r->mPaintAboveCliffs = r->mPaintBelowCliffs = true;
    r->mBeachWidth[0] = 1e30f;
    r->mBeachWidth[1] = NAN;
    r->mBeachTransitionWidth[0] = INFINITY;
    r->mBeachTransitionWidth[1] = 3.0f;
    r->mPaintAboveCliffsWidth[0] = NAN;
    r->mPaintAboveCliffsWidth[1] = 1e9f;
    r->mPaintBelowCliffsWidth[0] = -5.0f;
    r->mPaintBelowCliffsWidth[1] = 1e9f;
    for (uint32_t k = 0; k < kRMResourceKinds; ++k) r->mResourceTerrainTexture[k] = k % 2 != 0 ? -5 : 1 << 30;
    r->mUpdateLandWaterSearchRange = 1 << 30;
    r->mMaxRampsPerPlayer = 1;
    r->mGenerateShallows = true;
    r->mMaxShallowConnectionsPerPlayer = 2;
    r->mFilterHeightMap = true;
    r->mTerrainChaos = NAN;
    r->mHeightMapSmoothness = NAN;
    r->mClimateType = -5;
    const int32_t lastData = static_cast<int32_t>(r->mUnitData.size());
    r->mInitialUnits = {
        {NAN, 1e30f, 0.0f, -1},
        {0.0f, 2.0f, 2.0f, INT32_MAX},
        {0.0f, 3.0f, 0.0f, lastData},
        {0.0f, 1e30f, NAN, 0, 0, false, true},
        {0.0f, NAN, 1e9f, 0, 0, false, false, true},
        {INFINITY, 2.0f, 0.0f, 0},
    };
    r->mWalls = {{0, 0, 1 << 30, 1 << 30, 0}, {-(1 << 30), 0, 1 << 30, 0, -5}, {0, 0, 3, 0, INT32_MAX}};
    ZVRMTerrain terrain;
    for (int32_t& t : terrain.mTerrainAtElevation) t = 1 << 30;
    r->mTerrains.push_back(terrain);
    r->mTerrainRegions = {{NAN, NAN, -1}, {0.0f, 1.0f, 999}, {-1e30f, 1e30f, 0}};
    ZVRMForest forest;
    forest.mUnits = {1u << 30, 0xFFFFFFFFu};
    forest.mValue2 = 1 << 30;
    r->mForests = {forest, ZVRMForest{}};
    r->mRandomResourceUnits = {1u << 31};
    return 0;
}

long HostilePlayers(ZVRMAttributes* r)
{
    // Sound starts along the middle row, then a start of no player and one
    // whose position is not a number.
    const int32_t c = static_cast<int32_t>(r->mGridSize / 2);
    r->mPlayers.clear();
    for (uint32_t i = 0; i < r->mPlayerCount + 2; ++i) {
        ZVRMPlayer p;
        p.mStartTileX = c - 12 + 8 * static_cast<int32_t>(i);
        p.mStartTileY = c;
        p.mStartX = static_cast<float>(p.mStartTileX);
        p.mStartY = static_cast<float>(p.mStartTileY);
        p.mPlayerIndex = i < r->mPlayerCount ? i + 1 : 99;
        if (i == r->mPlayerCount + 1) {
            p.mPlayerIndex = 2;
            p.mStartX = NAN;
        }
        r->mPlayers.push_back(p);
    }
    r->mTeams.push_back({{0, 99, 0xFFFFFFFFu}, {}});
    return 0;
}

long HostileLand(ZVRMAttributes* r)
{
    const uint32_t first = r->mHeightMap.GetFirstDimension(), second = r->mHeightMap.GetSecondDimension();
    for (uint32_t x = 0; x < first; ++x)
        for (uint32_t y = 0; y < second && x < r->mAreaMap.GetFirstDimension(); ++y) {
            r->mHeightMap(x, y) = 0.6f;
            if (y < r->mAreaMap.GetSecondDimension()) r->mAreaMap(x, y) = (x + y) % 5 == 0 ? 0 : 5000;
        }
    const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
    for (uint32_t i = 0; i < 5 && i < first && i < second; ++i) r->mHeightMap(i + 3 < first ? i + 3 : i, i) = odd[i];
    if (!r->mAreaMap.IsEmpty()) r->mAreaMap(0, 0) = 0xFFFFFFFFu;
    return 0;
}

long HostileGrids(ZVRMAttributes* r)
{
    if (!gResizeGrids) return 0;
    const uint32_t n = r->mGridSize + 1;
    r->mHeightMap.Resize(n + 7, 2, 0.6f);
    r->mAreaMap.Resize(3, n + 50, 5000);
    r->mPointFlags.Resize(1, 1, 0);
    r->mOccupiedMap.Resize(0, 0, 0);
    r->mValidMap.Resize(n, n, 1);
    return 0;
}

long HostileShallows(ZVRMAttributes* r)
{
    const int32_t c = static_cast<int32_t>(r->mGridSize / 2);
    r->mShallowPoints = {{-1, -1}, {INT32_MAX, 3}, {c, c}};
    return 0;
}

long HostileResources(ZVRMAttributes* r)
{
    const float c = static_cast<float>(r->mGridSize / 2);
    r->mResources = {{c, c + 8, 0, 0},          {NAN, 5, 1, 0},        {1e30f, 1e30f, 3, 0},
                     {-1e9f, 4, 5, 0},          {c + 8, c + 4, 99, 0}, {c - 8, c + 4, 7, 0},
                     {c, c - 8, 2, 12345},      {c + 5, c + 5, 2, 500}, {c - 5, c - 5, 4, 0},
                     {c - 6, c + 6, 6, 0},      {c + 6, c - 6, 2, 1},  {c - 3, c + 9, 1, 0}};
    return 0;
}

long HostileNothing(ZVRMAttributes*) { return 0; }

ZVRandomMapDriver::Generator HostileGenerator()
{
    ZVRandomMapDriver::Generator g;
    g.mSetRandomMapValues = HostileValues;
    g.mGeneratePlayerPositions = HostilePlayers;
    g.mGenerateNeutralPositions = HostileNothing;
    g.mCreatePlayerLandWaterMap = HostileLand;
    g.mCreateNeutralLandWaterMap = HostileNothing;
    g.mCreateFlatMap = HostileGrids;
    g.mCreateHeightMap = HostileNothing;
    g.mFilterHeightMap = HostileNothing;
    g.mGenerateRiverLandFill = HostileNothing;
    g.mGenerateShallows = HostileShallows;
    g.mGenerateRamps = HostileNothing;
    g.mGenerateResources = HostileResources;
    g.mCreateTrees = HostileNothing;
    return g;
}

struct MadeUnit {
    RTSPlayer* player;
    int32_t classId;
    float x, y;
};
std::vector<MadeUnit> gMadeUnits;

ZVUnit* RecordUnit(RTSPlayer* player, ZVUnitClass& c, float x, float y, float)
{
    gMadeUnits.push_back({player, c.mId, x, y});
    return nullptr;
}

TEST_F(DriverTest, AHostileGeneratorMakesNoUnitOffTheMapOrOutsideTheTables)
{
    MakePlayers(2);
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ZVGetRandomMapUnitServices().mCreateUnit = RecordUnit;
    for (bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "resized grids" : "indices and numbers");
        gResizeGrids = resize;
        gMadeUnits.clear();
        ZVMap map(48, 48, 3, ZVTerrainTable::GetDefaultTerrainIndex());
        ZVRandomMapDriver driver(HostileGenerator(), options_, players_);
        float camera[3] = {};
        driver.Generate(1, 0, 7, map, camera);
        for (float v : camera) EXPECT_TRUE(std::isfinite(v));
        for (const MadeUnit& made : gMadeUnits) {
            EXPECT_NE(ZVGetUnitClass(made.classId), nullptr) << made.classId;
            ASSERT_TRUE(std::isfinite(made.x) && std::isfinite(made.y)) << made.classId;
            EXPECT_NE(map.GetTileAt(static_cast<unsigned long>(std::lround(std::fabs(made.x))),
                                    static_cast<unsigned long>(std::lround(std::fabs(made.y)))),
                      nullptr)
                << made.x << ", " << made.y;
            EXPECT_GE(made.x, 0.0f);
            EXPECT_GE(made.y, 0.0f);
            EXPECT_NE(std::find(players_.begin(), players_.end(), made.player), players_.end());
        }
        // The sound entries among the rest were still placed.
        if (!resize) {
            EXPECT_FALSE(gMadeUnits.empty());
        }
    }
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
}

// A unit the driver placed: owner, class, tile and the bits of its position
// and angle.
struct PlacedUnit {
    RTSPlayer* player;
    int32_t classId;
    uint32_t tileX, tileY, x, y, angle;
    bool operator==(const PlacedUnit&) const = default;
};
std::vector<PlacedUnit> gPlacedUnits;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

ZVUnit* RecordPlacedUnit(RTSPlayer* player, ZVUnitClass& c, float x, float y, float angle)
{
    gPlacedUnits.push_back({player, c.mId, static_cast<uint32_t>(std::lround(std::fabs(x))),
                            static_cast<uint32_t>(std::lround(std::fabs(y))), Bits(x), Bits(y), Bits(angle)});
    return nullptr;
}

// The map plug-in's generator, the start units it places recorded instead
// of made, and every civilisation building each class itself.
void OpenRecordingGenerator(PIMModule*& module, ZVRandomMapDriver::Generator& generator)
{
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ZVGetRandomMapUnitServices().mCreateUnit = RecordPlacedUnit;
    ZVGetRandomMapUnitServices().mSubstitute = [](RTSPlayer*, int32_t classId) { return classId; };
    ASSERT_EQ(PIMModule::GetFirstModule(ZVRandomMap::GetPluginFolder(), 0x726D6170, module), 0);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(generator.From(*module));
}

std::vector<char> SavedMap(ZVMap& map)
{
    FSMemoryFile file;
    EXPECT_EQ(map.Save(2, 8, file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<char>(file.GetData(), file.GetData() + length);
}

// The sample scripts at every map size, with one to sixteen players alone
// or in teams: a playable map within the attempts; the same seed twice
// gives byte-identical map saves and the same units in the same places.
TEST_F(DriverTest, TheSampleScriptsGivePlayableMapsAlikeFromOneSeed)
{
    struct Case {
        const char* script;
        uint32_t tiles, players;
        std::vector<std::pair<uint32_t, uint32_t>> allies; // pairs of allied players
    };
    const Case cases[] = {
        {"Continental", 48, 1, {}},  {"Continental", 58, 16, {}}, {"Continental", 76, 4, {{1, 3}, {2, 4}}},
        {"Continental", 106, 7, {}}, {"Continental", 160, 2, {}}, {"Islands", 48, 16, {}},
        {"Islands", 58, 3, {}},      {"Islands", 76, 8, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
        {"Islands", 106, 5, {}},     {"Islands", 160, 12, {}},    {"Plains", 48, 2, {}},
        {"Plains", 76, 6, {{1, 2}, {3, 4}}}, {"Plains", 106, 10, {}},
    };
    PIMModule* module = nullptr;
    ZVRandomMapDriver::Generator generator;
    ASSERT_NO_FATAL_FAILURE(OpenRecordingGenerator(module, generator));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.tiles) + " " + std::to_string(c.players));
        MakePlayers(c.players);
        for (const auto& [a, b] : c.allies) {
            P(a).SetDiplomaticStance(b, 0);
            P(b).SetDiplomaticStance(a, 0);
        }
        size_t type = 0;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(c.script), type), 0);
        std::vector<char> saves[2];
        std::vector<PlacedUnit> units[2];
        for (int run = 0; run < 2; ++run) {
            gPlacedUnits.clear();
            ZVMap map(c.tiles, c.tiles, 5, ZVTerrainTable::GetDefaultTerrainIndex());
            float camera[3] = {};
            const uint32_t attempts = ZVRandomMapDriver::Attempt(generator, options_, players_, 1, type,
                                                                 900 + c.tiles + c.players, map, camera);
            EXPECT_LE(attempts, 10u); // the last attempt was playable
            saves[run] = SavedMap(map);
            units[run] = gPlacedUnits;
        }
        EXPECT_FALSE(saves[0].empty());
        EXPECT_TRUE(saves[0] == saves[1]);
        EXPECT_EQ(units[0].size(), units[1].size());
        EXPECT_TRUE(units[0] == units[1]);
        // Every player got start units.
        std::set<RTSPlayer*> owners;
        for (const PlacedUnit& u : units[0]) owners.insert(u.player);
        for (uint32_t p = 1; p <= c.players; ++p) EXPECT_EQ(owners.count(players_[p]), 1u) << p;
    }
    module->Unload();
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
}

// An observer's start stays empty: the map places no start unit and no
// wall for it (it only watches), and every other player gets its own.
TEST_F(DriverTest, AnObserverGetsNoStartUnits)
{
    PIMModule* module = nullptr;
    ZVRandomMapDriver::Generator generator;
    ASSERT_NO_FATAL_FAILURE(OpenRecordingGenerator(module, generator));
    for (const char* script : {"Continental", "Islands", "Plains"}) {
        SCOPED_TRACE(script);
        MakePlayers(3);
        P(1).SetIsObserver(true);
        size_t type = 0;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(script), type), 0);
        gPlacedUnits.clear();
        ZVMap map(48, 48, 5, ZVTerrainTable::GetDefaultTerrainIndex());
        float camera[3] = {};
        EXPECT_LE(ZVRandomMapDriver::Attempt(generator, options_, players_, 1, type, 4242, map, camera), 10u);
        std::set<RTSPlayer*> owners;
        for (const PlacedUnit& u : gPlacedUnits) owners.insert(u.player);
        EXPECT_EQ(owners.count(players_[1]), 0u);
        EXPECT_EQ(owners.count(players_[2]), 1u);
        EXPECT_EQ(owners.count(players_[3]), 1u);
    }
    module->Unload();
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
}

// The players who take a start: the neutral player and everyone but the
// observers, in their order; the local player's index follows its player,
// and an observer (or no player) as local player gives 0.
TEST_F(DriverTest, ObserversTakeNoStartAndTheLocalPlayerFollowsItsPlayer)
{
    struct Case {
        std::vector<uint32_t> observers;
        uint32_t local;
        std::vector<uint32_t> taking; // indices of players_
        uint32_t localAfter;
    };
    const Case cases[] = {
        {{}, 3, {0, 1, 2, 3, 4}, 3},       {{2}, 3, {0, 1, 3, 4}, 2}, {{2}, 1, {0, 1, 3, 4}, 1},
        {{2}, 2, {0, 1, 3, 4}, 0},         {{1, 4}, 3, {0, 2, 3}, 2}, {{1, 2, 3, 4}, 2, {0}, 0},
        {{}, 0, {0, 1, 2, 3, 4}, 0},       {{3}, 9, {0, 1, 2, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.observers) + " local " + std::to_string(c.local));
        MakePlayers(4);
        for (uint32_t o : c.observers) P(o).SetIsObserver(true);
        uint32_t local = c.local;
        const std::vector<RTSPlayer*> taking = ZVRandomMapDriver::PlayersTakingAStart(players_, local);
        std::vector<RTSPlayer*> expected;
        for (uint32_t i : c.taking) expected.push_back(players_[i]);
        EXPECT_EQ(taking, expected);
        EXPECT_EQ(local, c.localAfter);
    }
}

// A game with an observer gets the map its players alone would get: the
// same heights and tiles, the same start units in the same places, and the
// local player's camera over its own start; an observer's camera starts
// over the middle of the map. Eight players and an observer (nine slots)
// fit on the smallest map as eight players do.
TEST_F(DriverTest, AnObserverLeavesTheMapAsItsPlayersAloneWouldHaveIt)
{
    struct Case {
        const char* script;
        uint32_t tiles, players, observer, local;
    };
    const Case cases[] = {
        {"Continental", 48, 3, 2, 3}, {"Islands", 58, 3, 1, 1}, {"Plains", 48, 4, 4, 2},
        {"Continental", 48, 9, 1, 5}, {"Islands", 76, 9, 9, 9},
    };
    PIMModule* module = nullptr;
    ZVRandomMapDriver::Generator generator;
    ASSERT_NO_FATAL_FAILURE(OpenRecordingGenerator(module, generator));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.tiles) + " players " + std::to_string(c.players) +
                     " observer " + std::to_string(c.observer));
        MakePlayers(c.players);
        P(c.observer).SetIsObserver(true);
        std::vector<RTSPlayer*> alone;
        for (uint32_t i = 0; i <= c.players; ++i)
            if (i != c.observer) alone.push_back(players_[i]);
        size_t type = 0;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(c.script), type), 0);
        struct Made {
            std::vector<char> save;
            std::vector<PlacedUnit> units;
            float camera[3] = {};
            float half = 0.0f; // half the map's width
        };
        const uint32_t seed = 700 + c.tiles + c.players;
        auto make = [&](const std::vector<RTSPlayer*>& players, uint32_t local) {
            Made made;
            gPlacedUnits.clear();
            ZVMap map(c.tiles, c.tiles, c.players + 1, ZVTerrainTable::GetDefaultTerrainIndex());
            EXPECT_LE(ZVRandomMapDriver::Attempt(generator, options_, players, local, type, seed, map, made.camera),
                      10u);
            made.save = SavedMap(map);
            made.units = gPlacedUnits;
            made.half = static_cast<float>(map.GetWidth()) * 0.5f;
            return made;
        };
        const uint32_t localAlone = c.local < c.observer ? c.local : c.local - 1;
        const Made withObserver = make(players_, c.local);
        const Made playersAlone = make(alone, c.local == c.observer ? 0 : localAlone);
        EXPECT_FALSE(withObserver.save.empty());
        EXPECT_TRUE(withObserver.save == playersAlone.save);
        EXPECT_TRUE(withObserver.units == playersAlone.units);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(withObserver.camera[k], playersAlone.camera[k]) << k;
        std::set<RTSPlayer*> owners;
        for (const PlacedUnit& u : withObserver.units) owners.insert(u.player);
        EXPECT_EQ(owners.count(players_[c.observer]), 0u);
        for (RTSPlayer* player : alone)
            if (player != players_[0]) {
                EXPECT_EQ(owners.count(player), 1u);
            }
        if (c.local == c.observer) {
            EXPECT_EQ(withObserver.camera[0], withObserver.half);
            EXPECT_EQ(withObserver.camera[1], withObserver.half);
        }
    }
    module->Unload();
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
}

// The driver's height and area passes over a prepared 48-tile map whose
// record the test then sets point by point.
TEST_F(DriverTest, AreaGrowthHeightsAndStrayCliffsOverAPreparedMap)
{
    MakePlayers(2);
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(ZVRandomMap::GetPluginFolder(), 0x726D6170, module), 0);
    ASSERT_NE(module, nullptr);
    ZVRandomMapDriver::Generator generator;
    ASSERT_TRUE(generator.From(*module));
    size_t type = 0;
    ASSERT_EQ(ZVRandomMap::FindMapType(UWideString("Continental"), type), 0);
    {
        ZVMap map(48, 48, 5, ZVTerrainTable::GetDefaultTerrainIndex());
        ZVRandomMapDriver driver(generator, options_, players_);
        ASSERT_EQ(driver.Prepare(type, map, 7), 0);
        ZVRMAttributes& r = driver.GetAttributes();
        GETerrainMesh& mesh = *map.GetTerrainMesh();
        // Dry land at elevation 0 everywhere; points are taken around the
        // middle of the mesh (c, c).
        const uint32_t side = r.mHeightMap.GetFirstDimension();
        for (uint32_t x = 0; x < side; ++x)
            for (uint32_t y = 0; y < side; ++y)
                if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, 0.0f);
        const uint32_t c = static_cast<uint32_t>(r.mPlayerDisk.mCenterX);
        ASSERT_TRUE(mesh.GetIsValidTile(c, c));
        auto clearAreas = [&] {
            for (uint32_t x = 0; x < r.mAreaMap.GetFirstDimension(); ++x)
                for (uint32_t y = 0; y < r.mAreaMap.GetSecondDimension(); ++y) r.mAreaMap(x, y) = 0;
        };

        // The search square of range 3 around (c, c) is [c - 3, c + 2] on
        // both axes; the last number met in scan order is taken.
        struct Find {
            uint32_t x, y, number;
        };
        for (const Find& f : {Find{c - 3, c, 5}, Find{c + 2, c, 5}, Find{c + 3, c, 1000}, Find{c, c - 3, 5},
                              Find{c, c + 3, 1000}, Find{c - 4, c - 4, 1000}}) {
            clearAreas();
            r.mAreaMap(f.x, f.y) = 6;
            uint32_t number = 0, cell = 0;
            bool mixed = true;
            driver.FindNeighbourArea(int32_t(c), int32_t(c), 3, number, cell, mixed);
            EXPECT_EQ(number, f.number) << f.x << ", " << f.y;
            EXPECT_EQ(cell, f.number == 1000 ? 0u : 6u);
            EXPECT_FALSE(mixed);
        }
        clearAreas();
        r.mAreaMap(c - 3, c) = 6;
        r.mAreaMap(c + 2, c + 1) = 8;
        uint32_t number = 0, cell = 0;
        bool mixed = false;
        driver.FindNeighbourArea(int32_t(c), int32_t(c), 3, number, cell, mixed);
        EXPECT_EQ(number, 7u);
        EXPECT_EQ(cell, 8u);
        EXPECT_TRUE(mixed);

        // Growth: land takes the area beside it, water loses its area.
        clearAreas();
        for (uint32_t x = 0; x < r.mHeightMap.GetFirstDimension(); ++x)
            for (uint32_t y = 0; y < r.mHeightMap.GetSecondDimension(); ++y) r.mHeightMap(x, y) = 0.5f;
        r.mLandElevationThreshold = 0.4f;
        r.mAreaMap(c, c) = 6;
        r.mAreaMap(c + 8, c + 8) = 6;
        r.mHeightMap(c + 8, c + 8) = 0.3f;
        EXPECT_GT(driver.GrowAreas(3), 0u);
        EXPECT_EQ(r.mAreaMap(c - 1, c), 6u);
        EXPECT_EQ(r.mAreaMap(c, c - 2), 6u);
        EXPECT_EQ(r.mAreaMap(c + 8, c + 8), 0u);

        // Heights into the mesh: above the initial elevation they are scaled.
        r.mMinIntElevation = -10;
        r.mMaxIntElevation = 20;
        r.mInitialElevation = 2.0f;
        r.mElevationScale = 0.5f;
        const float unit = map.GetHeightUnit();
        struct Height {
            uint32_t x, y;
            float h, z;
        };
        const Height heights[] = {{c - 4, c, 22.0f / 30.0f, 7.0f}, {c - 3, c, 11.0f / 30.0f, 1.0f},
                                  {c - 2, c, 2.0f, 11.0f}, {c - 1, c, 0.0f, -10.0f}};
        for (const Height& h : heights) r.mHeightMap(h.x, h.y) = h.h;
        driver.ApplyHeightMap();
        for (const Height& h : heights) {
            EXPECT_NEAR(mesh.GetZ(h.x, h.y), h.z * unit, 1.0e-3f * unit) << h.x;
            ASSERT_NE(map.GetTileAt(h.x, h.y), nullptr);
            EXPECT_NEAR(map.GetTileAt(h.x, h.y)->GetElevation(), h.z * unit, 1.0e-3f * unit) << h.x;
        }

        // A low cliff tile with two cliff neighbours loses its cliff; with
        // three it keeps it; a high one keeps it.
        auto cliff = [&](uint32_t x, uint32_t y, float elevation) {
            RTSTile* tile = map.GetTileAt(x, y);
            tile->SetTerrainKind(9, int32_t(x), int32_t(y), &map);
            tile->SetElevation(elevation);
        };
        for (uint32_t x = 0; x < side; ++x)
            for (uint32_t y = 0; y < side; ++y)
                if (RTSTile* t = map.GetTileAt(x, y)) {
                    t->SetTerrainKind(0, int32_t(x), int32_t(y), &map);
                    t->SetElevation(1.0f);
                }
        cliff(c - 6, c, 0.4f);
        cliff(c - 7, c, 1.0f);
        cliff(c - 5, c, 1.0f);
        cliff(c + 6, c, 0.4f);
        cliff(c + 5, c, 1.0f);
        cliff(c + 7, c, 1.0f);
        cliff(c + 6, c + 1, 1.0f);
        cliff(c, c + 6, 0.6f);
        ASSERT_EQ(map.GetTileAt(c - 6, c)->GetTerrainKind(), 9u);
        driver.RemoveStrayCliffs();
        EXPECT_NE(map.GetTileAt(c - 6, c)->GetTerrainKind(), 9u);
        EXPECT_EQ(r.mPointFlags(c - 6, c), 4u);
        EXPECT_EQ(map.GetTileAt(c + 6, c)->GetTerrainKind(), 9u);
        EXPECT_EQ(map.GetTileAt(c, c + 6)->GetTerrainKind(), 9u);
    }
    module->Unload();
}

// A sound generator whose script values come from the test: flat land
// everywhere and two starts along the middle row.
struct FlagValues {
    uint32_t characteristics;
    int32_t ramps;
    bool shallows;
};
FlagValues gFlagValues;

long FlagScript(ZVRMAttributes* r, const UWideString&)
{
    r->mMinIntElevation = -10;
    r->mMaxIntElevation = 10;
    r->mElevationScale = 1.0f;
    r->mMapCharacteristics = gFlagValues.characteristics;
    r->mMaxRampsPerPlayer = gFlagValues.ramps;
    r->mGenerateShallows = gFlagValues.shallows;
    r->mMaxShallowConnectionsPerPlayer = gFlagValues.shallows ? 1 : 0;
    return 0;
}

long FlagPlayers(ZVRMAttributes* r)
{
    const int32_t c = static_cast<int32_t>(r->mPlayerDisk.mCenterX);
    r->mPlayers.clear();
    for (uint32_t i = 0; i < r->mPlayerCount; ++i) {
        ZVRMPlayer p;
        p.mStartTileX = c - 6 + 12 * static_cast<int32_t>(i);
        p.mStartTileY = c;
        p.mStartX = static_cast<float>(p.mStartTileX);
        p.mStartY = static_cast<float>(p.mStartTileY);
        p.mPlayerIndex = i + 1;
        r->mPlayers.push_back(p);
    }
    return 0;
}

long FlagLand(ZVRMAttributes* r)
{
    for (uint32_t x = 0; x < r->mHeightMap.GetFirstDimension(); ++x)
        for (uint32_t y = 0; y < r->mHeightMap.GetSecondDimension(); ++y) r->mHeightMap(x, y) = 0.6f;
    return 0;
}

// The map's flags: the script's characteristics, 3 with ramps, 4 with
// shallows, and the island flag turned over for the type of string 22012.
TEST_F(DriverTest, MapFlagsTellOfRampsShallowsAndTheTurnedIslandFlag)
{
    MakePlayers(2);
    ZVRandomMapDriver::Generator g;
    g.mSetRandomMapValues = FlagScript;
    g.mGeneratePlayerPositions = FlagPlayers;
    g.mCreatePlayerLandWaterMap = FlagLand;
    for (auto* entry : {&g.mGenerateNeutralPositions, &g.mCreateNeutralLandWaterMap, &g.mCreateFlatMap,
                        &g.mCreateHeightMap, &g.mFilterHeightMap, &g.mGenerateRiverLandFill, &g.mGenerateShallows,
                        &g.mGenerateRamps, &g.mGenerateResources, &g.mCreateTrees})
        *entry = HostileNothing;
    std::vector<ZVRandomMapType> kept;
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) {
        ZVRandomMapType type;
        ZVRandomMap::GetMapType(i, type);
        kept.push_back(type);
    }
    ZVRandomMap::SetMapTypes({ZVRandomMapType(UWideString("Turned"), 22012), ZVRandomMapType(UWideString("Plain"), 27101)});
    struct Row {
        size_t type;
        FlagValues values;
        uint32_t flags;
    };
    const Row rows[] = {
        {0, {1, 0, false}, 0}, {0, {1, 2, false}, 2}, {0, {0, 2, false}, 2}, {0, {0, 0, false}, 1},
        {1, {0, 2, false}, 3}, {1, {0, 0, true}, 4},  {1, {1, 0, false}, 1}, {1, {2, 1, true}, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.values.characteristics) + " " +
                     std::to_string(row.values.ramps) + " " + std::to_string(row.values.shallows));
        gFlagValues = row.values;
        ZVMap map(48, 48, 3, ZVTerrainTable::GetDefaultTerrainIndex());
        ZVRandomMapDriver driver(g, options_, players_);
        ASSERT_EQ(driver.Prepare(row.type, map, 5), 0);
        ASSERT_EQ(driver.RunGenerators(), 0);
        EXPECT_EQ(map.GetMapFlags(), row.flags);
    }
    ZVRandomMap::SetMapTypes(kept);
}

// Every player count at every map size in turn, for both sample scripts:
// an attempt within the first ten is playable. (Every pair of size and
// player count is run by the generator's own matrix.)
TEST_F(DriverTest, EveryPlayerCountAtEverySizeInTurnIsPlayableWithinTheAttempts)
{
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ZVGetRandomMapUnitServices().mCreateUnit = RecordPlacedUnit;
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(ZVRandomMap::GetPluginFolder(), 0x726D6170, module), 0);
    ASSERT_NE(module, nullptr);
    ZVRandomMapDriver::Generator generator;
    ASSERT_TRUE(generator.From(*module));
    const uint32_t sizes[] = {48, 58, 76, 106, 160};
    for (uint32_t script = 0; script < 2; ++script) {
        const char* name = script == 0 ? "Continental" : "Islands";
        size_t type = 0;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(name), type), 0);
        for (uint32_t players = 1; players <= 16; ++players) {
            const uint32_t tiles = sizes[(players + 2 * script) % 5];
            {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(tiles) + " " + std::to_string(players));
                MakePlayers(players);
                ZVMap map(tiles, tiles, players + 1, ZVTerrainTable::GetDefaultTerrainIndex());
                float camera[3] = {};
                EXPECT_LE(ZVRandomMapDriver::Attempt(generator, options_, players_, 1, type, 31 * tiles + players, map,
                                                     camera),
                          10u);
            }
        }
    }
    module->Unload();
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
}

// The tiles a land unit's path search can cross: every tile but deep water
// and cliffs. Each tile gets the number of its walkable region (4
// neighbours), 0 for a closed tile.
std::vector<uint32_t> WalkableRegions(ZVMap& map)
{
    const uint32_t w = map.GetWidth();
    std::vector<uint32_t> region(size_t(w) * w, 0);
    auto open = [&](uint32_t x, uint32_t y) {
        const RTSTile* t = map.GetTileAt(x, y);
        return t != nullptr && t->GetTerrainKind() != krtsKindDeepWater && t->GetTerrainKind() != krtsKindCliff;
    };
    uint32_t next = 0;
    for (uint32_t x = 0; x < w; ++x)
        for (uint32_t y = 0; y < w; ++y) {
            if (region[size_t(x) * w + y] != 0 || !open(x, y)) continue;
            ++next;
            std::vector<std::pair<uint32_t, uint32_t>> stack{{x, y}};
            region[size_t(x) * w + y] = next;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& s : steps) {
                    const int64_t nx = int64_t(cx) + s[0], ny = int64_t(cy) + s[1];
                    if (nx < 0 || ny < 0 || nx >= int64_t(w) || ny >= int64_t(w)) continue;
                    uint32_t& r = region[size_t(nx) * w + size_t(ny)];
                    if (r != 0 || !open(uint32_t(nx), uint32_t(ny))) continue;
                    r = next;
                    stack.push_back({uint32_t(nx), uint32_t(ny)});
                }
            }
        }
    return region;
}

// A land map's starts reach each other on foot: over the continental
// script at every size with two and four players and several seeds, the
// first unit placed for each player (its town centre) stands in one
// walkable region with every other player's, cliffs and deep water closed.
TEST_F(DriverTest, EveryPairOfStartsOnALandMapIsJoinedByWalkableTiles)
{
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ZVGetRandomMapUnitServices().mCreateUnit = RecordPlacedUnit;
    ZVGetRandomMapUnitServices().mSubstitute = [](RTSPlayer*, int32_t classId) { return classId; };
    const uint32_t sizes[] = {48, 58, 76, 106, 160};
    for (const char* script : {"Continental"}) {
        for (uint32_t tiles : sizes) {
            for (uint32_t players : {2u, 4u}) {
                for (uint32_t seed = 1; seed <= 6; ++seed) {
                    SCOPED_TRACE(std::string(script) + " " + std::to_string(tiles) + " tiles, " +
                                 std::to_string(players) + " players, seed " + std::to_string(seed));
                    MakePlayers(players);
                    gPlacedUnits.clear();
                    ZVMap map(tiles, tiles, players + 1, ZVTerrainTable::GetDefaultTerrainIndex());
                    float camera[3] = {};
                    ASSERT_EQ(ZVRandomMapDriver::Create(options_, players_, 1, UWideString(script), seed, map, camera), 0);
                    const std::vector<uint32_t> region = WalkableRegions(map);
                    std::vector<uint32_t> startRegion(players + 1, 0);
                    std::vector<bool> seen(players + 1, false);
                    for (const PlacedUnit& u : gPlacedUnits) {
                        for (uint32_t p = 1; p <= players; ++p) {
                            if (u.player != players_[p] || seen[p]) continue;
                            seen[p] = true;
                            ASSERT_LT(u.tileX, map.GetWidth());
                            ASSERT_LT(u.tileY, map.GetWidth());
                            startRegion[p] = region[size_t(u.tileX) * map.GetWidth() + u.tileY];
                        }
                    }
                    for (uint32_t p = 1; p <= players; ++p) {
                        ASSERT_TRUE(seen[p]) << "player " << p << " got no units";
                        EXPECT_NE(startRegion[p], 0u) << "player " << p << " starts on a closed tile";
                        EXPECT_EQ(startRegion[p], startRegion[1]) << "player " << p << " is cut off from player 1";
                    }
                }
            }
        }
    }
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
}

} // namespace

namespace {

// The shortest distance between two starts of a prepared map.
float ClosestStarts(const ZVRMAttributes& r)
{
    float closest = 1.0e9f;
    for (size_t i = 0; i < r.mPlayers.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            closest = std::min(closest, std::hypot(r.mPlayers[i].mStartX - r.mPlayers[j].mStartX,
                                                   r.mPlayers[i].mStartY - r.mPlayers[j].mStartY));
    return closest;
}

} // namespace

// The starts stand as far apart as the script's distance between players
// asks where the map has the room (the smallest map has it for two and for
// four players), and as far as the map allows where it has not; each start
// keeps the script's distance from the map's edge.
TEST_F(DriverTest, StartsStandTheScriptsDistanceApartWhereTheMapAllows)
{
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(ZVRandomMap::GetPluginFolder(), 0x726D6170, module), 0);
    ASSERT_NE(module, nullptr);
    ZVRandomMapDriver::Generator generator;
    ASSERT_TRUE(generator.From(*module));
    struct Case {
        const char* script;
        uint32_t tiles, players;
        float closest; // the least distance between two starts
    };
    // Two players 40 apart across the middle, four and eight on circles
    // whose neighbours are 40 apart (by a tile's rounding), on the islands
    // 50; sixteen on the smallest map as far out as it lets them (on a
    // circle they would be 10 apart, far below the script's 40).
    const Case cases[] = {
        {"Continental", 48, 2, 38.5f}, {"Continental", 48, 4, 38.5f}, {"Continental", 106, 8, 38.5f},
        {"Islands", 58, 2, 48.5f},     {"Continental", 48, 16, 9.5f},
    };
    for (const Case& c : cases) {
        MakePlayers(c.players);
        size_t type = 0;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(c.script), type), 0);
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.tiles) + " tiles, " +
                         std::to_string(c.players) + " players, seed " + std::to_string(seed));
            ZVMap map(c.tiles, c.tiles, 5, ZVTerrainTable::GetDefaultTerrainIndex());
            ZVRandomMapDriver driver(generator, options_, players_);
            ASSERT_EQ(driver.Prepare(type, map, seed), 0);
            ZVRMAttributes& r = driver.GetAttributes();
            ASSERT_EQ(generator.mGeneratePlayerPositions(&r), 0);
            ASSERT_EQ(r.mPlayers.size(), c.players);
            EXPECT_GE(ClosestStarts(r), c.closest);
            const float cx = r.mPlayerDisk.mCenterX, cy = r.mPlayerDisk.mCenterY;
            for (const ZVRMPlayer& p : r.mPlayers) {
                // No start beyond the wanted circle (by a tile's rounding).
                const float wanted = r.mTileDistanceBetweenPlayers / (2.0f * std::sin(3.14159265f / float(c.players)));
                EXPECT_LE(std::hypot(p.mStartX - cx, p.mStartY - cy), wanted + 1.5f) << p.mPlayerIndex;
                // The map's edge is the script's distance away: the nearest
                // point off the map lies that many steps further out.
                const int32_t a = int32_t(r.mValidMap.GetFirstDimension()), b = int32_t(r.mValidMap.GetSecondDimension());
                const int32_t px = p.mStartTileX, py = p.mStartTileY;
                int32_t steps = std::min({px + 1, py + 1, a - px, b - py});
                for (int32_t x = 0; x < a; ++x)
                    for (int32_t y = 0; y < b; ++y)
                        if (r.mValidMap(uint32_t(x), uint32_t(y)) == 0) steps = std::min(steps, std::abs(x - px) + std::abs(y - py));
                EXPECT_GE(steps, r.mMinimumStartPositionToMapEdge) << p.mPlayerIndex;
            }
        }
    }
    module->Unload();
}
