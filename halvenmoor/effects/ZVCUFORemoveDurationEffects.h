#pragma once
// Picks the effect instances that one unit owns, for the effect-instance
// manager's removal (a dying building takes its lasting effects with it).
// A package answers through its first instance.

#include "halvenmoor/effects/RTSEffectInstanceManager.h"

class ZVComplexUnit;

class ZVCUFORemoveDurationEffects : public RTSEIMRemoveEffectsScreenBase {
public:
    ZVCUFORemoveDurationEffects(bool everyTick, bool timed, bool lazy, const ZVComplexUnit* unit);
    ~ZVCUFORemoveDurationEffects() override = default;

    bool TestInstance(RTSEffectInstance* instance) override;
    bool TestPackage(RTSEffectInstancePackage* package) override;

    // The unit that owns a game effect instance (the effect side installs
    // it; without it no instance is anybody's).
    using OwnerOf = const ZVComplexUnit* (*)(const RTSEffectInstance& instance);
    static inline OwnerOf sOwnerOf = nullptr;

private:
    const ZVComplexUnit* mUnit;
};
