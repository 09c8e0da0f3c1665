#pragma once
// The scenario manager as the world sees it: owned by the world while a
// scenario runs, it may hold the camera (scripted camera work). Triggers and
// cinematics come with the scenario subsystem.

#include <cstdint>

class ZVScenarioManager {
public:
    ZVScenarioManager() = default;
    ZVScenarioManager(const ZVScenarioManager&) = delete;
    ZVScenarioManager& operator=(const ZVScenarioManager&) = delete;
    virtual ~ZVScenarioManager() = default;

    bool GetHoldsCamera() const { return mCameraLock != 0; }
    void SetHoldsCamera(bool holds) { mCameraLock = holds ? 1 : 0; }
    // A player left the game (defeated, resigned or gone); triggers that
    // watch players hear of it here.
    virtual void OnPlayerRemoved(uint32_t) {}

private:
    unsigned char mCameraLock = 0;
};
