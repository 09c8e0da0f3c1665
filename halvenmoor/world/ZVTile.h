#pragma once
// The game tile: the engine tile plus the remembered images it holds for the
// fog of war, and the game's pooled unit-list node.

#include <cstdint>
#include <vector>

#include "corvane/util/UMemoryPool.h"
#include "halvenmoor/world/RTSTile.h"

class ZVDoppelganger;

// The game's unit-list node: same fields as the engine's, from one pool.
class ZVTUnitList : public RTSTUnitList {
public:
    ZVTUnitList() = default;
    ~ZVTUnitList() override = default;

    // The process-wide node pool: blocks of 512 nodes, at most 150 blocks,
    // one block made at once; beyond that nodes come from the heap, counted.
    static UMemoryPool<ZVTUnitList>& GetPool();
    static void SetUpPool();
};

class ZVTile : public RTSTile {
public:
    ZVTile() : RTSTile(0.0f) {}
    ~ZVTile() override;

    // The engine checksum plus the unit id of every remembered image.
    uint32_t GetChecksum(uint32_t playerCount) const override;
    long Load(uint32_t version, uint32_t subversion, FSFile& file, uint32_t playerCount) override;
    long Dump(FSFile& file, uint32_t playerCount) const override;
    long Save(FSFile& file, uint32_t playerCount) const override;
    // The kind follows the water depth at the tile: deep water below
    // -0.75 height units, shallow water where fewer than three of its corner
    // points stand at or above the water line, else the given kind.
    void SetTerrainKind(uint32_t kind, int32_t x, int32_t y, RTSMap* map) override;
    RTSTUnitList* NewListNode(RTSUnit* unit, RTSTUnitList* next) override;
    void FreeListNode(RTSTUnitList* node) override;

    // Remembered images; the remembered-image manager holds one reference on
    // an image for each tile it hangs it on.
    void AddDoppelganger(ZVDoppelganger* image);
    void RemoveDoppelganger(ZVDoppelganger* image);
    uint32_t GetDoppelgangerCount() const { return static_cast<uint32_t>(mDoppelgangers.size()); }
    const std::vector<ZVDoppelganger*>& GetDoppelgangers() const { return mDoppelgangers; }

private:
    std::vector<ZVDoppelganger*> mDoppelgangers;
};

// Unit references held by the unit lists (the unit base's counting).
void ZVReferenceUnit(RTSUnit* unit);
void ZVReleaseUnit(RTSUnit* unit);
