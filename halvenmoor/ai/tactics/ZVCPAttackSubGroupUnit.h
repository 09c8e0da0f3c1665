#pragma once
// The computer player's tactical record of one unit of an attack sub-group:
// the unit, its current target, an optional partner among the other
// members, an objective, four personality traits and its current action.
//
// References: a member holds one reference on its unit, its target, its
// partner and its sub-group, each taken only on an installed pointer. A
// loaded member keeps the saved ids in plain u32 members until
// RepairPointers turns them into references, so a member discarded before
// the repair releases nothing it does not hold.

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"

class ZVArchive;
class ZVComplexUnit;
class ZVUnitClass;
class GE3DPoint;
class ZVCPAttackSubGroup;
class ESChecksum;
class ZVAIArea;
class ZVAIHill;
struct ZVCPASTargetUnit;
struct ZVPathTerrainRules;

// A kind of enemy a member treats specially: by family when one is given,
// else by armour type when one is given, else by class id.
class ZVCPAttackSubGroupUnitPrejudice {
public:
    ZVCPAttackSubGroupUnitPrejudice() = default;
    ZVCPAttackSubGroupUnitPrejudice(int32_t classID, int32_t family, int32_t armourType)
        : mClassID(classID), mFamily(family), mArmourType(armourType) {}
    ZVCPAttackSubGroupUnitPrejudice(const ZVCPAttackSubGroupUnitPrejudice&) = default;
    ZVCPAttackSubGroupUnitPrejudice& operator=(const ZVCPAttackSubGroupUnitPrejudice&) = default;
    virtual ~ZVCPAttackSubGroupUnitPrejudice() = default;

    bool Matches(const ZVUnitClass& c) const;
    bool operator==(const ZVCPAttackSubGroupUnitPrejudice& o) const
    {
        return mClassID == o.mClassID && mFamily == o.mFamily && mArmourType == o.mArmourType;
    }

    int32_t mClassID = 0;
    int32_t mFamily = 0;
    int32_t mArmourType = 0;
};

// Orders by squared distance to a tile, strict (equal distances compare
// false both ways): tiles, and regions by their reference tile.
struct ZVCPByDistanceToTile {
    U2DPoint<long> mTile;
    bool operator()(const U2DPoint<long>& a, const U2DPoint<long>& b) const;
};
struct ZVCPByRegionDistanceToTile {
    U2DPoint<long> mTile;
    bool operator()(const ZVAIArea* a, const ZVAIArea* b) const;
};
struct ZVCPByRegionDistanceToTileInPlace {
    U2DPoint<long> mTile;
    bool operator()(const ZVAIArea& a, const ZVAIArea& b) const;
};
// A region's reference tile: its tile nearest the centre of its bounds.
U2DPoint<long> ZVCPRegionReferenceTile(const ZVAIArea& region);

// Behaviour kinds of members (0 the base; 1 to 16 the per-type behaviours).
inline constexpr uint32_t kzvcpMaxBehaviourKind = 16;
// The mode a unit holds while it is in no sub-group.
inline constexpr int32_t kzvcpNoSubGroupMode = 300000;
// Caps of a member's saved lists.
inline constexpr uint32_t kzvcpMaxPrejudices = 4096;

class ZVCPAttackSubGroupUnit : public UReferenceCounter {
public:
    // A member for a unit of the sub-group (traits drawn) and, with no unit,
    // an empty one that a load fills.
    ZVCPAttackSubGroupUnit(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    ZVCPAttackSubGroupUnit(const ZVCPAttackSubGroupUnit&) = delete;
    ZVCPAttackSubGroupUnit& operator=(const ZVCPAttackSubGroupUnit&) = delete;
    virtual ~ZVCPAttackSubGroupUnit();

    // ---- traits ----
    // Draws the four traits from the lock-step generator (six draws for a
    // class without attack, nine for a close-combat class, seven else).
    virtual void RandomizeTraits();
    // The value the sub-group orders its members by.
    static int32_t ComputeValue(const ZVComplexUnit& unit);

    // ---- prejudices ----
    // Whether any prejudice (from the last) matches the target's class.
    virtual bool HasPrejudiceAgainst(const ZVComplexUnit& target) const;

    // ---- references ----
    void ClearTarget();
    void SetTarget(ZVComplexUnit* target);
    void SetPartner(ZVCPAttackSubGroupUnit* partner);
    void SetSubGroup(ZVCPAttackSubGroup* subGroup);
    void ReleaseSubGroup();
    // Drops the unit's reference (the member then has no unit).
    void ReleaseUnit();
    // Takes another unit in place of its own.
    void ReplaceUnit(ZVComplexUnit* unit);

    virtual void OnAttached() {}
    // ---- decisions ----
    // One step of the member's action machine; the next step a second on.
    virtual void Think(uint32_t now);
    // The member's condition codes (false for one it does not know).
    virtual bool TestCondition(int32_t code, uint32_t now);
    // Stores the action, then runs its entry step.
    virtual void SetAction(uint32_t code, uint32_t now);
    // The unit's engage and super-siege modes: with decide clear the mode
    // becomes value (no draw). Deciding, the class's answer is asked again
    // (a power granted or lost since the member joined counts as it would
    // in a game loaded now); the mode is wanted only in the attack state
    // with primary targets and a unit that has it: engage when nothing is
    // attackable, else by a draw weighed by the ranged share of the
    // targets and the member's courage; super siege against a target
    // beyond the unit's range without the power's factor, by a draw. The
    // unit's mode changes only when it differs.
    void UpdateEngageMode(bool decide, bool value);
    void UpdateSuperSiege(bool decide, bool value);
    // The primary targets (from the last) the member can attack; with
    // stopAtFirst at most one.
    int32_t CountAttackableTargets(bool stopAtFirst, bool whenAssigning, bool counterpartOnly) const;
    // No target, a dead one, or one inside another unit.
    virtual bool IsTargetFinished() const;
    // The record of the target to attack (null when none passes), ranked
    // by ScoreTarget over the primary then the secondary targets (the
    // other way round for casters); a current target within 28 of the best
    // stays. The best is checked for range, line of fire and reach; what
    // fails is remembered by the unit, a sub-sector found unreachable is
    // not searched again in the call. tile: where to shoot from ((0, 0):
    // anywhere). With stopEarly one record a list is rated. convert goes
    // to ScoreTarget (the base leaves it).
    virtual const ZVCPASTargetUnit* ChooseTarget(bool stopEarly, U2DPoint<long>& tile, bool& convert);
    // A living enemy on the map that the unit's attack goal still names.
    virtual bool IsTargetWorthKeeping() const;
    // The entry steps and tests the behaviours refine. The base attacks
    // the target ChooseTarget gives (nothing new while its attack goal
    // still names it) and knows no partner distance, contagion, deployment
    // or objective.
    virtual void AttackBestTarget(uint32_t now);
    // Nothing while the unit moves. Fleeing contagion: into the shelter of
    // an own immunity building within 16 tiles, else away from the nearest
    // enemy that carries a contagion for it. Else, farther than 20 tiles
    // from the sub-group's centre, 3 to 8 tiles toward it; then a step
    // aside and, still idle, a flee from the nearest enemy. Every point
    // lies in the unit's own path-area group.
    virtual void Retreat(uint32_t now);
    virtual void RetreatFromAttackers(uint32_t now) { Retreat(now); }
    // A move to the unit's tile (with usePathEnd, to where its path
    // ends); an unordered move unless flag is set. Nothing for a carried
    // unit.
    virtual void MoveToUnit(ZVComplexUnit* unit, bool flag, bool usePathEnd);
    // Whether a paired member strayed from its partner: beyond 1.5 times
    // the pairing range without targets; with targets beyond 1.5 times
    // its square, or past the range with an enemy near the partner.
    virtual bool IsTooFarFromPartner() const;
    // Whether the partner lies farther than the squared distance from the
    // unit (from where its path ends, when it has one).
    bool IsFartherFromPartnerThan(float squared) const;
    // Keeps a living partner of the same sub-group (true); else, outside
    // the front line and with the player's pairing ability, pairs with the
    // first other member (from the last) without a partner that
    // CanPairWith accepts.
    bool FindPartner();
    // FindPartner when the player may pair at all.
    void TryFindPartner();
    // Whether this member may pair with the other: the classes the pairing
    // power names with a member whose unit carries the capturing zone
    // (none until the powers and zones grant them).
    virtual bool CanPairWith(const ZVCPAttackSubGroupUnit&) const { return false; }
    // The square of the pairing range (none until a power grants one).
    virtual float GetPairingRangeSquared() const { return 0.0f; }
    // Heads for the spread target (FindSpreadTarget(true)), which becomes
    // the target.
    virtual void ApproachSpreadTarget(uint32_t now);
    // The entry step of the move to the objective: toward the region the
    // objective names.
    virtual void MoveToObjective(uint32_t now);
    // Sets the objective to the member's unit (when it and this unit are on
    // the map) or else to the area, then moves there when it lies on the
    // unit's continent; true when the move was taken.
    bool MoveToObjective(ZVCPAttackSubGroupUnit* member, const ZVAIArea* area);
    // The region the objective names (a hill by its id), null when none.
    const ZVAIArea* GetObjectiveRegion() const;
    // For a land unit with reach, every 20 s: a hurt unit under attack off
    // the hills draws one of the hills within 10 tiles that its path-area
    // group reaches, which becomes the objective.
    const ZVAIHill* PickObjectiveHill(uint32_t now);
    // Switches the unit into its other form when wanted differs from its
    // deployed state and the owner may switch; a ship becomes the fleet's
    // flagship instead.
    virtual void SetDeployed(bool wanted);
    // In the deployed form (the class's deployed form or a set pack-state
    // flag) and of no class of the set that never counts as deployed.
    bool IsInDeployedState() const;
    // An enemy of the primary targets (from the last) to give a contagion
    // the unit carries, or, for a payload carrier, any; with best the
    // highest rated (neighbours, nearness and a draw), else the first
    // without drawing. None stands shielded against the unit's owner.
    virtual ZVComplexUnit* FindSpreadTarget(bool best);
    // Whether a unit with another form (not a ship) should switch now: no
    // target it can reach but one its other form could, or a target in
    // range while the sub-group is outnumbered or the unit hurt, and few
    // members already flagged; an anti-air form only against aircraft.
    virtual bool ShouldDeploy();
    virtual bool ShouldUndeploy();
    virtual bool PickObjectiveRegion(uint32_t now) { return PickObjectiveHill(now) != nullptr; }
    // False only while the unit's current goal, with more than two
    // waypoints to go, ends inside the objective's region.
    virtual bool IsMoveOutsideObjectiveArea();
    // Whether an enemy within the squared distance carries a contagion
    // that can take the unit (none when no primary target is afflicted or
    // the unit's tile is shielded against that enemy).
    virtual bool IsContagionThreatNear(float squared);
    // A unit that walks on land and may swim, on land: a move onto a tile
    // of the adjacent water continents, the farthest first, each tried on
    // the shuffled square of 9 tiles around its reference tile; true once
    // one had such a tile.
    bool MoveIntoAdjacentWater();
    // The hill at the unit's tile (null when none).
    static ZVAIHill* GetHillAtUnit(const ZVComplexUnit& unit);
    virtual bool IsEnergyUnitUnderAttack() { return false; }
    // Whether the member can attack the target (the base: its class has an
    // attack and the target is alive and placed).
    virtual bool CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const;

    // ---- target scoring ----
    // How much the member wants the record's unit: 0 when it is no target
    // for it, else a signed desirability. With useKindScore the behaviour's
    // own rating (the base rates alike).
    virtual float ScoreTarget(const ZVCPASTargetUnit& record, bool useKindScore);
    virtual float ScoreTargetForKind(const ZVCPASTargetUnit& record) { return ScoreTarget(record, false); }
    // The threat figure of the unit-targeting table's row for the member's
    // range class (zeros without the table's three rows).
    virtual int32_t ThreatScore(const ZVCPASTargetUnit& record) const;
    // 0 when the member's class counters the target's, 1 when the target's
    // counters the member's, else 0.5.
    virtual float GetMatchupFactor(const ZVCPASTargetUnit& record) const;
    // The share of hit points the target has lost.
    virtual float GetTargetDamageFactor(const ZVCPASTargetUnit& record) const;
    // The target class's military value over the member's (0 unless both
    // are positive).
    virtual float GetTargetValueRatio(const ZVCPASTargetUnit& record) const;
    virtual float GetTargetWeight() const { return 1.0f; }
    // The family matrix at the target's armour and the member's
    // ammunition; 0 for an untargetable class.
    float GetToHitAgainst(const ZVComplexUnit& target) const;

    // Whether the unit is down to the share of its hit points and under
    // attack: it has a last attacker, or a primary target of the sub-group
    // is out to attack it.
    virtual bool IsWoundedUnderAttack(float threshold) const;

protected:
    // The retreat's steps; true when a move was handed over (FleeFrom:
    // when a point was found).
    bool GiveRetreatMove(const GE3DPoint& to);
    bool FleeFrom(const GE3DPoint& from);
    bool RetreatToShelter();
    bool FleeInfectedEnemies();
    // One or two tiles aside to a free tile of the unit's group.
    virtual void StepAside();
    bool IsTileTaken(long x, long y) const;

public:

    // ---- saved state ----
    // The record (location, unit, target, attack timer, value, flags,
    // behaviour kind, traits, partner, action, search state, objective),
    // then from save minor 2.50 on the think time, choose result, next
    // region pick, pairing state and the prejudices. Reading keeps the ids
    // in the loaded-id members; a behaviour kind unlike this member's or a
    // trait outside 0..1 fails the read.
    void Visit(ZVArchive& a, uint32_t major, uint32_t minor);
    // The fields a member's kind adds to the record (from save minor 2.51
    // on; the base adds none).
    virtual void VisitKindRecord(ZVArchive&) {}
    // The kind's fields at the record's version: a kind whose fields came
    // after the kind record itself gates them here (the kind record by
    // default).
    virtual void VisitKindRecordAt(ZVArchive& a, uint32_t, uint32_t) { VisitKindRecord(a); }
    // Installs the loaded ids: units that are complex units, the partner as
    // the sub-group's member that holds the partner's unit (none when no
    // member does). Always 0.
    long RepairPointers();
    // The two steps of the repair: the unit and target (and the locations),
    // then the partner, once every member of the sub-group has its unit.
    void RepairUnits();
    void RepairPartner();
    void GetChecksum(ESChecksum& checksum);

    // The ids the record writes: the installed object's, or the loaded one
    // while not repaired.
    uint32_t GetUnitID() const;
    uint32_t GetTargetID() const;
    uint32_t GetPartnerUnitID() const;

    ZVComplexUnit* GetUnit() const { return mUnit; }
    ZVComplexUnit* GetTarget() const { return mTarget; }
    // A target gone from the game is let go of (its attack timer stays), as a
    // loaded game, which cannot find it, has none; true when one went.
    bool LetGoIfTargetOutOfGame();
    ZVCPAttackSubGroupUnit* GetPartner() const { return mPartner; }
    ZVCPAttackSubGroup* GetSubGroup() const { return mSubGroup; }
    // Held, or its unit has no hit points left (or none).
    bool IsDisabled() const;

    std::map<uint32_t, uint32_t> mOrderedMap;
    std::vector<ZVCPAttackSubGroupUnitPrejudice> mPrejudices;
    ZVCPILocation mLocation;
    ZVCPILocation mObjective;
    uint32_t mBehaviourKind = 0;
    uint32_t mAction = 0;
    uint32_t mPairingState = 0;
    uint32_t mSearchState = 0;
    float mCourage = 0.5f;
    float mIndependence = 0.5f;
    float mCloseCombat = 0.5f;
    float mSteadiness = 0.5f;
    uint32_t mNextThinkTime = 0;
    int32_t mChooseResult = 0;
    uint32_t mAttackTimer = 0;
    uint32_t mNextRegionPick = 0;
    int32_t mValue = 0;
    uint8_t mFrontLine = 0;
    uint8_t mSpareFlag = 0;
    uint8_t mHold = 0;
    uint8_t mSupportsEngage = 0;
    uint8_t mSupportsSuperSiege = 0;

protected:
    // Asks the unit's class again what modes the unit has (none without a
    // unit or class).
    void ReadClassModes();
    // Whether the candidate the choice settled on can be attacked from
    // here or from a reachable tile (set in tile when the unit must go
    // there to shoot).
    bool CheckCandidate(ZVComplexUnit& target, std::set<uint16_t>& unreachable, uint16_t ownSubSector,
                        float rangeSquared, float minimumSquared, bool closeCombat,
                        bool needsLineOfFire, const ZVPathTerrainRules& rules, U2DPoint<long>& tile);

private:
    ZVComplexUnit* mUnit = nullptr;
    ZVComplexUnit* mTarget = nullptr;
    ZVCPAttackSubGroupUnit* mPartner = nullptr;
    ZVCPAttackSubGroup* mSubGroup = nullptr;
    // The saved ids while the member is not repaired (kzvcpNoID: none).
    uint32_t mLoadedUnitID = 0xFFFFFFFFu;
    uint32_t mLoadedTargetID = 0xFFFFFFFFu;
    uint32_t mLoadedPartnerID = 0xFFFFFFFFu;
};
