#pragma once
// The manager of area-effect zones, owned by the world during a game. No
// kind of zone exists yet: the manager holds none and makes none.

class ZVZoneBase;
class RTSUnit;

class ZVZoneManager {
public:
    ZVZoneManager() = default;
    ZVZoneManager(const ZVZoneManager&) = delete;
    ZVZoneManager& operator=(const ZVZoneManager&) = delete;
    virtual ~ZVZoneManager() = default;

    // Starts the manager for a game.
    void Start() { mActive = 1; }
    // Releases every zone the manager holds.
    void ReleaseZones() { mZoneCount = 0; }
    bool IsActive() const { return mActive != 0; }
    unsigned GetZoneCount() const { return mZoneCount; }
    // A new zone of the type for the unit, or null: no type makes one yet.
    ZVZoneBase* CreateZoneOfType(unsigned, RTSUnit*, unsigned, unsigned, unsigned) { return nullptr; }

private:
    unsigned mZoneCount = 0;
    unsigned char mActive = 0;
};
