// Regeneration, garrison healing, conversion and the reduced update, and the
// unit's responses to an attack.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Healing points per step from the unit's upgrade. A unit without stats and a negative value both
// give 0, so a caller can test for above 0 and nothing here can take hit points away.
int32_t SelfHealAmount(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    return stats != nullptr ? std::max(stats->mHealingPoints, 0) : 0;
}

int32_t GarrisonHealAmount(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    return stats != nullptr ? stats->mRepairRate : 0;
}

} // namespace

// Adds the healing points about once a second while the unit is in state 5000. Category 1
// buildings also heal in state 13000, and air classes and kind 25 in whatever state they are. In
// other cases the remembered amount is cleared and the timer stands still.
void ZVUnitClass::RegenerateHitPoints(ZVComplexUnit& u, uint32_t tickMs)
{
    if (ZVGetCombatServices().mPaused) return;
    ZVCombatState& c = u.mCombat;
    const int32_t state = u.GetStateCode();
    const bool eligible = state == 5000 || (IsBuildingOfCategory1() && state == 13000) ||
                          (mMovementDomain & kzvDomainAir) != 0 || mKind == 25;
    if (!eligible) {
        c.mLastHealAmount = 0;
        return;
    }
    int32_t timer = c.mHealTimer - int32_t(tickMs);
    if (timer <= 0) {
        const int32_t a = SelfHealAmount(u);
        // The remembered amount only rises while the unit stays eligible. If the healing points
        // drop below it, this step heals nothing until an ineligible moment sets it back to 0.
        if (c.mLastHealAmount <= a) {
            c.mLastHealAmount = a;
            // The sum is taken in 64 bits and capped: 95 points with 10 healing and a maximum of
            // 100 give 100. At 100 the result equals the current value, so neither the hit points
            // nor the event are touched, and a unit at 0 is not brought back.
            const int64_t healed = std::min<int64_t>(int64_t(u.mHitPoints) + a, u.GetMaxHitPoints());
            if (u.mHitPoints >= 1 && healed >= 1 && healed != u.mHitPoints) {
                u.SetHitPoints(int32_t(healed), true);
                if (u.GetTile() != nullptr && !IsBuilding()) u.CreateEvent(8, 0, nullptr, false, false);
            }
        }
        timer = 1000;
    }
    // The timer is shared with HealCarriedUnits. While this unit heals a cargo, that method does
    // the counting and the reset; storing the value here as well would take the tick off twice and
    // heal the cargo too fast.
    if (!(GarrisonHealAmount(u) != 0 && !u.mCargo.empty())) c.mHealTimer = timer;
}

// Every 5000 ms the unit gains mDb860 ability points, up to mMaxMana. A rate below 1 returns
// before the timer is touched, so the countdown stands still until the class has a rate.
void ZVUnitClass::RegenerateMana(ZVComplexUnit& u, uint32_t tickMs)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (ZVGetCombatServices().mPaused || stats == nullptr) return;
    const int32_t r = stats->mDb860;
    if (r < 1) return;
    u.mCombat.mManaTimer -= int32_t(tickMs);
    if (u.mCombat.mManaTimer < 1) {
        // With 95 points, a rate of 10 and a maximum of 100 the result is 100. Points above the
        // maximum, for instance after the maximum fell, are cut down to it here.
        u.mAbilityPoints = int32_t(std::min<int64_t>(int64_t(u.mAbilityPoints) + r, stats->mMaxMana));
        u.mCombat.mManaTimer = 5000;
    }
}

// Heals each living carried unit by the holder's repair rate once a second, capped at that unit's
// own maximum. The timer does not move while the game is paused, the rate is 0 or the cargo is
// empty.
void ZVUnitClass::HealCarriedUnits(ZVComplexUnit& u, uint32_t tickMs)
{
    const int32_t g = GarrisonHealAmount(u);
    if (ZVGetCombatServices().mPaused || g == 0 || u.mCargo.empty()) return;
    u.mCombat.mHealTimer -= int32_t(tickMs);
    if (u.mCombat.mHealTimer >= 1) return;
    // A holder without hit points heals nobody, though its timer is still reset below. The loop
    // runs over a copy of the cargo, so a change to the list during SetHitPoints cannot disturb
    // it.
    if (u.mHitPoints > 0)
        for (ZVComplexUnit* carried : std::vector<ZVComplexUnit*>(u.mCargo))
            if (carried->mHitPoints >= 1)
                carried->SetHitPoints(
                    int32_t(std::min<int64_t>(int64_t(carried->mHitPoints) + g, carried->GetMaxHitPoints())), true);
    u.mCombat.mHealTimer = 1000;
}

// One tick of a conversion. The target comes from the current attack goal, a minimum time must
// pass, and then one roll is made per full second with a chance that grows with time. From the
// maximum time on, or with instant conversions, it succeeds at once.
void ZVUnitClass::AttemptConversion(ZVComplexUnit& u, uint32_t tickMs)
{
    // Converters of flag 27 also take units that hold a protecting modifier
    // (kind 4).
    constexpr uint32_t kProtectedConvertsFlag = 27;
    ZVCombatServices& cs = ZVGetCombatServices();
    ZVCombatState& c = u.mCombat;
    const int32_t cost = cs.mConversionCost != nullptr ? cs.mConversionCost(u) : 0;
    // The cost is only compared here, not deducted. A unit short of points keeps its goal and
    // tries again on a later tick.
    if (u.mAbilityPoints < cost) return;
    ZVUnitGoal* goal = u.GetFirstRealGoal();
    ZVComplexUnit* target = goal != nullptr && goal->GetType() == kzvGoalAttackUnit ? goal->GetWorkTarget() : nullptr;
    const bool instant = cs.mInstantConversions != nullptr && cs.mInstantConversions(u.GetOwner()) > 0;
    const ZVUnitClassUpgrade* stats = u.GetStats();
    // The target is tested again each tick because its owner, the stance or its modifiers may have
    // changed since the goal was given. This comes before the pause check, so a goal that no
    // longer holds is dropped even while the game is paused.
    if (target == nullptr || target->GetOwner() == u.GetOwner() || ZVGetStance(u.GetOwner(), target->GetOwner()) == 0 ||
        (target->GetClass()->IsBuilding() && (stats == nullptr || stats->mConvertBuildings == 0)) ||
        (!mClassFlags.Test(kProtectedConvertsFlag) && ZVUnitHasModifier(*target, 4))) {
        u.ClearGoalQueue(0);
        // State 5000 is set only when clearing the queue left no goal; a goal that remains keeps
        // the state it has.
        if (u.GetCurrentGoal() == nullptr) u.SetState(5000);
        EnterState(u);
        return;
    }
    if (cs.mPaused) return;
    const uint32_t now = ZVGetSimulationClock().mNowMs;
    const int64_t elapsed = int64_t(now) - int64_t(c.mConversionStart);
    if (elapsed < mMinConversionTimeMs && !instant) return;
    // Time is gathered only after the minimum time has passed, so waiting through that minimum
    // does not save up rolls.
    const int32_t acc = c.mConversionAccumulator + int32_t(tickMs);
    if (acc < 1000 && !instant) {
        c.mConversionAccumulator = acc;
        return;
    }
    float chance = 1.0f;
    float r = 1.0f;
    if (!instant && elapsed < mMaxConversionTimeMs) {
        const float power = stats != nullptr ? stats->mConversionRate : 0.0f;
        const float resistance = GetConversionResistance(*target);
        const int64_t seconds = (elapsed - mMinConversionTimeMs) / 1000;
        // Resistance removes its share of the power, and the rest counts once per whole second
        // past the minimum. Power 0.1, resistance 0.5, a minimum of 4000 ms and 7900 ms elapsed
        // give 3 seconds and (0.1 - 0.05) * 3 = 0.15.
        chance = (power - resistance * power) * float(seconds);
        if (!(chance >= 1.0f)) {
            URandom* random = ZVGetUnitServices().mRandom;
            // Without a random source r stays 1, so the roll fails for every chance below 1. A
            // chance of 1 or more skips the draw and passes the test below, as r is 1 there too.
            r = random != nullptr ? float(random->Generate()) : 1.0f;
        }
    }
    if (r <= chance) {
        c.mConversionAccumulator = 0;
        CompleteConversion(u, *target);
    } else {
        // The part beyond the full second is kept: 1040 ms leave 40, so rolls keep an average pace
        // of one per second whatever the tick length.
        c.mConversionAccumulator = acc - 1000;
    }
}

void ZVUnitClass::UpdateReduced(ZVComplexUnit& u, uint32_t tickMs)
{
    u.mPreviousHitPoints = u.mHitPoints;
    // The frame must be read before the animation advances, since the attack check needs both the
    // old frame and the number of steps taken.
    const uint32_t before = u.mGraphicsFrame;
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    const int32_t state = u.GetStateCode();
    ZVCombatState& c = u.mCombat;
    if (state == 2001 || state == 2002 || state == 2021) {
        FireAttackAtAnimationFrame(u, steps, before);
    } else if (state == 6001) {
        // Resources rot one unit each full 4000 ms; the remainder is kept.
        c.mRotTime += int32_t(tickMs);
        if (c.mRotTime >= 4000) {
            // After 9500 ms this takes 2 units and leaves 1500 ms for the next ticks, so a long
            // tick loses no time.
            const int32_t units = c.mRotTime / 4000;
            u.mResourceAmount = std::max(0, u.mResourceAmount - units);
            c.mRotTime -= units * 4000;
        }
    } else if (state == 6002) {
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
    }
    if (mConversionAbility > 0 && state != 2001 && state != 2002 && state != 2021 && state != 6001)
        c.mConversionStart = 0;
}

// Answers the last attacker with an attack goal, calls nearby units of the same owner to help, and
// then forgets the attacker. The reference keeps the attacker alive while goals are assigned.
void ZVUnitClass::RetaliateAgainstAttacker(ZVComplexUnit& u)
{
    ZVCombatServices& cs = ZVGetCombatServices();
    ZVComplexUnit* attacker = ZVLastAttacker(u);
    if (attacker != nullptr && cs.mMakeAttackGoal != nullptr) {
        attacker->Reference();
        // An attacker inside a holder cannot be the goal itself, so the holder becomes the target
        // for this unit and for its helpers.
        ZVComplexUnit* target = attacker->mHolder.Get() != nullptr ? attacker->mHolder.Get() : attacker;
        const uint32_t player = u.GetOwner() != nullptr ? u.GetOwner()->GetPlayerNumber() : 0;
        if (ZVUnitGoal* goal = cs.mMakeAttackGoal(u, *target)) u.AssignGoal(goal, true, 0);
        // A call for help: own units in 5 tiles that have nothing better to
        // do join in (a citizen attacked by nature calls nobody).
        const uint32_t targetPlayer = target->GetOwner() != nullptr ? target->GetOwner()->GetPlayerNumber() : 0;
        const bool citizen = mKind == 6 || mKind == 22;
        if (player != 0 && !(citizen && targetPlayer == 0)) {
            ZVMap* map = ZVGetUnitServices().mMap;
            std::vector<ZVComplexUnit*> near;
            const GE3DPoint& p = u.GetPosition3D();
            for (int32_t y = u.GetTileY() - 5; map != nullptr && y <= u.GetTileY() + 5; ++y)
                for (int32_t x = u.GetTileX() - 5; x <= u.GetTileX() + 5; ++x) {
                    // Negative coordinates are sorted out before the cast, which would turn them
                    // into huge tile numbers.
                    const RTSTile* tile = x >= 0 && y >= 0 ? map->GetTileAt((unsigned long)x, (unsigned long)y) : nullptr;
                    for (const RTSTUnitList* n = tile != nullptr ? tile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
                        ZVComplexUnit* other = static_cast<ZVUnit*>(n->mUnit)->GetComplexUnit();
                        if (other == nullptr || other == &u) continue;
                        const GE3DPoint& q = other->GetPosition3D();
                        const float dx = p.GetX() - q.GetX(), dy = p.GetY() - q.GetY(), dz = p.GetZ() - q.GetZ();
                        // The square of tiles is narrowed to a sphere of radius 5, and height
                        // counts: offsets 3, 4, 0 give 25 and join, while 3, 4, 1 give 26 and do
                        // not.
                        if (dx * dx + dy * dy + dz * dz <= 25.0f) near.push_back(other);
                    }
                }
            for (auto it = near.rbegin(); it != near.rend(); ++it) {
                ZVComplexUnit* helper = *it;
                const ZVUnitClass* hc = helper->GetClass();
                if (helper->mHitPoints < 1 || helper->GetOwner() != u.GetOwner() || hc == nullptr) continue;
                if (!hc->mBehaviour.AppliesTo(false) || hc->mIsProjectileKind != 0 || hc->mKind == 6) continue;
                if (!target->IsTargetOf(*hc) || !(helper->GetAttack() > 0.0f)) continue;
                if (helper->IsRememberedUnreachable(*target, false)) continue;
                const ZVUnitGoal* current = helper->GetCurrentGoal();
                if (current != nullptr) {
                    // A busy helper is taken off its goal only when it is attacking a building
                    // that has no attack of its own; any other goal keeps it where it is.
                    const ZVComplexUnit* t = current->GetType() == kzvGoalAttackUnit ? current->GetWorkTarget() : nullptr;
                    if (t == nullptr || !t->GetClass()->IsBuilding() || t->GetAttack() != 0.0f) continue;
                }
                if (ZVUnitGoal* goal = cs.mMakeAttackGoal(*helper, *target)) {
                    helper->AssignGoal(goal, true, 0);
                    if (hc->GetStateByCode(2001) != nullptr || hc->mBehaviourStates == nullptr)
                        GoToState(*helper, 2001);
                }
            }
        }
        attacker->ReleaseReference();
    }
    // Cleared even when no goal could be made, so one attack is answered once.
    u.mAttacker.Set(nullptr);
}

void ZVUnitClass::Update(ZVComplexUnit& unit, uint32_t tickMs)
{
    (void)unit;
    (void)tickMs;
}

void ZVUnitClass::CountDownCargoEjection(ZVComplexUnit& holder, uint32_t tickMs) const
{
    if (!mClassFlags.Test(kzvSharedGarrisonFlag) || holder.mCargo.empty()) return;
    // An ejected unit leaves the cargo: walk a held copy.
    std::vector<ZVComplexUnit*> cargo = holder.mCargo;
    // All references are taken before the first timer runs, because ejecting one unit may affect
    // others in the copy; they are given back only after the whole walk.
    for (ZVComplexUnit* unit : cargo) unit->Reference();
    for (ZVComplexUnit* unit : cargo)
        if (unit->mHolder.Get() == &holder) unit->UpdateEjectTimer(tickMs);
    for (ZVComplexUnit* unit : cargo) unit->ReleaseReference();
}


// A unit whose move was prepared walks its waypoints: it starts to follow
// them once they are there, takes the next one each time it reaches one and
// brakes after the last; the move is then no longer prepared.
void ZVUnitClass::FollowPreparedPath(ZVComplexUnit& u, bool afterModel)
{
    // Called twice per tick, before and after the movement model. The first call starts the walk,
    // the second reacts to what the model did. A prepared move without waypoints yet simply waits.
    if (u.mCombat.mMovePrepared == 0 || u.mHitPoints <= 0) return;
    if (!afterModel) {
        if (!u.mWaypoints.empty() && u.mCurrentPhysicsAction != kzvPhysicsFollowPath &&
            u.mCurrentPhysicsAction != kzvPhysicsDying) {
            u.mCurrentPhysicsAction = kzvPhysicsFollowPath;
            u.mReachedWaypoint = 0;
            u.mHaltA = 0;
        }
        return;
    }
    if (u.mCurrentPhysicsAction != kzvPhysicsFollowPath) return;
    if (u.mReachedWaypoint != 0 && !u.mWaypoints.empty()) {
        u.mReachedWaypoint = 0;
        u.PopWaypoint();
    }
    if (!u.mWaypoints.empty()) return;
    // With the last waypoint gone the move ends here, and the next tick's calls return at once.
    u.mCombat.mMovePrepared = 0;
    u.mCurrentPhysicsAction = kzvPhysicsStop;
}

void ZVUnitClass::UpdateLandUnit(ZVComplexUnit& u, uint32_t tickMs)
{
    u.mPreviousHitPoints = u.mHitPoints;
    // The two path calls must enclose the model's update: the first sets the action it works on,
    // the second handles a waypoint reached in that same update.
    if (u.GetTileX() != -10000 && mMovementModel != nullptr) {
        FollowPreparedPath(u, false);
        mMovementModel->Update(u);
        FollowPreparedPath(u, true);
    }
    // The turrets turn toward the target (nothing for a unit without any;
    // orbitals, treads and wheels move on screen only).
    AimTurrets(u, tickMs);
    CountDownCooldown(u, tickMs);
    const uint32_t before = u.mGraphicsFrame;
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats != nullptr && stats->mMaxMana > 0) RegenerateMana(u, tickMs);
    // The state is read once for the rest of the update. A conversion completed below changes the
    // unit's state, but the later branches still go by the old one until the next tick.
    const int32_t state = u.GetStateCode();
    if (state == 2004) AttemptConversion(u, tickMs);
    if (state == 6002 && u.mRottingAwayTime > 0) {
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
        u.mCombat.mRottingTimeChanged = 1;
    }
    if (state == 2001 || state == 2002 || state == 2021 || state == 2027) FireAttackAtAnimationFrame(u, steps, before);
    // A healer's work step while it heals (citizens run their goals' work
    // steps in their own update).
    if (state == 16001 && u.mIsCitizen == 0)
        if (ZVUnitGoal* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() == kzvGoalHealUnit)
            goal->DoWork(&u);
    CountDownHealSearch(u, tickMs);
    if (SelfHealAmount(u) > 0) {
        if (state == 5000)
            RegenerateHitPoints(u, tickMs);
        else
            u.mCombat.mLastHealAmount = 0;
    }
}

// Follows the land update's order, with camouflage and looping sound added, but has no conversion,
// no healer's work step and no attack in state 2027. The caller decides whether the unit looks for
// others to heal.
void ZVUnitClass::UpdateNavalUnit(ZVComplexUnit& u, uint32_t tickMs, bool healSearch)
{
    u.mPreviousHitPoints = u.mHitPoints;
    if (u.GetTileX() != -10000 && mMovementModel != nullptr) {
        FollowPreparedPath(u, false);
        mMovementModel->Update(u);
        FollowPreparedPath(u, true);
    }
    AimTurrets(u, tickMs);
    CountDownCooldown(u, tickMs);
    UpdateCamouflage(u, tickMs);
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats != nullptr && stats->mMaxMana > 0) RegenerateMana(u, tickMs);
    const uint32_t before = u.mGraphicsFrame;
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    UpdateLoopingSound(u, tickMs);
    const int32_t state = u.GetStateCode();
    if (state == 2001 || state == 2002 || state == 2021) FireAttackAtAnimationFrame(u, steps, before);
    if (state == 6002 && u.mRottingAwayTime > 0) {
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
        u.mCombat.mRottingTimeChanged = 1;
    }
    if (healSearch) CountDownHealSearch(u, tickMs);
    if (SelfHealAmount(u) > 0) {
        if (state == 5000)
            RegenerateHitPoints(u, tickMs);
        else
            u.mCombat.mLastHealAmount = 0;
    }
}

void ZVUnitClass::CompleteConversion(ZVComplexUnit& converter, ZVComplexUnit& target)
{
    // The game's conversion service when there is one (it also serves the
    // conversions of hits), else the unit conversion itself.
    if (target.mHitPoints > 0 && converter.GetOwner() != nullptr) {
        const ZVCombatServices& cs = ZVGetCombatServices();
        if (cs.mConvertUnit != nullptr)
            cs.mConvertUnit(target, converter);
        else
            ZVUUConvertUnit(&target, converter.GetOwner()->GetPlayerNumber(), true, 1, 0);
    }
    // Reached also when the target is dead or the converter has no owner, so the converter changes
    // state even if nothing was converted.
    GoToState(converter, 2032);
}

// Looks for a living, damaged unit that is no building and belongs to the healer's owner or a
// friendly one. A radius of 0 means the healer's line of sight; out is null when nothing is found.
bool ZVUnitClass::FindUnitToHeal(ZVComplexUnit& healer, float radius, ZVComplexUnit*& out) const
{
    out = nullptr;
    if (radius == 0.0f) radius = healer.GetLineOfSight();
    ZVUnitList near;
    const GE3DPoint& at = healer.GetPosition3D();
    ZVUUCollectUnitsInRadiusByTiles(at.GetX(), at.GetY(), radius, near);
    for (ZVComplexUnit* u : near) {
        if (u == nullptr || u == &healer || u->mHitPoints < 1 || u->mHitPoints >= u->GetMaxHitPoints()) continue;
        if (u->GetClass() == nullptr || u->GetClass()->IsBuilding()) continue;
        if (u->GetOwner() != healer.GetOwner() && !ZVIsFriendly(healer.GetOwner(), u->GetOwner())) continue;
        // There is no early exit: a later match replaces an earlier one, so the result is the last
        // in the collected order, not the nearest or the most damaged.
        out = u;
    }
    return out != nullptr;
}
