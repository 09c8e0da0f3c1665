#pragma once
// Effect instances attached to units, saved with the game as a list of unit
// ids and updated on every simulation tick. The world owns one; the
// save/load code makes more while it reads a game.
//
// After Load the list holds nothing yet: the read ids wait apart (a unit id
// is never taken for a unit) until ResolveUnits looks them up.

#include <cstdint>
#include <functional>
#include <vector>

class FSFile;
class RTSWorld;
class ZVUnit;

class ZVTerrainEffectManager {
public:
    struct Entry {
        ZVUnit* mUnit = nullptr; // one reference held
        int32_t mEffectInstance = 0;
        float mAngle = 0.0f;
    };

    ZVTerrainEffectManager() = default;
    ZVTerrainEffectManager(const ZVTerrainEffectManager&) = delete;
    ZVTerrainEffectManager& operator=(const ZVTerrainEffectManager&) = delete;
    virtual ~ZVTerrainEffectManager();

    // Empties the manager, then reads a count and one unit id per entry.
    // 0; 9 when the count is larger than the file can hold; else the first
    // failed read (nothing is kept then).
    virtual long Load(FSFile& file);
    // Hands every unit the read ids name to OnUnitAdded; the ids are
    // dropped whether or not their units exist. 0.
    virtual long ResolveUnits(RTSWorld& world);
    // A count and the id of each entry's unit (the ids still waiting after a
    // Load, when there are no entries).
    virtual long Save(FSFile& file);

    // Removes every effect instance and drops every unit.
    void RemoveAll();
    void ReleaseEffects() { RemoveAll(); }
    // One simulation tick of tickMs milliseconds.
    void Update(uint32_t tickMs);

    // The notifications the unit code sends; they change nothing.
    void OnUnitAdded(ZVUnit*) {}
    void OnUnitClassValue(ZVUnit*, int32_t) {}
    void OnValues(int32_t, int32_t, int32_t) {}

    const std::vector<Entry>& GetEntries() const { return mEntries; }
    const std::vector<uint32_t>& GetLoadedIDs() const { return mLoadedIDs; }
    unsigned GetEffectCount() const { return unsigned(mEntries.size()); }
    // For the effect code: an entry of a unit (one reference added).
    void AddEntry(ZVUnit* unit, int32_t effectInstance);

    // The game's effect instances: whether one exists, and its removal and
    // release. Without them no instance exists.
    static std::function<bool(int32_t id)> sFindEffectInstance;
    static std::function<void(int32_t id)> sRemoveEffectInstance;

private:
    std::vector<Entry> mEntries;
    std::vector<uint32_t> mLoadedIDs;
};
