#pragma once
// The owner of one computer player's attack groups. It places loose units
// into per-continent gathering groups, forms task groups for attacks,
// updates its groups in turn within a budget of route requests, throws
// away finished groups and answers which sub-group commands a unit.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAGTask.h"

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPAttackGroup;
class ZVCPAttackSubGroup;
class ZVCPAttackSubGroupUnit;
class ZVCPCombatStrategy;
class ZVPlayer;
class ZVUnitClass;
struct ZVCPUnitSelectionGroup;

// What the commander's groups ask of the personnel manager and the unit
// selector, by their operation names; unset, no request exists, units
// handed back are let go and the selector picks nothing.
struct ZVCPAttackCommanderPeers {
    std::function<bool(uint32_t requestID)> mRequestExists;
    std::function<float(uint32_t requestID)> mRequestFillFraction;
    std::function<void(uint32_t requestID)> mRemoveRequest;
    std::function<void(ZVComplexUnit& unit)> mReturnUnit;
    // The request's delivered units, taken from it last entry first (each
    // leaves the continent groups; the caller holds one reference on each).
    std::function<std::vector<ZVComplexUnit*>(uint32_t requestID)> mTakeRequestedUnits;
    // The unit selector fills the selection of a task group: the units it
    // takes (appended to those given) and the classes it wants.
    std::function<void(ZVCPUnitSelectionGroup& selection)> mSelectUnits;
    // The combat manager's improvement flag: whether a new task group may
    // buy improvements for its classes.
    std::function<bool()> mImprovementsAllowed;
    // The personnel's request for the classes and units (continent 0: any):
    // its id, kzvcpNoID when none was made.
    std::function<uint32_t(const std::vector<uint32_t>& classIDs, const std::vector<uint32_t>& unitIDs,
                           uint16_t continentID)>
        mRequestUnits;
};

inline constexpr uint32_t kzvcpPruneInterval = 45000;
inline constexpr uint32_t kzvcpFlagShipInterval = 5000;
// The civilisations whose fleets take a flagship.
inline constexpr int32_t kzvcpFlagShipCivilisationA = 6;
inline constexpr int32_t kzvcpFlagShipCivilisationB = 10;
inline constexpr int32_t kzvcpPathRequestBudget = 35;
inline constexpr uint32_t kzvcpMaxAttackGroups = 4096;
// The first record with the sub-groups' defensive modes.
inline constexpr uint32_t kzvcpSubGroupModesMinor = 51;

class ZVCPAttackCommander {
public:
    explicit ZVCPAttackCommander(ZVComputerPlayer& player);
    ZVCPAttackCommander(const ZVCPAttackCommander&) = delete;
    ZVCPAttackCommander& operator=(const ZVCPAttackCommander&) = delete;
    virtual ~ZVCPAttackCommander();

    void Update(uint32_t now);
    // A loose unit joins a gathering group of its continent (the carrier's
    // when carried), a new one when none takes it.
    bool AddUnit(ZVComplexUnit* unit);
    bool OfferUnitToNearbySubGroups(ZVComplexUnit* unit);
    // A task group with a fresh strategy of the kind (requirements 3, or 2,
    // 5 and 0); null when it forms no sub-group.
    ZVCPAttackGroup* CreateAttackGroup(const ZVCPAGTask& task, int32_t kind);
    ZVCPAttackGroup* CreateAttackGroup(const ZVCPAGTask& task, const ZVCPCombatStrategy& strategy,
                                       const std::vector<uint32_t>& units);
    void ReleaseTargetPlayer(const ZVPlayer* player, bool disband);
    // Deletes every group; their units go back to the personnel.
    void DeleteAllGroups();
    // Deletes every group handing nothing back (a loaded record replaces
    // them).
    void DiscardAllGroups();
    ZVCPAttackSubGroup* FindSubGroupOfUnit(const ZVComplexUnit* unit) const;
    ZVCPAttackSubGroup* FindSubGroupByID(uint32_t id) const;
    // The fleet member that is to become the player's flagship: while the
    // player has none and its civilisation is 6 or 10, the members of the
    // sea sub-groups (groups and sub-groups from the last) ranked as a
    // fleet ranks them, the lowest score first scored; null when no member
    // qualifies.
    ZVCPAttackSubGroupUnit* FindFlagShipCandidate() const;
    bool IsInGatheringGroup(const ZVComplexUnit* unit) const;
    bool RemoveUnitFromGatheringGroups(ZVComplexUnit* unit);
    bool RemoveUnit(ZVComplexUnit* unit);
    // One random land sub-group of the same kind and continent in a task
    // group (one draw when there is a candidate).
    ZVCPAttackSubGroup* FindMergePartner(const ZVCPAttackSubGroup& subGroup) const;
    void ReplaceUnits(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    void RecomputeHomeRegions();
    // The sub-groups of the task groups (home region 0): the groups from the
    // last to the first, each group's sub-groups in order.
    void CollectTaskSubGroups(std::vector<ZVCPAttackSubGroup*>& out) const;
    // The sub-groups aiming at the unit / at the region drop their task
    // flag.
    void ReleaseUnitTargets(uint32_t unitID);
    void ReleaseAreaTargets(uint32_t regionID);

    // The defensive side's mode of a sub-group (0 none, 1 build-up troops,
    // 3 town guard), by its serial id; a sub-group that is gone loses it at
    // the next prune.
    uint32_t GetSubGroupMode(uint32_t subGroupID) const;
    void SetSubGroupMode(uint32_t subGroupID, uint32_t mode);
    // The same for a sub-group its own group sets (2 marks an attacking
    // one): a group is out of the list while it is updated.
    void SetSubGroupModeOf(const ZVCPAttackSubGroup& subGroup, uint32_t mode);

    // The groups (record each), the saved word, the flagship check time, the
    // prune time and the sub-groups' defensive modes. A refused read changes nothing of the commander.
    void Visit(ZVArchive& a, uint32_t major, uint32_t minor);
    long Relink();
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);

    ZVComputerPlayer& GetPlayer() const { return mPlayer; }
    ZVCPAttackCommanderPeers& GetPeers() { return mPeers; }
    const std::deque<std::unique_ptr<ZVCPAttackGroup>>& GetGroups() const { return mAttackGroups; }
    // Appends a group (a test fixture's or one made elsewhere).
    void AdoptGroup(std::unique_ptr<ZVCPAttackGroup> group) { mAttackGroups.push_back(std::move(group)); }

    uint32_t mNextPruneTime = 0;
    uint32_t mNextFlagShipCheckTime = 0;
    uint32_t mSavedWord = 0;
    int32_t mPathRequestsThisUpdate = 0;
    int32_t mPathRequestBudget = kzvcpPathRequestBudget;

private:
    // Stores a sub-group's mode (0 takes it away) while fewer than the most
    // groups hold one.
    void StoreSubGroupMode(uint32_t subGroupID, uint32_t mode);
    void PruneFinishedGroups(uint32_t now);
    ZVCPAttackGroup* Queue(std::unique_ptr<ZVCPAttackGroup> group);

    std::deque<std::unique_ptr<ZVCPAttackGroup>> mAttackGroups;
    std::map<uint32_t, uint32_t> mSubGroupModes;
    ZVComputerPlayer& mPlayer;
    ZVCPAttackCommanderPeers mPeers;
};

// False for sea and air animals (kinds 24 and 25), true for every other
// class.
bool ZVCPIsAttackCombatUnitClass(const ZVUnitClass& c);
