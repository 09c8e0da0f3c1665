/*
 * Matches effect instances to one unit through the installed sOwnerOf lookup; a package is judged
 * by its first instance alone, and an empty one never matches.
 */
#include "halvenmoor/effects/ZVCUFORemoveDurationEffects.h"

#include "halvenmoor/effects/ZVEffectInstance.h"

ZVCUFORemoveDurationEffects::ZVCUFORemoveDurationEffects(bool everyTick, bool timed, bool lazy,
                                                         const ZVComplexUnit* unit)
    : mUnit(unit)
{
    mEveryTick = everyTick;
    mTimed = timed;
    mLazy = lazy;
}

bool ZVCUFORemoveDurationEffects::TestInstance(RTSEffectInstance* instance)
{
    // The cast gives null for any other kind of instance, and a null mUnit matches nothing, not
    // even an ownerless instance.
    const auto* game = dynamic_cast<const ZVEffectInstance*>(instance);
    return game != nullptr && sOwnerOf != nullptr && mUnit != nullptr && sOwnerOf(*game) == mUnit;
}

bool ZVCUFORemoveDurationEffects::TestPackage(RTSEffectInstancePackage* package)
{
    if (package == nullptr || package->mEffectInstances.empty()) return false;
    return TestInstance(package->mEffectInstances.front());
}
