// The sample data set's scenario starts as the scenario screens start it:
// a game of type 1 naming "Ford.scn" loads the scenario from the program
// folder's scenarios, its players and their town centres, the local player
// the scenario's human, and a few steps of the game run.
#include <gtest/gtest.h>

#include <filesystem>

#include "HeadlessSampleGame.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"

namespace {

class SampleScenario : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // The Ford's players made as the scenario screens make them, the file's
    // units pending with them and not yet in a world.
    void LoadFord()
    {
        ClearWorld();
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 1;
        options.SetMapType(UWideString("Ford.scn"));
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ASSERT_NE(gGameState.mMap, nullptr);
        ZVGetUnitServices().mMap = gGameState.mMap;
    }
    // A finished unit of the class with the player, as a scenario file
    // read holds it.
    static ZVComplexUnit* PlaceFinished(RTSPlayer& owner, int32_t classId, float x, float y)
    {
        ZVUnitClass* unitClass = ZVGetUnitClass(classId);
        if (unitClass == nullptr) return nullptr;
        GETransformation t;
        t.MakeIdentity();
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* unit =
            ZVComplexUnit::Create(unitClass, t, &owner, ZVComplexUnit::GetGoalQueueCountFor(unitClass));
        unit->mPosition = GE3DPoint(x, y, 0.0f);
        if (unit->GetTile() == nullptr) return nullptr;
        unitClass->AddToTile(*unit);
        unit->mConstructionComplete = 1;
        unit->SetHitPoints(unit->GetMaxHitPoints(), false);
        // A read file's units are the player's, waiting to be placed.
        owner.AddUnit(*unit, false);
        owner.AppendPendingUnit(*unit);
        return unit;
    }
    void Adopt()
    {
        AttachFreshSimulation();
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_NE(mPlayer->mTechTree, nullptr);
    }
    ZVTechTreeNode* Node(int32_t id) const { return mPlayer->mTechTree->GetNode(id); }
};

TEST_F(SampleScenario, TheFordStartsWithItsTwoTowns)
{
    ClearWorld();
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 1;
    options.SetMapType(UWideString("Ford.scn"));
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
    options.mPlayerOptions[0].mLocalFlag = 1;
    // The program registers the saved objects' classes as it starts.
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    EXPECT_TRUE(gGameState.mGameOptions.mScenarioGame);
    ASSERT_EQ(gGameState.GetPlayerCount(), 3u);
    EXPECT_EQ(gGameState.mLocalPlayer, 1u);
    EXPECT_STREQ(static_cast<const char*>(gGameState.GetPlayer(1)->GetName()), "Anna");
    EXPECT_STREQ(static_cast<const char*>(gGameState.GetPlayer(2)->GetName()), "East Town");
    ASSERT_NE(gGameState.mMap, nullptr);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AttachFreshSimulation();
    ZVGetPreLoadSeams().adoptGame(gGameState);
    gGameState.ReleaseManagers();
    size_t centres = 0;
    for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                        u->GetClass()->mId == kTownCentreClass) ++centres;
    EXPECT_EQ(centres, 2u);
    EXPECT_NE(gWorld.GetScenarioManager(), nullptr);
    EXPECT_EQ(RunUntil([] { return false; }, 20).size(), 20u);
}

// A shrine the scenario sets down finished for the west town gives the
// town its technology from the start, though the shrine belongs to the
// next epoch: the seer, which needs the shrine and that epoch, opens once
// the town reaches it. Saved in play and loaded, the trees and the game go
// on as the unbroken one (the start's gift is not given again).
TEST_F(SampleScenario, AShrineTheScenarioSetsDownOpensTheSeerOnceTheNextEpochIsReached)
{
    constexpr int32_t kShrineClass = 35, kBuildShrine = 7110, kTrainSeer = 7103, kAdvanceToSix = 6190;
    constexpr int32_t kFood = 2, kWood = 3, kStone = 4, kGold = 5;
    // Saved games go to a scratch folder, which holds the scenario too (a
    // saved scenario game reads it again).
    UseScratchSaves();
    std::filesystem::create_directories(mFolder->Path() + "/data/Scenarios");
    std::filesystem::copy_file(GameFolder() + "/data/Scenarios/Ford.scn", mFolder->Path() + "/data/Scenarios/Ford.scn");
    ASSERT_NO_FATAL_FAILURE(LoadFord());
    RTSPlayer* west = gGameState.GetPlayer(1);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(PlaceFinished(*west, kShrineClass, 48.0f, 36.0f), nullptr);
    ASSERT_NO_FATAL_FAILURE(Adopt());
    ASSERT_EQ(Units(mPlayer, kShrineClass).size(), 1u);
    ASSERT_NE(Node(kBuildShrine), nullptr);
    ASSERT_NE(Node(kTrainSeer), nullptr);
    EXPECT_EQ(mPlayer->mTechTree->mCurrentEpoch, 5);
    EXPECT_EQ(Node(kBuildShrine)->mResearched, 1) << "the standing shrine gave no technology";
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 0) << "the seer opened before its epoch";
    auto* east = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(east->mTechTree->GetNode(kBuildShrine)->mResearched, 0) << "another player's shrine";

    for (int32_t r : {kFood, kWood, kStone, kGold}) mPlayer->SetResource(r, 5000);
    Units(mPlayer, kTownCentreClass).at(0)->QueueProductionItem(kAdvanceToSix, false, true);
    RunUntil([&] { return mPlayer->mTechTree->mCurrentEpoch == 6; }, 4000);
    ASSERT_EQ(mPlayer->mTechTree->mCurrentEpoch, 6);
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 1) << "the scenario's shrine did not open the seer";

    ASSERT_EQ(ZVSaveGame(UWideString("ford.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 60);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("ford.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(Node(kBuildShrine)->mResearched, 1);
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 1);
    EXPECT_EQ(RunUntil([] { return false; }, 60), unbroken) << "the loaded game parts from the unbroken one";
    End();
    gSaveLoadThreadManager.Stop();
}

} // namespace
