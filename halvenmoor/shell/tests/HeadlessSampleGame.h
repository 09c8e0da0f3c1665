// A game on the staged sample data, run headless by a real session: the
// database read from the program folder, the unit classes and goals
// registered, and a new game of a human player and a computer opponent,
// each with a finished town centre. The fixtures of the session's services
// start from it.
#pragma once

#include <gtest/gtest.h>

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
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVDataPath.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/shell/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

class HeadlessSampleGame : public ::testing::Test {
protected:
    static constexpr int32_t kTownCentreClass = 3;

    static std::string GameFolder()
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        return dir != nullptr ? dir : "";
    }
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        FSInitialize(UWideString(GameFolder().c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        ZVTakeStartupProblems();
        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((GameFolder() + "/data/").c_str())), true);
        ZVSetDataPath(mPath);
        mOldDataPath = gDataPath;
        gDataPath = mPath;
        ZVRegisterDatabaseTables();
        gStartupManager.RunAllNodes();
        for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
        AllocatePhysicalModels(0.0f);
        ZVInstallActiveGroupHooks();
        ZVUGAttackUnit::Register();
        ZVUGBuildRepair::Register();
        ZVUGGather::Register();
        ZVLoadUnitClasses();
        ZVGetSimulationClock() = ZVSimulationClock();
        mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
    }
    void TearDown() override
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
    // A human player (1) and a computer opponent (2), each with a town
    // centre at its point, adopted through the pre-loading seam; every unit
    // finished and whole.
    void BeginTwoTowns(uint32_t seed, const float (&at)[2][2])
    {
        ClearWorld();
        gWorld.SetRandomSeed(seed);
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 3;
        options.mMapSize = 0;
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 13;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        ZVUnitClass* centre = ZVGetUnitClass(kTownCentreClass);
        ASSERT_NE(centre, nullptr);
        for (int i = 0; i < 2; ++i) {
            RTSPlayer* owner = gGameState.GetPlayer(i + 1);
            GETransformation t;
            t.MakeIdentity();
            const float x = at[i][0], y = at[i][1];
            t.SetPosition(x, y, 0.0f);
            ZVComplexUnit* u = ZVComplexUnit::Create(centre, t, owner, ZVComplexUnit::GetGoalQueueCountFor(centre));
            u->mPosition = GE3DPoint(x, y, 0.0f);
            if (u->GetTile() != nullptr) centre->AddToTile(*u);
            owner->AppendPendingUnit(*u);
        }
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_NE(mEnemy, nullptr);
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit)) {
                u->mConstructionComplete = 1;
                u->SetHitPoints(u->GetMaxHitPoints(), true);
            }
    }
    // A finished, whole unit of the class at the tile, or null.
    static ZVComplexUnit* Place(RTSPlayer* owner, int32_t classId, int32_t x, int32_t y)
    {
        ZVComplexUnit* unit = ZVUUCreateUnit(owner, classId, x, y, true, 0.0f);
        if (unit == nullptr) return nullptr;
        unit->mConstructionComplete = 1;
        unit->SetHitPoints(unit->GetMaxHitPoints(), true);
        return unit;
    }
    // A tile of open ground beside the player's town centre (as the fights
    // of the economy tests stand).
    void Ground(int32_t& x, int32_t& y) const
    {
        x = y = 0;
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        x = centres.front()->GetTileX() - 14;
        y = centres.front()->GetTileY() - 12;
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
    // The unit, through the game's messages from its owner's slot, ordered
    // to attack the target.
    void OrderAttack(ZVComplexUnit& unit, const ZVComplexUnit& target)
    {
        auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
        ASSERT_NE(owner, nullptr);
        Send({new ZVMSelectUnits({unit.GetID()}, uint8_t(owner->GetPlayerNumber()), 0),
              new ZVMAttackUnit(target.GetID(), 0, 0)},
             owner);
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

    std::unique_ptr<ZVGameSession> mSession;
    ZVSelectionSequence mSequence;
    std::unique_ptr<ZVPhysics> mPhysics;
    ZVPlayer* mPlayer = nullptr;
    ZVPlayer* mEnemy = nullptr;
    FSPath* mPath = nullptr;
    FSPath* mOldDataPath = nullptr;
};
