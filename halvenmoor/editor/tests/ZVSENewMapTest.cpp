// New maps: the elevation pair's checks and heights, the blank map's size
// and terrain, and the refusal that keeps the current map.

#include "EditorTerrainFixture.h"
#include "corvane/ui/UIComboBox.h"
#include "halvenmoor/units/ZVUnit.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/RTSTile.h"

using namespace edtest;

namespace {

TEST(ElevationSize, OnlyTwoNumbersFromTwoTo1024AreTaken)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t c, r;
    };
    const Case cases[] = {
        {"256 128", true, 256, 128},  {"  2\t1024\n", true, 2, 1024}, {"0 0", false, 0, 0},
        {"-256 128", false, 0, 0},    {"256 -128", false, 0, 0},      {"70000 70000", false, 0, 0},
        {"1 5", false, 0, 0},         {"1025 2", false, 0, 0},        {"256", false, 0, 0},
        {"abc def", false, 0, 0},     {"", false, 0, 0},              {"99999999999999999999 2", false, 0, 0},
        // Only the first 32 bytes count.
        {"                              256 128", false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t columns = 7, rows = 7;
        EXPECT_EQ(ZVSEParseElevationSize(c.text, columns, rows), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(columns, c.c) << c.text;
            EXPECT_EQ(rows, c.r) << c.text;
        }
    }
}

TEST(ElevationSize, TheSecondSideFollowsTheProportionsWithinTheMapLimits)
{
    EXPECT_EQ(ZVSEElevationSecondSide(100, 256, 128), 50u);
    EXPECT_EQ(ZVSEElevationSecondSide(400, 2, 1024), 400u);  // 204800 held to 400
    EXPECT_EQ(ZVSEElevationSecondSide(15, 1024, 2), 15u);    // 0 held to 15
    EXPECT_EQ(ZVSEElevationSecondSide(400, 1024, 1024), 400u);
}

TEST(ElevationHeight, SamplesScaleAndClampAsTheBoxesSay)
{
    struct Case {
        int16_t sample;
        ZVSEElevationScale scale;
        float height;
    };
    const ZVSEElevationScale land{1000, 50, 10, 100};
    const ZVSEElevationScale shallow{1000, 50, 1, 100};
    const Case cases[] = {
        {2000, land, 50.0f},   {500, land, 25.0f},   {-5, land, -0.5f},     {-2000, land, -10.0f},
        {-1, shallow, 0.0f},   {0, land, 0.0f},      {32767, land, 50.0f},  {-32768, land, -10.0f},
        // A cutoff of 0 flattens its side.
        {500, {0, 50, 10, 100}, 0.0f}, {-50, {1000, 50, 10, 0}, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ZVSEElevationHeight(c.sample, c.scale), c.height) << c.sample;
}

using NewMapTest = EditorTerrainFixture;

TEST_F(NewMapTest, AGoodPairIsReadAndDamagedOnesAreRefused)
{
    std::vector<int16_t> samples(256 * 128);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i % 512) - 256);
    WritePair("Good", "256 128\n", samples);
    WritePair("Truncated", "256 128\n", samples, 1);
    WritePair("Zero", "0 0\n", {});
    WritePair("Negative", "-256 128\n", samples);
    WritePair("Huge", "70000 70000\n", samples);
    WritePair("Longer", "256 128\n", std::vector<int16_t>(256 * 128 + 1));
    WriteFile(mElevationFolder / "Lonely.txt", "2 2");

    ZVSEElevationMap map;
    ASSERT_TRUE(ZVSEReadElevationMap("Good", map));
    EXPECT_EQ(map.mColumns, 256u);
    EXPECT_EQ(map.mRows, 128u);
    EXPECT_EQ(map.At(0, 0), -256);
    EXPECT_EQ(map.At(1, 1), samples[257]);
    for (const char* bad : {"Truncated", "Zero", "Negative", "Huge", "Longer", "Lonely", "Missing", "..\\Good", ""}) {
        ZVSEElevationMap out;
        EXPECT_FALSE(ZVSEReadElevationMap(bad, out)) << bad;
        EXPECT_EQ(out.mColumns, 0u) << bad;
    }
}

TEST_F(NewMapTest, ABlankMapHasItsSizeAndTheChosenTerrainPosition)
{
    ZVSEACreateBlankMap action(nullptr, 20, 16, kBeach, false);
    ASSERT_TRUE(action.Build());
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetSizeX(), 20u);
    EXPECT_EQ(map->GetSizeY(), 16u);
    EXPECT_EQ(map->GetDefaultTerrain(), uint32_t(kBeach));
    const uint32_t c = map->GetWidth() / 2;
    EXPECT_EQ(map->GetRealTerrain(c, c), uint32_t(kBeach));
    EXPECT_NE(gWorld.GetTerrainView(), nullptr);
    EXPECT_NE(gWorld.GetZoneManager(), nullptr);
    EXPECT_NE(gWorld.GetEnvironmentManager(), nullptr);
    // Units find their tiles on the new map, not on none or the old one.
    EXPECT_EQ(ZVGetUnitServices().mMap, map);
    ZVSEACreateBlankMap again(nullptr, 18, 18, kBeach, false);
    ASSERT_TRUE(again.Build());
    EXPECT_NE(gWorld.GetGameMap(), nullptr);
    EXPECT_EQ(ZVGetUnitServices().mMap, gWorld.GetGameMap());
}

// A new map of the same sides as the old one is the size of allocation the
// old one freed: made after the old one went it could take its address, and
// whatever waits for the world's map to change (or keeps what it drew for
// the map at that address) would never see the new one.
TEST_F(NewMapTest, EachNewMapHasAnAddressOfItsOwn)
{
    std::vector<int16_t> samples(8 * 8);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i) * 100 - 3000);
    WritePair("Slope", "8 8", samples);
    ZVSEACreateBlankMap first(nullptr, 24, 24, kBeach, false);
    ASSERT_TRUE(first.Build());
    for (int n = 0; n < 4; ++n) {
        const ZVMap* before = gWorld.GetGameMap();
        ZVSEACreateBlankMap again(nullptr, 24, 24, kBeach, false);
        if (n % 2 == 1) again.SetElevation("Slope", {2000, 6, 3, 1000});
        ASSERT_TRUE(again.Build()) << n;
        ASSERT_NE(gWorld.GetGameMap(), nullptr) << n;
        EXPECT_NE(gWorld.GetGameMap(), before) << n;
        EXPECT_EQ(ZVGetUnitServices().mMap, gWorld.GetGameMap()) << n;
    }
}

TEST_F(NewMapTest, TheElevationMapShapesTheMapAndSinksItsWater)
{
    // Left half land at 500 (height 25), right half water at -2000 (-10).
    std::vector<int16_t> samples(256 * 128);
    for (uint32_t r = 0; r < 128; ++r)
        for (uint32_t c = 0; c < 256; ++c) samples[r * 256 + c] = c < 128 ? 500 : -2000;
    WritePair("Halves", "256 128", samples);
    ZVSEACreateBlankMap action(nullptr, 100, 100, kMeadowLower, false);
    action.SetElevation("Halves", {1000, 50, 10, 100});
    ASSERT_TRUE(action.Build());
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetSizeX(), 100u);
    EXPECT_EQ(map->GetSizeY(), 50u);
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    uint32_t land = 0, water = 0, other = 0;
    for (unsigned long y = 0; y < map->GetWidth(); ++y)
        for (unsigned long x = 0; x < map->GetWidth(); ++x) {
            if (!mesh->GetIsValidTile(x, y)) continue;
            const float z = mesh->GetZ(x, y);
            RTSTile* tile = map->GetTileAt(x, y);
            ASSERT_NE(tile, nullptr);
            EXPECT_FLOAT_EQ(tile->GetElevation(), z);
            if (z == 25.0f) {
                ++land;
            } else if (z == -10.0f) {
                ++water;
                // The tile's own rule makes a sunk tile deep or shallow water.
                EXPECT_TRUE(tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 10) << tile->GetTerrainKind();
            } else {
                ++other;
            }
        }
    EXPECT_GT(land, 100u);
    EXPECT_GT(water, 100u);
    EXPECT_EQ(other, 0u);
}

TEST_F(NewMapTest, ARefusedPairKeepsTheCurrentMapAndScenario)
{
    ZVSEACreateBlankMap first(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(first.Build());
    ZVMap* before = gWorld.GetGameMap();
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    WritePair("Zero", "0 0", {});
    WritePair("Truncated", "4 4", std::vector<int16_t>(16), 2);
    WritePair("Huge", "70000 70000", std::vector<int16_t>(4));
    for (const char* bad : {"Zero", "Truncated", "Huge", "Missing"}) {
        ZVSEACreateBlankMap action(nullptr, 30, 30, kMeadowLower, false);
        action.SetElevation(bad, {1000, 50, 10, 100});
        EXPECT_FALSE(action.Build()) << bad;
        EXPECT_EQ(gWorld.GetGameMap(), before) << bad;
        EXPECT_EQ(gWorld.GetScenarioManager(), scenario) << bad;
        EXPECT_EQ(before->GetSizeX(), 16u);
        // The refusal names the file.
        manager->PopAll();
        Cycles(2);
    }
}

TEST_F(NewMapTest, KeepingTheScenarioKeepsItsRecordsAndTheMediaTextsAlwaysStay)
{
    ZVSEACreateBlankMap first(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(first.Build());
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    scenario->mMediaStrings.mHints = "Mind the river";
    scenario->mMediaStrings.mInstructions = "Hold the ford";
    ZVSEACreateBlankMap kept(nullptr, 16, 16, kBeach, true);
    ASSERT_TRUE(kept.Build());
    EXPECT_EQ(gWorld.GetScenarioManager(), scenario);
    ZVSEACreateBlankMap fresh(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(fresh.Build());
    ZVScenarioManager* renewed = gWorld.GetScenarioManager();
    ASSERT_NE(renewed, nullptr);
    EXPECT_TRUE(renewed->mMediaStrings.mHints == "Mind the river");
    EXPECT_TRUE(renewed->mMediaStrings.mInstructions == "Hold the ford");
}

// An undoable edit of the old world (as a painting or a placement is).
class OldWorldEdit : public ZVAction {
public:
    OldWorldEdit() : ZVAction(true) {}
    long Execute() override { return 0; }
    long Reverse() override
    {
        ++mReversals;
        return 0;
    }
    int mReversals = 0;
};

// Undo after a new map would act on the new world with steps of the old
// one (unit ids, map points): a new map forgets the history, as a load
// does, and a refused one keeps it.
TEST_F(NewMapTest, ANewMapForgetsTheUndoHistoryAndARefusedOneKeepsIt)
{
    ZVSEACreateBlankMap first(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(first.Build());
    auto* edit = new OldWorldEdit;
    auto* undone = new OldWorldEdit;
    ui->AddAction(undone);
    ui->AddAction(edit);
    ui->ExecuteActions();
    ASSERT_EQ(ui->Undo(), 0);
    ASSERT_EQ(ui->GetUndoCount(), 1u);
    ASSERT_EQ(ui->GetRedoCount(), 1u);
    ZVUIFSEMainGroup* page = editor->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    const uint32_t prepared = page->GetPrepareReloadCount();

    ZVSEACreateBlankMap refused(nullptr, 16, 16, kBeach, false);
    refused.SetElevation("Missing", {1000, 50, 10, 100});
    EXPECT_FALSE(refused.Build());
    EXPECT_EQ(ui->GetUndoCount(), 1u);
    EXPECT_EQ(ui->GetRedoCount(), 1u);
    EXPECT_EQ(page->GetPrepareReloadCount(), prepared);
    manager->PopAll();
    Cycles(2);

    for (bool keep : {true, false}) {
        ZVSEACreateBlankMap again(nullptr, 16, 16, kBeach, keep);
        ASSERT_TRUE(again.Build()) << keep;
        EXPECT_EQ(ui->GetUndoCount(), 0u) << keep;
        EXPECT_EQ(ui->GetRedoCount(), 0u) << keep;
        EXPECT_EQ(ui->Undo(), 7) << keep;
        EXPECT_EQ(ui->Redo(), 7) << keep;
    }
    EXPECT_EQ(page->GetPrepareReloadCount(), prepared + 2);
    EXPECT_EQ(edit->mReversals + undone->mReversals, 1);
    edit->Dereference();
    undone->Dereference();
}

// A kept scenario names the units of the old map: every id that names no
// unit of the new world goes, as a load drops them.
TEST_F(NewMapTest, AKeptScenarioDropsTheUnitIdsTheOldMapTookAway)
{
    ZVSEACreateBlankMap first(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(first.Build());
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    ZVSMObject* object = scenario->NewObject(uint32_t(scenario->mObjects.size()));
    ASSERT_NE(object, nullptr);
    object->mUnits = {0x01000007u, 0x02000011u};
    scenario->mGlobalCameras = {0x00000021u, 0x00000022u};
    ZVSMCameraPath* path = scenario->NewCameraPath(0);
    ASSERT_NE(path, nullptr);
    path->mUnits = {0x00000021u, 0x00000022u};
    const size_t objects = scenario->mObjects.size();

    ZVSEACreateBlankMap kept(nullptr, 18, 18, kBeach, true);
    ASSERT_TRUE(kept.Build());
    ASSERT_EQ(gWorld.GetScenarioManager(), scenario);
    EXPECT_EQ(scenario->mObjects.size(), objects);
    EXPECT_TRUE(object->mUnits.empty());
    EXPECT_TRUE(scenario->mGlobalCameras.empty());
    ASSERT_EQ(scenario->mCameraPaths.size(), 1u);
    EXPECT_TRUE(scenario->GetCameraPath(0)->mUnits.empty());
}

// A terrain that grows objects covers the blank map with them: the whole
// map's paint is queued behind the new map (a terrain without any queues
// nothing).
TEST_F(NewMapTest, ABlankMapOfAGrowingTerrainQueuesItsWholeMapPaint)
{
    static uint32_t placed;
    placed = 0;
    ZVSEAPaintTerrain::sCanPlace = [](int32_t, int32_t, int32_t) { return true; };
    ZVSEAPaintTerrain::sPlace = [](int32_t, int32_t, int32_t) { return ++placed != 0; };
    ZVSEACreateBlankMap bare(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(bare.Build());
    EXPECT_EQ(ui->GetActionCount(), 0u);
    ZVSEACreateBlankMap grown(nullptr, 16, 16, kMeadowLower, false);
    ASSERT_TRUE(grown.Build());
    ASSERT_EQ(ui->GetActionCount(), 1u);
    EXPECT_EQ(placed, 0u) << "nothing grows before the queue runs";
    ui->ExecuteActions();
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    // Density 100: one object on every tile of the map.
    EXPECT_EQ(placed, TilesOf(*map, kMeadowLower));
    EXPECT_GT(placed, 0u);
    ZVSEAPaintTerrain::sCanPlace = nullptr;
    ZVSEAPaintTerrain::sPlace = nullptr;
}

} // namespace
