// State entry of the unit class and the base forms of its entry actions.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/util/UMFastMath.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUUOctants.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

uint32_t Now() { return ZVGetSimulationClock().mNowMs; }

bool IsGoalHandOver(int32_t code)
{
    switch (code) {
    case 2001: case 2002: case 2012: case 2016: case 2017: case 2027: case 2028: case 2030: case 2031:
    case 2033: case 2034: case 2035: case 4030: case 4031: case 4032: case 5002: case 7002: case 8023:
    case 11002: case 12010: case 12011: case 12012: case 16002:
        return true;
    default:
        return code >= 12000 && code <= 12008;
    }
}

void HandOver(ZVComplexUnit& u)
{
    if (ZVUnitGoal* goal = u.GetCurrentGoal()) goal->PerformState(&u);
}

void SetIdleAnimation(ZVComplexUnit& u)
{
    const auto hook = ZVGetWeaponServices().mSetIdleAnimation;
    if (hook == nullptr || !hook(u)) u.SetAnimation(7, -1, 0, false);
}

void StopLoopingSound(ZVComplexUnit& u)
{
    if (const auto hook = ZVGetWeaponServices().mStopLoopingSound) hook(u, false);
}

} // namespace

// Small ranges only.
int32_t ZVUnitClass::RandomBetween(int32_t low, int32_t high)
{
    URandom* random = ZVGetUnitServices().mRandom;
    if (random == nullptr || high <= low) return low;
    // The physics' integer draw: scaled, rounded half up, high + 1 is high.
    const double r = random->Generate();
    const int64_t top = int64_t(high) + 1;
    const float y = float(r * double(top - low) + double(low));
    const int64_t result = int64_t(std::floor(double(y) + 0.5));
    return result >= top ? high : int32_t(result);
}

namespace {

void RecordInitialContact(ZVComplexUnit& u)
{
    ZVCombatState& c = u.mCombat;
    if (c.mInitialContactHeading != -10000.0f) return;
    const float* m = u.mLocation.GetData();
    const float heading = UMArcTan2(-m[4], m[5]);
    const float x = u.mLocation.GetX(), y = u.mLocation.GetY();
    if (c.mInitialContact[0] != x) c.mInitialContact[0] = x;
    if (c.mInitialContact[1] != y) c.mInitialContact[1] = y;
    if (c.mInitialContact[2] != 0.0f) c.mInitialContact[2] = 0.0f;
    if (c.mInitialContactHeading != heading) c.mInitialContactHeading = heading;
}

void SetRottingTime(ZVComplexUnit& u, int32_t ms)
{
    if (u.mRottingAwayTime != ms) u.mCombat.mRottingTimeChanged = 1;
    u.mRottingAwayTime = ms;
}

} // namespace

void ZVUnitClass::GoToState(ZVComplexUnit& unit, int32_t stateCode)
{
    unit.SetState(stateCode);
    if (ZVUnitClass* c = unit.GetClass()) c->EnterState(unit);
}

void ZVUnitClass::EnterState(ZVComplexUnit& u)
{
    const int32_t code = u.GetStateCode();
    ZVCombatServices& cs = ZVGetCombatServices();
    ZVCombatState& c = u.mCombat;
    bool handled = true;
    if (IsGoalHandOver(code)) {
        HandOver(u);
    } else {
        switch (code) {
        case 2004: {
            u.mCurrentPhysicsAction = 1;
            c.mNextTargetScan = 0;
            u.SetAnimation(9, -1, 0, false);
            if (c.mConversionStart == 0) {
                c.mConversionStart = Now();
                c.mWorkPauseTimer = 0;
                if (ZVUnitGoal* goal = u.GetCurrentGoal())
                    if (ZVComplexUnit* target = goal->GetWorkTarget()) target->CreateEvent(3, 0, &u, false, false);
            }
            u.ClearWaypoints();
            break;
        }
        case 2013:
        case 2024: RecordInitialContact(u); break;
        case 2019: RunFromAttacker(u); break;
        case 2020: RetaliateAgainstAttacker(u); break;
        case 2021: {
            const int32_t now = u.mAnimation, pending = u.mAnimationRecordKind;
            auto attackKind = [this](int32_t k) { return k == 0 || k == 14 || k == 15 || (k == 8 && mSecondAttackHold != 0); };
            if ((mMovementDomain & kzvDomainAir) != 0 || attackKind(now) || attackKind(pending) || u.mFlags.Test(9)) break;
            u.mCurrentPhysicsAction = 3;
            u.SetAnimation(7, -1, 0, false);
            break;
        }
        case 2022:
            if (u.mHerd != nullptr) u.mHerd->AnimalRetaliation(u);
            break;
        case 2023:
            if (u.mHerd != nullptr) u.mHerd->AnimalParentalVengeance(u, true);
            break;
        case 2026: c.mNextTargetScan = 0; break;
        case 2029: {
            const auto flight = ZVGetCombatServices().mPostCalamityFlight;
            if (flight == nullptr || !flight(u)) GoToState(u, 5000);
            break;
        }
        case 2032: c.mConversionStart = 0; break;
        case 2038: c.mNextRangeCheck = Now() + 350; break;
        case 2039: {
            // The range approach: a move to where the target stands now, in
            // front of the attack (which stays behind it and takes over when
            // the move ends or the unit has come into range). The attack
            // notes the tile the move aims at: the move ends early only when
            // the target leaves it, not at once for a target that left the
            // tile it stood on when the order was given.
            ZVUnitGoal* goal = u.GetCurrentGoal();
            if (goal == nullptr || goal->GetType() != kzvGoalAttackUnit || cs.mDeferStateChange == nullptr) break;
            ZVComplexUnit* target = ZVGetGoalTargetUnit(goal);
            if (target == nullptr) break;
            if (auto* attack = dynamic_cast<ZVUGAttackUnit*>(goal)) {
                attack->mLastTargetTileX = target->GetTileX();
                attack->mLastTargetTileY = target->GetTileY();
            }
            // A building is aimed at its footprint's middle. A short weapon
            // reaches a tower from every tile around it, corners included:
            // a melee unit walks to the nearest free place on that ring,
            // touching the tower. A wider building it reaches only from
            // beside a side: the unit walks to the nearest free middle of
            // a side.
            GE3DPoint at;
            target->GetPosition(at);
            const ZVUnitClass* tc = target->GetClass();
            if (ZVUUIsMeleeUnit(u) && tc != nullptr && tc->IsBuilding()) {
                GE3DPoint touch = at;
                const bool found = tc->mTileSize > 1 ? ZVUUFindApproachPointAround(u, *target, touch)
                                                     : ZVUUFindMeleeApproachPoint(u, *target, touch);
                if (found) at = touch;
            }
            auto* approach = new ZVUGLocation(at, false, false, false, 0.0f, false, 0, false, true, false);
            cs.mDeferStateChange(u.GetOwner(), u, 8000, approach);
            break;
        }
        case 3000: DieOfDetection(u); break;
        case 5000: {
            u.mCurrentPhysicsAction = 3;
            u.mNextIdleEvaluation = 0;
            u.mFlags.Clear(20);
            if (!IsBuilding() && mInUnitSet108 == 0 && c.mSubmerged == 0) {
                SetIdleAnimation(u);
            } else if (c.mSubmerged == 0) {
                StopLoopingSound(u);
                u.SetAnimation(7, -1, 0, false);
            }
            u.ClearWaypoints();
            if (cs.mUnitIdle != nullptr) cs.mUnitIdle(u.GetOwner(), u);
            const ZVGoalQueueContainer* queue = u.GetGoalQueue(0);
            const bool keep = (mKind == 6 || mKind == 22) && u.mHolder.Get() != nullptr && queue != nullptr &&
                              queue->GetGoals().size() > 1;
            if (!keep) u.ClearGoalQueue(0);
            // Told only now: before the clearing the finished goal is still
            // the unit's current one, and the unit would never leave its group.
            if (cs.mUnitGoalsFinished != nullptr) cs.mUnitGoalsFinished(u.GetOwner(), u);
            c.mInitialContactHeading = -10000.0f;
            if (u.GetCurrentGoal() == nullptr && cs.mCancelPathRequests != nullptr) cs.mCancelPathRequests(u);
            c.mConversionStart = 0;
            if (mAnimalValue != 1000) c.mAbilityActive = 0;
            if (u.GetCurrentGoal() != nullptr) u.mFlags.Set(22);
            break;
        }
        case 5001:
            if (u.GetCurrentGoal() != nullptr && u.GetCurrentGoal()->GetType() == kzvGoalLoadTransport) HandOver(u);
            break;
        case 6000: BeginDying(u); break;
        case 6001: {
            u.mCurrentPhysicsAction = 6;
            u.CreateEvent(121, 0, nullptr, false, false);
            SetRottingTime(u, 0);
            u.ClearGoalQueue(0);
            if (ZVComplexUnit* attached = u.mLinkedChild.Get(); attached != nullptr && attached != &u)
                GoToState(*attached, 6001);
            break;
        }
        case 6002: {
            if (cs.mDeselectUnit != nullptr) cs.mDeselectUnit(u.GetOwner(), u);
            SetRottingTime(u, mRottingDurationMs);
            if (ZVComplexUnit* attached = u.mLinkedChild.Get(); attached != nullptr && attached != &u)
                GoToState(*attached, 6002);
            break;
        }
        case 6003: {
            u.mCurrentPhysicsAction = 6;
            // The unit and its chain of attached units go (a chain that
            // loops ends where it began).
            ZVComplexUnit* next = &u;
            for (int guard = 0; next != nullptr && guard < 10000; ++guard) {
                if (RTSPlayer* owner = next->GetOwner(); owner != nullptr && !next->GetIsQueuedForRemoval())
                    owner->QueueUnitRemoval(*next, false);
                next = next->mLinkedChild.Get();
                if (next == &u) break;
            }
            break;
        }
        case 6004: u.mCurrentPhysicsAction = 3; break;
        case 6005: u.Die(true, false, false, false, 0); break;
        case 8000: {
            if (c.mPacking != 0) {
                GoToState(u, 8024);
                break;
            }
            ZVUnitGoal* goal = u.GetCurrentGoal();
            if (goal != nullptr && goal->GetRetryCount() <= goal->GetMaxRetries()) {
                PrepareToMove(u);
            } else if (goal != nullptr && goal->GetType() == kzvGoalLoadTransport) {
                GoToState(u, goal->GetWorkTarget() == &u ? 12010 : 12011);
            } else {
                GoToState(u, 5000);
            }
            break;
        }
        case 8019: FleeDanger(u); break;
        case 8021: u.ClearGoalQueue(0); break;
        case 8022: MoveToValidMapLocation(u); break;
        case 9000: GetNextMoveWaypoint(u); break;
        case 9002: RepathAroundObstacle(u); break;
        case 9006:
        case 10003: {
            if (code == 10003) {
                u.mCurrentPhysicsAction = 0;
                u.mHaltA = 0;
            } else {
                u.mCurrentPhysicsAction = 5;
            }
            if (mKind == 6 && u.mResourceAmount > 0 && mResourceAmount == 0 && (code == 10003 || u.mAnimation != 2)) {
                u.SetAnimation(2, -1, 0, false);
                break;
            }
            if (code == 10003 && (c.mSubmerged != 0 || mClassFlags.Test(32) || mIsProjectileKind != 0)) break;
            u.SetAnimation(code == 9006 && c.mSubmerged != 0 ? 2 : 13, -1, 0, false);
            break;
        }
        case 9007: {
            for (int guard = 0; guard < 1000; ++guard) {
                const ZVUnitGoal* goal = u.GetCurrentGoal();
                if (goal == nullptr || goal->GetType() == kzvGoalAttackUnit) break;
                u.ClearGoalQueue(0);
            }
            break;
        }
        case 10006:
            u.mCurrentPhysicsAction = 4;
            if (c.mSubmerged == 0) SetIdleAnimation(u);
            break;
        case 11001: MoveToSafeLocation(u); break;
        case 16000: {
            // The nearest hurt friend in sight becomes the healer's patient:
            // its goal goes first, in place of a move or an exploration.
            ZVComplexUnit* patient = nullptr;
            if (FindUnitToHeal(u, 0.0f, patient) && patient != nullptr) {
                const ZVUnitGoal* current = u.GetCurrentGoal();
                const bool replace = current != nullptr && (current->GetType() == kzvGoalLocation ||
                                                            current->GetType() == kzvGoalExplore);
                u.AssignGoal(new ZVUGHealUnit(patient, false), !replace, 0);
                const ZVUnitClassUpgrade* stats = u.GetStats();
                patient->mHealingRate = stats != nullptr ? stats->mHealingPoints : 0;
            }
            if (c.mHealSearchCountdown != mHealSearchInterval) c.mHealSearchCountdown = mHealSearchInterval;
            break;
        }
        case 16001: HealUnit(u); break;
        default: handled = false; break;
        }
    }
    if (!handled) return;
    if (ZVUnitGoal* goal = u.GetCurrentGoal(); goal != nullptr && cs.mGlobalModes[2] == 0)
        goal->SetLastUpdateTime(Now());
}

namespace {

bool IsNature(const ZVComplexUnit& u) { return u.GetOwner() == nullptr || u.GetOwner()->GetPlayerNumber() == 0; }

int32_t TurnedAway(int32_t octant, bool spread)
{
    URandom* random = ZVGetUnitServices().mRandom;
    return random != nullptr ? ZVUUTurnOctantAway(octant, spread, *random) : (octant + 4) % 8;
}

// The first of `tries` octants from `octant` on whose point `tiles` away
// the unit may enter; false when none.
bool FindWayOut(const ZVComplexUnit& u, int32_t octant, int32_t tiles, int32_t tries, GE3DPoint& out)
{
    for (int32_t i = 0; i < tries; ++i) {
        const GE3DPoint p = ZVUUStepPointByOctant(u.GetPosition3D(), (octant + i) % 8, tiles);
        if (ZVUUCanUnitEnterTile(ZVComplexUnit::TileOf(p.GetX()), ZVComplexUnit::TileOf(p.GetY()), &u)) {
            out = p;
            return true;
        }
    }
    return false;
}

ZVUnitGoal* MoveGoalTo(const GE3DPoint& p)
{
    return new ZVUGLocation(GE3DPoint(p.GetX(), p.GetY(), 0.0f), true, true, false, 0.0f, false, 0, false, false, false);
}

} // namespace

void ZVUnitClass::RunFromAttacker(ZVComplexUnit& unit)
{
    ZVComplexUnit* threat = ZVLastAttacker(unit);
    if (threat == nullptr) threat = ZVUUFindNearestThreat(unit);
    if (threat == nullptr) {
        FleeDanger(unit);
    } else {
        const bool nature = IsNature(unit);
        const int32_t tiles = nature ? RandomBetween(1, 2) : 2;
        const int32_t octant =
            TurnedAway(ZVUUGetOctant(unit.GetTileX(), unit.GetTileY(), threat->GetTileX(), threat->GetTileY()), !nature);
        GE3DPoint to(0.0f, 0.0f, 0.0f);
        if (FindWayOut(unit, octant, tiles, 8, to)) {
            const ZVUnitGoal* current = unit.GetCurrentGoal();
            const bool keep = current != nullptr && current->GetType() == kzvGoalExplore;
            if (!keep) unit.ClearGoalQueue(0);
            unit.AssignGoal(MoveGoalTo(to), false, 0);
            GoToState(unit, 8000);
        } else {
            GoToState(unit, 5000);
        }
    }
    unit.mAttacker.Set(nullptr);
}

void ZVUnitClass::FleeDanger(ZVComplexUnit& unit)
{
    ZVComplexUnit* threat = ZVUUFindNearestThreat(unit);
    GE3DPoint to(0.0f, 0.0f, 0.0f);
    if (threat != nullptr) {
        const bool nature = IsNature(unit);
        const int32_t tiles =
            nature ? RandomBetween(1, 2) : int32_t(std::floor(unit.GetLineOfSight() * 1.5f + 0.5f));
        const int32_t octant =
            TurnedAway(ZVUUGetOctant(unit.GetTileX(), unit.GetTileY(), threat->GetTileX(), threat->GetTileY()), !nature);
        // Seven directions at most: the eighth, next to the threat's, is
        // not tried.
        if (FindWayOut(unit, octant, tiles, 7, to)) {
            const ZVUnitGoal* current = unit.GetCurrentGoal();
            if (current != nullptr && current->GetType() == kzvGoalExplore) unit.ClearGoalQueue(0);
            unit.AssignGoal(MoveGoalTo(to), false, 0);
            GoToState(unit, 8000);
            return;
        }
    }
    GoToState(unit, 5000);
}

void ZVUnitClass::ReturnToIdle(ZVComplexUnit& unit)
{
    if (mClassFlags.Test(26)) return;
    ZVComplexUnit* root = &unit;
    for (int guard = 0; root->mLinkedParent.Get() != nullptr && guard < 1000; ++guard) root = root->mLinkedParent.Get();
    GoToState(*root, 5000);
}

namespace {

// Ambient remains of this set fade away in a remains cycle of their own.
constexpr uint32_t kRemainsDecaySet = 121;
constexpr int32_t kRemainsDecayMs = 55000;
constexpr float kHalfPi = 1.5707964f;

} // namespace

ZVUnit* ZVUnitClass::LeaveRemains(ZVComplexUnit& unit) const
{
    if (mRemainsClass == nullptr || unit.GetTile() == nullptr || unit.IsDisguised()) return nullptr;
    ZVUnitClass& remains = *mRemainsClass;
    if (remains.mKind != 0) {
        // Wreckage of its own kind stays with the dead unit's owner.
        ZVComplexUnit* made = SpawnRemains(unit, &remains);
        if (made != nullptr && remains.IsBuilding() && made->GetTile() != nullptr) made->SetConstructionComplete();
        return made;
    }
    // Rubble and stumps belong to nature, whoever the dead unit's owner
    // was: they count for no player's population or victory.
    ZVCombatServices& cs = ZVGetCombatServices();
    if (cs.mCreateRemains == nullptr) return nullptr;
    ZVUnit* made =
        cs.mCreateRemains(remains, GE3DPoint(float(unit.GetTileX()), float(unit.GetTileY()), 0.0f), 0.0f);
    if (made == nullptr || !remains.IsInUnitSet(kRemainsDecaySet)) return made;
    // Remains that fade away: the second remains cycle, watched by nature.
    made->mDecayState = 8;
    made->mDecayDuration = made->mDecayTimeLeft = kRemainsDecayMs;
    if (cs.mWatchUnit != nullptr) cs.mWatchUnit(made->GetOwner(), *made);
    made->mHeading = float(RandomBetween(0, 3)) * kHalfPi + unit.mHeading;
    RemoveUnitStatus(6, *made);
    made->CreateEvent(6, 0, nullptr, false, false);
    return made;
}

void ZVUnitClass::BeginDying(ZVComplexUnit& unit)
{
    LeaveRemains(unit);
    // The body falls under its movement model from now on (a building
    // sinks into the ground until it is gone); a land body that sinks on
    // deep water stops where it is.
    if ((mMovementDomain & kzvDomainLand) != 0 && mClassFlags.Test(54)) {
        const ZVMap* map = ZVGetUnitServices().mMap;
        const RTSTile* tile = map != nullptr && unit.GetTileX() >= 0 && unit.GetTileY() >= 0
                                  ? map->GetTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY())
                                  : nullptr;
        if (tile != nullptr && tile->GetTerrainKind() == krtsKindDeepWater) unit.SetVelocity(0.0f);
    }
    unit.mCurrentPhysicsAction = 2;
    PlayDeathAnimation(unit);
    unit.mAttackFlag = 0;
    unit.ClearWaypoints();
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    if (mTimerDurationMs > 0 && stats != nullptr && stats->mAreaEffect > 0.0f) {
        ResolveAttack(unit, 0);
        GoToState(unit, 6002);
    }
}

void ZVUnitClass::PlayDeathAnimation(ZVComplexUnit& unit) const
{
    if (mClassFlags.Test(26)) return;
    int32_t kind = 4;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    if (const RTSUnitDescriptor* d = lookup != nullptr ? lookup(unit) : nullptr; d != nullptr &&
        d->mAnimation4Choices.size() > 1)
        kind = int32_t(d->mAnimation4Choices[size_t(RandomBetween(0, int32_t(d->mAnimation4Choices.size()) - 1))]);
    unit.SetAnimation(kind, -1, 0, false);
}

void ZVUnitClass::MoveToSafeLocation(ZVComplexUnit& unit)
{
    const auto computer = ZVGetCombatServices().mIsComputerPlayer;
    if (computer == nullptr || !computer(unit.GetOwner())) return;
    GE3DPoint to(0.0f, 0.0f, 0.0f);
    if (!ZVUUFindSafeLocation(unit, to)) return;
    unit.ClearWaypoints();
    unit.AssignGoal(new ZVUGLocation(to, false, true, false, 0.0f, false, 0, false, false, false), false, 0);
    GoToState(unit, 8000);
}

void ZVUnitClass::HealUnit(ZVComplexUnit& unit)
{
    ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal == nullptr) return;
    unit.ClearWaypoints();
    if (const ZVComplexUnit* patient = goal->GetWorkTarget()) {
        const GE3DPoint& a = unit.GetPosition3D();
        const GE3DPoint& b = patient->GetPosition3D();
        const float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY(), dz = a.GetZ() - b.GetZ();
        if (dx * dx + dy * dy + dz * dz <= mHealingRange * mHealingRange) unit.SetAnimation(3, -1, 0, false);
    }
}

namespace {

// Status bits of a unit let through trees or over a cliff where it was
// placed, and of one that may not be let out of the trees.
constexpr uint32_t kAmongTreesBit = 3;
constexpr uint32_t kOnCliffBit = 10;
constexpr uint32_t kKeepAmongTreesBit = 13;
constexpr uint32_t kCliffTerrain = 9;
// The bits of the current stats' placement byte that let a unit through
// trees and over cliffs for good.
constexpr uint32_t kCrossesTreesPlacement = 0x40;
constexpr uint32_t kCrossesCliffsPlacement = 0x2;

bool TileHoldsWood(const RTSTile& tile)
{
    for (const RTSTUnitList* node = tile.GetUnitList(); node != nullptr; node = node->mNext) {
        const auto* other = static_cast<const ZVUnit*>(node->mUnit);
        if (other != nullptr && other->GetClass() != nullptr && other->GetClass()->mIsWood != 0) return true;
    }
    return false;
}

// A unit let through the trees or over the cliff it was placed on keeps
// that leave only while it still stands there.
void EndPlacementLeave(ZVComplexUnit& unit)
{
    const RTSTile* tile = unit.GetTile();
    if (tile == nullptr) return;
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    const uint32_t placement = stats != nullptr ? stats->mMovementMask & 0xFFu : 0u;
    if (unit.mFlags.Test(kAmongTreesBit) && !TileHoldsWood(*tile)) {
        if ((placement & kCrossesTreesPlacement) == 0 && !unit.mFlags.Test(kKeepAmongTreesBit)) unit.mTraverseFlagA = 0;
        unit.mFlags.Clear(kAmongTreesBit);
    }
    if (unit.mFlags.Test(kOnCliffBit) && tile->GetTerrainKind() != kCliffTerrain) {
        if ((placement & kCrossesCliffsPlacement) == 0) unit.mTraverseFlagB = 0;
        unit.mFlags.Clear(kOnCliffBit);
    }
}

} // namespace

void ZVUnitClass::PrepareToMove(ZVComplexUnit& unit)
{
    unit.ClearWaypoints();
    ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal == nullptr) return;
    GE3DPoint target(0.0f, 0.0f, 0.0f);
    goal->GetDestination(&unit, target);
    // A ship's way over land or water is taken afresh from its class.
    if ((mMovementDomain & kzvDomainWater) != 0) unit.SetNavalClass(false);
    unit.mFlags.Set(22);
    EndPlacementLeave(unit);
    unit.mCombat.mMovePrepared = 1;
    if (unit.GetMaxVelocity() <= 0.0f) return;
    ZVCombatServices& cs = ZVGetCombatServices();
    const GE3DPoint& at = unit.GetPosition3D();
    if (at.GetX() == target.GetX() && at.GetY() == target.GetY() && at.GetZ() == target.GetZ()) {
        if (cs.mCancelPathRequests != nullptr) cs.mCancelPathRequests(unit);
        return;
    }
    goal->SetRetryCount(goal->GetRetryCount() + 1);
    // A move keeps its formation place only while the first real order is
    // a group's; any other order leaves it.
    if (goal->GetType() != kzvGoalLocation) {
        unit.ClearFollowState();
    } else if (unit.mFlags.Test(17) && unit.mFirstRealGoal != nullptr && !unit.mFirstRealGoal->IsCommanded()) {
        unit.ClearFollowState();
    }
    if (cs.mRequestPath != nullptr)
        cs.mRequestPath(unit, int32_t(std::floor(target.GetX() + 0.5f)), int32_t(std::floor(target.GetY() + 0.5f)));
}

namespace {
// The world value whose complement is the step toward a tile's middle.
constexpr size_t kzvWorldValidLocationStep = 78;
} // namespace

void ZVUnitClass::MoveToValidMapLocation(ZVComplexUnit& unit)
{
    const int32_t tileX = unit.GetTileX(), tileY = unit.GetTileY();
    const GE3DPoint at = unit.GetPosition3D();
    if (unit.GetCurrentGoal() != nullptr) {
        // It turns toward the middle of its tile and steps that way.
        const float heading = UMArcTan2(-(float(tileX) - at.GetX()), float(tileY) - at.GetY());
        const float step = 1.0f - ZVWorldTable::GetFloat(kzvWorldValidLocationStep);
        GETransformation where = unit.mLocation;
        where.SetOrientationYPR(heading, 0.0f, 0.0f);
        where.SetPosition(at.GetX() - std::sin(heading) * step, at.GetY() + std::cos(heading) * step, at.GetZ());
        int32_t x = 0, y = 0;
        ZVUUSetUnitTransformation(where, unit, x, y);
        return;
    }
    // Without a goal it is sent to the middle of its tile, at the tile's
    // height (a class that keeps its own height there keeps it).
    unit.mLocalPathStatus = 0;
    unit.ClearWaypoints();
    float z = at.GetZ();
    const ZVMap* map = ZVGetUnitServices().mMap;
    const RTSTile* tile =
        map != nullptr && tileX >= 0 && tileY >= 0 ? map->GetTileAt((unsigned long)tileX, (unsigned long)tileY) : nullptr;
    if (mDbByte172 != 1 && tile != nullptr) z = tile->GetElevation();
    unit.AssignGoal(new ZVUGLocation(float(tileX), float(tileY), z, false, false, false, 0.0f, false, 0, false, false,
                                     false),
                    false, 0);
}

void ZVUnitClass::DieOfDetection(ZVComplexUnit& unit)
{
    if (unit.mHitPoints > 0) unit.Die(true, false, false, false, 0);
}
