#pragma once
// A moving group: carries out one order given to several units at once. It
// is built for one unit category from a selection, hands a goal to every
// member, remembers where each member is going, applies the group paths the
// path search delivers, lays out the formation places at the goal and lets
// its members move at a common speed. Each member holds one reference on
// its group (the unit's active group); the owner's lists hold the others.
//
// Saved form: the group's, then u8 whether the final formation places were
// handed out. A group saved on the move writes the rest of its state after
// that (VisitMovingState): its order, action, category, flags, common
// speeds, the members' destinations and the members still waiting for a
// group path, who ask for it again at the group's next upkeep.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVGroup.h"

class ZVArchive;
class ZVUnit;
class ZVUnitGoal;
class ZVActiveGroup;

// Orders the group knows by action (a unit state code).
enum : uint32_t {
    kzvActionAttackUnit = 2001,
    kzvActionAttackLocation = 2002,
    kzvActionGather = 4004,
    kzvActionDropoff = 4011,
    kzvActionDisband = 7001,
    kzvActionFinalRepath = 7002,
    kzvActionMove = 8000,
    kzvActionExplore = 11002,
    kzvActionUnload = 12001,
    kzvActionHeal = 16001,
};

// Groups queued for disbanding, each with one reference for the list; the
// owner's update disbands them (ZVDisbandQueuedGroups).
std::vector<ZVActiveGroup*>& ZVGetDisbandList();
// Groups made while a command runs (split-offs among them), each with the
// reference taken at construction, until the owner registers them.
std::vector<ZVActiveGroup*>& ZVGetNewGroupList();
// Empties every queued group and lets go of the list's references.
void ZVDisbandQueuedGroups();
// Where the groups read world constants (49: the speed cap over the
// slowest member); null restores the world table.
using ZVWorldConstantReader = float (*)(size_t index);
void ZVSetGroupWorldConstantReader(ZVWorldConstantReader reader);
// Ties the move goal's group questions and the units' common speeds to
// the moving groups.
void ZVInstallActiveGroupHooks();

// Increasing maximum velocity; units sharing their stats by hit points.
struct ZVAGIncreasingVelocityUnitSorter {
    bool operator()(const ZVComplexUnit* a, const ZVComplexUnit* b) const;
};
// Increasing squared distance from the point.
struct ZVAGIncreasingDistanceUnitSorter {
    GE3DPoint mPoint;
    bool operator()(const ZVComplexUnit* a, const ZVComplexUnit* b) const;
};

class ZVActiveGroup : public ZVGroup {
public:
    explicit ZVActiveGroup(RTSPlayer* owner);

    void AddUnit(ZVComplexUnit* unit) override { TakeUnit(unit, false); }
    long Load(FSFile& file) override;
    void RemoveAllUnits() override;
    bool RemoveUnit(ZVComplexUnit* unit) override;
    long Save(FSFile& file) override;
    void RemoveInvalidUnits() override;
    long ResolveLoadedUnits(FSFile* file) override;
    virtual bool RequestPathsForUnits(const std::vector<ZVComplexUnit*>& units);
    virtual bool RequestPathsForAllMembers() { return RequestPathsForUnits(mUnits); }
    virtual void TakeUnit(ZVComplexUnit* unit, bool leaveCurrentGroup);
    virtual void UpdateCommonSpeeds();

    // Fills the group from the source's members that fit the category;
    // sort mode 0 formation order, 1 by velocity, else none.
    void AssignUnits(const ZVGroup& source, int32_t sortMode, uint32_t category, uint8_t goalType);
    // The group owns the goal from now on.
    void SetGoal(ZVUnitGoal* goal, bool queue);
    // Deletes the group's goal, if any.
    void ClearGoal();
    // Clears the goal and joins the owner's moving groups with a reference
    // of their own, once: a registered group is not listed again.
    void RegisterWithPlayer();
    bool IsRegistered() const { return mRegistered; }
    void SetAction(uint32_t action) { mAction = action; }
    // One goal per member, by the action.
    void IssueGoal();
    void IssueMoveGoal();
    // An attack order to a group of one special kind (categories 5 to 13):
    // the nearest able member carries it out alone (a cast, a shot at the
    // ground, an attack, or it destroys itself), the others only walk into
    // range, and the group is emptied.
    void IssueSpecialUnitAttack(ZVComplexUnit* target, const GE3DPoint& point);
    // Hands the attack on the target to one member by its kind: airports
    // and carriers to the queues of the aircraft they launch, based aircraft
    // to their base's queues, landed aircraft take off, a unit in
    // super-siege mode attacks the ground under the target, any other unit
    // takes a clone.
    void IssueAttackUnitToMember(ZVComplexUnit& unit, const ZVUnitGoal& goal, ZVComplexUnit* target);
    void FollowUnit(ZVComplexUnit& leader);
    void QueueForDisband();
    static bool AcceptsUnit(const ZVComplexUnit& unit, uint32_t category, uint8_t goalType);
    // Everything a group on the move needs beyond its saved form, in one
    // visit (save, load, size). Reading replaces the goal; a goal of an
    // unknown type, a count the record cannot hold or a bad flag fails.
    long VisitMovingState(ZVArchive& a, uint32_t major, uint32_t minor);
    // Members (by id) asking for a group path again at the next upkeep.
    const std::vector<std::vector<uint32_t>>& GetPathsToAskAgain() const { return mPathsToAskAgain; }

    float GetMaxVelocityOf(const ZVComplexUnit& unit) const;
    float GetAccelerationOf(const ZVComplexUnit& unit) const;
    float GetMaxAngularVelocityOf(const ZVComplexUnit& unit) const;
    float GetAngularAccelerationOf(const ZVComplexUnit& unit) const;
    float GetInverseAccelerationOf(const ZVComplexUnit& unit) const;
    float GetInverseAngularAccelerationOf(const ZVComplexUnit& unit) const;

    void SetMemberDestination(const ZVComplexUnit& unit, const GE3DPoint& point);
    bool IsDestinationClaimed(const GE3DPoint& point, const ZVComplexUnit* unit) const;
    bool IsNearMemberDestination(const GE3DPoint& point) const;
    // Mode 1: members that cannot cross terrain type 1, 2: members that
    // can, else all (the first member always). False without members.
    bool GetTileBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t mode) const;
    void ClearMemberBuildQueues();

    // Preparation before an order. Filters drop the members that cannot
    // carry it out; split-offs send the others that can move to the order's
    // place as a second group (in the new-group list, its move given).
    void RemoveNonCombatants(bool keepGroundAttackers);
    // Keeps the members whose class may attack the ground and that do not
    // stand deployed.
    void RemoveMembersUnableToAttackGround();
    void KeepOnlyCitizens();
    // Drops the members whose class has a counterpart form that does not
    // move on water, unless the class explores in either form.
    void RemoveNonExplorers();
    void RemoveUnfitMembers(bool allowMobileBuildings);
    void SplitOffNonAttackers(ZVComplexUnit* target, int32_t tileX, int32_t tileY);
    void SplitOffNonCitizens(int32_t tileX, int32_t tileY);
    // Keeps the living working citizens that the scenario placed; the
    // others that can walk go to the tile as a split-off.
    void KeepPlacedCitizens(int32_t tileX, int32_t tileY);
    // Keeps the living citizens that the owner's tech-tree node lets build
    // (a land citizen any gate); the others that can walk go to the site,
    // or next to a large building standing on it.
    void SplitOffNonBuilders(int32_t techNodeId, int32_t tileX, int32_t tileY);
    // Keeps the living transports; the others that can move go to the
    // unload tile, or next to a large building standing on it.
    void SplitOffNonTransports(int32_t tileX, int32_t tileY);
    // Keeps the living citizens that gather; of the others, a hunting group
    // attacks a hunted resource and the rest walk to the resource.
    void SplitOffNonGatherers(ZVUnit& resource);
    void SortMembersByVelocity();
    template <class Sorter>
    void SortMembersForFormation(Sorter sorter);

    ZVUnitGoal* GetGoal() const { return mGoal; }
    // A goal that needs a unit out of the game goes, as a loaded group whose
    // goal cannot find that unit drops it.
    void DropGoalNeedingUnitsOutOfGame();
    uint32_t GetAction() const { return mAction; }
    uint32_t GetCategory() const { return mCategory; }
    bool IsFinalPathDone() const { return mFinalPathDone != 0; }
    void SetFinalPathDone(bool done) { mFinalPathDone = done ? 1 : 0; }
    bool IsQueueOrder() const { return mQueueOrder != 0; }
    void SetQueueOrder(bool on) { mQueueOrder = on ? 1 : 0; }
    bool IsMatchingSpeeds() const { return mMatchSpeeds != 0; }
    void SetMatchSpeeds(bool on) { mMatchSpeeds = on ? 1 : 0; }
    const std::map<uint32_t, GE3DPoint>& GetMemberDestinations() const { return mMemberDestinations; }
    float GetCommonMaxVelocity() const { return mCommonMaxVelocity; }
    float GetCommonAcceleration() const { return mCommonAcceleration; }
    float GetCommonMaxAngularVelocity() const { return mCommonMaxAngularVelocity; }
    float GetCommonAngularAcceleration() const { return mCommonAngularAcceleration; }
    float GetCommonInverseAcceleration() const { return mCommonInverseAcceleration; }

    // The coarse cell grid of IsNearMemberDestination, in tiles.
    static constexpr int32_t kCellSize = 8;

protected:
    ~ZVActiveGroup() override;

private:
    void GiveCloneToMembers();
    // The member (or a unit it holds) takes a clone of the group's goal.
    void GiveCloneTo(ZVComplexUnit& unit);
    // The member takes the goal (it owns it from now on) and starts it in
    // the goal's first state, or queues it behind its orders.
    void GiveGoalTo(ZVComplexUnit& unit, ZVUnitGoal* goal);
    // The attack on the ground for members that may attack it; the explore
    // order (an airport sends its aircraft from its own tile).
    void IssueAttackGroundToMember(ZVComplexUnit& unit);
    void IssueExploreToMember(ZVComplexUnit& unit);
    // The gather and drop-off orders: a member that cannot reach the
    // resource, or whose load the storage does not take, walks there
    // instead; one already gathering the resource keeps at it. The heal
    // order: only to members that may heal the healee.
    void IssueGatherToMember(ZVComplexUnit& unit);
    void IssueHealToMember(ZVComplexUnit& unit);
    // N to the destination, facing from its first member toward (x, y),
    // queued like this group.
    void SendSplitOff(ZVActiveGroup* split, float x, float y, const GE3DPoint& destination);
    void SendSplitOff(ZVActiveGroup* split, float x, float y) { SendSplitOff(split, x, y, GE3DPoint(x, y, 0.0f)); }
    // The members `keep` refuses leave; the living movers among them go to
    // the site as a split-off.
    void SplitOffToSite(const std::function<bool(ZVComplexUnit&)>& keep, int32_t tileX, int32_t tileY,
                        bool buildingsGoAlong);

    std::map<uint32_t, GE3DPoint> mMemberDestinations;
    ZVUnitGoal* mGoal = nullptr; // owned
    uint32_t mAction = 5000;
    uint32_t mCategory = 0;
    float mCommonMaxVelocity = 0, mCommonAcceleration = 0, mCommonMaxAngularVelocity = 0;
    float mCommonAngularAcceleration = 0, mCommonInverseAcceleration = 0, mCommonInverseAngularAcceleration = 0;
    float mSpeedCapFactor = 0;
    uint8_t mQueueOrder = 0;
    uint8_t mMatchSpeeds = 0;
    uint8_t mFinalPathDone = 0;
    bool mQueuedForDisband = false;
    bool mRegistered = false;
    // From a load: the common speeds as saved (set once the members are
    // back) and the members whose group paths were still being searched.
    bool mHasLoadedSpeeds = false;
    float mLoadedSpeeds[7] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<std::vector<uint32_t>> mPathsToAskAgain;
};

#include "halvenmoor/orders/ZVMergeSort.h"

template <class Sorter>
void ZVActiveGroup::SortMembersForFormation(Sorter sorter)
{
    ZVStableMergeSort(mUnits, sorter);
}
