// A new unit takes over what should survive from the unit it replaces
// (conversion, class-swapping upgrades, packing and unpacking).

#include <algorithm>
#include <cmath>

#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"

namespace {

constexpr uint32_t kDeadState = 6003;
constexpr uint32_t kIdleState = 5000;
constexpr uint8_t kUnloadGoal = 8;

bool IsCitizen(const ZVUnitClass* c) { return c != nullptr && (c->mKind == 6 || c->mKind == 22); }

} // namespace

int32_t ZVComplexUnit::ScaleToMaximum(int32_t value, int32_t oldMaximum, int32_t newMaximum)
{
    if (oldMaximum == 0) return 0;
    return int32_t(std::floor(double(value) * double(newMaximum) / double(oldMaximum) + 0.5));
}

void ZVComplexUnit::TakeOverUnit(RTSUnit* oldUnit, uint8_t flag)
{
    auto* simple = dynamic_cast<ZVUnit*>(oldUnit);
    ZVComplexUnit* old = simple != nullptr ? simple->GetComplexUnit() : nullptr;
    if (old == nullptr || old == this) return;
    const ZVUnitClass* oc = old->GetClass();
    const ZVUnitClass* nc = GetClass();
    const bool sameOwner = old->GetOwner() == GetOwner();

    // The statuses whose effects the new unit shows again.
    std::vector<uint32_t> statuses;
    for (const auto& [key, effect] : old->mEventEffects)
        if (key >= 1 && key <= 169) statuses.push_back(key);

    // Place and motion.
    mProjectileStart = old->mProjectileStart;
    const int32_t oldSide = oc != nullptr ? std::max(oc->mTileSize, 1) : 1;
    const int32_t newSide = nc != nullptr ? std::max(nc->mTileSize, 1) : 1;
    if (oldSide == newSide) {
        mLocation = old->mLocation;
        mAngularVelocity = old->mAngularVelocity;
        mOrientation = old->mOrientation;
        mAppearanceOrientation = old->mAppearanceOrientation;
        mForceRotation = old->mForceRotation;
    }
    std::copy(std::begin(old->mPointB), std::end(old->mPointB), std::begin(mPointB));
    mFloatA = old->mFloatA;
    mIntListA = old->mIntListA;
    mCruiseAltitude = old->mCruiseAltitude;
    if (ZVComplexUnit* maker = ZVMaker(*old)) mCreator.Set(maker);
    if (oc != nullptr && nc != nullptr && oc->mId == nc->mId) {
        bool any = false;
        for (size_t i = 0; i < 4; ++i) {
            const uint32_t n = std::min(mNodeCounts[i], old->mNodeCounts[i]);
            for (uint32_t k = 0; k < n && mNodeArrays[i] != nullptr && old->mNodeArrays[i] != nullptr; ++k)
                mNodeArrays[i][k] = old->mNodeArrays[i][k];
            any = any || mNodeCounts[i] != 0;
        }
        if (any) mHasNodeArrays = 1;
    }
    mVelocity = old->mVelocity;
    mAngleA = old->mAngleA;
    mAngleB = old->mAngleB;
    mEffectiveSpeed = old->mEffectiveSpeed;
    mWordB = old->mWordB;
    mCrewHitPoints = old->mCrewHitPoints;
    mRottingAwayTime = old->mRottingAwayTime;
    mWordZ = old->mWordZ;
    mWordAB = old->mWordAB;
    mWordT = old->mWordT;
    mWordF = old->mWordF;
    mWordAA = old->mWordAA;
    mWordR = old->mWordR;
    mWordP = old->mWordP;
    mWordE = old->mWordE;
    mCargoEjectTimer = old->mCargoEjectTimer;
    mWordBM = old->mWordBM;
    mAttackBonus = old->mAttackBonus;
    mSpeedBonus = old->mSpeedBonus;
    mWordBC = old->mWordBC;
    mWordBD = old->mWordBD;
    mWordBE = old->mWordBE;
    mManeuver = old->mManeuver;
    mKillCount = old->mKillCount > 0 ? uint16_t(old->mKillCount - 1) : 0;
    mTotalKills = old->mTotalKills;
    if (old->mKillCount > 0) ++mKillCount;
    mWordAV = old->mWordAV;
    mWordBA = old->mWordBA;

    // Animation of a living unit.
    if (old->mHitPoints > 0) {
        mGraphicsFrame = old->mGraphicsFrame;
        SetAnimation(old->mAnimation, IsCitizen(nc) ? int32_t(old->mGraphicsFrame) : -1, 0, false);
        mAnimationRecordKind = old->mAnimation;
        // The old unit's looping sound plays on from the new one.
        StopLoopingSound(false);
        old->HandOverLoopingSound(*this);
    }

    // Values kept in proportion to the new maxima.
    mPreviousHitPoints = ScaleToMaximum(old->mPreviousHitPoints, old->GetMaxHitPoints(), GetMaxHitPoints());
    const ZVUnitClassUpgrade* os = old->GetStats();
    const ZVUnitClassUpgrade* ns = GetStats();
    if (os != nullptr && ns != nullptr) {
        mAbilityPoints = ScaleToMaximum(old->mAbilityPoints, os->mMaxMana, ns->mMaxMana);
        mFlightTime = ScaleToMaximum(old->mFlightTime, os->mFlightTime, ns->mFlightTime);
    }
    mWordAE = old->mWordAE;
    mWordX = old->mWordX;
    mAmmunition = old->mAmmunition;
    mWordAM = old->mWordAM;
    mWordAO = 0;
    mSelectable = old->mSelectable;
    mClearanceGranted = old->mClearanceGranted;
    mConstructionComplete = old->mConstructionComplete;
    // A building that replaces one just finished appears as finished then.
    mCompletionTime = old->mCompletionTime;
    mHasCompletionTime = old->mHasCompletionTime;
    mStealthed = old->mStealthed;
    mWordAQ = old->mWordAQ;
    mWordAW = old->mWordAW;
    mWordD = old->mWordD;
    mTraverseFlagA = old->mTraverseFlagA;
    mTraverseFlagB = old->mTraverseFlagB;
    mWordAY = old->mWordAY;
    mWordAP = old->mWordAP;
    mGateLocked = old->mGateLocked;
    mWordBF = old->mWordBF;
    mWordAF = old->mWordAF;
    mPointC = old->mPointC;
    std::copy(std::begin(old->mPointA), std::end(old->mPointA), std::begin(mPointA));
    mHeld = old->mHeld;
    mDeletable = old->mDeletable;
    mCompletionCounted = old->mCompletionCounted;

    // State: carried over only for a living unit that stays with its owner.
    if (old->mHitPoints > 0 && old->mStateCode != kDeadState && sameOwner) {
        const ZVBehaviorState* state = nc != nullptr ? nc->GetStateByCode(int32_t(old->mStateCode)) : nullptr;
        if (state != nullptr) {
            mStateRecord = state;
            mStateCode = old->mStateCode;
        } else {
            mStateCode = old->mStateCode;
            SetState(int32_t(kIdleState));
        }
    }
    mCurrentPhysicsAction = old->mCurrentPhysicsAction;
    mCurrentPhysicsOrder = old->mCurrentPhysicsOrder;
    mGrowthRate = old->mGrowthRate;
    mAfflictionFlags = old->mAfflictionFlags;

    // Cargo moves into the new unit.
    const std::vector<ZVComplexUnit*> cargo = old->mCargo;
    for (ZVComplexUnit* carried : cargo) old->TransferCargoUnit(this, carried);
    // What the new unit has no room for is let out, not left in the old one.
    old->SettleCargo(true);
    mGarrisonPoints = old->mGarrisonPoints;
    mWordS = old->mWordS;

    // Goals: clones in order; an unload goal keeps its transport across an
    // owner change.
    const uint32_t queues = std::min(GetGoalQueueCount(), old->GetGoalQueueCount());
    for (uint32_t q = 0; q < queues; ++q) {
        if (ZVUnitGoal* front = mGoalQueues[q].GetFront()) front->End(this);
        mGoalQueues[q].Clear();
        for (const ZVUnitGoal* goal : old->mGoalQueues[q].GetGoals()) {
            ZVUnitGoal* clone = goal->Clone();
            if (clone == nullptr) continue;
            if (goal->GetType() == kUnloadGoal && sameOwner) clone->ReplaceUnit(old, this, false);
            AppendGoal(clone, q);
        }
    }
    mWaypoints = old->mWaypoints;
    mFlags = old->mFlags;
    mFlags.Clear(12);

    // Production carries on where it was.
    mProductionQueue = old->mProductionQueue;
    SetProductionItem(old->mProductionItemId);
    mProductionTimeLeft = old->mProductionTimeLeft;
    old->mFlags.Set(4);

    // Zones: the new unit lets go of those it came under at creation and
    // takes the old unit's.
    if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DetachUnitFromZones(*this, false);
    TransferZones(old, flag);
    mWordBN = old->mWordBN;
    mWordBI = old->mWordBI;
    mWordBJ = old->mWordBJ;
    mWordQ = old->mWordQ;
    mFlagH = old->mFlagH;
    // A warped unit's replacement blinks on (the tint came with the copy).
    mWarped = old->mWarped;

    // References: the holder now carries the new unit.
    mRefC.Set(ZVHomeAirport(*old));
    if (ZVComplexUnit* holder = old->mHolder.Get()) {
        mHolder.Set(holder);
        auto it = std::find(holder->mCargo.begin(), holder->mCargo.end(), old);
        if (it != holder->mCargo.end()) {
            Reference();
            *it = this;
            old->mHolder.Set(nullptr);
            old->ReleaseReference();
        }
    }
    RefreshGoalPointers();
    if (old->mCustomName != nullptr) {
        if (mCustomName == nullptr) mCustomName = new UWideString;
        *mCustomName = *old->mCustomName;
    }
    mLastWorkTarget.Set(nullptr);

    // Escorts follow the new unit.
    // (A leader already out of the game is followed no more.)
    if (old->mFollowedUnit.Get() != nullptr) {
        ZVComplexUnit* leader = ZVFollowedLeader(*old);
        old->SetFollowedUnit(nullptr);
        SetFollowedUnit(leader);
    }
    const std::vector<ZVComplexUnit*> followers = old->mFollowers;
    for (ZVComplexUnit* follower : followers) follower->SetFollowedUnit(this);

    RefreshClassUpdateFlag();
    for (uint32_t status : statuses)
        if (status == 10 || (status >= 82 && status <= 86) || status == 96) CreateEvent(status, 0, nullptr, false, true);
    if (mFlags.Test(15)) CreateEvent(138, 0, nullptr, false, true);
    mSpeedFactorD = old->mSpeedFactorD;
    mWordBB = ZVGetSimulationClock().mNowMs;
    old->mFlags.Set(4);
    mStateEvaluationOn = mHeld == 0 && !mFlags.Test(12) ? 1 : 0;
    if (!old->mProductionCosts.empty()) mProductionCosts = old->mProductionCosts;
}
