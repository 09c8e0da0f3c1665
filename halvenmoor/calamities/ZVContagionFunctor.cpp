#include "halvenmoor/calamities/ZVContagionFunctor.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

bool IsResourceClass(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mIsGatherable != 0; }

const ZVUnitClass* AttackerClass(const ZVCalamity& calamity)
{
    const ZVCalamityClass* c = calamity.GetCalamityClass();
    if (c != nullptr && c->mCalamityUnitClassId != 0)
        if (const ZVUnitClass* tied = ZVGetUnitClass(c->mCalamityUnitClassId)) return tied;
    return calamity.GetCasterUnit() != nullptr ? calamity.GetCasterUnit()->GetClass() : nullptr;
}

} // namespace

void ZVContagionFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (ZVComplexUnit* full = unit.GetComplexUnit()) full->AddCalamityIcon(int32_t(calamity.GetCalamityClass()->mType));
}

void ZVContagionFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (ZVComplexUnit* full = unit.GetComplexUnit())
        full->RemoveCalamityIcon(int32_t(calamity.GetCalamityClass()->mType));
}

bool ZVContagionFunctor::IsTargetUnit(const ZVContagionFunctor& functor, const ZVComplexUnit& unit)
{
    if (!functor.CanAffect(nullptr, unit)) return false;
    if (unit.mHitPoints > 0) return true;
    return IsResourceClass(unit) && unit.GetClass()->mKind != 1 && unit.GetClass()->mKind != 2 &&
           unit.mResourceAmount >= 1;
}

bool ZVContagionFunctor::PassesAreaEffectTest(const ZVComplexUnit& unit) const
{
    const int32_t set = GetAreaEffectID();
    return unit.GetClass() != nullptr && set >= 0 && ZVIsUnitInUnitSet(uint32_t(unit.GetClass()->mId), uint32_t(set));
}

uint32_t ZVContagionFunctor::TakeSteps(ZVCalamity& calamity, float dt, uint32_t stepTime)
{
    calamity.mDiscreteUpdateTime = float(stepTime);
    calamity.mTimeSinceLastUpdate += dt;
    return calamity.TakeDiscreteUpdates();
}

namespace {

// A unit a plague or a fire holds may not be deleted by its owner (it
// cannot be thrown away to stop the contagion); on leaving, the class's
// value comes back (every class lets its units be deleted).
void HoldFromDeletion(ZVComplexUnit& unit, bool hold)
{
    if (ZVComplexUnit* full = unit.GetComplexUnit()) full->mDeletable = hold ? 0 : 1;
}

// The fires that hold their units so.
bool FireHoldsUnits(const ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass() != nullptr ? calamity.GetCalamityClass()->mType : 0;
    return id == 10 || id == 62 || id == 88 || id == 104;
}

} // namespace

void ZVContagionFunctor::ShowAffectedEffect(ZVComplexUnit& unit, const ZVCalamity& calamity)
{
    uint32_t kind = 0;
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr || !ZVCalamity::GetAffectedEventKind(calamity.GetCalamityClass()->mType, kind)) return;
    full->CreateEvent(kind, 0, full->mAttachedTo.Get(), false, true);
}

void ZVContagionFunctor::RemoveAffectedStatus(ZVComplexUnit& unit, const ZVCalamity& calamity)
{
    uint32_t kind = 0;
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr || !ZVCalamity::GetAffectedEventKind(calamity.GetCalamityClass()->mType, kind)) return;
    full->RemoveStatus(int32_t(kind));
}

void ZVContagionFunctor::Damage(ZVComplexUnit& unit, int32_t amount, const ZVCalamity& calamity, int32_t mode)
{
    unit.TakeDamage(calamity.GetCasterUnit(), amount, uint32_t(calamity.mPlayerNumber), mode == 2, false);
}

bool ZVContagionFunctor::IsCarried(const ZVComplexUnit& unit)
{
    // The chain of carriers is followed to its end; a chain that comes back
    // to the unit is no carrier.
    const ZVComplexUnit* at = &unit;
    for (int guard = 0; guard < 64; ++guard) {
        const ZVComplexUnit* holder = at->mHolder.Get();
        if (holder == nullptr) return at != &unit;
        if (holder == &unit) return false;
        at = holder;
    }
    return true;
}

// ---- area effect ----

void ZVAreaEffectFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    ShowAffectedEffect(unit, calamity);
}

void ZVAreaEffectFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    RemoveAffectedStatus(unit, calamity);
}

int32_t ZVAreaEffectFunctor::GetStepDamage(const ZVComplexUnit& unit, const ZVCalamity& calamity) const
{
    if (mSteps == 0) return 0;
    const int32_t base = mAmountPerStep * int32_t(mSteps);
    if (mScaleByAttack) return int32_t(std::floor(float(base) * unit.GetAttack() + 0.5f));
    const uint32_t id = calamity.GetCalamityClass()->mType;
    if (calamity.GetCasterUnit() == nullptr || id == 56 || id == 57 || id == 107) return base;
    const ZVUnitClass* attacker = AttackerClass(calamity);
    if (attacker == nullptr || base <= 0 || unit.GetClass() == nullptr) return base;
    // The damage rule of a hit of the attacking class: its factor against
    // the unit's class, less the unit's armour against its attack type.
    const float m = ZVUnitClass::GetDamageFactor(*unit.GetClass(), attacker->mAmmunitionType, attacker->mDamageType);
    if (!(m > 0.0f)) return base;
    return int32_t(std::floor(float(base) * m - ZVUnitClass::GetArmour(unit, attacker->mDamageType)));
}

void ZVAreaEffectFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    const int32_t amount = GetStepDamage(unit, calamity);
    if (amount <= 1) return;
    const int32_t before = unit.mHitPoints;
    Damage(unit, amount, calamity, mDamageMode);
    const uint32_t id = calamity.GetCalamityClass()->mType;
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (before > 0 && unit.mHitPoints <= 0 && caster != nullptr && (id == 56 || id == 57 || id == 107) &&
        unit.GetOwner() != caster->GetOwner())
        caster->mKillCount = uint16_t(caster->mKillCount + 1);
}

// ---- one-time area effect ----

namespace {

// The player a strike is counted for: the caster's owner, or 0.
uint32_t CasterPlayerNumber(const ZVCalamity& calamity)
{
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    const auto* owner = caster != nullptr ? dynamic_cast<const ZVPlayer*>(caster->GetOwner()) : nullptr;
    return owner != nullptr ? uint32_t(owner->GetPlayerNumber()) : 0u;
}

} // namespace

uint32_t ZVAEOneTimeFunctor::StrikeDown(ZVComplexUnit& unit, ZVComplexUnit* attacker, uint32_t playerNumber,
                                        int64_t strike)
{
    // A strike above the largest 32-bit damage is the largest.
    const int32_t amount = int32_t(std::clamp<int64_t>(strike, 0, INT32_MAX));
    uint32_t strikes = 0;
    while (unit.mHitPoints > 0) {
        const int32_t before = unit.mHitPoints;
        unit.TakeDamage(attacker, amount, playerNumber, false, false);
        ++strikes;
        if (unit.mHitPoints == before) break;
    }
    return strikes;
}

void ZVAEOneTimeFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass()->mType;
    bool lasting = true;
    switch (id) {
    case 6:
    case 100:
        StrikeDown(unit, nullptr, CasterPlayerNumber(calamity), unit.GetMaxHitPoints());
        lasting = false;
        break;
    case 65:
        unit.TakeDamage(calamity.GetCasterUnit(), mCalamityValue, CasterPlayerNumber(calamity), false, false);
        break;
    default:
        break;
    }
    uint32_t kind = 0;
    if (!ZVCalamity::GetAffectedEventKind(id, kind)) return;
    if (ZVComplexUnit* full = unit.GetComplexUnit())
        full->CreateEvent(kind, 0, full->mAttachedTo.Get(), false, lasting);
    else
        unit.CreateEvent(kind, 0, nullptr, false, lasting);
}

void ZVAEOneTimeFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    uint32_t kind = 0;
    if (!ZVCalamity::GetAffectedEventKind(calamity.GetCalamityClass()->mType, kind)) return;
    if (ZVComplexUnit* full = unit.GetComplexUnit())
        full->RemoveStatus(int32_t(kind));
    else
        unit.RemoveStatus(int32_t(kind));
}

// ---- leprosy ----

void ZVLeprosyFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    ShowAffectedEffect(unit, calamity);
}

void ZVLeprosyFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    RemoveAffectedStatus(unit, calamity);
}

void ZVLeprosyFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    if (mSteps == 0) return;
    const int32_t amount = std::min(mDamagePerStep * int32_t(mSteps), unit.mHitPoints - 1);
    if (amount > 1) Damage(unit, amount, calamity, mDamageMode);
}

// ---- fire ----

bool ZVFireFunctor::CanAffect(const ZVCalamity* calamity, const ZVComplexUnit& unit) const
{
    if (!PassesAreaEffectTest(unit)) return false;
    if (calamity == nullptr || calamity->GetCalamityClass() == nullptr || calamity->GetCalamityClass()->mType != 84)
        return true;
    return (unit.GetClass()->mMovementDomain & kzvDomainWater) != 0 || unit.IsSubmerged();
}

void ZVFireFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    const int32_t amount =
        int32_t(std::floor(float(mIgnitionDamagePercent) * 0.01f * float(unit.GetMaxHitPoints()) + 0.5f));
    if (FireHoldsUnits(calamity)) HoldFromDeletion(unit, true);
    if (ZVComplexUnit* full = unit.GetComplexUnit(); full != nullptr && IsCarried(*full)) return;
    Damage(unit, amount, calamity, mDamageMode);
    ShowAffectedEffect(unit, calamity);
}

void ZVFireFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (FireHoldsUnits(calamity)) HoldFromDeletion(unit, false);
    RemoveAffectedStatus(unit, calamity);
}

void ZVFireFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    if (FireHoldsUnits(calamity)) HoldFromDeletion(unit, true);
    if (mSteps == 0) return;
    if (ZVComplexUnit* full = unit.GetComplexUnit(); full != nullptr && IsCarried(*full)) return;
    Damage(unit, mDamagePerStep * int32_t(mSteps), calamity, mDamageMode);
}

// ---- plague ----

bool ZVPlagueFunctor::CanAffect(const ZVCalamity*, const ZVComplexUnit& unit) const
{
    // Trees still planted or growing (ids 63 and 90) have no growth state
    // on a unit here: every tree is grown.
    return PassesAreaEffectTest(unit);
}

void ZVPlagueFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    HoldFromDeletion(unit, true);
    if (IsResourceClass(unit))
        unit.CreateEvent(kzvPlagueResourceEvent, 0, nullptr, false, true);
    else
        ShowAffectedEffect(unit, calamity);
}

void ZVPlagueFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    HoldFromDeletion(unit, false);
    if (!IsResourceClass(unit))
        RemoveAffectedStatus(unit, calamity);
    else if (unit.mResourceAmount != 0)
        unit.RemoveStatus(int32_t(kzvPlagueResourceEvent));
}

void ZVPlagueFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    // Held at every step, whatever the step did (a unit taken over or
    // unfrozen while plagued is held again).
    HoldFromDeletion(unit, true);
    if (mSteps == 0) return;
    const int32_t amount = mDamagePerStep * int32_t(mSteps);
    if (!IsResourceClass(unit)) {
        Damage(unit, amount, calamity, mDamageMode);
        return;
    }
    if (calamity.GetCalamityClass()->mDurationMs == 0.0f || unit.mResourceAmount == 0) return;
    if (unit.mResourceAmount - amount < 1) {
        // The exhausted resource turns away from the calamity.
        const GE3DPoint& from = calamity.mTargetLocation;
        const GE3DPoint& to = unit.GetPosition3D();
        float heading = std::atan2(-(to.GetX() - from.GetX()), to.GetY() - from.GetY()) + kPi;
        if (heading < 0.0f) heading += kTwoPi;
        if (heading >= kTwoPi) heading -= kTwoPi;
        unit.mHeading = heading;
        unit.RemoveStatus(int32_t(kzvPlagueResourceEvent));
    }
    unit.ConsumeResource(amount);
}

// ---- player effect ----

namespace {

bool CountsInstantConversion(const ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass()->mType;
    return id == 66 || id == 92;
}

} // namespace

void ZVPlayerEffectFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (!CountsInstantConversion(calamity)) return;
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) owner->BeginInstantConversion();
}

void ZVPlayerEffectFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (!CountsInstantConversion(calamity)) return;
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) owner->EndInstantConversion();
}
