/*
 * Drops rubble on a target after a delay and keeps the calamity alive until the world reports none
 * left on it. Update counts the delay itself in mElapsedTime and, once the rubble is down, stores
 * kFallen there as a state mark. Start skips the delay for a caster whose class moves in the air,
 * and Finish removes the status and stops both sounds.
 */
#include "halvenmoor/calamities/ZVCCResourceRubble.h"

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A caster of a flying class skips the delay.
bool SkipsDelay(const ZVComplexUnit* caster)
{
    const ZVUnitClass* c = caster != nullptr ? caster->GetClass() : nullptr;
    return c != nullptr && (c->mMovementDomain & kzvDomainAir) != 0;
}

} // namespace

void ZVCCResourceRubble::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    mRubbleCount = uint32_t(record.mKindWords[2]);
}

bool ZVCCResourceRubble::Start(ZVCalamity& calamity)
{
    const bool skip = SkipsDelay(calamity.GetCasterUnit());
    ZVComplexUnit* target = calamity.GetTargetUnit();
    if (target == nullptr) return false;
    uint32_t kind = 0;
    if (!skip && ZVCalamity::GetUnitEventKind(mType, kind)) target->CreateEvent(kind, 0, nullptr, false, false);
    if (HasSound(0)) calamity.PlayFirstSound(SoundObject(0), true);
    // Leaves the fall to the first Update, where mDurationMs + dt is no longer below mDurationMs.
    if (skip) calamity.mElapsedTime = mDurationMs;
    return true;
}

int32_t ZVCCResourceRubble::Update(ZVCalamity& calamity, float dt)
{
    ZVComplexUnit* target = calamity.GetTargetUnit();
    // The exact comparison works because kFallen is assigned as it is, not reached by adding up
    // steps.
    if (calamity.mElapsedTime != kFallen) {
        const float e = calamity.mElapsedTime + dt;
        if (e < mDurationMs) {
            calamity.mElapsedTime = e;
            if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
        } else {
            uint32_t kind = 0;
            // Asked before SetRubbleAmount below changes the answer, so the event comes only where
            // no rubble lay yet.
            if (target != nullptr && gWorld.GetRubbleAmount(target) == 0 &&
                ZVCalamity::GetAffectedEventKind(mType, kind))
                target->CreateEvent(kind, 0, nullptr, false, true);
            if (HasSound(0)) calamity.StopFirstSound();
            if (HasSound(1)) calamity.PlaySecondSound(SoundObject(1), true);
            if (target != nullptr) gWorld.SetRubbleAmount(target, int32_t(mRubbleCount));
            // Set for a null target too, which lets the check at the end finish the calamity in
            // this same update.
            calamity.mElapsedTime = kFallen;
        }
    }
    if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, false);
    // A resource gone from the world counts no rubble either.
    if (calamity.mElapsedTime == kFallen && (target == nullptr || gWorld.GetRubbleAmount(target) == 0))
        return kzvCalamityFinished;
    // No time limit applies once the rubble is down; this stage lasts while the target still has
    // some.
    return kRunning;
}

void ZVCCResourceRubble::Finish(ZVCalamity& calamity)
{
    uint32_t kind = 0;
    ZVComplexUnit* target = calamity.GetTargetUnit();
    if (target != nullptr && ZVCalamity::GetAffectedEventKind(mType, kind)) target->RemoveStatus(int32_t(kind));
    calamity.StopFirstSound();
    calamity.StopSecondSound();
}

bool ZVCCResourceRubble::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* target) const
{
    return target != nullptr && target->GetClass() != nullptr && GetAreaEffectID() >= 0 &&
           ZVIsUnitInUnitSet(uint32_t(target->GetClass()->mId), uint32_t(GetAreaEffectID()));
}
