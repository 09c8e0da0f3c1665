#pragma once
// The kinds of unit classes. A record's kind code (0 to 31) chooses one of
// these; they add no data, only behaviour, so every kind is a ZVUnitClass of
// the same size. ZVCreateUnitClass builds the kind of a record with the
// movement model of its kind.

#include <utility>
#include <vector>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

class RTSPlayer;

// The eleven movement models, by number. They are made by the simulation's
// start-up and looked up here; a model not made yet is null.
enum class ZVMovementModelId : int32_t {
    Land = 0,
    Airplane = 1,
    Helicopter = 2,
    Hovercraft = 3,
    Naval = 4,
    SubmergedNaval = 5,
    Projectile = 6,
    Missile = 7,
    Building = 8,
    SeaAnimal = 9,
    AirAnimal = 10,
};
inline constexpr int32_t kzvMovementModelCount = 11;
ZVPhysicsModel* ZVGetMovementModel(ZVMovementModelId id);
void ZVSetMovementModel(ZVMovementModelId id, ZVPhysicsModel* model);

inline constexpr int32_t kzvUnitClassKindCount = 32;

// The class of the record's kind, or null for a kind above 31 (or below 0).
ZVUnitClass* ZVCreateUnitClass(const ZVTableRecord& record, const ZVUnitClassSources& sources);
// The movement model number a kind uses, -1 for the kinds without one.
int32_t ZVMovementModelOfKind(int32_t kind);

#define ZV_KIND_NAME(name)                                           \
    const char* GetKindName() const override { return #name; }

// Links or unlinks a unit on every tile of its square footprint, its own
// tile first, skipping tiles outside the map.
void ZVForEachFootprintTile(ZVUnit& unit, int32_t side, bool add);

class ZVUCAmbient : public ZVUnitClass {
public:
    ZVUCAmbient(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(false, record, nullptr, sources) {}
    ZV_KIND_NAME(ZVUCAmbient)
    void AddToTile(ZVUnit& unit) override { ZVForEachFootprintTile(unit, mTileSize, true); }
    void RemoveFromTile(ZVUnit& unit) override { ZVForEachFootprintTile(unit, mTileSize, false); }
    bool CanBeSelectedInRectangle(bool) const override { return false; }
    bool CanBeSelected() const override { return false; }
};

class ZVUCResource : public ZVUnitClass {
public:
    ZVUCResource(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(false, record, nullptr, sources) {}
    ZV_KIND_NAME(ZVUCResource)
    int32_t GetObjectCategory() const override { return 2; }
    void AddToTile(ZVUnit& unit) override;
    void RemoveFromTile(ZVUnit& unit) override { ZVForEachFootprintTile(unit, mTileSize, false); }
    // Hit points to the maximum, then the class's resource.
    void InitializeNewSimpleUnit(ZVUnit& unit) override;
};

class ZVUCLand : public ZVUnitClass {
public:
    ZVUCLand(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(ZVMovementModelId::Land), sources) {}
    ZVUCLand(const ZVTableRecord& record, ZVPhysicsModel* model, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, model, sources) {}
    ZV_KIND_NAME(ZVUCLand)
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override { UpdateLandUnit(unit, tickMs); }
    // The full unit's start; then a unit of a class that wades (negative
    // submerge height) standing in water is put at that depth, level; and
    // nature's units carry the class resource.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    bool CanBeSelectedInRectangle(bool editorOpen) const override { return editorOpen || !mClassFlags.Test(63); }
    bool CanBeSelected() const override { return mId != 780 && mId != 1502 && mId != 1503; }
};

class ZVUCHovercraft : public ZVUCLand {
public:
    ZVUCHovercraft(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCLand(record, ZVGetMovementModel(ZVMovementModelId::Hovercraft), sources) {}
    ZV_KIND_NAME(ZVUCHovercraft)
};

class ZVUCLandMilitaryHero : public ZVUCLand {
public:
    using ZVUCLand::ZVUCLand;
    ZV_KIND_NAME(ZVUCLandMilitaryHero)
};

class ZVUCLandPriest : public ZVUCLand {
public:
    using ZVUCLand::ZVUCLand;
    ZV_KIND_NAME(ZVUCLandPriest)
    int32_t GetPriestValue() const { return mOccupancy; }
    // The land unit's start, then, outside the editor and while the owner
    // converts at once, the contagions of the conversion calamities take
    // the new unit.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
};

// What the priests ask of the calamities: whether the owner converts at
// once (its instant-conversion count), and the contagion entries that take
// a new priest (the calamity classes with effect 64, in the manager's
// order). Without the hooks no priest is registered.
struct ZVPriestServices {
    bool (*mConvertsAtOnce)(const RTSPlayer* owner) = nullptr;
    void (*mJoinConversionContagions)(ZVComplexUnit& priest) = nullptr;
};
ZVPriestServices& ZVGetPriestServices();

class ZVUCAirplane : public ZVUnitClass {
public:
    ZVUCAirplane(const ZVTableRecord& record, ZVPhysicsModel* model, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, model, sources) {}
    ZV_KIND_NAME(ZVUCAirplane)

    // The entry actions of the flight states (takeoff, taxi, climb, fly,
    // descend and their continuations, circling, waiting, the holding
    // pattern, the emergency takeoff, boarding, the landing request, the
    // search for a secondary target and the attack states); others are the
    // base's.
    void EnterState(ZVComplexUnit& unit) override;
    // The landing pattern without a runway: out along the home airport's
    // axis, back in descending, and a move order onto its tile (in front of
    // an explore order, else in place of queue 0).
    void LandVertically(ZVComplexUnit& unit) const;
    // Idle stays idle; any other state circles.
    void ReturnToIdle(ZVComplexUnit& unit) override;
    // The cruise altitude for the front waypoint, when there is one.
    void ReAim(ZVComplexUnit& unit) const;
    // Takeoff: from the home airport straight up, or, without a home, from
    // where the plane stands, homed on the control's first airport (its
    // carrier when that is one); with no airport at all the plane is lost.
    void Takeoff(ZVComplexUnit& unit);
    // Two waypoints ahead of the frame (3 and 7 along its +y axis), the
    // first at the height given (the tile's with tileHeight), the second at
    // three quarters of cruise height, then the leg to the order's point.
    void FlyOutFrom(ZVComplexUnit& unit, const GETransformation& frame, float firstHeight, bool tileHeight) const;
    // The leg from a take-off path's last point to the order's point (a
    // move's, a ground attack's, an explore order's chosen one, an attack's
    // target) at cruise height.
    void AddGoalLeg(ZVComplexUnit& unit, const GE3DPoint& from) const;
    // A runway airport's take-off: in "Takeoff" the plane is put on the
    // runway's start and rolls to its end; later (cleared to go on) it
    // climbs away off the end and on to the order.
    void RunwayTakeoff(ZVComplexUnit& unit) const;
    static void AddRunwayRollWaypoint(ZVComplexUnit& unit, const GE3DPoint& end);
    // A runway airport's landing: around behind the runway's start, down
    // onto it and to the airport, or in "Brake" the roll-out to the
    // runway's end; the move order then ends on the runway. An airport
    // whose model has no runway gives no path.
    void RunwayLanding(ZVComplexUnit& unit, bool fromLand) const;
    // The base's, then the aircraft's weight joins its owner's control and
    // a negative cruise altitude becomes 0.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // A lost target of the attack order: an enemy within three times the
    // weapon's range of it (or of the airplane, when the target left the
    // map) when the airplane engages, else a flight to the target's tile,
    // else the orders end.
    void SearchForSecondaryTarget(ZVComplexUnit& unit) const;
    // The airplane's conditions (flight time, clearance, airport, request,
    // bombing load, crash, move preparation, the front waypoint's height);
    // the rest are the base's.
    static ConditionTest GetAirplaneConditionTest(uint32_t code);
    // The front waypoint's height against the ground and the plane.
    static ConditionTest WaypointHeightTest(uint32_t code);
    // "ShouldStopFlying": asks the owner for the state the flight goes on
    // in (attack a target met on the way, seek another target for a lost
    // one, check the range at the end of the way, the next leg, the
    // landing request) and is true when it asked.
    static bool ShouldStopFlying(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // The crash: the death animation, no waypoints, the spin its movement
    // model gives for its yaw velocity, rolling as fast as it yawed.
    void BeginCrash(ZVComplexUnit& unit) const;
    // A drop of a bombing run: a ground attack at the aim point on the
    // order's target goes in front of it, and the drop is counted.
    void DropBomb(ZVComplexUnit& unit) const;
    // A paratrooper plane leaves: handed over, it flies straight out
    // across the map's edge away from the map's corner.
    void SendOffMap(ZVComplexUnit& unit) const;
    // The flight to the order's point at travel height, with a climb-out
    // point first for a plane low and far from its first waypoint.
    void PrepareToMove(ZVComplexUnit& unit) override;
    // Over the terrain of the tiles flown (the circle while circling, else
    // the line to the point), and what stands close on them, at most 12.
    float GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const override;
    // The travel height; everyGroundUnit counts every unit on the tiles that
    // does not fly, however far (the animals' rule).
    float ComputeTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits,
                              bool everyGroundUnit) const;
    // Braking: within 0.5 of the front waypoint (a runway plane, or more
    // than one waypoint left), else when at most 0.05 is left to go; any
    // other state: within the square root of the turning radius.
    int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const override;
    // A flying plane's sounds rise and fall in pitch as it comes and goes
    // (the Doppler factor of its speed along the line to the listener); a
    // crashing plane's grow louder and higher as it falls. The clamped form
    // takes the Doppler factor only.
    void GetViewPlacement(const ZVUnit& unit, float baseVolume, float& volume, float& pan, float& pitch) const override;
    void GetViewPlacementClamped(const ZVUnit& unit, float baseVolume, float& volume, float& pan,
                                 float& pitch) const override;
    // The Doppler factor for a sound of a unit at speed v heard from the
    // listener (both from the unit's position): the pitch unchanged for a
    // unit at rest or a speed at or beyond the speed of sound (20), where
    // the factor has no value.
    static float GetDopplerPitch(const GE3DPoint& toListener, const GE3DPoint& heading, float v, float pitch);
    // Draws cargo (class id, weight) with the lock-step generator until the
    // lightest candidate no longer fits. A candidate of weight 0 or less
    // ends the choice at once, and at most 1,000 draws are made.
    static std::vector<int32_t> ChooseCargo(const std::vector<std::pair<int32_t, int32_t>>& candidates,
                                            int32_t capacity);
    // The unit's cargo from its payload class's related classes: the list
    // of class ids, whose length becomes its ammunition.
    std::vector<int32_t> ChooseCargo(ZVComplexUnit& unit, const ZVUnitClass& payload, int32_t capacity) const;
    static constexpr uint32_t kMaxCargoDraws = 1000;
    // The turning radius: speed over turn rate, rounded up to a whole
    // number; 0 for a unit that cannot turn (turn rate 0 or below).
    static float GetTurningRadius(float speed, float turnRate);
    // The turn to fly: 0 or 1 circles away from a point that lies inside
    // one of the turning circles (0 when the point is on the left), 5
    // flies straight; a plane that cannot turn flies straight.
    static int32_t ChooseTurnOrder(const ZVComplexUnit& unit);
    // The bomb bay's countdown runs down as the weapon cooldown does.
    static void CountDownBombBay(ZVComplexUnit& unit, uint32_t tickMs);
    // The airplane's tick: flight time, turn order, movement, cooldowns,
    // camouflage, mana, animation and attack frames, rotting, healing.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
};

class ZVUCAirAnimal : public ZVUCAirplane {
public:
    ZVUCAirAnimal(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCAirplane(record, ZVGetMovementModel(ZVMovementModelId::AirAnimal), sources) {}
    ZV_KIND_NAME(ZVUCAirAnimal)

    // The flight states of an animal: no airport, no landing pattern; it
    // takes off from where it stands and flies its moves cut into legs.
    void EnterState(ZVComplexUnit& unit) override;
    // The base's, at cruise height for the perching animal, else never
    // below the ground; no air traffic control counts it.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // As an airplane's, over every unit on the tiles flown that does not
    // fly itself, however far from the animal.
    float GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const override;
    // Braking onto the last waypoint: once nothing is left to go; else
    // within the square root of the turning radius.
    int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const override;
    // Waypoints at cruise height cut from the line every 2 * speed over the
    // model's top speed (at least 2); a point on the spot is one waypoint.
    void AddFlightWaypoints(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, bool flag) const;
    // The move preparation: at the target once within its range, else at
    // the order's point.
    void PrepareToFly(ZVComplexUnit& unit) const;
    // Its sounds take the Doppler factor only: a falling animal is no
    // crashing plane.
    void GetViewPlacement(const ZVUnit& unit, float baseVolume, float& volume, float& pan, float& pitch) const override;
    static constexpr int32_t kPerchingAnimal = 781;
};

class ZVUCHelicopter : public ZVUnitClass {
public:
    ZVUCHelicopter(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(ZVMovementModelId::Helicopter), sources) {}
    ZV_KIND_NAME(ZVUCHelicopter)
    bool IsHelicopter() const override { return true; }
    bool CanAttackMove() const override { return true; }
    // Above the ground and what stands on the tiles to the point, at least
    // the cruise altitude, at most 12.
    float GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const override;
    // Idle and Stop hover (animation 13); a dying helicopter falls.
    void EnterState(ZVComplexUnit& unit) override;
    // One waypoint at the goal's point (the hover point beside an attack
    // target); class 1561 stops and turns to it first.
    void PrepareToMove(ZVComplexUnit& unit) override;
    // Only over a tile of the map.
    void RepathAroundObstacle(ZVComplexUnit& unit) override;
    // The full unit's start, then lifted to its travel height, its crash
    // spin at rest.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override { UpdateLandUnit(unit, tickMs); }
    // The point a helicopter flies to for its current goal.
    static bool GetFlightTarget(const ZVComplexUnit& unit, GE3DPoint& out);
    // The travel height without the cruise-altitude floor.
    static float GetRawTravelHeight(const ZVUnitClass& c, const ZVUnit* unit, float x, float y, float pointHeight,
                                    bool includeUnits);
    static ConditionTest GetHelicopterConditionTest(uint32_t code);
};

// The flying priest: the helicopter's flight with the priest's rules (no
// cruise-altitude floor, no turn before a move, dying hovers).
class ZVUCHelicopterPriest : public ZVUnitClass {
public:
    ZVUCHelicopterPriest(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(ZVMovementModelId::Helicopter), sources) {}
    ZV_KIND_NAME(ZVUCHelicopterPriest)
    bool IsHelicopter() const override { return true; }
    bool CanAttackMove() const override { return true; }
    int32_t GetPriestValue() const { return mOccupancy; }
    float GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const override;
    void EnterState(ZVComplexUnit& unit) override;
    void PrepareToMove(ZVComplexUnit& unit) override;
    // The full unit's start, then lifted to its travel height.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // Runs the helicopter's per-tick steps.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override { UpdateLandUnit(unit, tickMs); }
};

class ZVUCBasicCitizen : public ZVUnitClass {
public:
    ZVUCBasicCitizen(const ZVTableRecord& record, ZVMovementModelId model, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(model), sources) {}
    ZV_KIND_NAME(ZVUCBasicCitizen)

    // Keeps the owner's idle-citizen count ("Idle" and "WaitForOpenPosition"
    // are idle).
    void OnStateChanging(ZVComplexUnit& unit, int32_t newCode) const override;
    // The citizen states: work states go to the current goal, a citizen
    // without one looks for storage itself, dying drops the load.
    void EnterState(ZVComplexUnit& unit) override;
    // Arrived at a waypoint: the citizen's rule (a gatherer walking to its
    // waiting place counts intermediate points as the last one).
    int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const override;
    // The work step shared by land and naval citizens: the goal's work
    // while the pause timer is 0, the wood's first cut, regeneration and
    // the heal search.
    void UpdateCitizenWork(ZVComplexUnit& unit, uint32_t tickMs);

    // The resource search around the unit's gather resource, then around
    // the unit; dangerous animals may be chosen. Resources are any units:
    // trees, mines and bushes are simple ones, animals full ones.
    static ZVUnit* FindNextResource(ZVComplexUnit& unit, const ZVUnit* previous, int32_t type,
                                    const std::vector<const ZVUnit*>& exclusions);
    // The nearest matching, gatherable object on the rings around the
    // centre's footprint (tiles of a ring in the lock-step generator's
    // order), or null.
    static ZVUnit* FindResource(ZVComplexUnit& unit, const ZVUnit& centre, const ZVUnit* previous, int32_t rings,
                                int32_t type, const std::vector<const ZVUnit*>& exclusions, bool allowDangerous);
    static bool IsMatchingResource(const ZVUnit& candidate, const ZVUnit* previous, int32_t type,
                                   bool allowDangerous);
    // Where the unit stands to work at the rectangle (x, y, w, h): the free
    // tile nearest to it, at its height; the target tile when none is free.
    static void GetWorkPosition(const ZVComplexUnit& unit, int32_t tileX, int32_t tileY, int32_t width,
                                int32_t height, GE3DPoint& out);
    static bool HasFreeWorkPosition(const ZVComplexUnit& unit, const ZVUnit& target);
    // The drop-off search: the goal's storage, a building beside a farm, or
    // the nearest accepting storage of the owner. With exclude the goal's
    // storage is not preferred (it can still be found again).
    static ZVComplexUnit* FindNextWorkTarget(ZVComplexUnit& unit, bool exclude);
    // A site for a building of the class on the rings 2 to 9 around the
    // unit, in the unit's continent.
    static bool FindBuildSite(ZVComplexUnit& unit, int32_t classIndex, GE3DPoint& out);
    static ConditionTest GetCitizenConditionTest(uint32_t code);
};

class ZVUCLandCitizen : public ZVUCBasicCitizen {
public:
    ZVUCLandCitizen(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCBasicCitizen(record, ZVMovementModelId::Land, sources) {}
    ZV_KIND_NAME(ZVUCLandCitizen)
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
};

class ZVUCNavalCitizen : public ZVUCBasicCitizen {
public:
    ZVUCNavalCitizen(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCBasicCitizen(record, ZVMovementModelId::Naval, sources) {}
    ZV_KIND_NAME(ZVUCNavalCitizen)
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // Naval citizens answer "DyingAnimationFinished" first.
    static ConditionTest GetNavalCitizenConditionTest(uint32_t code);
};

// What the citizens ask of the path analysis, the placement rules and the
// computer player; each hook may be left empty (everything reachable, one
// path area, a site free when its tiles are on the map and unoccupied, a
// storage accepting the resource type of its class, or every type for 1).
struct ZVCitizenServices {
    bool (*mCanReach)(const ZVComplexUnit& unit, int32_t tileX, int32_t tileY) = nullptr;
    // The path area of a tile and its kind (4: forest).
    int32_t (*mPathArea)(int32_t tileX, int32_t tileY, int32_t& kind) = nullptr;
    // The continent of a tile.
    int32_t (*mContinent)(int32_t tileX, int32_t tileY) = nullptr;
    bool (*mCanPlaceBuilding)(ZVComplexUnit& unit, int32_t classIndex, int32_t tileX, int32_t tileY, int32_t width,
                              int32_t height, bool human) = nullptr;
    bool (*mFindWorkSpot)(ZVComplexUnit& unit, ZVComplexUnit& building, GE3DPoint& out, bool human) = nullptr;
    bool (*mAcceptsResource)(const ZVComplexUnit& storage, int32_t type) = nullptr;
    bool (*mIsComputer)(const RTSPlayer* player) = nullptr;
    // The computer player's builder tasks the citizen on a target.
    void (*mTaskCitizen)(ZVComplexUnit& unit, ZVComplexUnit& target, ZVComplexUnit* dropOff) = nullptr;
};
ZVCitizenServices& ZVGetCitizenServices();
// Installs the citizen conditions for the behaviour scripts and the
// citizens' searches as the gather goal's services.
void ZVRegisterCitizenServices();

class ZVUCBuilding : public ZVUnitClass {
public:
    ZVUCBuilding(const ZVTableRecord& record, ZVPhysicsModel* model, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, model, sources) {}
    ZV_KIND_NAME(ZVUCBuilding)
    bool IsBuilding() const override { return true; }
    bool IsNotWallPart() const override { return !mClassFlags.Test(26) && mKind != 25; }
    bool LevelsGroundOnPlacement() const override { return !mClassFlags.Test(53); }
    bool CanBeSelectedInRectangle(bool editorOpen) const override
    {
        return editorOpen ? !mClassFlags.Test(63) : !(mClassFlags.Test(29) || mClassFlags.Test(63));
    }
    bool CanBeSelected() const override
    {
        return !mClassFlags.Test(29) && mId != 366 && mId != 1929 && mId != 1932 && mId != 1986;
    }
    int32_t GetObjectCategory() const override { return 1; }

    // Walls and gates face 0; other buildings snap to a quarter turn.
    float SnapPlacementAngle(float angle) const override;
    static float SnapToQuarterTurn(float angle);
    // The facing of a new building of the class at a tile that looks toward
    // the map's centre (the map's width given), snapped.
    static float GetFacingTowardsMapCentre(const ZVUnitClass& unitClass, int32_t tileX, int32_t tileY,
                                           uint32_t mapWidth);
    // A new building: the full unit's start, the class's starting resource
    // and its regeneration timer at 1000 ms, facing and standing as it was
    // made.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // An unfinished building acquires nothing.
    bool AcquireTarget(ZVComplexUnit& unit, ZVUnitGoal* goal) override;
    void EnterState(ZVComplexUnit& unit) override;
    // The states of a building, for any class that is one.
    static void EnterBuildingState(ZVUnitClass& unitClass, ZVComplexUnit& unit);
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // The first living, targetable building on the rings 1 to 19 around a
    // tile, or null.
    static ZVComplexUnit* FindSecondaryTarget(int32_t tileX, int32_t tileY);
    // The airport: the aircraft launched next (damaged ones stay in), the
    // clearance test (an aircraft gone from the hold loses its request) and
    // the launch; the standing-order queue of an aircraft's role.
    static bool SelectNextAirplaneToLaunch(ZVComplexUnit& unit);
    static bool IsTakeoffClearanceGranted(ZVComplexUnit& unit);
    static void LaunchAirplane(ZVComplexUnit& unit);
    static uint32_t RoleQueue(const ZVComplexUnit& aircraft);
    // A volcano's next throw: the volcano calamity picks a point of its ring
    // around the unit, and the unit's order becomes an attack on that
    // ground, in place of the goal it had. False, and no order, when the
    // game has no volcano calamity to ask.
    static bool ChooseVolcanoTarget(ZVComplexUnit& unit);
    // The building kinds' behaviour conditions (null: the base table's).
    static ConditionTest GetBuildingConditionTest(uint32_t code);
};

class ZVUCGate : public ZVUCBuilding {
public:
    using ZVUCBuilding::ZVUCBuilding;
    ZV_KIND_NAME(ZVUCGate)

    // The five tiles of a gate line through a centre tile in line order
    // (directions 1 to 4; any other gives none).
    static std::vector<std::pair<int32_t, int32_t>> CollectGateLineTiles(int32_t tileX, int32_t tileY,
                                                                        int32_t direction);
    // Whether the tiles are on the map, each with 0 or 2 raised corners,
    // and their heights lie within 0.6.
    static bool IsGateLineFlat(const std::vector<std::pair<int32_t, int32_t>>& tiles);
    // The gate site test of a wall segment: exactly five finished, living
    // segments of the class and of the segment's owner on a flat line.
    static bool CanPlaceGateAlong(const ZVComplexUnit& unit, int32_t direction, int32_t wallClassId,
                                  std::vector<ZVComplexUnit*>& out);
    // A gate can be centred on the tile in the direction for the player:
    // the tile's first living wall segment is the player's and its line
    // passes the site test.
    static bool CanPlaceGateAt(int32_t tileX, int32_t tileY, int32_t direction, const RTSPlayer* player);
    // Replaces the five wall segments of the line by a gate of the node's
    // class for the player. Every input is checked first (direction 1 to 4,
    // a player of the world, a node of the player's tree that is available
    // and names a gate class, five finished walls of that player on a flat
    // line); nothing changes unless all pass. True when placed.
    static bool PlaceGate(int32_t tileX, int32_t tileY, uint32_t playerNumber, int32_t nodeId, int32_t direction);
    // Gate sites, shown while this machine's player places a gate on walls
    // of a class: the player's walls of the class are reset first; then,
    // for each of them on whose lines an odd number of directions pass the
    // site test, the middle segment of the first passing line is marked
    // (flag, that direction, green) unless it is marked already. Two or
    // four passing directions mark nothing. The marks are display state of
    // this machine only (the simulation never reads them).
    static void MarkGateSites(const RTSPlayer& player, int32_t wallClassId);
    // The player's walls of the class lose their marks (flag, direction 0,
    // white).
    static void ResetWallLines(const RTSPlayer& player, int32_t classId);
    // The tile holds a living, valid wall segment (not a gate) marked as a
    // gate site; direction receives its line.
    static bool FindWallAt(int32_t tileX, int32_t tileY, int32_t& direction);
    // The middle of a list of segments: count / 2, one less for an even
    // count; null for none.
    static ZVComplexUnit* GetMiddleUnit(const std::vector<ZVComplexUnit*>& units);
    // The yaw of a part of a gate line; the animation kind it plays.
    static int32_t OrientPart(GETransformation& transformation, int32_t direction, int32_t part);
    // The parts of the gate addressed by its middle unit (0 to 4; null
    // when missing).
    static ZVComplexUnit* GetPart(ZVComplexUnit& middle, int32_t part);
    // End posts never let units pass; a door part does unless its gate is
    // closed.
    static bool IsPassableGatePart(const ZVComplexUnit& part);
    static bool IsUnitInOpeningRange(const ZVComplexUnit& part);
    static bool IsSpecialUnitInOpeningRange(const ZVComplexUnit& part);
    static ConditionTest GetGateConditionTest(uint32_t code);

    // Closes the gate whose middle unit this is (a part with a parent and
    // no child): the middle unit enters "Closed", and with it the two door
    // parts above it. Any other part is left as it is.
    static void CloseAtMiddle(ZVComplexUnit& part);

    // The last part of the chain below a part (the gate's middle unit when
    // the part belongs to a whole gate).
    static ZVComplexUnit* GetLastPart(ZVComplexUnit& part);

    // The middle unit of a gate was replaced (its class or its owner
    // changed): the four other parts follow, each replaced by a unit of the
    // new unit's class for the new unit's owner, turned and animated for
    // its place on the gate's line, and chained again to the new middle
    // unit (4 -> 0 -> 3 -> 1 -> middle). The end posts stand idle; the two
    // other door parts take the middle unit's state. The posts keep their
    // corner pieces, and the doors stand as open as they stood. A part
    // that is no gate's middle (no parent) brings nothing along.
    void OnUnitReplaced(ZVComplexUnit& oldUnit, ZVComplexUnit& newUnit) override;

    void EnterState(ZVComplexUnit& unit) override;
    // The buildings' start; a middle unit is closed (CloseAtMiddle). The
    // parts of a gate being placed are linked only once all are made: the
    // placement closes the gate then.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    void ReturnToIdle(ZVComplexUnit& unit) override;
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
};

// Installs the unit class's own condition table for the kinds whose
// classes keep no table of their own (the ambient, resource and land kinds
// and their relatives); the other kinds' tables fall back on it themselves.
void ZVRegisterBaseConditions();

// Installs the building and gate conditions for the behaviour scripts.
void ZVRegisterBuildingConditions();

class ZVUCMiningBuilding : public ZVUCBuilding {
public:
    using ZVUCBuilding::ZVUCBuilding;
    ZV_KIND_NAME(ZVUCMiningBuilding)

    // What a mine produces: the resource type and the entry of the current
    // stats' resource values that is its gather rate.
    struct Yield {
        int32_t mType = 0;
        int32_t mRateIndex = 2;
        bool mFromNothing = false;
        bool mFromDeposit = false;
    };
    Yield GetYield(const ZVComplexUnit& unit) const;
    // A new mine of the deposit kinds takes the first unit on its footprint
    // it may gather from (column by column) as its deposit; every mine
    // starts empty.
    void AttachDeposit(ZVComplexUnit& unit) const;
    // The mine starts working when it becomes active ("GatherResource").
    static void StartWork(ZVComplexUnit& unit);
    // "GatherResource" arms the work timer; other states are the building's.
    void EnterState(ZVComplexUnit& unit) override;
    // The building's update, then one work cycle: the timer runs down; on
    // the tick after it ran out one unit is produced (taken from the
    // deposit unless the world holds it back), a full batch goes to the
    // owner, and the timer is armed again.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // The work timer of the yield: |time factor of the type x rate|, rounded.
    int32_t GetWorkTime(const ZVComplexUnit& unit, const Yield& yield) const;
    static ConditionTest GetMiningConditionTest(uint32_t code);
};

// What the mines ask of the game variant, the world and the owner (each
// may be left empty: factor 1, no entry, the owner's resources take it).
struct ZVMiningServices {
    float (*mTimeFactor)(int32_t resourceType) = nullptr;
    int32_t (*mGetUnitEntry)(const ZVComplexUnit& deposit) = nullptr;
    void (*mSetUnitEntry)(ZVComplexUnit& deposit, int32_t value) = nullptr;
    void (*mAddResource)(RTSPlayer* owner, int32_t type, int32_t amount) = nullptr;
};
ZVMiningServices& ZVGetMiningServices();
// The pause in milliseconds a gatherer or a mine takes per unit of a
// resource type at a gather rate: |the rules' factor for the type × the
// rate|, rounded half up. A factor read from the game variant's table may
// be anything: a pause past the 32-bit range is held at its top, one that
// is no number is 0.
int32_t ZVGetGatherWorkTime(int32_t resourceType, int32_t rate);

class ZVUCMobileBuilding : public ZVUCBuilding {
public:
    using ZVUCBuilding::ZVUCBuilding;
    ZV_KIND_NAME(ZVUCMobileBuilding)
    // The mobile building is selected like any unit.
    bool CanBeSelectedInRectangle(bool) const override { return true; }
    // It stands on every tile of its footprint: linked into (and out of)
    // each tile's unit list, its own tile first, then column by column;
    // tiles off the map are skipped. A move relinks the whole footprint.
    void AddToTile(ZVUnit& unit) override { ZVForEachFootprintTile(unit, mTileSize, true); }
    void RemoveFromTile(ZVUnit& unit) override { ZVForEachFootprintTile(unit, mTileSize, false); }
    // "PrepareToMove" is the plain unit's; others are the building's.
    void EnterState(ZVComplexUnit& unit) override;
    // Moves like a land unit, then the building's update and rotting; no
    // work at all in reduced mode.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // The top of the unit's model lies below the ground (height 0).
    static bool IsSunkBelowGround(const ZVComplexUnit& unit);
    static ConditionTest GetMobileConditionTest(uint32_t code);
};

class ZVUCNavalBuilding : public ZVUCBuilding {
public:
    using ZVUCBuilding::ZVUCBuilding;
    ZV_KIND_NAME(ZVUCNavalBuilding)
    // A naval building is no building for the building test.
    bool IsBuilding() const override { return false; }
    // It still produces.
    bool IsProductionBuilding() const override { return !mClassFlags.Test(53); }
    // The full unit's start, then complete at once, at water level.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const override;
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // The carrier's next aircraft: undamaged, with its own orders or one of
    // the carrier's; a computer player's aircraft with a goal.
    static bool SelectNextAirplaneToLaunch(ZVComplexUnit& unit);
    static ConditionTest GetNavalBuildingConditionTest(uint32_t code);
};

// Installs the mining, mobile and naval buildings' conditions.
void ZVRegisterSpecialBuildingConditions();

class ZVUCNaval : public ZVUnitClass {
public:
    ZVUCNaval(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(ZVMovementModelId::Naval), sources) {}
    ZV_KIND_NAME(ZVUCNaval)
    // A ship's step (a fish only rots its resource).
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // The full unit's start, then at height 0, with the class's resource
    // whatever the owner.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const override;
    // A dying ship stops at once; its movement model sinks it.
    void BeginDying(ZVComplexUnit& unit) override;
    // A height below the water surface becomes 0.
    static void AdjustTerrainPoint(GE3DPoint& point);
    static ConditionTest GetNavalConditionTest(uint32_t code);
};

class ZVUCNavalPriest : public ZVUCNaval {
public:
    using ZVUCNaval::ZVUCNaval;
    ZV_KIND_NAME(ZVUCNavalPriest)
    // A naval priest has finished sinking when its whole hull is under
    // water; other codes are the ship's.
    static ConditionTest GetNavalPriestConditionTest(uint32_t code);
};

class ZVUCSubmergedNaval : public ZVUnitClass {
public:
    ZVUCSubmergedNaval(const ZVTableRecord& record, ZVPhysicsModel* model, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, model, sources) {}
    ZV_KIND_NAME(ZVUCSubmergedNaval)
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override { UpdateNavalUnit(unit, tickMs, false); }
    // A target off the map, one whose class keeps no special-ability flag
    // byte, or one under water too.
    bool CanAttackUnit(const ZVComplexUnit& target) const override;
    int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const override;
    void BeginDying(ZVComplexUnit& unit) override;
    // A height below the sea floor is raised to it.
    static void AdjustTerrainPoint(GE3DPoint& point);
    // Keeps the first and last points and those whose index is a multiple
    // of the class radius (rounded, at least 1); naval priests thin alike.
    void ThinPath(std::vector<GE3DPoint>& path) const { ThinPathByRadius(GetRadius(), path); }
    static void ThinPathByRadius(float radius, std::vector<GE3DPoint>& path);
    static ConditionTest GetSubmergedConditionTest(uint32_t code);
};

class ZVUCSeaAnimal : public ZVUCSubmergedNaval {
public:
    ZVUCSeaAnimal(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCSubmergedNaval(record, ZVGetMovementModel(ZVMovementModelId::SeaAnimal), sources) {}
    ZV_KIND_NAME(ZVUCSeaAnimal)
    // The swimming depths along a path (last point first), drawn with the
    // lock-step generator: below the surface, above the sea floor.
    void ShapeDepthProfile(const ZVComplexUnit& unit, std::vector<GE3DPoint>& path) const;
};

// Installs the water kinds' conditions.
void ZVRegisterWaterKindConditions();
// Installs the helicopters' conditions (the flying priest shares them).
void ZVRegisterFlyingKindConditions();

// Shells, arrows and bombs: ordinary units of their own class, placed by
// their movement model from the launch data (launch point, yaw, pitch and
// the elapsed flight time) and ended by the tests here.
class ZVUCProjectile : public ZVUnitClass {
public:
    ZVUCProjectile(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(ZVMovementModelId::Projectile), sources) {}
    ZV_KIND_NAME(ZVUCProjectile)

    // The full unit's start, then at its maximum velocity, following its
    // flight, animation 11 looped (looped flight) or 13, advancing (10003)
    // when it can move, else idle.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // Aims the shot at the target point: the ballistic elevation for the
    // launcher (false when the point is out of reach; the shot still goes
    // with the yaw and speed), the yaw toward the point, the flight clock
    // at 0 and the launch point where the shot stands.
    virtual bool Launch(ZVComplexUnit& projectile, const GE3DPoint& target) const;
    // The movement model's step on the map, the animation, the rot
    // countdown and the flight clock (at least 1 ms a tick).
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // Projectiles stay out of the map's unit region table.
    void AddToRegionTable(ZVUnit&) override {}
    void RemoveFromRegionTable(ZVUnit&) override {}
    // The shot reached the ground: never in the first second of one fired
    // from a height of 3 or more (bombs excepted); a shot on its target
    // building's footprint keeps its goal, any other becomes a strike on
    // the ground point.
    virtual bool HasHitGround(ZVComplexUnit& projectile) const;
    // At or under the water plane on a tile the class may not cross (not
    // in the first second, bombs excepted): a strike at the surface.
    virtual bool HasHitWater(ZVComplexUnit& projectile) const;
    // The shot ran into a unit (never for looped flights): it becomes the
    // target unless it is no target for the shot.
    static bool HasHitUnit(ZVComplexUnit& projectile);
    // The attack-unit goal's target went aboard a container, or is dead.
    static bool IsTargetNoLongerValid(const ZVComplexUnit& projectile);
    // The first of: the target left the map or boarded, the ground, a
    // unit, the water (all to "HitTarget"), a lost target ("SelectNewTarget")
    // is handed to the owner as a deferred state change.
    bool ShouldStopAdvancing(ZVComplexUnit& projectile) const;
    // Rotting, the hit (effects, the weapon's hit or the carried calamity,
    // then dead or dying) and a new target for a shot whose target boarded.
    void EnterState(ZVComplexUnit& unit) override;
    static ConditionTest GetProjectileConditionTest(uint32_t code);
};

class ZVUCBomb : public ZVUCProjectile {
public:
    using ZVUCProjectile::ZVUCProjectile;
    ZV_KIND_NAME(ZVUCBomb)
    // Dropped along the way it faces: the target point is not used, the
    // pitch is at most level, the speed the creator's; always true.
    bool Launch(ZVComplexUnit& bomb, const GE3DPoint& target) const override;
};

// Installs the projectiles' and bombs' conditions.
void ZVRegisterProjectileConditions();

class ZVUCMissile : public ZVUnitClass {
public:
    ZVUCMissile(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(ZVMovementModelId::Missile), sources) {}
    ZV_KIND_NAME(ZVUCMissile)

    // A new missile (a full unit) advances (10003) from where it stands,
    // at speed 0.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // Climbs at the firing class's launch pitch and boosts for its boost
    // time; the movement model accelerates it.
    static void Launch(ZVComplexUnit& missile);
    // The movement model's step, then the rot and the boost countdowns.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // Dying, hitting the target (effects, the weapon's hit, then dead or
    // dying) and turning to the container of a target that boarded one.
    void EnterState(ZVComplexUnit& unit) override;
    // The ground test at the nose: never while boosting or near the target
    // point; a missile aimed at a unit follows the terrain 0.3 above its
    // tiles and never reports the ground.
    virtual bool HasHitGround(ZVComplexUnit& missile) const;
    // The nose under water where the class may not go: a strike there.
    virtual bool HasHitWater(ZVComplexUnit& missile) const;
    // A unit the missile runs into becomes its target.
    static bool HasHitUnit(ZVComplexUnit& missile);
    // The attack-unit goal's target is dead or aboard a container.
    static bool IsTargetNoLongerValid(const ZVComplexUnit& missile);
    // The nose: the position plus the forward axis times the nose length.
    static GE3DPoint GetNosePoint(const ZVComplexUnit& missile);
    virtual bool ShouldStopAdvancing(ZVComplexUnit& missile) const;
    static ConditionTest GetMissileConditionTest(uint32_t code);
};

class ZVUCTorpedo : public ZVUCMissile {
public:
    using ZVUCMissile::ZVUCMissile;
    ZV_KIND_NAME(ZVUCTorpedo)
    // The missile's update, held at the sea surface.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
    // Strikes ground only at or above the sea surface (a shore).
    bool HasHitGround(ZVComplexUnit& torpedo) const override;
    bool HasHitWater(ZVComplexUnit&) const override { return false; }
    // A lost target makes the torpedo explode.
    bool ShouldStopAdvancing(ZVComplexUnit& torpedo) const override;
};

// What the guided weapons ask of the collision test and the unit
// descriptors (each may be left empty: nothing is run into, the nose lies
// at the position).
struct ZVMissileServices {
    ZVComplexUnit* (*mFindHitUnit)(const ZVComplexUnit& missile) = nullptr;
    float (*mNoseLength)(const ZVComplexUnit& missile) = nullptr;
    // The carried calamity is cast at the strike (false: none carried).
    bool (*mCastCarriedCalamity)(ZVComplexUnit& missile) = nullptr;
    // The unit's marks leave the minimap.
    void (*mEraseFromMinimap)(ZVComplexUnit& unit) = nullptr;
};
ZVMissileServices& ZVGetMissileServices();
// Installs the missiles' and torpedoes' conditions.
void ZVRegisterMissileConditions();

class ZVUCTransport : public ZVUnitClass {
public:
    ZVUCTransport(const ZVTableRecord& record, ZVMovementModelId model, const ZVUnitClassSources& sources)
        : ZVUnitClass(true, record, ZVGetMovementModel(model), sources) {}
    ZV_KIND_NAME(ZVUCTransport)
    bool CanAttackMove() const override { return mAttack > 0; }
    bool IsHelicopter() const override { return (mMovementDomain & kzvDomainAir) != 0; }
    // The string id of the message shown when unloading is blocked.
    virtual int32_t GetUnloadBlockedTextID() const { return 31800; }

    // The index of the unit nearest to a tile (the first of equal ones; 0
    // for an empty list, which leaves the out tile as it was).
    virtual size_t FindNearestUnit(const std::vector<ZVComplexUnit*>& units, int32_t tileX, int32_t tileY,
                                   std::pair<int32_t, int32_t>& out) const;
    // Where transport and passengers meet: the transport's tile.
    virtual void GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                                   std::pair<int32_t, int32_t>& transportTile,
                                   std::pair<int32_t, int32_t>& passengerTile) const;
    // Where the transport goes, unloads and sends its passengers: the target
    // tile, or the first tile around a building standing on it.
    virtual void GetUnloadPoints(const ZVComplexUnit& transport, std::pair<int32_t, int32_t> target,
                                 std::pair<int32_t, int32_t>& goTo, std::pair<int32_t, int32_t>& unloadAt,
                                 std::pair<int32_t, int32_t>& passengersTo) const;
    // The cargo bits of the transport's and the unit's categories match.
    virtual bool CanCarry(const ZVComplexUnit& transport, const ZVComplexUnit& unit) const;
    // The tile exists, is not of terrain 9 and is not on the map's edge.
    virtual bool CanUnloadAtTile(const ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const;
    // Removes from the list the units that may not board (set by a kind-12
    // ability, inactive, barred, aboard, unable to move, on water, not
    // carried); every removed unit but the transport goes to rejected.
    virtual void FilterLoadableUnits(std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                                     std::vector<ZVComplexUnit*>& rejected) const;
    // Puts every held unit down near the tile; when some stay aboard the
    // owner is told (the blocked text). The number left aboard.
    virtual size_t UnloadAll(ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const;
    // The point a unit walks to to board the container: beside a container
    // that cannot move (the first tile around it the unit may enter), else
    // a free spot near the wanted point for the container's footprint.
    // False (out = wanted) when there is none.
    virtual bool FindBoardingPosition(const ZVComplexUnit& unit, const ZVComplexUnit& container,
                                      const GE3DPoint& wanted, GE3DPoint& out) const;
    // Moves a meeting tile where the transport may unload and the passenger
    // stand: the tile itself, else the nearest fitting tile of the square of
    // half-size 2 around it, else the reference tile (naval transports) or
    // the passenger's tile.
    void FindRendezvousNear(const ZVComplexUnit& transport, const ZVComplexUnit& passenger,
                            std::pair<int32_t, int32_t> reference, std::pair<int32_t, int32_t>& tile) const;
    // The loaded-state effect (97): shown when the first unit boards,
    // removed when the last one leaves.
    void UpdateCargoEffects(ZVComplexUnit& transport, bool loaded) const;
    void OnCargoRemoved(ZVComplexUnit& holder, ZVComplexUnit& unit) const override;
    void OnUnitLoaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const override;
    void OnUnitUnloaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const override;
    // The unit's start (slot 39), then the class's resource: its type, and
    // its amount when it has one.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // The transport, then each held unit from the last to the first.
    void RegenerateHitPoints(ZVComplexUnit& unit, uint32_t tickMs) override;
    void RegenerateMana(ZVComplexUnit& unit, uint32_t tickMs) override;
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;
};

// What the transports ask of the unit utilities: a free spot near a tile
// for a unit put down (false: none; without the hook the tile itself), and
// the located event the owner is shown.
struct ZVTransportServices {
    bool (*mFindUnloadSpot)(ZVComplexUnit& transport, ZVComplexUnit& unit, int32_t tileX, int32_t tileY,
                            GETransformation& out) = nullptr;
    void (*mAddLocatedEvent)(RTSPlayer* owner, int32_t type, int32_t textId, int32_t tileX, int32_t tileY) = nullptr;
    // Whether a unit is active (set when it became active).
    bool (*mIsActive)(const ZVComplexUnit& unit) = nullptr;
};
ZVTransportServices& ZVGetTransportServices();

class ZVUCLandTransport : public ZVUCTransport {
public:
    ZVUCLandTransport(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCTransport(record, ZVMovementModelId::Land, sources) {}
    ZVUCLandTransport(const ZVTableRecord& record, ZVMovementModelId model, const ZVUnitClassSources& sources)
        : ZVUCTransport(record, model, sources) {}
    ZV_KIND_NAME(ZVUCLandTransport)
    // The transport and the passenger nearest to it each cover their share
    // of the line between them by their speeds and meet there (moved to the
    // nearest tile where both fit).
    void GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                           std::pair<int32_t, int32_t>& transportTile,
                           std::pair<int32_t, int32_t>& passengerTile) const override;
    // Dying, it lets every living unit it holds out beside it (where the
    // unit went in when there is no room), the last first.
    void ReleaseCargo(ZVComplexUnit& holder) const override;
    // Both on the map; a unit that may not cross terrain 9 must stand in
    // the transport's region, one that may in that region or one the
    // region reaches; then the cargo bits.
    bool CanCarry(const ZVComplexUnit& transport, const ZVComplexUnit& unit) const override;
    // Only in the transport's own region, then the base test.
    bool CanUnloadAtTile(const ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const override;
    // The wheels and treads need nothing here: the screen turns them from
    // the distance the unit travelled, so the transport's step is all.

    // The tiles on the line between two tiles at a step (the from tile
    // first, the to tile last).
    static std::vector<std::pair<int32_t, int32_t>> CollectTilesOnLine(std::pair<int32_t, int32_t> from,
                                                                      std::pair<int32_t, int32_t> to, float step);
    // The entry of n line tiles where a transport and a passenger meet, each
    // covering the way by its speed: always an entry of the list (the last
    // when the passenger stands still, the first when neither moves).
    static size_t GetRendezvousIndex(size_t n, float transportSpeed, float passengerSpeed);
};

class ZVUCHelicopterTransport : public ZVUCTransport {
public:
    ZVUCHelicopterTransport(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCTransport(record, ZVMovementModelId::Helicopter, sources) {}
    ZV_KIND_NAME(ZVUCHelicopterTransport)
    // It flies to its passengers: both meet on the tile of the passenger
    // nearest to it.
    void GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                           std::pair<int32_t, int32_t>& transportTile,
                           std::pair<int32_t, int32_t>& passengerTile) const override;
    // Above the ground and what stands on the tiles to the point, at most
    // 12; unlike a helicopter's, never raised to the cruise height.
    float GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const override;
    // The heard placement, then the pitch of a moving source.
    void GetViewPlacementClamped(const ZVUnit& unit, float baseVolume, float& volume, float& pan,
                                 float& pitch) const override;
    // Idle and Stop hover (animation 13); dying it falls (animation 4).
    void EnterState(ZVComplexUnit& unit) override;
    // The transport's start, then lifted to its travel height.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
    // Neither water nor terrain 9, then the base test.
    bool CanUnloadAtTile(const ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const override;
    // Waypoints towards the goal's point: down to just above it to load,
    // and to unload near or above it; at the cruise height for any other
    // goal.
    void PrepareToMove(ZVComplexUnit& unit) override;
    // The rotors need nothing here: the screen turns them with time, so the
    // transport's step is all.
};

class ZVUCNavalTransport : public ZVUCTransport {
public:
    ZVUCNavalTransport(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCTransport(record, ZVMovementModelId::Naval, sources) {}
    ZV_KIND_NAME(ZVUCNavalTransport)
    using Tile = std::pair<int32_t, int32_t>;

    // Where the ship and its passengers meet: by the ship when they stand
    // on its own water's shore, else the ship sails to a landing on the
    // passengers' shore and they walk to the land tile beside it.
    void GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport, Tile& transportTile,
                           Tile& passengerTile) const override;
    // The water tile the ship sails to next to the target's shore, the land
    // tile beside it where the passengers are put down, and where they walk
    // on to: the target itself when it lies within the working range of the
    // landing, else the last tile towards it that does.
    void GetUnloadPoints(const ZVComplexUnit& transport, Tile target, Tile& goTo, Tile& unloadAt,
                         Tile& passengersTo) const override;
    // Land (neither water nor terrain 9) on a continent the ship's water
    // reaches, then the base test.
    bool CanUnloadAtTile(const ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const override;
    // Both on the map, the cargo bits, and the two regions joined by water.
    bool CanCarry(const ZVComplexUnit& transport, const ZVComplexUnit& unit) const override;

    // The landing search from tile f towards tile t: a water tile on f's
    // water by t's shore, nearest the reference tile. (0, 0) when the search
    // ends without one.
    void FindLandingPoint(const ZVComplexUnit& transport, Tile f, Tile t, Tile reference, bool landing, Tile& out) const;
    // The border tile between a's and b's continents nearest the reference;
    // (-10000, -10000) and 0 when there is none, else the distance from the
    // tile found to a.
    float FindBorderTile(const ZVComplexUnit& transport, Tile a, Tile b, Tile reference, bool landing, Tile& out) const;
    // A shore candidate at most as far from the reference as the best so
    // far: with a wanted region, it must lie on (or touch) that region in
    // the mode (land or water); true only then.
    bool TryShoreCandidate(const ZVComplexUnit& transport, Tile candidate, Tile reference, bool landing, float& best,
                           Tile& out, uint16_t wantedRegion, bool landMode) const;
    // The candidate tests without distance or region: the tile exists, is
    // water or shallows for a landing (naval transports only) and holds no
    // unit blocking the class.
    bool PassesShoreTests(const ZVComplexUnit& transport, Tile candidate, bool landing) const;
    // The tile itself as the landing, when it passes the candidate tests and
    // lies within 5 tiles of the reference.
    void TryOwnTileAsShorePoint(const ZVComplexUnit& transport, Tile tile, Tile reference, bool landing, Tile& out) const;
    // The land tile beside a water tile nearest the reference (the tile
    // itself when none qualifies; the ship's tile for terrain 9).
    Tile FindShoreTileNear(const ZVComplexUnit& transport, Tile a, Tile reference) const;

    // The region of the tile's own continent when it is of the kind (mode
    // 1: land, 7: water), else of the first neighbour's continent of the
    // kind; 0 for none.
    static uint16_t GetRegionOfKind(Tile tile, int mode);
    // The land region at or beside the tile (land true), else its water
    // region (land false).
    static uint16_t GetLandRegion(Tile tile, bool& land);
    // The same region, or a continent adjacent to the first that is the
    // second or (not being terrain 9) borders it.
    static bool AreRegionsConnectedByWater(uint16_t a, uint16_t b);
    // The eight neighbours in the search order: (x, y+1), (x, y-1), (x+1,
    // y), (x-1, y), (x-1, y+1), (x+1, y+1), (x+1, y-1), (x-1, y-1).
    static std::vector<Tile> CollectNeighbourTiles(Tile tile);
};

// A building that holds a garrison (a town centre among them): it carries
// units as a transport does, and otherwise is a building, which trains,
// shoots, builds itself and is selected and placed as the others.
class ZVUCFortress : public ZVUCLandTransport {
public:
    ZVUCFortress(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCLandTransport(record, ZVMovementModelId::Building, sources) {}
    ZV_KIND_NAME(ZVUCFortress)
    // The passengers come to the building.
    void GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                           std::pair<int32_t, int32_t>& transportTile,
                           std::pair<int32_t, int32_t>& passengerTile) const override
    {
        ZVUCTransport::GetLoadRendezvous(units, transport, transportTile, passengerTile);
    }
    bool IsBuilding() const override { return true; }
    int32_t GetUnloadBlockedTextID() const override { return 31801; }
    bool IsNotWallPart() const override { return !mClassFlags.Test(26); }
    bool LevelsGroundOnPlacement() const override { return !mClassFlags.Test(53); }
    bool CanBeSelectedInRectangle(bool editorOpen) const override
    {
        return editorOpen ? !mClassFlags.Test(63) : !(mClassFlags.Test(29) || mClassFlags.Test(63));
    }
    bool CanBeSelected() const override { return !mClassFlags.Test(29); }
    float SnapPlacementAngle(float angle) const override;
    bool AcquireTarget(ZVComplexUnit& unit, ZVUnitGoal* goal) override;
    void EnterState(ZVComplexUnit& unit) override;
    // The held units' stay timers, then the building's own step.
    void Update(ZVComplexUnit& unit, uint32_t tickMs) override;

    // With attribute flag 37 the owner's fortresses share one garrison: a
    // unit going in joins the owner's shared garrison when its room takes
    // the unit's population, and leaves it (giving the population back) when
    // it comes out or is taken out. Loading and unloading also keep the
    // loaded-state effect, a removal does not.
    void OnCargoRemoved(ZVComplexUnit& holder, ZVComplexUnit& unit) const override;
    void OnUnitLoaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const override;
    void OnUnitUnloaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const override;
    // The fortress falls. A shared garrison moves into the owner's other
    // garrison buildings with room; what finds none comes out at the
    // fortress. Otherwise as any land transport.
    void ReleaseCargo(ZVComplexUnit& holder) const override;
    // A shared garrison is handed on to the owner's other garrison
    // buildings (a located event tells the owner when some found no room);
    // otherwise the units come out near the tile as from any transport.
    size_t UnloadAll(ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const override;
    bool SharesGarrison() const { return mClassFlags.Test(37); }
};

class ZVUCTowerTransport : public ZVUCLandTransport {
public:
    ZVUCTowerTransport(const ZVTableRecord& record, const ZVUnitClassSources& sources)
        : ZVUCLandTransport(record, ZVMovementModelId::Building, sources) {}
    ZV_KIND_NAME(ZVUCTowerTransport)
    // The passengers come to the tower.
    void GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                           std::pair<int32_t, int32_t>& transportTile,
                           std::pair<int32_t, int32_t>& passengerTile) const override
    {
        ZVUCTransport::GetLoadRendezvous(units, transport, transportTile, passengerTile);
    }
    bool IsBuilding() const override { return true; }
    int32_t GetUnloadBlockedTextID() const override { return mClassFlags.Test(42) ? 31897 : 31891; }
    // A new tower: the full unit's start and its regeneration timer at
    // 1000 ms.
    void InitializeNewUnit(ZVComplexUnit& unit) override;
};

#undef ZV_KIND_NAME
