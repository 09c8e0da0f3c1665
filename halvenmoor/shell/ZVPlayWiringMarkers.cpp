/*
 * Connects a click interpreter to the world's effect manager through a set of callbacks that load,
 * show and remove marker effects. Loading fills a slot of a table shared by the whole file, and
 * creating a marker only reads that slot, so a load must have succeeded first. The ids handed out
 * are the effect manager's own, with -1 for no marker. Removal takes the callbacks out and empties
 * the table.
 */
#include "halvenmoor/shell/ZVPlayWiringMarkers.h"

#include <array>
#include <string>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The effect names' entries of the unit-target and the ground marker.
constexpr size_t kFirstMarkerEntry = 20;

// The marker classes with their media, one reference each while loaded.
std::array<RTSEffect*, 2> sMarkerClasses{};

// Returns true at once for a slot already filled, so repeated loads take no second reference. A
// failure leaves the slot empty.
bool LoadMarker(uint32_t slot)
{
    if (slot >= sMarkerClasses.size() || gEffectClassManager == nullptr) return false;
    if (sMarkerClasses[slot] != nullptr) return true;
    const std::vector<std::string> names = ZVDNewGfxEffects::GetNames();
    // Slot 0 reads entry 20 and slot 1 entry 21; a shorter name list fails the test below.
    const size_t entry = kFirstMarkerEntry + slot;
    if (entry >= names.size() || names[entry].empty()) return false;
    RTSEffect* effect = gEffectClassManager->GetEffect(UWideString(names[entry].c_str()));
    if (effect == nullptr) return false;
    effect->LoadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager, false);
    // Stored only after LoadMedia, so a filled slot has been through it.
    sMarkerClasses[slot] = effect;
    return true;
}

// Empties the slot before letting the effect go, which makes a second call do nothing.
void UnloadMarker(uint32_t slot)
{
    if (slot >= sMarkerClasses.size() || sMarkerClasses[slot] == nullptr) return;
    RTSEffect* effect = sMarkerClasses[slot];
    sMarkerClasses[slot] = nullptr;
    effect->UnloadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager);
    effect->Release();
}

// Runs on the interface thread inside the forms' update, under the world's
// read lock; the effect manager guards its lists with its own lock.
int32_t CreateMarker(uint32_t slot, float x, float y, float z)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (slot >= sMarkerClasses.size() || sMarkerClasses[slot] == nullptr || fx == nullptr) return -1;
    const uint32_t id = fx->CreateEffect(sMarkerClasses[slot], GE3DPoint(x, y, z), 1.0f, 1.0f);
    // The manager's own "none" value becomes -1, the value RemoveMarker ignores.
    if (id == ZVFXManager::kNoEffectID) return -1;
    ZVPlayTrace("click marker " + std::to_string(slot));
    return static_cast<int32_t>(id);
}

void RemoveMarker(int32_t id)
{
    // Without this test, -1 would be cast to 4294967295 and passed on as an id.
    if (id < 0) return;
    if (ZVFXManager* fx = gWorld.GetFXManager()) fx->RemoveEffectInstance(static_cast<uint32_t>(id));
}

// Null when there is no local player or it is not a ZVPlayer, so callers test the result.
ZVPlayer* LocalZVPlayer() { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer)); }

} // namespace

void ZVInstallClickMarkers(ZVAMouseClick& click)
{
    ZVClickMarkerEffects& effects = click.GetMarkerEffects();
    effects.load = LoadMarker;
    effects.unload = UnloadMarker;
    effects.create = CreateMarker;
    effects.remove = RemoveMarker;
    effects.paused = [] { return gWorld.mPausedByPlayer != 0; };
    effects.localPlayerOut = [] {
        // With no local player the answer is false: not out.
        const ZVPlayer* player = LocalZVPlayer();
        return player != nullptr && (player->IsDefeated() || player->GetQuitState() != 0);
    };
    // Runs in the action queue's pass, under the world's write lock.
    click.countCommand = [] {
        if (ZVPlayer* player = LocalZVPlayer()) {
            player->AddStatistic(kzvStatMouseCommands, 1);
            ZVPlayTrace("mouse commands " + std::to_string(player->GetResourceStatistics()->GetStatistic(
                                                kzvStatMouseCommands)));
        }
    };
}

void ZVRemoveClickMarkers(ZVAMouseClick& click)
{
    // Must come before the reset below, while the unload and remove callbacks are still set.
    click.UnloadMarkerEffects();
    click.GetMarkerEffects() = ZVClickMarkerEffects();
    click.countCommand = nullptr;
    // Frees any class still loaded; empty slots are skipped.
    for (uint32_t slot = 0; slot < sMarkerClasses.size(); ++slot) UnloadMarker(slot);
}
