// The frame reads the world and writes only its own fields into units: a
// game run with the graphics thread copying every unit into cache records
// on every frame gives the checksums of the same game run headless.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

// Every frame: each unit of the world gets its cache record, as the unit
// lists do (the visual-change flag is cleared, the record slot written).
class CopyingLayer : public ZVRenderObject {
public:
    void CopyData() override
    {
        ZVROViewKey view;
        // The scene number is raised before use, so the first frame is scene 1 and a later frame
        // gets a higher number than the one before it.
        gCopyingManager->BeginFrame(++mScene, view);
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld())
            if (auto* unit = dynamic_cast<ZVUnit*>(u)) gCopyingManager->AcquireRecordForUnit(*unit, false);
        // Counted only after the walk over the units, so a test thread that sees the count rise
        // knows a whole copy has ended.
        mFrames.fetch_add(1);
    }
    // Atomic because the graphics thread adds to it while the test thread polls it in Play.
    std::atomic<uint32_t> mFrames{0};

private:
    uint32_t mScene = 0;
};

// Play is the way in: Begin builds a game from a seed, the loop steps it and notes one checksum
// per step, End takes it down. Whatever Begin sets must be the same in both runs, or the checksums
// differ for reasons that have nothing to do with drawing.
class ZVFrameDeterminismTest : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        std::vector<ZVTableRecord> colours;
        // Seventeen records give the indices 0 to 16, and Begin gives its players colour 16, the
        // last of them. For i = 16 the three floats are 0.8, 0.5 and 0.2.
        for (int i = 0; i < 17; ++i) {
            ZVTableRecord r(ZVFindTableInfo(10)->mLayout);
            r.SetFloat(108, float(i) / 20.0f);
            r.SetFloat(112, 0.5f);
            r.SetFloat(116, 1.0f - float(i) / 20.0f);
            colours.push_back(r);
        }
        ZVGetTable(10)->Assign(colours);
        std::vector<ZVTableRecord> civilisations;
        for (int32_t c = 0; c <= 3; ++c) {
            ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
            r.SetInt(4, c);
            r.SetInt(212, 5);
            r.SetInt(216, 9);
            // Offsets 220 to 296 in steps of 4 are twenty integers, all set to -1.
            for (uint32_t o = 220; o <= 296; o += 4) r.SetInt(o, -1);
            civilisations.push_back(r);
        }
        ZVGetTable(39)->Assign(civilisations);
        mKind = MakeClass(20, 5, 60, 6.0f);
        Stats(mKind).mLineOfSight = 6.0f;
        Stats(mKind).mReloadTime = 1000;
    }
    void TearDown() override
    {
        // End comes first, while the session it detaches the physics from still exists. After a
        // finished Play this is a second End: the world is cleared again and the physics pointer
        // is already null.
        End();
        mSession.reset();
        gGameState.Clear();
        ZVGetSimulationClock() = ZVSimulationClock();
        CombatFixture::TearDown();
    }
    static void ClearWorld()
    {
        // The write lock keeps a frame of the graphics thread from walking the unit list while it
        // is emptied.
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
    }
    void Begin(uint32_t seed)
    {
        ClearWorld();
        mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
        gWorld.SetRandomSeed(seed);
        ZVGameOptions options;
        // Every slot gets the same filler values first; slots 0 and 1 are then given the types
        // that differ.
        for (ZVPlayerOptions& entry : options.mPlayerOptions) {
            entry.mPlayerType = 3;
            entry.mColor = 16;
        }
        options.mGameKind = 3;
        options.mStartingEpoch = 7;
        options.mEndingEpoch = 9;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        // The positions come from a generator started with the run's own seed, so both runs place
        // the twelve units alike.
        URandom placement(seed);
        for (uint32_t side = 1; side <= 2; ++side) {
            RTSPlayer* owner = gGameState.GetPlayer(side);
            for (int i = 0; i < 6; ++i) {
                GETransformation t;
                // Two statements fix the order of the draws, x before y. Unit 2 of side 2 stands
                // at kOrigin + 1.8 and kOrigin + 3.0, each plus its own draw times 0.3.
                const float x = kOrigin + float(i) * 0.9f + float(placement.Generate()) * 0.3f;
                const float y = kOrigin + (side == 1 ? 0.0f : 3.0f) + float(placement.Generate()) * 0.3f;
                t.SetPosition(x, y, 0.0f);
                ZVComplexUnit* u = ZVComplexUnit::Create(mKind, t, owner, ZVComplexUnit::GetGoalQueueCountFor(mKind));
                u->mPosition = GE3DPoint(x, y, 0.0f);
                if (u->GetTile() != nullptr) mKind->AddToTile(*u);
                owner->AppendPendingUnit(*u);
            }
        }
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        // The players were asked of gGameState above; once the game is adopted and the managers
        // are released, they are looked up in gWorld.
        for (uint32_t side = 1; side <= 2; ++side)
            if (auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(side))) p->mUnitsKeepingInGame = 6;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) full->GetClass()->AcquireTarget(*full, nullptr);
    }
    void End()
    {
        // The world is emptied and the session lets go of the physics before the physics is freed,
        // so the session is not left with a pointer to a dead object.
        ClearWorld();
        if (mSession) mSession->AttachSimulation(nullptr);
        mPhysics.reset();
    }
    // Checksums after each of n steps; with frames, the graphics thread
    // draws at least one frame between two steps.
    std::vector<uint32_t> Play(uint32_t seed, uint32_t n, CopyingLayer* frames)
    {
        Begin(seed);
        std::vector<uint32_t> sums;
        for (uint32_t step = 0; step < n; ++step) {
            mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, 0, 10, false, false));
            mPhysics->RunReleasedSteps();
            if (frames != nullptr) {
                // Two more copies are awaited, not one. With 7 seen, copy 8 may have begun before
                // this step ended, but copy 9 began after the count was read and so saw the
                // stepped world.
                const uint32_t seen = frames->mFrames.load();
                EXPECT_TRUE(WaitFor([&] { return frames->mFrames.load() >= seen + 2; }));
            }
            // The graphics thread may be copying at this moment; a read lock is enough, as the
            // checksum is only read from the world here.
            gWorld.GetLock()->ReadLock();
            sums.push_back(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu));
            gWorld.GetLock()->ReadUnlock();
        }
        End();
        return sums;
    }

    ZVUnitClass* mKind = nullptr;
    std::unique_ptr<ZVGameSession> mSession;
    ZVSelectionSequence mSequence;
    std::unique_ptr<ZVPhysics> mPhysics;
};

TEST_F(ZVFrameDeterminismTest, ARunWithFramesDrawingHasTheHeadlessChecksums)
{
    const std::vector<uint32_t> headless = Play(2468, 30, nullptr);

    FrameLog log;
    FrameRasterizer rasterizer(log);
    ZVGraphics graphics(&rasterizer, 0, nullptr);
    CopyingLayer layer;
    graphics.PostAddRenderObject(&layer);
    graphics.ResumeRendering();
    const std::vector<uint32_t> drawn = Play(2468, 30, &layer);
    // The layer is a local declared after the graphics object and dies before it, so the thread
    // must have dropped it by then; the synchronising call waits for that.
    graphics.PostRemoveAllRenderObjects();
    graphics.SynchronizeWithGraphicsThread(false);
    graphics.StopThread();

    ASSERT_EQ(headless.size(), 30u);
    EXPECT_EQ(drawn, headless);
    EXPECT_NE(headless.front(), headless.back()); // the steps change the state
    // Thirty steps that each waited for two more copies make at least 60, so this fails if no
    // frames ran beside the game.
    EXPECT_GT(layer.mFrames.load(), 30u);
}

} // namespace
