/*
 * Carries a caster off the map and back using two flags in the running calamity: Update compares
 * the elapsed time with two thresholds, calls Depart and later Arrive, and sets a flag after each
 * so neither runs twice. InitializeCalamity clears the flags, and Finish reads them to see whether
 * an arrival is still owed. The class object holds only values from the record, while everything
 * about one cast lives in the calamity.
 */
#include "halvenmoor/calamities/ZVCCTeleport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "halvenmoor/calamities/ZVCCOffMapJourney.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// The caster, while it is alive.
ZVComplexUnit* LivingCaster(const ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    // A caster with no hit points left counts as absent, so callers need only a null test.
    return caster != nullptr && caster->mHitPoints > 0 ? caster : nullptr;
}

// The off-map entry's reason for a teleported unit.
constexpr uint32_t kTeleportedReason = 4;

} // namespace

void ZVCCTeleport::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mHitPointFactor = record.ParameterFloat(0);
    // A NaN would pass through std::clamp in Arrive unchanged, and converting it to int32_t is
    // undefined; 1.0 leaves the hit points as they were.
    if (!std::isfinite(mHitPointFactor)) mHitPointFactor = 1.0f;
    mSearchDistance = record.mKindWords[2];
}

void ZVCCTeleport::InitializeCalamity(ZVCalamity& calamity)
{
    calamity.mBoolPlaceHolder1 = 0;
    calamity.mBoolPlaceHolder2 = 0;
}

bool ZVCCTeleport::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = LivingCaster(calamity);
    if (caster == nullptr) return false;
    caster->SetHeld(true);
    calamity.PlayFirstSound(SoundObject(0), true);
    calamity.StartEffects(mEffectRow);
    return true;
}

void ZVCCTeleport::Finish(ZVCalamity& calamity)
{
    // Ended between the departure and the arrival: the caster comes back
    // rather than stay off the map for good.
    if (calamity.mBoolPlaceHolder1 != 0 && calamity.mBoolPlaceHolder2 == 0 && !zvjourney::WorldClearing()) {
        Arrive(calamity);
        calamity.mBoolPlaceHolder2 = 1;
    }
    // This asks for the caster itself, not the living one, so a hold is also lifted from a caster
    // that died on the way.
    if (ZVComplexUnit* caster = calamity.GetCasterUnit()) caster->SetHeld(false);
    EndEffectsAndSounds(calamity, true);
}

int32_t ZVCCTeleport::Update(ZVCalamity& calamity, float dt)
{
    // The result is kept until the end, so a departure or arrival due in this update still happens
    // before it is returned.
    int32_t result = AdvanceTime(calamity, dt, -1);
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
    if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, false);
    if (LivingCaster(calamity) == nullptr) return kzvCalamityFinished;
    // With a duration of 10000 the caster leaves at 2000 and returns at 8000. With 3000 the
    // arrival threshold is 1000, but the flag makes it wait for the departure at 2000.
    if (calamity.mElapsedTime >= kPhaseMs && calamity.mBoolPlaceHolder1 == 0) {
        Depart(calamity);
        calamity.mBoolPlaceHolder1 = 1;
    }
    // Only once departed: a record shorter than both phases arrives in the
    // update it departs in.
    if (calamity.mElapsedTime >= mDurationMs - kPhaseMs && calamity.mBoolPlaceHolder1 != 0 &&
        calamity.mBoolPlaceHolder2 == 0) {
        Arrive(calamity);
        calamity.mBoolPlaceHolder2 = 1;
    }
    return result;
}

void ZVCCTeleport::Depart(ZVCalamity& calamity) const
{
    ZVComplexUnit* caster = LivingCaster(calamity);
    if (caster == nullptr) return;
    caster->SetHeld(true);
    // The point it leaves from, for an arrival that finds no room.
    calamity.mSecondaryLocation = caster->GetPosition3D();
    zvjourney::TakeOff(*caster, kTeleportedReason);
}

void ZVCCTeleport::Arrive(ZVCalamity& calamity) const
{
    ZVComplexUnit* caster = LivingCaster(calamity);
    if (caster == nullptr) return;
    calamity.PlaySecondSound(SoundObject(1), true);
    GETransformation where;
    GEOrientation facing;
    const GE3DPoint& aimed = calamity.GetTargetLocation();
    const GE3DPoint& left = calamity.mSecondaryLocation;
    // The second search runs only if the first fails, and both fill the same two outputs.
    const bool found = zvjourney::FindSpot(*caster, zvcalamity::TileOf(aimed.GetX()), zvcalamity::TileOf(aimed.GetY()),
                                           mSearchDistance, where, facing) ||
                       zvjourney::FindSpot(*caster, zvcalamity::TileOf(left.GetX()), zvcalamity::TileOf(left.GetY()),
                                           mSearchDistance, where, facing);
    if (!found) {
        zvjourney::Kill(*caster);
        return;
    }
    zvjourney::PutBack(*caster, where, facing);
    const double hitPoints = std::floor(double(caster->mHitPoints) * double(mHitPointFactor) + 0.5);
    // 45 hit points at a factor of 0.5 give 22.5, rounded to 23. The lower bound of 1 keeps a zero
    // or negative factor from killing the caster.
    caster->SetHitPoints(int32_t(std::clamp(hitPoints, 1.0, double(std::numeric_limits<int32_t>::max()))), true);
    caster->SetHeld(false);
}

bool ZVCCTeleport::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit*, int32_t x, int32_t y) const
{
    if (!zvcalamity::OnMap(x - 2, y - 2) || !zvcalamity::OnMap(x + 2, y + 2)) return false;
    return zvcalamity::GroundHeight(float(x), float(y)) >= 0.0f;
}
