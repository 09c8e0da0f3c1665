// The behaviour conditions of the unit class and its target acquisition.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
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

using U = ZVComplexUnit;
using G = ZVUnitGoal;

uint32_t Now() { return ZVGetSimulationClock().mNowMs; }
// The order the tests judge is the unit's current goal; null means the unit is idle, and each
// helper below has to answer for that case itself.
ZVUnitGoal* Order(const U& u) { return u.GetCurrentGoal(); }
// An idle unit reads as type 0, so a test can compare the type without a null check of its own.
uint8_t OrderType(const U& u) { return Order(u) != nullptr ? Order(u)->GetType() : 0; }
ZVComplexUnit* OrderTarget(const U& u) { return Order(u) != nullptr ? Order(u)->GetWorkTarget() : nullptr; }

// The bytes of the unit's behaviour record: pursue past the contact area,
// engage enemies, hold the contact area, flee when attacked.
enum BehaviourByte : size_t { kPursue = 4, kEngage = 5, kHoldArea = 6, kFlee = 7 };
// The unit's own record, once set, decides alone; the class's record is read only when the unit
// has none. InitializeNewUnit points a new unit at its class's record, so at first both routes
// give the same answer.
bool Behaviour(const U& u, BehaviourByte b)
{
    if (u.mBehavior != nullptr) return u.mBehavior->mFlags[b] != 0;
    return u.GetClass() != nullptr && u.GetClass()->mBehaviour.mFlags[b] != 0;
}

// Without the hook each goal counts as passive, so no location order is then taken for an attack
// move, and IsAttackMoving answers false.
bool IsPassive(const G& goal)
{
    const auto hook = ZVGetCombatServices().mIsPassiveMove;
    return hook == nullptr || hook(goal);
}

// Squared and without height: an offset of 3 and 4 gives 25. Callers must compare it with a
// squared range.
float Distance2D2(const U& a, const ZVUnit& b)
{
    const GE3DPoint& p = a.GetPosition3D();
    const GE3DPoint& q = b.GetPosition3D();
    const float dx = p.GetX() - q.GetX(), dy = p.GetY() - q.GetY();
    return dx * dx + dy * dy;
}

float Distance3D2(const GE3DPoint& p, const GE3DPoint& q)
{
    const float dx = p.GetX() - q.GetX(), dy = p.GetY() - q.GetY(), dz = p.GetZ() - q.GetZ();
    return dx * dx + dy * dy + dz * dz;
}

// The attacker while it still attacks this unit.
U* ActiveAttacker(const U& u)
{
    // The last attacker is only a memory. It counts here while it lives and its current goal is
    // still an attack on this very unit; once it turns to another target the result is null.
    U* a = ZVLastAttacker(u);
    if (a == nullptr || a->mHitPoints <= 0) return nullptr;
    const G* goal = a->GetCurrentGoal();
    return goal != nullptr && goal->GetType() == kzvGoalAttackUnit && goal->GetWorkTarget() == &u ? a : nullptr;
}

// A damage factor other than zero is enough, however small. The unit itself must have a class; a
// target without one cannot be damaged.
bool CanDamage(const U& u, const U& target)
{
    const ZVUnitClass* c = u.GetClass();
    int32_t ammunition = c->mAmmunitionType;
    // Class 1385 is judged by the ammunition of its projectile class when it has one, though the
    // damage type is still its own.
    if (c->mId == 1385 && c->mProjectileClass != nullptr) ammunition = c->mProjectileClass->mAmmunitionType;
    return target.GetClass() != nullptr && ZVUnitClass::GetDamageFactor(*target.GetClass(), ammunition, c->mDamageType) != 0.0f;
}

// Any one of three reasons will do, so a unit whose behaviour says not to engage still fights
// while its alert counter runs or an attack move waits in its queue.
bool Engages(const U& u)
{
    return Behaviour(u, kEngage) || u.mCombat.mAlertCounter > 0 || u.GetClass()->IsAttackMoving(u, false);
}

// An idle unit passes as well: only an order flagged as commanded holds back the automatic
// reactions.
bool NotPlayerOrder(const U& u) { return Order(u) == nullptr || !Order(u)->IsCommanded(); }

// Measured from the order's last update: with an update at 10000, the 1000 ms test passes from
// 11000 on. An idle unit never passes.
bool Elapsed(const U& u, uint32_t ms)
{
    const G* g = Order(u);
    return g != nullptr && Now() - g->GetLastUpdateTime() >= ms;
}

// Asks for a state change through the hook. Without the hook nothing happens here, and the calling
// test still returns its own result.
void DeferState(U& u, int32_t code)
{
    if (const auto hook = ZVGetCombatServices().mDeferStateChange) hook(u.GetOwner(), u, code, nullptr);
}

// More than a question: a pass through the collision count also resets that count, so asking twice
// in a row can give true and then false. The blocked flag is left as it is and keeps answering
// true.
bool ObstacleDetected(U* u, G*)
{
    if (u->mCombat.mBlocked != 0) return true;
    float limit = 4000.0f;
    if (u->mVelocity > 0.0f && Order(*u) != nullptr) {
        // Moving units with an order get limits of 3990, 4000 or 4010 by the remainder of their
        // id, so units with equal counts need not give up at the same moment.
        const uint32_t m = u->GetID() % 3;
        if (m == 0) limit -= 10.0f;
        if (m == 2) limit += 10.0f;
    }
    const ZVUnitClass* c = u->GetClass();
    float f = 1.0f;
    // Patience grows for some: kinds 6 and 22 at a build or repair order go from 4000 to 6000,
    // classes with flag 11 from 4000 to 7400. The first case wins when both fit.
    if ((c->mKind == 6 || c->mKind == 22) && OrderType(*u) == kzvGoalBuildRepair)
        f = 1.5f;
    else if (c->mClassFlags.Test(11))
        f = 1.85f;
    // The scaled limit is rounded to a whole count, so 3990 times 1.5 gives 5985, and the count
    // must exceed it, not just reach it.
    limit = std::floor(std::fabs(limit * f) + 0.5f);
    if (u->mCollisionResolutionCount > limit) {
        // Counting starts afresh after a pass; otherwise the test would report the same obstacle
        // on each later call.
        u->mCollisionResolutionCount = 0.0f;
        return true;
    }
    return false;
}

// Passing also clears the collision state, while the halt mark stays set for whoever reads it
// next.
bool Arrived(U* u, G*)
{
    if (u->mHaltA == 0) return false;
    u->mCollisionState = 0;
    return true;
}

// Shared by both branches of ShouldIRun: an attacker still at work on this unit, and no commanded
// order that running would break.
bool AttackerTest(const U& u) { return ActiveAttacker(u) != nullptr && NotPlayerOrder(u); }

// Two kinds of unit run: those whose behaviour is to flee, and submerged ones outside unit set
// 417. Both need an active attacker and no commanded order.
bool ShouldIRun(U* u, G*)
{
    const ZVUnitClass* c = u->GetClass();
    // An alert unit or one on an attack move does not flee by behaviour, but it can still fall
    // through to the submerged case.
    if (Behaviour(*u, kFlee) && u->mCombat.mAlertCounter <= 0 && !c->IsAttackMoving(*u, false)) return AttackerTest(*u);
    return u->mCombat.mSubmerged != 0 && !c->IsInUnitSet(417) && AttackerTest(*u);
}

// Runs from the unit's own readiness to the attacker's suitability, then to the present order, and
// last to the distance. It changes nothing; the caller acts on the answer.
bool ShouldIRetaliate(U* u, G*)
{
    U* a = ActiveAttacker(*u);
    if (a == nullptr || a->mHitPoints <= 0 || !Engages(*u)) return false;
    if (u->mCombat.mIgnoreEnemies != 0 || u->mFlags.Test(11) || !NotPlayerOrder(*u)) return false;
    // Both are needed: the attacker must be a permitted target for this class, and the weapon must
    // have some effect on it.
    if (!a->IsTargetOf(*u->GetClass()) || !CanDamage(*u, *a)) return false;
    if (const G* g = Order(*u)) {
        const U* t = g->GetType() == kzvGoalAttackUnit ? g->GetWorkTarget() : nullptr;
        // A unit with an order turns on its attacker only if that order is an attack on a building
        // that has no attack of its own. A move or a fight with an armed target is not broken off.
        if (t == nullptr || !t->GetClass()->IsBuilding() || t->GetAttack() != 0.0f) return false;
    }
    return Distance2D2(*u, *a) < ZVGetCombatServices().mRetaliationRangeSquared;
}

// An empty count alone is not enough, since a class that uses no ammunition may stand at 0 all the
// time.
bool AmmoExhausted(U* u, G*) { return u->mAmmunition == 0 && u->GetClass()->mUsesAmmunition != 0; }

// The early tests keep out units that should not look for a fight. The last call can assign an
// attack goal and sets the time of the next scan, so this test is not free of effects.
bool CanISeeEnemy(U* u, G*)
{
    if (u->mCombat.mIgnoreEnemies != 0 || u->mFlags.Test(11)) return false;
    // A unit that does not engage is still let through when it has calamities to cast by itself.
    if (!Engages(*u) && u->mAutoCastCalamityIds.empty()) return false;
    // Class 1393 goes on to the search even with its ammunition spent.
    if (AmmoExhausted(u, nullptr) && u->GetClass()->mId != 1393) return false;
    return u->GetClass()->AcquireTarget(*u, Order(*u));
}

// First whether the unit is able to move at all, then whether something entitles it to, and last a
// leash for one kind of weapon.
bool CanIMoveFreely(U* u, G*)
{
    const ZVUnitClass* c = u->GetClass();
    // A held unit, one without speed, and one that is neither free moving nor in unit set 466 are
    // all tied to their place.
    if (u->mHolder.Get() != nullptr || (c->mIsFreeMoving == 0 && !c->IsInUnitSet(466)) || u->GetMaxVelocity() <= 0.0f)
        return false;
    const G* g = u->GetCurrentGoal();
    const bool playerAttack = g != nullptr && g->GetType() == kzvGoalAttackUnit && g->IsCommanded();
    // One of three is enough: the class's behaviour applies, an attack move is queued, or the
    // player commanded the present attack.
    if (!c->mBehaviour.AppliesTo(false) && !c->IsAttackMoving(*u, false) && !playerAttack) return false;
    if (g != nullptr && g->GetType() == kzvGoalAttackUnit && c->mAmmunitionType == 7 && !g->IsCommanded())
        if (const U* t = g->GetWorkTarget(); t != nullptr && (t->GetClass()->mMovementDomain & kzvDomainAir) != 0) {
            // With ammunition type 7 and no command, an air target is followed only within 5
            // tiles: offsets 3 and 4 give 25 and pass, 4 and 4 give 32 and fail. The 64-bit terms
            // keep the squares from overflowing.
            const int64_t dx = int64_t(t->GetTileX()) - u->GetTileX(), dy = int64_t(t->GetTileY()) - u->GetTileY();
            return dx * dx + dy * dy <= 25;
        }
    return true;
}

bool LocationOffMap(U* u, G*)
{
    // Signed tiles: a negative position is off the map.
    const int32_t x = int32_t(std::floor(u->mLocation.GetX() + 0.5f));
    // Rounding to the nearest tile leaves a small margin: -0.4 is still tile 0, while -0.6 becomes
    // -1 and is off the map.
    const int32_t y = int32_t(std::floor(u->mLocation.GetY() + 0.5f));
    const ZVMap* map = ZVGetUnitServices().mMap;
    // The sign must be tested before the casts below, which would turn a negative tile into a huge
    // unsigned one. With no map, each position counts as off it.
    if (x < 0 || y < 0 || map == nullptr) return true;
    return map->GetTileAt((unsigned long)x, (unsigned long)y) == nullptr;
}

// The explicit mark wins; otherwise the death is over once the graphics frame reaches the last
// frame of the current animation.
bool DyingFinished(U* u, G*)
{
    if (u->mCombat.mDyingFinished != 0) return true;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(*u) : nullptr;
    // The animation number indexes the descriptor's timings, so it is checked first. Without a
    // descriptor or a valid animation, only the mark can end the dying.
    if (d == nullptr || u->mAnimation < 0 || size_t(u->mAnimation) >= krtsAnimationCount) return false;
    return u->mGraphicsFrame >= d->GetTiming(size_t(u->mAnimation)).mLastFrame;
}

// Three reasons to stop, each with its own state handed to DeferState, and the first that fits
// wins: a unit that is both halted and blocked gets 9000. These numbers are state codes, not
// condition codes; condition 9000 is the obstacle test.
bool ShouldStopAdvancing(U* u, G* goal)
{
    if (u->mHaltA != 0) {
        DeferState(*u, 9000);
        u->mCollisionState = 0;
        return true;
    }
    // ObstacleDetected may reset the collision count here, so it should be asked once per
    // decision.
    if (u->mCombat.mBlocked != 0 || ObstacleDetected(u, goal)) {
        DeferState(*u, 9002);
        return true;
    }
    if (goal == nullptr) return false;
    // An attack or a calamity cast is interrupted when its range check falls due. The due time is
    // not moved on here, so the test keeps passing until something else sets it.
    if ((goal->IsAttack() || goal->GetType() == kzvGoalCastCalamity) && u->mCombat.mNextRangeCheck <= Now()) {
        DeferState(*u, 2038);
        return true;
    }
    return false;
}

// Clears the collision state when the path has run out. Condition 9005 asks the opposite question
// without touching the unit.
bool NoMoreWaypoints(U* u, G*)
{
    if (!u->mWaypoints.empty()) return false;
    u->mCollisionState = 0;
    return true;
}

bool AimWithinMinimumRange(U* u, G*)
{
    const G* g = Order(*u);
    // Squared to match the squared distances below. A minimum of 3 gives 9, so a target 2 away is
    // too near; a minimum of 0 can never pass, because the comparisons are strict.
    const float min2 = u->GetClass()->mMinRange * u->GetClass()->mMinRange;
    if (g == nullptr) return false;
    if (g->GetType() == kzvGoalAttackGround) {
        GE3DPoint aim;
        g->GetTargetPoint(aim);
        // A point on the ground is measured with its height included.
        return Distance3D2(u->GetPosition3D(), aim) < min2;
    }
    // Measured in the plane to the aim point, as the weapon's reach is.
    if (g->GetType() == kzvGoalAttackUnit && g->GetWorkTarget() != nullptr)
        return ZVUUGetDistanceToTargetSquared(*u, *g->GetWorkTarget()) < min2;
    return false;
}

// The circle is drawn around the place of first contact, not around the unit, so it does not
// travel along as the unit pursues. Whether a contact was recorded at all is the question of
// condition 2052.
bool EnemyInsideContactSight(U* u, G*)
{
    const G* g = Order(*u);
    if (g == nullptr || (g->GetType() != kzvGoalAttackUnit && g->GetType() != kzvGoalAttackGround)) return false;
    GE3DPoint aim;
    // An attack on a unit that has no work target falls back to the goal's target point, as an
    // attack on the ground does.
    if (g->GetType() == kzvGoalAttackUnit && g->GetWorkTarget() != nullptr)
        aim = g->GetWorkTarget()->GetPosition3D();
    else
        g->GetTargetPoint(aim);
    const float* c = u->mCombat.mInitialContact;
    const float los = u->GetLineOfSight();
    return los * los >= Distance3D2(GE3DPoint(c[0], c[1], c[2]), aim);
}

// Whether the unit may flee at all; unlike ShouldIRun it does not require an attacker in the first
// two cases.
bool CanFlee(U* u, G*)
{
    const ZVUnitClass* c = u->GetClass();
    if (Behaviour(*u, kFlee) && u->mCombat.mAlertCounter <= 0 && !c->IsAttackMoving(*u, false)) return true;
    if (u->mCombat.mSubmerged != 0 && !c->IsInUnitSet(417)) return true;
    const auto computer = ZVGetCombatServices().mIsComputerPlayer;
    // A computer player's transport in state 2018 may also flee, but only from an attacker it
    // could not answer: one that is no target for its class or that its weapon cannot harm.
    if (computer != nullptr && computer(u->GetOwner()) && c->mIsTransportKind != 0 && u->GetStateCode() == 2018) {
        const U* a = ZVLastAttacker(*u);
        return a != nullptr && (!a->IsTargetOf(*c) || !CanDamage(*u, *a));
    }
    return false;
}

// The cast gives null for a missing owner or one that is not a game player, and both count as not
// human.
bool OwnerIsHuman(U* u, G*)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(u->GetOwner());
    return player != nullptr && player->IsHuman();
}

// Decided by the hook and not by negating OwnerIsHuman, so without the hook both tests can be
// false for the same unit.
bool OwnerIsComputer(U* u, G*)
{
    const auto computer = ZVGetCombatServices().mIsComputerPlayer;
    return computer != nullptr && computer(u->GetOwner());
}

} // namespace

// With orderOnly just the current order counts. Otherwise the whole of queue 0 is searched, so an
// attack move that waits behind other goals already counts.
bool ZVUnitClass::IsAttackMoving(const ZVComplexUnit& u, bool orderOnly) const
{
    if (orderOnly) {
        const G* g = Order(u);
        return g != nullptr && g->GetType() == kzvGoalLocation && !IsPassive(*g);
    }
    // The cast only serves to reach the queue; its goals are read and not changed.
    const ZVGoalQueueContainer* queue = const_cast<ZVComplexUnit&>(u).GetGoalQueue(0);
    if (queue == nullptr) return false;
    for (const G* g : queue->GetGoals())
        if (g->GetType() == kzvGoalLocation && !IsPassive(*g)) return true;
    return false;
}

// Maps a condition code to its test. An unknown code gives null, which the caller has to check. Of
// the tests, only 2069 and 8015 use the goal passed in; the others look at the unit's current
// order. Codes 5004, 8015, 9000, 9004, 9006 and 20002 can change the unit when asked.
ZVUnitClass::ConditionTest ZVUnitClass::GetConditionTest(int32_t code)
{
    switch (code) {
    // Stricter than IsAttackMoving: the current order must be the attack move, and the class must
    // be capable of one.
    case 2029: return [](U* u, G*) {
        const G* g = Order(*u);
        return g != nullptr && g->GetType() == kzvGoalLocation && u->GetClass()->CanAttackMove() && !IsPassive(*g);
    };
    case 2035: return AimWithinMinimumRange;
    case 2037: return [](U* u, G*) { return ZVLastAttacker(*u) != nullptr && ActiveAttacker(*u) != nullptr; };
    // Asks only how near the last attacker is, not whether it lives or still attacks.
    case 2039: return [](U* u, G*) {
        const U* a = ZVLastAttacker(*u);
        return a != nullptr && Distance2D2(*u, *a) < ZVGetCombatServices().mRetaliationRangeSquared;
    };
    case 2040: return [](U* u, G*) { return ZVLastAttacker(*u) != nullptr && ZVLastAttacker(*u)->mStealthed == 0; };
    case 2041: return [](U* u, G*) {
        const U* a = ZVLastAttacker(*u);
        return u->GetAttack() > 0.0f && a != nullptr && a->mHitPoints > 0 && a->IsTargetOf(*u->GetClass()) &&
               CanDamage(*u, *a);
    };
    case 2043: return [](U* u, G*) { return ZVLastAttacker(*u) != nullptr && ZVLastAttacker(*u)->GetClass()->mUnitType != 3; };
    // For class 507 readiness means having cargo; for the others both reload timers must have run
    // out.
    case 2044: return [](U* u, G*) {
        if (u->GetClass()->mId == 507) return !u->mCargo.empty();
        return u->mCombat.mReloadTimer <= 0 && u->mCombat.mSecondReloadTimer <= 0;
    };
    case 2045: return CanFlee;
    case 2047: return [](U* u, G*) { return u->mCombat.mIgnoreEnemies == 0 && !u->mFlags.Test(11) && Engages(*u); };
    case 2048: return EnemyInsideContactSight;
    // An attack move overrides the duty to hold the contact area.
    case 2049: return [](U* u, G*) { return Behaviour(*u, kHoldArea) && !u->GetClass()->IsAttackMoving(*u, false); };
    case 2050: return CanIMoveFreely;
    case 2051: return [](U* u, G*) {
        return (Behaviour(*u, kPursue) || u->GetClass()->IsAttackMoving(*u, false)) && u->mHolder.Get() == nullptr;
    };
    // A heading of -10000 marks that no first contact is recorded; AcquireTarget reads the same
    // mark.
    case 2052: return [](U* u, G*) { return u->mCombat.mInitialContactHeading != -10000.0f; };
    // Free to take a new target: idle, or busy only with a building that cannot fight back.
    // ShouldIRetaliate makes the same distinction.
    case 2057: return [](U* u, G*) {
        const G* g = Order(*u);
        if (g == nullptr) return true;
        const U* t = g->GetType() == kzvGoalAttackUnit ? g->GetWorkTarget() : nullptr;
        return t != nullptr && t->GetClass()->IsBuilding() && t->GetAttack() == 0.0f;
    };
    case 2058: return AmmoExhausted;
    // Strictly past the due time, whereas ShouldStopAdvancing already passes at the due
    // millisecond itself.
    case 2069: return [](U* u, G* goal) {
        return goal != nullptr && (goal->IsAttack() || goal->GetType() == kzvGoalCastCalamity) &&
               u->mCombat.mNextRangeCheck < Now();
    };
    case 4008:
    case 6001: return [](U* u, G*) { return u->mResourceAmount == 0; };
    // True when the hit points are below the remembered value; InitializeNewUnit sets both alike
    // so that a new unit does not seem wounded.
    case 5000: return [](U* u, G*) { return u->mPreviousHitPoints > u->mHitPoints; };
    // Goes straight to the search, without the tests for engagement and ammunition that 20002
    // makes first.
    case 5004: return [](U* u, G*) { return u->GetClass()->AcquireTarget(*u, Order(*u)); };
    case 5009: return [](U* u, G*) { return OrderType(*u) == kzvGoalLocation; };
    case 5010: return [](U* u, G*) { return OrderType(*u) == kzvGoalAttackUnit; };
    case 5013: return OwnerIsHuman;
    case 5014: return OwnerIsComputer;
    case 5015: return [](U* u, G*) { return ZVUUIsEnemyInLineOfSight(*u); };
    case 5016: return [](U* u, G*) { return Order(*u) != nullptr && Order(*u)->IsCommanded(); };
    case 5017: return [](U* u, G*) { return OrderType(*u) == kzvGoalExplore; };
    case 5018: return [](U*, G*) { return true; };
    case 5020: return [](U* u, G*) { return OrderType(*u) == kzvGoalCastCalamity; };
    case 5021: return [](U* u, G*) { return NotPlayerOrder(*u); };
    case 5022: return [](U* u, G*) { return Order(*u) != nullptr; };
    case 5023: return [](U* u, G*) { return OrderType(*u) == kzvGoalAttackGround; };
    case 5024: return [](U* u, G*) { return Elapsed(*u, 1000); };
    case 5025: return [](U* u, G*) { return Elapsed(*u, 2000); };
    case 5026: return [](U* u, G*) { return Elapsed(*u, 3000); };
    case 5027: return LocationOffMap;
    case 5029: return [](U* u, G*) { return Elapsed(*u, 1500); };
    case 5030: return [](U* u, G*) { return u->GetClass()->mClassFlags.Test(30); };
    case 5034: return [](U* u, G*) { return u->GetClass()->mClassFlags.Test(34); };
    case 5035: return [](U* u, G*) {
        const ZVGoalQueueContainer* q = u->GetGoalQueue(0);
        return q != nullptr && q->GetGoals().size() == 1;
    };
    case 6000: return DyingFinished;
    case 6002: return [](U* u, G*) { return u->mRottingAwayTime == 0; };
    case 7000: return [](U*, G*) { return true; }; // a unit without a group has reached it
    // 16 is a squared distance, so the unit must be less than 4 from the target point, height
    // included.
    case 7001: return [](U* u, G*) {
        const G* g = Order(*u);
        if (g == nullptr) return false;
        GE3DPoint p;
        g->GetTargetPoint(p);
        return Distance3D2(u->GetPosition3D(), p) < 16.0f;
    };
    case 7002: return [](U*, G*) { return false; };
    case 8000: return [](U* u, G*) { return u->mCombat.mMovePrepared != 0 && !u->mWaypoints.empty(); };
    case 8012: return [](U* u, G*) { return u->GetMaxVelocity() > 0.1f; };
    case 8013: return [](U* u, G*) { return u->mCombat.mPacking == 0; };
    case 8015: return ShouldStopAdvancing;
    case 9000: return ObstacleDetected;
    case 9004: return Arrived;
    case 9005: return [](U* u, G*) { return !u->mWaypoints.empty(); };
    case 9006: return NoMoreWaypoints;
    case 9013: return [](U* u, G*) { return OrderType(*u) == kzvGoalLocation && Order(*u)->IsPatrolPoint(); };
    case 9016: return [](U* u, G*) { return Order(*u) != nullptr && u->IsOnAutoWaypointMove(); };
    case 9017: return [](U* u, G*) { return u->mWaypoints.size() == 1; };
    case 11001: return [](U* u, G*) { return OrderType(*u) == kzvGoalLocation; };
    case 12014: return [](U* u, G*) {
        const uint8_t t = OrderType(*u);
        return t != kzvGoalAttackUnit && t != kzvGoalAttackGround;
    };
    case 15001: return [](U* u, G*) {
        const U* t = OrderType(*u) == kzvGoalAttackUnit ? OrderTarget(*u) : nullptr;
        return t != nullptr && ZVIsFriendly(u->GetOwner(), t->GetOwner());
    };
    // CanConvertUnit needs a place for its busy answer, which is of no interest here.
    case 15009: return [](U* u, G*) {
        const U* a = ZVLastAttacker(*u);
        bool busy = false;
        return a != nullptr && u->GetClass()->CanConvertUnit(*u, *a, busy);
    };
    // An attack order held by a unit without attack strength, or by one with category flag 3.
    // Class 1385 is left out.
    case 15004: return [](U* u, G*) {
        const G* g = u->GetCurrentGoal();
        return g != nullptr && g->GetType() == kzvGoalAttackUnit && u->GetClass()->mId != 1385 &&
               (u->GetAttack() == 0.0f || u->GetClass()->mCategoryFlags.Test(3));
    };
    // An interval of 0 means the class does not search. The countdown must be exactly 0; since
    // InitializeNewUnit starts it at the full interval, a new unit does not search at once.
    case 18000: return [](U* u, G*) {
        return u->GetClass()->mHealSearchInterval != 0.0f && u->mCombat.mHealSearchCountdown == 0.0f;
    };
    case 19004: return [](U* u, G*) { return u->mGrowthRate < 1.0f; };
    case 19005: return [](U* u, G*) { return u->mGrowthRate >= 1.0f; };
    case 19006:
    case 19007:
    case 19008: return [](U*, G*) { return false; }; // no herd record
    case 20000: return ShouldIRun;
    case 20001: return ShouldIRetaliate;
    case 20002: return CanISeeEnemy;
    default: return nullptr;
    }
}

// Finds the nearest full unit this class may fight around a tile and assigns nothing. Returns null
// when there is no map or nobody suitable.
ZVComplexUnit* ZVUnitClass::FindEnemyNear(const ZVComplexUnit& unit, int32_t cx, int32_t cy, float rangeFactor) const
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return nullptr;
    const float reachOfWeapon = unit.GetRange() * rangeFactor;
    // The wider of sight and scaled weapon range. A range that is not finite is dropped, since it
    // could not be turned into a tile count below.
    const float sight = std::max(unit.GetLineOfSight(), std::isfinite(reachOfWeapon) ? reachOfWeapon : 0.0f);
    const int32_t reach = int32_t(std::ceil(sight));
    // The square of tiles is rounded up and then cut to a circle. With a sight of 4.5 the square
    // reaches 5 tiles and the limit is 20: offsets 4 and 2 stay in, 5 and 0 drop out.
    const int64_t reach2 = int64_t(std::floor(sight * sight));
    ZVComplexUnit* best = nullptr;
    int64_t bestDistance = 0;
    for (int32_t y = cy - reach; y <= cy + reach; ++y) {
        for (int32_t x = cx - reach; x <= cx + reach; ++x) {
            if (x < 0 || y < 0) continue;
            const int64_t d = int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy);
            // Tiles no nearer than the best are skipped before any lookup. Of equally near tiles
            // the first in scan order wins, by lower y and then lower x.
            if (d > reach2 || (best != nullptr && d >= bestDistance)) continue;
            const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile == nullptr) continue;
            for (const RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
                auto* other = static_cast<ZVUnit*>(node->mUnit);
                ZVComplexUnit* full = other != nullptr ? other->GetComplexUnit() : nullptr;
                if (full == nullptr || full == &unit || full->mHitPoints <= 0 || full->GetClass() == nullptr) continue;
                if (ZVIsFriendly(unit.GetOwner(), full->GetOwner()) || !full->IsTargetOf(*this)) continue;
                // Nature's units (animals, wrecks) are never sought out.
                if (full->GetOwner() != nullptr && full->GetOwner()->GetPlayerNumber() == 0) continue;
                if (!CanDamage(unit, *full)) continue;
                best = full;
                bestDistance = d;
                // All units on a tile share its distance, so the first suitable one settles it.
                break;
            }
        }
    }
    return best;
}

// True only when an attack goal was really assigned; finding a target is not enough. The order of
// the steps matters: the interval, the place to search from, the target, the goal, and then the
// next scan time and flag 22.
bool ZVUnitClass::AcquireTarget(ZVComplexUnit& u, ZVUnitGoal* goal)
{
    ZVCombatServices& cs = ZVGetCombatServices();
    const bool forced = goal != nullptr && goal->GetType() == kzvGoalLocation && !IsPassive(*goal);
    // An active attack move ignores the interval. For the others an early return leaves flag 22 as
    // the last scan set it.
    if (!forced && u.mCombat.mNextTargetScan > Now()) return false;
    bool result = false;
    int32_t cx = u.GetTileX(), cy = u.GetTileY();
    bool search = u.mCombat.mIgnoreEnemies == 0 && !u.mFlags.Test(11);
    bool ownTile = true;
    if (search && u.mHolder.Get() != nullptr) {
        const ZVComplexUnit* holder = u.mHolder.Get();
        // A held unit searches only from a holder of kind 30 with class flag 42, and then from the
        // holder's tile.
        search = holder->GetClass() != nullptr && holder->GetClass()->mKind == 30 && holder->GetClass()->mClassFlags.Test(42);
        cx = holder->GetTileX();
        cy = holder->GetTileY();
        ownTile = false;
    } else if (search && u.mCombat.mInitialContactHeading != -10000.0f && Behaviour(u, kHoldArea) &&
               (goal == nullptr || !goal->IsCommanded())) {
        // A unit told to hold its area searches around the place of first contact, so its targets
        // do not lead it further away. A commanded order lifts this.
        cx = int32_t(std::floor(u.mCombat.mInitialContact[0] + 0.5f));
        cy = int32_t(std::floor(u.mCombat.mInitialContact[1] + 0.5f));
        ownTile = false;
    }
    // On its own tile a unit without attack strength has no reason to search, unless its class is
    // of the priest kind.
    if (search && ownTile && !(u.GetAttack() > 0.0f) && mIsPriestKind == 0) search = false;
    // The automatic target search: from the unit's own tile (the list search
    // for weapons of type 60), else around the centre with the plain range.
    ZVComplexUnit* target = !search ? nullptr : ownTile ? ZVUUFindAutoTarget(u) : ZVUUFindAutoTargetInArea(u, cx, cy, 1.0f);
    if (target != nullptr) {
        const ZVUnitGoal* current = u.GetCurrentGoal();
        bool allowed = true;
        // An automatic attack in progress is not given up for a building that cannot fight.
        if (current != nullptr && current->GetType() == kzvGoalAttackUnit && !current->IsCommanded() &&
            target->GetClass()->IsBuilding() && target->GetAttack() == 0.0f)
            allowed = false;
        // An idle unit of the priest kind does not start an attack by itself.
        if (allowed && current == nullptr && mIsPriestKind != 0) allowed = false;
        ZVUnitGoal* attack = allowed && cs.mMakeAttackGoal != nullptr ? cs.mMakeAttackGoal(u, *target) : nullptr;
        if (attack != nullptr) {
            // Travelling and exploring goals are passed to AssignGoal with the suspend flag set;
            // other goals are not.
            const bool suspend = goal != nullptr && (goal->GetType() == kzvGoalLocation || goal->GetType() == kzvGoalExplore);
            u.AssignGoal(attack, suspend, 0);
            result = true;
            if (mIsFightingUnit == 1 && target->GetClass()->mIsFightingUnit == 0) u.mFlags.Set(20);
            // Player number 0 is nature, and a fight with its units is not reported.
            if (cs.mMarkCombatEngaged != nullptr && target->GetOwner() != nullptr &&
                target->GetOwner()->GetPlayerNumber() != 0)
                cs.mMarkCombatEngaged(u.GetOwner(), *target);
        }
    }
    // Set after fruitless scans too, which is what limits the cost. With an interval of 500, a
    // scan at 12000 bars the next until 12500. A negative interval counts as 0.
    u.mCombat.mNextTargetScan = Now() + uint32_t(std::max(0, mTargetScanIntervalMs));
    if (result)
        u.mFlags.Clear(22);
    else
        u.mFlags.Set(22);
    return result;
}

// Must run before units of kinds 5 and 8 can have their condition codes looked up through the
// register.
void ZVRegisterBaseConditions()
{
    // Adapts the unsigned code of the register to the signed one of GetConditionTest; unknown
    // codes still come back as null.
    const ZVConditionFinder base = [](uint32_t code) -> ZVConditionTest {
        return ZVUnitClass::GetConditionTest(int32_t(code));
    };
    ZVSetKindConditionFinder(5, base);
    // Hovercraft have no tests of their own: they answer as every unit
    // does. (The towers and fortresses, land transports that stand, are the
    // buildings' register.)
    ZVSetKindConditionFinder(8, base);
}
