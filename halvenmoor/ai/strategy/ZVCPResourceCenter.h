#pragma once
// A cluster of resource units (a mine, a patch of forage, a group of trees)
// that a computer player plans to work, with the drop-off building that
// serves it. The computer player owns its centres, keeps them nearest its
// start first and switches them on as it expands; the gatherer searches use
// only the active ones that are not on hold.
//
// Every unit it lists and its building carry one reference of the centre's.
// A loaded centre keeps the saved unit ids until RepairAfterLoad looks them
// up; only references it took are released.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVUnit;

// A centre's hold after a long hold starts (ms); a loaded hold is cut to it.
inline constexpr uint32_t kzvcpLongHold = 600000;
// A saved centre with more units than this refuses the record.
inline constexpr uint32_t kzvcpMaxCenterUnits = 4096;

struct ZVCPTile {
    int32_t x = -10000, y = -10000;
    bool operator==(const ZVCPTile&) const = default;
};

inline int64_t ZVCPDistanceSquared(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    const int64_t dx = int64_t(ax) - bx, dy = int64_t(ay) - by;
    return dx * dx + dy * dy;
}

class ZVCPResourceCenter {
public:
    explicit ZVCPResourceCenter(ZVComputerPlayer& owner, ZVUnit* first = nullptr);
    ~ZVCPResourceCenter();
    ZVCPResourceCenter(const ZVCPResourceCenter&) = delete;
    ZVCPResourceCenter& operator=(const ZVCPResourceCenter&) = delete;

    void AddUnit(ZVUnit& unit);
    bool ContainsUnit(const ZVUnit& unit) const;
    // The first listed unit of the type with something left, or null.
    ZVUnit* GetResourceOfType(int32_t type) const;
    bool IsOnHold() const;
    // The hold ends now, or lasts ten minutes with `longHold`.
    void SetHoldTime(bool longHold);
    void SetActive(bool active) { mActive = active ? 1 : 0; }
    bool IsActive() const { return mActive != 0; }
    // A tile near the middle of the centre that is on the map and free;
    // false (the point unchanged) for a centre of nothing.
    bool GetCenterPoint(ZVCPTile& point) const;
    bool IsWithinDropoffDistance(const ZVUnit& unit) const;
    void SetBuilding(ZVComplexUnit* building);
    // A site for a building of the class at the centre: guard towers at its
    // stone and gold, storage beside its drop-off, a mining camp on a mine,
    // camps and town buildings on rings around it. False (the tile
    // unchanged) when none passes the build manager's tests.
    bool FindBuildLocation(uint32_t classId, ZVCPTile& out);
    ZVComplexUnit* GetBuilding() const { return mBuilding; }
    // The centre's resources still in the world, in list order. One gone
    // from the world (used up, killed) stays listed with its reference
    // until the next unit is added, but counts nowhere: a saved game leaves
    // it out, so a loaded game must see the same list as the one it left.
    std::vector<ZVUnit*> GetUnits() const;
    uint32_t GetHoldUntilTime() const { return mHoldUntilTime; }
    uint32_t GetPlacedBuildingCount() const { return mPlacedBuildingCount; }

    // The player gains or loses a unit: storage buildings serve the centre,
    // placed buildings next to it are counted.
    void OnUnitCreated(ZVComplexUnit& unit);
    void OnUnitRemoved(ZVComplexUnit& unit);

    // ---- saved state ----
    // The record: unit ids, building id, active flag, hold (relative to now)
    // and the placed count. A read keeps the ids until RepairAfterLoad.
    void Visit(ZVArchive& a);
    // Looks the kept ids up: units found (once each) and a building of the
    // owner are taken with a reference, the rest dropped.
    void RepairAfterLoad();
    uint32_t GetChecksum() const;
    void DumpOutOfSync(std::FILE* out, size_t index) const;

private:
    void ReleaseAll();

    ZVComputerPlayer* mComputerPlayer;
    std::vector<ZVUnit*> mUnits;
    ZVComplexUnit* mBuilding = nullptr;
    uint32_t mHoldUntilTime = 0;
    uint32_t mPlacedBuildingCount = 0;
    uint8_t mActive = 0;
    // Ids read from a saved game, waiting for RepairAfterLoad (no references).
    std::vector<uint32_t> mLoadedUnitIds;
    uint32_t mLoadedBuildingId = 0xFFFFFFFFu;
    bool mLoaded = false;
};

// ---- planning the centres (the computer player's, nearest its start) ----
// The path area most of the tiles around the unit lie in (the smallest id
// of equal counts); 0 for none.
uint16_t ZVCPGetUnitPathAreaID(const ZVUnit& unit);
// Nature's mines, stone and forage reachable from the start, in list order;
// fishCount gets the number of fish sites.
void ZVCPCollectResourceSites(ZVComputerPlayer& player, ZVCPTile start, std::vector<ZVUnit*>& sites,
                              uint32_t& fishCount);
// Builds the player's centres from nothing and switches on the nearest
// until gold, stone and food are found.
void ZVCPCreateResourceCenters(ZVComputerPlayer& player, ZVCPTile start);
// Folds sites that are new into the centres, or into new ones (off).
void ZVCPUpdateResourceCenterList(ZVComputerPlayer& player, ZVCPTile start);
// Switches on the centres within the next expansion distance.
void ZVCPExpand(ZVComputerPlayer& player, ZVCPTile start);
