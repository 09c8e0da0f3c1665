// The attack order on 64 targets given to a full selection (63 units, the
// most a selection message carries), run through the execution wrappers on
// a real world as every machine runs it.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// Sets up a small three-player world by hand, selects player 1's units once, then times the same
// attack order against player 2's units over and over. Set-up, selection and teardown stay outside
// the timed loop. The units' stats are reached through this file-wide pointer and a service hook,
// both set before the first unit is created and taken back after the world is gone.
ZVUnitClassUpgrade* gSoldierStats = nullptr;
// Ignores its arguments, so a lookup for either owner gives the one shared stats object.
ZVUnitClassUpgrade* SoldierStats(RTSPlayer*, int32_t) { return gSoldierStats; }

struct World : ZVWorld {
    ~World() override { Clear(); }
};

void BM_AttackUnitsOn64Targets(benchmark::State& state)
{
    maptest::InstallTables();
    ZVMessage::RegisterGameMessages();
    ZVResetGroupPathServices();
    ZVResetCombatCounts();
    ZVGetUnitServices().mGetUpgrade = &SoldierStats;
    FixtureSources sources;
    ZVUnitClass* soldier = ZVCreateUnitClass(MakeClassRecord(10, 5, "soldier"), sources);
    soldier->mMaxHitPoints = 100;
    soldier->mMaxVelocity = 2.0f;
    soldier->mAcceleration = 1.0f;
    soldier->mMovementDomain = kzvDomainLand;
    soldier->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
    auto stats = std::make_unique<ZVUnitClassUpgrade>(*soldier);
    stats->mMaxVelocity = 2.0f;
    stats->mAttack = 5.0f;
    // A borrowed pointer: stats is declared outside the inner block, so it outlives the world and
    // its units.
    gSoldierStats = stats.get();
    {
        World world;
        for (uint32_t i = 0; i < 3; ++i) {
            auto* player = new ZVPlayer("p", i);
            // Player 1 gets the host slot and player 2 slot 1; for player 0 the subtraction wraps
            // and the cast leaves 255.
            player->SetControllingSlot(static_cast<uint8_t>(i == 1 ? kneSlotHost : i - 1));
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(3);
        world.SetMap(new ZVMap(128, 128, 3, maptest::kMeadow));
        ZVSelectionSequence sequence;
        ZVWorldExecution execution(world, sequence);
        std::vector<ZVComplexUnit*> units;
        // Places a unit at a point and on the matching tile; the casts drop any fraction, so 46.0
        // becomes tile 46.
        auto add = [&](uint32_t owner, float x, float y) {
            GETransformation at;
            at.SetPosition(x, y, 0.0f);
            RTSPlayer* player = world.GetPlayer(owner);
            ZVComplexUnit* u = ZVComplexUnit::Create(soldier, at, player, 1);
            player->AddUnit(*u, false);
            u->SetTile(world.GetMap()->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)));
            u->SetTilePosition(int32_t(x), int32_t(y));
            u->mHitPoints = 100;
            units.push_back(u);
            return u;
        };
        std::vector<uint32_t> ids;
        // Rows of eight: the last unit, i = 62, stands at (46, 47).
        for (int i = 0; i < 63; ++i) ids.push_back(add(1, 40.0f + float(i % 8), 40.0f + float(i / 8))->GetID());
        ZVMAttackUnits attack;
        for (int i = 0; i < 64; ++i) attack.AddTarget(add(2, 70.0f + float(i % 8), 70.0f + float(i / 8))->GetID());
        attack.SetOriginatingSlot(kneSlotHost);

        ZVMSelectUnits select(ids, 1, 0);
        select.SetOriginatingSlot(kneSlotHost);
        select.SetSelectionSequence(1);
        if (!ZVMessage::ExecuteSelectionMessage(select, execution)) state.SkipWithError("the selection was refused");
        // The order carries the same sequence number as the selection, tying it to the units
        // selected above. If the selection was refused, the loop below runs no pass, but the
        // teardown still does.
        attack.SetSelectionSequence(1);
        uint32_t ran = 0;
        for (auto _ : state) {
            ran += ZVMessage::ExecuteGameMessage(attack, execution) ? 1 : 0;
            // The groups the order replaced go as the owner's update lets them.
            ZVDisbandQueuedGroups();
        }
        benchmark::DoNotOptimize(ran);

        // Units stop their goals and leave their groups before the queued groups are disbanded and
        // the world is cleared. This function's references go last, so the pointers in units stay
        // usable until then.
        for (ZVComplexUnit* u : units) {
            u->StopAllGoals();
            u->SetActiveGroup(nullptr);
        }
        ZVDisbandQueuedGroups();
        world.Clear();
        for (ZVComplexUnit* u : units) u->ReleaseReference();
    }
    soldier->Dereference();
    gSoldierStats = nullptr;
    // Cleared because stats is destroyed on return, and a hook left set would outlive what it
    // serves.
    ZVGetUnitServices().mGetUpgrade = nullptr;
}
BENCHMARK(BM_AttackUnitsOn64Targets);

} // namespace
