#pragma once
// The type of a unit: one object per usable record of the database-object
// table, built once at start-up by the loader (ZVUnitClassTable.h) and shared
// read-only by every unit of that type, of every player. It holds the
// record's values in the form the game uses them (milliseconds, radians,
// whole numbers, defaults for empty values), its links to related classes and
// three sets of derived flags. Per-player changes live in each player's
// ZVUnitClassUpgrade, never here.
//
// The kinds (ZVUnitClassKinds.h) add no data, only behaviour: every kind is a
// ZVUnitClass whose virtual operations are partly replaced.
//
// What the class looks up in other tables while it is built (the tech tree,
// unit sets, animals, behaviour rows, scripts) comes through a
// ZVUnitClassSources, so the loader can be run over fixtures; the default
// sources read the game's loaded tables.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/units/ZVFlagSet.h"

class ZVTableRecord;
class ZVUnitClass;
class ZVPhysicsModel;
class ZVBehaviorState;
class ZVUnit;
class ZVComplexUnit;
class ZVUnitGoal;
class RTSUnitDescriptor;
class RTSPlayer;

// The behaviour-script states of a class: owned by the script cache.
class ZVBehaviorStateMap {
public:
    virtual ~ZVBehaviorStateMap() = default;
    virtual const ZVBehaviorState* FindState(int32_t stateCode) const = 0;
};

// What a class reads of a tech-tree node.
struct ZVTechNodeFacts {
    int32_t mKind = 0;
    int32_t mCategory = 0;
    int32_t mEffectCode = 0;
    int32_t mEpoch = 0;
    // The node's price summed over food, wood, stone, gold and iron.
    int32_t mCost = 0;
};

class ZVUnitClassSources {
public:
    virtual ~ZVUnitClassSources() = default;

    // The node of the global tech tree with that id; false when none. The
    // default knows no nodes until the tech tree installs its own sources.
    virtual bool GetTechNode(int32_t id, ZVTechNodeFacts& out) const;
    virtual size_t GetUnitSetCount() const;
    // Full evaluation of a set's definition (never the classes' cached bits).
    virtual bool UnitSetContains(int32_t set, int32_t classId, int32_t unitType) const;
    // The class ids the set names directly (its class list).
    virtual std::vector<int32_t> GetUnitSetClassIds(int32_t set) const;
    virtual size_t GetCivDefineCount() const;
    virtual bool GetCivDefine(size_t index, ZVCivSpecificUnitDefinesEntry& out) const;
    // The animal kind of the last animal row of the class; 1000 when none.
    virtual int32_t GetAnimalValue(int32_t classId) const;
    virtual bool HasGraphicEffect(int32_t index) const;
    virtual bool HasButton(int32_t index) const;
    virtual bool GetUpgradeEntry(int32_t index, ZVUCUpgradeEntry& out) const;
    virtual bool GetBehaviorEntry(int32_t index, ZVUnitBehaviorEntry& out) const;
    // The number of rows of the damage table of the given type (0 to 5 in
    // use); the loader reports types without a row.
    virtual size_t GetDamageTypeCount() const;
    // The script cache's get-or-load; null when it has no such script.
    virtual const ZVBehaviorStateMap* BindBehaviorStates(const UWideString& scriptName, ZVUnitClass& user) const;
    virtual void Report(const std::string& text) const;
};

// The sources the loader uses unless told otherwise (the game's tables).
ZVUnitClassSources& ZVDefaultUnitClassSources();
// Replaces the default sources (the tech tree and the script cache install
// theirs); null restores the built-in ones.
void ZVSetUnitClassSources(ZVUnitClassSources* sources);
ZVUnitClassSources& ZVGetUnitClassSources();

inline constexpr int32_t kzvEmptyTechSlot = 100000;
inline constexpr int32_t kzvMaxUnitClassId = 2048;
inline constexpr int32_t kzvMaxCommandItems = 200;
inline constexpr uint32_t kzvClassFlagCount = 65;
// The class flag of a holder whose garrison is its owner's shared garrison.
inline constexpr uint32_t kzvSharedGarrisonFlag = 37;
inline constexpr uint32_t kzvCategoryFlagCount = 21;
inline constexpr size_t kzvSpecialAbilitySize = 148;
inline constexpr float kzvMaxLineOfSight = 32.0f;
// The selection circle models a class may name (0 to 5).
inline constexpr int32_t kzvSelectionCircleCount = 6;

enum ZVMovementDomain : uint8_t {
    kzvDomainAir = 1,
    kzvDomainLand = 2,
    kzvDomainWater = 4,
    kzvDomainUnderWater = 16,
};

class ZVUnitClass : public UReferenceCounter {
public:
    // Builds the class from a database-object record; the record is read only
    // during the call.
    ZVUnitClass(bool hasMovementModel, const ZVTableRecord& record, ZVPhysicsModel* movementModel,
                const ZVUnitClassSources& sources);
    ZVUnitClass(const ZVUnitClass&) = delete;
    ZVUnitClass& operator=(const ZVUnitClass&) = delete;

    // The state record of the behaviour script for the code, or null.
    const ZVBehaviorState* GetStateByCode(int32_t stateCode) const
    {
        return mBehaviourStates != nullptr ? mBehaviourStates->FindState(stateCode) : nullptr;
    }
    size_t GetNumberOfTechTreeNodeIDs() const { return mCommandItemIds.size(); }
    int32_t GetTechTreeNodeID(size_t index) const
    {
        return index < mCommandItemIds.size() ? mCommandItemIds[index] : kzvEmptyTechSlot;
    }
    const UWideString& GetName() const { return mName; }
    bool IsBuildingOfCategory1() const { return IsBuilding() && mCategory == 1; }
    // The category whose air traffic control takes a finished unit of the
    // class as an airport (1 or 2; 0: not an airport): a class with an
    // airport index that is a building of category 1, or a naval building
    // (kind 21) of category 2 with index 2.
    int32_t GetAirportCategory() const
    {
        if (mAirportIndex == 0) return 0;
        if (IsBuildingOfCategory1()) return 1;
        return mKind == 21 && mCategory == 2 && mAirportIndex == 2 ? 2 : 0;
    }
    // Whether the AI family of the class of that unit type is set and one of
    // this class's favoured target families (false for an unknown type).
    bool IsFavouredAIFamily(int32_t unitType) const;
    // Membership of a unit set by the cached bit (after loading).
    bool IsInUnitSet(uint32_t set) const;
    float GetRadius() const { return mInnerRadius; }
    // A readable listing of the class's values and flags (diagnostics and
    // the out-of-synch dump), one "name value" line each.
    std::string Dump() const;

    // Media use by units (creation adds one, release of a unit's media takes
    // one away; the time is stored when it falls to 0).
    void AddMediaUse() { ++mMediaUseCount; }
    void RemoveMediaUse(int32_t nowMs);

    // Virtual operations that need no unit (the slots of this name).
    virtual bool CanAttackMove() const { return mConversionAbility <= 0; }
    // Whether a unit of the class may attack the target (every class may,
    // but those that fight under water).
    virtual bool CanAttackUnit(const ZVComplexUnit& target) const
    {
        (void)target;
        return true;
    }
    virtual bool IsHelicopter() const { return false; }
    virtual bool CanBeSelectedInRectangle(bool editorOpen) const
    {
        (void)editorOpen;
        return true;
    }
    virtual bool CanBeSelected() const { return true; }
    virtual bool IsTargetable() const { return !mClassFlags.Test(29); }
    virtual int32_t GetObjectCategory() const { return 0; }
    virtual int32_t GetPopulation() const { return mPopulation; }
    virtual bool IsNotWallPart() const { return true; }
    virtual bool LevelsGroundOnPlacement() const { return false; }
    virtual bool IsBuilding() const { return false; }
    // Whether the class produces and researches (its current item may be
    // cancelled): every kind that is a building (the fortresses and towers
    // that train units among them) and the naval buildings, unless class
    // flag 53 says otherwise.
    virtual bool IsProductionBuilding() const { return IsBuilding() && !mClassFlags.Test(53); }
    virtual bool IsPassablePart() const { return false; }
    // The facing a new unit of the class is placed with (slot 4).
    virtual float SnapPlacementAngle(float angle) const { return angle; }
    // Links the unit into the unit list of its tile (and unlinks it).
    virtual void AddToTile(ZVUnit& unit);
    virtual void RemoveFromTile(ZVUnit& unit);
    // The starting values of a new simple unit: hit points to the maximum.
    virtual void InitializeNewSimpleUnit(ZVUnit& unit);
    // The class's name for diagnostics of the kind.
    virtual const char* GetKindName() const { return "ZVUnitClass"; }
    // Called by the unit's SetState before its state changes to newCode
    // (slot 10). The base does nothing.
    virtual void OnStateChanging(ZVComplexUnit& unit, int32_t newCode) const
    {
        (void)unit;
        (void)newCode;
    }
    // A holder's cargo changed (slots 7 to 9): called after a unit boarded,
    // and before one leaves (unloaded, or removed from the list).
    virtual void OnCargoRemoved(ZVComplexUnit& holder, ZVComplexUnit& unit) const
    {
        (void)holder;
        (void)unit;
    }
    virtual void OnUnitLoaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const
    {
        (void)holder;
        (void)unit;
    }
    virtual void OnUnitUnloaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const
    {
        (void)holder;
        (void)unit;
    }
    // A unit of the class was replaced by a new unit (another class or
    // another owner) and had no attached part below it (slot 11). The base
    // does nothing; a gate brings its other parts along.
    virtual void OnUnitReplaced(ZVComplexUnit& oldUnit, ZVComplexUnit& newUnit)
    {
        (void)oldUnit;
        (void)newUnit;
    }
    // Whether units of the class are nature's wherever they are made: the
    // scenery (kind 0), the resources (kind 1) and the animals of the animal
    // table.
    bool BelongsToNature() const { return mKind == 0 || mKind == 1 || mAnimalValue != 1000; }
    // How far a town building's bell is heard: as far as it sees.
    float GetTownBellReach() const { return mLineOfSight; }
    // A dying holder lets its cargo go (slot 48): by default nothing comes
    // out, and the held units die with it.
    virtual void ReleaseCargo(ZVComplexUnit& holder) const { (void)holder; }
    // Whether a holder of the class that falls lets its cargo go at all: a
    // fortress's garrison falls with it, unless it shares the owner's
    // garrison (attribute flag 37), which hands its units on.
    bool LetsCargoOutWhenFalling() const { return mKind != 29 || mClassFlags.Test(kzvSharedGarrisonFlag); }
    // Whether the unit reached its front waypoint at a remaining distance
    // (slot 45): 1 yes, 0 no, -1 the movement model's own rule decides.
    virtual int32_t HasReachedWaypoint(const ZVComplexUnit& unit, float distance) const
    {
        (void)unit;
        (void)distance;
        return -1;
    }

    // Whether the converter may convert the target now (slot 44): an enemy
    // that is not nature, a converter with power, the ability and mana for
    // it, a target that can be converted, hit and (as a special or a
    // building) is allowed by the converter's stats. Classes with flag 27
    // always may; otherwise busy is set when the target holds a modifier of
    // kind 4, and then it may not.
    virtual bool CanConvertUnit(const ZVComplexUnit& converter, const ZVComplexUnit& target, bool& busy) const;
    // The converter's conversion cost: its current maximum mana, capped by
    // world constant 46; 0 when that is below 1.
    static int32_t GetCappedUpgradeValue(const ZVUnit& unit);
    // The target's current conversion resistance and whether it may be
    // converted at all (its current stats: not immune). The combat
    // services' hooks, when installed, answer instead.
    static float GetConversionResistance(const ZVComplexUnit& target);
    static bool IsConvertible(const ZVComplexUnit& target);

    // A player's media and command items of the class (slots 57, 58, 60,
    // 61): each release undoes its acquire item for item, in the same order.
    virtual void AcquireCommandItemsForPlayer(class ZVUpgradePlayer& player) const;
    virtual void AcquireMediaForPlayer(class ZVUpgradePlayer& player) const;
    virtual void ReleaseCommandItemsForPlayer(class ZVUpgradePlayer& player) const;
    virtual void ReleaseMediaForPlayer(class ZVUpgradePlayer& player) const;

    // Queries.
    // Without a unit the class's own terrain flags; with one its owner's
    // current movement mask.
    bool CanTraverseTerrainType(const ZVUnit* unit, int32_t terrainType) const;
    // The placement tests leave the ground's levelness out for this class
    // (record byte 593; 0, the ground tested, unless the table sets it).
    bool IgnoresSlope() const { return mDbByte593 != 0; }
    uint32_t GetMovementDomainMask() const;
    void GetFootprintCenter(int32_t tileX, int32_t tileY, float& x, float& y) const;
    static void GetTilePlacementJitter(int32_t tileX, int32_t tileY, float& x, float& y, float& angle);
    int32_t GetRallyPointMode() const;
    static int32_t GetPlacementSearchMode(bool humanPlayer) { return humanPlayer ? 1 : 5; }
    bool CanRallyTo(const ZVUnitClass& other) const;
    bool IsSameResearchClass(int32_t classId) const;
    // The tiles around the footprint whose corner is (x, y), corners included.
    void GetFootprintBorderTiles(int32_t tileX, int32_t tileY, std::vector<std::pair<int32_t, int32_t>>& tiles,
                                 bool append) const;
    // Every loaded class of a unit set, in class-id order.
    static std::vector<ZVUnitClass*> CollectClassesWithFlag(uint32_t unitSet);
    // The class's name, followed by the user-interface text that
    // mNameSuffixTextId names when that id is above 0 (and the strings are
    // there).
    void GetFullName(UWideString& out) const;
    // How a unit of the produced class leaves a producer of this class:
    // kind-3 classes give 1 for unit type 5, 4 (class flag 32) or 2 for
    // unit type 20, else 3; other kinds give 2 for unit type 16 when the
    // produced class is no projectile kind and the producer is none of
    // classes 65, 856, 1029, 938; else 1.
    int32_t GetLaunchKind(const ZVComplexUnit& producer, const ZVUnitClass& produced) const;
    // Whether the target is prey the attacker may finish: its hit points are
    // at most the finishing threshold's share of its maximum, and its class
    // belongs to the unit set the attacker class's special ability names.
    bool IsWeakenedPreyOf(const ZVComplexUnit& attacker, const ZVComplexUnit& target) const;
    // Whether a living unit of another player (nature aside) of the
    // detector set that civilisation power 44 names stands within
    // radius + 0.5 of the unit and either (with countEnemies) that player is
    // at war with the unit's owner or the unit is stealthed from it. False
    // without the power or its set, and for a unit inside a container.
    bool IsDetectorNear(const ZVComplexUnit& unit, float radius, bool countEnemies) const;

    // The path search's terrain rules for a unit of the class (slot 15):
    // which terrains it may cross, by the class's rules and the unit's
    // current movement mask.
    virtual void GetPathTerrainRules(const ZVUnit* unit, struct ZVPathTerrainRules& rules) const;
    // The height a unit travels at over a point (slot 12): the point's own.
    virtual float GetTravelHeight(const ZVUnit*, float, float, float pointHeight, bool) const { return pointHeight; }
    // Whether the tile lies on the unit's square footprint (slot 47).
    virtual bool IsPointOnFootprint(int32_t tileX, int32_t tileY, const ZVUnit& unit) const;
    // The combat factor of a shooter's height over its target: the world
    // constants 53 to 56 and the owner's elevation bonus.
    static float GetElevationDamageFactor(const ZVUnitClass& shooter, float shooterHeight, const ZVUnitClass& target,
                                          float targetHeight, float ownerBonus);
    // A fade value one step up or down, kept within 0 and 1.
    static float StepFade(float fade, bool up)
    {
        const float next = up ? fade + 0.01f : fade - 0.01f;
        return next > 1.0f ? 1.0f : next < 0.0f ? 0.0f : next;
    }

    // ---- weapon fire and damage ----
    // One shot of the unit: a projectile, or a hit at once. calamityId 0 is
    // the weapon's own.
    virtual void ResolveAttack(ZVComplexUnit& unit, int32_t calamityId);
    // A shot's carried calamity cast where it struck: at its attack order's
    // target unit or point, by the shot itself (calamity 43) or its
    // launcher. False when nothing was cast (no calamity carried, no order
    // that names a target, no class for it, or the manager refused).
    static bool CastCarriedCalamity(ZVComplexUnit& projectile);
    // Immediate damage to one target (null: only the splash is dealt).
    void ApplyHit(ZVComplexUnit& attacker, ZVComplexUnit* target);
    // Damage to every unit in reach of the centre but the primary target.
    void ApplySplashDamage(ZVComplexUnit& attacker, float radius, float attack, int32_t ammunitionType,
                           int32_t attackType, ZVComplexUnit* primary);
    // The damage factor of an ammunition and attack type against a target
    // class (family matrix times the weapon-to-hit matrix); 0 for classes
    // that cannot be targeted and for types outside the tables.
    static float GetDamageFactor(const ZVUnitClass& target, int32_t ammunitionType, int32_t attackType);
    // The armour of a unit's current stats against an attack type (0
    // outside the six types).
    static float GetArmour(const ZVUnit& target, int32_t attackType);
    // The damage of one hit before it reaches the target: factor x attack
    // less armour, the elevation factor, rounded, at least 1. 0 when the
    // factor is 0 or below.
    static int32_t ComputeHitDamage(float factor, float attack, float armour, float elevation);
    // The on-hit calamity of the attacker's current stats, cast by the
    // attacker on the unit it hit when it is a unit calamity.
    static void CastOnHitCalamity(ZVComplexUnit& attacker, ZVComplexUnit& hit);
    // Throws a unit killed by this class's weapon away from the impact
    // point (up and away, by the class's knock-back strength); with
    // animate, a unit of set 348 takes one of its death animations. The
    // float is the callers' reach, which the throw does not use.
    void KnockBack(ZVComplexUnit& target, const GE3DPoint& impact, float reach, bool animate) const;
    // Where a throw along the direction leaves the unit's model box: the
    // box stands on the unit's origin, turned with it, a square of side
    // collision radius x sqrt 2 and model height high (both by the unit's
    // scale), and the line starts at its middle. A class without a model
    // height or radius gives the point half the unit's height above it.
    static void GetModelBoxContact(const ZVComplexUnit& target, const GEVector& direction, GE3DPoint& contact);
    // A unit of a class in set 333 recoils from a shot fired from the
    // launch point along the direction: its turning only (no push on
    // water); a shot without a direction gives none.
    void ApplyRecoil(ZVComplexUnit& unit, const ZVComplexUnit* projectile, const GE3DPoint& launch,
                     const GEVector& direction) const;
    // The world point of the unit's current launch node and the direction
    // it fires in (its turret's, else the body's heading); point and
    // direction keep what they held when the unit has no such node.
    static void GetLaunchPointAndDirection(const ZVComplexUnit& unit, GE3DPoint& point, GEVector& direction);
    // The weapon mount of the unit's class in map coordinates: the class's
    // mount point (in the look's own frame, y forward, z up) scaled by the
    // unit's size scale and placed by its transformation. The mount sits on
    // the body (turret -1). False, leaving point alone, when the class has
    // no mount. It reads class data only, which every machine loads, so a
    // game with a screen and one without launch their shots alike.
    static bool GetClassWeaponNode(const ZVComplexUnit& unit, GE3DPoint& point, int32_t& turret);

    // ---- projectiles ----
    // Moves an aim point by up to the scatter radius in x and y (up to ten
    // draws of the lock-step generator): the first draw on a tile of the map
    // is taken at the terrain's height (at least 0); a point off the map
    // (negative coordinates included) is never taken. True when one was.
    static bool ScatterAimPoint(GE3DPoint& aim, int32_t radius);
    // Whether a flying projectile of a class, fired by the launcher (null:
    // none), may run into a unit: enemies (or anybody for an indiscriminate
    // launcher) that are alive and no projectiles; buildings only for a
    // scattering launcher, a bomb or the siege projectiles.
    static bool CanProjectileHit(const ZVUnitClass& projectile, const ZVComplexUnit* launcher, const ZVComplexUnit& unit,
                                 bool launcherScatters);
    // A shot of the unit at the aim point (a target unit, or null for the
    // ground): from the turret that holds the current launch node, else from
    // the body. projectileClass null: the class's own projectile.
    void FireProjectile(ZVComplexUnit& unit, ZVComplexUnit* target, const GE3DPoint& aim, int32_t calamityId,
                        ZVUnitClass* projectileClass = nullptr);
    // A shot from the unit's body: the aim scattered for the scattering
    // classes, launched from the weapon-mount node (else half a unit above
    // the unit's origin) toward the aim point, with an attack on the target
    // or on the ground at the aim. The projectile made, or null.
    ZVComplexUnit* FireProjectileFromBody(const GE3DPoint& aim, ZVComplexUnit& unit, ZVComplexUnit* target,
                                          ZVUnitClass* projectileClass, int32_t calamityId);
    // What a dead or hit unit leaves behind: a unit of `remains` for the
    // unit's owner where the unit stood, on the ground there; flying remains
    // leave the unit's body as a launched unit. Nothing for a null class, a
    // unit inside a container, a unit without an owner or one off the map.
    // The unit made, or null.
    static ZVComplexUnit* SpawnRemains(ZVComplexUnit& unit, ZVUnitClass* remains);
    // The remains a dying unit of this class leaves where it stood (not
    // inside a container, nor when disguised): ambient remains (rubble,
    // stumps) for nature at the unit's tile, through the combat services;
    // remains of another kind for the unit's owner (`SpawnRemains`), a
    // building among them finished at once. The unit made, or null.
    ZVUnit* LeaveRemains(ZVComplexUnit& unit) const;
    // The explosion of a dying unit whose class has one (its alternative
    // class): a unit of that class for the unit's owner at the unit's tile
    // (its container's when it is carried), or at its transformation (at
    // least 0.3 high) with class flag 36, that sets off at once toward that
    // point. The explosion made, or null.
    static ZVComplexUnit* SpawnDeathExplosion(ZVComplexUnit& unit);
    // Units of the class for the unit's owner where the unit stands (as its
    // remains are placed); the number made.
    static int32_t SpawnUnitsAt(ZVComplexUnit& unit, ZVUnitClass& spawn, int32_t count);
    // Whether the unit (each of its turrets, when it has them) is turned
    // toward the point or unit: within 2.5 degrees, or half the firing arc
    // with wide; a class that fires backwards also faces straight behind.
    bool IsFacingPoint(const ZVComplexUnit& unit, const GE3DPoint& point, bool wide) const;
    bool IsFacingUnit(const ZVComplexUnit& unit, const ZVUnit& target, bool wide) const;
    bool AreTurretsFacingPoint(const ZVComplexUnit& unit, const GE3DPoint& point, bool wide) const;
    // The unit a flying projectile runs into along its last step: its
    // attack goal's target first, then the units of its tile it may hit
    // (a sphere about each unit's middle); null when none.
    static ZVComplexUnit* FindCollidingUnit(const ZVComplexUnit& projectile);

    // ---- animation stepping and attack timing ----
    // Steps the unit's animation by a tick length (ms) over the descriptor's
    // animation table: looping, holding the last frame, switching to the
    // requested kind, speed-scaled walking. The number of frame steps taken.
    virtual uint32_t AdvanceAnimation(ZVComplexUnit& unit, uint32_t tickMs);
    uint32_t AdvanceAnimation(ZVComplexUnit& unit, const RTSUnitDescriptor& descriptor, uint32_t tickMs);
    // 8 or 11 when the second or the finishing attack applies, else -1.
    int32_t GetSpecialAttackAnimationKind(const ZVComplexUnit& unit) const;
    // Fires the unit's attack when its attack animation moved past the
    // firing frame in the last step.
    void FireAttackAtAnimationFrame(ZVComplexUnit& unit, uint32_t steps, uint32_t frameBefore);
    // The animation kind whose firing frame fires the unit's attack: the
    // second or finishing attack when they apply, else the ordinary attack
    // kind the unit plays (0 when it plays none of its descriptor's).
    int32_t GetAttackAnimationKind(const ZVComplexUnit& unit) const;
    // The kind a starting attack plays: the second or finishing attack when
    // they apply, else one of the descriptor's attack kinds drawn from the
    // lock-step generator (no draw with fewer than two: kind 0).
    int32_t ChooseAttackAnimationKind(const ZVComplexUnit& unit) const;
    // Takes one use of a status (an event-effect key) from the unit; 54 and
    // 35 also stop a full unit's looping sound.
    static void RemoveUnitStatus(int32_t status, ZVUnit& unit);

    // ---- state entry ----
    // The entry actions of the state the unit was just set to, then the
    // goal stamp. Kinds override it and fall back to it.
    virtual void EnterState(ZVComplexUnit& unit);
    // Entry actions the kinds may replace (the base forms).
    virtual void RunFromAttacker(ZVComplexUnit& unit);
    virtual void RetaliateAgainstAttacker(ZVComplexUnit& unit);
    virtual void FleeDanger(ZVComplexUnit& unit);
    virtual void ReturnToIdle(ZVComplexUnit& unit);
    virtual void BeginDying(ZVComplexUnit& unit);
    // The death animation: one of the descriptor's choices of kind 4 (drawn
    // by the lock-step generator), for classes without flag 26.
    void PlayDeathAnimation(ZVComplexUnit& unit) const;
    virtual void MoveToSafeLocation(ZVComplexUnit& unit);
    virtual void GetNextMoveWaypoint(ZVComplexUnit& unit);
    virtual void HealUnit(ZVComplexUnit& unit);
    virtual void PrepareToMove(ZVComplexUnit& unit);
    // The walk along the waypoints of a prepared move, before and after the
    // movement model's step.
    static void FollowPreparedPath(ZVComplexUnit& unit, bool afterModel);
    virtual void RepathAroundObstacle(ZVComplexUnit& unit);
    // The melee side-step of RepathAroundObstacle: another enemy in reach,
    // or one step to the less crowded side of the way to the target point.
    // True when it did either.
    bool TrySideStep(ZVComplexUnit& unit, ZVUnitGoal& current, class ZVUGAttackUnit& real, const GE3DPoint& target);
    virtual void MoveToValidMapLocation(ZVComplexUnit& unit);
    void DieOfDetection(ZVComplexUnit& unit);
    // Sets a state and enters it.
    static void GoToState(ZVComplexUnit& unit, int32_t stateCode);
    // A whole number from low to high of the lock-step generator (high when
    // the draw rounds up past it; low without a generator).
    static int32_t RandomBetween(int32_t low, int32_t high);

    // ---- behaviour conditions and target acquisition ----
    using ConditionTest = bool (*)(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // The base table of condition tests by script code; null when the code
    // has none.
    static ConditionTest GetConditionTest(int32_t code);
    // Looks for an enemy around the unit and orders the attack; true when
    // an attack goal was given. goal is the goal the search runs for.
    virtual bool AcquireTarget(ZVComplexUnit& unit, ZVUnitGoal* goal);
    // The nearest enemy the unit may attack within its sight (or its range
    // times the factor, when larger) of a centre tile (nearest by squared
    // tile distance, the first scanned of equal ones), or null.
    ZVComplexUnit* FindEnemyNear(const ZVComplexUnit& unit, int32_t centreX, int32_t centreY,
                                 float rangeFactor = 1.0f) const;
    // Whether the unit engages on its own: its behaviour record, an alert,
    // or an attack-move order.
    bool IsAttackMoving(const ZVComplexUnit& unit, bool orderOnly) const;

    // ---- the per-tick update ----
    // Once per simulation tick for each unit of the class (the base does
    // nothing; the mobile kinds step their units).
    virtual void Update(ZVComplexUnit& unit, uint32_t tickMs);
    // The land kinds' update: movement, weapon cooldown, animation and
    // attack frames, mana, conversion, rotting, healing.
    void UpdateLandUnit(ZVComplexUnit& unit, uint32_t tickMs);
    // The naval and submerged kinds' update: movement along the prepared
    // path, weapon cooldown, camouflage, mana, animation and attack frames,
    // rotting, then (ships only) the heal search; regeneration while idle.
    void UpdateNavalUnit(ZVComplexUnit& unit, uint32_t tickMs, bool healSearch);
    // The weapon's cooldown runs down by the tick times the unit's time
    // factor (truncated), not below 0.
    static void CountDownCooldown(ZVComplexUnit& unit, uint32_t tickMs);
    // A holder of class flag 37 (its capacity counted against its owner's
    // shared pool) counts down the ejection timers of the units it holds;
    // each whose timer runs out is put out, in loading order.
    void CountDownCargoEjection(ZVComplexUnit& holder, uint32_t tickMs) const;
    // A healer's countdown to its next search for a unit to heal runs down
    // by the tick in seconds, not below 0 (classes with flag 28; the heal
    // goal's work step is the citizen's work of the tick).
    void CountDownHealSearch(ZVComplexUnit& unit, uint32_t tickMs) const;
    // Turns the unit's turrets (its descriptor's turret layout, at most
    // kzvMaxUnitTurrets) toward the target of its goal at the turret turn
    // rate, the shorter way round; without a target a unit that has
    // prepared a move turns them back to yaw 0. Nothing for a unit without
    // turrets.
    void AimTurrets(ZVComplexUnit& unit, uint32_t tickMs) const;
    void RelaxTurrets(ZVComplexUnit& unit, uint32_t tickMs) const;
    // Keeps the looping sound placed for the listener: a third of the units
    // a tick by id, those out of view once in 21 ticks.
    void UpdateLoopingSound(ZVComplexUnit& unit, uint32_t tickMs) const;
    // Camouflage: whether the unit hides now, and its fade toward 0.4 or
    // back to 1.0 over 750 ms with the events of each edge.
    void RefreshCamouflageState(ZVComplexUnit& unit) const;
    void UpdateCamouflage(ZVComplexUnit& unit, uint32_t tickMs) const;

    // ---- building production, construction and repair ----
    // The per-tick work of a building that produces: the item in production
    // counts down and finishes (a unit is released, a technology
    // researched), the building builds itself, and a finished building keeps
    // its queue, garrison, regeneration and rot countdown going.
    void UpdateProducingBuilding(ZVComplexUnit& unit, uint32_t tickMs);
    // The per-tick work of a building without a production step.
    void UpdateBuilding(ZVComplexUnit& unit, uint32_t tickMs);
    // The weapon of a finished armed building that also produces (a town
    // centre): its reload counts down, its animation steps and, in the
    // attack states, the shot leaves on the firing frame. The producing
    // update has no such step of its own.
    void UpdateBuildingAttack(ZVComplexUnit& unit, uint32_t tickMs);
    // A unit whose stats make it build itself adds its own construction.
    void AdvanceSelfConstruction(ZVComplexUnit& unit, uint32_t tickMs);
    // One work step of a builder or repairer on a target: the target gains
    // amount hit points (paid by the builder's owner when paying), and the
    // builder's estimate and work cooldown are set.
    static void BuildOrRepairStep(ZVComplexUnit& builder, ZVComplexUnit& target, int32_t amount, bool paying);
    // The work cooldown runs down by the tick (1 when 0); the value taken.
    static int32_t CountDownWorkCooldown(ZVComplexUnit& unit, uint32_t tickMs);
    // The rot countdown of a unit in "UnitRotting", copied along its chain.
    static void CountDownRotting(ZVComplexUnit& unit, uint32_t tickMs);
    // Releases a produced unit of the class from the producer: 0 when it was
    // made, else the milliseconds after which to try again.
    uint32_t ProduceUnit(ZVComplexUnit& producer, ZVUnitClass& produced, bool collectBlockers, bool checkPopulation);
    // The producer's rally queue for a produced class (1, or 2 for units of
    // type 16 from producers other than class 65).
    static uint32_t GetRallyQueue(const ZVComplexUnit& producer, const ZVUnitClass& produced);
    // Hands the producer's rally goals on to a released unit, adapted to
    // what it can do: goals it may start are copied, a build or repair goal
    // queues its building, others become a move to their target point; an
    // attack on a carcass becomes a move there. The unit then enters its
    // goal's state, or Idle.
    static void ApplyRallyGoals(ZVComplexUnit& producer, ZVComplexUnit& unit);
    // Which containers units of the class may board.
    bool CanBoard(const ZVUnitClass& container) const;

    // ---- regeneration, garrison healing and conversion (per tick) ----
    virtual void RegenerateHitPoints(ZVComplexUnit& unit, uint32_t tickMs);
    virtual void RegenerateMana(ZVComplexUnit& unit, uint32_t tickMs);
    void HealCarriedUnits(ZVComplexUnit& unit, uint32_t tickMs);
    // One tick of a unit converting the target of its attack goal.
    void AttemptConversion(ZVComplexUnit& unit, uint32_t tickMs);
    // A conversion that succeeded: a living target goes over to the
    // converter's player, and the converter pays (state 2032).
    void CompleteConversion(ZVComplexUnit& converter, ZVComplexUnit& target);
    // The last unit within the radius (0: the healer's sight) that the
    // healer may heal: living, hurt, no building, of its owner or an ally.
    bool FindUnitToHeal(ZVComplexUnit& healer, float radius, ZVComplexUnit*& out) const;
    // The reduced update of land units far from anything: animation, firing,
    // rotting.
    void UpdateReduced(ZVComplexUnit& unit, uint32_t tickMs);

    // ---- civilisations, class lists, preloading and unlinking ----
    // The class that stands for this one in a civilisation (1 to 11): the
    // class id its civilisation-specific define gives for it, null when the
    // class has no define or the define names no loaded class.
    ZVUnitClass* GetClassForCivilization(int32_t civilization) const;
    // Appends the id of every loaded class the screen accepts, in id order;
    // the number added.
    static int32_t GatherClassIds(const class ZVUnitClassGathererBaseScreen& screen, std::vector<int32_t>& ids);
    // What AcquireCommandItemsForPlayer and AcquireMediaForPlayer would load,
    // noted in a preload set instead.
    void AddCommandItemsToPreload(class ZVUpgradePlayer& player, struct ZVClassPreloadSet& set) const;
    void AddRelatedClassesToPreload(class ZVUpgradePlayer& player, struct ZVClassPreloadSet& set) const;
    // Gives back the class's own graphic effect and button textures.
    void UnloadClassMedia() const;
    // Drops the class's pack, completed and foundation links and the
    // table's reference; the entry becomes null (also when it held none).
    static void UnlinkClass(int32_t id);
    // UnlinkClass for every id, 0 to 2048 (shutdown).
    static void UnlinkAllClasses();

    // Called by the loader's second pass.
    void ResolveLinks(const ZVTableRecord& record, ZVUnitClass* const* table, const ZVUnitClassSources& sources);
    void SetFoundationClass(ZVUnitClass* foundation);
    void AddRelatedClass(ZVUnitClass* related);
    // Drops the references this class holds on others (links can form
    // cycles, so the table drops them all before it releases the classes).
    void ReleaseLinks();

    // ---- creation and placement ----
    // A unit of the class that enters the running game (slots 18 and 19):
    // for the player of that table index, on the terrain, turned by the
    // class's rules, with its site levelled; it is appended to the owner's
    // pending units and queued for the world's unit list near the hint.
    // With deferMedia the media come through the pre-loader and no preload
    // warning or creation effect is given. Null without such a player or
    // when the pool is exhausted.
    virtual ZVUnit* CreateUnit(int32_t tileX, int32_t tileY, uint32_t playerIndex, bool deferMedia, ZVUnit* hint,
                               float yaw);
    virtual ZVUnit* CreateUnitAtTransformation(const class GETransformation& where, uint32_t playerIndex,
                                               bool deferMedia, ZVUnit* hint);
    // A full unit whatever the class's kind, standing at the transformation
    // (its height too) and facing its yaw: the scenario's camera objects,
    // whose record keeps the view they stand for, though their class may be
    // scenery, whose units are otherwise simple. Joins the owner's pending
    // units and the world's queue as the units above do, with no creation
    // effect. Null without such a player or when the pool is exhausted.
    class ZVComplexUnit* CreateFullUnitAtTransformation(const class GETransformation& where, uint32_t playerIndex);
    // A unit that stays outside the world (slots 20 and 21): only in its
    // owner's pending units; placed on the map when one is given. The point
    // form takes the tile of |x| and |y| for the levelling.
    virtual ZVUnit* CreateDetachedUnit(RTSPlayer* owner, int32_t tileX, int32_t tileY, class ZVMap* map, float yaw);
    virtual ZVUnit* CreateDetachedUnitAtPoint(RTSPlayer* owner, float x, float y, class ZVMap* map, float yaw);
    // The starting values of a new full unit (slot 39): heal-search
    // interval, full hit points, no speed, the class's share of mana, its
    // ammunition and behaviour, Idle entered.
    virtual void InitializeNewUnit(ZVComplexUnit& unit);
    // The map's unit region table and unit grid (slots 41 and 49): a placed
    // unit's root full unit joins the region of its tile (a building every
    // region its footprint meets), or leaves the regions it joined.
    virtual void AddToRegionTable(ZVUnit& unit);
    virtual void RemoveFromRegionTable(ZVUnit& unit);
    // The three strip units of a category-1 building, created along its
    // frame and linked into a chain behind it; with the site flag its
    // footprint is levelled to the height first.
    void CreateStripUnits(ZVComplexUnit& building, RTSPlayer* owner, float height, bool deferMedia, bool site);
    // Levels every category-1 building whose strip reaches the ring around
    // this building's strip to the height, and so on from each of them;
    // done lists the buildings already levelled.
    static void LevelAdjoiningStripBuildings(ZVComplexUnit& building, float height,
                                             std::vector<ZVComplexUnit*>& done);
    // Every tile of the class's square from (x, y) that is dry and not below
    // 0 is brushed to the height, one tile at a time.
    void LevelFootprint(const ZVUnit& unit, float height, int32_t tileX, int32_t tileY) const;
    // The unit-based timer zone of a finished unit of a timed class.
    void CreateUnitTimerZone(ZVComplexUnit& unit) const;

    // ---- shaping the ground ----
    // Levels a building's site at tile (x, y) of the map's terrain to the
    // lowest point of its footprint (water and tiles below 0 keep their
    // height); true when a height was written to `height`.
    bool LevelGroundUnderBuilding(class ZVMap& map, const class GETransformation& placement, int32_t tileX,
                                  int32_t tileY, float& height) const;
    // A unit of a terrain-fitted class (class flag 53) stands at the middle
    // height of its footprint: the ground is levelled to it when the slope
    // allows (and changeTerrain is set), else the model is bent to the
    // ground through sBendModelToGround and the unit stands at the mean of
    // the lowest and highest point.
    void FitTerrainToUnit(ZVComplexUnit& unit, bool changeTerrain) const;
    // The renderer's copy of a unit's model bent over the ground (status
    // bit 23 set by it); without one the model stays as it is.
    static inline void (*sBendModelToGround)(ZVComplexUnit& unit, float base) = nullptr;
    // A missile being built on its launcher: it rides the rail between the
    // launcher model's nodes 4 and 10 by the launcher's production progress
    // and kills itself when the launcher builds nothing.
    static void UpdateMissileOnLauncher(ZVComplexUnit& missile);
    // ---- shared operations ----
    // Appends a waypoint h above the ground at (x, y) (exactly h over water,
    // where the tile lies below 0); nothing without a tile there, unless
    // resolve asks the map for the tile under the point.
    static void AddWaypointAtHeight(ZVComplexUnit& unit, float x, float y, float h, bool resolve);
    // Waypoints from (fromX, fromY) to the end point at the points of the
    // engine's interpolation of the line (GE3DPoint::InterpolateTo) by a step
    // of two times the unit's maximum velocity over its movement model's
    // maximum speed, the start left out; a line shorter than 0.01, or no
    // step, gives the end point alone at its own height. Heights are the
    // line's own with keepLineHeight, else the class's cruise height; a
    // point off the map is added only with offMap.
    virtual void AddWaypointsAlongLine(ZVComplexUnit& unit, float fromX, float fromY, const GE3DPoint& to, bool offMap,
                                       bool keepLineHeight) const;
    // The impact of a scattering shot: the target's point moved by up to
    // the attacker class's scatter radius in tiles (lock-step draws), at the
    // terrain's height give or take half a unit; the attacker's impact
    // effects and one of its impact sounds (event 98) go there.
    void PlayScatteredImpactEffects(const ZVComplexUnit& attacker, const ZVComplexUnit& target, GE3DPoint& point,
                                    int32_t& tileX, int32_t& tileY) const;
    // Where the impact effects and sounds of a descriptor's attachments are
    // made (the effect manager and the sound player install theirs).
    static inline void (*sCreateEffectAt)(const RTSUnitDescriptor& descriptor, uint32_t attachment,
                                          const GE3DPoint& point) = nullptr;
    static inline void (*sPlaySoundAt)(const RTSUnitDescriptor& descriptor, uint32_t attachment,
                                       const GE3DPoint& point) = nullptr;
    // Whether the unit (or, without one, the class) has an item of effect
    // code 48: an available ability of the unit's upgrade, else one of the
    // class's command items.
    bool HasItemOfEffect48(const ZVUnit* unit) const;
    // Whether the unit has the item of civilisation power 78 (slot 14):
    // its class (or, failing that, its pack/unpack counterpart) is in the
    // power's unit set, and an ability of its upgrade of effect code 54, or
    // a command item of that class, names a node that lists the power's
    // item. False without a unit.
    bool HasCivPowerItem(const ZVUnit* unit) const;
    // The point's water tile for classes that stand on water (slot 2); the
    // base leaves the tile as it is.
    virtual void ProjectToWaterTile(const GE3DPoint& point, int32_t& tileX, int32_t& tileY) const
    {
        (void)point;
        (void)tileX;
        (void)tileY;
    }
    // ---- where a unit's sounds are heard ----
    // The volume, pan and pitch a sound of the unit at a base volume takes
    // in the local player's view (slot 16): from the unit's position (a unit
    // inside a container of class flag 42 is heard at its container; a
    // simple unit at its tile, on the ground) through sProjectForLocalView.
    // Without that hook the sound keeps its base volume, the middle and
    // pitch 1. The clamped form (slot 17, for walking and flying sounds)
    // keeps the volume at 0 or above and the pitch at 1.
    virtual void GetViewPlacement(const ZVUnit& unit, float baseVolume, float& volume, float& pan, float& pitch) const;
    virtual void GetViewPlacementClamped(const ZVUnit& unit, float baseVolume, float& volume, float& pan,
                                         float& pitch) const;
    // The screen's listener: a point's volume (times the base), pan and
    // pitch.
    static inline void (*sProjectForLocalView)(const GE3DPoint& point, float baseVolume, float& volume, float& pan,
                                               float& pitch) = nullptr;
    // A node of a unit's model in map coordinates (the media library's);
    // without one, or when the model lacks the node, the unit's position.
    static inline bool (*sModelNodePoint)(const ZVComplexUnit& unit, int32_t node, GE3DPoint& out) = nullptr;

    // ---- values of the record, in the form the game uses them ----
    UWideString mAIScriptName;
    UWideString mName;
    int32_t mCategory = 0;
    // The airport index: 0 for a class that takes no aircraft.
    uint8_t mAirportIndex = 0;
    // The class's counter families (first to third; 0 none: record bytes
    // 449 to 451): the AI families that fight it best, which a computer
    // player raises against an enemy that has the class and which its
    // soldiers weigh a target of the class by. The byte that exempts the
    // class from single weighting in a counter mix (record byte 598).
    std::array<int32_t, 3> mCounterFamilies{};
    uint8_t mSingleWeightExempt = 0;
    // The AI families the class prefers to attack (first to third; 0 none:
    // record bytes 609 to 611).
    std::array<int32_t, 3> mFavouredTargetFamilies{};
    std::vector<int32_t> mCommandItemIds;
    std::vector<ZVUnitClass*> mRelatedClasses; // one reference each
    ZVFlagSet mUnitSetBits;
    ZVFlagSet mClassFlags;
    ZVFlagSet mCategoryFlags;
    std::array<int32_t, 9> mAbilityIds{};
    const ZVBehaviorStateMap* mBehaviourStates = nullptr;
    int32_t mGraphicEffect = -1; // graphic-effect row, -1 none
    int32_t mButton = -1;        // button row, -1 none
    ZVUnitClass* mProjectileClass = nullptr;
    ZVUnitClass* mAuxiliaryClass = nullptr;
    ZVUnitClass* mRemainsClass = nullptr;
    // What a dying unit of the class may leave alive (the spawns on death
    // that some civilisation powers grant), and the byte that bars them.
    ZVUnitClass* mDeathSpawnClass = nullptr;
    uint8_t mNoDeathSpawn = 0;
    // The option byte: bit 0 spawns the ability record's count of units,
    // each drawn for on its own.
    uint8_t mOptions = 0;
    ZVUnitClass* mAlternativeClass = nullptr;
    ZVUnitClass* mPackUnpackClass = nullptr;
    // The class a corpse of this class raised by its own player comes back
    // as (null: this class), and the byte that keeps it this class anyway.
    ZVUnitClass* mRaisedClass = nullptr;
    uint8_t mKeepsClassWhenRaised = 0;
    ZVUnitClass* mCompletedClass = nullptr;
    ZVUnitClass* mFoundationClass = nullptr;
    ZVPhysicsModel* mMovementModel = nullptr;
    std::optional<ZVUCUpgradeEntry> mUpgradeTable;
    ZVUnitBehaviorEntry mBehaviour;
    std::optional<std::array<uint8_t, kzvSpecialAbilitySize>> mSpecialAbility;
    int32_t mCivSpecificDefinition = -1; // entry of the civilisation-specific table, -1 none

    float mCruiseHeight = 0, mMinRange = 0, mDb456 = 0, mRange = 0, mAreaEffect = 0;
    float mDefaultFactorA = 1.0f, mUnitScale = 0, mMaxVelocity = 0, mDb100 = 0, mAcceleration = 0;
    float mAngularAcceleration = 0, mMaxAngularVelocity = 0, mDefaultFactorB = 1.0f;
    float mTurretMaxAngularVelocity = 0, mDefaultFactorC = 1.0f, mEconomyZoneValue = 0;
    // The zones' values of the class (0: none): the range of its radar,
    // the morale level a hero's aura gives and the strength of its
    // detection (a negative or not finite value in the record is 0).
    float mRadarRange = 0, mHeroMorale = 0, mDetectionValue = 0;
    float mWeaponYawOffset = 0, mFiringArc = 0, mLineOfSight = 0, mDb508 = 0;
    uint32_t mDb512 = 0;
    float mDb516 = 0, mOuterRadius = 0, mInnerRadius = 0, mMissileLaunchPitch = 0;
    uint32_t mDb556 = 0;
    float mDb588 = 0, mConversionRate = 0, mDb864 = 0, mDb868 = 0, mDb724 = 0, mFriendlyFireFactor = 0;
    float mDb884 = 0, mHealThresholdRatio = 0, mHealingRange = 0, mHealSearchInterval = 0;
    float mBoardingReach = 0, mWorkingRange = 0, mSubmergeHeight = 0;
    uint32_t mDb780 = 0;
    float mDamageMultiplier = 0, mStartingManaShare = 0, mLifeStealFactor = 0, mFinishingThreshold = 0;
    float mMass = 0, mKnockBackStrength = 0, mRecoilStrength = 0;
    // The speed value the calamities a unit of the class casts give their
    // targets (the slowing curses and the attack-rate curse), and the one a
    // unit of the class takes from the weariness: a factor, record float
    // 464, 1 when the record gives none.
    float mCalamitySpeedValue = 1.0f;
    // The weapon mount (record floats 664, 668, 672; present when byte 676
    // is set).
    std::array<float, 3> mWeaponNode{};
    uint8_t mHasWeaponNode = 0;
    uint32_t mDb880 = 0;
    uint32_t mHasMovementModel = 0;
    int32_t mKind = 0, mId = 0, mCombatReaction = 0, mDamageType = 0, mUnitType = 0, mAmmunitionType = 0;
    int32_t mTypeCode = 0;
    uint32_t mDb564 = 0, mDb568 = 0, mDb572 = 0;
    int32_t mTechNodeId = 0;
    uint32_t mDb844 = 0;
    int32_t mWaterTravelMode = 0, mCarriedCalamityId = 0;
    uint32_t mDb504 = 0;
    std::array<int32_t, 6> mArmour{};
    uint32_t mDb108 = 0;
    int32_t mEpoch = 0, mReloadTimeMs = 0, mAttack = 0, mWorkRate = 0;
    std::array<int32_t, 7> mResourceValues{};
    // What a unit of the class is worth: the price of its technology (0 when
    // it has none), as the computer players weigh armies, towns and targets.
    int32_t mCostValue = 0;
    int32_t mFlightTimeMs = 0, mDb452 = 0, mMaxObjectCarry = 0, mInfluenceWeight = 0, mRottingDurationMs = 0;
    uint32_t mDb436 = 0;
    int32_t mGarrisonCapacity = 0, mRepairRate = 0, mOccupancy = 0, mPopulation = 0, mMaxHitPoints = 0;
    // A tower's attack gain per share of its garrison (a full tower attacks
    // with 1 + this factor); 0: the garrison adds nothing.
    float mGarrisonAttackFactor = 0.0f;
    // Promotion: the factor on maximum hit points a promoted unit gets (1.0:
    // promotion gives nothing and kills are not counted toward it), and
    // whether units of the class are promoted without the owner's
    // technology.
    float mPromotionHitPointFactor = 1.0f;
    uint8_t mPromotable = 0;
    // Set while a player holds civilisation power 68 or 81 over the class.
    uint8_t mPowerFlag = 0;
    int32_t mNameTextId = 0, mTargetScanIntervalMs = 0, mResourceType = 0, mResourceAmount = 0;
    int32_t mCarryAmount = 0, mHealingPoints = 0, mDb488 = 0, mConversionAbility = 0, mMaxMana = 0;
    uint32_t mDb552 = 0;
    int32_t mMissileBoostTimeMs = 0, mTileSize = 0, mDetectionRadius = 0;
    uint32_t mDb824 = 0;
    int32_t mMinerUnitSet = 0;
    uint32_t mDb704 = 0, mDb708 = 0;
    int32_t mScatterRadius = 0, mPopulationCapacity = 0;
    uint32_t mDb612 = 0, mDb616 = 0, mDb620 = 0;
    int32_t mNameSuffixTextId = 0, mTimerDurationMs = 0, mDropsPerBombingRun = 0;
    uint32_t mDb476 = 0, mDb632 = 0;
    int32_t mAmmunition = 0, mMediaUseCount = 0, mMediaReleaseTime = 0;
    uint32_t mDb832 = 0;
    int32_t mGarrisonRoomInUse = 0, mDb856 = 0, mDb860 = 0, mMinConversionTimeMs = 0, mMaxConversionTimeMs = 0;
    int32_t mRandomYawRange = 0;
    uint32_t mDb692 = 0;
    std::array<int32_t, 4> mDb764{}; // the class's area-effect ids
    // A zone its units carry that no area effect makes: 12 capturable (the
    // building may be taken), 13 camouflage; any other value is none.
    int32_t mCarriedZoneType = 0;
    int32_t mAnimalValue = 1000;
    // Conversion: the share of a converter's power the class's units resist
    // (0 to 1; 1 or more: never converted) and whether they are immune.
    float mConversionResistance = 0.0f;
    uint8_t mConversionImmune = 0;
    // Melee: the class hits by touching its target (the contact rule of the
    // attack range decides alone unless it also has ranged attacks and the
    // order asks for one); how many ranged attacks it has; whether a melee
    // attacker must stand within its own height of a target of the class;
    // the height of the class's model (at unit scale 1).
    uint8_t mContactWeapon = 0, mHeightCheck = 0;
    int32_t mRangedAttackCount = 0;
    float mModelHeight = 0.0f;
    // The class a unit of this class turns into when it destroys itself on
    // its owner's order (record int 680); 0: the class does not.
    int32_t mSelfDestructClassId = 0;
    // How the class's units are drawn (record 340 to 348): the selection
    // circle model (0 to 5; 3 and 4 are squares), whether its ground circle
    // is stretched along the model's length, whether a finished unit keeps
    // its circle at its own height instead of the ground's, whether a unit
    // hidden behind trees and separately drawn classes shows its
    // silhouette, whether the class is drawn in the separate pass (the
    // units behind it then show their silhouettes through it), and whether
    // its units are mirrored in the water they stand in or beside.
    int32_t mSelectionCircleIndex = 0;
    uint8_t mElongatedCircle = 0, mKeepCircleHeight = 0, mSilhouette = 0, mSeparatePass = 0, mReflects = 0;
    // Record 349 to 351: a unit of the class appears at once instead of
    // fading in when it comes into view (such classes show no health bar
    // with Alt either); it is drawn turned toward the camera; and, for small
    // ground clutter (family 35) that high quality leaves out, it stays drawn.
    uint8_t mNoFade = 0, mFacesCamera = 0, mKeepAtHighDetail = 0;
    // Whether units of the class may be ordered to attack the ground, and
    // whether they explore in the form they have although they have a
    // counterpart form (mPackUnpackClass) that moves on land only.
    uint8_t mCanAttackGround = 0, mExploresInEitherForm = 0;
    uint8_t mMovementDomain = 0;
    std::array<uint8_t, 17> mTerrainPassable{};
    uint8_t mUsesAmmunition = 0, mShootsHigh = 0, mFollowsTerrainPitch = 0, mFollowsTerrainRoll = 0;
    uint8_t mCanFireBackwards = 0, mDbByte961 = 0, mSecondAttackHold = 0, mSpecialFire = 0, mEnabled = 0;
    uint8_t mDbByte754 = 0, mDbByte420 = 0, mDbByte597 = 0, mFireWhileMoving = 0, mDbByte172 = 0;
    uint8_t mLoopedFlight = 0, mBuildOnElevation = 0, mIsGatherable = 0;
    std::array<uint8_t, 4> mCategoryBytes{};
    // mDbByte593: the class is placed without the level-ground test (a dock
    // stands over a sea bed that slopes off the shore), IgnoresSlope.
    uint8_t mRallyGarrisonByCopy = 0, mDbByte528 = 0, mDbByte576 = 0, mDbByte593 = 0;
    uint8_t mConvertBuildings = 0, mConvertPriests = 1, mDbByte592 = 0, mDbByte594 = 0, mDbByte906 = 0;
    uint8_t mCanBoardCategory1Buildings = 0, mCanBoardType15Containers = 0, mDbByte596 = 0, mDbByte888 = 0;
    uint8_t mDbByte960 = 0, mIsWood = 0, mIsFightingUnit = 0, mInUnitSet108 = 0, mIsProjectileKind = 0;
    uint8_t mHasPowerAbility = 0, mIsPriestKind = 0, mIsTransportKind = 0, mDbByte758 = 0, mDbByte608 = 0;
    uint8_t mIsFreeMoving = 0, mDbByte752 = 0, mDbByte747 = 0, mInUnitSet456 = 0, mMediaAcquired = 0;
    // Movement values the ground models read (defaults until the class table
    // supplies them): how much a slope slows the unit (1: not at all), the
    // radius within which an intermediate waypoint counts as reached, the
    // facing offset of the body, driving in reverse, steering around
    // friends in collisions, whether trampling can hit the unit, and
    // whether it survives being thrown into water.
    float mSlopeSensitivity = 1.0f, mWaypointRadius = 0.5f, mFacingOffset = 0.0f;
    uint8_t mMovesInReverse = 0, mCollisionSteering = 0, mTrampleTarget = 0, mAmphibious = 0;
    // Ships: how deep the hull bobs (map units) and how far it rocks
    // (radians).
    float mBobbingDepth = 0.0f, mRockingAngle = 0.0f;
    // Swimming and flying animals: how far the body banks into a turn at
    // the full turn rate (radians).
    float mMaxBankAngle = 0.0f;
    // Helicopters: how fast the body tilts toward its attitude (radians a
    // second; a tenth of it levels and settles a hovering helicopter).
    float mBodyTiltRate = 1.0f;

protected:
    ~ZVUnitClass() override;
    // Makes the shot of a class at the launch transformation for the firing
    // unit and sends it at the target (or the ground at the aim).
    ZVComplexUnit* LaunchShot(ZVComplexUnit& unit, ZVUnitClass& shotClass, const class GETransformation& where,
                              ZVComplexUnit* target, const GE3DPoint& aim, int32_t calamityId);
};

// What a player means to load before it needs it: classes (their media),
// the tech-tree nodes whose buttons it shows and the calamity items whose
// media it takes. Ordered sets, so walking them is the same everywhere.
struct ZVClassPreloadSet {
    std::set<int32_t> mClassIds;
    std::set<int32_t> mButtonNodes;
    std::set<int32_t> mCalamityNodes;
};

// The terrain rules a path request carries: a word and seventeen flags.
struct ZVPathTerrainRules {
    uint32_t mWord = 0;
    std::array<uint8_t, 17> mFlags{};
};

// Orders units nearest first from a held unit (squared tile distance).
struct ZVCloserToUnit {
    const ZVUnit* mFrom;
    bool operator()(const ZVUnit* a, const ZVUnit* b) const;
};

// Enters a full unit into the map's unit region table and unit grid for the
// footprint of `side` tiles from tile (x, y), leaving where it stood in them
// before; and takes it out of both again (nothing when it is in neither, or
// when the map it was entered on is no longer the units' map).
void ZVEnterUnitRegions(ZVComplexUnit& root, class ZVMap& map, int32_t x, int32_t y, int32_t side);
void ZVLeaveUnitRegions(ZVComplexUnit& root);

// Kind sets used by the class and its loader.
bool ZVIsProjectileKind(int32_t kind);
bool ZVIsTransportKind(int32_t kind);
bool ZVIsPriestKind(int32_t kind);
