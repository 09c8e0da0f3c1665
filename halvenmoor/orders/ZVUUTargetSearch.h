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

// What the search asks of the rest of the game. The defaults: the live
// units in id order (nearest first for melee), hostility between different
// owners, every unit visible, no obstruction, a reachable firing position,
// enemy influence from the world's table (present without one), the family
// table's to-hit factor.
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

// The best target from the unit's own tile, or null.
ZVComplexUnit* ZVUUFindAutoTarget(ZVComplexUnit& unit);
// The square search around a tile with the range scaled.
ZVComplexUnit* ZVUUFindAutoTargetInArea(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float rangeFactor);
// Whether the candidate is attacking the unit (its current goal is an
// attack on it).
bool ZVUUIsAttackingUnit(const ZVComplexUnit& unit, const ZVComplexUnit& candidate);
// The target of an attack-unit goal, installed by the attack goals.
using ZVAttackTargetOf = ZVComplexUnit* (*)(const class ZVUnitGoal* goal);
void ZVSetAttackTargetOf(ZVAttackTargetOf reader);
// Whether a unit is melee: its class's range is at most one tile.
bool ZVUUIsMeleeUnit(const ZVComplexUnit& unit);
