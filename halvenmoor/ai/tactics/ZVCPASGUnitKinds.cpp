/*
 * Sets how sea, transport and air members differ from the ordinary sub-group member, mostly by a
 * behaviour kind and a few overrides. Aircraft have the richest part: Think handles the idle and
 * off-map actions itself, sends an aircraft without orders to the sub-group's task through
 * IdleStep, and leaves other actions to the base. A bomber also picks its own target in
 * AttackBestTarget, while a fighter is put into the off-map action when it has no tile.
 * ZVCPCreateVehicleTactics turns a behaviour kind into the matching object.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUnitKinds.h"

#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::DistanceSquared;

// Action codes that the aircraft's Think compares with mAction.
constexpr uint32_t kIdle = 0, kOffMap = 700, kSearchTargets = 800;
constexpr int32_t kStateLanding = 1008;
constexpr int32_t kStateAttack = 2016;
constexpr uint32_t kNoOrdersFlag = 26;
// In squared tiles: a target 6 by 8 tiles away gives 36 + 64 = 100 and is still kept, one 7 by 8
// away gives 113 and is not.
constexpr long kKeepTargetSquared = 100;
constexpr float kTransportHurtShare = 0.85f;

U2DPoint<long> TileOf(const ZVComplexUnit& u) { return U2DPoint<long>(u.GetTileX(), u.GetTileY()); }

} // namespace

ZVCPASGUSea::ZVCPASGUSea(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup) : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourSea;
}

ZVCPASGUTransport::ZVCPASGUTransport(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourTransport;
}

bool ZVCPASGUTransport::TestCondition(int32_t code, uint32_t now)
{
    // The high share makes a transport count as badly hurt after losing about 15 of 100 hit
    // points; the other codes keep the base's answer.
    if (code == 6) return IsWoundedUnderAttack(kTransportHurtShare);
    return ZVCPAttackSubGroupUnit::TestCondition(code, now);
}

ZVCPASGUAircraftCarrier::ZVCPASGUAircraftCarrier(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourAircraftCarrier;
}

ZVCPASGUHelicopter::ZVCPASGUHelicopter(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourHelicopter;
}

ZVCPASGUAircraft::ZVCPASGUAircraft(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t kind)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    // Think reads this kind to tell a bomber from a fighter, so the derived constructors must pass
    // their own.
    mBehaviourKind = kind;
}

void ZVCPASGUAircraft::IdleStep(bool mayAttackTaskUnit)
{
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    // An aircraft with a real goal or on its landing approach is left alone, so the step never
    // overrides a running order.
    if (unit == nullptr || s == nullptr || unit->GetFirstRealGoal() != nullptr || unit->GetStateCode() == kStateLanding)
        return;
    // Only an aircraft in its base is sent: none is given to an air command.
    if (unit->mHolder.Get() == nullptr || !s->mTask.mValid) return;
    // A task unit that is gone, has the same owner or is not hostile is no error: the aircraft
    // then flies to the task's location instead.
    if (mayAttackTaskUnit) {
        ZVComplexUnit* target = s->mTask.GetTargetUnit();
        if (target != nullptr && target->GetOwner() != unit->GetOwner() && zvcpland::IsHostile(*s, *target)) {
            s->AttackTarget(*this, target, U2DPoint<long>(), false);
            return;
        }
    }
    // An air sub-group has its own move order for aircraft; in another kind of sub-group the
    // aircraft moves like any member.
    if (auto* air = dynamic_cast<ZVCPASGAir*>(s))
        air->MoveAircraftTo(this, s->mTask.mLocation, true);
    else
        s->MoveUnitTo(this, s->mTask.mLocation, 0);
}

void ZVCPASGUAircraft::Think(uint32_t now)
{
    const bool bomber = mBehaviourKind == kzvcpBehaviourAirBomber;
    switch (mAction) {
    case kIdle:
        // Only a bomber may go straight for the task's unit from here; a fighter just flies to the
        // location.
        if (TestCondition(3, now))
            SetAction(kSearchTargets, now);
        else
            IdleStep(bomber);
        break;
    case kOffMap: {
        const ZVComplexUnit* unit = GetUnit();
        // Neither held nor on a tile means it is still away, so it stays in this action and looks
        // again in a second.
        if (unit == nullptr || (unit->mHolder.Get() == nullptr && unit->GetTileX() == krtsNoTile)) break;
        // Passes false even for a bomber: coming out of the off-map action it heads for the
        // location, not the task's unit.
        IdleStep(false);
        SetAction(kIdle, now);
        break;
    }
    // Returns before the line below, so the base's own choice of the next think time is not
    // overwritten.
    default: ZVCPAttackSubGroupUnit::Think(now); return;
    }
    mNextThinkTime = now + 1000;
}

ZVCPASGUAirBomber::ZVCPASGUAirBomber(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUAircraft(unit, subGroup, kzvcpBehaviourAirBomber)
{
}

void ZVCPASGUAirBomber::AttackBestTarget(uint32_t)
{
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (unit == nullptr || s == nullptr || unit->GetClass() == nullptr) return;
    // The nearest target it can attack (the first met from the last on a
    // tie).
    ZVComplexUnit* best = nullptr;
    // Has no meaning until best is set, which is why the comparison tests best first.
    long nearest = 0;
    // Distances run between the carriers of both units, not the units themselves.
    const U2DPoint<long> here = TileOf(ZVCPICarrierOf(*unit));
    for (size_t i = s->mPrimaryTargets.size(); i-- > 0;) {
        auto* t = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(s->mPrimaryTargets[i].mUnitID));
        if (t == nullptr || t->mHitPoints <= 0 || !CanAttackTarget(*t, false, false)) continue;
        const long d = DistanceSquared(here, TileOf(ZVCPICarrierOf(*t)));
        if (best == nullptr || d < nearest) {
            best = t;
            nearest = d;
        }
    }
    // Records whether a target was found, before the tests below; it can be 1 although no attack
    // is ordered.
    mChooseResult = best != nullptr ? 1 : -1;
    // A class with a behaviour script must know the attack state.
    const ZVUnitClass& c = *unit->GetClass();
    if (best == nullptr || (c.mBehaviourStates != nullptr && c.GetStateByCode(kStateAttack) == nullptr)) return;
    ZVComplexUnit* current = GetTarget();
    // Already attacking the best target: a new order would only repeat the running one.
    if (best == current) {
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(unit->GetCurrentGoal());
        if (attack != nullptr && attack->GetTarget() == best) return;
    }
    // A unit with this flag keeps what it is doing, even if a nearer target was found.
    if (unit->mFlags.Test(kNoOrdersFlag)) return;
    // A live target close by is kept.
    if (current != nullptr && current->mHitPoints >= 1 &&
        DistanceSquared(here, TileOf(ZVCPICarrierOf(*current))) <= kKeepTargetSquared)
        return;
    s->AttackTarget(*this, best, U2DPoint<long>(), false);
}

ZVCPASGUAirFighter::ZVCPASGUAirFighter(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUAircraft(unit, subGroup, kzvcpBehaviourAirFighter)
{
}

void ZVCPASGUAirFighter::Think(uint32_t now)
{
    // Writes the action directly, without SetAction, so that the off-map case runs in this same
    // call. A fighter held without a tile therefore passes through IdleStep and back to idle on
    // each think.
    if (GetUnit() != nullptr && GetUnit()->GetTileX() == krtsNoTile && mAction != kOffMap) mAction = kOffMap;
    ZVCPASGUAircraft::Think(now);
}

// The caller receives a new object and must take care of it.
ZVCPAttackSubGroupUnit* ZVCPCreateVehicleTactics(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t kind)
{
    switch (kind) {
    case kzvcpBehaviourAirBomber: return new ZVCPASGUAirBomber(unit, subGroup);
    case kzvcpBehaviourAircraftCarrier: return new ZVCPASGUAircraftCarrier(unit, subGroup);
    case kzvcpBehaviourAirFighter: return new ZVCPASGUAirFighter(unit, subGroup);
    case kzvcpBehaviourTransport: return new ZVCPASGUTransport(unit, subGroup);
    case kzvcpBehaviourSea: return new ZVCPASGUSea(unit, subGroup);
    case kzvcpBehaviourHelicopter: return new ZVCPASGUHelicopter(unit, subGroup);
    // Null tells the caller that the kind belongs to some other class.
    default: return nullptr;
    }
}
