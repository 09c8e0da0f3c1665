/*
 * Raises a temporary volcano unit after an eruption and removes it when the time is over. Start
 * fixes the ground height in the calamity, Update creates the unit once the eruption time has
 * passed, and Finish shows the closing effects at that same height and kills the unit. The target
 * unit field doubles as the sign that the volcano has risen. Effects and model data come through
 * service pointers that may be null, in which case the calamity runs without them.
 */
#include "halvenmoor/calamities/ZVCCVolcano.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/calamities/ZVCCCreateUnit.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcalamity::TileAt;
using zvcalamity::TileOf;

// The ground's height at the point (the point's own height off the map).
float GroundHeightAt(const GE3DPoint& at)
{
    // The snapping is done on a copy, so the caller's point keeps its own height.
    GE3DPoint snapped = at;
    if (const ZVMap* map = gWorld.GetGameMap()) map->SnapPointToTerrain(snapped);
    return snapped.GetZ();
}

bool ModelData(int32_t unitClass, uint32_t key, ZVModelDataEntry& out)
{
    const auto get = ZVGetCalamityServices().mGetModelData;
    return get != nullptr && get(unitClass, key, out);
}

// The first entry's effect of the key, where the screen shows one.
void ShowModelEffect(int32_t unitClass, uint32_t key, const GE3DPoint& at, float modelScale)
{
    ZVModelDataEntry entry;
    const auto show = ZVGetCalamityServices().mShowModelEffect;
    if (show != nullptr && ModelData(unitClass, key, entry)) show(entry, at, entry.mScale * modelScale, entry.mValue);
}

} // namespace

void ZVCCVolcano::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mDurationMs = float(record.mDuration);
    mUnitClassId = record.mUnitClass;
    mInnerRadius = float(record.mKindWords[5]);
    mOuterRadius = float(record.mKindWords[6]);
}

const ZVUnitClass* ZVCCVolcano::VolcanoClass() const { return mUnitClassId > 0 ? ZVGetUnitClass(mUnitClassId) : nullptr; }

uint32_t ZVCCVolcano::EruptionTimeMs() const
{
    ZVModelDataEntry entry;
    return ModelData(mUnitClassId, kEruptionKey, entry) ? entry.mDurationMs : 0u;
}

bool ZVCCVolcano::LowestFootprintHeight(int32_t size, float x, float y, float& out)
{
    // Size 3 at x 10.3 is centred on tile 10 and covers 9 to 11. Size 4 takes the ceiling, 11, and
    // covers 9 to 12. A size below 1 counts as one tile.
    const int32_t s = std::max(1, size);
    const int32_t rx = s % 2 == 0 ? int32_t(std::ceil(x)) : TileOf(x);
    const int32_t ry = s % 2 == 0 ? int32_t(std::ceil(y)) : TileOf(y);
    const int32_t x0 = rx - s / 2, y0 = ry - s / 2;
    bool found = false;
    float lowest = std::numeric_limits<float>::max();
    for (int32_t j = y0; j < y0 + s; ++j)
        for (int32_t i = x0; i < x0 + s; ++i)
            if (const RTSTile* tile = TileAt(i, j)) {
                lowest = std::min(lowest, tile->GetElevation());
                found = true;
            }
    // The output is left untouched when no tile is on the map, so a caller's preset value
    // survives.
    if (found) out = lowest;
    return found;
}

bool ZVCCVolcano::Start(ZVCalamity& calamity)
{
    const ZVUnitClass* v = VolcanoClass();
    if (v == nullptr) return false;
    GE3DPoint p = calamity.mTargetLocation;
    p.SetZ(GroundHeightAt(p));
    const float c = v->mUnitScale;
    ShowModelEffect(mUnitClassId, kSmokeKey, p, c);
    // This is the height the unit and the closing effects will use. If the class has eruption
    // data, the lowest tile of the footprint replaces it: with tiles at 3, 4 and 5 the volcano
    // sits at 3.
    calamity.mHeight = p.GetZ();
    ZVModelDataEntry eruption;
    if (ModelData(mUnitClassId, kEruptionKey, eruption)) {
        float lowest = p.GetZ();
        if (LowestFootprintHeight(v->mTileSize, p.GetX(), p.GetY(), lowest)) calamity.mHeight = lowest;
        ShowModelEffect(mUnitClassId, kEruptionKey, p, c);
    }
    RestoreMedia(calamity);
    return true;
}

// Start goes through here as well, so the sound is begun in one place.
void ZVCCVolcano::RestoreMedia(ZVCalamity& calamity) { calamity.PlayFirstSound(SoundObject(0), true); }

void ZVCCVolcano::PrepareCast(ZVComplexUnit* caster, int32_t x, int32_t y)
{
    const ZVUnitClass* v = VolcanoClass();
    if (v == nullptr) return;
    // The player is chosen as in IsValidTarget, so the footprint is cleared for the same player
    // the placement was tested for.
    const RTSPlayer* player = caster != nullptr ? caster->GetOwner() : gWorld.GetPlayer(0);
    ZVUUClearFootprint(nullptr, *v, player, x, y, true);
}

bool ZVCCVolcano::CreateVolcanoUnit(ZVCalamity& calamity) const
{
    const ZVUnitClass* v = VolcanoClass();
    if (v == nullptr) return false;
    const GE3DPoint& p = calamity.mTargetLocation;
    const int32_t tx = TileOf(p.GetX()), ty = TileOf(p.GetY());
    ZVComplexUnit* unit =
        ZVUUCreateUnit(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)), mUnitClassId, tx, ty, false, 0.0f);
    if (unit == nullptr) return false;
    const float half = v->mUnitScale * 0.5f;
    // The unit is created on a tile and then moved to the exact point, less half the model scale:
    // a scale of 4 at (20, 20) gives (18, 18).
    unit->SetPosition(GE3DPoint(p.GetX() - half, p.GetY() - half, calamity.mHeight), true);
    unit->SetConstructionComplete(1, false);
    unit->SetHitPoints(unit->GetMaxHitPoints(), true);
    // The volcano already exists at this point and may be found on its own footprint, so it is
    // passed along to be left out of the push.
    PushUnitsOutOfFootprint(*v, tx, ty, unit);
    // From here on Update sees a target unit and creates no second volcano.
    calamity.SetTargetUnit(unit);
    return true;
}

void ZVCCVolcano::PushUnitsOutOfFootprint(const ZVUnitClass& unitClass, int32_t tx, int32_t ty,
                                          const ZVComplexUnit* volcano)
{
    // The term e drops the extra row and column of an even size: at tile 10, size 4 covers 8 to 11
    // and size 3 covers 9 to 11.
    const int32_t s = std::max(1, unitClass.mTileSize), h = s / 2, e = s % 2 == 0 ? 1 : 0;
    const int32_t x0 = tx - h, y0 = ty - h, x1 = tx + h - e, y1 = ty + h - e;
    ZVTileList site;
    for (int32_t j = y0; j <= y1; ++j)
        for (int32_t i = x0; i <= x1; ++i) site.emplace_back(i, j);
    ZVUnitList units;
    ZVUUCollectUnitsOnTilesUnique(site, units);
    ZVTileList ring;
    ZVUUAppendTilesAroundSquareWithCorners(true, x0, y0, s, ring, false);
    for (ZVComplexUnit* unit : units) {
        if (unit == volcano || !ZVCCCreateUnit::IsPushable(*unit)) continue;
        // The ring farthest from the unit first: the last free tile, the
        // nearest, is where it ends.
        const int64_t ux = unit->GetTileX(), uy = unit->GetTileY();
        // Squared distances are enough for sorting, and 64-bit arithmetic keeps the squares from
        // overflowing.
        auto distance = [ux, uy](const ZVTilePoint& t) { return (t.x - ux) * (t.x - ux) + (t.y - uy) * (t.y - uy); };
        // Each unit sorts its own copy, as the order depends on where that unit stands. The stable
        // sort keeps tiles at equal distance in ring order, so the outcome is repeatable.
        ZVTileList order = ring;
        std::stable_sort(order.begin(), order.end(),
                         [&](const ZVTilePoint& a, const ZVTilePoint& b) { return distance(a) > distance(b); });
        // When no tile can be had, the unit keeps its waypoints and state.
        if (!ZVCCCreateUnit::MoveToLastFreeTile(*unit, order)) continue;
        unit->ClearWaypoints();
        unit->SetState(5000);
    }
}

int32_t ZVCCVolcano::Update(ZVCalamity& calamity, float dt)
{
    calamity.mElapsedTime += dt;
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 4.0f, true);
    // A failed creation leaves the target unit null, so the next update tries again. Without
    // eruption data the time is 0 and the volcano rises in the first update with any time on the
    // clock.
    if (calamity.GetTargetUnit() == nullptr && calamity.mElapsedTime > float(EruptionTimeMs()))
        CreateVolcanoUnit(calamity);
    // If the duration runs out before the eruption does, no unit ever rises, and Finish copes with
    // the missing target.
    return calamity.mElapsedTime > mDurationMs ? kzvCalamityFinished : 0;
}

void ZVCCVolcano::Finish(ZVCalamity& calamity)
{
    const GE3DPoint q(calamity.mTargetLocation.GetX(), calamity.mTargetLocation.GetY(), calamity.mHeight);
    if (const ZVUnitClass* v = VolcanoClass()) {
        ShowModelEffect(mUnitClassId, kSmokeKey, q, v->mUnitScale);
        ShowModelEffect(mUnitClassId, kClosingKey, q, v->mUnitScale);
    }
    calamity.StopFirstSound();
    ZVComplexUnit* volcano = calamity.GetTargetUnit();
    if (volcano == nullptr) return;
    // The owner is read before the unit dies, because the deselection below still needs it. An
    // owner that is not a ZVPlayer gives null and is skipped.
    auto* owner = dynamic_cast<ZVPlayer*>(volcano->GetOwner());
    // A volcano that was already destroyed is not made to die a second time.
    if (volcano->mHitPoints > 0) volcano->Die(false, false, false, false, 0);
    if (owner != nullptr) owner->DeselectUnit(volcano);
    calamity.SetTargetUnit(nullptr);
    calamity.RemoveEffect(false);
}

void ZVCCVolcano::PickLavaTarget(const GE3DPoint& center, GE3DPoint& out) const
{
    const RTSMap* map = gWorld.GetMap();
    // Without a map or a physics thread the loop never runs, and the centre is the answer.
    for (int tries = 0; map != nullptr && gPhysicsThread != nullptr && tries < kMostLavaTries; ++tries) {
        // The two draws are separate statements, so the angle always takes the first number of the
        // sequence and the distance the second.
        const float u1 = float(gPhysicsThread->GenerateRandom());
        const float u2 = float(gPhysicsThread->GenerateRandom());
        const float a = u1 * 6.2831855f - 3.1415927f;
        // Blends the two radii: radii of 10 and 30 with a draw of 0.25 give 7.5 + 7.5 = 15. An
        // even spread over distance puts points more densely near the inner circle.
        const float d = u2 * mOuterRadius + (1.0f - u2) * mInnerRadius;
        const float x = center.GetX() + UMCosFullFunction(a) * d;
        // The cosine of a quarter turn minus the angle is its sine.
        const float y = center.GetY() + UMCosFullFunction(1.5707964f - a) * d;
        if (const RTSTile* tile = TileAt(TileOf(x), TileOf(y))) {
            out = GE3DPoint(x, y, tile->GetElevation());
            return;
        }
    }
    out = center;
}

bool ZVCCVolcano::IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit*, int32_t x, int32_t y) const
{
    const ZVUnitClass* v = VolcanoClass();
    const RTSMap* map = gWorld.GetMap();
    const GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
    if (v == nullptr || mesh == nullptr) return false;
    const RTSPlayer* player = caster != nullptr ? caster->GetOwner() : gWorld.GetPlayer(0);
    // The range matches the one PushUnitsOutOfFootprint clears: size 4 at tile 10 tests 8 to 11.
    // One failing tile refuses the whole target.
    const int32_t s = std::max(1, v->mTileSize), h = s / 2;
    for (int32_t j = y - h; j < y - h + s; ++j)
        for (int32_t i = x - h; i < x - h + s; ++i) {
            if (TileAt(i, j) == nullptr || mesh->GetIsEdgeTile(long(i), long(j))) return false;
            if (!ZVUUIsTilePlaceable(player, mUnitClassId, i, j, false, 1, false)) return false;
        }
    return true;
}
