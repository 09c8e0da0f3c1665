/*
 * Checks that the game's data tables load, from the real data and from records made here. The
 * DatabaseTest cases need a game folder named by CORVANE_GAME_DIR; they set a data path, register
 * table tasks with gStartupManager and run them, then look at the filled tables. The data path has
 * to be in place before the tasks are registered, because a task's file is looked up at that
 * moment. The DatabaseTables cases need no game folder: they encode sample records, write them to
 * a scratch folder and read them back through ZVDatabaseTable. Startup nodes, tables and the
 * problem list are shared by the program, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/thread/TSThread.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/tables/ZVTerrainColorTable.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

std::string GameFolder()
{
    // An unset variable gives an empty string, which the fixture turns into a failure of the test.
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    return dir != nullptr ? dir : "";
}

// Records of a table's shape with varied bytes, every one making an entry
// when placed by the table's rules.
std::vector<ZVTableRecord> SampleRecords(const ZVTableInfo& info, size_t count, uint32_t seed)
{
    std::mt19937 random(seed); // fixed seed: the same bytes every run
    std::vector<ZVTableRecord> records;
    for (size_t i = 0; i < count; ++i) {
        ZVTableRecord record(info.mLayout);
        for (uint8_t& byte : record.mBlock) byte = static_cast<uint8_t>(random());
        // The text carries both indices, such as "string 2.0", so a string that lands in the wrong
        // record or field shows up in the comparison.
        for (uint32_t s = 0; s < info.mLayout.mStrings; ++s)
            record.mStrings[s] = ("string " + std::to_string(i) + "." + std::to_string(s)).c_str();
        records.push_back(record);
    }
    return records;
}

// Starts each test with the game folder set, no startup nodes and no loaded tables, and leaves the
// same behind. Tests choose their own data path.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on an empty
        // folder name.
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        FSInitialize(UWideString(GameFolder().c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        // Called to empty the list, so a test sees only the problems it causes itself.
        ZVTakeStartupProblems();
    }
    void TearDown() override
    {
        // The nodes hold the files opened for them, so they go before the data path those files
        // came from.
        gStartupManager.DeleteAllNodes();
        ZVSetDataPath(nullptr);
        ZVClearDatabase();
        ZVTakeStartupProblems();
    }

    // Registers and runs every table task, then checks the results. The caller must have set the
    // data path; the two tests that use this differ only in where the files come from.
    void ExpectEveryTableLoaded()
    {
        ZVRegisterDatabaseTables();
        // The sounds, the colours and the mouse pointers are registered by the
        // steps that use them.
        for (const int32_t id : {4, 10, 51}) ZVAddDatabaseTableTask(id);
        gStartupManager.RunAllNodes();
        const std::vector<std::string> problems = ZVTakeStartupProblems();
        // Each problem becomes its own failure, so one run names all the files that did not load.
        for (const std::string& problem : problems) ADD_FAILURE() << problem;
        for (const ZVTableInfo& info : ZVTableInfos()) {
            ZVStartupNode* node = gStartupManager.GetNode(info.mTaskId);
            ASSERT_NE(node, nullptr) << info.mFile;
            EXPECT_TRUE(node->GetHasRun()) << info.mFile;
        }
        ASSERT_NE(gStartupManager.GetNode(43), nullptr);
        EXPECT_TRUE(gStartupManager.GetNode(43)->GetHasRun());
        // What the game's start-up relies on.
        EXPECT_EQ(gTechTables.GetEventCount(), 1500u);
        EXPECT_EQ(gTechTables.GetEffectCount(), 2000u);
        EXPECT_EQ(gTechTables.GetEpochCount(), 14u);
        EXPECT_EQ(ZVGetTable(20)->GetCount(), 6u);
        EXPECT_EQ(ZVGetTable(11)->GetCount(), 3u);
        EXPECT_EQ(ZVGetTable(34)->GetCount(), 60u);
        // The field at offset 4 counts up from 38, so the sixty records hold 38 to 97 without a
        // gap.
        for (size_t i = 0; i < 60; ++i) EXPECT_EQ(ZVGetTable(34)->Get(i)->GetInt(4), int32_t(38 + i));
        // The count includes position 0: 149 positions for the keys 1 to 148, each of which must
        // be filled.
        ASSERT_EQ(ZVGetTable(26)->GetCount(), 149u);
        for (size_t i = 1; i <= 148; ++i) EXPECT_NE(ZVGetTable(26)->Get(i), nullptr) << i;
        EXPECT_GE(ZVGameVariant::GetCount(), 3u);
        EXPECT_GE(ZVStartingResources::GetCount(), 6u);
        EXPECT_GT(ZVWorldTable::GetInteger(26), 0);
        EXPECT_EQ(ZVTerrainColorTable::GetCount(), 256u);
        // Every one of the sixteen start positions has a colour of its own.
        ASSERT_EQ(ZVColorTable::GetCount(), 16u);
        // Two positions with equal red, green and blue values would collapse into one member, so a
        // size of 16 proves that they all differ.
        std::set<std::array<float, 3>> colours;
        for (size_t i = 0; i < 16; ++i) {
            ZVPlayerColors entry;
            ASSERT_TRUE(ZVColorTable::GetEntry(i, entry)) << i;
            colours.insert({entry.mColors[0][0], entry.mColors[0][1], entry.mColors[0][2]});
        }
        EXPECT_EQ(colours.size(), 16u);
        // The unit sets are built as their table loads.
        ASSERT_NE(gUnitSetManager.GetUnitSet(1), nullptr);
        EXPECT_STREQ(gUnitSetManager.GetUnitSet(1)->mName, "All units");
        EXPECT_TRUE(gUnitSetManager.GetBitsReady());
    }
};

TEST_F(DatabaseTest, EveryTableTaskRunsFromTheLooseFolder)
{
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((GameFolder() + "/data/").c_str())), true);
    ZVSetDataPath(path);
    // Gives back the test's own reference; the path set above stays in use for the loading that
    // follows.
    path->Dereference();
    ExpectEveryTableLoaded();
}

TEST_F(DatabaseTest, EveryTableTaskRunsFromTheArchiveAlone)
{
    // The archive copied away from the loose files, so nothing else can answer.
    ScratchFolder folder;
    std::filesystem::copy_file(GameFolder() + "/data/data.vkd", folder.Path() + "/data.vkd");
    auto* archive = new FSArchive(FSFileSpec(UWideString((folder.Path() + "/data.vkd").c_str())));
    auto* path = new FSPath();
    path->AddArchive(archive, true);
    archive->Dereference();
    // Stops here if the archive was not taken into the path, as every table would then fail for
    // that one reason.
    ASSERT_EQ(path->GetArchiveCount(), 1u);
    ZVSetDataPath(path);
    path->Dereference();
    ExpectEveryTableLoaded();
}

TEST_F(DatabaseTest, TablesRegisterInTheProgramsOrderAndLoadOnTheManagersThread)
{
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((GameFolder() + "/data/").c_str())), true);
    ZVSetDataPath(path);
    path->Dereference();
    // The manager's thread runs before any task exists. Registering doesn't start a task, as the
    // check on node 2 below shows.
    gStartupManager.Start();
    // Registered ahead of the others, so it leads the expected order.
    ZVAddDatabaseTableTask(4);
    ZVRegisterDatabaseTables();
    const std::vector<int32_t> expected = {4,  30, 2,  29, 3,  18, 38, 1,  9,  5,  6,  8,  28, 41, 11, 12, 13, 14, 33,
                                           34, 17, 16, 15, 20, 21, 22, 23, 25, 26, 52, 31, 32, 35, 39, 40, 27, 43, 45, 46};
    EXPECT_EQ(gStartupManager.GetNodeIds(), expected);
    // Starting resources first runs the game variants, on the calling thread.
    EXPECT_TRUE(gStartupManager.RunNode(30));
    EXPECT_TRUE(gStartupManager.GetNode(31)->GetHasRun());
    // Running one node brings in what it depends on and nothing more.
    EXPECT_FALSE(gStartupManager.GetNode(2)->GetHasRun());
    gStartupManager.Post(kzvStartupRunAllAndQuit, 0, 0);
    // Waits for the thread to finish and go away. The number of passes is limited, so a thread
    // that gets stuck fails the next check instead of blocking the run.
    for (int i = 0; i < 20000 && gStartupManager.GetThread() != nullptr; ++i) TSThread::Yield(1);
    // Has to hold before the tables are read, because the thread fills them until it ends.
    ASSERT_EQ(gStartupManager.GetThread(), nullptr);
    for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
    // The quit also removes the nodes, including those that had already run.
    EXPECT_EQ(gStartupManager.GetNodeCount(), 0u);
    EXPECT_EQ(gTechTables.GetEventCount(), 1500u);
    EXPECT_GE(ZVGameVariant::GetCount(), 3u);
    EXPECT_EQ(ZVTerrainColorTable::GetCount(), 256u);
}

TEST_F(DatabaseTest, TaskNames)
{
    // Names exist for ids up to 52, with gaps such as 19, 44 and 49 that answer "Unknown" just
    // like 0 and 53. The comparison is exact, down to the blank at the end of "DBTerrainType ".
    const std::pair<int32_t, const char*> cases[] = {
        {1, "DBMusicObjects"}, {14, "DBTerrainType "}, {19, "Unknown"}, {44, "Unknown"}, {49, "Unknown"},
        {52, "Civ Specific AI"}, {0, "Unknown"}, {53, "Unknown"}, {41, "DBUIHotKey"},
    };
    for (const auto& [id, name] : cases) EXPECT_STREQ(ZVGetStartupTaskName(id), name) << id;
}

TEST_F(DatabaseTest, TasksThatCannotRunFail)
{
    EXPECT_FALSE(ZVDatabase::RunStartupTask(nullptr));
    // These ids have no table task behind them, so the task function must refuse them by number.
    for (const int32_t id : {0, 53, -1, 7, 19, 24, 36, 37, 42, 50}) {
        ZVDatabaseTableNode node(id, {}, &ZVDatabase::RunStartupTask, nullptr);
        EXPECT_FALSE(ZVDatabase::RunStartupTask(&node)) << id;
    }
    // The events task without its effects file loads nothing.
    std::unique_ptr<FSFile> events;
    ASSERT_EQ(ZVFindDataFile("db\\dbevents.dat", events), 0);
    // The node takes over the open file. Even with that file at hand the task must fail, since
    // events are loaded together with their effects.
    ZVDatabaseTableNode eventsNode(8, {}, &ZVDatabase::RunStartupTask, std::move(events));
    EXPECT_FALSE(ZVDatabase::RunStartupTask(&eventsNode));
    EXPECT_EQ(gTechTables.GetEventCount(), 0u);
    // A table node without a file fails and says so.
    ZVTakeStartupProblems();
    ZVDatabaseTableNode missing(15, {}, &ZVDatabase::RunStartupTask, nullptr);
    EXPECT_FALSE(ZVDatabase::RunStartupTask(&missing));
    EXPECT_FALSE(ZVTakeStartupProblems().empty());
}

TEST_F(DatabaseTest, AMissingFileIsReportedAndItsTaskFails)
{
    ScratchFolder folder;
    auto* path = new FSPath();
    // An empty folder is the only source, so the lookup cannot succeed.
    path->AddDirectory(FSFileSpec(UWideString((folder.Path() + "/").c_str())), true);
    ZVSetDataPath(path);
    path->Dereference();
    std::vector<int32_t> none;
    ZVAddDatabaseTableNode("db\\dbworld.dat", 15, none, &ZVDatabase::RunStartupTask);
    // The problem is already there although nothing has run: adding the node looks for the file.
    // Running the task afterwards fails as well.
    std::vector<std::string> problems = ZVTakeStartupProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("db\\dbworld.dat"), std::string::npos) << problems[0];
    EXPECT_FALSE(gStartupManager.RunNode(15));
}

TEST_F(DatabaseTest, ADamagedTableFailsNamingItsFileAndKeepsWhatItHeld)
{
    ScratchFolder folder;
    const ZVTableInfo& world = *ZVFindTableInfo(15);
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(ZVEncodeTable(world.mLayout, SampleRecords(world, 4, 1), good, error));
    const std::string path = folder.Put("db/dbworld.dat", good);
    FSFileSpec file(path.c_str());
    ZVDatabaseTable table(world);
    ASSERT_EQ(table.Load(file), 0);
    ASSERT_EQ(table.GetCount(), 4u);

    // Takes three bytes off the end, so the file's count promises more than its data holds.
    good.resize(good.size() - 3);
    // Written under the same name, so the file object made above now reads the shortened data.
    folder.Put("db/dbworld.dat", good);
    EXPECT_NE(table.Load(file), 0);
    EXPECT_NE(table.GetLastError().find("db\\dbworld.dat"), std::string::npos) << table.GetLastError();
    // The four records of the first load are still there: a failed load must not replace or empty
    // what the table held.
    EXPECT_EQ(table.GetCount(), 4u);
}

// Every table: records written by the writer come back through the table's
// reader, placed by its rules; damaged copies are refused.
TEST(DatabaseTables, EveryTableRoundTripsAndRefusesDamage)
{
    ScratchFolder folder;
    for (const ZVTableInfo& info : ZVTableInfos()) {
        SCOPED_TRACE(info.mFile);
        // A table with an exact count loads nothing from any other number of records, so it gets
        // that number. The others, marked by a negative value, get three.
        const size_t count = info.mExactCount >= 0 ? size_t(info.mExactCount) : 3;
        // The task id is the seed, so each table gets bytes of its own and a failure repeats on
        // every run.
        std::vector<ZVTableRecord> records = SampleRecords(info, count, uint32_t(info.mTaskId));
        for (size_t i = 0; i < records.size(); ++i) {
            // Make every record an entry: keys inside the accepted range, the
            // fields the table tests set to accepted values.
            if (info.mPlacement == ZVTablePlacement::Keyed)
                records[i].SetInt(info.mKeyOffset, info.mKeyMin + int32_t(i));
            // Goes through the offsets one at a time and stops writing as soon as the table
            // accepts the record. The fields after that keep their random bytes, which makes the
            // comparison below stricter.
            for (const uint32_t offset : {4u, 104u, 120u, 128u, 204u, 224u}) {
                if (info.mMakesEntry != nullptr && !info.mMakesEntry(records[i])) records[i].SetInt(offset, 1 + int32_t(i));
            }
            if (info.mTaskId == 41) records[i].SetText(8, 100, "command");
            // Float fields the table checks hold numbers.
            for (const uint32_t offset : ZVTableFloatOffsets(info.mTaskId))
                if (!std::isfinite(records[i].GetFloat(offset))) records[i].SetFloat(offset, 1.5f + float(i));
            // Guards the test itself: a record that makes no entry would later look like a fault
            // of the reader.
            ASSERT_TRUE(info.mMakesEntry == nullptr || info.mMakesEntry(records[i])) << "record " << i;
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ZVEncodeTable(info.mLayout, records, bytes, error)) << error;
        // Table names use backslashes, while the scratch folder is given forward ones.
        std::string name = info.mFile;
        for (char& c : name)
            if (c == '\\') c = '/';
        const std::string path = folder.Put(name, bytes);
        FSFileSpec file(path.c_str());
        ZVDatabaseTable table(info);
        ASSERT_EQ(table.Load(file), 0) << table.GetLastError();
        for (size_t i = 0; i < records.size(); ++i) {
            // A keyed table stores a record at its key, and the keys were handed out from mKeyMin
            // upwards. With a lowest key of 1, record 2 is found at position 3. In the other
            // tables it stands at position 2.
            const size_t at = info.mPlacement == ZVTablePlacement::Keyed ? size_t(info.mKeyMin) + i : i;
            const ZVTableEntry entry = table.Get(at);
            ASSERT_NE(entry, nullptr) << "record " << i;
            EXPECT_EQ(entry->mBlock, records[i].mBlock) << "record " << i;
            for (uint32_t s = 0; s < info.mLayout.mStrings; ++s)
                EXPECT_STREQ(entry->mStrings[s], records[i].mStrings[s]);
        }

        // The damaged corpus: a count the file cannot hold, a record cut
        // short and, for tables with strings, a string that runs past the end.
        std::vector<std::vector<uint8_t>> damaged;
        {
            auto b = bytes;
            // The file begins with its record count, low byte first, so three records now claim to
            // be four.
            b[0] = static_cast<uint8_t>(count + 1);
            damaged.push_back(b);
        }
        {
            auto b = bytes;
            b.resize(b.size() - 1);
            damaged.push_back(b);
        }
        // In a table with strings, the four bytes after the count are the length of the first
        // string. Without strings they are ordinary record data, and changing them would still
        // give a valid file.
        if (info.mLayout.mStrings > 0) {
            auto b = bytes;
            // Read low byte first this is 0x0FFFFFFF, a length of 268435455 bytes, far past the
            // end of the file.
            b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x0F;
            damaged.push_back(b);
        }
        // The table still holds the good load from above, so every damaged copy is also tested for
        // leaving it in place.
        for (size_t d = 0; d < damaged.size(); ++d) {
            folder.Put(name, damaged[d]);
            EXPECT_NE(table.Load(file), 0) << "damage " << d;
            // Only the part from the backslash on is compared, so "db\\dbworld.dat" is looked for
            // as "\\dbworld.dat".
            std::string shown = info.mFile;
            shown = shown.substr(shown.find('\\'));
            EXPECT_NE(table.GetLastError().find(shown), std::string::npos) << table.GetLastError();
            EXPECT_NE(table.Get(info.mPlacement == ZVTablePlacement::Keyed ? size_t(info.mKeyMin) : 0), nullptr)
                << "damage " << d << " emptied the table";
        }
    }
}

TEST(DatabaseTables, PlacementRules)
{
    // Exact counts load nothing (and succeed) when the count differs; keyed
    // tables drop keys outside their range; position tables keep holes.
    ZVDatabaseTable weapons(*ZVFindTableInfo(20));
    // Five records, where table 20 takes exactly six.
    weapons.Assign(std::vector<ZVTableRecord>(5, ZVTableRecord(ZVTableLayout{0, 132})));
    EXPECT_EQ(weapons.GetCount(), 0u);

    ZVDatabaseTable civAi(*ZVFindTableInfo(52));
    std::vector<ZVTableRecord> rows(3, ZVTableRecord(ZVTableLayout{0, 196}));
    // The key lies at offset 108 and may be 1 to 148. The keys 0 and 149 fall just outside and are
    // dropped, while 148 is kept at position 148 although it came from the third record.
    rows[0].SetInt(108, 0);
    rows[1].SetInt(108, 149);
    rows[2].SetInt(108, 148);
    civAi.Assign(rows);
    EXPECT_EQ(civAi.Get(0), nullptr);
    EXPECT_NE(civAi.Get(148), nullptr);
    EXPECT_EQ(civAi.Get(149), nullptr);

    ZVDatabaseTable cliffs(*ZVFindTableInfo(33));
    std::vector<ZVTableRecord> cliffRows(3, ZVTableRecord(ZVTableLayout{0, 124}));
    // The -1 keeps the second record from making an entry. Its position stays as a hole, so the
    // third record is still found at 2 and the count remains 3.
    cliffRows[1].SetInt(104, -1);
    cliffs.Assign(cliffRows);
    EXPECT_EQ(cliffs.GetCount(), 3u);
    EXPECT_EQ(cliffs.Get(1), nullptr);
    EXPECT_NE(cliffs.Get(2), nullptr);

    ZVDatabaseTable music(*ZVFindTableInfo(1));
    std::vector<ZVTableRecord> tracks(3, ZVTableRecord(ZVTableLayout{0, 208}));
    // Here the refused record leaves no hole: the rest close up and the count falls to 2.
    tracks[1].SetInt(4, -1);
    music.Assign(tracks);
    EXPECT_EQ(music.GetCount(), 2u);

    ZVDatabaseTable family(*ZVFindTableInfo(9));
    // Another exact count: 82 records are not the number this table takes, so it stays empty.
    family.Assign(std::vector<ZVTableRecord>(82, ZVTableRecord(ZVTableLayout{0, 412})));
    EXPECT_EQ(family.GetCount(), 0u);
}

} // namespace

namespace {

TEST_F(DatabaseTest, TheProgramsDataPathPrefersLooseFiles)
{
    // A program folder of its own: the built archive, and one loose file
    // that differs from its archived copy.
    ScratchFolder game;
    std::filesystem::create_directories(game.Path() + "/data/db");
    std::filesystem::copy_file(GameFolder() + "/data/data.vkd", game.Path() + "/data/data.vkd");
    const ZVTableInfo& world = *ZVFindTableInfo(15);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ZVEncodeTable(world.mLayout, SampleRecords(world, 2, 7), bytes, error));
    // Upper-case letters and a forward slash on disk, against "db\\dbworld.dat" in the lookup
    // below. The search must match the two regardless of case and separator.
    game.Put("data/db/DBWORLD.DAT", bytes);
    // Comes before the archive is opened, because the archive is looked for under the folder set
    // here.
    FSInitialize(UWideString(game.Path().c_str()));

    ZVOpenDataArchive();
    ZVBuildDataPath();
    std::unique_ptr<FSFile> file;
    ASSERT_EQ(ZVFindDataFile("db\\dbworld.dat", file), 0);
    ZVDatabaseTable table(world);
    ASSERT_EQ(table.Load(*file), 0);
    EXPECT_EQ(table.GetCount(), 2u) << "the loose file wins";
    // This table has no loose copy in the scratch folder, so it must come out of the archive.
    ASSERT_EQ(ZVFindDataFile("db\\dbGameVariant.dat", file), 0);
    ZVDatabaseTable variants(*ZVFindTableInfo(31));
    EXPECT_EQ(variants.Load(*file), 0) << variants.GetLastError();
    EXPECT_GE(variants.GetCount(), 3u);
    EXPECT_NE(ZVFindDataFile("db\\nothing.dat", file), 0);
    // Lets go of the path and its archive while the scratch folder still exists.
    ZVReleaseDataPath();
    FSInitialize(UWideString(GameFolder().c_str()));
}

TEST_F(DatabaseTest, UserFoldersAreCreated)
{
    // Starts empty apart from what the call makes, so each folder found below was created by it.
    ScratchFolder game;
    FSInitialize(UWideString(game.Path().c_str()));
    ZVCreateUserFolders();
    ZVCreateUserFolders(); // a second time changes nothing
    for (const char* folder : {"data/Campaigns", "data/Saved Games", "data/Scenarios", "Users/default"})
        EXPECT_TRUE(std::filesystem::is_directory(game.Path() + "/" + folder)) << folder;
    FSInitialize(UWideString(GameFolder().c_str()));
}

} // namespace

// Shutting down gives the tiles' unit-list blocks back, but only once no
// node is in use; the pool works again afterwards.
TEST(DatabaseShutdownTest, TheGameObjectPoolsGoOnlyWhenNothingIsLive)
{
    UMemoryPool<ZVTUnitList>& pool = ZVTUnitList::GetPool();
    // One node in use is enough to keep the pool's blocks.
    ZVTUnitList* node = pool.Allocate();
    ASSERT_NE(node, nullptr);
    // With the node still out this must change nothing: the block and the live count of 1 stay.
    ZVFreeGameObjectPools();
    EXPECT_GT(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetLiveCount(), 1u);
    pool.Free(node);
    // Freeing the node only returned it to the pool; the memory of the block goes with this second
    // call.
    ZVFreeGameObjectPools();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    ZVFreeListQuickPools();
    // The emptied pool must be able to get a new block, as the next use of the tiles would need.
    node = pool.Allocate();
    ASSERT_NE(node, nullptr);
    EXPECT_GT(pool.GetBlockCount(), 0u);
    pool.Free(node);
    ZVFreeGameObjectPools();
}
