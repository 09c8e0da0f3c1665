/*
 * Runs storms that are carried by a unit created for them. The first Update creates this carrier
 * and makes it the calamity's target unit; from then on the calamity's location follows the
 * carrier, and strikes fall at a fixed interval on units around it. The placeholder integer holds
 * the time carried over between strikes. Finish kills the carrier and lets go of it. The
 * meteorology variant also hangs an area-effect zone on the carrier, which it has to take away
 * before the carrier goes.
 */
#include "halvenmoor/calamities/ZVCCHurricane.h"

#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"

#include <cmath>

#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcalamity::TileOf;
using zvcalamity::OnMap;

// The area-effect kind of an immunity zone.
constexpr int32_t kImmunityKind = 3;
// Classes near which no storm may be aimed.
constexpr int32_t kShelterClassA = 182, kShelterClassB = 660;

ZVPlayer* PlayerOf(const ZVComplexUnit* unit)
{
    return unit != nullptr ? dynamic_cast<ZVPlayer*>(unit->GetOwner()) : nullptr;
}

// A draw of the simulation's shared generator in [0, 1).
double SharedDraw()
{
    // Without a generator the draw is 0.0, which passes the hit test in Update for a chance of 0
    // or more.
    URandom* generator = ZVGetSimulationClock().mRandom;
    return generator != nullptr ? generator->Generate() : 0.0;
}

// The zone is looked up for the unit's owner, so a unit without a player is never counted as
// protected.
bool InImmunityZone(const ZVComplexUnit& unit)
{
    const ZVPlayer* owner = PlayerOf(&unit);
    const GE3DPoint& at = unit.GetPosition3D();
    return owner != nullptr && ZVIsActiveAreaEffectOfTypeAtPoint(kImmunityKind, at.GetX(), at.GetY(),
                                                                 owner->GetPlayerNumber(), false, nullptr);
}

} // namespace

void ZVCCHurricane::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mRadius = record.ParameterFloat(0);
    // The record holds a percentage: 25 becomes a chance of 0.25.
    mHitChance = float(record.mKindWords[5]) * 0.01f;
    mDamagePerInterval = record.mKindWords[2];
    mDamageInterval = uint32_t(record.mKindWords[3]);
    mMapMargin = uint32_t(record.mKindWords[4]);
    mUnitClassId = record.mUnitClass;
    mWaterOnly = record.mKindFlags[1] != 0;
    // The strike sound comes only from a row other than 0.
    if (mSoundObjects[1] == 0) mSoundObjects[1] = -1;
}

void ZVCCHurricane::RestoreMedia(ZVCalamity& calamity) { calamity.PlayFirstSound(SoundObject(0), false); }

const char* ZVCCHurricane::RefuseRecord(const ZVCalamityTableRecord& record) const
{
    // Update divides by the interval, so it must be above 0.
    if (record.mKindWords[3] <= 0) return "its strike interval (184) is not above 0";
    // The margin reaches out to both sides of the target tile: 127 spans 2 * 127 + 1 = 255 tiles,
    // while 128 would span 257.
    if (record.mKindWords[4] < 0 || record.mKindWords[4] > 127) return "its map margin (188) spans more than 256 tiles";
    return nullptr;
}

// Creates the unit on the target's tile, then moves it to the exact target position. On failure
// the calamity keeps no target unit, so the next Update tries again.
bool ZVCCHurricane::CreateCarrier(ZVCalamity& calamity)
{
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVComplexUnit* carrier = ZVUUCreateUnit(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)), mUnitClassId,
                                            TileOf(at.GetX()), TileOf(at.GetY()), false, 0.0f);
    if (carrier == nullptr) return false;
    carrier->SetPosition(at, true);
    carrier->SetConstructionComplete(1, false);
    carrier->SetHitPoints(carrier->GetMaxHitPoints(), true);
    calamity.SetTargetUnit(carrier);
    return true;
}

void ZVCCHurricane::Finish(ZVCalamity& calamity)
{
    calamity.StopFirstSound();
    calamity.StopSecondSound();
    ZVComplexUnit* carrier = calamity.GetTargetUnit();
    if (carrier == nullptr) return;
    // The owner is looked up before the carrier dies, because the deselection afterwards needs it.
    ZVPlayer* owner = PlayerOf(carrier);
    if (carrier->mHitPoints > 0) carrier->Die(false, false, false, false, 0);
    if (owner != nullptr) owner->DeselectUnit(carrier);
    calamity.SetTargetUnit(nullptr);
}

// Which units a storm can hit depends on its id. Id 4 hits units whose class has a submerge height
// below 0 only while they are submerged, and other units at any time. Ids 39, 42 and 102 spare
// submerged units. Storms of other ids strike nobody.
bool ZVCCHurricane::StrikesUnitOfId(const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    switch (mType) {
    case 4:
        return c != nullptr && !(c->mSubmergeHeight < 0.0f && !unit.IsSubmerged());
    case 39:
    case 42:
    case 102:
        return !unit.IsSubmerged();
    default:
        return false;
    }
}

int32_t ZVCCHurricane::Update(ZVCalamity& calamity, float dt)
{
    if (calamity.GetTargetUnit() == nullptr) {
        CreateCarrier(calamity);
        RestoreMedia(calamity);
    } else if (HasSound(0)) {
        UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 4.0f, true);
    }
    ZVComplexUnit* carrier = calamity.GetTargetUnit();
    if (carrier != nullptr) {
        calamity.SetTargetLocation(carrier->GetPosition3D(), true);
        // The time since the last strike is kept as a whole number, so it is rounded on each
        // update.
        const float a = float(calamity.mIntegerPlaceHolder1) + dt;
        calamity.mIntegerPlaceHolder1 = int32_t(std::floor(a + 0.5f));
        if (a >= float(mDamageInterval)) {
            // The number of intervals is rounded to the nearest, and is at least 1 here. With an
            // interval of 1000 and a at 1600, k is 2, so one strike deals the damage of two
            // intervals.
            const float k = std::floor(a / float(mDamageInterval) + 0.5f);
            const int32_t damage = int32_t(float(mDamagePerInterval) * k);
            const ZVPlayer* carrierOwner = PlayerOf(carrier);
            const GE3DPoint& at = carrier->GetPosition3D();
            ZVUnitList candidates;
            ZVUUCollectUnitsInRadius(at.GetX(), at.GetY(), mRadius, candidates);
            for (size_t i = candidates.size(); i-- > 0;) {
                ZVComplexUnit* unit = candidates[i];
                if (unit == carrier) continue;
                const ZVPlayer* owner = PlayerOf(unit);
                // Units of the carrier's own player are spared, as are those of players towards
                // whom its stance is 0. If neither unit has a player, the two owners are equal and
                // the unit is spared too.
                if (owner == carrierOwner) continue;
                if (carrierOwner != nullptr && owner != nullptr && carrierOwner->GetStance(owner->GetPlayerNumber()) == 0)
                    continue;
                const ZVUnitClass* c = unit->GetClass();
                if (c == nullptr || GetAreaEffectID() < 0 ||
                    !ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(GetAreaEffectID())))
                    continue;
                if (!StrikesUnitOfId(*unit)) continue;
                // The draw is made for every remaining candidate on every
                // machine.
                if (SharedDraw() <= double(mHitChance)) StrikeUnit(calamity, *unit, *carrier, damage);
            }
            // The remainder can be negative after rounding up: 1600 - 2 * 1000 leaves -400, so the
            // next strike comes later and the average rate holds.
            calamity.mIntegerPlaceHolder1 = int32_t(std::floor(a - k * float(mDamageInterval) + 0.5f));
        }
    }
    return AdvanceTime(calamity, dt, -1);
}

// Applies one strike, or none if the unit is dead, out of reach, owned by player 0 or protected by
// an immunity zone that this storm respects.
void ZVCCHurricane::StrikeUnit(ZVCalamity& calamity, ZVComplexUnit& unit, const ZVComplexUnit& carrier,
                               int32_t damage) const
{
    if (unit.mHitPoints <= 0) return;
    const float dx = unit.GetPosition3D().GetX() - carrier.GetPosition3D().GetX();
    const float dy = unit.GetPosition3D().GetY() - carrier.GetPosition3D().GetY();
    // The reach includes the unit's own radius and is compared squared. With a storm radius of 8
    // and a unit radius of 1, a unit at offset (6, 6) is hit, as 72 is below 81; one at (9, 0) is
    // just outside.
    const float reach = (unit.GetClass() != nullptr ? unit.GetClass()->GetRadius() : 0.0f) + mRadius;
    if (dx * dx + dy * dy >= reach * reach) return;
    const ZVPlayer* owner = PlayerOf(&unit);
    if (owner != nullptr && owner->GetPlayerNumber() == 0) return;
    if (mBlockedByImmunity && InImmunityZone(unit)) return;
    // The bolt falls on the unit from the storm; its effect runs its course.
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (mEffectRow >= 0 && services.mStartEffect != nullptr) {
        const GE3DPoint& at = unit.GetPosition3D();
        // The effect starts above the unit's own place, 1.5 below the height of the carrier.
        services.mStartEffect(mEffectRow, GE3DPoint(at.GetX(), at.GetY(), carrier.GetPosition3D().GetZ() - 1.5f), 1.0f,
                              unit.GetID());
    }
    calamity.PlaySecondSound(SoundObject(1), false);
    unit.TakeDamage(calamity.GetCasterUnit(), damage, uint32_t(calamity.mPlayerNumber), mBlockedByImmunity, false);
}

bool ZVCCHurricane::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit*, int32_t x, int32_t y) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || !OnMap(x, y)) return false;
    if (mWaterOnly) {
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        if (mesh == nullptr || !mesh->GetIsWaterTile(static_cast<unsigned long>(x), static_cast<unsigned long>(y)))
            return false;
    }
    const int32_t m = int32_t(mMapMargin);
    // Two opposite corners on the map are enough to show that the whole square is. With a margin
    // of 5, a target at x 3 fails, because its corner lies at -2.
    if (!OnMap(x - m, y - m) || !OnMap(x + m, y + m)) return false;
    const ZVUnitClass* carrierClass = ZVGetUnitClass(mUnitClassId);
    // The distance to keep from sheltering classes grows with the carrier: a class radius of 4
    // gives 6. Without a carrier class it is 0.
    const float r = 1.5f * (carrierClass != nullptr ? carrierClass->GetRadius() : 0.0f);
    ZVUnitList near;
    ZVUUCollectUnitsInRadius(float(x), float(y), r, near);
    for (const ZVComplexUnit* unit : near) {
        const ZVUnitClass* c = unit->GetClass();
        if (unit->mHitPoints > 0 && c != nullptr && (c->mId == kShelterClassA || c->mId == kShelterClassB)) return false;
    }
    return true;
}

// ---- meteorology ----

void ZVCCMeteorology::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    // The base class reads this same word as the hit chance, so one value in the record feeds both
    // fields.
    mAreaEffectTemplateId = record.mKindWords[5];
    ZVCCHurricane::LoadFromRecord(record);
}

bool ZVCCMeteorology::CreateCarrier(ZVCalamity& calamity)
{
    if (!ZVCCHurricane::CreateCarrier(calamity)) return false;
    TargetUnitChanged(calamity);
    return true;
}

// Hangs a new zone on the current carrier and remembers it as the calamity's attached object,
// through which Finish finds it. A carrier without a player gives a zone of player 0.
void ZVCCMeteorology::TargetUnitChanged(ZVCalamity& calamity)
{
    ZVComplexUnit* carrier = calamity.GetTargetUnit();
    ZVZoneManager* zones = ZVGetZoneManager();
    if (carrier == nullptr || zones == nullptr) return;
    const ZVPlayer* owner = PlayerOf(carrier);
    ZVZoneBase* zone =
        zones->CreateAreaEffectZone(mAreaEffectTemplateId, carrier, owner != nullptr ? owner->GetPlayerNumber() : 0u);
    if (zone == nullptr) return;
    carrier->AddAreaEffect(zone);
    zones->AddZone(zone, true);
    calamity.SetAttachedObject(zone);
    // The local reference is given up last, once the carrier, the manager and the calamity have
    // been handed the zone; it must not be used after this.
    zone->Dereference();
}

void ZVCCMeteorology::Restore(ZVCalamity& calamity)
{
    // The saved carrier holds its zone: the calamity takes it back.
    ZVComplexUnit* carrier = calamity.GetTargetUnit();
    if (carrier == nullptr) return;
    // Matching by template id avoids a second zone on a carrier that already has one. Only when
    // none matches is a new zone made.
    for (ZVZoneBase* zone : carrier->mZonesGeneratedBy)
        if (const auto* carried = dynamic_cast<const ZVZoneAreaEffect*>(zone);
            carried != nullptr && carried->GetTemplate().mID == mAreaEffectTemplateId) {
            calamity.SetAttachedObject(zone);
            return;
        }
    TargetUnitChanged(calamity);
}

// The radius comes from the zone's template rather than from the storm's strike radius, and is 0
// when there is no manager or no such template.
float ZVCCMeteorology::GetAreaRadius() const
{
    ZVAreaEffectTemplate found;
    const ZVZoneManager* zones = ZVGetZoneManager();
    return zones != nullptr && zones->GetAreaEffectTemplate(mAreaEffectTemplateId, found) ? found.mRadius : 0.0f;
}

void ZVCCMeteorology::Finish(ZVCalamity& calamity)
{
    // The zone goes first, because the base Finish kills the carrier and clears the target unit
    // through which the zone is removed. If the carrier is already gone, the manager deletes the
    // zone directly.
    if (auto* zone = dynamic_cast<ZVZoneBase*>(calamity.GetAttachedObject())) {
        if (ZVComplexUnit* carrier = calamity.GetTargetUnit()) carrier->RemoveGeneratedZone(zone, true, true, true);
        else if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DeleteZone(zone);
        calamity.SetAttachedObject(nullptr);
    }
    ZVCCHurricane::Finish(calamity);
}
