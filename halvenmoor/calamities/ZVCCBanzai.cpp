/*
 * Gives the caster bonuses, swaps them for penalties late in the calamity's time, and takes off
 * whatever is on when it ends. Two fields of the calamity carry the state: mIntegerPlaceHolder1 is
 * -1 in the first phase and 0 once exhausted, and mIntegerPlaceHolder2 turns -1 when the banzai
 * must end. ApplyToUnit and RemoveFromUnit both pick their values by the phase, so the phase must
 * match what the unit carries whenever they are called.
 */
#include "halvenmoor/calamities/ZVCCBanzai.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// A value in whole steps of 2^-20: sums and differences of such values
// near 1 are exact in floats.
float Stepped(float v) { return std::isfinite(v) ? std::ldexp(std::floor(std::ldexp(v, 20) + 0.5f), -20) : 0.0f; }

// The factors are sums, not products: a value is taken off by adding its negative, so the bonuses
// and penalties can come and go in either order.
void AddFactors(ZVComplexUnit& unit, float rate, float speed)
{
    unit.mCountdownTimeFactor += rate;
    unit.mSpeedFactorC += speed;
}

} // namespace

void ZVCCBanzai::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVGlobalCalamityClass::LoadFromRecord(record);
    mDurationMilliseconds = record.mDuration;
    mExhaustionFraction = record.ParameterFloat(0);
    // Stepped once at loading, so the same value is added and later removed. A record value of 0.1
    // becomes 104858 / 1048576, about 0.1000004, and a value that is not finite becomes 0. The
    // exhausted share above needs no stepping, since it is never added to a unit.
    mFirstRateBonus = Stepped(record.ParameterFloat(1));
    mFirstSpeedBonus = Stepped(record.ParameterFloat(2));
    mSecondRatePenalty = Stepped(record.ParameterFloat(3));
    mSecondSpeedPenalty = Stepped(record.ParameterFloat(4));
}

void ZVCCBanzai::InitializeCalamity(ZVCalamity& calamity)
{
    calamity.mIntegerPlaceHolder1 = -1;
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    // A caster that is missing, dead or at tile x -10000 marks the banzai as ended from the
    // outset, and Update then reports it finished.
    if (caster == nullptr || caster->GetTileX() == -10000 || caster->mHitPoints <= 0) calamity.mIntegerPlaceHolder2 = -1;
}

bool ZVCCBanzai::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster == nullptr || caster->mHitPoints < 1) return false;
    // Refused before effects and sounds start, so a cast that only restarts a running banzai
    // leaves none of its own behind.
    if (!ApplyToUnit(calamity, *caster, false)) return false;
    calamity.StartEffects(mEffectRow);
    calamity.PlayFirstSound(SoundObject(0), false);
    calamity.PlaySecondSound(SoundObject(1), false);
    return true;
}

bool ZVCCBanzai::ApplyToUnit(ZVCalamity& calamity, ZVComplexUnit& unit, bool replacing) const
{
    if (!replacing) {
        ZVCalamity* other = nullptr;
        if (ZVCalamityManager::GetSingleton().FindOtherCalamityAffectingUnit(&calamity, unit, other) &&
            other != nullptr) {
            // Restart is called on the other calamity's own class, because that class's values are
            // the ones on the unit.
            if (const auto* kind = dynamic_cast<const ZVCCBanzai*>(other->GetCalamityClass())) kind->Restart(*other);
            return false;
        }
    }
    uint32_t kind = 0;
    // A replacement made during exhaustion gets the penalties alone; the bonuses had already come
    // off the old unit.
    if (replacing && !InFirstPhase(calamity)) {
        AddFactors(unit, -mSecondRatePenalty, -mSecondSpeedPenalty);
        unit.AddCalamityIcon(int32_t(mType));
        unit.CreateEvent(kExhaustedEffect, 0, nullptr, false, true);
        return true;
    }
    AddFactors(unit, mFirstRateBonus, mFirstSpeedBonus);
    ZVRecountSubGroupOfUnit(unit);
    unit.mFlags.Set(kBanzaiFlag);
    unit.AddCalamityIcon(int32_t(mType));
    if (ZVCalamity::GetAffectedEventKind(mType, kind)) unit.CreateEvent(kind, 0, nullptr, false, true);
    return true;
}

// Undoes what the current phase has put on the unit. With a rate bonus of 0.5 and a penalty of
// 0.25, the unit stands at +0.5 in the first phase and at -0.25 when exhausted, and either way
// this brings it back to 0.
void ZVCCBanzai::RemoveFromUnit(ZVCalamity& calamity, ZVComplexUnit& unit) const
{
    uint32_t kind = 0;
    if (!InFirstPhase(calamity)) {
        AddFactors(unit, mSecondRatePenalty, mSecondSpeedPenalty);
        unit.RemoveStatus(int32_t(kExhaustedEffect));
    } else {
        AddFactors(unit, -mFirstRateBonus, -mFirstSpeedBonus);
        if (ZVCalamity::GetAffectedEventKind(mType, kind)) unit.RemoveStatus(int32_t(kind));
    }
    ZVRecountSubGroupOfUnit(unit);
    unit.mFlags.Clear(kBanzaiFlag);
    unit.RemoveCalamityIcon(int32_t(mType));
}

void ZVCCBanzai::Restart(ZVCalamity& calamity) const
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    // In the first phase the bonuses are already on, so only the clock goes back and nothing
    // stacks.
    if (!InFirstPhase(calamity) && caster != nullptr) {
        AddFactors(*caster, mSecondRatePenalty, mSecondSpeedPenalty);
        caster->RemoveStatus(int32_t(kExhaustedEffect));
        AddFactors(*caster, mFirstRateBonus, mFirstSpeedBonus);
        uint32_t kind = 0;
        if (ZVCalamity::GetAffectedEventKind(mType, kind)) caster->CreateEvent(kind, 0, nullptr, false, true);
    }
    calamity.mIntegerPlaceHolder1 = -1;
    calamity.mElapsedTime = 0.0f;
}

int32_t ZVCCBanzai::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster != nullptr && caster->mHitPoints >= 1) {
        const float t = float(mDurationMilliseconds);
        // With a duration of 10000 and a share of 0.25 the switch comes at 7500 ms. The phase test
        // makes it happen once. It also runs in the update that ends the time, so Finish then
        // removes penalties and not bonuses.
        if (calamity.mElapsedTime >= t - t * mExhaustionFraction && InFirstPhase(calamity)) {
            AddFactors(*caster, -mFirstRateBonus, -mFirstSpeedBonus);
            AddFactors(*caster, -mSecondRatePenalty, -mSecondSpeedPenalty);
            calamity.mIntegerPlaceHolder1 = 0;
            uint32_t kind = 0;
            if (ZVCalamity::GetAffectedEventKind(mType, kind)) caster->RemoveStatus(int32_t(kind));
            caster->CreateEvent(kExhaustedEffect, 0, nullptr, false, true);
        }
    } else {
        calamity.mIntegerPlaceHolder2 = -1;
    }
    // The end mark overrides the clock's result, so a banzai that lost its caster finishes with
    // time still left.
    return calamity.mIntegerPlaceHolder2 == -1 ? kzvCalamityFinished : result;
}

void ZVCCBanzai::Finish(ZVCalamity& calamity)
{
    if (ZVComplexUnit* caster = calamity.GetCasterUnit())
        RemoveFromUnit(calamity, *caster);
    else
        calamity.mIntegerPlaceHolder2 = -1;
    EndEffectsAndSounds(calamity, true);
}

bool ZVCCBanzai::IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    return calamity.mCasterUnitID == unit.GetID() && calamity.mIntegerPlaceHolder2 != -1;
}

void ZVCCBanzai::ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr || calamity.GetCasterUnit() != oldUnit) {
        ZVGlobalCalamityClass::ReplaceUnit(calamity, oldUnit, newUnit);
        return;
    }
    // The old unit must be cleared while the calamity still has the phase it was given its values
    // in.
    RemoveFromUnit(calamity, *oldUnit);
    const bool sameOwner = newUnit != nullptr && newUnit->GetOwner() == oldUnit->GetOwner();
    calamity.ReplaceUnit(oldUnit, newUnit);
    if (sameOwner) {
        // Passing true skips the search for another banzai, which could otherwise refuse the new
        // unit, and keeps the current phase and elapsed time.
        ApplyToUnit(calamity, *newUnit, true);
        return;
    }
    // Nothing was given to another owner's unit: the banzai ends at its
    // next update and takes nothing off it.
    calamity.mIntegerPlaceHolder2 = -1;
    // Without a caster, Finish skips RemoveFromUnit.
    calamity.SetCasterUnit(nullptr);
}

bool ZVCCBanzai::IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target) const
{
    // A banzai can be aimed only at the caster itself.
    return target != nullptr && !target->GetIsQueuedForRemoval() && target == caster;
}
