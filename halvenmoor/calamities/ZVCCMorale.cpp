/*
 * Raises one of two counters on the target unit partway through a calamity and lowers it again at
 * the end. Update applies the mark once its delay has passed and records that in
 * mBoolPlaceHolder1; Finish and ReplaceUnit read that flag to know whether there is a mark to take
 * back or move. InitializeCalamity has to clear the flag before the first Update.
 */
#include "halvenmoor/calamities/ZVCCMorale.h"

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

void ZVCCMorale::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    mHardens = record.mKindFlags[1] != 0;
}

bool ZVCCMorale::Start(ZVCalamity& calamity)
{
    if (calamity.GetTargetUnit() == nullptr) return false;
    calamity.PlayFirstSound(SoundObject(0), false);
    calamity.StartEffects(mEffectRow);
    return true;
}

void ZVCCMorale::InitializeCalamity(ZVCalamity& calamity) { calamity.mBoolPlaceHolder1 = 0; }

void ZVCCMorale::ApplyMark(ZVComplexUnit* unit) const
{
    if (unit == nullptr) return;
    uint32_t& counter = mHardens ? unit->mWordAC : unit->mWordAD;
    ++counter;
}

void ZVCCMorale::RemoveMark(ZVComplexUnit* unit) const
{
    if (unit == nullptr) return;
    uint32_t& counter = mHardens ? unit->mWordAC : unit->mWordAD;
    // The counter is unsigned, so lowering it at 0 would wrap round to 4294967295.
    if (counter > 0) --counter;
}

void ZVCCMorale::Finish(ZVCalamity& calamity)
{
    // A calamity that ends before its mark leaves the counters alone.
    if (calamity.mBoolPlaceHolder1 != 0) RemoveMark(calamity.GetTargetUnit());
    calamity.mBoolPlaceHolder1 = 0;
    EndEffectsAndSounds(calamity, true);
}

void ZVCCMorale::ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    // Worked out before the calamity swaps its units, because afterwards GetTargetUnit() may no
    // longer be oldUnit.
    const bool marked = calamity.mBoolPlaceHolder1 != 0 && oldUnit != nullptr && calamity.GetTargetUnit() == oldUnit;
    if (marked) RemoveMark(oldUnit);
    calamity.ReplaceUnit(oldUnit, newUnit);
    if (marked) ApplyMark(calamity.GetTargetUnit());
}

int32_t ZVCCMorale::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    if (calamity.mElapsedTime < kApplyDelayMs) {
        if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
        return result;
    }
    if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, false);
    if (calamity.mBoolPlaceHolder1 == 0) {
        ApplyMark(calamity.GetTargetUnit());
        // Set even when the target is null, so the mark and its sound are not tried again on later
        // updates.
        calamity.mBoolPlaceHolder1 = 1;
        ZVCalamity::PlaySoundOnce(SoundObject(1), nullptr);
    }
    return result;
}

bool ZVCCMorale::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* unit) const
{
    // The id is checked for being negative before the cast, since -1 would turn into 4294967295.
    return unit != nullptr && unit->GetTile() != nullptr && unit->GetClass() != nullptr && GetAreaEffectID() >= 0 &&
           ZVIsUnitInUnitSet(uint32_t(unit->GetClass()->mId), uint32_t(GetAreaEffectID()));
}
