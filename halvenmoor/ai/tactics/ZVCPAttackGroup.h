#pragma once
// One army of a computer player: its sub-groups (one per movement kind and
// up to ten units each in a gathering group), its task and the queue of
// orders its sub-groups post, carried out at its next update. A gathering
// group holds loose units of one continent (its home region); a task group
// (home region 0) is formed for an attack.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAGTask.h"

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPAttackCommander;
class ZVCPAttackSubGroup;
class ZVCPASGTransport;
class ZVCPCombatStrategy;
class ZVPlayer;
class ZVUnitClass;
struct ZVCPUnitSelectionGroup;

// The sub-group kind of a unit class (0 to 8), or this when none fits.
inline constexpr int32_t kzvcpNoSubGroupKind = 100;
// The improvement kinds an attack may buy (0 to 15).
inline constexpr int32_t kzvcpAttackImprovementKinds = 16;
// A sub-group of a gathering group takes no unit past this many.
inline constexpr size_t kzvcpGatheringSubGroupSize = 10;
// Caps of a group's saved lists.
inline constexpr uint32_t kzvcpMaxGroupSubGroups = 4096;
inline constexpr uint32_t kzvcpMaxGroupOrders = 4096;

class ZVCPAttackGroup {
public:
    explicit ZVCPAttackGroup(ZVCPAttackCommander& commander);
    ZVCPAttackGroup(const ZVCPAttackGroup&) = delete;
    ZVCPAttackGroup& operator=(const ZVCPAttackGroup&) = delete;
    virtual ~ZVCPAttackGroup();

    static int32_t GetSubGroupKind(const ZVUnitClass* c);

    bool IsFinished() const { return mDisbanded != 0 || mSubGroups.empty(); }
    // A loose unit joins a sub-group of its kind with room, else a new one
    // that goes to the home continent. False (nothing changed) for a carrier
    // that cannot move on land, a unit of no kind or a kind without its
    // sub-group class.
    bool AddUnit(ZVComplexUnit* unit);
    // The nearest sub-group of the unit's kind within 18 tiles takes it.
    bool AddUnitToNearbySubGroup(ZVComplexUnit* unit);
    // A task group's sub-groups from the selection, by kind in ascending
    // order: the selected units join their kind's sub-group and the selected
    // classes are asked of the personnel for it; each is given the task.
    // Disbanded when none results.
    void FormSubGroups(const ZVCPUnitSelectionGroup& selection);
    // Buys unit improvements for the selection's classes (the chosen class
    // ids, then the classes of the chosen units still there, each once): a
    // shuffle of the classes, then for each of the first
    // ImprovementClassesPerAttack of them a shuffle of the improvements the
    // player may buy, of which the first ImprovementAttributesPerClass are
    // bought, the one at position k up to k + 1 times while still allowed.
    void ApplyAttackImprovements(const ZVCPUnitSelectionGroup& selection);
    // The transport sub-group that carries a land sub-group: the group's
    // one that carries it already, else sea transports the unit selector
    // chooses for its sea-liftable cargo (the boarding continent known, not
    // of kind 3, and the map with water), made, asked of the personnel with
    // the crossing's ocean, linked with the land sub-group and added. Null
    // for another kind, or when the selector chooses no transport class.
    ZVCPASGTransport* CreateTransportSubGroup(ZVCPAttackSubGroup* subGroup);
    void Update(uint32_t now);
    bool RemoveUnit(ZVComplexUnit* unit);
    void RemoveSubGroup(ZVCPAttackSubGroup* subGroup);
    // Only for the task's target player: with disband every sub-group goes,
    // else every sub-group holds.
    void Disband(const ZVPlayer* player, bool disband);
    ZVCPAttackSubGroup* FindSubGroupContainingUnit(const ZVComplexUnit* unit) const;
    ZVCPAttackSubGroup* FindSubGroupByID(uint32_t id) const;
    bool ContainsUnitInGatheringGroup(const ZVComplexUnit* unit) const
    {
        return mHomeRegion != 0 && FindSubGroupContainingUnit(unit) != nullptr;
    }
    bool ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    void PostOrder(const ZVCPAGOrder& order) { mOrders.push_back(order); }
    // The sub-groups no longer reach the personnel or the group (a group
    // a loaded record replaces is dropped so).
    void DetachFromPeers();
    // The region where most units stand (a gathering group's home).
    void RecomputeHomeRegion();
    // The places the intelligence knows of the task's target player (its
    // buildings, else its units), in the intelligence's order; none for
    // nature or a missing player.
    void GetEnemyLocations(std::vector<ZVCPILocation>& out) const;
    // A sub-group with units and no valid task gets one, by its class (a
    // helicopter's as land, naval carriers and submarines as naval, air
    // carriers as air).
    // Land: of the attacking role (0 or 2), on a draw below 0.75 one of the
    // combat manager's attack tasks, then, in a task group, the enemy
    // locations from the last to the first: the first it can reach becomes
    // an attack on that location (role 2); failing that its role becomes 0.
    // Next a guard task of the defence commander, then a gathering group's
    // sub-group goes to a random point of its home continent; else it holds
    // at its target location (where it stands when that is off the map).
    // Air: the last enemy location it reaches in flight, else a guard task,
    // else a hold at its target location.
    // Naval: on a draw up to 0.25 a random unit of the target player in its
    // waters (else in the first water region beside them), else one of the
    // combat manager's attack tasks on water, else a random point of its
    // waters, else a hold at its target location.
    void ChooseNextTask(ZVCPAttackSubGroup& subGroup);

    // The task, the sub-groups (kind and record each), the orders, the id,
    // the home region and the disbanded flag. A sub-group kind outside 0 to
    // 8 (or one without its class) fails the read; a refused read leaves
    // the group without the sub-groups it had read.
    void Visit(ZVArchive& a, uint32_t major, uint32_t minor);
    // The sub-groups' references; an empty sub-group with no request
    // pending goes. The first non-zero result.
    long Relink();
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);

    const std::vector<ZVCPAttackSubGroup*>& GetSubGroups() const { return mSubGroups; }
    const std::deque<ZVCPAGOrder>& GetOrders() const { return mOrders; }
    ZVCPAttackCommander& GetCommander() const { return mCommander; }

    ZVCPAGTask mTask;
    uint32_t mID = 0;
    uint32_t mZeroWord = 0;
    uint16_t mHomeRegion = 0;
    uint8_t mDisbanded = 0;

private:
    // A new sub-group of the kind, wired to this group (one reference).
    ZVCPAttackSubGroup* MakeSubGroup(int32_t kind);
    void Release(ZVCPAttackSubGroup* subGroup);
    void InvalidateOrders(const ZVCPAttackSubGroup* subGroup);
    // Whether a queued valid order removes the sub-group (types 1 and 10).
    bool HasQueuedRemoval(const ZVCPAttackSubGroup& subGroup) const;
    void ExecuteOrder(const ZVCPAGOrder& order, uint32_t now);
    bool MergeSubGroups(ZVCPAttackSubGroup* into, ZVCPAttackSubGroup* from, bool removeAlways);
    void ChooseLandTask(ZVCPAttackSubGroup& subGroup);
    void ChooseAirTask(ZVCPAttackSubGroup& subGroup);
    void ChooseNavalTask(ZVCPAttackSubGroup& subGroup);
    // The defence commander's guard task for the sub-group (the guard role
    // when it gives a guard place); false for none.
    bool AskGuardTask(ZVCPAttackSubGroup& subGroup, ZVCPAGTask& task);
    // A hold at the sub-group's target location; with the map test, where
    // it stands when that location is off the map.
    void HoldAtTargetLocation(ZVCPAttackSubGroup& subGroup, bool mapTest);

    std::vector<ZVCPAttackSubGroup*> mSubGroups;
    std::deque<ZVCPAGOrder> mOrders;
    ZVCPAttackCommander& mCommander;
};
