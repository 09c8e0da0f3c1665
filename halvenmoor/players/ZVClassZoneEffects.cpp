/*
 * Gives a unit class a new zone, or swaps its area effect, when a technology calls for it. Both
 * functions change the class's upgraded values first and then bring the player's existing living
 * units into line. That second step is left out without a player or while a game is saved or
 * loaded.
 */
#include "halvenmoor/players/ZVClassZoneEffects.h"

#include <vector>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

bool SavingOrLoading() { return gWorld.mSaveLoadInProgress != 0; }

// The player's full units, and the units attached to them, in list order.
std::vector<ZVComplexUnit*> PlayerUnits(const ZVPlayer& player)
{
    // Gathering the units first means that creating zones later does not happen during a walk of
    // the player's linked list.
    std::vector<ZVComplexUnit*> units;
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (full == nullptr) continue;
        units.push_back(full);
        for (ZVComplexUnit* attached : full->mAttachedUnits) units.push_back(attached);
    }
    return units;
}

// The area effect's kind, when the area effect exists.
bool AreaEffectKind(int32_t id, int32_t& kind)
{
    ZVAreaEffectTemplate areaEffect;
    // With a zone manager its own lookup decides; otherwise ZVAEManager is asked, and both the id
    // and the template's id must be positive. On failure kind keeps the caller's value.
    const ZVZoneManager* zones = ZVGetZoneManager();
    const bool found = zones != nullptr ? zones->GetAreaEffectTemplate(id, areaEffect)
                                        : id > 0 && ZVAEManager::GetTemplate(size_t(id), areaEffect) && areaEffect.mID > 0;
    if (found) kind = areaEffect.mKind;
    return found;
}

// The class's own area effect: the first one it lists.
int32_t ClassAreaEffect(const ZVUnitClass& unitClass)
{
    // Entries of 0 or below are skipped: a list of 0, 12, 30 gives 12, and one without a positive
    // id gives 0.
    for (int32_t id : unitClass.mDb764)
        if (id > 0) return id;
    return 0;
}

} // namespace

void ZVUUZoneFunctor::Apply(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    // Callers may pass units of any class; those of another class, without a class or without hit
    // points are filtered out here.
    if (c == nullptr || c->mId != mUnitClass || unit.mHitPoints <= 0) return;
    ZVZoneManager* zones = ZVGetZoneManager();
    if (zones == nullptr) return;
    // A unit without an owner gets its zone under player number 0.
    const uint32_t player = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
    ZVZoneBase* zone = zones->CreateZoneOfType(mZoneType, &unit, player, 0, 0);
    if (zone == nullptr) return;
    unit.AddAreaEffect(zone);
    zones->AddZone(zone, !SavingOrLoading());
    // Gives up this function's reference, which must wait until the unit and the manager have both
    // been handed the zone.
    zone->Dereference();
}

namespace ZVTechnologyEffects {

long AddClassZone(const ZVEffectRecord& record, uint32_t, ZVPlayer* player, const ZVUnitClass& unitClass,
                  ZVUnitClassUpgrade* values)
{
    if (values == nullptr) return 0;
    const int32_t type = record.GetInt(ZVEffectField::kZoneType);
    values->AddAreaEffect({type, 0}, true);
    if (SavingOrLoading() || player == nullptr) return 0;
    // PlayerUnits returns units of all classes, attached ones included; the functor picks out
    // those that match.
    ZVUUZoneFunctor functor(unitClass.mId, uint32_t(type));
    for (ZVComplexUnit* unit : PlayerUnits(*player)) functor.Apply(*unit);
    return 0;
}

long ReplaceClassAreaEffect(const ZVEffectRecord& record, uint32_t, ZVPlayer* player, const ZVUnitClass& unitClass,
                            ZVUnitClassUpgrade* values)
{
    if (values == nullptr) return 0;
    const int32_t oldID = ClassAreaEffect(unitClass);
    int32_t oldKind = 0;
    // A class that lists no area effect, or one whose template is not found, has nothing to swap,
    // and its values stay as they are.
    if (oldID <= 0 || !AreaEffectKind(oldID, oldKind)) return 0;
    const int32_t newID = record.GetInt(ZVEffectField::kAreaEffect);
    int32_t newKind = 0;
    // A new id without a template gets zone type 0, and the swap still goes ahead with that entry.
    const int32_t newType = AreaEffectKind(newID, newKind) ? int32_t(ZVZoneManager::GetZoneTypeForAreaEffect(newKind)) : 0;
    const std::pair<int32_t, int32_t> oldEntry{int32_t(ZVZoneManager::GetZoneTypeForAreaEffect(oldKind)), oldID};
    const std::pair<int32_t, int32_t> newEntry{newType, newID};
    values->ReplaceAreaEffect(oldEntry, newEntry, true);
    if (SavingOrLoading() || player == nullptr) return 0;
    for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        // The class is compared by pointer here, while the functor above compares ids.
        if (full == nullptr || full->GetClass() != &unitClass || full->mHitPoints < 1) continue;
        full->ReplaceAreaEffect(oldEntry, newEntry);
    }
    return 0;
}

} // namespace ZVTechnologyEffects
