/*
 * Runs two timed calamities on a single unit, one ending in a hit worth a share of its hit points
 * and one in a change of owner. Start puts on the charging effect and sound, and Update acts on
 * the tick whose dt would bring mElapsedTime up to mDurationMs. The class object carries the row's
 * settings, while the state of one run (elapsed time, icon flag, done flag) lives in the
 * ZVCalamity handed to each call. Update takes the charging effect off again, and Finish stops the
 * sound.
 */
#include "halvenmoor/calamities/ZVCCDirectDamage.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The calamity's charging effect on the unit, and its end.
void ShowCharge(const ZVCalamity& calamity, ZVComplexUnit& unit, ZVUnit* other)
{
    uint32_t kind = 0;
    if (ZVCalamity::GetUnitEventKind(calamity.GetCalamityClass()->mType, kind)) unit.CreateEvent(kind, 0, other, false, true);
}

// The event kind doubles as the status id, so the lookup that started the effect also finds it
// again for removal. Null is allowed because the target may be gone when the charge ends.
void EndCharge(const ZVCalamity& calamity, ZVComplexUnit* unit)
{
    uint32_t kind = 0;
    if (unit != nullptr && ZVCalamity::GetUnitEventKind(calamity.GetCalamityClass()->mType, kind))
        unit->RemoveStatus(int32_t(kind));
}

void ShowAffected(const ZVCalamity& calamity, ZVComplexUnit& unit)
{
    uint32_t kind = 0;
    if (ZVCalamity::GetAffectedEventKind(calamity.GetCalamityClass()->mType, kind))
        unit.CreateEvent(kind, 0, nullptr, false, false);
}

// A missing unit does not count as dead: a calamity without a caster goes on, and code that needs
// the unit must test for null itself.
bool IsDead(const ZVComplexUnit* unit) { return unit != nullptr && unit->mHitPoints < 1; }

} // namespace

void ZVCCDirectDamage::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    mDamagePercent = record.mKindWords[2];
}

bool ZVCCDirectDamage::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* target = calamity.GetTargetUnit();
    if (target == nullptr || target->GetIsQueuedForRemoval()) return false;
    uint32_t kind = 0;
    // An id without an event kind gets neither effect nor icon, and the flag then stays unset
    // here.
    if (ZVCalamity::GetUnitEventKind(mType, kind)) {
        ShowCharge(calamity, *target, nullptr);
        target->AddCalamityIcon(int32_t(mType));
        calamity.mBoolPlaceHolder2 = 1;
    }
    // Ids 1 and 25 are heard by the caster's and the target's owners alone.
    uint32_t heardBy = 0;
    if (mType == 1 || mType == 25) {
        const auto* targetOwner = dynamic_cast<const ZVPlayer*>(target->GetOwner());
        const ZVComplexUnit* caster = calamity.GetCasterUnit();
        const auto* casterOwner = caster != nullptr ? dynamic_cast<const ZVPlayer*>(caster->GetOwner()) : nullptr;
        if (targetOwner != nullptr) heardBy |= ZVCalamity::PlayerBit(int32_t(targetOwner->GetPlayerNumber()));
        if (casterOwner != nullptr) heardBy |= ZVCalamity::PlayerBit(int32_t(casterOwner->GetPlayerNumber()));
    }
    // The other ids pass a mask of 0, so ids 1 and 25 skip the sound when neither owner is a
    // player instead of passing that same 0.
    if (heardBy != 0 || (mType != 1 && mType != 25)) calamity.PlayFirstSound(SoundObject(0), false, heardBy);
    return true;
}

void ZVCCDirectDamage::Finish(ZVCalamity& calamity)
{
    // The icon goes once, and only from a target that was given it.
    if (calamity.mBoolPlaceHolder2 != 0 && calamity.GetTargetUnit() != nullptr)
        calamity.GetTargetUnit()->RemoveCalamityIcon(int32_t(mType));
    calamity.mBoolPlaceHolder2 = 0;
    calamity.StopFirstSound();
    calamity.StopSecondSound();
}

int32_t ZVCCDirectDamage::Update(ZVCalamity& calamity, float dt)
{
    ZVComplexUnit* target = calamity.GetTargetUnit();
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (calamity.mElapsedTime + dt < mDurationMs) {
        if (IsDead(caster) || target == nullptr || IsDead(target)) {
            EndCharge(calamity, target);
            return kzvCalamityFinished;
        }
        if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
        return AdvanceTime(calamity, dt, -1);
    }
    if (target == nullptr || IsDead(target)) return kzvCalamityFinished;
    if (caster != nullptr) {
        // Id 1 skips the test of owners; the other ids need a different and hostile owner.
        // Relations are read now, at the end of the charge, so a change during it counts. Without
        // a caster none of this is tested.
        const bool hostile = mType == 1 || (target->GetOwner() != caster->GetOwner() &&
                                            ZVComplexUnit::IsOwnerHostile(caster->GetOwner(), target->GetOwner()));
        if (!hostile || IsDead(caster)) {
            EndCharge(calamity, target);
            return kzvCalamityFinished;
        }
    }
    // Rounded to the nearest whole point: 25 percent of 75 is 18.75, plus 0.5 and floored gives
    // 19.
    const float f = float(target->GetMaxHitPoints()) * (float(mDamagePercent) * 0.01f);
    target->TakeDamage(caster, int32_t(std::floor(f + 0.5f)), uint32_t(calamity.mPlayerNumber), true, false);
    ShowAffected(calamity, *target);
    EndCharge(calamity, target);
    ZVCalamity::PlaySoundOnce(SoundObject(1), nullptr);
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
    return AdvanceTime(calamity, dt, -1);
}

// The caster is not consulted, so a friendly unit passes here and, except for id 1, is turned down
// only in Update.
bool ZVCCDirectDamage::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* unit) const
{
    return unit != nullptr && unit->mHitPoints > 0;
}

bool ZVCCConversion::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* target = calamity.GetTargetUnit();
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (target == nullptr) return false;
    if (caster != nullptr && caster->GetOwner() == target->GetOwner()) return false;
    ShowCharge(calamity, *target, caster);
    calamity.PlayFirstSound(SoundObject(0), false);
    return true;
}

int32_t ZVCCConversion::Update(ZVCalamity& calamity, float dt)
{
    ZVComplexUnit* target = calamity.GetTargetUnit();
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (calamity.mElapsedTime + dt >= mDurationMs && calamity.mBoolPlaceHolder1 == 0) {
        // Set whether or not the unit changes hands, so a completion that finds the target or
        // caster dead is not tried again on a later tick.
        calamity.mBoolPlaceHolder1 = 1;
        // Only a living target changes hands (one that dies on the tick of
        // completion stays its owner's).
        if (target != nullptr && target->mHitPoints > 0 && !(caster != nullptr && IsDead(caster))) {
            ShowAffected(calamity, *target);
            EndCharge(calamity, target);
            ZVUUConvertUnit(target, uint32_t(calamity.mPlayerNumber), true, 1, 0);
        }
    }
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
    // Null units do not count as dead here, so the time runs on without them, whereas direct
    // damage ends when its target is gone.
    if (!IsDead(caster) && !IsDead(target)) return AdvanceTime(calamity, dt, -1);
    EndCharge(calamity, target);
    return kzvCalamityFinished;
}

void ZVCCConversion::Finish(ZVCalamity& calamity) { calamity.StopFirstSound(); }

bool ZVCCConversion::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* unit) const
{
    return unit != nullptr && unit->mHitPoints > 0;
}
