/*
 * Plays out a quake in two phases split by the arrival of a wave: the view shake and rumble run in
 * both, while a growing circle hurts buildings only in the second. Start works out the delay and
 * Update drives the rest. The run's state sits in the calamity's placeholders: mFloatPlaceHolder1
 * is the jolt timer and mFloatPlaceHolder2 the wave's delay, both in seconds, mIntegerPlaceHolder1
 * the milliseconds saved up for damage, and mBoolPlaceHolder1 whether the wave has arrived.
 * mElapsedTime is in milliseconds, so Update converts it before comparing.
 */
#include "halvenmoor/calamities/ZVCCEarthquake.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The area-effect kind of an immunity zone.
constexpr int32_t kImmunityKind = 3;
// The variant entry of the quake's damage factor (record offset 240).
constexpr size_t kQuakeFactorEntry = 16;
// A square of more tiles than this on a side is refused.
constexpr float kMostSquareSide = 256.0f;
// The least intensity a jolt is shown at.
constexpr float kLeastJolt = 0.11f;

// The game variant's quake damage factor (1 without rules).
float QuakeDamageFactor() { return ZVDbGetRulesFloat(gWorld.mGameOptions.mGameVariant, kQuakeFactorEntry, 1.0f); }

// The top of the unit's chain of linked buildings (the unit itself when it
// has no parent); a chain that loops ends where it comes back.
const ZVComplexUnit* ChainRoot(const ZVComplexUnit& unit)
{
    const ZVComplexUnit* at = &unit;
    for (int guard = 0; guard < 4096; ++guard) {
        const ZVComplexUnit* parent = at->mLinkedParent.Get();
        if (parent == nullptr || parent == &unit) return at;
        at = parent;
    }
    return at;
}

bool IsLinked(const ZVComplexUnit& unit)
{
    // The top segment has no parent and the last no child, so testing one end alone would leave a
    // segment counted as standing alone and hit on top of its chain.
    return unit.mLinkedParent.Get() != nullptr || unit.mLinkedChild.Get() != nullptr;
}

bool InImmunityZone(const ZVComplexUnit& unit)
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    const GE3DPoint& at = unit.GetPosition3D();
    return owner != nullptr && ZVIsActiveAreaEffectOfTypeAtPoint(kImmunityKind, at.GetX(), at.GetY(),
                                                                 owner->GetPlayerNumber(), false, nullptr);
}

} // namespace

void ZVCCEarthquake::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mShakeMinBefore = record.ParameterFloat(0);
    mShakeBaseBefore = record.ParameterFloat(1);
    mShakeMinAfter = record.ParameterFloat(2);
    mShakeBaseAfter = record.ParameterFloat(3);
    mMaxRadius = record.ParameterFloat(4);
    // The divisors become factors here: 50 gives a falloff of 0.02, and a period word of 20 gives
    // 0.05 s between jolts.
    mShakeFalloff = 1.0f / float(record.mKindWords[2]);
    mDamagePerInterval = record.mKindWords[3];
    mShakeAmplitude = record.mKindWords[4];
    mShakePeriod = 1.0f / float(record.mKindWords[5]);
    mDamageInterval = record.mKindWords[6];
    // The factor is 1/70, so the circle reaches full size just as kQuakeLength ends; change the
    // two together. A radius of 35 grows by 0.5 tiles a second.
    mGrowthRate = mMaxRadius * 0.014285714f;
}

const char* ZVCCEarthquake::RefuseRecord(const ZVCalamityTableRecord& record) const
{
    if (record.mKindWords[2] == 0) return "its shake falloff (180) is 0";
    if (record.mKindWords[5] == 0) return "its jolt period (192) is 0";
    if (record.mKindWords[6] <= 0) return "its damage interval (196) is not above 0";
    const float r = record.ParameterFloat(4);
    // Written as a negation so that NaN is refused as well. A radius of 127.5 makes a side of 256
    // and passes; 128 makes 257 and does not.
    if (!(r >= 0.0f) || 2.0f * r + 1.0f > kMostSquareSide) return "its radius (116) spans more than 256 tiles";
    return nullptr;
}

void ZVCCEarthquake::ComputeWaveDelay(ZVCalamity& calamity) const
{
    // Stays 0 without a caster, so the wave arrives on the first tick and the area is filled in by
    // Update alone. A caster 30 tiles off in x and 40 in y, at the same height, gives 50 / 30,
    // about 1.67 s.
    calamity.mFloatPlaceHolder2 = 0.0f;
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster == nullptr) return;
    const GE3DPoint& at = calamity.mTargetLocation;
    calamity.mAffectedArea[0] = at.GetX() - mMaxRadius;
    calamity.mAffectedArea[1] = at.GetY() - mMaxRadius;
    calamity.mAffectedArea[2] = at.GetX() + mMaxRadius;
    calamity.mAffectedArea[3] = at.GetY() + mMaxRadius;
    const GE3DPoint& from = caster->GetPosition3D();
    const float dx = from.GetX() - at.GetX(), dy = from.GetY() - at.GetY(), dz = from.GetZ() - at.GetZ();
    calamity.mFloatPlaceHolder2 = std::sqrt(dx * dx + dy * dy + dz * dz) / kWaveSpeed;
}

bool ZVCCEarthquake::Start(ZVCalamity& calamity)
{
    ComputeWaveDelay(calamity);
    RestoreMedia(calamity);
    calamity.mBoolPlaceHolder1 = 0;
    return true;
}

void ZVCCEarthquake::RestoreMedia(ZVCalamity& calamity) { calamity.PlayFirstSound(SoundObject(0), false); }

void ZVCCEarthquake::Finish(ZVCalamity& calamity)
{
    calamity.StopFirstSound();
    calamity.StopSecondSound();
}

void ZVCCEarthquake::DamagePass(ZVCalamity& calamity, float r, int32_t damage) const
{
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVUnitList units;
    ZVUUCollectUnitsInRadius(at.GetX(), at.GetY(), r, units);
    std::vector<const ZVComplexUnit*> roots;
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    for (size_t i = units.size(); i-- > 0;) {
        ZVComplexUnit* unit = units[i];
        const ZVUnitClass* c = unit->GetClass();
        if (c == nullptr || !c->IsBuilding() || unit->mHitPoints <= 0 || c->mId == kSparedClass) continue;
        const bool immune = mBlockedByImmunity && InImmunityZone(*unit);
        if (IsLinked(*unit)) {
            const ZVComplexUnit* root = ChainRoot(*unit);
            // The root only identifies the chain; damage goes to the segment met, and the root
            // itself may lie outside the circle. With A, B and C listed in that order under root
            // A, the backward walk hits C and skips B and A.
            if (std::find(roots.begin(), roots.end(), root) != roots.end()) continue;
            roots.push_back(root);
        } else if (immune) {
            continue;
        }
        unit->TakeDamage(caster, damage, uint32_t(calamity.mPlayerNumber), mBlockedByImmunity, false);
    }
}

void ZVCCEarthquake::UpdateShakeIntensity(ZVCalamity& calamity) const
{
    GE3DPoint seen(0.0f, 0.0f, 0.0f);
    gWorld.GetCameraTransformation().Apply(calamity.mTargetLocation, seen);
    const float d = std::hypot(seen.GetX(), seen.GetZ());
    const bool begun = calamity.mBoolPlaceHolder1 != 0;
    const float base = begun ? mShakeBaseAfter : mShakeBaseBefore;
    const float least = begun ? mShakeMinAfter : mShakeMinBefore;
    // With a base of 0.8, a falloff of 0.05 and a distance of 20 this is 0.8 / 2 = 0.4; the least
    // value then keeps a far view from dropping below it.
    const float q = base / (d * mShakeFalloff + 1.0f);
    calamity.mIntensity = std::max(q, least);
}

void ZVCCEarthquake::ShakeCamera(ZVCalamity& calamity, float seconds) const
{
    calamity.mFloatPlaceHolder1 += seconds;
    if (!(calamity.mFloatPlaceHolder1 > mShakePeriod)) return;
    // One period is taken off instead of clearing the timer, so the remainder carries over; at
    // most one jolt is drawn a call.
    calamity.mFloatPlaceHolder1 -= mShakePeriod;
    const float draw = gPhysicsThread != nullptr ? float(gPhysicsThread->GenerateRandom()) : 0.0f;
    const float a = draw * 6.2831855f - 3.1415927f;
    // From here on only the local view changes.
    auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    if (local == nullptr || !(calamity.mIntensity >= kLeastJolt) || local->mShakenThisTick != 0) return;
    local->mShakenThisTick = 1;
    const float off = float(mShakeAmplitude) * seconds * calamity.mIntensity;
    const GEVector look = gWorld.mCameraControl.GetLookAtPoint();
    // The cosine of pi/2 - a is the sine of a, so the view moves by off in direction a.
    const GEVector moved(look.GetX() + UMCosFullFunction(a) * off, look.GetY() + UMCosFullFunction(1.5707964f - a) * off,
                         look.GetZ());
    gWorld.mCameraControl.LookAt(moved, true, true);
    calamity.mSecondaryLocation = GE3DPoint(moved.GetX(), moved.GetY(), moved.GetZ());
}

int32_t ZVCCEarthquake::Update(ZVCalamity& calamity, float dt)
{
    const float t0 = calamity.mElapsedTime * 0.001f;
    const float t1 = t0 + dt * 0.001f;
    const float delay = calamity.mFloatPlaceHolder2;
    // Uses the time before this tick, so the arrival tick itself has a radius of 0. With a delay
    // of 2 s and a growth of 0.5, a t0 of 12 s gives 5 tiles.
    const float r = std::clamp((t0 - delay) * mGrowthRate, 0.0f, mMaxRadius);
    if (t1 >= delay && calamity.mBoolPlaceHolder1 == 0) {
        const GE3DPoint& at = calamity.mTargetLocation;
        calamity.mAffectedArea[0] = at.GetX() - mMaxRadius;
        calamity.mAffectedArea[1] = at.GetY() - mMaxRadius;
        calamity.mAffectedArea[2] = at.GetX() + mMaxRadius;
        calamity.mAffectedArea[3] = at.GetY() + mMaxRadius;
        calamity.mBoolPlaceHolder1 = 1;
        calamity.StartEffects(mEffectRow);
    }
    if (calamity.mBoolPlaceHolder1 != 0) {
        calamity.mIntegerPlaceHolder1 += int32_t(std::floor(dt + 0.5f));
        if (calamity.mIntegerPlaceHolder1 > mDamageInterval) {
            // A long tick may cover several intervals; they are settled in one pass of k times the
            // damage. With 1250 ms saved and an interval of 500, k is 2 and 250 ms remain.
            const int32_t k = calamity.mIntegerPlaceHolder1 / mDamageInterval;
            calamity.mIntegerPlaceHolder1 -= k * mDamageInterval;
            const double damage = double(QuakeDamageFactor()) * double(mDamagePerInterval) * double(k);
            // The product is worked out in double and clamped before the cast, since a value past
            // the int32_t range has no defined conversion.
            const double most = 2147483647.0;
            DamagePass(calamity, r, int32_t(std::trunc(std::clamp(damage, -most, most))));
        }
    }
    // Comes after the arrival test, to pick the right pair of shake values, and before
    // ShakeCamera, which reads the intensity set here.
    UpdateShakeIntensity(calamity);
    ShakeCamera(calamity, dt * 0.001f);
    // The rumble is as loud as the shake's base.
    const float loudness = calamity.mBoolPlaceHolder1 != 0 ? mShakeBaseAfter : mShakeBaseBefore;
    UpdateSoundInstance(calamity, SoundObject(0), std::clamp(loudness, 0.0f, 1.0f), 1.0f, true);
    calamity.mElapsedTime += dt;
    // The end is counted from the arrival, not from the row's duration: with a delay of 2 s the
    // quake finishes once t1 passes 72 s.
    return delay + kQuakeLength < t1 ? kzvCalamityFinished : 0;
}

bool ZVCCEarthquake::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit*, int32_t x, int32_t y) const
{
    const RTSMap* map = gWorld.GetMap();
    // Negative coordinates must be turned away before the casts to unsigned long, which would make
    // huge tile numbers of them.
    if (map == nullptr || x < 0 || y < 0) return false;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    if (mesh == nullptr || !mesh->GetIsValidTile(static_cast<unsigned long>(x), static_cast<unsigned long>(y)))
        return false;
    // The quake needs ground: not a tile under water.
    return !mesh->GetIsWaterTile(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}
