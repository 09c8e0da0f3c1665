/*
 * Switches units between a packed and a deployed class by replacing each one with a new unit of
 * the linked class. A group call collects its members, filters them and passes each to the
 * unpacking or the packing path; unpacking tests for room first and remembers what it has placed
 * during that call. Deploy zones are taken off and made anew around the replacement, and flags are
 * set before animations. Class data and placement tests come through one shared set of services,
 * with fallbacks based on the terrain where none is installed.
 */
#include "halvenmoor/orders/ZVUUPackUnpack.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kIdleAnimation = 7;
constexpr int32_t kDeployAnimation = 10, kDeployAnimationPlain = 13;
constexpr int32_t kPackedAnimation = 11, kPackedAnimationPlain = 2;

// A deployed unit of this call: where it stands and the room it takes.
struct Placed {
    // For a building the radius holds the footprint's side in tiles, for other units the class
    // radius.
    float mX, mY, mRadius;
};

bool TerrainAllows(const ZVUnitClass& unitClass, int32_t tileX, int32_t tileY)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    // Checked before the casts below, which would turn -1 into a huge index.
    if (map == nullptr || tileX < 0 || tileY < 0) return false;
    const RTSTile* tile = map->GetTileAt((unsigned long)tileX, (unsigned long)tileY);
    return tile != nullptr && unitClass.CanTraverseTerrainType(nullptr, int32_t(tile->GetTerrainKind()));
}

bool BuildingPlaceable(const ZVUnitClass& unitClass, const RTSPlayer* player, int32_t tileX, int32_t tileY)
{
    const ZVPackUnpackServices& services = ZVGetPackUnpackServices();
    if (services.mBuildingPlaceable) return services.mBuildingPlaceable(unitClass, player, tileX, tileY);
    // A size below 1 still tests one tile. Size 3 at (10, 20) tests x 10 to 12 and y 20 to 22, and
    // one refused tile is enough to fail.
    const int32_t side = std::max(1, unitClass.mTileSize);
    for (int32_t x = tileX; x < tileX + side; ++x)
        for (int32_t y = tileY; y < tileY + side; ++y)
            if (!TerrainAllows(unitClass, x, y)) return false;
    return true;
}

bool RegionRefuses(const ZVUnitClass& unitClass, int32_t tileX, int32_t tileY)
{
    const ZVPackUnpackServices& services = ZVGetPackUnpackServices();
    if (services.mRegionRefuses) return services.mRegionRefuses(unitClass, tileX, tileY);
    return !TerrainAllows(unitClass, tileX, tileY);
}

bool IsDeployZone(const ZVZoneBase* zone)
{
    // The cast gives null for a null zone as well as for a zone of another type.
    const auto* areaEffect = dynamic_cast<const ZVZoneAreaEffect*>(zone);
    return areaEffect != nullptr && areaEffect->GetTemplate().mKind == kzvDeployZoneKind;
}

// The unit's deploy zones give way to a new one of the area effect, carried
// by the unit; the manager applies it at once unless a game is being saved
// or loaded.
void RenewDeployZone(ZVComplexUnit& unit, int32_t areaEffectId)
{
    // The old zones go first, so the unit does not carry two generations at once; they stay gone
    // even when no new zone can be made.
    ZVUURemoveDeployEffects(unit);
    ZVZoneManager* manager = ZVGetZoneManager();
    if (manager == nullptr) return;
    const uint32_t owner = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
    ZVZoneBase* zone = manager->CreateAreaEffectZone(areaEffectId, &unit, owner);
    if (zone == nullptr) return;
    unit.AddAreaEffect(zone);
    manager->AddZone(zone, gWorld.mSaveLoadInProgress == 0);
    // Gives up this function's own reference, so the zone must not be used past this point.
    zone->Dereference();
}

void Halt(ZVComplexUnit& unit)
{
    unit.Stop();
    unit.SetVelocity(0.0f);
}

bool TakesPart(const ZVComplexUnit& unit, int32_t classId)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || unit.mHitPoints < 1 || unit.mConstructionComplete == 0 || unit.GetIsQueuedForRemoval())
        return false;
    if (classId != 0 && c->mId != classId) return false;
    // The flag is read from the class to be switched into, not from the unit's present class.
    const ZVUnitClass* other = c->mPackUnpackClass;
    return other != nullptr && (ZVUUGetPackUnpackRecord(*other).mSwitchFlags & 4u) == 0;
}

// Unpacks the unit when its deployed form has room; false when it has not.
bool Unpack(ZVComplexUnit& unit, std::vector<Placed>& placed)
{
    // All tests run before the replacement, so a unit without room is left exactly as it was. The
    // class reference and the copied record do not depend on the old unit, which is given up
    // further down.
    ZVUnitClass& deployed = *unit.GetClass()->mPackUnpackClass;
    const ZVPackUnpackRecord form = ZVUUGetPackUnpackRecord(deployed);
    const bool building = deployed.IsBuilding();
    const float radius = building ? float(deployed.mTileSize) : deployed.GetRadius();
    const float tolerance = building ? kzvDeployBuildingTolerance : 0.0f;
    float x = 0, y = 0;
    unit.GetPosition2D(x, y);
    // Compares only with units unpacked earlier in the same call, which is why the order of
    // switching decides who gets the room.
    for (const Placed& p : placed) {
        const float dx = p.mX - x, dy = p.mY - y;
        if (ZVUUUnitsOverlap(dx * dx + dy * dy, p.mRadius, radius, tolerance)) return false;
    }
    const int32_t tx = unit.GetTileX(), ty = unit.GetTileY();
    // A building must pass the placement test for its whole footprint; any other form is tested at
    // its own tile only, and not at all when its record exempts it.
    if (building ? !BuildingPlaceable(deployed, unit.GetOwner(), tx, ty)
                 : form.mTileTestExempt == 0 && RegionRefuses(deployed, tx, ty))
        return false;

    ZVComplexUnit* made = ZVUUReplaceUnit(&unit, unit.GetOwner()->GetPlayerNumber(), &deployed);
    if (made == nullptr) return false;
    const ZVPackUnpackServices& services = ZVGetPackUnpackServices();
    if (building && services.mClearFootprint) services.mClearFootprint(*made);
    Halt(*made);
    float mx = 0, my = 0;
    // The position is read back from the new unit, so later units are measured against where it
    // really stands.
    made->GetPosition2D(mx, my);
    placed.push_back(Placed{mx, my, radius});
    if (form.mDeployedZone > 0) RenewDeployZone(*made, form.mDeployedZone);
    // Setting the flag also selects the idle animation, so the deploy animation has to be set
    // after it or it would be replaced at once.
    ZVUUSetDeployed(*made, 1);
    made->mAnimationRecordVariant = -1;
    made->SetAnimation(deployed.IsInUnitSet(kzvClassBitSwitchAnimation) ? kDeployAnimation : kDeployAnimationPlain,
                       -1, 0, false);
    made->CreateEvent(kzvEventFormChanged, 0, nullptr, false, true);
    return true;
}

void Pack(ZVComplexUnit& unit)
{
    ZVUnitClass& oldClass = *unit.GetClass();
    ZVUnitClass& packed = *oldClass.mPackUnpackClass;
    const ZVPackUnpackRecord oldForm = ZVUUGetPackUnpackRecord(oldClass);
    // Zones and flag are cleared on the old unit, before it is replaced. Packing makes no room
    // test.
    if (unit.mDeployed != 0) {
        ZVUURemoveDeployEffects(unit);
        ZVUUSetDeployed(unit, 0);
    }
    // The deployed form's effects end with it rather than passing on.
    const bool endsEffects = oldForm.mZoneMode == 2 || oldForm.mZoneMode == 3;
    // Every use ends (each removal takes one use or the entry).
    if (endsEffects)
        while (unit.HasEffect(kzvEventFormChanged)) unit.RemoveEventEffect(kzvEventFormChanged);
    ZVComplexUnit* made = ZVUUReplaceUnit(&unit, unit.GetOwner()->GetPlayerNumber(), &packed);
    if (made == nullptr) return;
    Halt(*made);
    if (endsEffects) made->CreateEvent(kzvEventPacking, 0, nullptr, false, true);
    const ZVPackUnpackRecord form = ZVUUGetPackUnpackRecord(packed);
    // Without a packed zone the packed state and its animation are left alone as well. With one,
    // the state is set first because that selects the idle animation.
    if (form.mPackedZone > 0) {
        RenewDeployZone(*made, form.mPackedZone);
        ZVUUSetPackedState(*made, 1);
        made->mAnimationRecordVariant = -1;
        made->SetAnimation(packed.IsInUnitSet(kzvClassBitSwitchAnimation) ? kPackedAnimation : kPackedAnimationPlain,
                           -1, 0, false);
    }
}

} // namespace

ZVPackUnpackServices& ZVGetPackUnpackServices()
{
    // Created at the first call and shared by all callers; the returned reference is what
    // installers write to.
    static ZVPackUnpackServices services;
    return services;
}

ZVPackUnpackRecord ZVUUGetPackUnpackRecord(const ZVUnitClass& unitClass)
{
    ZVPackUnpackRecord record;
    const ZVPackUnpackServices& services = ZVGetPackUnpackServices();
    // A callback that returns false may have filled part of the record, so it is reset to zeros.
    if (!services.mRecord || !services.mRecord(unitClass, record)) record = ZVPackUnpackRecord();
    return record;
}

bool ZVUUUnitsOverlap(float squaredDistance, float placed, float added, float tolerance)
{
    // Touching is not overlapping: radii of 1 and 1 at distance 1 give 4 < 4. Two buildings of
    // side 3 have a reach of 6 - 1.42 = 4.58, squared about 20.98, so 2 tiles apart (16) they
    // overlap and 3 apart (36) they do not. A negative reach must be caught before squaring makes
    // it positive.
    const float reach = placed + added - tolerance;
    return reach > 0.0f && 4.0f * squaredDistance < reach * reach;
}

bool ZVUUPackUnpackUnit(ZVGroup* group, int32_t classId, uint8_t pack)
{
    if (group == nullptr) return true;
    std::vector<ZVComplexUnit*> units;
    for (size_t i = 0; i < group->GetUnitCount(); ++i)
        if (ZVComplexUnit* u = group->GetUnit(i); u != nullptr) units.push_back(u);
    std::sort(units.begin(), units.end(),
              [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    // The sort has put repeated entries side by side, as std::unique needs, so a unit listed twice
    // is switched once.
    units.erase(std::unique(units.begin(), units.end()), units.end());
    // The group may lose its members as they are replaced.
    for (ZVComplexUnit* u : units) u->Reference();

    bool allFitted = true;
    std::vector<Placed> placed;
    for (ZVComplexUnit* u : units) {
        // Tested inside the loop rather than beforehand, because an earlier switch may have
        // changed this unit's state.
        if (!TakesPart(*u, classId)) continue;
        const ZVUnitClass& c = *u->GetClass();
        const bool switchAllowed = c.IsInUnitSet(kzvClassBitSwitchAllowed);
        const bool deployedForm = ZVUUGetPackUnpackRecord(c).mSwitchMode != 0;
        // Any value but 0 packs. A unit whose deployed flag is set packs even without the class's
        // switch bit; one known as deployed only by its class record needs that bit.
        if (pack == 0) {
            // Only a packed form unpacks.
            if (deployedForm || u->mDeployed != 0 || !switchAllowed) continue;
            if (!Unpack(*u, placed)) allFitted = false;
        } else {
            // Only a deployed form packs: packing never skips the room test
            // by unpacking a packed unit.
            if (u->mDeployed == 0 && !(deployedForm && switchAllowed)) continue;
            Pack(*u);
        }
    }
    // Released only after the loop, since every pointer in the list must stay valid until its turn
    // has come.
    for (ZVComplexUnit* u : units) u->ReleaseReference();
    return allFitted;
}

void ZVUUPackDeployedUnits(uint32_t playerNumber, ZVGroup* group)
{
    if (group == nullptr) return;
    bool anyDeployed = false;
    for (size_t i = 0; i < group->GetUnitCount() && !anyDeployed; ++i)
        if (const ZVComplexUnit* u = group->GetUnit(i); u != nullptr && u->mDeployed != 0) anyDeployed = true;
    if (!anyDeployed) return;
    // The range is checked before the number is narrowed to int8_t. When no player is found, the
    // owner of the first member stands in.
    RTSPlayer* player = playerNumber <= krtsMaxPlayerIndex ? gWorld.FindPlayerByNumber(int8_t(playerNumber)) : nullptr;
    if (player == nullptr && group->GetUnitCount() > 0) player = group->GetUnit(0)->GetOwner();
    auto* deployed = new ZVGroup(player);
    for (size_t i = 0; i < group->GetUnitCount(); ++i)
        if (ZVComplexUnit* u = group->GetUnit(i); u != nullptr && u->mDeployed != 0) deployed->ZVGroup::AddUnit(u);
    // Runs over the whole group, so members that are not deployed lose their deploy zones too. It
    // comes after the deployed units have been collected.
    for (size_t i = 0; i < group->GetUnitCount(); ++i)
        if (ZVComplexUnit* u = group->GetUnit(i); u != nullptr) ZVUURemoveDeployEffects(*u);
    ZVUUPackUnpackUnit(deployed, 0, 1);
    deployed->Dereference();
}

void ZVUURemoveDeployEffects(ZVComplexUnit& unit)
{
    // Counts down so that a removal does not shift the entries still to come; the index is tested
    // again in case one removal shortens the list by more than one.
    for (size_t i = unit.mZonesGeneratedBy.size(); i-- > 0;) {
        if (i >= unit.mZonesGeneratedBy.size()) continue;
        ZVZoneBase* zone = unit.mZonesGeneratedBy[i];
        if (IsDeployZone(zone)) unit.RemoveGeneratedZone(zone, true, false, false);
    }
}

void ZVUUSetDeployed(ZVComplexUnit& unit, uint8_t value)
{
    unit.mDeployed = value;
    unit.mAnimationRecordVariant = -1;
    unit.SetAnimation(kIdleAnimation, -1, 0, false);
}

void ZVUUSetPackedState(ZVComplexUnit& unit, uint8_t value)
{
    unit.mPackedState = value;
    unit.mAnimationRecordVariant = -1;
    unit.SetAnimation(kIdleAnimation, -1, 0, false);
}
