#pragma once
// The world's effect managers. The game's manager of effect instances runs
// the instances of the world; until its creation operations are built every
// effect it is asked to create fails with the id -1.

#include <cstdint>

#include "halvenmoor/effects/RTSEffectInstanceManager.h"
// Effects drawn on the terrain and attached to units.
#include "halvenmoor/render/ZVTerrainEffectManager.h"

class GE3DPoint;

// Effect ids: -1 is "no effect".
inline constexpr int32_t kzvNoEffect = -1;

// World effects (weather, blood, dust and the like).
class ZVEffectManager {
public:
    ZVEffectManager() = default;
    ZVEffectManager(const ZVEffectManager&) = delete;
    ZVEffectManager& operator=(const ZVEffectManager&) = delete;
    virtual ~ZVEffectManager() = default;

    void RemoveAllEffects() { ++mRemoveAllCount; }
    unsigned GetRemoveAllCount() const { return mRemoveAllCount; }

private:
    unsigned mRemoveAllCount = 0;
};

// The game's effect instances.
class ZVFXManager : public RTSEffectInstanceManager {
public:
    // Makes this the manager new effects go to.
    void Register() { mRegistered = true; }
    bool GetIsRegistered() const { return mRegistered; }
    // A new effect of the model at the point: its id, or -1 (effects off).
    int32_t CreateEffect(const char*, const GE3DPoint&, float, float, uint32_t) { return kzvNoEffect; }

private:
    bool mRegistered = false;
};
