#pragma once
// The land attack sub-group: the units of an attack group that move over
// land. It collects its targets from the unit grid around the group (walls
// apart), plans its long route over the path sub-sectors with the land
// route planner, thins that route behind friendly gates, stops to attack a
// wall, gate or blocking building standing in its way (the attack point)
// and re-checks that obstacle every five seconds, and runs its own decision
// table once per think (every 2.5 seconds, every half second while the
// route is planned).
//
// A route that leaves the land the group can cross asks the attack group
// for a transport sub-group (the units it cannot carry split off); the
// transports are divided among the units by their room, and the group
// chooses where it is put down.

#include <array>
#include <cstdint>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"

class ZVAIContinent;
class ZVAIPathSubSector;
class ZVAutoPathRequest;

// A tile where unloading failed, remembered until its expiry.
struct ZVCPASGLBadUnloadPoint {
    int32_t mX = 0;
    int32_t mY = 0;
    uint32_t mExpiry = 0;
    bool operator==(const ZVCPASGLBadUnloadPoint& o) const
    {
        return mX == o.mX && mY == o.mY && mExpiry == o.mExpiry;
    }
};

// One transport unit and the units given to it: the load it holds already
// (its class's room minus the room it has left) and the room of each unit
// given.
struct ZVCPASGLTransportDivider {
    std::vector<ZVComplexUnit*> mUnits;
    ZVComplexUnit* mTransportUnit = nullptr;
    int32_t mCommittedLoad = 0;
};

inline constexpr uint32_t kzvcpMaxBadUnloadPoints = 256;
// The first save minor whose land sub-groups carry their own record.
inline constexpr uint32_t kzvcpLandRecordMinor = 51;
// From this minor a route search running at the save names its request,
// which the path manager's saved queue brings back.
inline constexpr uint32_t kzvcpLandRouteKeptMinor = 72;

class ZVCPASGLand : public ZVCPAttackSubGroup {
public:
    static constexpr int kWeightCount = 15;

    ZVCPASGLand(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupLand);
    ~ZVCPASGLand() override;

    // ---- the base's operations ----
    void GatherTargets(const U2DRectangle<long>& rectangle, int32_t argument) override;
    // The long route from the group's position to the task's point.
    void PlanKindMove() override;
    // One think: targets, members, support, the decision table.
    void SetShortDelay(uint32_t now) override;
    void SetMode(int32_t mode, uint32_t now) override;
    bool TestCondition(int32_t code, uint32_t now) override;
    void StartTask(const ZVCPAGTask& task) override;
    bool AdvanceTask(uint32_t now) override;
    void Disband() override;
    void GoToStagingLocation() override;
    // A member carried inside a transport is left alone.
    void AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target, const U2DPoint<long>& back,
                      bool convert) override;
    void MoveToTaskLocation(bool) override;
    bool IsAttackLegDone(uint32_t now) override { return HasReachedTaskLocation(now); }
    // The base's record, then (from 2.51 on, and in the checksum) the land
    // record: the two transport locations, the transport's id, the transport
    // state, whether a route search was running, the crossing and landing
    // points, the bad unload points (at most 256), the attack point, the
    // wall re-check time, the keep-air-liftable flag and the kept position
    // with its expiry.
    void Visit(ZVArchive& a, uint32_t major, uint32_t minor) override;
    long RepairPointers() override;

    // ---- land operations ----
    // True with targets when the members are fewer than 1 per 25 primary
    // targets.
    virtual bool IsOutnumbered() const;
    // Every terrain kind the members all cross, and walls and gates.
    void RecomputeMovementProfile();
    // The computer player's land guard chances (0 without one): choke
    // points, cliffs, anything on a foreign continent, towns.
    virtual float GetGuardChokePointsChance() const;
    virtual float GetGuardCliffChance() const;
    virtual float GetGuardAnythingForeignContinentChance() const;
    virtual float GetGuardTownChance() const;
    virtual bool CanReachLocation(const ZVCPILocation& location) const;
    // Arrival at a kind-2 task's point.
    bool HasReachedTaskLocation(uint32_t now);
    // The units a re-form takes away; never every unit.
    virtual void SelectUnitsToSplit(std::vector<ZVComplexUnit*>& out);
    void ChooseSplitUnits(std::vector<ZVComplexUnit*>& out) override { SelectUnitsToSplit(out); }
    // The periodic support requests (the support time paces them).
    void UseSpecialSupport(uint32_t now);
    // Casts of the group's casters on targets; false (none is listed yet).
    bool CastOnTargets();
    // Units aboard one of the transport's units.
    int32_t CountUnitsAboard() const;
    void ReleaseTransport();
    // Holds the transport sub-group (one reference); another one held is
    // let go first. A reload's link keeps the saved transport state.
    void SetTransport(ZVCPAttackSubGroup* transport);
    // The units not inside any container.
    void CollectUnitsNotAboard(std::vector<ZVComplexUnit*>& out) const;
    // The active units on the map go aboard the transports (from the last
    // transport, each filled to its room); those left over walk to where an
    // empty transport waits and the group asks to re-form. Whether a load
    // order was given.
    bool AssignTransports(const std::vector<ZVComplexUnit*>& transports);
    // The transport offers its transports again while units are outside.
    void PrepareTransport();
    // Every unit still outside fits into the room the transports have left
    // (nothing comes back from CollectUnitsThatDoNotFit).
    bool DoRemainingUnitsFit() const;
    // The units outside a container that the transports' last unit refuses,
    // then (with a live transport unit) those left over once each transport,
    // from the last, took what its room allows of units standing in one
    // region; a transport without hit points takes nobody.
    void CollectUnitsThatDoNotFit(std::vector<ZVComplexUnit*>& out) const;
    // Whether some unit outside fits a transport and both can set off at
    // once: no waypoints and no search queued for either, the unit not
    // already boarding (condition 4009).
    bool PlanLoading() const;
    // With two live units and a live transport unit: the units outside a
    // container and not boarding that the first transport unit's class
    // refuses. Whether there are any.
    bool CollectUnitsRejectedByTransport(std::vector<ZVComplexUnit*>& out) const;
    // On land, a random tile within 10 of the transport on that continent
    // that takes an unload (16 tries); the transport then waits (8003).
    // On water, the sea landing.
    bool ChooseUnloadPointNearTransport();
    // The transport units of the transport sub-group that are neither held
    // nor dead, in member order.
    std::vector<ZVComplexUnit*> GetLiveTransportUnits() const;
    // The unload point, by the transport's kind (ships land, aircraft drop);
    // whether it changed.
    bool ChooseUnloadPoint();
    // Ships: a border tile of the destination continent toward the group's
    // (nearest to the landing point first), else the destination's point
    // nearest to the task or the group; a badly hurt fleet lands on the
    // nearest coast; without a good tile the task is dropped and the group
    // sent to a random land continent of at least 13 tiles.
    bool ChooseSeaLandingPoint();
    // Aircraft: while the combat manager keeps a record of the task's
    // target player, a farm-like unit of that player on the task's
    // continent or a random point of it (by chance); else a border tile of
    // the continent nearest to the group, else its nearest point; else any
    // land continent.
    bool ChooseAirDropPoint();
    // The drop methods that read the combat manager's record of the task's
    // target player (the shuffle drawn whether or not it holds one); true
    // when one set the unload point on the continent.
    bool DropByTargetPlayerRecord(const ZVAIContinent& continent);
    // The border tile nearest to the transport on the land it stands on, or
    // on the nearest land continent beside its water; the transport then
    // waits (8003).
    bool ChooseUnloadPointOnAdjacentContinent();
    // The first tile of a's border (toward the path-area group at the point,
    // else toward the neighbours a and b share, else toward b) that takes
    // an unload, nearest to the point first (to out's incoming value when
    // a and b are one continent).
    bool FindBorderPoint(const ZVAIContinent* a, const ZVAIContinent* b, const U2DPoint<long>& point,
                         U2DPoint<long>& out) const;
    // The task's continent when the group and the task share a land
    // region, else the land at the landing point (the task's point without
    // one), or the land tile nearest to it beside its water.
    ZVAIContinent* GetDestinationContinent(uint16_t groupRegion, uint16_t taskRegion) const;
    // A map tile that is neither of terrain 1 nor 9, bears no building and
    // is no bad unload point (expired or not).
    bool IsValidUnloadTile(const U2DPoint<long>& p) const;
    // A loaded transport stands without orders: the unload point is chosen
    // again (condition 5001).
    bool IsTransportStandingLoaded();
    // The transport is told where to unload (mode 2006).
    void HandUnloadPoint(uint32_t now);
    // A point where unloading failed is avoided for 30 seconds.
    void AddBadUnloadPoint(const U2DPoint<long>& point);
    bool IsBadUnloadPoint(const U2DPoint<long>& point);
    // The crossing point becomes the boarding point and the attack group
    // is asked for a transport sub-group, held from then on. False (the
    // task no longer valid) without one or when nobody can be carried; the
    // units that cannot be carried are split off.
    bool RequestTransport(const U2DPoint<long>& crossing);
    // The units the transport cannot take, from the last (none without a
    // transport): carriers themselves, and for ships every unit that is
    // not sea-liftable, off the map or on no land continent; aircraft take
    // nobody, no class being air-liftable. Living units outside a container
    // only.
    void CollectUnitsNotCarriable(std::vector<ZVComplexUnit*>& out) const;
    int32_t CountUnitsNotCarriable() const;
    // The cargo sizes of the units without room of their own: lift role C,
    // sea-liftable (every unit that moves on land), air-liftable (none);
    // the number of units with one of the roles.
    int32_t SumCargoByRole(int32_t& liftC, int32_t& sea, int32_t& air) const;
    void ClearBadUnloadPoints() { mBadUnloadPoints.clear(); }

    // ---- route ----
    virtual void GetRouteCostWeights(const U2DPoint<long>& from, const U2DPoint<long>& to, float weights[kWeightCount]);
    virtual void PlanRoute(const U2DPoint<long>& from, const U2DPoint<long>& to);
    void PlanRouteToTask();
    // Builds the route points from a finished search and simplifies them.
    bool ProcessRouteResult();
    virtual void SimplifyRoute();
    void CancelRoute();
    bool IsRoutePending() const;
    // False when an obstacle at the attack point must be attacked first.
    bool PlanAttackPoint();
    bool IsSubSectorBlocked(const ZVAIPathSubSector* subSector) const;
    // Whether the attack point still deserves attention.
    bool CheckAttackPoint();
    // The wall re-check: true keeps the group at the attack point.
    bool RecheckWall(uint32_t now);
    // Most members idle (condition 5006).
    bool IsMostlyIdle() const;
    // The group has left the task's point (more than 8 tiles away).
    bool IsAwayFromTaskLocation();

    std::vector<ZVCPASGLBadUnloadPoint> mBadUnloadPoints;
    ZVCPILocation mBoardingLocation;
    ZVCPILocation mUnloadLocation;
    U2DPoint<long> mCrossingPoint;
    U2DPoint<long> mLandingPoint;
    U2DPoint<long> mAttackPoint;
    // The transport sub-group (one reference), and its id until relinked.
    ZVCPAttackSubGroup* mTransport = nullptr;
    uint32_t mTransportID = 0;
    int32_t mTransportState = 0;
    uint32_t mNextWallCheckTime = 0;
    uint8_t mKeepAirLiftable = 0;
    // A group read with its route search running takes its request back
    // from the path manager's restored queue, or asks again at its first
    // think.
    uint8_t mRouteWasPending = 0;
    // The running request's id as saved, and whether its search was kept.
    uint32_t mLoadedRouteID = 0;
    uint8_t mLoadedRouteKept = 0;
    // A loaded group's running route request back from the path manager,
    // when its search came back with the game; at the group's first think
    // (last) it is looked for the last time.
    void TakeBackRoute(bool last);

protected:
    // The units of the rectangle the land screen takes (every player at war
    // with the computer player counts with allPlayers, else the task's
    // target player's only), with the attack point as its reference; a
    // unit larger than a tile once.
    void CollectEnemiesInRectangle(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& found,
                                   bool allPlayers) const;
    // The sub-group waits for its transports to load, they have their
    // units (or their request is done) and stand within 10 tiles.
    bool IsLoadingNearTransport() const;
    // Some transport stands idle (5000) with cargo and no waypoints.
    bool IsTransportIdleWithCargo() const;
    // An unload point was chosen ((0, 0) is none) and lies on the map.
    bool HasUnloadTile() const;
    // The task is dropped and its point drawn on a random land continent
    // (of the size, else of any); the unload point follows it.
    void SendToRandomLandContinent(uint32_t minimumSize);
    void SetUnloadOnContinent(const ZVAIContinent& continent, const U2DPoint<long>& point);
    // Another player's unit the computer player is not at peace with.
    bool IsHostile(const ZVComplexUnit& unit) const;
    // The planning player of a route search, and its target (-1: none).
    int32_t PlannerPlayer() const;
    int32_t RouteTargetPlayer() const;
    // Drops the route and any running search, then asks for the route with
    // the kinds and planner (whose reference it takes over).
    void StartRouteRequest(const U2DPoint<long>& from, const U2DPoint<long>& to, const uint8_t* kinds,
                           class ZVAIGraphPathGoalModifierBase* planner);

    // How the candidates are divided over the transports (from the last):
    // each takes the last candidates while its room lasts. A transport
    // without hit points takes nobody when asked; with the region rule a
    // candidate standing elsewhere than the transport's first ends it; the
    // stop test, asked of each candidate that fits, ends the division.
    struct DivisionRules {
        bool mLivingTransportsOnly = false;
        bool mOneRegionEach = false;
        bool (*mStopAt)(const ZVComplexUnit& transport, const ZVComplexUnit& unit) = nullptr;
    };
    // The dividers made, from the last transport; whether the stop test
    // ended it.
    static bool DivideByCapacity(std::vector<ZVComplexUnit*>& candidates, const std::vector<ZVComplexUnit*>& transports,
                                 const DivisionRules& rules, std::vector<ZVCPASGLTransportDivider>& out);

private:
    bool ConnectionOpenEnd(const ZVAIPathSubSector* s) const;
    bool IsPlainlyPassable(const ZVAIPathSubSector* s) const;
    // The attack point from the connections of two neighbours, from the
    // last; false when none gives one.
    bool AttackPointFromConnections(const ZVAIPathSubSector* a, const ZVAIPathSubSector* b);
    // A short search over sub-sectors with the wall avoider; the route's
    // sub-sectors from the start.
    bool SearchAvoidingWalls(const U2DPoint<long>& from, const U2DPoint<long>& to,
                             std::vector<const ZVAIPathSubSector*>& route) const;

    ZVAutoPathRequest* mRouteRequest = nullptr;
};

namespace zvcpland {
// The live units standing on the tile (a larger footprint covering it
// counts), in the grid cell's order.
std::vector<ZVComplexUnit*> UnitsOnTile(const U2DPoint<long>& p);
// The squared tile distance, and whether the map analysis has the tile.
long DistanceSquared(const U2DPoint<long>& a, const U2DPoint<long>& b);
bool TileExists(const U2DPoint<long>& p);
// Another player's unit the sub-group's player is not at peace with.
bool IsHostile(const ZVCPAttackSubGroup& s, const ZVComplexUnit& unit);
// Some member's ammunition harms the wall row of the damage table.
bool CanDamageWallRow(const ZVCPAttackSubGroup& s);
// The tile is seen by the sub-group's player now.
bool IsTileSeen(const ZVCPAttackSubGroup& s, const U2DPoint<long>& tile);
// Every live, free member walks to the point.
void MoveMembersTo(ZVCPAttackSubGroup& s, const U2DPoint<long>& point);
// Most members idle: 70 % of more than four, else every one (units with
// fewer than 7 waypoints, or standing or stuck).
bool IsMostlyIdle(const ZVCPAttackSubGroup& s);
} // namespace zvcpland

// Installs the land kind's maker in the sub-group factory.
void ZVCPRegisterLandSubGroups();
