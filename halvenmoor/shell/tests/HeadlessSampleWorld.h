// A game on the staged sample data, run headless by a real session: the
// database read from the program folder, the unit classes and goals
// registered, and a new game of a human player and a computer opponent,
// each with a finished town centre. The test fixture and the step trace
// program both play it; it reports its problems rather than asserting.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/ZVWorld.h"

class HeadlessSampleWorld {
public:
    static constexpr int32_t kTownCentreClass = 3;

    // The program folder: the CORVANE_GAME_DIR environment value, else empty.
    static std::string GameFolder()
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        return dir != nullptr ? dir : "";
    }
    // Reads the database and the unit classes of the program folder's
    // sample data; the start-up's problems are given back.
    std::vector<std::string> Start(const std::string& folder)
    {
        FSInitialize(UWideString(folder.c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        ZVTakeStartupProblems();
        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((folder + "/data/").c_str())), true);
        ZVSetDataPath(mPath);
        mOldDataPath = gDataPath;
        gDataPath = mPath;
        ZVRegisterDatabaseTables();
        gStartupManager.RunAllNodes();
        std::vector<std::string> problems = ZVTakeStartupProblems();
        AllocatePhysicalModels(0.0f);
        ZVInstallActiveGroupHooks();
        // Every goal kind of the game, as its start registers them: a kind
        // missing here would leave its units deaf to their scripts' rules.
        ZVRegisterUnitGoals();
        ZVLoadUnitClasses();
        // The program's start lays out the sight circles once: the players
        // see from their units, as in a game.
        ZVSightBuildRings();
        ZVGetSimulationClock() = ZVSimulationClock();
        mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
        return problems;
    }
    void Stop()
    {
        End();
        mSession.reset();
        gGameState.Clear();
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVReleaseUnitClasses();
        FreePhysicalModels();
        gStartupManager.DeleteAllNodes();
        ZVSetDataPath(nullptr);
        gDataPath = mOldDataPath;
        ZVClearDatabase();
        ZVTakeStartupProblems();
        if (mPath != nullptr) mPath->Dereference();
        mPath = nullptr;
        FSInitialize(UWideString());
    }
    static void ClearWorld()
    {
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
    }
    void End()
    {
        ClearWorld();
        if (mSession) mSession->AttachSimulation(nullptr);
        mPhysics.reset();
    }
    // The options of a game of the kind between a local human (Anna) and a
    // computer opponent, from epoch 5 to 13, on the smallest map.
    static ZVGameOptions TwoSides(int32_t gameKind)
    {
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = gameKind;
        options.mMapSize = 0;
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 13;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        return options;
    }
    // A human player (1) and a computer opponent (2), each with a town
    // centre at its point, adopted through the pre-loading seam; every unit
    // finished and whole, on a map of the size (0: the smallest). Empty, or
    // what went wrong.
    std::string StartTwoTowns(uint32_t seed, const float (&at)[2][2], int32_t mapSize = 0)
    {
        ClearWorld();
        gWorld.SetRandomSeed(seed);
        ZVGameOptions options = TwoSides(3);
        options.mMapSize = mapSize;
        UWideString error;
        if (!gGameState.StartGame(options, error)) return static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        ZVUnitClass* centre = ZVGetUnitClass(kTownCentreClass);
        if (centre == nullptr) return "the sample data has no town centre";
        for (int i = 0; i < 2; ++i) AddPendingTownCentre(*centre, gGameState.GetPlayer(i + 1), at[i][0], at[i][1]);
        for (const StartBuilding& b : mStartBuildings) {
            ZVUnitClass* c = ZVGetUnitClass(b.classId);
            if (c == nullptr) return "the sample data has no class " + std::to_string(b.classId);
            AddPendingTownCentre(*c, gGameState.GetPlayer(1), float(b.x), float(b.y));
        }
        AdoptTheGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        if (mPlayer == nullptr || mEnemy == nullptr) return "the game has not two players";
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit)) {
                u->mConstructionComplete = 1;
                u->SetHitPoints(u->GetMaxHitPoints(), true);
            }
        return "";
    }
    // A town centre of the class for the owner at the point, joining the
    // world when the started game is adopted.
    static void AddPendingTownCentre(ZVUnitClass& centre, RTSPlayer* owner, float x, float y)
    {
        GETransformation t;
        t.MakeIdentity();
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(&centre, t, owner, ZVComplexUnit::GetGoalQueueCountFor(&centre));
        u->mPosition = GE3DPoint(x, y, 0.0f);
        if (u->GetTile() != nullptr) centre.AddToTile(*u);
        owner->AppendPendingUnit(*u);
    }
    // A simulation of its own for the session, in place of the one before
    // (a game is loaded or started into it).
    void AttachFreshSimulation()
    {
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
    }
    // The game the options started, adopted through the pre-loading seam
    // and run by a simulation of its own.
    void AdoptTheGame()
    {
        AttachFreshSimulation();
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
    }
    // A finished, whole unit of the class at the tile, or null.
    static ZVComplexUnit* Place(RTSPlayer* owner, int32_t classId, int32_t x, int32_t y)
    {
        ZVComplexUnit* unit = ZVUUCreateUnit(owner, classId, x, y, true, 0.0f);
        if (unit == nullptr) return nullptr;
        unit->mConstructionComplete = 1;
        unit->SetHitPoints(unit->GetMaxHitPoints(), true);
        // Finished, it takes the zones its class gives (a tower its radar).
        unit->ReevaluateZones(true);
        return unit;
    }
    // The living units of the class the player owns.
    static std::vector<ZVComplexUnit*> Units(const ZVPlayer* player, int32_t classId)
    {
        std::vector<ZVComplexUnit*> out;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == classId &&
                full->mHitPoints > 0 && !full->GetIsQueuedForRemoval())
                out.push_back(full);
        }
        return out;
    }
    // The messages, in one tick, from the slot of the player named (the
    // first town's when none is).
    void Send(const std::vector<ZVMessage*>& messages, const ZVPlayer* from = nullptr)
    {
        if (from == nullptr) from = mPlayer;
        mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, uint32_t(messages.size()), 10, false, false));
        for (ZVMessage* m : messages) {
            m->SetOriginatingSlot(from->GetControllingSlot());
            mPhysics->QueueMessageLocked(m);
        }
        mPhysics->RunReleasedSteps();
    }
    // Runs empty ticks until done or the most, giving each tick's checksum.
    template <class Done> std::vector<uint32_t> RunUntil(Done done, uint32_t most)
    {
        std::vector<uint32_t> sums;
        for (uint32_t step = 0; step < most && !done(); ++step) {
            mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, 0, 10, false, false));
            mPhysics->RunReleasedSteps();
            sums.push_back(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu));
        }
        return sums;
    }

    // Further buildings of the first town the start puts up, as it puts
    // up the town centres: each class at its tile.
    struct StartBuilding {
        int32_t classId, x, y;
    };
    std::vector<StartBuilding> mStartBuildings;

    std::unique_ptr<ZVGameSession> mSession;
    ZVSelectionSequence mSequence;
    std::unique_ptr<ZVPhysics> mPhysics;
    ZVPlayer* mPlayer = nullptr;
    ZVPlayer* mEnemy = nullptr;
    FSPath* mPath = nullptr;
    FSPath* mOldDataPath = nullptr;
};
