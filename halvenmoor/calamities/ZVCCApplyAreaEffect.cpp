/*
 * Hangs an area-effect zone on a calamity's caster and takes it off when the calamity ends. Start
 * makes no zone: Update waits for the delay, sets mBoolPlaceHolder1 and calls TargetUnitChanged,
 * which creates it. The same flag keeps Restore and ReplaceUnit from making a zone too early. The
 * calamity's attached object names the current zone, and whoever removes the zone must clear it.
 * The class itself holds just the settings from the record; the state of a run is kept in the
 * calamity.
 */
#include "halvenmoor/calamities/ZVCCApplyAreaEffect.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"

void ZVCCApplyAreaEffect::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVGlobalCalamityClass::LoadFromRecord(record);
    mAreaEffectTemplateId = record.mKindWords[2];
    // The second sound is due at nine tenths of the duration, rounded down: 1005 gives 904.
    mSecondSoundTime = int32_t(std::floor(float(record.mDuration) * 0.9f));
    // Other table IDs have no delay, so their zone appears on the first Update.
    mZoneDelay = uint32_t(record.mTableID) == kDelayedId ? kDelayedZoneMs : 0;
    DropSoundRowsZero();
}

bool ZVCCApplyAreaEffect::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster == nullptr) return false;
    if (mType == kDelayedId) caster->CreateEvent(kCastEvent, 0, nullptr, false, true);
    calamity.PlayFirstSound(SoundObject(0), false);
    return true;
}

// Makes the zone for whoever is the caster now. It does nothing before the delay has passed or
// when the caster is dead, and it may be called again, as the old zone is replaced.
void ZVCCApplyAreaEffect::TargetUnitChanged(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (calamity.mBoolPlaceHolder1 == 0 || caster == nullptr || caster->mHitPoints < 1) return;
    ZVZoneManager* zones = ZVGetZoneManager();
    if (zones == nullptr) return;
    // A zone made before (on this unit or the one it replaced) goes first.
    if (auto* old = dynamic_cast<ZVZoneBase*>(calamity.GetAttachedObject())) {
        // A zone with a source unit is removed through that unit, which lists it among the zones
        // it generates; otherwise the manager deletes it directly.
        if (ZVComplexUnit* source = old->GetSourceUnit()) source->RemoveGeneratedZone(old, true, true, true);
        else zones->DeleteZone(old);
        calamity.SetAttachedObject(nullptr);
    }
    const auto* owner = dynamic_cast<const ZVPlayer*>(caster->GetOwner());
    ZVZoneBase* zone =
        zones->CreateAreaEffectZone(mAreaEffectTemplateId, caster, owner != nullptr ? owner->GetPlayerNumber() : 0u);
    if (zone == nullptr) return;
    caster->AddAreaEffect(zone);
    zones->AddZone(zone, true);
    calamity.SetAttachedObject(zone);
    // The reference from creation is given up last, after the caster, the manager and the calamity
    // have been handed the zone.
    zone->Dereference();
}

void ZVCCApplyAreaEffect::Restore(ZVCalamity& calamity)
{
    // The saved game holds the caster's zone: the calamity takes it back.
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    // A game saved during the delay has no zone yet; Update will create it in due time.
    if (calamity.mBoolPlaceHolder1 == 0 || caster == nullptr) return;
    for (ZVZoneBase* zone : caster->mZonesGeneratedBy)
        if (const auto* carried = dynamic_cast<const ZVZoneAreaEffect*>(zone);
            carried != nullptr && carried->GetTemplate().mID == mAreaEffectTemplateId) {
            calamity.SetAttachedObject(zone);
            return;
        }
    // No carried zone uses this template, so a new one is made.
    TargetUnitChanged(calamity);
}

void ZVCCApplyAreaEffect::RemoveZoneFromUnit(ZVCalamity& calamity, ZVComplexUnit* unit) const
{
    auto* zone = dynamic_cast<ZVZoneBase*>(calamity.GetAttachedObject());
    if (unit == nullptr || zone == nullptr) return;
    unit->RemoveGeneratedZone(zone, true, true, true);
    calamity.SetAttachedObject(nullptr);
    if (mType == kDelayedId) unit->RemoveStatus(int32_t(kCastEvent));
}

void ZVCCApplyAreaEffect::Finish(ZVCalamity& calamity)
{
    // This clears the attached object when it succeeds, so the block below acts only on a zone
    // that is left over.
    if (ZVComplexUnit* caster = calamity.GetCasterUnit()) RemoveZoneFromUnit(calamity, caster);
    // A zone whose carrier has gone is taken out all the same.
    if (auto* zone = dynamic_cast<ZVZoneBase*>(calamity.GetAttachedObject())) {
        if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DeleteZone(zone);
        calamity.SetAttachedObject(nullptr);
    }
    // The second sound was also started through PlayFirstSound, so this stops whichever is
    // playing.
    calamity.StopFirstSound();
}

// The radius comes from the template rather than a live zone, so it is known before one exists; it
// is 0 without a manager or a matching template.
float ZVCCApplyAreaEffect::GetAreaRadius() const
{
    ZVAreaEffectTemplate found;
    const ZVZoneManager* zones = ZVGetZoneManager();
    return zones != nullptr && zones->GetAreaEffectTemplate(mAreaEffectTemplateId, found) ? found.mRadius : 0.0f;
}

void ZVCCApplyAreaEffect::ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (calamity.GetCasterUnit() != oldUnit || oldUnit == nullptr) {
        ZVGlobalCalamityClass::ReplaceUnit(calamity, oldUnit, newUnit);
        return;
    }
    // The order matters: the zone must leave the old unit first, and the calamity must name the
    // new caster before TargetUnitChanged asks for it. During the delay that last call makes
    // nothing.
    RemoveZoneFromUnit(calamity, oldUnit);
    calamity.ReplaceUnit(oldUnit, newUnit);
    TargetUnitChanged(calamity);
}

int32_t ZVCCApplyAreaEffect::Update(ZVCalamity& calamity, float dt)
{
    // Time moves on first, so the thresholds below are compared with the new elapsed time.
    const int32_t result = AdvanceTime(calamity, dt, -1);
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    // A dead caster ends the calamity before a zone or the second sound can start.
    if (caster != nullptr && caster->mHitPoints <= 0) return kzvCalamityFinished;
    if (calamity.mElapsedTime >= float(mZoneDelay) && calamity.mBoolPlaceHolder1 == 0) {
        // The flag has to be set before the call, since TargetUnitChanged returns at once while it
        // is 0. It also keeps later updates from making the zone again.
        calamity.mBoolPlaceHolder1 = 1;
        TargetUnitChanged(calamity);
    }
    // Near the end the second sound takes the first one's place.
    if (calamity.mElapsedTime >= float(mSecondSoundTime) && calamity.mBoolPlaceHolder2 == 0 && caster != nullptr) {
        calamity.StopFirstSound();
        calamity.mBoolPlaceHolder2 = 1;
        calamity.PlayFirstSound(SoundObject(1), false);
    }
    return result;
}
