#pragma once
// The base of a computer player's attack sub-groups. An attack group splits
// its units into sub-groups by movement kind (land, sea, air, transports,
// helicopters, submarines); each sub-group holds one member per unit
// (ZVCPAttackSubGroupUnit), its candidate targets, its route, a copy of the
// group's task, where to go next and where to gather, and the mode the
// group's decision table steers. It never sends game messages: whatever it
// decides happens on the simulation, the same on every machine, and every
// draw comes from the lock-step generator.
//
// References: the group holds the sub-group by one reference; each member
// holds one on its sub-group and the sub-group one on each member. The pair
// is broken by Disband (and ReleaseAllMembers / ReturnMembersToPool), which
// the group runs before it drops its reference; a sub-group read from a
// damaged record is disbanded the same way.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/tactics/ZVCPAGTask.h"
#include "halvenmoor/ai/tactics/ZVCPASGStats.h"
#include "halvenmoor/ai/tactics/ZVCPASGTargetCensus.h"

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPAttackGroup;
class ZVCPAttackSubGroupUnit;
class ZVAutoPathRequest;

// A point of a sub-group's route: its tile and the kind of the path
// sub-sector it lies in.
struct ZVCPASGRoutePoint {
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mKind = 0;
    bool operator==(const ZVCPASGRoutePoint& o) const { return mX == o.mX && mY == o.mY && mKind == o.mKind; }
};

// A candidate target: the enemy unit (by id), how many other primary
// targets stand close to it and how many members can attack it.
struct ZVCPASTargetUnit {
    uint32_t mUnitID = 0;
    int32_t mNeighbourCount = 0;
    int32_t mAttackerCount = 0;
    bool operator==(const ZVCPASTargetUnit& o) const
    {
        return mUnitID == o.mUnitID && mNeighbourCount == o.mNeighbourCount && mAttackerCount == o.mAttackerCount;
    }
};

// Sub-group kind codes.
enum ZVCPSubGroupKind : int32_t {
    kzvcpSubGroupLand = 0,
    kzvcpSubGroupSea = 1,
    kzvcpSubGroupAir = 2,
    kzvcpSubGroupSeaTransport = 3,
    kzvcpSubGroupAirTransport = 4,
    kzvcpSubGroupHelicopter = 5,
    kzvcpSubGroupSubmarine = 6,
    kzvcpSubGroupSecondSea = 7,
    kzvcpSubGroupSecondHelicopter = 8,
};
inline constexpr int32_t kzvcpMaxSubGroupKind = 8;

// Caps of a sub-group's saved lists.
inline constexpr uint32_t kzvcpMaxSubGroupMembers = 4096;
inline constexpr uint32_t kzvcpMaxRoutePoints = 4096;
inline constexpr uint32_t kzvcpMaxSubGroupTargets = 4096;
inline constexpr uint32_t kzvcpMaxKindValues = 4096;
// The first save version whose sub-groups carry the kinds' five values.
inline constexpr uint32_t kzvcpKindValuesMinor = 17;
// From this minor every sub-group's record keeps the position it measured
// and its expiry (the land kind kept them in its own record before).
inline constexpr uint32_t kzvcpSubGroupPositionMinor = 73;

// What a sub-group asks of the personnel manager and of the commander,
// by their operation names; unset, no request exists, a unit handed back
// is simply let go and no order reaches the group.
struct ZVCPSubGroupPeers {
    // Whether the personnel manager still holds the request of the id.
    std::function<bool(uint32_t requestID)> mRequestExists;
    // The request's fill fraction (1.0: filled).
    std::function<float(uint32_t requestID)> mRequestFillFraction;
    // The personnel manager cancels (RemoveRequest) the request.
    std::function<void(uint32_t requestID)> mRemoveRequest;
    // The personnel manager takes the unit back (ReturnUnit).
    std::function<void(ZVComplexUnit& unit)> mReturnUnit;
    // The request's delivered units, last entry first, each held once by
    // the caller (none: nothing is delivered).
    std::function<std::vector<ZVComplexUnit*>(uint32_t requestID)> mTakeRequestedUnits;
    // The group takes an order of the sub-group.
    std::function<void(const ZVCPAGOrder& order)> mPostOrder;
};

class ZVCPAttackSubGroup : public UReferenceCounter {
public:
    // A sub-group of the kind (0 to 8) for the group of the player; the
    // serial comes from the player's combat manager.
    ZVCPAttackSubGroup(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode);
    ZVCPAttackSubGroup(const ZVCPAttackSubGroup&) = delete;
    ZVCPAttackSubGroup& operator=(const ZVCPAttackSubGroup&) = delete;
    virtual ~ZVCPAttackSubGroup();

    // ---- membership ----
    // A unit already held only refreshes; else a member is made for it,
    // attached and appended.
    virtual void AddUnit(ZVComplexUnit* unit);
    virtual bool RemoveUnit(ZVComplexUnit* unit);
    // The member of the id leaves: its unit gets back the no-sub-group mode
    // (300000, 0, 0). Whether one left.
    virtual bool RemoveUnitByID(uint32_t unitID);
    // For each listed unit from the last, the first member that holds it
    // leaves; a refresh follows only when one did.
    virtual void RemoveUnits(const std::vector<ZVComplexUnit*>& units);
    // The member of the old unit follows the new one (a new member when the
    // factory gives the new unit another behaviour kind); a new unit of
    // another owner (a conversion) leaves instead. Whether a member held
    // the old unit.
    virtual bool ReplaceMemberUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // Every member leaves, its unit going back to the personnel manager.
    virtual void ReleaseAllMembers();
    // Drops the request, then every member, the units back to the
    // personnel manager.
    virtual void ReturnMembersToPool();
    // Cancels the requests, lets go of the members and the targets.
    virtual void Disband();
    // Re-ranks the members (and, with the kinds' measures, re-derives the
    // shared values). Nothing while the world is being cleared.
    virtual void Refresh();
    // Members by value, highest first (ties keep their order); the first
    // quarter (rounded up, when not all) are the front line.
    virtual void RankMembers();
    virtual bool ContainsUnit(const ZVComplexUnit* unit) const { return FindMember(unit) != nullptr; }
    ZVCPAttackSubGroupUnit* FindMember(const ZVComplexUnit* unit) const;
    // The member's target, partner and sub-group let go.
    void ReleaseMember(ZVCPAttackSubGroupUnit& member);
    // The units of live, not held members, from the last member to the first.
    void CollectLiveMemberUnits(std::vector<ZVComplexUnit*>& out) const;
    virtual int32_t CountActiveMembers() const;
    // Members whose unit carries the special-unit mark (it stands in the
    // special mode it paid for) and is no building.
    int32_t CountFlaggedMembers() const;
    virtual void SetHold(bool hold);
    // Every member's unit gets the mode when it differs.
    virtual void SetMembersMode(int32_t mode);
    virtual void ClearMemberTarget(ZVCPAttackSubGroupUnit& member);
    virtual bool IsFrontLineMember(const ZVComplexUnit* unit) const;
    virtual bool IsUnitRequestDone() const;

    // ---- targets ----
    // Empties both lists, gathers the targets around the members (the kind's
    // rectangle: their bounds grown by the scan radius, at most 20 tiles,
    // clipped to the map), counts splash neighbours, rebuilds nothing else,
    // and times the next scan by the mode and the number found. Returns
    // whether a primary target is attackable.
    virtual bool ScanForTargets(int32_t argument);
    // Keeps only living, placed, hostile targets of another player that the
    // player sees (or, on the hardest level, needs not see).
    virtual void PruneTargets();
    // Drops the primary targets no member can attack.
    virtual bool ValidatePrimaryTargets();
    virtual void CountTargetNeighbours();
    // The census again from the primary targets, from the last to the first.
    void RebuildTargetCensus();
    // The member attacks the target (its carrier when carried): an attack
    // (or conversion) goal, then, given a return point, a move back queued
    // behind it. A held or dead member does nothing.
    virtual void AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target, const U2DPoint<long>& back,
                              bool convert);
    // Hands the goal to the unit with the behaviour state (queue mode 0
    // replaces, 1 appends). False (the caller keeps the goal) for a null,
    // dead or unplaced unit.
    virtual bool GiveGoal(ZVComplexUnit* unit, class ZVUnitGoal* goal, int32_t queueMode, int32_t state);
    // Every live, not held member whose think time is due thinks.
    virtual void UpdateMembers(uint32_t now);
    ZVCPAttackSubGroupUnit* FindMemberTargetedBy(const ZVComplexUnit* unit) const;
    // Counts each goal handed out (the commander's route and order budget).
    std::function<void()> mCountOrder;
    virtual void ClearTargets();
    virtual size_t GetPrimaryTargetCount() const { return mPrimaryTargets.size(); }
    bool HasNoPrimaryTargets() const { return GetPrimaryTargetCount() == 0; }
    // Every kind fills the two target lists from the tiles of the rectangle.
    virtual void GatherTargets(const U2DRectangle<long>& rectangle, int32_t argument) = 0;

    // ---- task and timing ----
    virtual bool IsTaskTargetAlive(uint32_t now) const;
    virtual void SetShortDelay(uint32_t now) { mShortDelayEnd = now + 2000; }
    virtual void ScheduleRandomDelay(uint32_t now);
    // Stores the staging location and goes there.
    virtual void SetStagingLocation(const ZVCPILocation& location);
    virtual void GetAssemblyPoint(U2DPoint<long>& out) const { out = mAssemblyPoint.mPoint; }
    virtual void PlanKindMove() = 0;
    // Land kinds answer true with the tile of the obstacle they break
    // through (krtsNoTile when none); other kinds false.
    virtual bool GetObstacleTile(U2DPoint<long>& out) const
    {
        (void)out;
        return false;
    }
    // Posts a group order for this sub-group (the peers' group).
    void PostOrder(uint32_t type, uint32_t word1 = 0);
    virtual void PostRegroupOrders(bool replan);

    // ---- splits ----
    // Whether to split (the mode drawn as the members stand), posting the
    // group's split and replan orders when so.
    virtual bool ConsiderSplit();
    // The units that leave by the split mode.
    virtual void ChooseSplitUnits(std::vector<ZVComplexUnit*>& out);
    // The share of members (truncated) slowest first, or fastest first.
    void SelectMembersBySpeed(std::vector<ZVCPAttackSubGroupUnit*>& out, float fraction, bool fastestFirst) const;
    // The members by the continent under them (loaded ones skipped when
    // asked), with two members at least; the number of continents.
    size_t GroupMembersByContinent(std::map<uint16_t, std::vector<ZVCPAttackSubGroupUnit*>>& out,
                                   bool skipLoaded) const;
    // The members' units by continent and movement flags (a loaded unit
    // as its carrier), in ascending key order; none unless two groups or
    // more form.
    size_t PartitionMembers(std::vector<std::vector<ZVComplexUnit*>>& out) const;
    // The other sub-group takes the units and this one's situation.
    // Whether any unit was listed.
    virtual bool SplitInto(ZVCPAttackSubGroup& other, const std::vector<ZVComplexUnit*>& units);
    virtual void PostReadyOrder();

    // ---- modes, conditions and task progress ----
    // Takes the task (an invalid one becomes a hold at the assembly point),
    // draws the aggression unless the task gives one, and with members
    // enters mode 0 unless being transported.
    virtual void StartTask(const ZVCPAGTask& task);
    // Whether the sub-group takes a task its group forms it with: a valid
    // one, or one with a place (a town guard's names its town); a task that
    // names only the target player is refused, and the sub-group asks its
    // group for a task once its units are there.
    virtual bool AcceptsTask(const ZVCPAGTask& task) const
    {
        return task.mValid != 0 || task.mLocation.mRegionID != 0 || task.mLocation.mPoint != U2DPoint<long>();
    }
    // Stores the mode, runs its entry step and writes the mode (300000 for
    // an unknown code) into the members' units.
    virtual void SetMode(int32_t mode, uint32_t now);
    virtual bool TestCondition(int32_t code, uint32_t argument);
    // The progress test of the task's kind; true when it switched the mode.
    virtual bool AdvanceTask(uint32_t now);
    virtual bool ValidateTask(uint32_t now);
    virtual bool HasArrived(uint32_t now);
    virtual bool HasReachedTaskTarget(uint32_t now);
    virtual bool IsAttackTaskValid(uint32_t now);
    virtual bool IsPatrolTaskValid(uint32_t now);
    virtual bool IsKind3TaskDone(uint32_t) { return false; }
    virtual bool IsKind4TaskDone(uint32_t) { return false; }
    virtual bool IsKind5TaskDone(uint32_t) { return false; }
    virtual bool IsKind4TaskValid(uint32_t) { return false; }
    virtual bool IsKind5TaskValid(uint32_t) { return true; }
    virtual bool IsAttackLegDone(uint32_t now);
    // Whether the task's target player has influence in the tile's cell
    // (reach 0) or in the cells within reach of it; never without one.
    bool TargetInfluenceAt(const U2DPoint<long>& tile, long reach) const;
    // A route search runs (or is to be asked again after a load).
    bool IsPathRequestPending() const;
    virtual bool RecentreOnContinent();
    virtual void ScheduleTaskRefresh(uint32_t now);
    // Follows the task's target unit: the time the following ends is drawn
    // (15 to 70 seconds on), the staging location is the target's tile.
    virtual void FollowTaskTarget(uint32_t now);
    // A new aggression from three draws at most (0.1 steps, 0.01 to 1.0).
    virtual float RollAggression();
    // The mode's entry steps.
    // The units delivered to the request become members; the request goes.
    virtual void AbsorbRequestedUnits();
    // The staging location (the task location when unset, the assembly
    // point when off the map) in formation.
    virtual void GoToStagingLocation();
    // Stages at the task location unless within 10 tiles of it (always
    // when forced).
    virtual void MoveToTaskLocation(bool force);
    // Stages at the task location unless within one tile of it.
    void MoveToTaskLocationIfAway();
    // The nearest town of the player or an ally that the sub-group does
    // not stand in; without one the task is dropped and the sub-group
    // heads for its continent's centre.
    virtual void RetreatToNearestTown();
    // Members gather at the assembly point (the first town's centre when
    // unset), which becomes the task location.
    virtual void GatherAtAssemblyPoint();
    // Members gather at the sub-group's position, the new assembly point.
    // False without members.
    virtual bool GatherAtPosition();
    virtual void StepContinentTask(uint32_t now);
    // Every member is in the assembly point's path sector, idle or
    // settled, or the assembly deadline has passed.
    virtual bool HasAssembled() const;
    // Asks the group for a new task (the group's seam; nothing without it).
    std::function<void(ZVCPAttackSubGroup&)> mChooseNextTask;

    // ---- position ----
    // The member nearest the centre of the members' tiles (kept for five
    // seconds unless forced); the assembly point without members. True
    // when the point comes from the members.
    virtual bool GetPosition(U2DPoint<long>& out, bool ignored, bool force);
    void GetLocation(ZVCPILocation& out);
    void GetPositionPoint(U2DPoint<long>& out);
    // The continent under most members (the smaller id on a tie), 0 none.
    virtual uint32_t GetMostCommonContinent() const;
    // The mean of the members' tiles (truncated), with snap the member
    // tile nearest to it; (0, 0) without tiles.
    void GetMemberCentroid(U2DPoint<long>& out, bool snap) const;
    // The centre of the bounding box of the members' units; (0, 0) none.
    static void GetCentreOfMembers(U2DPoint<long>& out, const std::vector<ZVCPAttackSubGroupUnit*>& members);
    float GetDistanceTo(ZVCPAttackSubGroup* other);
    float GetDistanceSquaredTo(ZVCPAttackSubGroup* other);
    // On the location's path sub-sector, within 8 tiles of it, or on a
    // neighbouring sub-sector with the members settled.
    bool IsOnSameSubSectorAs(const ZVCPILocation& location);
    // Moves the members to the point (the base hands each active member a
    // move goal; a formation kind arranges them).
    virtual void ArrangeFormation(const U2DPoint<long>& point);
    // A move goal to the location (its continent's centre when the tile
    // is missing) in the given queue mode.
    void MoveUnitTo(ZVCPAttackSubGroupUnit* member, const ZVCPILocation& location, int32_t queueMode);
    // The AND of the members' passability flags, and the player number.
    void UpdatePassability();

    // ---- route search ----
    // A route search from a to b with the sub-group's passability; counts
    // against the commander's budget. The request's id (0 also when none
    // was made: GetPathRequest tells).
    uint32_t CreatePathRequest(const U2DPoint<long>& a, const U2DPoint<long>& b, long cap = -1,
                               bool immediate = false);
    // Cancels a running search and lets go of the request.
    void ReleasePathRequest();
    // With a finished request: its waypoints (the first skipped when it
    // lies on the members' continent and more than two follow) become the
    // route and the staging location its first point.
    virtual void OnPathResult();
    void SetRoute(const std::vector<ZVCPASGRoutePoint>& points);
    // A kind's step once a route is set.
    virtual void OnRouteSet() {}
    // A search saved running is asked again (at the first update after a
    // load): whether one was.
    bool ResumePathRequest();
    ZVAutoPathRequest* GetPathRequest() const { return mPathRequest; }
    // Holds the request (taking over one reference) in place of its own.
    void SetPathRequest(ZVAutoPathRequest* request);

    // ---- measures ----
    // The share of members fit for the line (support units and sets 96
    // to 98 count against it), with the draws the task allows.
    virtual float ComputeCombatRatio();
    virtual float ComputeSimpleCombatRatio();
    // The share of members wounded (a quarter of their hit points) and
    // under attack.
    float GetWoundedFraction() const;
    int32_t GetTotalMemberCost() const;
    bool AreMembersSettled() const;
    bool IsUnseenByTargetPlayer() const;
    float GetApproachRatio();
    bool ShouldAbandonTask(uint32_t now);
    bool ShouldReturnHome();
    bool TestTaskSubSector();
    void UpdateSplashFlag();
    void UpdateCommonAbilities();
    // Whether a member's ammunition hits the special armour (set when none
    // is there).
    void UpdateSpecialClassFlag();
    // A kind's derived state, refreshed with the members.
    virtual void UpdateKindState() {}
    // The statistics counted again from the members (every field).
    void RecountStats() { mStats.Recount(mMembers); }
    // Only the casters and healers counted again (after a caster changed).
    void RecountHealerStats() { mStats.RecountHealers(mMembers); }

    // ---- saved state ----
    // The record: members (behaviour kind and record each), route, bounds,
    // the two locations, the task, the unit request id, the times and
    // counters, the kinds' values; then from 2.50 on the targets (unit id,
    // two counts), the target census and the route search state (0: none),
    // from 2.51 the cast timers, from 2.56 the gathering's deadline. A kind
    // code unlike this sub-group's, or a member kind outside 0 to 16, fails
    // the read.
    virtual void Visit(ZVArchive& a, uint32_t major, uint32_t minor);
    // Installs the members' references (a member whose unit is gone, not
    // the player's or not a fighting unit is dropped, its partner first),
    // the members' units' mode, the locations, the request. The result of
    // the members' repairs.
    virtual long RepairPointers();
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);

    ZVCPSubGroupPeers& GetPeers() { return mPeers; }
    ZVComputerPlayer* GetPlayer() const { return mPlayer; }
    ZVCPAttackGroup* GetGroup() const { return mGroup; }
    const std::vector<ZVCPAttackSubGroupUnit*>& GetMembers() const { return mMembers; }
    uint32_t GetUnitRequestID() const { return mUnitRequestID; }
    void SetUnitRequestID(uint32_t id) { mUnitRequestID = id; }

    std::set<uint32_t> mSetA;
    std::set<uint32_t> mSetB;
    std::vector<int32_t> mCommonAbilities;
    std::vector<ZVCPASTargetUnit> mPrimaryTargets;
    std::vector<ZVCPASTargetUnit> mSecondaryTargets;
    std::deque<ZVCPASGRoutePoint> mRoute;
    U2DRectangle<long> mBounds;
    ZVCPILocation mStagingLocation;
    ZVCPILocation mAssemblyPoint;
    ZVCPAGTask mTask;
    ZVCPASGTargetCensus mTargetCensus;
    // The members' sums at the last count (a snapshot: units change between
    // counts, so a load reads it back rather than counting again).
    ZVCPASGStats mStats;
    std::array<uint8_t, 17> mPassability{};
    uint32_t mPassabilityPlayer = 0;
    U2DPoint<long> mCachedPosition;
    int32_t mScanRadius = 13;
    float mAggression = 0.5f;
    uint32_t mSerial = 0;
    std::array<uint32_t, 5> mKindValues{};
    uint32_t mNextScanTime = 0;
    uint32_t mShortDelayEnd = 0;
    uint32_t mKindTime = 0;
    uint32_t mRandomDelayEnd = 0;
    uint32_t mLastFollowTime = 0;
    uint32_t mNextTaskRefresh = 0;
    uint32_t mNextWanderTime = 0;
    uint32_t mPositionExpiry = 0;
    uint32_t mAssemblyDeadline = 0;
    uint32_t mSupportBlockedUntil = 0;
    int32_t mKindCounter = 0;
    int32_t mSplitCount = 0;
    int32_t mSplitMode = 0;
    int32_t mMode = 0;
    int32_t mKindCode = 0;
    int32_t mKindState = 0;
    std::array<uint8_t, 3> mKindFlags{};
    uint8_t mHoldMembers = 0;
    uint8_t mHasSplashAttackers = 0;
    uint8_t mHitsSpecialClass = 1;
    uint8_t mKindFlagE = 0;
    // The casters' four shared cool-down timers (game times): a power
    // that uses timer k waits until the game time passes timer k.
    std::array<uint32_t, 4> mCastTimers{};

protected:
    // Erases the member at the index and drops the entry's reference.
    void EraseMember(size_t index);

    std::vector<ZVCPAttackSubGroupUnit*> mMembers;

private:
    void DropAllMembers(bool returnUnits);
    void VisitPathRequest(ZVArchive& a, uint32_t major, uint32_t minor);

    // The route search: the request held (one reference), and what a load
    // read of it until it is made again.
    ZVAutoPathRequest* mPathRequest = nullptr;
    uint32_t mLoadedPathState = 0;
    // Set by reading a record older than the saved statistics: the repair
    // counts them.
    uint8_t mStatsFromOlderRecord = 0;
    U2DPoint<long> mPathStart;
    U2DPoint<long> mPathDestination;
    int32_t mPathCap = -1;
    uint8_t mPathImmediate = 0;
    std::vector<U2DPoint<long>> mLoadedWaypoints;

    ZVComputerPlayer* mPlayer = nullptr;
    ZVCPAttackGroup* mGroup = nullptr;
    uint32_t mUnitRequestID = kzvcpNoID;
    ZVCPSubGroupPeers mPeers;
};

// Whether a sub-group mode is one the members' units carry (others give
// them the no-sub-group mode).
bool ZVCPIsKnownSubGroupMode(int32_t mode);
// Whether a class kind is one of the fighting kinds a sub-group keeps.
bool ZVCPIsFightingClassKind(int32_t kind);
// When the unit's owner is a computer player and one of its attack
// sub-groups holds the unit, that sub-group counts its healers again (a
// banzai began or ended on the unit).
void ZVCPRecountSubGroupOfUnit(ZVComplexUnit& unit);
