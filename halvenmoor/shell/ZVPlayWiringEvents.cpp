#include "halvenmoor/shell/ZVPlayWiringEvents.h"

#include <cstdint>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// A flag of the minimap, set or cleared on the interface thread (which
// draws the flags); the simulation only posts it.
struct FlagChange {
    int32_t mX = 0, mY = 0;
    uint32_t mKind = 0;
    bool mAdd = true;
};

void ApplyFlagChange(void* argument)
{
    auto* change = static_cast<FlagChange*>(argument);
    if (gMiniMap != nullptr) {
        if (change->mAdd)
            gMiniMap->AddEventFlag(change->mX, change->mY, change->mKind);
        else
            gMiniMap->RemoveEventFlag(change->mX, change->mY);
    }
    delete change;
}

void PostFlagChange(ZVTilePosition tile, uint32_t kind, bool add)
{
    if (gUserInterface == nullptr) return;
    auto* call = new ZVUICallback;
    call->mFunction = &ApplyFlagChange;
    call->mArgument = new FlagChange{tile.x, tile.y, kind, add};
    if (gUserInterface->PostCallbackUnlessFormOnStack(nullptr, call) != 0) {
        delete static_cast<FlagChange*>(call->mArgument);
        delete call;
    }
}

// The battle marks around a tile that this machine's player sees attacked
// (its own units or an ally's), on the simulation's thread: the minimap
// keeps them under its own lock for the HUD to draw, and the terrain there
// shows as it is while they stand, as where a unit of the player looks.
void ChangeBattleMarks(ZVTilePosition tile, bool raise)
{
    if (gMiniMap != nullptr) {
        if (raise)
            gMiniMap->RaiseBattleMarks(tile.x, tile.y);
        else
            gMiniMap->LowerBattleMarks(tile.x, tile.y);
    }
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr || tile.x < 0 || tile.y < 0) return;
    const auto x = static_cast<unsigned long>(tile.x), y = static_cast<unsigned long>(tile.y);
    if (raise) {
        map->UpdateTileTexture(x, y);
    } else if (GETerrainMesh* mesh = map->GetTerrainMesh(); mesh->GetIsValidPoint(x, y)) {
        mesh->DereferenceVertex(x, y);
    }
}

} // namespace

void ZVInstallPlayerEventHooks()
{
    ZVEventListHooks& hooks = ZVPPlayerEventList::InstalledHooks();
    hooks.mPlaySound = [](int32_t sound) {
        if (gPlayerServices.mPlaySound) gPlayerServices.mPlaySound(sound);
    };
    hooks.mShowText = [](const UWideString& text) {
        if (gUserInterface != nullptr) gUserInterface->PostSystemChatLine(text, 0);
    };
    // The flag's id is the interface's own; the list keeps none (-1), so a
    // saved list is the same on every machine.
    hooks.mAddMarker = [](int32_t type, ZVTilePosition tile) {
        PostFlagChange(tile, type >= 0 ? static_cast<uint32_t>(type) : 0u, true);
        return int32_t(-1);
    };
    hooks.mRemoveMarkers = [](ZVTilePosition tile) { PostFlagChange(tile, 0, false); };
    hooks.mBattleMarks = &ChangeBattleMarks;
}

void ZVRemovePlayerEventHooks()
{
    ZVEventListHooks& hooks = ZVPPlayerEventList::InstalledHooks();
    hooks = ZVEventListHooks();
}
