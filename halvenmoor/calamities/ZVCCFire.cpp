/*
 * Runs a fire from an optional fuse, through the ignition of its target, to the end of its
 * contagion group. Update advances the time first and, once the ignition delay is over, creates
 * the group with the target as its first unit. The calamity's placeholder flag records that this
 * has happened, and only then does the placeholder integer hold a group id, so Finish, Update and
 * IsAffectingUnit check the flag first.
 */
#include "halvenmoor/calamities/ZVCCFire.h"

#include "halvenmoor/calamities/ZVCCPlague.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVCCFire::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    const int32_t id = record.mTableID;
    // The affliction type and the fuse depend on the row's id, not on its parameters: four ids
    // give 0, id 23 gives 128 and the rest give 4.
    mAfflictionType = id == 80 || id == 84 || id == 108 || id == 109 ? 0u : id == 23 ? 128u : 4u;
    mIgnitionDelay = id == 62 || id == 88 ? kFuseMs : 0.0f;
    mFireRadius = record.ParameterFloat(0);
    DropSoundRowsZero();
    mContagionFunctor.Reset(std::make_unique<ZVFireFunctor>(
        record.mKindWords[3], record.ParameterFloat(0), record.ParameterFloat(1), record.mKindWords[4],
        uint32_t(record.mKindWords[5]), GetAreaEffectID(), ZVContagionDamageMode(mBlockedByImmunity)));
}

bool ZVCCFire::Start(ZVCalamity& calamity)
{
    if (calamity.GetTargetUnit() == nullptr || calamity.GetTargetUnit()->GetComplexUnit() == nullptr ||
        mContagionFunctor.Get() == nullptr)
        return false;
    // The fuse hisses until the target catches fire.
    if (mType == 62 || mType == 88 || mType == 104) calamity.PlayFirstSound(SoundObject(1), false);
    calamity.StartEffects(mEffectRow);
    return true;
}

void ZVCCFire::Finish(ZVCalamity& calamity)
{
    EndEffectsAndSounds(calamity, true);
    // The group exists only once the target caught fire.
    if (calamity.mBoolPlaceHolder1 != 0) DestroyContagionGroup(calamity);
}

void ZVCCFire::Cancel(ZVCalamity& calamity) { Finish(calamity); }

int32_t ZVCCFire::Update(ZVCalamity& calamity, float dt)
{
    // Read before the ignition below, so the update that lights the fire still passes -1, and the
    // group's id is passed from the next update on.
    const int32_t helper = calamity.mBoolPlaceHolder1 != 0 ? calamity.mIntegerPlaceHolder1 : -1;
    const int32_t result = AdvanceTime(calamity, dt, helper);
    // With a delay of 3000, an elapsed time of 2999 still hisses and 3000 ignites. Fires without a
    // fuse have a delay of 0 and go straight on.
    if (calamity.mElapsedTime < mIgnitionDelay) {
        if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, true);
        return result;
    }
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    if (calamity.mBoolPlaceHolder1 == 0) {
        // Set once, or each update would create another group.
        calamity.mBoolPlaceHolder1 = 1;
        // The fuse and the burning sound share the first sound slot, so the hiss is stopped before
        // the other starts.
        calamity.StopFirstSound();
        calamity.PlayFirstSound(SoundObject(0), false);
        calamity.mIntegerPlaceHolder1 =
            contagion != nullptr
                ? int32_t(contagion->CreateContagionHelper(mContagionFunctor.Get(), &calamity, calamity.GetTargetUnit()))
                : 0;
    }
    if (HasSound(0)) {
        // The burning sound lasts while something burns.
        const ZVContagionHelper* group =
            contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
        if (group != nullptr && !group->GetUnits().empty()) {
            // The sound was stopped if the group ran empty, so it is started again when the group
            // has members once more.
            if (!calamity.HoldsFirstSound()) calamity.PlayFirstSound(SoundObject(0), false);
            UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
        } else {
            calamity.StopFirstSound();
        }
    }
    return result;
}

bool ZVCCFire::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* unit) const
{
    if (unit == nullptr || mContagionFunctor.Get() == nullptr ||
        !ZVContagionFunctor::IsTargetUnit(*mContagionFunctor.Get(), *unit))
        return false;
    // The fire of id 84 burns land units only under water.
    if (mType == 84 && unit->GetClass() != nullptr && (unit->GetClass()->mMovementDomain & kzvDomainLand) != 0)
        return unit->IsSubmerged();
    return true;
}

bool ZVCCFire::IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    // Before ignition the integer names no group, so the flag must be tested first.
    return calamity.mBoolPlaceHolder1 != 0 && ZVContagionGroupHolds(calamity, unit);
}
