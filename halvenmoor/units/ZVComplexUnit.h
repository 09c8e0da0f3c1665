#pragma once
// The full game unit: soldiers, citizens, ships, aircraft, buildings,
// resources and animals. It adds to the simple unit (ZVUnit) what a unit
// needs to act in the simulation: goal queues and waypoints, a production
// queue, carried units, physical state, animation state, counters, timers
// and the status flags.
//
// Units live in a pool (blocks of constructed units reused without heap
// traffic); Create takes one and initialises it, the last release resets it
// and returns it to the pool. Every unit reference and every element of a
// unit list below holds one reference on its target.
//
// The record lists its fields once (VisitSaved): that list is the saved
// record, its size, the checksum and the out-of-synch dump. Unit references
// are saved as ids; a loaded unit holds the ids (mSavedRefs) until
// RepairPointers turns them into counted pointers.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UMemoryPool.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPForceObject.h"
#include "halvenmoor/units/ZVCombatState.h"
#include "halvenmoor/units/ZVEconomyState.h"
#include "halvenmoor/units/ZVFlagSet.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/ZVUnitCalamityMarks.h"
#include "halvenmoor/units/ZVUnitModes.h"

class ESChecksum;
class GEModel;
class RTSSound;
class SESMInstanceNode;
class SESoundManager;
class ZVArchive;
struct ZVUnitBehaviorEntry;
class ZVBehaviorState;
class ZVGroup;
class ZVTechTreeNode;
class ZVZoneBase;
class ZVZoneContainer;

// A counted reference to a full unit: setting it references the new target
// and releases the old one.
class ZVUnitRef {
public:
    ZVUnitRef() = default;
    ZVUnitRef(const ZVUnitRef&) = delete;
    ZVUnitRef& operator=(const ZVUnitRef&) = delete;
    ~ZVUnitRef() { Set(nullptr); }

    void Set(ZVComplexUnit* unit);
    ZVComplexUnit* Get() const { return mUnit; }
    operator ZVComplexUnit*() const { return mUnit; }
    ZVComplexUnit* operator->() const { return mUnit; }

private:
    ZVComplexUnit* mUnit = nullptr;
};

// What a herd does when one of its animals is attacked; the herd that holds
// the animal installs itself (the animal's behaviour states call it).
class ZVUnitHerdLink {
public:
    virtual void AnimalRetaliation(ZVComplexUnit& animal) = 0;
    virtual void AnimalParentalVengeance(ZVComplexUnit& animal, bool wholeHerd) = 0;

protected:
    ~ZVUnitHerdLink() = default;
};

struct ZVProductionItem {
    uint32_t mItemId = 0;
    std::vector<uint32_t> mCosts; // resource kinds 2 to 6
};

struct ZVMoveAnimationRates {
    const void* mDescriptor = nullptr;
    float mRates[3] = {0, 0, 0}; // kinds 15, 14, 13
    uint8_t mFound = 1;
    uint8_t mUseKind13 = 0;
};

// A point the movement model steers through.
// A target found unreachable a moment ago.
struct ZVUnreachableTarget {
    int32_t mTileX = 0, mTileY = 0;
    int32_t mTargetTileX = 0, mTargetTileY = 0;
    uint32_t mTargetId = 0;
    uint32_t mExpiry = 0;
};

struct ZVWaypoint {
    GE3DPoint mPoint{0, 0, 0};
    float mPathLength = 0;
    float mPreviousPathLength = 0;
};

// The steering maneuver record, made on demand.
struct ZVManeuverRecord {
    uint8_t mPresent = 0;
    uint32_t mWord = 0;
    GE3DPoint mPoints[2];
    uint32_t mWords[5] = {0, 0, 0, 0, 0};
    uint8_t mBytes[3] = {0, 0, 0};
    uint32_t mPairA[2] = {0, 0};
    uint32_t mPairB[2] = {0, 0};
    GEOrientation mOrientations[2];
};

// Ids of the saved unit references, kept between the load and the repair.
struct ZVSavedUnitRefs {
    uint32_t mLinkedParent = krtsNoUnitID, mLinkedChild = krtsNoUnitID, mRefC = krtsNoUnitID;
    uint32_t mHolder = krtsNoUnitID, mAttacker = krtsNoUnitID, mCreator = krtsNoUnitID;
    uint32_t mAttachedTo = krtsNoUnitID, mFollowedUnit = krtsNoUnitID, mSpeedLimitUnit = krtsNoUnitID;
    uint32_t mProducedUnit = krtsNoUnitID, mLastWorkTarget = krtsNoUnitID, mWorkTarget = krtsNoUnitID;
    uint32_t mRefL = krtsNoUnitID, mRefJ = krtsNoUnitID;
    std::vector<uint32_t> mBuilderQueue, mCargo, mAttachedUnits, mFollowers, mUnitRefListB;
    uint32_t mBlockingUnit = krtsNoUnitID;
    std::vector<uint32_t> mContacts;
    uint32_t mMother = krtsNoUnitID;
    std::vector<uint32_t> mYoung;
    // Set by the load; the ids stay until FinishLoad, because the units
    // repaired later check their two-sided relations against them.
    bool mPending = false;
    bool mRepaired = false;
};

// How a loaded unit finds the units its saved ids name (the world's lookup).
using ZVUnitLookup = ZVComplexUnit* (*)(uint32_t id, void* context);

inline constexpr int32_t kzvNoProduction = 100000;
// The version of the record the game writes: 2.23 adds the combat block,
// 2.24 the movement block (contacts, push, blocking unit, reached flag),
// 2.25 the economy block (construction marks, stock, airport, gate), 2.28
// the unit's place in its group's formation, 2.29 the hull's phases, 2.30
// the next idle evaluation, 2.33 the timed modifiers, 2.42 the commanded
// modes, 2.43 the turrets' yaws, 2.44 the completion time and the gate-site
// mark, 2.45 the activity code and the place held at a simple resource,
// 2.50 the affliction flags, 2.51 the meteorology state, the
// remembered unreachable targets and the scenario's switches, 2.64 an
// aircraft's drop counter, boarded flag, crash spin and bomb bay, 2.65 the
// mounted byte.
inline constexpr uint32_t kzvUnitRecordMajor = 2;
inline constexpr uint32_t kzvUnitRecordMinor = 50;
// The saved games from which a full unit keeps its mounted byte (older
// games mount none).
inline constexpr uint32_t kzvUnitMountedMinor = 65;
// The saved games from which a full unit keeps the marks and counts of the
// one-time area calamities (older games' units carry none).
inline constexpr uint32_t kzvUnitCalamityMarksMinor = 70;
// The most turrets a unit aims (and a record may hold yaws for).
inline constexpr uint32_t kzvMaxUnitTurrets = 16;
// A modifier that lasts until it is removed.
inline constexpr int32_t kzvModifierLasting = -1;
// The most modifiers a saved unit holds (one per kind).
inline constexpr uint32_t kzvMaxUnitModifiers = 64;
// The most remembered unreachable targets a saved unit holds.
inline constexpr uint32_t kzvMaxUnreachableTargets = 4096;
inline constexpr uint32_t kzvUnitEventCount = 170;
inline constexpr uint32_t kzvStatusBitCount = 29;
inline constexpr uint32_t kzvMaxSavedUnitList = 10000;
// The most young an animal's saved record may list.
inline constexpr uint32_t kzvMaxSavedYoung = 64;
inline constexpr uint32_t kzvMaxSavedGoalQueues = 64;
inline constexpr uint32_t kzvMaxSavedProduction = 1000;
inline constexpr uint32_t kzvMaxSavedWaypoints = 10000;
inline constexpr uint32_t kzvMaxSavedWords = 100000;

struct ZVEventCall;
class ZVPlayer;
class ZVTown;
struct ZVRouteTile;

// A night fall: the units of every player not allied with the player see
// only the radius (tiles) while it lasts; none (null) ends it. Set between
// the world's sight passes (all sight removed before, applied after).
void ZVSetNightSight(float radius, ZVPlayer* player);

class ZVComplexUnit : public ZVUnit {
public:
    ZVComplexUnit();
    ~ZVComplexUnit() override;

    // ---- lifecycle ----
    // From the pool, initialised, holding one reference.
    static ZVComplexUnit* Create(ZVUnitClass* unitClass, const GETransformation& where, RTSPlayer* owner,
                                 uint32_t goalQueueCount);
    // From the pool, reset with one goal queue, no class and no owner,
    // holding one reference (the loading owner's).
    static ZVComplexUnit* CreateBlank();
    // The number of goal queues a class gives its units (1, 2 or 5).
    static uint32_t GetGoalQueueCountFor(const ZVUnitClass* unitClass);
    void Initialize(ZVUnitClass* unitClass, const GETransformation& where, RTSPlayer* owner,
                    uint32_t goalQueueCount);
    void ResetFields(uint32_t goalQueueCount, bool randomFacing);
    void ResetToBlank() override;
    // Releases the owned objects.
    void ResetOwned();
    void OnLastReference() override;

    static bool InitializePool(uint32_t unitsPerBlock, uint32_t mostBlocks);
    static bool ReleasePool();
    static UMemoryPool<ZVComplexUnit>& GetPool();
    // Every unit out of the pool, block by block from the last.
    static std::vector<ZVComplexUnit*> GetLiveUnits();

    // ---- small operations of the record ----
    bool IsDisguised() const override { return mDisguised != 0; }
    void SetDisguised(uint8_t disguised) { mDisguised = disguised; }
    void ResizeWeaponNodeArray(uint32_t count);
    void SetNavalClass(bool byTile);
    void RefreshClassUpdateFlag();
    // Dying units stay dying; an airplane in the air circles instead of
    // idling; a class with a behaviour script keeps only its own states
    // (others give code 0), a class without one keeps any code.
    void SetState(int32_t stateCode);
    // The current state's transitions: 0 none, 1 go to `next`, 2 the
    // automatic waypoint is reached. Installed by the behaviour scripts.
    using TransitionTest = int (*)(ZVComplexUnit& unit, int32_t& next);
    static void SetTransitionTest(TransitionTest test);
    void EvaluateState(uint32_t nowMs);
    // Drops the automatic-waypoint move goals at the front of queue 0.
    void SkipAutoWaypointGoals(bool keepStopping);
    // Without the descriptor's model data the request is stored as made.
    void SetAnimation(int32_t kind, int32_t frame, uint8_t loop, bool force);
    void SetAlternateAnimations(bool on);
    int32_t GetStateCode() const { return int32_t(mStateCode); }
    // Runs the class's state handler on the unit, when one is installed.
    void RunStateHandler();
    using StateHandler = void (*)(ZVComplexUnit& unit);
    static void SetStateHandler(StateHandler handler);
    // The signed water byte of a tile (0 until the map supplies it).
    using WaterByteReader = int32_t (*)(const RTSTile& tile);
    static void SetWaterByteReader(WaterByteReader reader);
    bool IsAlive() const { return GetIsValid() && mHitPoints > 0; }
    // Standing, finished and short of its maximum hit points.
    bool NeedsRepair() const { return mHitPoints >= 1 && mHitPoints < GetMaxHitPoints() && mConstructionComplete != 0; }

    // ---- goals ----
    uint32_t GetGoalQueueCount() const { return uint32_t(mGoalQueues.size()); }
    ZVGoalQueueContainer* GetGoalQueue(uint32_t i) { return i < mGoalQueues.size() ? &mGoalQueues[i] : nullptr; }
    ZVUnitGoal* GetFrontGoal(uint32_t queue) const
    {
        return queue < mGoalQueues.size() ? mGoalQueues[queue].GetFront() : nullptr;
    }
    ZVUnitGoal* GetFirstRealGoal() const { return mFirstRealGoal; }
    ZVUnitGoal* GetCurrentGoal() const { return mCurrentGoal; }
    // The new goal goes to the front of queue i (the unit takes ownership;
    // without queue i the goal is deleted).
    void AssignGoal(ZVUnitGoal* goal, bool keepCurrent, uint32_t queue);
    // The front goal of queue i is done: the queue advances to the next goal
    // that can start.
    void ClearGoalQueue(uint32_t queue);
    void DropUnstartableGoals(uint32_t queue);
    // Front and current goal of queue 0 again.
    void RefreshGoalPointers();

    ZVUnitGoal* GetGoal(uint32_t queue) const { return GetFrontGoal(queue); }
    // At the back of queue i (the unit takes ownership).
    void AppendGoal(ZVUnitGoal* goal, uint32_t queue);
    void DropInvalidGoals(uint32_t queue);
    // The full stop: builder queue, goals, escort.
    void Stop();
    // The town of the unit's owner that holds the unit's tile, or null.
    ZVTown* FindOwnTown() const;
    // The unit patrols the tiles for ever (its first queue's goals end),
    // starting at the tile nearest to it; with queued set it joins the
    // route behind its own goals' queue instead (queue 1). An empty route
    // changes nothing.
    void PatrolPoints(const std::vector<ZVRouteTile>& points, bool queued);

    // ---- moving group ----
    // The moving group the unit belongs to (one reference on it), or null.
    // Setting another group releases the present one; null only releases.
    ZVGroup* GetActiveGroup() const { return mActiveGroup; }
    void SetActiveGroup(ZVGroup* group);

    // ---- waypoints ----
    // Without force a point on an edge tile of the map is refused.
    bool AddWaypoint(const GE3DPoint& point, bool force);
    void InsertWaypointFront(const GE3DPoint& point);
    // 0, or 7 when there is none.
    long PopWaypoint();
    long GetFrontWaypoint(GE3DPoint& point) const;
    long GetSecondWaypoint(GE3DPoint& point) const;
    void ClearWaypoints() { mWaypoints.clear(); }
    // A path runs from the destination (index 0) to the start (last).
    void SetWaypointsFromPath(const std::vector<GE3DPoint>& path);
    // For a current goal of type 1, 2, 4, 6, 7, 11 or 12: a last waypoint on
    // the tile of the goal's target point becomes that exact point.
    void SnapLastWaypointToGoal();
    // The same filter: a point on the tile of the goal's target point
    // becomes that point.
    void SnapPointToGoalTarget(GE3DPoint& point) const;
    // Path requests the unit made, and whether a path was delivered since
    // (the path manager's bookkeeping; not saved).
    uint32_t mPathRequestCount = 0;
    uint8_t mPathDelivered = 0;

    // ---- work sites and the builder queue ----
    // Counted in the world's gatherer counts while set.
    void SetWorkTarget(ZVComplexUnit* target);
    // Holds a gatherer's place at a resource: a full unit as the work
    // target, a simple unit by its id. Leaving a place (for another, or
    // with null) calls in a gatherer waiting for it.
    void SetGatherPlace(ZVUnit* resource);
    bool HoldsGatherPlaceAt(const ZVUnit& resource) const;
    void QueueBuilding(ZVComplexUnit* building);
    // The building becomes the first of the list (moved there when listed).
    void QueueBuildingFirst(ZVComplexUnit* building);
    ZVComplexUnit* PopBuilderQueue();
    void ReleaseBuilderQueue();

    // ---- cargo ----
    // The room a unit's class takes in a holder: its occupancy, at least 1.
    static int32_t GetCargoSize(const ZVComplexUnit& unit);
    // The room the unit takes in this holder. A fortress that is not its
    // owner's own town building counts the unit's garrison size, halved
    // (rounded down) for a non-citizen whose owner has technology flag 52;
    // every other holder counts the class's room (GetCargoSize). The flag is
    // read when asked, so unloading gives back what the owner's flag says then.
    int32_t GetCargoSizeIn(const ZVComplexUnit& unit) const;
    // The reason the owner's off-map entry of a unit just taken in gives:
    // 6 for a transport of unit set 305, 1 for any other transport, 5 for a
    // category-1 building; other holders leave it as it was.
    void NoteBoardingReason(const ZVComplexUnit& unit) const;
    // A living citizen let out of its owner's town building goes back to
    // its last work site when it may still work there: a build or repair
    // goal (state 8000) or a gather goal (state 4023). False when it does not.
    bool SendBackToWork(ZVComplexUnit& unit) const;
    // 0 loaded, 7 refused (no room unless ignoreCapacity; no hit points).
    // The loaded unit leaves the map as TakeOffMap lets a unit go: no
    // waypoints, no speed, out of every selection and, with queueRemoval,
    // out of the world's active units.
    long LoadUnit(ZVComplexUnit* unit, bool ignoreCapacity, bool queueRemoval);
    // Places cargo entry i at `where` (a living unit that leads no linked
    // pair is updated by the world again); the unit when another holder
    // still references it, else null.
    ZVComplexUnit* UnloadCargoUnit(size_t index, const GETransformation& where, const GEOrientation& facing);
    bool UnloadCargoUnitByPointer(ZVComplexUnit* unit);
    ZVComplexUnit* GetCargoUnitById(uint32_t id) const;
    bool TransferCargoUnit(ZVComplexUnit* newHolder, ZVComplexUnit* unit);
    void GetPositionInHolder(GE3DPoint& point) const;
    // The first held unit with the id comes out at `where`; as
    // UnloadCargoUnit, null when none has the id.
    ZVComplexUnit* UnloadCargoUnitById(uint32_t id, const GETransformation& where, const GEOrientation& facing);
    // A held unit's replacement takes its place and its room in the cargo.
    void ReplaceCargoUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // A held unit's ejection countdown; at 0 its holder lets it out (tried
    // again each tick until a place is found). True when it came out.
    bool UpdateEjectTimer(uint32_t tickMs);
    // Garrison points taken (or given back when negative) within the class's
    // garrison maximum, and the garrison's strength; false when they do not fit.
    bool AddGarrisonPoints(int32_t points, uint32_t strength);
    // Takes a living unit into the garrison when its class's garrison cost
    // (the room its class needs in a garrison building) still fits: the
    // garrison keeps the points and the unit's strength, the unit itself
    // leaves the map and the game (removed, its owner's count one less).
    bool LoadIntoGarrison(ZVComplexUnit* unit);
    // Lets every held unit out near the tile: a transport by its class's
    // rules; any other holder puts each living unit (the last first) on the
    // first free place within its range of the tile and lets a dead one go.
    // The number that came out.
    size_t UnloadAll(int32_t tileX, int32_t tileY);
    // The town bell of a town building. Rung, the owner's citizens that are
    // free (alive, not held, not already boarding), stand on ground that
    // reaches the building and are within its bell's reach are sent in,
    // the nearest first, as many as it has room for. Silenced, everyone
    // inside comes out, and those still on their way in, go back to the work
    // they left (or idle without one).
    void RingTownBell(bool on);

    // ---- unit references ----
    // Escorts: the followed unit lists its followers, each once and counted.
    void SetFollowedUnit(ZVComplexUnit* leader);
    void AddFollower(ZVComplexUnit* unit);
    void RemoveFollower(ZVComplexUnit* unit);
    bool IsFollower(const ZVComplexUnit* unit) const;
    // Every follower of this unit follows the leader instead.
    void MoveFollowersTo(ZVComplexUnit* leader);
    // The unit no longer keeps its place in a group's formation (status
    // bit 17 and its facing).
    void ClearFollowState();
    // The unit a move goes around (null clears it).
    void SetApproachUnit(ZVComplexUnit* unit) { mApproachUnit.Set(unit); }
    // A linked pair: the parent's child points back.
    void SetLinkedParent(ZVComplexUnit* parent);
    void SetLinkedChild(ZVComplexUnit* child);
    // Attached units: listed once, by growth rate, lowest first.
    void AttachUnit(ZVComplexUnit* unit);
    void AddAttachedUnit(ZVComplexUnit* unit);
    bool DetachUnit(ZVComplexUnit* unit);
    void SetAttachedTo(ZVComplexUnit* parent);
    // Single counted references.
    void SetHomeAirport(ZVComplexUnit* airport);
    void SetProducedUnit(ZVComplexUnit* unit);
    void SetRefL(ZVComplexUnit* unit);
    // The work object of a gather goal (saved by id, cleared by death), the
    // object the movement models and classes keep, and the model shown in
    // place of the descriptor's (the physical model shows it as well, none
    // included). Each holds one reference.
    void SetRefJ(ZVComplexUnit* unit);
    void SetObjectRef(ZVComplexUnit* unit);
    void SetModelOverride(GEModel* model);
    // The living units inside the tile rectangle whose first real goal
    // attacks the target, appended; the list's size.
    size_t CollectAttackersInRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  std::vector<ZVComplexUnit*>& attackers, const ZVComplexUnit* target, bool unique);
    // A held unit is frozen in place: its attackers nearby go idle.
    void SetHeld(bool held);
    void Unfreeze();
    // One unit takes another's place in this unit's cargo, links and escorts.
    void ReplaceUnitReference(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // The same for every pair, and in every goal and the builder queue.
    void ReplaceUnitReferences(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    void AddCargo(ZVComplexUnit* unit);
    void RemoveCargo(ZVComplexUnit* unit);
    // Drops every reference this unit holds on others.
    void ReleaseUnitReferences();

    // ---- death and removal ----
    // The unit dies: killed by a cause (it goes through Dying), or removed
    // or replaced (Dead, no body). A unit with no hit points left, or one
    // already dying (status bit 28), is left alone.
    void Die(bool cause, bool removed, bool replaced, bool noSpawn, uint32_t extra) override;
    // Empties the cargo the way the holder's death does: with letOut the
    // class lets out what it lets leave; every unit still held dies. For a
    // holder that leaves play without dying, so nothing stays off the map
    // with no holder.
    void SettleCargo(bool letOut);
    // Off the map: production, goals and every unit reference dropped.
    virtual void RemoveFromMap();
    // Moves the unit, and the units linked behind it, off the map (tile
    // -10000): no waypoints, no collision record, no speed; a unit with a
    // goal goes idle; a citizen lets its builder queue go. The hook tells
    // the owner's selection, the camera and, with queueRemoval, the world's
    // active list of every unit that leaves.
    void TakeOffMap(bool queueRemoval);
    using OffMapHook = void (*)(ZVComplexUnit& unit, bool queueRemoval);
    static void SetOffMapHook(OffMapHook hook);
    // Tells the hook that this unit (alone) has left the map.
    void NotifyOffMap(bool queueRemoval);
    void RemoveFromWorld(uint8_t mode) override;
    bool CanOwnerDelete() const { return mDeletable != 0; }
    void Freeze();
    // The damage after the unit's counters and timed status.
    int32_t ModifyIncomingDamage(int32_t damage) const;
    // Every goal of every queue ended and deleted.
    void StopAllGoals();
    // Each goal queue holding a goal that needs a unit gone from the game
    // is cleared, as a load that cannot find that unit clears it.
    void DropGoalsNeedingUnitsOutOfGame();
    // Drops the production queue and the current item.
    void CancelProduction();
    // A dead carried unit leaves the cargo.
    // A dead held unit leaves the cargo and gives its room back.
    void UnloadDeadCargoUnit(ZVComplexUnit* unit);
    // Leaves the unit it is attached to, or lets go of its attached units.
    void Detach();

    // ---- taking over a replaced unit ----
    // The new unit (made at the old one's place) takes what survives the
    // change from the unit it replaces: place and motion, timers in
    // proportion to the new maxima, goals, waypoints, status flags,
    // production, cargo, escorts and name. The state carries over only for a
    // living unit that keeps its owner.
    void TakeOverUnit(RTSUnit* oldUnit, uint8_t flag);
    // floor(value x newMaximum / oldMaximum + 0.5); 0 for an old maximum 0.
    static int32_t ScaleToMaximum(int32_t value, int32_t oldMaximum, int32_t newMaximum);

    // ---- production queue and auto-cast ----
    // Every item is a node of the owner's tech tree. Queueing pays (when
    // asked) and records what was taken, so that a cancel refunds exactly
    // that; a technology that is not repeatable closes its node while it
    // waits. The unit class counts the current item down and completes it.
    void QueueProductionItem(int32_t nodeId, bool atFront, bool pay);
    // After a load: the technologies waiting in the queue are unavailable
    // again, as queuing them made them (the tree's record keeps only what is
    // researched).
    void RestoreQueuedResearch();
    // Starts the first startable entry; unstartable ones in front of it are
    // refunded and dropped.
    void StartNextProductionItem();
    // Switches the current item (kzvNoProduction stops).
    void SetProductionItem(int32_t nodeId);
    // Makes a unit of the class the owner's technology names at this unit's
    // place, for its owner, and mounts it on this unit: held, standing on it
    // as its next weapon, marked mounted (searches for targets pass it by).
    // The mounted unit; null (nothing made) when a living one already
    // stands on it, the owner's tree names no class by that id, or none
    // could be made.
    ZVComplexUnit* CreateCarriedUnit(int32_t technologyId);
    int32_t GetProductionTime(const ZVTechTreeNode& node) const;
    // The share of the current item done, for the unit panel.
    float GetProductionDoneFraction() const;
    int32_t GetBuildQueueItem(size_t index) const { return int32_t(mProductionQueue[index].mItemId); }
    bool IsInProductionQueue(int32_t nodeId) const;
    // Refunds and drops every queued entry; the current item stays.
    void CancelProductionQueue();
    // Refunds and stops the current item of a production building.
    void CancelCurrentProductionItem();
    void CancelQueuedItemsOfTechnology(int32_t technologyId, bool cancelMore, bool refund);
    // The current item and the queued ones that the owner may no longer
    // make (gone from its tree, obsolete, done, of a later epoch) are
    // cancelled and refunded; a building's own construction stays. True
    // when anything went.
    bool DropUnbuildableProduction();
    // The current item makes a unit that cannot be made yet: the first
    // queued item that makes none goes first (timeLeft becomes 0).
    void LetQueuedItemGoFirst(int32_t* timeLeft);
    void ReplaceProductionItemId(int32_t oldId, int32_t newId);
    // The cost factor of an item at this unit.
    float GetProductionCostFactor(const ZVTechTreeNode& node) const;
    // The owner's tech-tree node of an id, or null.
    ZVTechTreeNode* FindOwnerNode(int32_t nodeId) const;
    // A lost unit of the refund power's set gives its owner (one with the
    // power's technology flag) the power's share of its class's price back,
    // a building only once it was finished; true when something was paid.
    bool RefundOnDeath();
    // What a dying unit leaves alive: the first of the spawning powers
    // (52, 75, 76, 54) its owner has the technology of and whose set holds
    // its class decides; units of the current stats' death-spawn class come
    // out where it stood, as many as the power's draw (or, for a class with
    // option bit 0, its ability record's count, each drawn for alone). The
    // number of units made.
    int32_t SpawnOnDeath();
    // The class an option-bit-0 spawn that misses its draw leaves instead
    // (world table entry 95; none without it).
    static ZVUnitClass* GetDefaultSpawnClass();
    // Ids 1074 and 1451 name the same technology.
    static bool IsSameTechnology(int32_t a, int32_t b);
    void EnableAutoCast(int32_t abilityId);
    bool IsAutoCastEnabled(int32_t abilityId) const;
    void RestoreSurgeonAutoCast();
    std::vector<std::unique_ptr<ZVAutoCastHandlerBase>> mAutoCastHandlers;

    // ---- attributes ----
    // 0 while halted or immobilised (or a packed mobile building); else the
    // base speed (the moving group's common speed while the group matches
    // its members' speeds) times the five speed factors, kept up by a boost,
    // capped by the speed-limit unit and by an escorted citizen.
    float GetMaxVelocity() const;
    // The common speeds of the unit's moving group: true, with the values,
    // while the group matches its members' speeds. Installed by the moving
    // groups; without it every unit moves at its own speeds.
    struct CommonSpeeds {
        float mMaxVelocity = 0, mAcceleration = 0, mMaxAngularVelocity = 0, mAngularAcceleration = 0;
    };
    using CommonSpeedReader = bool (*)(const ZVComplexUnit& unit, CommonSpeeds& speeds);
    static inline CommonSpeedReader sCommonSpeeds = nullptr;
    bool GetCommonSpeeds(CommonSpeeds& speeds) const
    {
        return sCommonSpeeds != nullptr && mActiveGroup != nullptr && sCommonSpeeds(*this, speeds);
    }
    // The unit panel's figure: no stops, limits or escort caps.
    float GetDisplayedMaxVelocity() const;
    // 1.0 while blinded; power 78 widens it for units that have it.
    float GetLineOfSight() const;

    // The owner's fog of war. Reveal and conceal a unit's sight at a tile (a
    // circle of its line of sight for a living, complete unit; only its
    // footprint for a dead or unfinished one); a map move walks the circle
    // from the old tile to the new one. The switch stops every change of
    // unit sight (no owner, no sight, inside a holder or a disguised
    // building stop one).
    void AddSightAt(int32_t tileX, int32_t tileY) override;
    void RemoveSightAt(int32_t tileX, int32_t tileY) override;
    void MoveSight(int32_t oldX, int32_t oldY, int32_t newX, int32_t newY) override;
    void RevealAtOwnTile() { AddSightAt(GetTileX(), GetTileY()); }
    // The construction is complete: the owner's sight of the unit changes
    // from the unfinished footprint to the full circle with moveSight. Its
    // linked parts complete with it; a finished
    // gathering building (kind 24) starts gathering; zones are looked at
    // again.
    void SetConstructionComplete(uint8_t complete = 1, bool moveSight = true);
    void ConcealAtOwnTile() { RemoveSightAt(GetTileX(), GetTileY()); }
    static inline bool sRevealSwitch = true;
    float GetRange() const;
    float GetAttack() const override;
    int32_t GetMaxHitPoints() const override;
    void GetFootprintCentre(float& x, float& y) const;
    // The promotion values of the unit's current stats (of its class when
    // it has none): the hit-point factor (1.0: none) and the promotable byte.
    float GetPromotionHitPointFactor() const;
    bool IsPromotable() const;

    // ---- timed statuses and promotion ----
    // Stores the kills counted toward promotion; at the threshold the unit
    // is promoted once: more hit points, a larger model. A unit without
    // hit points is left alone.
    void SetKillCount(uint16_t count);
    void PlayPromotionSound() const;

    // ---- the looping sound (heard only) ----
    // A sound that plays on while the unit does something (a workshop's
    // work, oars): the playing node and its definition, one reference on
    // each. Nothing the simulation decides or sums reads them; a saved game
    // keeps the definition's name and the load plays it again.
    // SetLoopingSound stops the sound the unit has and keeps these two
    // (either may be null: a definition whose play found no channel).
    void SetLoopingSound(SESMInstanceNode* node, RTSSound* sound);
    // Stops the playing node (letting a looping one finish when fade is
    // set) and releases node and definition.
    void StopLoopingSound(bool fade);
    // Hands the looping sound over to another unit (a replacement) without
    // stopping it.
    void HandOverLoopingSound(ZVComplexUnit& to);
    // Whether the sound engine still plays the unit's looping sound.
    bool IsLoopingSoundPlaying() const;
    // The engine the looping sounds play on (null: silent, e.g. headless);
    // and the player that starts a loaded unit's looping definition again.
    static inline SESoundManager* sLoopingSoundEngine = nullptr;
    static inline void (*sRestartLoopingSound)(ZVComplexUnit& unit, RTSSound& sound) = nullptr;
    SESMInstanceNode* mLoopingSoundNode = nullptr;
    RTSSound* mLoopingSound = nullptr;
    void CompleteOwnConstruction(uint8_t complete, bool moveSight);
    // Stores the total; a kill also counts toward promotion when the
    // promotion raises hit points and the unit may be promoted (its class
    // values, or the owner's technology flag 25).
    void SetTotalKills(uint16_t total);
    // The timed statuses: each on-switch makes a timed zone of its type
    // that the unit carries; the zone's end switches the byte off again.
    // The boost needs sSpeedBoostCost ability points and spends them.
    void SetSpeedBoost(bool on);
    void SetFlagM(bool on);
    void SetFlagR(bool on);
    // A fresh halt: an earlier halt's zone goes first; queue 0 stops.
    void SetHaltB(bool on);
    // A halt (knock-back, stun): the halt's effects, a timed zone carrying
    // the argument, and the unit goes idle at its owner's next update.
    void SetHaltA(bool on, uint32_t zoneArgument = 0);
    // The attack-unit goal's timed zone (type 28).
    void StartAttackZone();
    // Event effect 94 on (told the unit's target, when it has one), or off
    // again: the command mode.
    void ToggleEventEffect94(ZVUnit* target = nullptr);
    // The civilisation power's sight and range bonus (status 53) on or off;
    // the sight follows, and an attack on ground no longer seen stops.
    void ToggleCivPowerBonus();
    // The commanded modes (mModes). The house mode goes on or off. The
    // special mode flips when the unit has at least the cost in ability
    // points, which it then spends (true); otherwise nothing changes. A new
    // working mode shows in the work animation: on, the unit runs it; off,
    // a unit running it turns back to its idle animation.
    void SetModeOn(bool on) { mModes.mModeOn = on ? 1 : 0; }
    bool ToggleSpecialMode(int32_t cost);
    void SetWorkingMode(uint8_t mode);
    // Blinded units see one tile, are tinted and cry out.
    void SetBlinded(uint8_t blinded);
    static inline GEColor sBlindedTint{0.45f, 0.45f, 0.55f};
    // The status's effects end and start again with the call's arguments.
    void RestartStatusEffects(int32_t status, const ZVEventCall& call);
    // The calamity the unit carries (0: none); its creator pays for most.
    void SetCarriedCalamity(uint32_t calamityId);
    static inline int32_t sSpeedBoostCost = 0;
    void DisableAutoCast(int32_t abilityId);
    uint32_t GetEventTime(uint32_t event) const { return event < mEventTimes.size() ? mEventTimes[event] : 0; }
    // The game's promotion record (the kills a promotion takes, the model's
    // growth, the sound object played; -1 none). Until the record is read
    // no unit is promoted.
    static inline uint32_t sPromotionThreshold = 0xFFFFFFFFu;
    static inline float sPromotionScaleFactor = 1.0f;
    static inline int32_t sPromotionSound = -1;
    // Reads the promotion record from the world table (entry 63: integer the
    // threshold, float the scale, sound the sound object); without the
    // entry promotion stays off.
    static void LoadPromotionRecord();

    // ---- attack range ----
    // Whether the target is in reach of the unit's weapon. A class with a
    // contact weapon must touch its target (the melee reach of the unit
    // utilities). Ballistic shooters (projectile kind 9 or 11) try their
    // weapon nodes in turn from the one used last (mWordAO), keeping the
    // node tested last.
    bool IsInAttackRange(const ZVComplexUnit& target, bool stopAtFirstMiss);
    // The height of the unit's model: the class's model height times the
    // unit's scale, and by the share of hit points while it is still being
    // built. The simulation holds no model frames, so the per-frame flag
    // gives the same extent.
    float GetVerticalExtent(bool perFrame) const;
    // Range exactly 1.0, standing on the target's footprint or next to it.
    bool IsInMeleeReach(const ZVComplexUnit& target) const;
    // Whether the tile is in reach of the unit's weapon: a contact weapon
    // must stand next to it (IsTileNextToFootprint); a ballistic shooter
    // (projectile kind 9 or 11) must carry a shot from its weapon node to
    // the tile's ground (flag 411 classes ask their own reach test) over no
    // wall between the two tiles, unless its class skips the line of fire;
    // any other within its range of its position, in the plane.
    bool IsTileInAttackRange(int32_t tileX, int32_t tileY);
    // Whether a unit on an automatic waypoint of a longer order is near the
    // end of its path: its current goal is that waypoint, queue 0 holds at
    // least one more goal, no search of the path manager is queued for it,
    // and its waypoints are few (at most a path sector's side) or, within a
    // limit (a sector's side for water classes, scaled by mWordAH / 5 when
    // that is set; two for others), end in a sector neighbouring its own.
    bool IsNearAutoWaypointEnd() const;
    // The unit recorded as attacking this one while it still does: it works
    // on an attack on this unit from within its attack range, or on an
    // attack on the ground whose blast (its area-effect radius) covers this
    // unit, and this unit is on the map. Otherwise the record is dropped.
    // Null also while this unit carries status bit 4.
    ZVComplexUnit* GetValidAttacker();
    // Whether the unit fights where it stands: its current goal attacks a
    // unit or the ground and it shows an attack animation (0, 14, 15, and 8
    // for classes that hold a second attack), or it carries flag bit 9.
    bool IsAttackingInPlace() const;
    // The line of fire from a weapon node (-1: the launch offset of a unit
    // without nodes) to the target; free until the unit utilities install
    // their test.
    using LineOfFireTest = bool (*)(const ZVComplexUnit& shooter, int32_t node, const ZVComplexUnit& target);
    static void SetLineOfFireTest(LineOfFireTest test);
    static bool HasLineOfFire(const ZVComplexUnit& shooter, int32_t node, const ZVComplexUnit& target);

    // ---- queries ----
    // Whether the unit lets another (or anybody, for null) pass its tiles.
    virtual bool IsPassableFor(const ZVComplexUnit* asker) const;
    // The calamity bits of the listed kinds; others ask the calamity
    // manager, which does not exist yet (false).
    virtual bool IsAffectedByCalamity(int32_t kind) const;
    bool IsGathering() const { return mCurrentGoal != nullptr && mCurrentGoal->GetType() == kzvGoalGather; }
    bool IsOnAutoWaypointMove() const
    {
        return mCurrentGoal != nullptr && mCurrentGoal->GetType() == kzvGoalLocation && mCurrentGoal->IsAutoWaypoint();
    }
    void GetDisplayName(UWideString& text, bool includeEmpty) const;
    // Whether the tile is the unit's own or on the one-tile ring around its
    // footprint: its sides, then the corners that walls do not close.
    virtual bool IsTileNextToFootprint(int32_t x, int32_t y) const;
    // Whether the unit may guard or escort the target: not itself, not a
    // hostile owner's unit, neither class with the first option bit, a
    // living target that is no wall piece, no naval citizen and no building
    // but a mobile one.
    bool CanGuardOrEscort(const ZVComplexUnit& target) const;
    void RememberUnreachable(const ZVComplexUnit& target);
    bool IsRememberedUnreachable(const ZVComplexUnit& target, bool refresh);
    // "act %s:coll %d / tile(%d,%d):vel %.4f:" and the current goal's text.
    virtual void AppendDebugText(UWideString& text) const;
    // Whether one owner is hostile to another (true for different owners
    // until the diplomacy is installed).
    using HostilityTest = bool (*)(const RTSPlayer* of, const RTSPlayer* towards);
    static void SetHostilityTest(HostilityTest test);
    static bool IsOwnerHostile(const RTSPlayer* of, const RTSPlayer* towards);

    // ---- place, attitude and speed ----
    // The model location's translation.
    void GetPosition(GE3DPoint& out) const { mLocation.GetPosition(out); }
    void GetModelPosition2D(float& x, float& y) const
    {
        x = mLocation.GetX();
        y = mLocation.GetY();
    }
    // The setters of the unit's place: the model location, the tile entry on
    // the map, the contacts (rebuilt when the tile changes) and the escorts
    // and cruise altitude follow. With notify the map's tile lists and the
    // move hooks hear of it.
    void SetPosition(const GE3DPoint& point, bool notify);
    void SetTransformation(const GETransformation& transformation, bool notify);
    // New x and y; the stored z stays.
    void SetPosition2D(float x, float y, bool notify);
    // Stores the attitude; with the quaternion flag a unit moved by forces
    // also keeps its quaternion form.
    void SetOrientation(const GEOrientation& orientation, bool quaternion);
    // The model location at the point on the terrain, tilted to the ground
    // where the class asks for it; a dead unit never rises.
    void PlaceOnTerrain(const GE3DPoint& point);
    void FacePoint(float x, float y, float z);
    void FaceFootprint(int32_t tileX, int32_t tileY, int32_t size);
    void FaceUnit(const ZVComplexUnit& other);
    void SetVelocity(float velocity);
    void SetGrowthRate(float rate);
    // Both tiles exist and differ, exactly one is water (kind 1 or 10) and
    // the class travels below the surface (height below 0).
    bool CrossesWaterEdge(const RTSTile* oldTile, const RTSTile* newTile) const;
    // A swimming unit at (or below) its class's submerged height.
    bool IsSubmerged() const;
    // Whether the unit can attack the target: it has an attack value and
    // its class lets it attack that target.
    bool CanAttack(const ZVComplexUnit& target) const;
    void SetBlockingUnit(ZVComplexUnit* unit) { mBlockingUnit.Set(unit); }
    ZVComplexUnit* GetBlockingUnit() const { return mBlockingUnit.Get(); }
    // The tile of a coordinate: floor(v + 0.5) in single precision.
    static int32_t TileOf(float v);

    // ---- contacts ----
    // Adds the unit (one reference) in front of the list unless it is there.
    void AddContact(ZVComplexUnit* unit);
    // Drops the unit from the list and releases the list's reference.
    void RemoveContact(ZVComplexUnit* unit);
    // Every partner forgets this unit, then the list is released.
    void ReleaseContacts();
    // Scans the tiles around the unit for units it touches; both sides
    // learn of each other.
    void FindContacts();
    // The units touching this one, in list order.
    const std::deque<ZVComplexUnit*>& GetContacts() const { return mContacts; }

    // ---- impulses and making room ----
    // An elastic impulse of impact velocity v at a contact point: the forced
    // linear and angular velocities change by the unit's inertia, and the
    // unit holds a force of each non-zero kind (a held one starts its life
    // again). With knockBack the unit falls under force control and halts.
    // With movingContact the unit's own forced motion counts in the impact.
    void ApplyImpulse(const GEVector& velocity, const GEVector& ignored, const GE3DPoint& contact,
                      const uint32_t kinds[4], bool knockBack, bool movingContact);
    // The impulse that leaves only the turning (nothing for a class whose
    // option bit 2 is set), and the one that keeps a hundredth of the push.
    void ApplyTurningImpulse(const GEVector& velocity, const GEVector& ignored, const GE3DPoint& contact,
                             const uint32_t kinds[4], bool knockBack);
    void ApplyDampedImpulse(const GEVector& ignored, const GEVector& velocity, const GE3DPoint& contact,
                            const uint32_t kinds[4], bool knockBack);
    // The index of the last force of that kind, or -1.
    int32_t FindForceObject(uint32_t kind) const;
    // Asked to leave the place where a unit of `arriving` (footprint at
    // tile x, y) goes: an idle or waiting unit that may move walks to the
    // first enterable tile of the ring around that footprint, chosen in a
    // shuffled order. True when it was sent.
    virtual bool MakeRoom(const RTSPlayer* asker, const ZVUnitClass* arriving, int32_t tileX, int32_t tileY,
                          bool force);
    // The first of `tries` points (tried from the last down) at a random
    // distance in [minimum, maximum] along the direction to the target that
    // the test accepts.
    bool FindRandomPointInSector(const GE3DPoint& target, GE3DPoint& out, int32_t tries, float minimum, float maximum,
                                 bool (*accept)(const GE3DPoint& point, void* context), void* context);

    // ---- zones and area effects ----
    // The unit's side of its zones: the zones whose effect acts on it, the
    // zones it may come under, the zones it carries, and per zone type one
    // handler (a zone container) that ranks the zones of that type. Every
    // list element holds one reference; a handler exists exactly while it
    // holds a zone.
    void AddAffectingZone(ZVZoneBase* zone);
    void AddPotentialZone(ZVZoneBase* zone);
    // The unit carries the zone (suspended while the unit is off the map).
    // The unit carries the zone and shows its status; a loaded zone's
    // carrier has the status from its saved game (showEffect false).
    void AddAreaEffect(ZVZoneBase* zone, bool showEffect = true);
    // True when the zone was found, here or, with followReplacement, at the
    // unit that replaced this one. unordered lets the last element take the
    // removed one's place.
    bool RemoveZoneAffecting(ZVZoneBase* zone, bool unordered, bool followReplacement);
    bool RemovePotentialZone(ZVZoneBase* zone, bool unordered, bool followReplacement);
    // A zone of the near list (at index) the unit now stands inside, and a
    // zone of the inside list (at index) it is now only near: as the removal
    // from the one list and the addition to the other, the list's reference
    // carried over.
    void MovePotentialZoneInside(size_t index);
    void MoveAffectingZoneNear(size_t index);
    // With deleteZone the manager deletes the zone (found or not, once).
    bool RemoveGeneratedZone(ZVZoneBase* zone, bool deleteZone, bool unordered, bool followReplacement);
    // The best morale value (zone types 4, 7, 8) and the type-26 speed factor.
    void RefreshAreaEffectValues();
    void ResortAreaEffectHandlers();
    // Whether a zone of the type of an area-effect kind acts on the unit;
    // with playEffects its status shows on the unit.
    bool HasAreaEffectOfKind(int32_t kind, bool playEffects);
    // The handler of zone type `selector` (29: the strongest handler that
    // has the modifier) lets its active zone modify a value for the
    // modifier kind `type`; true when one did.
    bool ApplyAreaEffectHandlers(uint32_t selector, int32_t type, int32_t value, int32_t& result,
                                 ZVComplexUnit* target);
    // A move on the map: the zones the unit carries follow it and the zones
    // it stands in are re-tested.
    void OnMoved(RTSTile* oldTile, RTSTile* newTile, float x, float y, bool tileChanged) override;
    void OnMovedOnMap(RTSTile* oldTile, RTSTile* newTile, float x, float y, bool tileChanged);
    // The replacing unit takes the old unit's zones (see the .cpp).
    void TransferZones(ZVComplexUnit* old, uint8_t flag);
    // Keys are (zone type, calamity class id): the carried area-effect zones
    // of the old key's type (29: any) take the new calamity class.
    void ChangeZoneCalamity(std::pair<uint32_t, uint32_t> oldKey, std::pair<uint32_t, uint32_t> newKey);
    // Swaps the carried area effect of the old (zone type, area-effect id)
    // for the new one.
    void ReplaceAreaEffect(std::pair<int32_t, int32_t> oldEffect, std::pair<int32_t, int32_t> newEffect);
    virtual void LeaveCapturableZones();
    // The unit gets its class's zones and its place in the zones around it
    // (or waits for the manager to run). Always false.
    bool ReevaluateZones(bool onlyWhenComplete);
    // A timed status's zone ran out: its byte goes off.
    void EndTimedStatus(uint32_t zoneType);
    ZVZoneContainer* GetZoneContainer(uint32_t type) const;
    // The record kept under the key among the unit's keyed records (its
    // zone containers, keyed by zone type); null when there is none.
    ZVZoneContainer* FindKeyedRecord(uint32_t key) const { return GetZoneContainer(key); }
    uint32_t GetBestAreaEffectValue() const { return mBestAreaEffectValue; }
    // Shows a zone's status effects on a unit (the unit class's event
    // effects install it; nothing is shown without it).
    using ZoneStatusEffects = void (*)(ZVComplexUnit& unit, int32_t status);
    static inline ZoneStatusEffects sZoneStatusEffects = nullptr;
    // Lets go of every zone relation without telling the zones (a unit
    // going back to the pool).
    void ReleaseZoneLists();

    std::vector<ZVZoneBase*> mZonesAffectedBy;
    std::vector<ZVZoneBase*> mPotentialZones;
    std::vector<ZVZoneBase*> mZonesGeneratedBy;
    // The zones whose own lists name the unit: inside (the zone's address)
    // or near (the address with its low bit set). Only the zones' list
    // changes keep it, so it answers what a zone's lists hold from the unit
    // side; not saved (the zones' lists are) and never walked in order.
    std::vector<uintptr_t> mListedByZones;
    std::map<uint32_t, std::unique_ptr<ZVZoneContainer>> mAreaEffectHandlers;
    uint32_t mBestAreaEffectValue = 0;

    // ---- diagnostics ----
    // The out-of-synch dump lines of the unit to an open stream.
    void DumpOutOfSyncInformation(std::FILE* out) const;
    // Names of state codes for the leaked-unit report (none: empty text).
    using StateNamer = const char* (*)(int32_t stateCode);
    static void SetStateNamer(StateNamer namer);
    // The header, then one line per unit still out of the pool.
    static void ReportLeakedUnits(std::FILE* out);
    // At shutdown: every unit still out gets the reference count 0.
    static void ClearLeakedUnitReferences();

    // ---- saved record ----
    long VisitSaved(ZVArchive& a, uint32_t major, uint32_t minor);
    // The movement block of the record (from 2.24).
    void VisitMovement(ZVArchive& a, ZVSavedUnitRefs& saved);
    // The own record, after the simple unit's.
    long SaveRecord(uint32_t major, uint32_t minor, std::vector<uint8_t>& out);
    long LoadRecord(uint32_t major, uint32_t minor, const uint8_t* data, size_t size, size_t* consumed = nullptr);
    // The simple unit's record, then the own record. Load needs a file that
    // can tell its length and position (9 otherwise).
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    // Saved ids back to counted pointers; unknown ids become none.
    long RepairUnitPointers(ZVUnitLookup lookup, void* context);
    // The saved fractions back to values.
    void FinishLoad();
    // The checksum of the listed fields under the mask's groups.
    uint32_t GetChecksum(uint32_t mask) const;
    // The parts of the unit's state in the checksum (mask 2), named, in the
    // order they are summed: an out-of-synch dump lists them.
    std::vector<std::pair<const char*, uint32_t>> GetStateChecksumParts() const;
    uint32_t ComputeChecksum(uint32_t mask) const override { return GetChecksum(mask); }
    // "name value" lines of every listed field (the out-of-synch dump).
    std::string DumpFields() const;

    // ---- the record ----
    std::vector<ZVProductionItem> mProductionQueue;
    std::deque<ZVComplexUnit*> mBuilderQueue; // one reference each
    std::vector<ZVComplexUnit*> mCargo; // one reference each
    std::deque<ZVWaypoint> mWaypoints;
    std::vector<ZVGoalQueueContainer> mGoalQueues;
    std::deque<ZVUnreachableTarget> mUnreachableTargets;
    std::vector<ZVComplexUnit*> mAttachedUnits; // one reference each
    std::vector<ZVComplexUnit*> mFollowers;     // one reference each
    std::vector<ZVComplexUnit*> mUnitRefListB;  // one reference each
    std::vector<uint32_t> mProductionCosts;
    std::vector<int32_t> mIntListA;
    ZVFlagSet mFlags;
    ZVMoveAnimationRates mMoveAnimation;
    float mPointA[2] = {-10000.0f, -10000.0f};
    std::vector<int32_t> mAutoCastCalamityIds;
    std::vector<uint32_t> mEventTimes;
    std::vector<uint32_t> mIntListB;
    GETransformation mInverseTransformation;
    GE3DPoint mProjectileStart{0, 0, 0};
    float mPointB[3] = {-10000.0f, -10000.0f, -10000.0f};
    GE3DPoint mPointC{0, 0, 0};
    GETransformation mLocation; // the physical model's location
    float mModelScale = 1.0f;
    uint32_t mPhysicsFrame = 0;
    GEModel* mModel = nullptr;
    GEOrientation mAngularVelocity;
    GEOrientation mOrientation;
    GEOrientation mAppearanceOrientation;
    GEVector mForcePositionVelocity;
    GEVector mForceRotationVelocity;
    GEQuaternion mForceRotation;
    int32_t mCollisionTileX = krtsNoTile, mCollisionTileY = krtsNoTile;
    int32_t mAnimationRecordKind = 7, mAnimationRecordVariant = -1;
    uint8_t mAnimationRecordLoop = 0;
    UWideString* mCustomName = nullptr;
    ZVManeuverRecord mManeuver;
    ZVUnitClass* mRelatedClass = nullptr;
    int32_t mTechTreeNodeId = 0;
    ZVUnitRef mLinkedParent, mLinkedChild, mRefC, mAttacker, mCreator, mFollowedUnit, mProducedUnit;
    ZVUnitRef mLastWorkTarget, mWorkTarget, mHolder, mAttachedTo, mSpeedLimitUnit, mRefL, mRefJ, mObjectRef;
    GEModel* mModelOverride = nullptr; // one reference
    ZVUnitGoal* mFirstRealGoal = nullptr;
    ZVUnitGoal* mCurrentGoal = nullptr;
    ZVGroup* mActiveGroup = nullptr; // one reference
    // The unit's place in its group's latest formation: its index, the
    // heading it takes there (status bit 17 set with it) and the quarter of
    // the place list it lies in.
    uint32_t mFormationPlaceIndex = 0;
    float mFormationFacing = 0;
    uint32_t mFormationQuarter = 0;
    // Live attack-unit goals aimed at this unit.
    uint32_t mAttackerCount = 0;
    const ZVUnitBehaviorEntry* mBehavior = nullptr;
    const ZVBehaviorState* mStateRecord = nullptr;
    int32_t mBehaviorIndex = 5;
    float* mNodeArrays[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t mNodeCounts[4] = {0, 0, 0, 0};
    uint32_t mNodeCountNeeded = 0;
    float mCruiseAltitude = 0, mFloatA = -10000.0f;
    uint32_t mWordB = 0;
    float mEffectiveSpeed = 0, mAngleA = 6.2831855f, mAngleB = 6.2831855f;
    uint32_t mWordD = 0, mWordE = 0, mWordF = 0;
    float mFloatB = 0, mFloatC = 0, mVelocity = 0;
    uint32_t mWordG = 0;
    float mGrowthRate = 1.0f, mInnerCollisionRadius = 0, mCollisionResolutionCount = 0;
    uint32_t mWordH = 0;
    float mFactorB = 1.0f, mSpeedFactorA = 1.0f, mSpeedFactorB = 1.0f;
    uint32_t mWordI = 0;
    float mSpeedFactorC = 1.0f, mAttackBonus = 0, mSpeedBonus = 0, mAttackFactor = 1.0f, mSpeedFactorD = 1.0f;
    uint32_t mWordJ = 0, mWordK = 0;
    float mWordL = 0, mSpeedFactorE = 1.0f;
    // The affliction types of the contagions the unit carries, ORed (1
    // plague, 2 leprosy, 4 fire, ...; saved from 2.50 and checksummed).
    uint32_t mAfflictionFlags = 0;
    // An animal's family and timers: the herd it belongs to (not saved; the
    // herd sets it), its mother and its young (one reference each, young in
    // the order born), when it next wanders, when it next grows and its birth
    // timer (saved from 2.51 and checksummed).
    ZVUnitHerdLink* mHerd = nullptr;
    ZVUnitRef mMother;
    std::vector<ZVComplexUnit*> mYoung;
    uint32_t mNextWanderTime = 0, mNextGrowthTime = 0, mBirthTimer = 0;
    // The mother and young leave each other (both sides).
    void ReleaseFamily();
    // The meteorology zones the unit stands in and the weather factor the
    // first of them gave it (1.0 under none; saved from 2.51 and
    // checksummed).
    int32_t mMeteorologyCount = 0;
    float mWeatherFactor = 1.0f;
    // The scenario's hold on the unit: hidden (held off the map until the
    // scenario brings it in), placed by the scenario (the scenario's effects
    // may order it), scenario-controlled (its computer player leaves it to
    // the scenario), and the place it stood when the scenario took it off the
    // map (saved from 2.51 and checksummed).
    uint8_t mScenarioHidden = 0, mPlacedByScenario = 0, mScenarioControlled = 0;
    GE3DPoint mRememberedPosition;
    void SetHidden(bool hidden) { mScenarioHidden = hidden ? 1 : 0; }
    uint32_t mNextIdleEvaluation = 0, mWordO = 0;
    int32_t mProductionItemId = kzvNoProduction, mAnimation = 7, mCurrentPhysicsAction = 6;
    int32_t mCurrentPhysicsOrder = 5;
    uint32_t mWordP = 0;
    uint8_t mFirstRealGoalType = 0, mCurrentGoalType = 0;
    uint32_t mStateCode = 0, mWordQ = 0;
    int32_t mCrewHitPoints = 0, mProductionTimeLeft = 0;
    uint32_t mWordR = 0;
    int32_t mGarrisonPoints = 0;
    uint32_t mWordS = 0;
    int32_t mFlightTime = 0;
    uint32_t mWordT = 0;
    int32_t mWordU = -1;
    uint32_t mWordV = 1;
    int32_t mPreviousHitPoints = 0, mWordW = -1, mWordX = -1, mFreeCapacity = 0, mRottingAwayTime = 0;
    uint32_t mWordZ = 0;
    int32_t mCargoEjectTimer = -1, mWordBM = -1;
    uint32_t mWordAA = 0, mWordAB = 0, mWordAC = 0, mWordAD = 0, mWordAE = 0;
    int32_t mAbilityPoints = 0;
    uint32_t mWordAF = 0, mWordAG = 1, mWordAH = 0;
    int32_t mHealingRate = 0;
    uint32_t mWordAJ = 0;
    int32_t mNavalClass = 0;
    uint32_t mAnimationTime = 0, mWordAM = 0, mWordAN = 0;
    int32_t mAmmunition = 0;
    uint32_t mWordAO = 0, mWordAP = 0, mWordAQ = 0, mTimesUpdated = 0, mNextGraphicsFrame = 0, mGraphicsFrame = 0;
    uint32_t mWordAS = 0, mWordAT = 0, mWordAU = 0, mWordAV = 0, mWordAW = 0, mWordAX = 0, mWordAY = 0;
    uint32_t mWordAZ = 0, mClampToTerrainCount = 0, mWordBA = 0, mWordBB = 0, mWordBC = 0;
    uint32_t mWordBD = 0, mWordBE = 0, mWordBF = 0, mWordBG = 0, mWordBH = 0;
    int32_t mWordBN = 300000;
    uint32_t mWordBI = 0, mWordBJ = 0;
    uint16_t mCollisionState = 0;
    uint32_t mWordBK = 0;
    uint16_t mTotalKills = 0, mKillCount = 0;

    // Byte flags. mDeployed is set while the unit stands in its deployed
    // form, mPackedState while a packed unit shows its packed state.
    uint8_t mFlagA = 0, mStealthed = 0, mDeletable = 1, mSelectable = 1, mClearanceGranted = 0;
    uint8_t mAnimationLoop = 0, mCompletionCounted = 0, mHeld = 0, mGateLocked = 0, mFlagF = 1, mFlagG = 0;
    // Mounted on another unit (CreateCarriedUnit), until its carrier lets it go.
    uint8_t mMounted = 0;
    uint8_t mConstructionComplete = 1, mFlagH = 0, mTraverseFlagA = 0, mTraverseFlagB = 0;
    uint8_t mShownOnMiniMap = 1, mAttackFlag = 0, mDisguised = 0, mImmobilised = 0, mIsCitizen = 0;
    // The power modes: the command mode of ability 94, the super-siege mode
    // and the third mode (civilisation power 81's; its revoke clears it).
    uint8_t mEventEffectOn = 0, mCivPowerBonus = 0, mPowerModeC = 0, mBlinded = 0, mDeployed = 0;
    uint8_t mUpdateZonesInTile = 1, mPackedState = 0, mHaltA = 0, mFlagM = 0, mHaltB = 0;
    uint8_t mAlternateAnimations = 0, mPromoted = 0, mTownBellRung = 0;
    // Set while a time warp makes the unit blink (saved as "Flag O";
    // checksummed, with the tint, while set).
    uint8_t mWarped = 0;
    uint8_t mAwaitingGatherOrder = 1, mSpeedBoost = 0, mSkipClassUpdate = 1, mFlagR = 0;
    uint8_t mStateEvaluationOn = 1, mAffectedByForces = 0, mHasNodeArrays = 0, mTransformChanged = 0;
    uint8_t mUpdateZonesOnMove = 1;
    // Set only while a computer player's wall order gathers its builders, so
    // that one builder is not taken twice (never saved).
    uint8_t mSelectedForWall = 0;

    // ---- timed modifiers ----
    // A modifier is a timed state of the unit by kind (3 warded against the
    // warding class, 4 protected from conversion, 8 a detector radius (its
    // value), 12 no camouflage, ...): it holds a value and the milliseconds
    // it has left (kzvModifierLasting: until removed). One entry per kind;
    // adding a kind the unit holds renews it with the longer time left and
    // the new value. Saved from 2.33 and checksummed.
    struct Modifier {
        int32_t mKind = 0;
        float mValue = 0.0f;
        int32_t mRemaining = 0;
    };
    void AddModifier(int32_t kind, float value, int32_t durationMs);
    void RemoveModifier(int32_t kind);
    bool HasModifier(int32_t kind) const { return FindModifier(kind) != nullptr; }
    // The value of an active modifier of the kind, or the fallback.
    float GetModifierValue(int32_t kind, float fallback) const;
    const Modifier* FindModifier(int32_t kind) const;
    // Every timed modifier runs on by the tick; those that ran out go.
    void UpdateModifiers(uint32_t tickMs);
    void VisitModifiers(ZVArchive& a);
    std::vector<Modifier> mModifiers;

    // Weapon timers, damage switches and counters (saved from 2.23).
    ZVCombatState mCombat;
    // The commanded modes (saved from 2.42).
    ZVUnitModes mModes;
    // The marks and counts of the one-time area calamities holding the
    // unit, saved from 2.70 with the two status bits they set (13 for
    // calamity 53, 21 for 86 and 98); the marks are checksummed while any
    // is set.
    ZVUnitCalamityMarks mCalamityMarks;
    void VisitCalamityMarks(ZVArchive& a);
    bool HasCalamityMarks() const { return !mCalamityMarks.IsClear(); }
    void SetCalamityMark(bool on) { mCalamityMarks.mMark40 = on ? 1 : 0; }
    // Construction, stock, airport and gate state (saved from 2.25).
    ZVEconomyState mEconomy;
    // When the construction was set complete (simulation time, ms), and
    // whether it ever was: a unit made finished has none. The renderer lets
    // a building finished a moment ago appear without fading in (saved from
    // 2.44).
    uint32_t mCompletionTime = 0;
    uint8_t mHasCompletionTime = 0;
    void VisitCompletionTime(ZVArchive& a);
    // What the unit's orders have it doing, as the placement rule asks: 6
    // while it works at a resource, 4 while it waits for a place there, 3
    // while it waits for its passengers or its transport, 0 when it does
    // none of these (saved from 2.45).
    int32_t mActivityCode = 0;
    // The simple unit (a tree, bush or mine as the random maps put them
    // down) at which this unit holds a gatherer's place, by id: a simple unit
    // takes no references (saved from 2.45).
    uint32_t mSimpleWorkTargetId = krtsNoUnitID;
    // The activity code and the simple unit's place (from 2.45).
    void VisitWorkPlace(ZVArchive& a);
    // The targets found out of reach, with the tiles and expiry of each
    // (from 2.51; at most kzvMaxUnreachableTargets).
    void VisitUnreachableTargets(ZVArchive& a);
    // A wall segment marked as a gate site while this machine's player
    // places a gate (saved from 2.44; display state only, never
    // checksummed: no other machine marks it).
    ZVGateSiteMark mGateSiteMark;

    // Movement and collision state.
    ZVPForceSet mForceObjects;
    std::deque<ZVComplexUnit*> mContacts; // one reference each; saved in order from 2.24
    ZVUnitRef mBlockingUnit;
    // The short route around an obstacle: the unit it went around (cleared
    // once the route is planned), the tiles the bounded search may pass, the
    // local path status (0 none, 1 found, 2 failed once, 8 on the target
    // tile) and whether the target tile is the unit's own.
    ZVUnitRef mApproachUnit;
    std::vector<std::pair<int32_t, int32_t>> mPassTiles;
    uint16_t mLocalPathStatus = 0;
    uint8_t mArrivedAtTarget = 0;
    // The factor of the tick length for the weapon cooldown and the bomb
    // bay, and the bomb bay's countdown (ms).
    float mCountdownTimeFactor = 1.0f;
    int32_t mBombBayCountdown = 0;
    // Aircraft: the drops made in the current bombing run, whether the
    // airplane has boarded its airport, and the spin it took on when it
    // began to crash (radians per second); saved from 2.64.
    int32_t mDropCounter = 0;
    uint8_t mBoarded = 0;
    float mCrashSpinRate = 0.0f;
    void VisitFlight(ZVArchive& a);
    // Whether the unit is active: a transport takes only active units
    // aboard. Every unit starts active; a raised corpse's new unit is made
    // so once more. Saved from 2.64 (an older file's units load active).
    uint8_t mIsActive = 1;
    bool HasFlightState() const
    {
        return mDropCounter != 0 || mBoarded != 0 || mCrashSpinRate != 0.0f || mBombBayCountdown != 0;
    }
    // The turrets' yaws (radians in [-pi, pi), one per turret of the
    // descriptor's turret layout): where the turrets point, for their
    // shots and facing, and how they are drawn (saved from 2.43).
    std::vector<float> mTurretYaws;
    void VisitTurretYaws(ZVArchive& a);
    // The scenario's switches and the remembered position.
    void VisitScenarioHold(ZVArchive& a);
    // Camouflage: what the unit needs to hide (value 1 a camouflage zone's
    // area effect, 2 area effect 21, 4 asks the modifier service),
    // whether it is hidden now, and how opaque it is drawn (0.4 to 1.0).
    uint8_t mCamouflageCapability = 0;
    uint8_t mCamouflaged = 0;
    float mOpacity = 1.0f;
    float mCollisionPush[2] = {0.0f, 0.0f};
    // Coll Resolut Cnt when the unit last changed tile.
    float mSavedCollisionResolutionCount = 0.0f;
    uint8_t mReachedWaypoint = 0;
    uint8_t mTrampleFlag = 0;
    // Ships: the rocking and bobbing phases (radians in (-pi, pi]) and
    // whether the hull has gone under while sinking.
    float mWobbleRollPhase = 0.0f, mWobblePitchPhase = 0.0f;
    uint8_t mSunk = 0;
    // Submarines: how far up from the class's diving depth (0: all the way
    // down, 1: at the surface).
    float mSubmergeFraction = 0.0f;
    // Buildings: the builders now counted at work on it.
    uint32_t mWorkersAtWork = 0;
    // Where the next search for a ship's place on the water around this
    // unit starts (radians); spreads consecutive ships around it.
    float mNextShoreAngle = 0.0f;
    // Ships: the simulation time (ms) until which the ship does not give
    // way to another in a hull collision.
    uint32_t mCollisionCoolDownEndMs = 0;
    // Where the unit was entered into the map's unit region table and unit
    // grid: the map, the tile and the footprint side (no map: in neither).
    // It leaves them from there, wherever it stands by then. Not saved: a
    // loaded unit is entered again when it comes onto its tiles.
    struct RegionEntry {
        const ZVMap* map = nullptr;
        int32_t x = 0, y = 0, side = 1;
    };
    RegionEntry mRegionEntry;
    // Where the unit was listed in the map's footprint index (a class wider
    // than a tile, listed on its own tile only): the map, its tile and the
    // footprint's side. Not saved, like the tile lists it follows.
    struct FootprintEntry {
        const ZVMap* map = nullptr;
        int32_t x = 0, y = 0, side = 0;
    };
    FootprintEntry mFootprintEntry;
    // What the unit put into the world's influence table: the table's
    // serial (0: nothing), the tile, the owner's number and the weight. Not
    // saved: a loaded game's table is made anew from the units on the map.
    struct InfluenceEntry {
        uint32_t table = 0;
        long x = 0, y = 0;
        uint32_t player = 0;
        long weight = 0;
    };
    InfluenceEntry mInfluenceEntry;

    // Held between the load and the repair / finish.
    ZVSavedUnitRefs mSavedRefs;
    uint32_t mSavedNumberedRef = 0;
    uint32_t mSavedStateCode = 0;
    uint32_t mSavedRelatedClassId = 0;
    uint8_t mPendingPathRequest = 1;
    int32_t mPendingPathTile[2] = {0, 0};
    float mSavedFractions[5] = {0, 0, 0, 0, 0};
    bool mFractionsPending = false;

private:
    // Leaves the world list and frees the list node (the unit turns invalid).
    void DropWorldLink();
    void ReleaseList(std::vector<ZVComplexUnit*>& list);
    void RememberWorkSite(ZVUnitGoal* goal);
    // The inside list's side of a zone (its reference taken or kept by
    // the caller): the list, the zone's handler and the values it changes.
    void AttachAffectingZone(ZVZoneBase* zone);
    void DetachAffectingZoneAt(size_t index, bool unordered);
};

// The status bits of mFlags the record saves, in saved order.
inline constexpr uint8_t kzvSavedStatusBits[] = {0, 1, 2, 3, 5, 19, 6, 7, 8, 9, 15, 17, 18, 22, 12, 23, 24, 25, 26, 27};
