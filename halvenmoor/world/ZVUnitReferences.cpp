// The references that tile unit lists hold on their units, and the cell slot
// of a player object.
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/world/ZVTile.h"

void ZVReferenceUnit(RTSUnit* unit)
{
    if (unit != nullptr) unit->Reference();
}

void ZVReleaseUnit(RTSUnit* unit)
{
    if (unit != nullptr) unit->ReleaseReference();
}

uint32_t RTSPlayerSlot(const RTSPlayer* player) { return player != nullptr ? player->GetPlayerIndex() : 0; }
