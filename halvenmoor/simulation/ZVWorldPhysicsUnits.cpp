// The parts of the simulation's step that run the game's units and players
// over the world.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <typeinfo>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"

#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"

#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The game unit of a unit of the world's list: what dynamic_cast<ZVUnit*>
// gives, found once for each kind of unit (a kind's game unit always lies at
// the same distance from its list unit), since every unit is asked on
// every step.
class GameUnitCasts {
public:
    ZVUnit* Of(RTSUnit& unit)
    {
        const std::type_info* kind = &typeid(unit);
        for (const Cast& c : mCasts)
            if (c.mKind == kind) return c.mIsGameUnit ? reinterpret_cast<ZVUnit*>(reinterpret_cast<char*>(&unit) + c.mOffset) : nullptr;
        ZVUnit* game = dynamic_cast<ZVUnit*>(&unit);
        mCasts.push_back({kind, game != nullptr,
                          game != nullptr ? reinterpret_cast<char*>(game) - reinterpret_cast<char*>(&unit) : 0});
        return game;
    }

private:
    struct Cast {
        const std::type_info* mKind;
        bool mIsGameUnit;
        std::ptrdiff_t mOffset;
    };
    std::vector<Cast> mCasts;
};

} // namespace

bool ZVWorldPhysicsServices::GetIsGamePaused() const { return mWorld.mPausedByPlayer != 0; }

uint32_t ZVWorldPhysicsServices::GetUnitCount() const
{
    uint32_t count = 0;
    for (const RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) ++count;
    return count;
}

void ZVWorldPhysicsServices::UpdateWorld()
{
    mWorld.ApplyActiveUnitChanges();
    mWorld.DeletePendingObjects();
}

void ZVWorldPhysicsServices::UpdateUnits(uint32_t nowMs)
{
    // The list is walked once into a held copy: moving units re-sort the
    // world's list while they update, and units may die on the way.
    std::vector<ZVComplexUnit*> units;
    thread_local GameUnitCasts casts;
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        ZVUnit* simple = casts.Of(*unit);
        ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (full == nullptr) continue;
        full->Reference();
        units.push_back(full);
    }
    const float stepMs = ZVGetSimulationClock().mStepMilliseconds;
    const uint32_t tickMs = std::isfinite(stepMs) && stepMs > 0.0f ? static_cast<uint32_t>(std::lround(stepMs)) : 0u;
    for (ZVComplexUnit* unit : units) {
        ZVUnitClass* unitClass = unit->GetClass();
        if (unitClass != nullptr && unit->GetIsValid()) {
            unit->UpdateModifiers(tickMs);
            unit->EvaluateState(nowMs);
            unitClass->Update(*unit, tickMs);
        }
    }
    for (ZVComplexUnit* unit : units) unit->ReleaseReference();
}

// Units their classes made since the last step (trees, remains, shots,
// trained units) join their owners' lists, with their ids, and then the
// world: its tiles, its region table and its unit list.
void ZVWorldPhysicsServices::RunPlayersPendingChanges()
{
    for (uint32_t index = 0; index < krtsPlayerTableSize; ++index)
        if (RTSPlayer* player = mWorld.GetPlayer(index); player != nullptr && player->GetPendingUnitCount() != 0)
            player->AddPendingUnits(false, true);
    mWorld.ProcessNewUnits();
}

void ZVWorldPhysicsServices::RunPlayersPreUpdate()
{
    // The players' numbers order the updates (each player draws from the
    // one generator); a stable sort keeps table order between equal ones.
    std::vector<ZVPlayer*> players;
    for (uint32_t index = 0; index < krtsPlayerTableSize; ++index)
        if (auto* player = dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(index))) players.push_back(player);
    std::stable_sort(players.begin(), players.end(), [](const ZVPlayer* a, const ZVPlayer* b) {
        return a->GetPlayerNumber() < b->GetPlayerNumber();
    });
    for (ZVPlayer* player : players) player->Update();
}

void ZVWorldPhysicsServices::ReceiveUnitReplacements(const std::vector<std::pair<RTSUnit*, RTSUnit*>>& pairs)
{
    if (pairs.empty()) return;
    std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>> replaced;
    replaced.reserve(pairs.size());
    auto full = [](RTSUnit* unit) -> ZVComplexUnit* {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        return simple != nullptr ? simple->GetComplexUnit() : nullptr;
    };
    for (const auto& [oldUnit, newUnit] : pairs) replaced.emplace_back(full(oldUnit), full(newUnit));
    for (uint32_t index = 1; index < krtsPlayerTableSize; ++index)
        if (auto* player = dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(index))) player->OnUnitsReplaced(replaced);
}

void ZVWorldPhysicsServices::ReplaceUnitReferences(RTSUnit* oldUnit, RTSUnit* newUnit)
{
    if (oldUnit == nullptr) return;
    mWorld.mCameraControl.ReplaceUnit(oldUnit, newUnit);
    auto* oldSimple = dynamic_cast<ZVUnit*>(oldUnit);
    auto* newSimple = dynamic_cast<ZVUnit*>(newUnit);
    ZVComplexUnit* oldFull = oldSimple != nullptr ? oldSimple->GetComplexUnit() : nullptr;
    ZVComplexUnit* newFull = newSimple != nullptr ? newSimple->GetComplexUnit() : nullptr;
    if (ZVScenarioManager* scenario = mWorld.GetScenarioManager(); scenario != nullptr && newUnit != nullptr)
        scenario->ReplaceUnit(oldUnit->GetID(), newUnit->GetID());
    if (ZVZoneManager* zones = mWorld.GetZoneManager(); zones != nullptr && oldFull != nullptr)
        zones->ReplaceUnit(oldFull, newFull);
    if (oldFull != nullptr) ZVCalamityManager::GetSingleton().ReplaceUnit(oldFull, newFull);
    if (ZVContagionManager* contagion = mWorld.GetContagionManager(); contagion != nullptr && oldFull != nullptr)
        contagion->ReplaceUnit(oldFull, newFull);
}

void ZVWorldPhysicsServices::SetEventEffectsEnabled(bool enabled) { ZVSetEventEffectsEnabled(enabled); }

bool ZVWorldPhysicsServices::GetCameraFollowsUnit() const { return mWorld.mCameraControl.FollowsUnit(); }

void ZVWorldPhysicsServices::RunPlayersPostUpdate()
{
    for (uint32_t index = 0; index < krtsPlayerTableSize; ++index)
        if (auto* player = dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(index))) player->ApplyUnitStateChanges();
    if (mAfterPlayersUpdate) mAfterPlayersUpdate();
    // Orders the computer players gave on no unit go before the step ends.
    DropGoalsNeedingUnitsOutOfGame();
}

void ZVWorldPhysicsServices::RemovePlayersQueuedUnits()
{
    for (uint32_t index = 0; index < krtsPlayerTableSize; ++index)
        if (RTSPlayer* player = mWorld.GetPlayer(index)) player->RemoveQueuedUnits();
    DropGoalsNeedingUnitsOutOfGame();
}

void ZVWorldPhysicsServices::DropGoalsNeedingUnitsOutOfGame()
{
    // Once units have left the game (here or earlier in the step), or an
    // attack has come to name no target, a goal that needs such a unit goes
    // as a game loaded from a save, which cannot find that unit, drops it:
    // a unit's with its queue, a queued state change's order, a moving
    // group's goal.
    const uint32_t takenOut = RTSPlayer::GetUnitsTakenOutCount();
    const uint32_t letGo = ZVUnitGoal::GetUnitsLetGoCount();
    if (takenOut == mUnitsTakenOutSeen && letGo == mUnitsLetGoSeen) return;
    mUnitsTakenOutSeen = takenOut;
    mUnitsLetGoSeen = letGo;
    for (uint32_t index = 0; index < krtsPlayerTableSize; ++index) {
        RTSPlayer* player = mWorld.GetPlayer(index);
        for (RTSUnit* unit = player != nullptr ? player->GetFirstUnit() : nullptr; unit != nullptr;
             unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) full->DropGoalsNeedingUnitsOutOfGame();
        if (auto* full = dynamic_cast<ZVPlayer*>(player)) full->DropGoalsNeedingUnitsOutOfGame();
    }
}

void ZVWorldPhysicsServices::UpdateScenario()
{
    ZVScenarioManager* scenario = mWorld.GetScenarioManager();
    if (scenario == nullptr) return;
    const float tick = gPhysicsThread != nullptr ? gPhysicsThread->GetTickLengthSeconds() * 1000.0f : 100.0f;
    scenario->Update(tick);
}

void ZVWorldPhysicsServices::IdleScenario(uint32_t milliseconds)
{
    ZVScenarioManager* scenario = mWorld.GetScenarioManager();
    if (scenario == nullptr || ZVScenarioManager::sIsEditorOpen == nullptr || !ZVScenarioManager::sIsEditorOpen()) return;
    scenario->mAnimationManager->Update(milliseconds);
}

uint32_t ZVWorldPhysicsServices::GetScenarioGameOverCode() const
{
    const ZVScenarioManager* scenario = mWorld.GetScenarioManager();
    return scenario != nullptr ? scenario->mGameOverState : 0;
}

void ZVWorldPhysicsServices::SetScenarioGameOverCode(uint32_t code)
{
    if (ZVScenarioManager* scenario = mWorld.GetScenarioManager()) scenario->mGameOverState = code;
}

bool ZVWorldPhysicsServices::GetIsCinematic() const
{
    const ZVScenarioManager* scenario = mWorld.GetScenarioManager();
    return scenario != nullptr && scenario->IsCinematicPlaying();
}

uint32_t ZVWorldPhysicsServices::TestVictory()
{
    // Without a started game (nature and one player at least) nobody can
    // win or lose.
    if (mWorld.GetPlayerCount() < 2 || mWorld.GetPlayer(1) == nullptr) return 0;
    return mWorld.EvaluateVictory();
}

void ZVWorldPhysicsServices::OnEndGame(bool won)
{
    const uint32_t count = mWorld.GetPlayerCount();
    for (uint32_t i = 1; i < count && i < krtsPlayerTableSize; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(i));
        if (player == nullptr || player->mLeftGame != 0 || player->GetQuitState() != 0) continue;
        player->SetQuitState(won ? 1 : 2);
    }
    if (ZVScenarioManager* scenario = mWorld.GetScenarioManager()) scenario->GameEnded(won);
    if (mGameEnded) mGameEnded(won);
}
