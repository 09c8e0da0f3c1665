#pragma once
// The automatic target search: the best enemy for an armed unit to attack.
// Candidates are filtered, scored by the targeting weights of the unit's
// mode (0 melee, 1 ranged within sight, 2 ranged beyond sight) and kept
// when they beat the best so far; ties keep the candidate met first. The
// search reads only simulation state and draws no random numbers.
//
// The weights come from the unit-targeting table (exactly three rows); an
// empty or short table gives no weights and no target. The to-hit factor is
// the family table's value at (candidate armour, attacker weapon), 0
// outside it.

#include <array>
#include <cstdint>
#include <vector>

class RTSPlayer;
class ZVComplexUnit;
class ZVUUTargetSearch;

struct ZVTargetingWeights {
    int32_t mAttackedByTargetBonus = 0;
    int32_t mUnusedWeight = 0;
    int32_t mInRangeBonus = 0;
    int32_t mSlowerTargetBonus = 0;
    int32_t mWeakerTargetBonus = 0;
    int32_t mPreferredTargetClass = 0;
    int32_t mToHitWeight = 0;
    int32_t mProximityWeight = 0;
    int32_t mImmobileTargetBonus = 0;
    int32_t mGoodEnoughScore = 0;
};

// The three entries, or none (false).
bool ZVGetTargetingWeights(std::array<ZVTargetingWeights, 3>& out);

// The tiles a search covers, a rectangle with its edges included.
struct ZVTargetArea {
    int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// What the search asks of the rest of the game. The defaults: the world's
// unit grid while the units stand on a map (ZVUUEnumerateRegionCells), else
// the live units in id order (nearest first for melee), hostility between different
// owners, every unit visible, the line of fire of the attack geometry
// (walls and high ground; free for a class that skips the test), the
// firing-position search, enemy influence from the world's table (present
// without one), the family table's to-hit factor.
struct ZVTargetSearchServices {
    // Offers every unit whose tile lies in the rectangle to the search
    // (Consider), stopping once the search is done.
    void (*mEnumerateCandidates)(ZVUUTargetSearch& search, const ZVTargetArea& rect, bool byDistance) = nullptr;
    int32_t (*mEnemyInfluence)(uint32_t playerNumber, const ZVTargetArea& rect) = nullptr;
    bool (*mIsHostile)(const RTSPlayer* of, const RTSPlayer* towards) = nullptr;
    bool (*mIsVisible)(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate) = nullptr;
    bool (*mLineOfFireClear)(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate) = nullptr;
    bool (*mCanReachFiringPosition)(ZVComplexUnit& attacker, const ZVComplexUnit& target) = nullptr;
    float (*mToHitFactor)(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate) = nullptr;
    // The attackers aiming at a unit now.
    uint32_t (*mAttackerCount)(const ZVComplexUnit& target) = nullptr;
    // The three weight entries (the unit-targeting table); false: none.
    bool (*mGetWeights)(std::array<ZVTargetingWeights, 3>& out) = nullptr;
};
ZVTargetSearchServices& ZVGetTargetSearchServices();
void ZVResetTargetSearchServices();

// The state of one search.
class ZVUUTargetSearch {
public:
    ZVUUTargetSearch(ZVComplexUnit& attacker, float originX, float originY, float rangeFactor,
                     const std::array<ZVTargetingWeights, 3>& weights);

    void Consider(ZVComplexUnit* candidate);
    bool IsDone() const { return mDone; }
    ZVComplexUnit* GetBest() const { return mBest; }
    int32_t GetBestScore() const { return mBestScore; }
    int32_t GetMode() const { return mMode; }
    ZVComplexUnit& GetAttacker() const { return mAttacker; }
    float GetReach() const { return mReach; }
    float GetOriginX() const { return mOriginX; }
    float GetOriginY() const { return mOriginY; }

private:
    std::vector<const ZVComplexUnit*> mSeen;
    float mOriginX = 0, mOriginY = 0;
    ZVComplexUnit* mBest = nullptr;
    ZVComplexUnit& mAttacker;
    const std::array<ZVTargetingWeights, 3>& mWeights;
    float mSight = 0, mSpeed = 0, mRange = 0, mScaledRange = 0, mScaledRangeSq = 0, mMinRangeSq = 0;
    float mReach = 0, mReachSq = 0;
    int32_t mMode = 0;
    int32_t mAttackRounded = 0;
    int32_t mOriginTileX = 0, mOriginTileY = 0;
    int32_t mBestScore = -100000;
    bool mImmobile = false;
    bool mDone = false;
};

// The best target from the unit's own tile, or null: the list search for a
// weapon of type 60, the square search for every other.
ZVComplexUnit* ZVUUFindAutoTarget(ZVComplexUnit& unit);
// The square search around a tile with the range scaled. A unit with no
// attack (class 1385 aside) finds nothing; so does one with no enemy
// influence over the square, unless its weapon is of type 60 or it is told
// to attack its own side.
ZVComplexUnit* ZVUUFindAutoTargetInArea(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float rangeFactor);
// One search over the rectangle's candidates, handed over by the installed
// enumeration (nearest first for melee units, which search from their own
// position; others from the tile, or from their carrier's while carried).
ZVComplexUnit* ZVUUSearchTargetsInRegions(ZVComplexUnit& unit, const ZVTargetArea& rect, int32_t tileX,
                                          int32_t tileY, float rangeFactor);
// The list search: the world's unit list (kept in tile-x order) is walked
// from the attacker's entry one entry forward, one back, and so on; a
// direction ends at the list's end or once the entry's column lies more
// than reach + 4 tiles away. A preferred class is taken at once; a score
// above the best needs a reachable firing position; a good-enough score
// ends the walk. Null when the attacker has no attack.
ZVComplexUnit* ZVUUFindAutoTargetInUnitList(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float rangeFactor);
// Whether the unit can get into a firing position on the target: false for
// a target off the map; true at once for a unit that cannot move (speed 0,
// or moving neither on land nor on water) or that already stands within
// reach (range squared, at least 2); false while either sits inside
// another unit; otherwise a bounded search (at most 35 steps, in the box of
// the two tiles widened by twice the reach or the sight) for the first tile
// within reach, whose tile goes to out. With no map to search, true.
bool ZVUUCanReachFiringPosition(ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t& outX, int32_t& outY);
// Whether the unit's special attack (conversion) may be used on the
// candidate: never on no candidate, never by a class without one (neither a
// priest nor a conversion rate), else the class's own test.
bool ZVUUCanUseSpecialAttack(const ZVComplexUnit& unit, const ZVComplexUnit* candidate);
// Candidate enumerations over the world's unit grid, for
// ZVTargetSearchServices::mEnumerateCandidates: the cells within one cell
// of the origin's cell first, then the others, each group shuffled with the
// simulation's step count; by distance, the near cells' units nearest the
// attacker first. A unit is offered when its tile lies in the rectangle, it
// is not the attacker, it has a hit point and it is hostile (or the attacker
// is told to attack its own side).
void ZVUUEnumerateRegionCells(ZVUUTargetSearch& search, const ZVTargetArea& rect, bool byDistance);
// Whether the candidate is attacking the unit (its current goal is an
// attack on it).
bool ZVUUIsAttackingUnit(const ZVComplexUnit& unit, const ZVComplexUnit& candidate);
// The target of an attack-unit goal, installed by the attack goals.
using ZVAttackTargetOf = ZVComplexUnit* (*)(const class ZVUnitGoal* goal);
void ZVSetAttackTargetOf(ZVAttackTargetOf reader);
// Whether a unit is melee: its class's range is at most one tile.
bool ZVUUIsMeleeUnit(const ZVComplexUnit& unit);
