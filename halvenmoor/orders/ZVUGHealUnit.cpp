/*
 * Keeps one healer working on one healee, from the turn towards it to the hit points it gains. The
 * condition tests receive a plain goal pointer, so they cast it back and read the healee through
 * GetHealee, while PerformState and DoWork act on the state the healer is in. SetHealee takes and
 * gives back the reference on the healee and restarts the healing time. A goal read from an
 * archive holds only an id until ResolveUnitReferences turns it into a unit.
 */
#include "halvenmoor/orders/ZVUGHealUnit.h"

#include <algorithm>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The animation a unit plays while it turns in place.
constexpr int32_t kTurnAnimation = 13;

// Null for a null goal or one of another type, which the tests below must allow for.
ZVUGHealUnit* HealOf(ZVUnitGoal* goal) { return dynamic_cast<ZVUGHealUnit*>(goal); }

// Units of one owner pass at once. For two owners the healee's is asked about the healer's, and
// with no hostility service set the answer is no, so healing then stays within one owner.
bool Friendly(const ZVComplexUnit& healer, const ZVComplexUnit& healee)
{
    if (healee.GetOwner() == healer.GetOwner()) return true;
    const ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    return s.mIsHostile != nullptr && !s.mIsHostile(healee.GetOwner(), healer.GetOwner());
}

int32_t HealAmount(const ZVComplexUnit& healer)
{
    return healer.GetStats() != nullptr ? healer.GetStats()->mHealingPoints : 0;
}

// Alive, hurt, finished, and no healthier than the healer's class treats.
bool IsHurtEnough(const ZVComplexUnit& healer, const ZVComplexUnit& h)
{
    const int32_t most = h.GetMaxHitPoints();
    // Leaves before the division below. With a maximum of 0, a unit with 1 hit point or more
    // already counts as unhurt here.
    if (h.mHitPoints < 1 || h.mHitPoints >= most || h.mConstructionComplete == 0) return false;
    // With a ratio of 0.75, a unit at 60 of 100 is treated and one at 80 of 100 is not. A healer
    // without a class gets 0, which no living unit can meet.
    const float threshold = healer.GetClass() != nullptr ? healer.GetClass()->mHealThresholdRatio : 0.0f;
    return float(h.mHitPoints) / float(most) <= threshold;
}

ZVComplexUnit* HealeeOf(ZVUnitGoal* goal)
{
    const ZVUGHealUnit* heal = HealOf(goal);
    return heal != nullptr ? heal->GetHealee() : nullptr;
}

bool NeedsHealing(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* h = HealeeOf(goal);
    return unit != nullptr && h != nullptr && IsHurtEnough(*unit, *h) && Friendly(*unit, *h);
}

// Within the healer class's healing range (not its weapon's range).
bool InHealingRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* h = HealeeOf(goal);
    if (unit == nullptr || h == nullptr) return false;
    float ax = 0, ay = 0, bx = 0, by = 0;
    unit->GetPosition2D(ax, ay);
    h->GetPosition2D(bx, by);
    // Both sides are compared squared, which spares a square root, and the edge counts as inside:
    // with a range of 5, a healee 3 across and 4 up gives 25 <= 25.
    const float range = unit->GetClass() != nullptr ? unit->GetClass()->mHealingRange : 0.0f;
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by) <= range * range;
}

bool FacingHealee(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* h = HealeeOf(goal);
    return unit != nullptr && h != nullptr && unit->GetClass() != nullptr && unit->GetClass()->IsFacingUnit(*unit, *h, false);
}

// Only a human player's healer loses sight of its healee; the others see
// what they heal.
bool HealeeNoLongerVisible(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* h = HealeeOf(goal);
    const auto* owner = unit != nullptr ? dynamic_cast<const ZVPlayer*>(unit->GetOwner()) : nullptr;
    return h != nullptr && owner != nullptr && owner->IsHuman() && !ZVUUIsUnitVisibleToPlayer(*h, owner, 1);
}

bool IsHeal(ZVComplexUnit*, ZVUnitGoal*) { return true; }

// A missing goal or healee counts as destroyed, whereas the other tests that look at the healee
// answer false without one.
bool HealeeDestroyed(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGHealUnit* heal = HealOf(goal);
    return heal == nullptr || heal->GetHealee() == nullptr || heal->GetHealee()->mHitPoints <= 0;
}

} // namespace

ZVUGHealUnit::ZVUGHealUnit() { mType = kzvGoalHealUnit; }

// The location handed to the base is the healee's place at this moment; GetTargetPoint later reads
// the current one instead.
ZVUGHealUnit::ZVUGHealUnit(ZVComplexUnit* healee, bool commanded)
    : ZVUGLocation(healee != nullptr ? healee->GetPosition3D() : GE3DPoint(0, 0, 0), commanded, false, false, 0.0f,
                   false, 0, false, false, false)
{
    mType = kzvGoalHealUnit;
    SetHealee(healee);
}

ZVUGHealUnit::~ZVUGHealUnit()
{
    if (mHealee != nullptr) mHealee->ReleaseReference();
    mHealee = nullptr;
}

void ZVUGHealUnit::SetHealee(ZVComplexUnit* healee)
{
    // Given a unit already out of the game, the goal goes at the next look.
    if (healee != nullptr && !healee->GetIsValid()) CountUnitLetGo();
    // The new unit is referenced before the old one is released, so setting the same unit again
    // cannot drop its last reference in between.
    if (healee != nullptr) healee->Reference();
    if (mHealee != nullptr) mHealee->ReleaseReference();
    mHealee = healee;
    // Time gathered on one healee does not count towards the next.
    mElapsed = 0;
}

void ZVUGHealUnit::GetTargetPoint(GE3DPoint& point) const
{
    if (mHealee != nullptr) point = mHealee->GetPosition3D();
    else ZVUGLocation::GetTargetPoint(point);
}

// Two heal goals without a healee also compare as the same.
bool ZVUGHealUnit::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGHealUnit*>(other);
    return o != nullptr && o->mHealee == mHealee;
}

bool ZVUUCanHealUnit(const ZVComplexUnit& healer, const ZVComplexUnit& target)
{
    return healer.GetStats() != nullptr && &target != &healer && IsHurtEnough(healer, target) && Friendly(healer, target);
}

bool ZVUGHealUnit::CanStart(ZVComplexUnit* unit)
{
    return unit != nullptr && mHealee != nullptr && ZVUUCanHealUnit(*unit, *mHealee);
}

// A null replacement leaves the goal without a healee; either way the healing time starts again.
void ZVUGHealUnit::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    if (oldUnit != nullptr && oldUnit == mHealee) SetHealee(newUnit);
}

// Second half of loading, after VisitFields has read the id. Returns 0 when no healee was saved or
// it was found, and 3 when the saved id leads to no unit.
long ZVUGHealUnit::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    if (mSavedHealeeId == 0xFFFFFFFF) return 0;
    const auto find = ZVGetGroupPathServices().mFindUnit;
    ZVComplexUnit* healee = find != nullptr ? find(mSavedHealeeId) : nullptr;
    // SetHealee clears the time, so the loaded value is kept aside and put back.
    const uint32_t elapsed = mElapsed;
    SetHealee(healee);
    mElapsed = elapsed;
    return healee != nullptr ? 0 : 3;
}

bool ZVUGHealUnit::LetGoIfUnitOutOfGame()
{
    if (mHealee == nullptr || mHealee->GetIsValid()) return false;
    SetHealee(nullptr);
    return true;
}

// Neither range nor facing is looked at here, only the state code, so the healer must leave the
// heal state once either no longer holds.
void ZVUGHealUnit::DoWork(ZVComplexUnit* unit)
{
    const ZVSimulationClock& clock = ZVGetSimulationClock();
    uint32_t dt = uint32_t(clock.mStepMilliseconds);
    if (dt == 0) dt = 1;
    if (unit == nullptr || unit->GetStateCode() != int32_t(kzvStateHealUnit) || mHealee == nullptr) return;
    if (clock.mSuspendGoalUpdates != 0 || mHealee->mHitPoints <= 0 || !Friendly(*unit, *mHealee)) return;
    // With 50 ms steps, 20 calls reach 1000 and still wait; the 21st makes 1050, heals and leaves
    // 50. One call heals at most once, and what is left over carries into the next second.
    mElapsed += dt;
    if (mElapsed <= 1000) return;
    mHealee->mHitPoints = std::min(mHealee->mHitPoints + HealAmount(*unit), mHealee->GetMaxHitPoints());
    mElapsed -= 1000;
}

void ZVUGHealUnit::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    if (unit->GetStateCode() != int32_t(kzvStateTurnToFaceHealee)) {
        ZVUGLocation::PerformState(unit);
        return;
    }
    unit->mCurrentPhysicsAction = kzvPhysicsFaceTarget;
    const ZVUnitClass* c = unit->GetClass();
    const bool facing = mHealee != nullptr && c != nullptr && c->IsFacingUnit(*unit, *mHealee, false);
    // Started only when it is not already playing, so repeated calls do not set it again from call
    // to call.
    if (!facing && unit->mAnimation != kTurnAnimation) unit->SetAnimation(kTurnAnimation, -1, 0, false);
    unit->ClearWaypoints();
}

ZVUnitGoal::ConditionTest ZVUGHealUnit::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionTargetNeedsHealing: return &NeedsHealing;
    case kzvConditionHealeeInHealingRange: return &InHealingRange;
    case kzvConditionGoalIsHeal: return &IsHeal;
    case kzvConditionFacingHealee: return &FacingHealee;
    case kzvConditionHealeeDestroyed: return &HealeeDestroyed;
    case kzvConditionHealeeNoLongerVisible: return &HealeeNoLongerVisible;
    default: return ZVUGLocation::GetConditionTest(code);
    }
}

// Time and id are added as unsigned numbers, so an overflow wraps around.
uint32_t ZVUGHealUnit::GetChecksum() const { return mElapsed + (mHealee != nullptr ? mHealee->GetID() : 0); }

void ZVUGHealUnit::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGHealUnit - Healee unit id is #%08x\n",
                 mHealee != nullptr ? mHealee->GetID() : 0xFFFFFFFFu);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGHealUnit - Elasped Time in Milliseconds %d\n", int(mElapsed));
}

long ZVUGHealUnit::VisitFields(ZVArchive& a, uint32_t, uint32_t)
{
    uint8_t present = 0;
    // The id is refreshed from the live healee just before writing; on reading it waits in
    // mSavedHealeeId for ResolveUnitReferences.
    if (!a.IsReading()) {
        present = mHealee != nullptr ? 1 : 0;
        mSavedHealeeId = mHealee != nullptr ? mHealee->GetID() : 0xFFFFFFFFu;
    }
    a.U8("Has Healee", present);
    if (a.IsReading() && present == 0) mSavedHealeeId = 0xFFFFFFFF;
    if (present != 0) {
        a.U32("Healee", mSavedHealeeId);
        a.U32("Elapsed", mElapsed);
    }
    return a.Result();
}

void ZVUGHealUnit::Register() { ZVRegisterGoalType(kzvGoalHealUnit, &ZVUGHealUnit::MakeDefault); }
