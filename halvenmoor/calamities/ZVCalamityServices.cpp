/*
 * Holds the one shared set of hooks, built on first use, and wraps two of them so callers need not
 * test for an empty hook.
 */
#include "halvenmoor/calamities/ZVCalamityServices.h"

ZVCalamityServices& ZVGetCalamityServices()
{
    static ZVCalamityServices services;
    return services;
}

void ZVRecountSubGroupOfUnit(ZVComplexUnit& unit)
{
    if (ZVGetCalamityServices().mRecountSubGroupOfUnit != nullptr) ZVGetCalamityServices().mRecountSubGroupOfUnit(unit);
}

void ZVPlayCalamitySoundAt(int32_t soundObject, const GE3DPoint& position)
{
    if (ZVGetCalamityServices().mPlaySoundAt != nullptr) ZVGetCalamityServices().mPlaySoundAt(soundObject, position);
}
