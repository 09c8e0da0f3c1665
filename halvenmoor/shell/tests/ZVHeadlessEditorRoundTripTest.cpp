// The sample data set's scenarios opened as the editor opens a file (its
// world counts no sight) and saved as the editor saves one: the save is the
// data kit's file again, chunk for chunk and byte for byte, and opened and
// saved again it stays so (the header carries the save's time and name). A
// played game's file keeps its sight counts through the editor the same way,
// and the sight the editor's world counts once a test play starts is the
// sight the game gives the file it loads. A scenario the editor makes
// itself (a new map whose ground changed after it was made, a view left at
// a height of its own) comes back from its load and save byte for byte too.
// Opened in the editor's own world, which fills every player slot, a
// sample is the kit's file again as well, its checksum and its map's sight
// those of the scenario's players, and its load finds the file's checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "corvane/util/tests/StormPeer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/shell/tests/SavedHeader.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using savedchunks::ChunksOf;
using Chunk = savedchunks::SavedChunk;

// A chunk's record: a packed one unpacked.
std::string Unpacked(const std::string& bytes)
{
    if (bytes.size() <= 12 || bytes.compare(0, 4, "PK01") != 0) return bytes;
    Bytes out;
    if (PeerExplode(Bytes(bytes.begin() + 12, bytes.end()), out) != 0) return "unreadable";
    return std::string(out.begin(), out.end());
}

class HeadlessEditorRoundTrip : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    void TearDown() override
    {
        ZVWorld::SetSightSwitch(true);
        gInScenarioEditor = false;
        HeadlessSampleGame::TearDown();
    }
    // The file opened into the running game, as the editor opens it (no
    // sight counted, the editor's camera) or as a game does, then saved
    // under the name as the editor saves.
    void Open(const std::string& from, bool asEditor)
    {
        End();
        AttachFreshSimulation();
        ZVWorld::SetSightSwitch(!asEditor);
        gInScenarioEditor = asEditor;
        ASSERT_EQ(ZVLoadGame(UWideString(from.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << from << ": " << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    void Save(const std::string& to, uint32_t stamp)
    {
        ASSERT_EQ(ZVSaveGame(UWideString(to.c_str()), stamp, true, UWideString(kzvSavedGamesFolder), true), 0)
            << to << ": " << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    void OpenAndSave(const std::string& from, const std::string& to, uint32_t stamp, bool asEditor = true)
    {
        ASSERT_NO_FATAL_FAILURE(Open(from, asEditor));
        ASSERT_NO_FATAL_FAILURE(Save(to, stamp));
    }
    std::filesystem::path Saves() const { return std::filesystem::path(mFolder->Path()) / "data" / "Saved Games"; }
    std::vector<std::filesystem::path> Samples() const
    {
        const std::filesystem::path samples = std::filesystem::path(GameFolder()) / "data" / "Scenarios";
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(samples))
            if (entry.path().extension() == ".scn") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The map's chunk of a file, unpacked.
    std::string MapOf(const std::filesystem::path& file) const
    {
        for (const Chunk& chunk : ChunksOf(ReadBytes(file)))
            if (chunk.tag == kzvcidMap) return Unpacked(chunk.bytes);
        return {};
    }
};

// The ground of the map's points from (x0, y0) to (x1, y1) set to the
// height, as the editor's elevation tools leave it: below the sea its tiles
// are under water, above it they take the kind given.
void SetGround(ZVMap& map, unsigned long x0, unsigned long y0, unsigned long x1, unsigned long y1, float z, uint32_t kind)
{
    GETerrainMesh* mesh = map.GetTerrainMesh();
    for (unsigned long y = y0; y <= y1; ++y)
        for (unsigned long x = x0; x <= x1; ++x)
            if (mesh->GetIsValidPoint(x, y)) mesh->SetZ(x, y, z);
    for (unsigned long y = y0; y <= y1; ++y)
        for (unsigned long x = x0; x <= x1; ++x) {
            if (!mesh->GetIsValidPoint(x, y)) continue;
            mesh->ComputeVertexNormal(x, y);
            if (!mesh->GetIsValidTile(x, y)) continue;
            if (RTSTile* tile = map.GetTileAt(x, y)) {
                tile->SetElevation(z);
                tile->SetTerrainKind(z < 0.0f ? kzvSEUnderwaterTileKind : kind, int32_t(x), int32_t(y), &map);
            }
        }
}

} // namespace

TEST_F(HeadlessEditorRoundTrip, AScenarioMadeInTheEditorComesBackByteForByte)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path sample = Samples().front();
    std::filesystem::copy_file(sample, Saves() / sample.filename(), std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Open(sample.filename().string(), true));
    // A new map with two lakes, analysed as the editor analyses a new map;
    // then both filled again, which the analysis does not follow.
    const uint32_t kind = ZVTerrainTable::GetDefaultTerrainIndex();
    ZVSEACreateBlankMap blank(nullptr, 49, 49, kind, false);
    ASSERT_TRUE(blank.Build());
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    SetGround(*map, 8, 8, 16, 16, -3.0f, kind);
    SetGround(*map, 30, 30, 38, 38, -3.0f, kind);
    gWorld.AnalyzeMapForEditing();
    SetGround(*map, 8, 8, 16, 16, 0.0f, kind);
    SetGround(*map, 30, 30, 38, 38, 0.0f, kind);
    // The view at rest over the ground's level, as a camera path ends.
    gWorld.mCameraControl.LookAt(GEVector(20.5f, 12.25f, 0.0f), true, false);
    ASSERT_NO_FATAL_FAILURE(Save("made.scn", 1234));
    ASSERT_NO_FATAL_FAILURE(OpenAndSave("made.scn", "again.scn", 1234));
    // The header is the first save's but for the name and the time.
    EXPECT_EQ(savedheader::HeaderDifferences(ReadBytes(Saves() / "made.scn"), ReadBytes(Saves() / "again.scn")), "");
    const std::vector<Chunk> made = ChunksOf(ReadBytes(Saves() / "made.scn")),
                             again = ChunksOf(ReadBytes(Saves() / "again.scn"));
    ASSERT_GE(made.size(), 10u);
    ASSERT_EQ(made.size(), again.size());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(i) + " (tag " + std::to_string(made[i].tag) + ")");
        EXPECT_EQ(made[i].tag, again[i].tag);
        EXPECT_TRUE(made[i].bytes == again[i].bytes)
            << "made and again: " << made[i].bytes.size() << " and " << again[i].bytes.size() << " bytes";
    }
}

TEST_F(HeadlessEditorRoundTrip, ASampleScenarioSavedByTheEditorComesBackByteForByte)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::filesystem::path> files = Samples();
    ASSERT_GE(files.size(), 2u);
    for (const std::filesystem::path& sample : files) {
        SCOPED_TRACE(sample.filename().string());
        std::filesystem::copy_file(sample, Saves() / sample.filename(), std::filesystem::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(OpenAndSave(sample.filename().string(), "once.scn", 1234));
        ASSERT_NO_FATAL_FAILURE(OpenAndSave("once.scn", "twice.scn", 1234));
        // The header names the save and its time; the rest is the kit's.
        ZVPSaveGameHeader kitHeader, onceHeader;
        {
            FSFileSpec kitFile(UWideString(sample.string().c_str()));
            FSFileSpec onceFile(UWideString((Saves() / "once.scn").string().c_str()));
            ASSERT_EQ(ZVLoadSavedGameHeader(kitFile, kitHeader), 0);
            ASSERT_EQ(ZVLoadSavedGameHeader(onceFile, onceHeader), 0);
        }
        EXPECT_EQ(kitHeader.mDescription, onceHeader.mDescription);
        EXPECT_EQ(kitHeader.mPlayerNames, onceHeader.mPlayerNames);
        EXPECT_EQ(kitHeader.mMajor, onceHeader.mMajor);
        EXPECT_EQ(kitHeader.mMinor, onceHeader.mMinor);
        EXPECT_EQ(kitHeader.mPlayerCount, onceHeader.mPlayerCount);
        EXPECT_EQ(kitHeader.mChunkIds, onceHeader.mChunkIds);
        EXPECT_TRUE(kitHeader.mMediaStrings == onceHeader.mMediaStrings);
        // The whole header, its game options among them, is the kit's but
        // for the name and the time, and stays so.
        EXPECT_EQ(savedheader::HeaderDifferences(ReadBytes(sample), ReadBytes(Saves() / "once.scn")), "");
        EXPECT_EQ(savedheader::HeaderDifferences(ReadBytes(Saves() / "once.scn"), ReadBytes(Saves() / "twice.scn")), "");
        const std::vector<Chunk> kit = ChunksOf(ReadBytes(sample)), once = ChunksOf(ReadBytes(Saves() / "once.scn")),
                                 twice = ChunksOf(ReadBytes(Saves() / "twice.scn"));
        ASSERT_GE(once.size(), 10u);
        ASSERT_EQ(once.size(), twice.size());
        ASSERT_EQ(kit.size(), once.size());
        // Every chunk, the map's sight counts and the checksum among them,
        // is the kit's: the kit writes its file before any unit has looked
        // about, and the editor's world counts no sight.
        for (size_t i = 0; i < once.size(); ++i) {
            SCOPED_TRACE("chunk " + std::to_string(i) + " (tag " + std::to_string(kit[i].tag) + ")");
            EXPECT_EQ(once[i].tag, twice[i].tag);
            EXPECT_TRUE(once[i].bytes == twice[i].bytes)
                << "once and twice: " << once[i].bytes.size() << " and " << twice[i].bytes.size() << " bytes";
            ASSERT_EQ(kit[i].tag, once[i].tag);
            EXPECT_TRUE(Unpacked(kit[i].bytes) == Unpacked(once[i].bytes))
                << "the kit's and once: " << kit[i].bytes.size() << " and " << once[i].bytes.size() << " bytes";
        }
    }
}

TEST_F(HeadlessEditorRoundTrip, ThePlayedSightOfAFileIsKeptByTheEditorAndCountedAgainForTestPlay)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    for (const std::filesystem::path& sample : Samples()) {
        SCOPED_TRACE(sample.filename().string());
        std::filesystem::copy_file(sample, Saves() / sample.filename(), std::filesystem::copy_options::overwrite_existing);
        const std::string kitMap = MapOf(sample);
        ASSERT_FALSE(kitMap.empty());
        // A game's load lets every unit see: its save holds their sight.
        ASSERT_NO_FATAL_FAILURE(OpenAndSave(sample.filename().string(), "played.scn", 1234, false));
        const std::string played = MapOf(Saves() / "played.scn");
        ASSERT_FALSE(played.empty());
        EXPECT_FALSE(played == kitMap) << "a game's units see about them";
        // The editor keeps those counts as the file held them: neither
        // back to explored nor counted twice.
        ASSERT_NO_FATAL_FAILURE(OpenAndSave("played.scn", "edited.scn", 1234));
        EXPECT_TRUE(MapOf(Saves() / "edited.scn") == played);
        // The editor's world of the kit's file, counted once its test play
        // starts, sees as the game's load of it; withdrawn again, it sees
        // nothing and saves the same whichever way it is saved next.
        ASSERT_NO_FATAL_FAILURE(Open(sample.filename().string(), true));
        gWorld.SetSightCounted(true);
        EXPECT_TRUE(ZVWorld::IsSightCounted());
        ASSERT_NO_FATAL_FAILURE(Save("tested.scn", 1234));
        EXPECT_TRUE(MapOf(Saves() / "tested.scn") == played);
        gWorld.SetSightCounted(true);
        ASSERT_NO_FATAL_FAILURE(Save("again.scn", 1234));
        EXPECT_TRUE(MapOf(Saves() / "again.scn") == played) << "a second start counts nothing twice";
        gWorld.SetSightCounted(false);
        EXPECT_FALSE(ZVWorld::IsSightCounted());
        ASSERT_NO_FATAL_FAILURE(Save("withdrawn.scn", 1234));
        ASSERT_NO_FATAL_FAILURE(OpenAndSave("withdrawn.scn", "withdrawn2.scn", 1234));
        EXPECT_TRUE(MapOf(Saves() / "withdrawn.scn") == MapOf(Saves() / "withdrawn2.scn"));
        gWorld.SetSightCounted(true);
        ASSERT_NO_FATAL_FAILURE(Save("recounted.scn", 1234));
        EXPECT_TRUE(MapOf(Saves() / "recounted.scn") == played) << "counted, withdrawn and counted again";
    }
}

// The scenario editor's world holds all sixteen player slots (the slots past
// the scenario's players take computer players); the file it saves holds the
// scenario's players, and sums them alone.
TEST_F(HeadlessEditorRoundTrip, ASampleOpenedInTheEditorsWorldOfEverySlotSavesAsTheKitWroteIt)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    // The editor's manager and the load's report line, for the test alone.
    struct EditorScope {
        uitest::Display display;
        ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
        ZVUIManager* savedManager = gUIManager;
        std::function<void(const UWideString&)> savedReport = ZVGetWorldStartHooks().mReportGameState;
        std::vector<std::string> reports;
        EditorScope()
        {
            manager.mInEditor = true;
            gUIManager = &manager;
            ZVGetWorldStartHooks().mReportGameState = [this](const UWideString& text) {
                reports.emplace_back(static_cast<const char*>(text));
            };
        }
        ~EditorScope()
        {
            ZVGetWorldStartHooks().mReportGameState = savedReport;
            gUIManager = savedManager;
        }
    } scope;
    std::vector<std::string>& reports = scope.reports;
    for (const std::filesystem::path& sample : Samples()) {
        SCOPED_TRACE(sample.filename().string());
        std::filesystem::copy_file(sample, Saves() / sample.filename(), std::filesystem::copy_options::overwrite_existing);
        reports.clear();
        ASSERT_NO_FATAL_FAILURE(OpenAndSave(sample.filename().string(), "slots.scn", 1234));
        EXPECT_EQ(gWorld.GetPlayerCount(), krtsPlayerTableSize) << "the editor's world fills every slot";
        ASSERT_NE(gWorld.GetGameMap(), nullptr);
        EXPECT_EQ(gWorld.GetGameMap()->GetPlayerCount(), krtsPlayerTableSize);
        // The load compares the file's checksum with the scenario's players'.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("(checksum OK)"), std::string::npos) << reports[0];
        // The header names the scenario's players alone, as the kit's does.
        EXPECT_EQ(savedheader::HeaderDifferences(ReadBytes(sample), ReadBytes(Saves() / "slots.scn")), "");
        const std::vector<Chunk> kit = ChunksOf(ReadBytes(sample)), saved = ChunksOf(ReadBytes(Saves() / "slots.scn"));
        ASSERT_GE(kit.size(), 10u);
        ASSERT_EQ(kit.size(), saved.size());
        for (size_t i = 0; i < kit.size(); ++i) {
            SCOPED_TRACE("chunk " + std::to_string(i) + " (tag " + std::to_string(kit[i].tag) + ")");
            ASSERT_EQ(kit[i].tag, saved[i].tag);
            EXPECT_TRUE(Unpacked(kit[i].bytes) == Unpacked(saved[i].bytes))
                << "the kit's and the editor's: " << kit[i].bytes.size() << " and " << saved[i].bytes.size() << " bytes";
        }
    }
}
