// The editor's quick load of a damaged quick save: the file cut at every
// point of its opening and then at points spread over the whole file, and
// with a chunk that claims more bytes than the file holds, is refused each
// time with a message, the editor keeps the world it had, and its next save
// (after an Undo and a Redo with nothing to step) writes that world as
// before, chunk for chunk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/tests/EditorFixture.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using savedchunks::ChunksOf;
using savedchunks::SavedChunk;

constexpr int32_t kVillagerClass = 2;

class HeadlessEditorDamagedQuickLoad : public HeadlessSampleGame,
                                       protected HeadlessScratchSaves,
                                       protected EditorRig {
protected:
    void TearDown() override
    {
        if (editor != nullptr) StopEditor();
        ZVWorld::SetSightSwitch(true);
        gStartupDirectory = mOldDirectory;
        HeadlessSampleGame::TearDown();
    }
    std::string PathOf(const char* name) const { return mFolder->Path() + "/" + name; }
    std::string Read(const char* name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void Write(const char* name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Saved as the editor's quick save is: into the program's own folder.
    static long Save(const char* name)
    {
        return ZVSaveGame(UWideString(name), 1234, true, UWideString(), true);
    }
    UWideString mOldDirectory = gStartupDirectory;
};

} // namespace

TEST_F(HeadlessEditorDamagedQuickLoad, EveryCutOfTheQuickSaveIsRefusedAndTheEditorKeepsItsWorldAndStillSaves)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    gStartupDirectory = UWideString((mFolder->Path() + "/").c_str());
    End();
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    manager->mInEditor = true;
    ZVWorld::SetSightSwitch(false);
    ZVGameOptions options;
    ZVSetEditorGameOptions(options);
    options.mMapSize = 0;
    AttachFreshSimulation();
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AdoptTheGame();
    const ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    // A unit of each of the new scenario's two players.
    for (uint32_t player : {1u, 2u}) {
        ZVSEUnitRecord villager;
        villager.mClassId = kVillagerClass;
        villager.mPlayer = player;
        villager.mWhere.MakeIdentity();
        villager.mWhere.SetPosition(float(map->GetSizeX() / 2 + 3 * player) + 0.5f, float(map->GetSizeY() / 2) + 0.5f,
                                    0.0f);
        ZVSEAPlaceUnit place({villager});
        place.Execute();
        ASSERT_EQ(place.GetMade().size(), 1u) << "player " << player;
    }
    ASSERT_EQ(Save("ZVQuickSave.scn"), 0) << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string quick = Read("ZVQuickSave.scn");
    const std::vector<SavedChunk> before = ChunksOf(quick);
    ASSERT_GT(before.size(), 4u);
    // The whole file loads in the editor (the world it holds replaces the
    // editor's), and is the world the damaged copies must leave alone.
    ASSERT_EQ(ZVLoadGame(UWideString("ZVQuickSave.scn"), true, true, UWideString(), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    const uint32_t units1 = gWorld.GetPlayer(1)->GetUnitCount(), units2 = gWorld.GetPlayer(2)->GetUnitCount();

    std::vector<std::pair<std::string, std::string>> corpus;
    // Every cut of the opening (the frame and the header), then cuts spread
    // over the rest of the file.
    const size_t step = std::max<size_t>(1, quick.size() / 160);
    for (size_t n = 0; n < quick.size(); n += n < 512 ? 1 : step)
        corpus.emplace_back("cut at " + std::to_string(n), quick.substr(0, n));
    // A chunk that claims far more bytes than follow it: the first chunk's
    // size word (found as ChunksOf finds the chunks).
    {
        const size_t at = quick.find(before[0].bytes);
        ASSERT_NE(at, std::string::npos);
        ASSERT_GE(at, 4u);
        std::string huge = quick;
        for (size_t i = at - 4; i < at; ++i) huge[i] = char(0xFF);
        corpus.emplace_back("a chunk larger than the file", huge);
    }
    for (const auto& [what, bytes] : corpus) {
        SCOPED_TRACE(what);
        Write("ZVQuickSave.scn", bytes);
        gLoadSaveErrorMessage = UWideString();
        EXPECT_NE(ZVLoadGame(UWideString("ZVQuickSave.scn"), true, true, UWideString(), false), 0);
        EXPECT_NE(gLoadSaveErrorMessage.GetLength(), 0u) << "the refusal is told";
        ASSERT_EQ(gWorld.GetGameMap(), map) << "the editor keeps its world";
        ASSERT_NE(gWorld.GetPlayer(2), nullptr);
        EXPECT_EQ(gWorld.GetPlayer(1)->GetUnitCount(), units1);
        EXPECT_EQ(gWorld.GetPlayer(2)->GetUnitCount(), units2);
        if (HasFailure()) break;
    }
    // Undo and Redo with nothing to step (7) change nothing; the editor
    // still saves, and what it saves is the world it kept.
    EXPECT_EQ(ui->Undo(), 7);
    EXPECT_EQ(ui->Redo(), 7);
    ASSERT_EQ(Save("ZVQuickSave.scn"), 0) << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<SavedChunk> after = ChunksOf(Read("ZVQuickSave.scn"));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(before[i].tag));
        EXPECT_EQ(after[i].tag, before[i].tag);
        EXPECT_TRUE(after[i].bytes == before[i].bytes);
    }
}
