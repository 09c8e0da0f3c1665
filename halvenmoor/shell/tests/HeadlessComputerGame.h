// A whole game headless on a random map of the sample data against a
// computer player, set up as the match's whole game sets one up (the first
// epoch a game may start in, the plentiful stock): the smallest Continental
// map, the idle human (team 1) and the computer player at the slider
// (team 2), the computer players' scheduler installed for the game.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"

class HeadlessComputerGame : public HeadlessSampleGameGivingUnitsBack {
protected:
    void SetUp() override
    {
        HeadlessSampleGameGivingUnitsBack::SetUp();
        gArtificialIntelligence = &mScheduler;
    }
    void TearDown() override
    {
        End();
        gArtificialIntelligence = nullptr;
        ZVGetGameStartSeams().generateRandomMap = nullptr;
        ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
        ZVRandomMap::ClearMapTypes();
        HeadlessSampleGameGivingUnitsBack::TearDown();
    }
    // The sample data's random-map generator made ready, and a game of the
    // options started on its map of the seed, not yet taken on.
    void StartOnRandomMap(uint32_t seed, const ZVGameOptions& options)
    {
        const std::string folder = GameFolder() + "/";
        ASSERT_EQ(ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                          FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())),
                                          nullptr),
                  0);
        ZVInstallRandomMapStart();
        ClearWorld();
        gWorld.SetRandomSeed(seed);
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    }
    // The started game taken on: the units' map and the world's players.
    void AdoptStartedGame()
    {
        ZVGetUnitServices().mMap = gGameState.mMap;
        AdoptTheGame();
    }
    // The tile of the player's first building, or (-1, -1).
    static std::pair<int32_t, int32_t> FirstBuildingTile(const RTSPlayer& player)
    {
        for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit);
                u != nullptr && u->GetClass() != nullptr && u->GetClass()->IsBuilding())
                return {u->GetTileX(), u->GetTileY()};
        return {-1, -1};
    }
    // The observer in the first row, the two computer players in two teams,
    // on the middle Continental map at slider 2, set up as the match sets up
    // its computer players' games.
    static ZVGameOptions TwoComputersAndAnObserverOnContinental()
    {
        ZVGameOptions options = TwoSides(0);
        options.mMultiplayer = true;
        options.mMapType = UWideString("Continental");
        options.mMapSize = 1;
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 9;
        options.mStartingResources = 3;
        options.mDifficultySlider = 2;
        options.mDifficultyLevel = ZVDifficultySliderToLevel(2);
        options.mPlayerOptions[0].mPlayerType = 2;
        options.mPlayerOptions[0].mTeam = 0;
        for (uint32_t k = 0; k < 2; ++k) {
            ZVPlayerOptions& entry = options.mPlayerOptions[1 + k];
            entry.mPlayerType = 0;
            entry.mColor = 1 + k;
            entry.mEntryValue = 1 + k;
            entry.mTeam = 1 + k;
        }
        options.mVictoryAllowed = true;
        // Won by conquest only, as the match plays it (the computer players
        // raise the sample's shrine, a wonder, as a matter of course).
        options.mWondersForVictory = 0;
        return options;
    }

    void Begin(uint32_t seed, int32_t slider)
    {
        ZVGameOptions options = TwoSides(0);
        options.mMapType = UWideString("Continental");
        options.mStartingResources = 3;
        options.mDifficultySlider = slider;
        options.mPlayerOptions[0].mTeam = 1;
        options.mPlayerOptions[1].mTeam = 2;
        // The shrine the computer player raises is a wonder: no wonder
        // victory ends these games.
        options.mWondersForVictory = 0;
        StartOnRandomMap(seed, options);
        if (HasFatalFailure()) return;
        AdoptStartedGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(mEnemy, nullptr);
        ASSERT_NE(mEnemy->GetComputerPlayer(), nullptr);
        mScheduler.RebuildPlayerList(gWorld);
    }

    ZVArtificialIntelligence mScheduler;
};

// The sample world headless with the computer players' scheduler installed,
// for tests that set their own towns up.
class HeadlessComputerWorld : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
        gArtificialIntelligence = &mScheduler;
    }
    void TearDown() override
    {
        End();
        gArtificialIntelligence = nullptr;
        Stop();
    }

    // A town's guard raised from the given units: where the attack
    // commander's selector would have a guard trained it is given these
    // units (each selection counted in *selections), then the defence
    // commander takes its turn with guard troops on. The selector as it was
    // comes back, for the test to put back once the guard has formed.
    struct RaisedGuard {
        std::function<void(ZVCPUnitSelectionGroup&)> mSelector;
        const ZVCPMilitaryAidPackage* mPackage = nullptr;
    };
    RaisedGuard RaiseTownGuard(ZVComputerPlayer& cp, const ZVTown& town, const std::vector<uint32_t>& own,
                               int* selections = nullptr)
    {
        ZVCPAttackCommander& commander = cp.GetCombatManager().GetAttackCommander();
        RaisedGuard raised;
        raised.mSelector = commander.GetPeers().mSelectUnits;
        commander.GetPeers().mSelectUnits = [selections, selector = raised.mSelector, own](ZVCPUnitSelectionGroup& s) {
            if (selections != nullptr) ++*selections;
            selector(s);
            if (s.mSelectedUnitIDs.empty()) {
                s.mSelectedClassIDs.clear();
                s.mSelectedUnitIDs = own;
            }
        };
        RunUntil([] { return false; }, 5);
        ZVCPDefenseCommander& dc = *cp.GetCombatManager().GetDefenseCommander();
        dc.mGuardTroopsEnabled = 1;
        dc.Update(ZVGetComputerPlayerServices().GameTime());
        raised.mPackage = dc.GetAidPackage(uint32_t(town.GetTownID()));
        return raised;
    }

    ZVArtificialIntelligence mScheduler;
};
