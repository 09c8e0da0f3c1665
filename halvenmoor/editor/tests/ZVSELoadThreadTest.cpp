// The editor's worker thread: media jobs in posting order behind which the
// stop message travels, balanced media references, cliff terrains without
// their objects, unknown messages ignored.

#include <memory>
#include <vector>

#include "EditorFixture.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Terrain positions of the fixture.
enum : uint32_t { kMeadow = 0, kCliff = 1, kBare = 2 };

class WorkerTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Meadow and the cliff scatter classes 50 and 51 (and 52, which is
        // not loaded); the bare ground scatters nothing.
        struct Row {
            const char* name;
            int32_t kind, low, high;
        } const rows[] = {{"Meadow", 0, 50, 52}, {"Cliff", 9, 50, 51}, {"Bare", 0, 0, 0}};
        std::vector<ZVTableRecord> terrains;
        int32_t id = 1;
        for (const Row& r : rows) {
            ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
            record.SetText(0, 100, r.name);
            record.SetInt(204, id++);
            record.SetInt(208, r.kind);
            record.SetInt(240, r.low);
            record.SetInt(252, r.high);
            terrains.push_back(record);
        }
        ZVGetTable(12)->Assign(terrains);
        ZVTableRecord a = MakeClassRecord(50, 5, "Tree");
        ZVTableRecord b = MakeClassRecord(51, 5, "Rock");
        ASSERT_EQ(ZVLoadUnitClassesFrom({&a, &b}, FixtureSources()), 2u);
        // The world owns its players.
        player = new ZVPlayer(UWideString("Nature"), 0);
        player->CreateUnitClassUpgrades();
        gWorld.SetPlayer(0, player);
        // The world owns its map.
        gWorld.SetMap(new ZVMap(8, 8, 2, 0));
        usesBefore = ZVTerrainTable::GetTotalUseCount();
        ASSERT_NE(gWorld.GetMap(), nullptr);
    }
    void TearDown() override
    {
        StopWorker();
        gWorld.SetMap(nullptr);
        player->mUnitClassUpgrades.clear();
        gWorld.SetPlayer(0, nullptr);
        ZVReleaseUnitClasses();
        ZVClearAllTables();
        EditorFixture::TearDown();
    }
    int32_t Media(int32_t id) const { return player->GetUnitClassUpgrade(id)->GetMediaCount(); }
    int32_t Data(int32_t id) const { return player->GetUnitClassUpgrade(id)->GetDataCount(); }
    // A worker of the editor, ended and waited for after the posts.
    template <class Posts>
    void RunWorker(Posts posts)
    {
        auto* worker = new ZVSELoadThread(editor, 0);
        posts(*worker);
        worker->PostExit();
        ASSERT_TRUE(WaitForWorkers());
    }

    ZVPlayer* player = nullptr;
    // What the test's message handlers saw (they outlive the test body).
    std::vector<uint32_t> recorded;
    uint64_t usesBefore = 0;
};

TEST_F(WorkerTest, ClassListsReadTheTerrainsObjectsInIdOrder)
{
    EXPECT_EQ(ZVTerrainUnitClassCount(kMeadow), 3u);
    EXPECT_EQ(ZVTerrainUnitClassId(kMeadow, 0), 50);
    EXPECT_EQ(ZVTerrainUnitClassId(kMeadow, 2), 52);
    EXPECT_EQ(ZVTerrainUnitClassId(kMeadow, 3), -1);
    EXPECT_EQ(ZVTerrainUnitClassCount(kBare), 0u);
    EXPECT_EQ(ZVTerrainUnitClassCount(99), 0u);
}

TEST_F(WorkerTest, LeavingComesAfterEveryQueuedLoad)
{
    std::vector<uint32_t>& usesAtLeave = recorded;
    ui->RegisterHandler(kzvuiLeaveScenarioEditor, [this](ZVUserInterface&, const ZVUIMessage&) {
        recorded.push_back(ZVTerrainTable::GetUseCount(kMeadow));
    });
    const uint32_t before = ZVTerrainTable::GetUseCount(kMeadow);
    RunWorker([](ZVSELoadThread& w) {
        for (int i = 0; i < 3; ++i) w.PostLoadTerrainType(kMeadow);
    });
    // The stop refuses what comes after it.
    Cycles(1);
    ASSERT_EQ(usesAtLeave.size(), 1u);
    EXPECT_EQ(usesAtLeave[0], before + 3);
    EXPECT_EQ(Media(50), 3);
    EXPECT_EQ(Data(51), 3);
    RunWorker([](ZVSELoadThread& w) {
        for (int i = 0; i < 3; ++i) w.PostUnloadTerrainType(kMeadow);
    });
    EXPECT_EQ(ZVTerrainTable::GetUseCount(kMeadow), before);
}

TEST_F(WorkerTest, LoadThenUnloadLeavesEveryCountWhereItWas)
{
    struct Case {
        const char* name;
        uint32_t terrain;
        int32_t mediaWhileLoaded; // of class 50
    } const cases[] = {
        {"meadow takes its objects' media", kMeadow, 1},
        {"a cliff loads no classes", kCliff, 0},
        {"bare ground only its textures", kBare, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = ZVTerrainTable::GetUseCount(c.terrain);
        RunWorker([&c](ZVSELoadThread& w) { w.PostLoadTerrainType(c.terrain); });
        EXPECT_EQ(ZVTerrainTable::GetUseCount(c.terrain), before + 1);
        EXPECT_EQ(Media(50), c.mediaWhileLoaded);
        EXPECT_EQ(Data(50), c.mediaWhileLoaded);
        RunWorker([&c](ZVSELoadThread& w) { w.PostUnloadTerrainType(c.terrain); });
        EXPECT_EQ(ZVTerrainTable::GetUseCount(c.terrain), before);
        EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), usesBefore);
        for (int32_t id : {50, 51}) {
            EXPECT_EQ(Media(id), 0) << id;
            EXPECT_EQ(Data(id), 0) << id;
        }
    }
}

TEST_F(WorkerTest, LoadTextsReachTheStatusLabelAndGoAgain)
{
    RunWorker([](ZVSELoadThread& w) {
        w.PostLoadTerrainType(kMeadow);
        w.PostLoadUnitClass(50, 0);
    });
    // Two texts per job: the loading text, then an empty one.
    EXPECT_EQ(ui->GetActionCount(), 4u);
    editor->GetStatusLabel()->SetDisplayMode(0);
    ui->ExecuteActions();
    EXPECT_EQ(editor->GetStatusLabel()->GetDisplayMode(), 0u);
    // The unit job gave its own reference back.
    EXPECT_EQ(Media(50), 1);
    RunWorker([](ZVSELoadThread& w) { w.PostUnloadTerrainType(kMeadow); });
    EXPECT_EQ(Media(50), 0);
}

TEST_F(WorkerTest, UnknownMessagesAndMissingThingsAreDropped)
{
    RunWorker([](ZVSELoadThread& w) {
        // A class that is not loaded, a player slot without a player, a
        // terrain position past the table: nothing, not even a text.
        w.PostLoadUnitClass(60, 0);
        w.PostLoadUnitClass(50, 5);
        w.PostLoadTerrainType(40);
        w.ProcessMessage(1024, 0, 0);
        w.ProcessMessage(1037, 0, 0);
    });
    EXPECT_EQ(ui->GetActionCount(), 0u);
    EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), usesBefore);
    // Without a map no terrain is loaded.
    gWorld.SetMap(nullptr);
    usesBefore = ZVTerrainTable::GetTotalUseCount();
    RunWorker([](ZVSELoadThread& w) { w.PostLoadTerrainType(kMeadow); });
    EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), usesBefore);
    EXPECT_EQ(Media(50), 0);
}

TEST_F(WorkerTest, TestPlayIsRelayedToTheInterfaceThread)
{
    auto* worker = new ZVSELoadThread(editor, 0);
    EXPECT_EQ(worker->PostTestScenario(), 0);
    // The worker ends itself after the relay (the pointer is not read again).
    ASSERT_TRUE(WaitForWorkers());
    ui->RegisterHandler(kzvuiSaveAndTestScenario, [this](ZVUserInterface&, const ZVUIMessage& m) { recorded.push_back(m.mId); });
    Cycles(1);
    EXPECT_EQ(recorded, std::vector<uint32_t>{kzvuiSaveAndTestScenario});
}

} // namespace
