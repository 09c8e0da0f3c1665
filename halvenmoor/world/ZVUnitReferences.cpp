// The references that tile unit lists hold on their units.
#include "halvenmoor/world/ZVTile.h"

#if __has_include("halvenmoor/units/RTSUnit.h")
#include "halvenmoor/units/RTSUnit.h"

void ZVReferenceUnit(RTSUnit* unit)
{
    if (unit != nullptr) unit->Reference();
}

void ZVReleaseUnit(RTSUnit* unit)
{
    if (unit != nullptr) unit->ReleaseReference();
}
#else
// Until the unit base is part of the build, the lists hold plain pointers.
void ZVReferenceUnit(RTSUnit*) {}
void ZVReleaseUnit(RTSUnit*) {}
#endif

#if __has_include("halvenmoor/players/RTSPlayer.h")
#include "halvenmoor/players/RTSPlayer.h"

uint32_t RTSPlayerSlot(const RTSPlayer* player) { return player != nullptr ? uint32_t(player->GetIndex()) : 0; }
#else
uint32_t RTSPlayerSlot(const RTSPlayer*) { return 0; }
#endif
