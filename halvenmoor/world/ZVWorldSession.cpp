// What the world does for a running game beyond the simulation's step: the
// host's pause, the switch of the local player, the new units a form asks
// for, and the simulation's tick timing after a change of game speed.

#include "corvane/graphics/GEVector.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

long SetPaused(ZVWorld& world, bool pause)
{
    const ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
    bool paused = false;
    if (!hooks.mIsRunningHost || !hooks.mIsRunningHost(paused) || paused == pause) return 9;
    if (hooks.mPauseSession) hooks.mPauseSession(pause);
    world.mPausedByPlayer = pause ? 1 : 0;
    if (hooks.mPostSetGamePaused) hooks.mPostSetGamePaused(pause);
    return 0;
}

} // namespace

long ZVWorld::PauseGame() { return SetPaused(*this, true); }
long ZVWorld::UnpauseGame() { return SetPaused(*this, false); }

long ZVWorld::PauseGameForMenu()
{
    const ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
    if (hooks.mIsNetworkSession && hooks.mIsNetworkSession()) return 9;
    return PauseGame();
}

void ZVWorld::DropPlayer(uint32_t index)
{
    if (index == 0 || index >= GetPlayerCount()) return;
    RTSPlayer* player = GetPlayer(index);
    if (player == nullptr) return;
    player->SetControllingSlot(255);
    // A player taken out before the game decided it: its report says so.
    if (auto* game = dynamic_cast<ZVPlayer*>(player); game != nullptr && game->GetQuitState() == 0)
        game->mFlagsAToD[0] = 1;
}

void ZVWorld::ApplyGameSpeed()
{
    // The simulation reads the speed back from the world.
    if (gPhysicsThread != nullptr) gPhysicsThread->OnTickLengthChanged();
}

void ZVWorld::SwitchLocalPlayer(int8_t number, int8_t newNumber, uint32_t newIndex, const UWideString& name,
                                bool renumber)
{
    RTSPlayer* remembered = FindPlayerByNumber(number);
    const uint32_t rememberedNumber = remembered != nullptr ? remembered->GetPlayerNumber() : 0;
    if (newIndex >= GetPlayerCount()) return;
    RTSPlayer* target = GetPlayer(newIndex);
    if (target == nullptr) return;
    auto* targetGame = dynamic_cast<ZVPlayer*>(target);
    const bool targetHuman = targetGame != nullptr && targetGame->IsHuman();
    const UWideString targetName = target->GetName();
    if (renumber) target->SetPlayerNumber(static_cast<uint32_t>(static_cast<uint8_t>(newNumber)));
    if (targetHuman) target->SetName(name);

    RTSPlayer* local = GetPlayer(mLocalPlayer);
    if (local != nullptr && static_cast<int8_t>(local->GetPlayerNumber()) == newNumber) {
        mLocalPlayer = newIndex;
        for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
            if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) player->SetLocal(i == newIndex);
        // The camera goes to the new local player's first unit on the map.
        for (RTSUnit* unit = target->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            if (unit->GetTileX() == krtsNoTile) continue;
            mCameraControl.LookAt(GEVector(float(unit->GetTileX()), float(unit->GetTileY()), 0.0f), true, true);
            break;
        }
    }
    if (renumber && remembered != nullptr) remembered->SetPlayerNumber(rememberedNumber);
    const ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
    if (hooks.mSetLocalSlot) hooks.mSetLocalSlot(target->GetControllingSlot());
    auto* rememberedGame = dynamic_cast<ZVPlayer*>(remembered);
    if (rememberedGame != nullptr && rememberedGame->IsHuman() && targetHuman) remembered->SetName(targetName);
}

void ZVWorld::CollectNewFullUnits(std::map<uint32_t, ZVComplexUnit*>& units) const
{
    for (const NewUnit& entry : mNewUnits) {
        if (entry.mUnit == nullptr || entry.mUnit->GetWorldLink() == nullptr) continue;
        auto* simple = dynamic_cast<ZVUnit*>(entry.mUnit);
        if (ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr)
            units.emplace(full->GetID(), full);
    }
}
