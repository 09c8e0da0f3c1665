/*
 * Takes a unit off the map for a while and puts it back, keeping all progress in the placeholder
 * fields of the running calamity. InitializeCalamity notes the unit's tile, Start halts it, Update
 * calls Vanish and Reappear by elapsed time, and Finish releases it, bringing it back first if
 * needed. An mIntegerPlaceHolder2 of -1 makes Update report the end whatever the time says.
 * mFloatPlaceHolder1 serves two purposes, so the order of writes to it and to mWarped matters.
 */
#include "halvenmoor/calamities/ZVCCTimeWarp.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCCOffMapJourney.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// The off-map entry's reason for a warped unit.
constexpr uint32_t kWarpedReason = 3;
// An airplane is released to state 1008, any other unit to idle.
constexpr int32_t kAirplaneKind = 3, kAirplaneReleasedState = 1008;
// The class flag of the units that keep their height above the ground.
constexpr uint32_t kKeepsHeightFlag = 0;

bool SameTint(const GEColor& a, const GEColor& b)
{
    // The comparison is exact, which suits kWarpTint: 0.484375 and 0.734375 are 31/64 and 47/64,
    // so a float holds them without rounding.
    return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue();
}

bool OffMap(const ZVComplexUnit& unit) { return unit.GetTileX() == krtsOffMap; }

} // namespace

void ZVCCTimeWarp::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    mSearchDistance = record.mKindWords[2];
}

void ZVCCTimeWarp::InitializeCalamity(ZVCalamity& calamity)
{
    const ZVComplexUnit* unit = calamity.GetTargetUnit();
    if (unit != nullptr && !OffMap(*unit) && unit->mHitPoints >= 1) {
        calamity.mTileX = unit->GetTileX();
        calamity.mTileY = unit->GetTileY();
        calamity.mBoolPlaceHolder1 = calamity.mBoolPlaceHolder2 = 0;
    } else {
        // Without a usable target the end is marked and both phases count as done, so Update calls
        // neither Vanish nor Reappear.
        calamity.mIntegerPlaceHolder2 = -1;
        calamity.mBoolPlaceHolder1 = calamity.mBoolPlaceHolder2 = 1;
    }
    // With the timer at zero, the first countdown in Update falls to zero or below and the unit
    // changes colour at once.
    calamity.mFloatPlaceHolder1 = 0.0f;
}

bool ZVCCTimeWarp::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* unit = calamity.GetTargetUnit();
    if (unit == nullptr) return false;
    if (unit->mHitPoints < 1) {
        calamity.mIntegerPlaceHolder2 = -1;
        return false;
    }
    unit->SetHeld(true);
    unit->StopAllGoals();
    unit->SetState(int32_t(kzvStateIdle));
    unit->RunStateHandler();
    calamity.StartEffects(mEffectRow);
    return true;
}

// Both ends of the warp use sound object 1, but in separate slots of the calamity, which is why
// Update refreshes that object twice.
void ZVCCTimeWarp::PlayWarpSound(ZVCalamity& calamity, bool first) const
{
    if (first)
        calamity.PlayFirstSound(SoundObject(1), true);
    else
        calamity.PlaySecondSound(SoundObject(1), true);
}

int32_t ZVCCTimeWarp::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    ZVComplexUnit* unit = calamity.GetTargetUnit();
    if (HasSound(1)) {
        UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, true);
        UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, false);
    }
    const float t = calamity.mElapsedTime;
    if (unit == nullptr || unit->mHitPoints < 1) {
        calamity.mIntegerPlaceHolder2 = -1;
    } else {
        // True only in the update that crosses the delay: a step from 0 to 16 passes, the next
        // from 16 to 32 does not.
        if (t - dt < kStartDelayMs && kStartDelayMs <= t) {
            unit->mWarped = 1;
            PlayWarpSound(calamity, true);
        }
        // With a duration of 10000 the unit is away from 3000 to 7000. With 4000 the return
        // threshold is 1000, yet the return waits for the vanishing at 3000.
        if (t >= kPhaseMs && calamity.mBoolPlaceHolder1 == 0) {
            calamity.RemoveEffect(true);
            Vanish(calamity);
            calamity.mBoolPlaceHolder1 = 1;
        }
        // Only once vanished: a record shorter than both phases brings the
        // unit back in the update it vanishes in.
        if (t >= mDurationMs - kPhaseMs && calamity.mBoolPlaceHolder1 != 0 && calamity.mBoolPlaceHolder2 == 0) {
            Reappear(calamity);
            calamity.mBoolPlaceHolder2 = 1;
        }
        if (unit->mWarped != 0) {
            calamity.mFloatPlaceHolder1 -= dt;
            if (calamity.mFloatPlaceHolder1 <= 0.0f) {
                // Any tint other than the warp colour counts as plain here, so the first change is
                // always to the warp colour.
                unit->SetTint(SameTint(unit->mColor, kWarpTint) ? kPlainTint : kWarpTint);
                // The colour changes every 300 ms up to 1500 ms after the cast, then every 75 ms,
                // also after the return. At most one change happens per update, however large dt
                // is.
                calamity.mFloatPlaceHolder1 = t <= kPhaseMs * 0.5f ? kPhaseMs * 0.1f : kPhaseMs * 0.025f;
            }
        }
    }
    return calamity.mIntegerPlaceHolder2 == -1 ? kzvCalamityFinished : result;
}

void ZVCCTimeWarp::Vanish(ZVCalamity& calamity) const
{
    ZVComplexUnit* unit = calamity.GetTargetUnit();
    if (unit == nullptr) return;
    // A unit already off the map or dead is not taken off again; setting both flags also rules out
    // a later return.
    if (OffMap(*unit) || unit->mHitPoints < 1) {
        calamity.mIntegerPlaceHolder2 = -1;
        calamity.mBoolPlaceHolder1 = calamity.mBoolPlaceHolder2 = 1;
        return;
    }
    // While this is 0 Update leaves mFloatPlaceHolder1 alone; otherwise the blink countdown would
    // eat into the height stored there next.
    unit->mWarped = 0;
    const GE3DPoint at = unit->mLocation.GetPosition();
    // Its height above the ground and its heading wait while it is away.
    calamity.mFloatPlaceHolder1 = at.GetZ() - zvcalamity::GroundHeight(at.GetX(), at.GetY());
    calamity.mFloatPlaceHolder2 = unit->mOrientation.GetYaw();
    calamity.SetTargetLocation(at, true);
    zvjourney::TakeOff(*unit, kWarpedReason);
}

void ZVCCTimeWarp::Reappear(ZVCalamity& calamity) const
{
    ZVComplexUnit* unit = calamity.GetTargetUnit();
    if (unit == nullptr) return;
    unit->mWarped = 1;
    GETransformation where;
    GEOrientation facing;
    if (!zvjourney::FindSpot(*unit, calamity.mTileX, calamity.mTileY, mSearchDistance, where, facing)) {
        // Both callers set mBoolPlaceHolder2 after this call, so a failed search is not tried
        // again.
        zvjourney::Kill(*unit);
        return;
    }
    // A unit 8 above the ground when it left comes back at 13 over ground of height 5. Without the
    // flag the height found by FindSpot stands.
    if (unit->GetClass() != nullptr && unit->GetClass()->mClassFlags.Test(kKeepsHeightFlag))
        where.SetZ(calamity.mFloatPlaceHolder1 + zvcalamity::GroundHeight(where.GetX(), where.GetY()));
    PlayWarpSound(calamity, false);
    const float heading = calamity.mFloatPlaceHolder2;
    where.SetOrientationYPR(heading, 0.0f, 0.0f);
    // The facing FindSpot proposed is dropped for the stored heading, with pitch and roll at zero.
    zvjourney::PutBack(*unit, where, GEOrientation(heading, 0.0f, 0.0f));
}

void ZVCCTimeWarp::Finish(ZVCalamity& calamity)
{
    ZVComplexUnit* unit = calamity.GetTargetUnit();
    // Ended while it was away: it comes back rather than stay off the map
    // for good.
    if (unit != nullptr && unit->mHitPoints >= 1 && calamity.mBoolPlaceHolder1 != 0 &&
        calamity.mBoolPlaceHolder2 == 0 && OffMap(*unit) && !zvjourney::WorldClearing()) {
        Reappear(calamity);
        calamity.mBoolPlaceHolder2 = 1;
    }
    // The hit points are tested again because Reappear may just have killed the unit for want of a
    // free spot.
    if (unit != nullptr && unit->mHitPoints >= 1) {
        unit->mWarped = 0;
        // It is not left in the warp colour.
        if (SameTint(unit->mColor, kWarpTint)) unit->SetTint(kPlainTint);
        unit->StopAllGoals();
        unit->ClearGoalQueue(0);
        unit->SetHeld(false);
        const bool airplane = unit->GetClass() != nullptr && unit->GetClass()->mKind == kAirplaneKind;
        // A unit can still be off the map here when the world is being cleared; it is released,
        // but its state handler is not run.
        if (!OffMap(*unit)) {
            unit->SetState(airplane ? kAirplaneReleasedState : int32_t(kzvStateIdle));
            unit->RunStateHandler();
        }
    } else {
        // A dead unit keeps no warp either.
        if (unit != nullptr) unit->mWarped = 0;
        calamity.mIntegerPlaceHolder2 = -1;
    }
    EndEffectsAndSounds(calamity, true);
}

bool ZVCCTimeWarp::IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const
{
    // The null tests come before the class is read, and the sign test before the cast, since -1
    // would turn into 4294967295 as an unsigned set id.
    return unit != nullptr && unit != caster && unit->GetTile() != nullptr && unit->GetClass() != nullptr &&
           GetAreaEffectID() >= 0 && ZVIsUnitInUnitSet(uint32_t(unit->GetClass()->mId), uint32_t(GetAreaEffectID()));
}
