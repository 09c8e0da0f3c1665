#pragma once
// Which units on a tile stand in the way of a unit of a given class placed
// for a given player: 0 not in the way (they may share the tile), 1 in the
// way but able to make room, 2 in the way. Building sites ask whether their
// footprint is free and which units they may ask to leave.

#include <cstdint>
#include <vector>

class RTSPlayer;
class RTSTile;
class ZVComplexUnit;
class ZVUnitClass;

// What the rating needs of the class records, the unit orders and the unit
// sets, installed by their owners. Without them no class passes through or
// checks heights, every unit is busy, and no class is exempt.
struct ZVPlacementBlockHooks {
    bool (*mPassesThrough)(const ZVUnitClass& unitClass) = nullptr;
    bool (*mChecksHeight)(const ZVUnitClass& unitClass) = nullptr;
    // The unit's activity value (0 while it neither works nor fights).
    uint32_t (*mActivity)(const ZVComplexUnit& unit) = nullptr;
    // Whether the class is in the placed class's exemption set.
    bool (*mIsExempt)(const ZVUnitClass& placed, const ZVUnitClass& other) = nullptr;
    // The placed class of an id.
    const ZVUnitClass* (*mClassOf)(int32_t classId) = nullptr;
    // The player table: its size and the player of a number (null for an
    // empty slot). Without them the players' own unit lists are not read.
    uint32_t (*mPlayerCount)() = nullptr;
    RTSPlayer* (*mPlayerAt)(uint32_t number) = nullptr;
};
ZVPlacementBlockHooks& ZVGetPlacementBlockHooks();

// The rating of unit u (a remembered image with imageFlag).
uint8_t ZVUUGetPlacementBlockVerdict(const ZVComplexUnit& unit, const RTSPlayer* player, int32_t classId,
                                     bool allPlayers, bool imageFlag);
// The units of the tile's list rated 2, and every mobile building; with
// visibleOnly only those the player sees on a tile it sees now. Then every
// other player's units standing on the tile and rated 2, seen or not (a unit
// the tile's list gave already comes twice).
bool ZVUUCollectBlockingUnitsOnTile(const RTSPlayer* player, int32_t classId, const RTSTile& tile, bool allPlayers,
                                    std::vector<ZVComplexUnit*>& out, bool visibleOnly);
// While one lives on the thread, the other players' units standing on a
// tile come from an index of the players' lists made at the first query
// there, in the lists' order, instead of from a walk over every list for
// each tile. For searches that look at many tiles and move, make or remove
// no unit while they look. Scopes nest (the outermost one holds the index).
class ZVUUPlacementBlockersIndexScope {
public:
    ZVUUPlacementBlockersIndexScope();
    ~ZVUUPlacementBlockersIndexScope();
    ZVUUPlacementBlockersIndexScope(const ZVUUPlacementBlockersIndexScope&) = delete;
    ZVUUPlacementBlockersIndexScope& operator=(const ZVUUPlacementBlockersIndexScope&) = delete;

private:
    bool mOwnsIndex = false;
};
// The units of the tile's list rated 1.
bool ZVUUCollectMovableUnitsOnTile(const RTSPlayer* player, int32_t classId, const RTSTile& tile, bool allPlayers,
                                   std::vector<ZVComplexUnit*>& out);
