#pragma once
// A player's selection: the units its commands apply to. Members of one
// class stay together, more hit points first; the selection can be cycled
// class by class and remembers the hot-key group it was last taken from.
// When it is the selection the local interface shows, its changes post
// refreshes (never waited for); nothing here is read back by the
// simulation.
//
// Saved form: the group's, then i32 the index (0 to 9) of the source
// hot-key group among the owner's ten, or -1.

#include <cstdint>
#include <functional>
#include <vector>

#include "halvenmoor/orders/ZVGroup.h"

class ZVSavedGroup;

// The owner's hot-key group of an index 0 to 9: the player's own saved
// groups, unless another lookup is installed (none puts the player's back).
using ZVSavedGroupLookup = ZVSavedGroup* (*)(RTSPlayer* owner, int32_t index);
void ZVSetSavedGroupLookup(ZVSavedGroupLookup lookup);
ZVSavedGroup* ZVFindSavedGroup(RTSPlayer* owner, int32_t index);

// Same class and the new unit at least as strong as the member.
struct ZVSGInsertByObjectType {
    explicit ZVSGInsertByObjectType(const ZVComplexUnit* unit) : mUnit(unit) {}
    bool operator()(const ZVComplexUnit* member) const;
    const ZVComplexUnit* mUnit;
};

// The order of a selection turned into a group and of a moving group's
// members: within a class healthy units (more than a tenth of their hit
// points) first, then by id; across classes the shorter range first, then
// (for fighting classes) the larger attack or (otherwise) the slower unit,
// then the lower class id.
struct ZVSGFormationSorter {
    bool operator()(const ZVComplexUnit* a, const ZVComplexUnit* b) const;
};

class ZVSelectedGroup : public ZVGroup {
public:
    explicit ZVSelectedGroup(RTSPlayer* owner) : ZVGroup(owner) {}

    void InsertUnit(ZVComplexUnit* unit, size_t position) override;
    void AddUnit(ZVComplexUnit* unit) override { AddUnitOrdered(unit, true); }
    virtual void AddUnitOrdered(ZVComplexUnit* unit, bool ordered);
    void OnUnitAdded(ZVComplexUnit* unit) override;
    bool RemoveUnit(ZVComplexUnit* unit) override;
    void RemoveAllUnits() override;
    void RemoveInvalidUnits() override;
    long Save(FSFile& file) override;
    long Load(FSFile& file) override;
    long ResolveLoadedUnits(FSFile* file) override;

    void InsertOrdered(ZVComplexUnit* unit, size_t position, bool ordered);
    // Rotates the members until the first has the class (or, for an unknown
    // class, past the first member's class).
    void CycleToClass(int32_t classId);
    void ResortIfCycled();
    void SelectSavedGroup(ZVSavedGroup* group, bool remember);
    void CopyFrom(const ZVSelectedGroup& source);
    void UpdateAreaEffectOverlay();
    void OnBuildingMembershipChanged(const ZVComplexUnit* unit);

    // The command code of a tech-tree node for a member's owner; -1 when
    // the owner's tree has no such node.
    using CommandOfNode = std::function<int32_t(RTSPlayer* owner, int32_t nodeId)>;
    // The owner's tech tree: the node record's action index.
    static int32_t CommandOfNodeInTree(RTSPlayer* owner, int32_t nodeId);
    // The first member whose class's command list holds a node of the
    // command, or null.
    ZVComplexUnit* FindUnitForCommand(uint32_t command, const CommandOfNode& commandOf = CommandOfNodeInTree) const;
    // Every member once for each entry of its class's command list whose
    // node has the command, in member order.
    void CollectMembersOfferingCommand(uint32_t command, std::vector<ZVComplexUnit*>& out,
                                       const CommandOfNode& commandOf = CommandOfNodeInTree) const;

    // A member offers an ability (a tech-tree node id) when its class's
    // command list holds the node; the first member that does, or null.
    static bool OffersAbility(const ZVComplexUnit& member, int32_t nodeId);
    ZVComplexUnit* FindUnitForAbility(int32_t nodeId) const;
    // Whether the owner's node of a technology lists a unit class as one of
    // the classes that use it (false when the owner's tree has no node).
    using NodeListsClass = std::function<bool(RTSPlayer* owner, int32_t nodeId, int32_t classId)>;
    static bool NodeListsClassInTree(RTSPlayer* owner, int32_t nodeId, int32_t classId);
    // A member is able to use a technology when the node lists its class or
    // its class values can cast it; the able members in member order.
    static bool CanUseTechnology(const ZVComplexUnit& member, int32_t nodeId,
                                 const NodeListsClass& lists = NodeListsClassInTree);
    void CollectUnitsAbleToUse(int32_t nodeId, std::vector<ZVComplexUnit*>& out,
                               const NodeListsClass& lists = NodeListsClassInTree) const;

    ZVSavedGroup* GetSourceSavedGroup() const { return mSourceSavedGroup; }
    void SetSourceSavedGroup(ZVSavedGroup* group) { mSourceSavedGroup = group; }
    bool IsCycled() const { return mCycled != 0; }
    // Interface only: never read by the simulation.
    uint32_t GetChangeTime() const { return mChangeTime; }

protected:
    ~ZVSelectedGroup() override;

private:
    bool IsDisplayed() const;
    void Touch();

    ZVSavedGroup* mSourceSavedGroup = nullptr; // not counted
    uint32_t mChangeTime = 0;
    uint8_t mCycled = 0;
    int32_t mLoadedSourceIndex = -1;
};
