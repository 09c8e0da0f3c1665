#include "halvenmoor/orders/ZVUUTargetSearch.h"

#include "halvenmoor/orders/ZVUUInfluence.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/shell/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

int32_t Round(float v) { return int32_t(std::floor(v + 0.5f)); }

float SquaredDistance2(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

ZVAttackTargetOf gAttackTargetOf = nullptr;

bool DefaultHostile(const RTSPlayer* of, const RTSPlayer* towards) { return of != towards; }
bool Always(const ZVComplexUnit&, const ZVComplexUnit&) { return true; }
bool Reachable(ZVComplexUnit&, const ZVComplexUnit&) { return true; }
int32_t WorldInfluence(uint32_t player, const ZVTargetArea& rect) { return ZVUUCountEnemyInfluenceInArea(player, rect); }
uint32_t NoAttackers(const ZVComplexUnit&) { return 0; }

float FamilyToHit(const ZVComplexUnit& attacker, const ZVComplexUnit& candidate)
{
    const ZVUnitClass* a = attacker.GetClass();
    const ZVUnitClass* c = candidate.GetClass();
    if (a == nullptr || c == nullptr || c->mUnitType < 0 || a->mAmmunitionType < 0) return 0.0f;
    if (size_t(c->mUnitType) >= ZVFamilyTable::GetRowCount()) return 0.0f;
    return ZVFamilyTable::Get(size_t(c->mUnitType), size_t(a->mAmmunitionType));
}

// The live units whose tile lies in the rectangle, in id order, or nearest
// to the attacker first (ties by id).
void EnumerateLiveUnits(ZVUUTargetSearch& search, const ZVTargetArea& rect, bool byDistance)
{
    std::vector<ZVComplexUnit*> units;
    for (ZVComplexUnit* u : ZVComplexUnit::GetLiveUnits()) {
        if (u == &search.GetAttacker() || !u->GetIsValid() || u->mHitPoints < 1) continue;
        if (u->GetTileX() < rect.mLeft || u->GetTileX() > rect.mRight || u->GetTileY() < rect.mTop ||
            u->GetTileY() > rect.mBottom)
            continue;
        units.push_back(u);
    }
    ZVStableMergeSort(units, [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    if (byDistance) {
        float ax = 0, ay = 0;
        search.GetAttacker().GetPosition2D(ax, ay);
        ZVStableMergeSort(units, [ax, ay](const ZVComplexUnit* a, const ZVComplexUnit* b) {
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            a->GetPosition2D(x1, y1);
            b->GetPosition2D(x2, y2);
            return SquaredDistance2(ax, ay, x1, y1) < SquaredDistance2(ax, ay, x2, y2);
        });
    }
    for (ZVComplexUnit* u : units) {
        if (search.IsDone()) return;
        search.Consider(u);
    }
}

ZVTargetSearchServices MakeDefaults()
{
    ZVTargetSearchServices s;
    s.mEnumerateCandidates = &EnumerateLiveUnits;
    s.mEnemyInfluence = &WorldInfluence;
    s.mIsHostile = &DefaultHostile;
    s.mIsVisible = &Always;
    s.mLineOfFireClear = &Always;
    s.mCanReachFiringPosition = &Reachable;
    s.mToHitFactor = &FamilyToHit;
    s.mAttackerCount = &NoAttackers;
    s.mGetWeights = &ZVGetTargetingWeights;
    return s;
}

ZVTargetSearchServices gServices = MakeDefaults();

uint32_t PlayerNumber(const ZVComplexUnit& u) { return u.GetOwner() != nullptr ? u.GetOwner()->GetPlayerNumber() : 0; }

int32_t FootprintSize(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mTileSize : 1; }

} // namespace

ZVTargetSearchServices& ZVGetTargetSearchServices() { return gServices; }
void ZVResetTargetSearchServices() { gServices = MakeDefaults(); }

void ZVSetAttackTargetOf(ZVAttackTargetOf reader) { gAttackTargetOf = reader; }

bool ZVGetTargetingWeights(std::array<ZVTargetingWeights, 3>& out)
{
    if (ZVAIUnitTargetingTable::GetRowCount() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        std::array<int32_t, 10> v{};
        if (!ZVAIUnitTargetingTable::GetRow(i, v)) return false;
        out[i] = ZVTargetingWeights{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
    }
    return true;
}

bool ZVUUIsMeleeUnit(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mRange <= 1.0f; }

bool ZVUUIsAttackingUnit(const ZVComplexUnit& unit, const ZVComplexUnit& candidate)
{
    const ZVUnitGoal* goal = candidate.GetCurrentGoal();
    if (goal == nullptr || goal->GetType() != kzvGoalAttackUnit || gAttackTargetOf == nullptr) return false;
    return gAttackTargetOf(goal) == &unit;
}

ZVUUTargetSearch::ZVUUTargetSearch(ZVComplexUnit& attacker, float originX, float originY, float rangeFactor,
                                   const std::array<ZVTargetingWeights, 3>& weights)
    : mOriginX(originX), mOriginY(originY), mAttacker(attacker), mWeights(weights)
{
    mSight = attacker.GetLineOfSight();
    mSpeed = attacker.GetMaxVelocity();
    mRange = attacker.GetRange();
    mScaledRange = mRange * rangeFactor;
    mScaledRangeSq = mScaledRange * mScaledRange;
    const float minimum = attacker.GetClass() != nullptr ? attacker.GetClass()->mMinRange : 0.0f;
    mMinRangeSq = minimum * minimum;
    mReach = std::max(mScaledRange, mSight);
    mReachSq = mReach * mReach;
    mMode = ZVUUIsMeleeUnit(attacker) ? 0 : (mRange <= mSight ? 1 : 2);
    mAttackRounded = Round(attacker.GetAttack());
    mOriginTileX = int32_t(originX);
    mOriginTileY = int32_t(originY);
    mImmobile = mSpeed == 0.0f;
}

void ZVUUTargetSearch::Consider(ZVComplexUnit* candidate)
{
    if (candidate == nullptr || candidate == &mAttacker || mDone) return;
    const ZVUnitClass* cc = candidate->GetClass();
    const ZVUnitClass* ac = mAttacker.GetClass();
    if (cc == nullptr || ac == nullptr) return;
    // Only enemies are offered.
    if (gServices.mIsHostile != nullptr && !gServices.mIsHostile(mAttacker.GetOwner(), candidate->GetOwner())) return;
    // 1. Units standing in several cells count once.
    if (FootprintSize(*candidate) > 1) {
        if (std::find(mSeen.begin(), mSeen.end(), candidate) != mSeen.end()) return;
        mSeen.push_back(candidate);
    }
    // 2. Within reach of the attacker (or of the origin).
    float fromX = mOriginX, fromY = mOriginY;
    if (mOriginTileX == mAttacker.GetTileX() && mOriginTileY == mAttacker.GetTileY())
        mAttacker.GetPosition2D(fromX, fromY);
    float cx = 0, cy = 0;
    candidate->GetPosition2D(cx, cy);
    const float d2 = SquaredDistance2(fromX, fromY, cx, cy);
    if (d2 > mReachSq) return;
    // 3. Nature only when it attacks us.
    if (PlayerNumber(*candidate) == 0 && !ZVUUIsAttackingUnit(mAttacker, *candidate)) return;
    // 4. Walls are no automatic targets.
    if (cc->mClassFlags.Test(26)) return;
    // 7. Visible to the attacker's player.
    if (gServices.mIsVisible != nullptr && !gServices.mIsVisible(mAttacker, *candidate)) return;
    // 10. Carried or garrisoned units are out of reach.
    if (candidate->mHolder.Get() != nullptr) return;
    // 12. Found unreachable a moment ago.
    if (!mAttacker.mUnreachableTargets.empty() && mAttacker.IsRememberedUnreachable(*candidate, false)) return;
    // 13. Range limits and the to-hit factor.
    const float factor = gServices.mToHitFactor != nullptr ? gServices.mToHitFactor(mAttacker, *candidate) : 0.0f;
    if (mImmobile && mMode == 1 && d2 >= mScaledRangeSq) return;
    if (d2 < mMinRangeSq) return;
    if (factor <= 0.0f) return;
    // 14. The line of fire.
    if (gServices.mLineOfFireClear != nullptr && !gServices.mLineOfFireClear(mAttacker, *candidate)) return;

    const ZVTargetingWeights& w = mWeights[size_t(mMode)];
    const float speed = candidate->GetMaxVelocity();
    bool preferred = false;
    int32_t score = 0;
    if (cc->mId == w.mPreferredTargetClass) {
        preferred = true;
    } else {
        if (ZVUUIsAttackingUnit(mAttacker, *candidate)) score += w.mAttackedByTargetBonus;
        if (d2 <= mScaledRangeSq) score += w.mInRangeBonus;
        if (Round(candidate->GetAttack()) < mAttackRounded) score += w.mWeakerTargetBonus;
        if (speed < mSpeed) score += w.mSlowerTargetBonus;
        if (speed == 0.0f) score += w.mImmobileTargetBonus;
        // A candidate on the attacker's own spot would divide by zero.
        score += Round(float(w.mProximityWeight) / std::max(d2, 1e-4f));
        score += Round(float(w.mToHitWeight) * factor);
        if (score <= mBestScore) return;
    }
    if (!mAttacker.IsInAttackRange(*candidate, false) && gServices.mCanReachFiringPosition != nullptr &&
        !gServices.mCanReachFiringPosition(mAttacker, *candidate)) {
        mAttacker.RememberUnreachable(*candidate);
        return;
    }
    mBest = candidate;
    mBestScore = score;
    const uint32_t aiming = gServices.mAttackerCount != nullptr ? gServices.mAttackerCount(*candidate) : 0;
    if (aiming < 3 && (preferred || score >= w.mGoodEnoughScore)) mDone = true;
}

ZVComplexUnit* ZVUUFindAutoTargetInArea(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float rangeFactor)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return nullptr;
    std::array<ZVTargetingWeights, 3> weights;
    // Without the three weight records there is nothing to rank by.
    if (gServices.mGetWeights == nullptr || !gServices.mGetWeights(weights)) return nullptr;
    const float sight = unit.GetLineOfSight();
    const float scaled = unit.GetRange() * rangeFactor;
    const int32_t r = int32_t(std::ceil(scaled > sight ? scaled : sight));
    const ZVTargetArea rect{tileX - r, tileY - r, tileX + r, tileY + r};
    if (unit.GetAttack() == 0.0f && c->mId != 1385) return nullptr;
    if (gServices.mEnemyInfluence != nullptr && gServices.mEnemyInfluence(PlayerNumber(unit), rect) < 1)
        return nullptr;
    float ox = float(tileX), oy = float(tileY);
    const bool melee = ZVUUIsMeleeUnit(unit);
    if (const ZVComplexUnit* holder = unit.mHolder.Get(); holder != nullptr && !melee) {
        ox = float(holder->GetTileX());
        oy = float(holder->GetTileY());
    }
    ZVUUTargetSearch search(unit, ox, oy, rangeFactor, weights);
    if (gServices.mEnumerateCandidates != nullptr) gServices.mEnumerateCandidates(search, rect, melee);
    return search.GetBest();
}

ZVComplexUnit* ZVUUFindAutoTarget(ZVComplexUnit& unit)
{
    return ZVUUFindAutoTargetInArea(unit, unit.GetTileX(), unit.GetTileY(), 1.0f);
}
