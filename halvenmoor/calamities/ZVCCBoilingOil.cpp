/*
 * Lets an oil unit out at the caster, walks it to the target and scalds the units around it. The
 * oil unit is kept as the calamity's target unit, and Update works from its condition: none yet
 * means spawn it, one with a goal is left to walk, and one without a goal is either near enough to
 * finish or is sent on. mBoolPlaceHolder1 records whether it heads for a building and so sets the
 * reach. Finish measures that reach again before it pours, since time running out or the oil
 * unit's death leads there too.
 */
#include "halvenmoor/calamities/ZVCCBoilingOil.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A building of this class kind is no place to pour on.
constexpr int32_t kSkippedBuildingKind = 31;

using zvcalamity::GroundHeight;
using zvcalamity::OnMap;
using zvcalamity::TileOf;

// Height is left out, so a slope between oil and target does not count against the reach.
float Distance2D(const GE3DPoint& a, const GE3DPoint& b) { return std::hypot(a.GetX() - b.GetX(), a.GetY() - b.GetY()); }

} // namespace

void ZVCCBoilingOil::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mUnitClassId = record.mUnitClass;
    mSplashRadius = record.ParameterFloat(0);
}

bool ZVCCBoilingOil::SpawnOilUnit(ZVCalamity& calamity) const
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster == nullptr) return false;
    GE3DPoint from = caster->GetPosition3D();
    GE3DPoint node;
    // Only the node's x and y are used; the height is replaced below by that of the ground.
    if (ZVUUGetWeaponNodePosition(*caster, node)) from = GE3DPoint(node.GetX(), node.GetY(), from.GetZ());
    // The ground is sampled under the caster's position, not under the weapon node.
    const GE3DPoint at(from.GetX(), from.GetY(), GroundHeight(caster->GetPosition3D().GetX(), caster->GetPosition3D().GetY()));
    ZVComplexUnit* oil = ZVUUCreateUnit(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)), mUnitClassId,
                                        TileOf(at.GetX()), TileOf(at.GetY()), false, 0.0f);
    if (oil == nullptr) return false;
    oil->SetPosition(at, true);
    oil->SetConstructionComplete(1, false);
    oil->SetHitPoints(oil->GetMaxHitPoints(), true);
    // From here on Update finds the unit and spawns no other.
    calamity.SetTargetUnit(oil);
    return true;
}

int32_t ZVCCBoilingOil::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    if (result == kzvCalamityFinished) return result;
    ZVComplexUnit* oil = calamity.GetTargetUnit();
    if (oil == nullptr) {
        // A failed spawn leaves the target unit null, so it is tried again at each update until
        // the time is over.
        SpawnOilUnit(calamity);
        return result;
    }
    if (oil->GetCurrentGoal() != nullptr || oil->mHitPoints < 1) {
        // A dead oil unit ends the calamity, and so does one that stands idle while it still has a
        // goal. Finish then pours only if the unit lives and is within reach.
        if (oil->GetStateCode() == kzvStateIdle || oil->mHitPoints < 1) return kzvCalamityFinished;
        return result;
    }
    // The reach comes from the last time the oil was sent on. At a distance of 1.0 it finishes
    // when heading for a building (1.4) but walks on when it is not (0.2).
    if (Distance2D(oil->GetPosition3D(), calamity.mTargetLocation) <= ReachOf(calamity)) return kzvCalamityFinished;
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVUnitList standing;
    ZVUUCollectUnitsOnTile(TileOf(at.GetX()), TileOf(at.GetY()), standing, true);
    ZVComplexUnit* building = nullptr;
    // The first building found on the target tile counts, unless it is of the skipped kind.
    for (ZVComplexUnit* unit : standing)
        if (unit->GetClass() != nullptr && unit->GetClass()->IsBuilding() &&
            unit->GetClass()->mKind != kSkippedBuildingKind) {
            building = unit;
            break;
        }
    // A copy, because at refers to the calamity's own location, which may be moved below.
    GE3DPoint to = at;
    if (building != nullptr) {
        calamity.mBoolPlaceHolder1 = 1;
        ZVTileList tiles;
        ZVUUCollectUnitFootprintTiles(*building, tiles, true, false);
        const GE3DPoint& from = oil->GetPosition3D();
        auto d2 = [&](const ZVTilePoint& t) {
            const float dx = float(t.x) - from.GetX(), dy = float(t.y) - from.GetY();
            return dx * dx + dy * dy;
        };
        // Nearest footprint tile first; squared distances give the same order as real ones. With
        // the oil at (10, 10), tile (12, 10) scores 4 and (13, 11) scores 10, so the first is
        // chosen. Ties keep the collector's order.
        std::stable_sort(tiles.begin(), tiles.end(),
                         [&](const ZVTilePoint& a, const ZVTilePoint& b) { return d2(a) < d2(b); });
        if (!tiles.empty()) {
            to = GE3DPoint(float(tiles.front().x), float(tiles.front().y), 0.0f);
            // The target itself moves to the chosen tile, so the reach here and in Finish is
            // measured from the building's near side. With an empty footprint the old target
            // stays.
            calamity.SetTargetLocation(to, true);
        }
    } else {
        // Set anew each time the oil is sent on, so a building that has gone since brings back the
        // short reach.
        calamity.mBoolPlaceHolder1 = 0;
    }
    oil->AssignGoal(new ZVUGLocation(to, false, false, false, 0.0f, false, 0, false, false, false), false, 0);
    oil->SetState(kzvStatePrepareToMove);
    oil->RunStateHandler();
    return result;
}

void ZVCCBoilingOil::CollectVictims(const ZVCalamity& calamity, const ZVComplexUnit& oil, int32_t relation,
                                    ZVUnitList& out) const
{
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster == nullptr) return;
    // The relation is judged for the player the calamity belongs to, and for the caster's owner
    // only when that number gives no ZVPlayer. The oil unit's owner plays no part.
    const auto* decider = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)));
    if (decider == nullptr) decider = dynamic_cast<const ZVPlayer*>(caster->GetOwner());
    const GE3DPoint& at = oil.GetPosition3D();
    ZVTileList tiles;
    ZVUUCollectTilesInRadius(at.GetX(), at.GetY(), mSplashRadius, tiles);
    ZVUnitList found;
    ZVUUCollectUnitsOnTilesUnique(tiles, found);
    // The same order on every machine: by unit id.
    std::sort(found.begin(), found.end(), [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    for (ZVComplexUnit* unit : found) {
        if (unit == &oil || unit->mHitPoints < 1) continue;
        // The tiles only preselect; the unit's real position decides, and a distance of exactly
        // the radius still counts.
        if (Distance2D(unit->GetPosition3D(), at) > mSplashRadius) continue;
        const auto* owner = dynamic_cast<const ZVPlayer*>(unit->GetOwner());
        if (decider == nullptr || !decider->MatchesRelation(owner, relation)) continue;
        const ZVUnitClass* c = unit->GetClass();
        // A negative set id means nobody is scalded. It is tested before the cast, which would
        // turn it into a large id.
        if (c == nullptr || GetAreaEffectID() < 0 || !ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(GetAreaEffectID())))
            continue;
        out.push_back(unit);
    }
}

void ZVCCBoilingOil::Finish(ZVCalamity& calamity)
{
    ZVComplexUnit* oil = calamity.GetTargetUnit();
    if (oil == nullptr) return;
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    ZVUnitCalamityClass* scald = nullptr;
    // The scald's class is looked up only for a living oil unit within reach; otherwise the oil
    // goes without a pour.
    if (oil->mHitPoints > 0 && Distance2D(oil->GetPosition3D(), calamity.mTargetLocation) <= ReachOf(calamity) &&
        manager.FindCalamityClass(kBoilingOilDamageCalamityId, scald) && scald->GetTargetType() == kzvCalamityTargetUnit) {
        ZVUnitList victims;
        CollectVictims(calamity, *oil, scald->mTargetRelation, victims);
        // Queued before the oil dies below, as each scald is created with the oil unit as its
        // caster.
        for (ZVComplexUnit* victim : victims)
            if (ZVCalamity* made = scald->CreateCalamity(victim, oil, calamity.mPlayerNumber)) manager.QueueCalamity(made);
    }
    // The owner is read before Die, as it is needed afterwards to drop the unit from the
    // selection.
    ZVPlayer* owner = dynamic_cast<ZVPlayer*>(oil->GetOwner());
    if (oil->mHitPoints > 0) oil->Die(true, false, false, false, 0);
    if (owner != nullptr) owner->DeselectUnit(oil);
    // With the target unit cleared, a second Finish returns at once and pours nothing.
    calamity.SetTargetUnit(nullptr);
}

bool ZVCCBoilingOil::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* target, int32_t x, int32_t y) const
{
    if (!OnMap(x, y)) return false;
    // Bare ground is a valid target; a unit is refused when its class has flag bit 0 or 2.
    if (target != nullptr && target->GetClass() != nullptr &&
        (target->GetClass()->mClassFlags.Test(0) || target->GetClass()->mClassFlags.Test(2)))
        return false;
    return true;
}
