#pragma once
// A small sea for the step trace, the fleet tests and benchmarks: the
// walking scene's map with a square of deep water, a ship class and a shell
// class, and a fleet that sails two waypoints each (one ship sinking) among
// shells in flight. Every step updates each unit through its class's
// movement model in creation order and pops reached waypoints. Unit ids are
// fixed (a sinking ship's tilt and the shells' paths come from them), so
// two runs, two builds or two machines step alike.
//
// Like the walking scene it installs what it needs process-wide: one scene
// at a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "halvenmoor/simulation/ZVPhysics.h"

class ZVComplexUnit;
class ZVUnitClass;
class ZVUnitClassUpgrade;
class ZVWalkScene;

class ZVSeaScene : public ZVPhysicsServices {
public:
    // `ships` ships (the last one sinking) and as many shells.
    explicit ZVSeaScene(uint32_t ships = 6);
    ~ZVSeaScene() override;
    ZVSeaScene(const ZVSeaScene&) = delete;
    ZVSeaScene& operator=(const ZVSeaScene&) = delete;

    const std::vector<ZVComplexUnit*>& GetUnits() const { return mUnits; }
    // Ships whose waypoints are all reached.
    uint32_t CountArrived() const;
    bool AllShipsOnWater() const;

    void UpdateUnits(uint32_t nowMs) override;
    uint32_t GetUnitCount() const override { return uint32_t(mUnits.size()); }
    uint32_t GetWorldChecksum(uint32_t mask) const override;
    void DumpWorld(std::FILE* file, uint32_t mask) const override;

private:
    ZVComplexUnit* Add(ZVUnitClass& unitClass, ZVUnitClassUpgrade& stats, float x, float y, float z, float yaw,
                       float pitch, uint32_t id);

    std::unique_ptr<ZVWalkScene> mWalk;
    int32_t mSeaX0 = 0, mSeaY0 = 0, mSeaSide = 20;
    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mShell = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mShipStats, mShellStats;
    std::vector<ZVComplexUnit*> mUnits;
};
