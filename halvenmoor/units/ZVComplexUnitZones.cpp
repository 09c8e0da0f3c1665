// The full unit's side of its zones and area effects.

#include <algorithm>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Takes the zone out of the list (the last element takes its place when
// unordered); false when it is not listed. The list's reference stays with
// the caller.
bool TakeOut(std::vector<ZVZoneBase*>& list, ZVZoneBase* zone, bool unordered)
{
    auto it = std::find(list.begin(), list.end(), zone);
    if (it == list.end()) return false;
    // The unordered way costs no shifting but changes the order: taking A out of A, B, C leaves C,
    // B, while erase leaves B, C. With a single element, back() is that element, so the copy onto
    // itself does no harm.
    if (unordered) {
        *it = list.back();
        list.pop_back();
    } else {
        list.erase(it);
    }
    return true;
}

// The cached values in RefreshAreaEffectValues are worked out again only for zones that pass this
// test, so a zone kind that is to feed those values has to be admitted here as well.
bool ChangesDerivedValues(const ZVZoneBase& zone)
{
    return zone.AsMorale() != nullptr || zone.GetZoneType() == kzvZoneUnitAttribute;
}

// The unit that replaced this one, when the simulation's pending
// replacements name it as the old unit of a pair.
ZVComplexUnit* ReplacingUnit(const ZVComplexUnit& unit)
{
    // TakeOverUnit sets flag 4 on the unit it replaces, so for unmarked units the simulation is
    // not asked at all. The last check turns a pair that names the same unit twice into null,
    // which keeps callers from following a unit to itself.
    if (!unit.mFlags.Test(4) || gPhysicsThread == nullptr) return nullptr;
    std::pair<RTSUnit*, RTSUnit*> pair{nullptr, nullptr};
    if (gPhysicsThread->GetUnitReplacementState(&unit, &pair) == 0 || pair.first != &unit) return nullptr;
    auto* simple = dynamic_cast<ZVUnit*>(pair.second);
    ZVComplexUnit* replacing = simple != nullptr ? simple->GetComplexUnit() : nullptr;
    return replacing != &unit ? replacing : nullptr;
}

// While this holds, ReevaluateZones skips its position update, and newly created zones are handed
// to the manager with false as the second argument.
bool ZonesAreCapturedNow() { return gWorld.mSavingPlayers != 0; }

} // namespace

// Takes the reference that the affecting list will hold. AttachAffectingZone takes none itself,
// because its other caller passes on a reference that already exists.
void ZVComplexUnit::AddAffectingZone(ZVZoneBase* zone)
{
    if (zone == nullptr) return;
    zone->Reference();
    AttachAffectingZone(zone);
}

void ZVComplexUnit::MovePotentialZoneInside(size_t index)
{
    // The pointer must be read before the erase. The potential list's reference goes over to the
    // affecting list, so the count stays unchanged and the zone cannot die between the two. The
    // index is not checked, so it has to be in range.
    ZVZoneBase* zone = mPotentialZones[index];
    mPotentialZones.erase(mPotentialZones.begin() + long(index));
    AttachAffectingZone(zone);
}

void ZVComplexUnit::MoveAffectingZoneNear(size_t index)
{
    ZVZoneBase* zone = mZonesAffectedBy[index];
    // Detaching does not dereference, so the affecting list's reference passes to the potential
    // list. Dereferencing here would leave that list with a pointer it holds no reference for.
    DetachAffectingZoneAt(index, false);
    mPotentialZones.push_back(zone);
}

// The caller must already have counted a reference for the list. Nothing here looks for
// duplicates, so a zone attached twice is listed twice and needs two removals.
void ZVComplexUnit::AttachAffectingZone(ZVZoneBase* zone)
{
    mZonesAffectedBy.push_back(zone);
    auto it = mAreaEffectHandlers.find(zone->GetZoneType());
    // There is one handler per zone type, made when the first zone of that type arrives. If the
    // factory gives null, the zone is still listed and referenced but takes no part in the handler
    // values.
    if (it != mAreaEffectHandlers.end()) {
        it->second->AddZone(zone);
    } else if (ZVZoneContainer* handler = ZVCreateZoneContainer(*zone, this)) {
        handler->AddZone(zone);
        mAreaEffectHandlers.emplace(zone->GetZoneType(), std::unique_ptr<ZVZoneContainer>(handler));
    }
    // This has to follow the handler update, because the refresh reads the handlers and not the
    // zone list.
    if (ChangesDerivedValues(*zone)) RefreshAreaEffectValues();
    // The mark is only raised here: a zone that does not contain the unit's position never clears
    // one set earlier. OnMovedOnMap reads it to decide whether moves inside one tile need a zone
    // check.
    if (!mUpdateZonesInTile) {
        float x, y;
        GetModelPosition2D(x, y);
        mUpdateZonesInTile = zone->Contains(*this, x, y) ? 1 : 0;
    }
    // Healing zones do not add up; the strongest rate wins. A unit at rate 2 that comes under
    // zones of 5 and then 3 ends at 5.
    if (const ZVZoneHealing* healing = zone->AsHealing())
        mHealingRate = std::max(mHealingRate, healing->GetHealingRate());
}

// Potential zones get no handler and change no value. Their presence alone makes OnMovedOnMap
// check moves within a tile, so that the unit can be found to have entered one.
void ZVComplexUnit::AddPotentialZone(ZVZoneBase* zone)
{
    if (zone == nullptr) return;
    zone->Reference();
    mPotentialZones.push_back(zone);
}

// The generated list takes its own reference, so whoever created the zone still has to drop the
// creation reference, as StartTimedZone and ReplaceAreaEffect do.
void ZVComplexUnit::AddAreaEffect(ZVZoneBase* zone, bool showEffect)
{
    if (zone == nullptr) return;
    zone->Reference();
    mZonesGeneratedBy.push_back(zone);
    // Status bit 5: the unit generates a capturable-units zone.
    if (zone->GetZoneType() == kzvZoneCapturableUnits) mFlags.Set(5);
    if (GetTileX() == krtsOffMap) zone->LeaveMap(true, true);
    zone->SetSourceUnit(this);
    if (showEffect) zone->ShowSourceUnitEffect(*this);
}

bool ZVComplexUnit::RemoveZoneAffecting(ZVZoneBase* zone, bool unordered, bool followReplacement)
{
    if (zone == nullptr) return false;
    const auto at = std::find(mZonesAffectedBy.begin(), mZonesAffectedBy.end(), zone);
    if (at != mZonesAffectedBy.end()) {
        // Detaching still reads the zone's type, so the list's reference is given up only
        // afterwards. The replacing unit is tried when the zone is not listed here, and that call
        // passes false, so the search goes one unit far at most.
        DetachAffectingZoneAt(size_t(at - mZonesAffectedBy.begin()), unordered);
        zone->Dereference();
        return true;
    }
    if (followReplacement)
        if (ZVComplexUnit* replacing = ReplacingUnit(*this)) return replacing->RemoveZoneAffecting(zone, unordered, false);
    return false;
}

// Undoes the list and handler work of AttachAffectingZone but leaves the reference to the caller:
// RemoveZoneAffecting drops it, MoveAffectingZoneNear passes it on.
void ZVComplexUnit::DetachAffectingZoneAt(size_t index, bool unordered)
{
    ZVZoneBase* zone = mZonesAffectedBy[index];
    if (unordered) {
        mZonesAffectedBy[index] = mZonesAffectedBy.back();
        mZonesAffectedBy.pop_back();
    } else {
        mZonesAffectedBy.erase(mZonesAffectedBy.begin() + long(index));
    }
    auto it = mAreaEffectHandlers.find(zone->GetZoneType());
    if (it != mAreaEffectHandlers.end()) {
        it->second->RemoveZone(zone, unordered);
        // An empty handler is destroyed at once, so GetZoneContainer gives null for that type
        // again. The refresh below comes after this and therefore counts only the zones that
        // remain.
        if (it->second->GetZoneCount() == 0) mAreaEffectHandlers.erase(it);
    }
    if (ChangesDerivedValues(*zone)) RefreshAreaEffectValues();
    if (zone->AsHealing() != nullptr) {
        const ZVUnitClassUpgrade* stats = GetStats();
        mHealingRate = stats != nullptr ? std::max(stats->mHealingPoints, stats->mRepairRate) : 0;
    }
}

bool ZVComplexUnit::RemovePotentialZone(ZVZoneBase* zone, bool unordered, bool followReplacement)
{
    if (zone == nullptr) return false;
    if (TakeOut(mPotentialZones, zone, unordered)) {
        zone->Dereference();
        return true;
    }
    if (followReplacement)
        if (ZVComplexUnit* replacing = ReplacingUnit(*this)) return replacing->RemovePotentialZone(zone, unordered, false);
    return false;
}

bool ZVComplexUnit::RemoveGeneratedZone(ZVZoneBase* zone, bool deleteZone, bool unordered, bool followReplacement)
{
    if (zone == nullptr) return false;
    // The zone lives through this call, whoever lets go of it.
    zone->Reference();
    ZVZoneManager* manager = ZVGetZoneManager();
    bool found = false;
    if (TakeOut(mZonesGeneratedBy, zone, unordered)) {
        zone->RemoveSourceUnitEffect(*this);
        if (manager != nullptr)
            manager->UnbindZoneSource(zone, this);
        else if (zone->GetSourceUnit() == this)
            zone->SetSourceUnit(nullptr);
        zone->Dereference();
        found = true;
    } else if (followReplacement) {
        // The replacing unit lets go of it; the deletion stays here, once.
        if (ZVComplexUnit* replacing = ReplacingUnit(*this))
            found = replacing->RemoveGeneratedZone(zone, false, unordered, false);
    }
    // The deletion does not depend on the zone having been listed; the result only tells whether
    // one of the two units let go of it. The nested call above passes false for deleteZone, so the
    // manager is asked once.
    if (deleteZone && manager != nullptr) manager->DeleteZone(zone);
    zone->Dereference();
    return found;
}

// Recomputes both values from the handlers instead of adjusting them, so the order in which zones
// come and go cannot make them drift. The three types compete and do not add up: combined values
// of 3, 0 and 5 give 5. Without handlers the results are 0 and the neutral factor 1.0.
void ZVComplexUnit::RefreshAreaEffectValues()
{
    uint32_t best = 0;
    for (uint32_t type : {4u, 7u, 8u}) {
        auto it = mAreaEffectHandlers.find(type);
        if (it != mAreaEffectHandlers.end() && it->second->GetZoneCount() > 0)
            best = std::max(best, it->second->GetCombinedValue());
    }
    mBestAreaEffectValue = best;
    auto it = mAreaEffectHandlers.find(kzvZoneUnitAttribute);
    mSpeedFactorE = it != mAreaEffectHandlers.end() && it->second->GetZoneCount() > 0 ? it->second->GetCombinedFactor()
                                                                                       : 1.0f;
}

void ZVComplexUnit::ResortAreaEffectHandlers()
{
    for (auto& [type, handler] : mAreaEffectHandlers)
        if (handler->GetContainerKind() != 1) handler->Resort();
    RefreshAreaEffectValues();
}

bool ZVComplexUnit::HasAreaEffectOfKind(int32_t kind, bool playEffects)
{
    if (mZonesAffectedBy.empty()) return false;
    const uint32_t type = ZVZoneManager::GetZoneTypeForAreaEffect(kind);
    if (type == 0) return false;
    // The first match from the back of the list settles the answer, so at most one zone's status
    // effect is played per call. The result is true even when that zone has no effect to play.
    for (size_t i = mZonesAffectedBy.size(); i-- > 0;) {
        ZVZoneBase* zone = mZonesAffectedBy[i];
        if (zone->GetZoneType() != type) continue;
        int32_t status = 0;
        if (playEffects && dynamic_cast<ZVZoneAreaEffect*>(zone) != nullptr && zone->GetUnitEffect(status) &&
            sZoneStatusEffects != nullptr)
            sZoneStatusEffects(*this, status);
        return true;
    }
    return false;
}

bool ZVComplexUnit::ApplyAreaEffectHandlers(uint32_t selector, int32_t type, int32_t value, int32_t& result,
                                            ZVComplexUnit* target)
{
    // The handlers consulted are this unit's own even when a target is given; the target only
    // replaces the unit handed to Apply.
    ZVComplexUnit* unit = target != nullptr ? target : this;
    if (selector != kzvZoneAllTypes) {
        auto it = mAreaEffectHandlers.find(selector);
        return it != mAreaEffectHandlers.end() && it->second->Apply(type, value, result, unit, true);
    }
    ZVZoneContainer* best = nullptr;
    for (auto& [zoneType, handler] : mAreaEffectHandlers) {
        auto* areaEffect = dynamic_cast<ZVZoneAreaEffectContainer*>(handler.get());
        if (areaEffect == nullptr || !areaEffect->HasModifier(type)) continue;
        // The comparison is strict, so on a tie the handler visited first stays: strengths of 5, 8
        // and 8 pick the second. Only this one is applied, and without a candidate the result
        // variable is left untouched.
        if (best == nullptr || handler->GetStrength() > best->GetStrength()) best = handler.get();
    }
    return best != nullptr && best->Apply(type, value, result, unit, true);
}

void ZVComplexUnit::OnMoved(RTSTile* oldTile, RTSTile* newTile, float x, float y, bool tileChanged)
{
    OnMovedOnMap(oldTile, newTile, x, y, tileChanged);
}

void ZVComplexUnit::OnMovedOnMap(RTSTile*, RTSTile*, float x, float y, bool tileChanged)
{
    ZVZoneManager* manager = ZVGetZoneManager();
    if (!mShownOnMiniMap || !mUpdateZonesOnMove || manager == nullptr) return;
    // Zones the unit generates are updated before the test below, because they have to follow
    // moves inside a tile even when the unit itself is near no zone.
    if (!mZonesGeneratedBy.empty()) manager->UpdateGeneratedZones(*this, x, y, tileChanged);
    // Within its tile only a tracked unit or one near a zone can enter or
    // leave one.
    if (!tileChanged && !mUpdateZonesInTile && mPotentialZones.empty()) return;
    manager->UpdateUnitZones(*this, x, y, tileChanged);
}

void ZVComplexUnit::TransferZones(ZVComplexUnit* old, uint8_t flag)
{
    if (old == nullptr || old == this) return;
    // Keeps the old unit alive while its zones are removed; the release at the end is the
    // counterpart, so an early return added in between would leak it.
    old->Reference();
    // 1: a handler per type of the old unit, holding the same zones.
    for (auto& [type, oldHandler] : old->mAreaEffectHandlers) {
        auto it = mAreaEffectHandlers.find(type);
        if (it == mAreaEffectHandlers.end()) {
            ZVZoneContainer* handler = ZVCreateZoneContainerOfKind(oldHandler->GetContainerKind(), type, this);
            if (handler == nullptr) continue;
            it = mAreaEffectHandlers.emplace(type, std::unique_ptr<ZVZoneContainer>(handler)).first;
        }
        // The handlers are filled directly here and the lists separately in step 2. Going through
        // AttachAffectingZone would do both for each zone and refresh the values every time, where
        // one refresh in step 3 is enough.
        for (ZVZoneBase* zone : oldHandler->GetZones()) it->second->AddZone(zone);
    }
    // 2: the zones the old unit is under or near.
    for (ZVZoneBase* zone : old->mZonesAffectedBy) {
        zone->Reference();
        mZonesAffectedBy.push_back(zone);
    }
    for (ZVZoneBase* zone : old->mPotentialZones) {
        zone->Reference();
        mPotentialZones.push_back(zone);
    }
    // 3: the values and the capturable mark.
    RefreshAreaEffectValues();
    for (const ZVZoneBase* zone : old->mZonesGeneratedBy)
        if (zone->GetZoneType() == kzvZoneCapturableUnits) mFlags.Set(5);
    if (flag != 0) {
        // 4: the zones list this unit in the old one's place, and the old
        // unit lets go of them.
        for (ZVZoneBase* zone : mZonesAffectedBy) zone->ReplaceUnit(old, this);
        for (ZVZoneBase* zone : mPotentialZones) zone->ReplaceUnit(old, this);
        // A copy is walked because RemoveZoneAffecting may follow the replacement from the old
        // unit to this one and shorten the very list being read.
        std::vector<ZVZoneBase*> affecting = mZonesAffectedBy;
        for (ZVZoneBase* zone : affecting) old->RemoveZoneAffecting(zone, true, true);
        std::vector<ZVZoneBase*> potential = mPotentialZones;
        for (ZVZoneBase* zone : potential) old->RemovePotentialZone(zone, true, true);
        if (old->GetClass() != nullptr && old->GetClass()->IsBuilding()) {
            // A building's zones are deleted, not carried, and ReevaluateZones then applies those
            // of the new unit's class. Each successful removal shortens the list; the break ends
            // the loop should one fail.
            while (!old->mZonesGeneratedBy.empty()) {
                ZVZoneBase* zone = old->mZonesGeneratedBy.back();
                if (!old->RemoveGeneratedZone(zone, true, true, false)) break;
            }
            ReevaluateZones(true);
        } else {
            // A zone its class gives a unit anew (its radar) is the new
            // unit's own, as a loaded game makes it: the old one goes.
            bool madeAgain = false;
            // Walking down keeps an ordered erase from shifting entries not yet visited: in A, R,
            // B with R marked, B is kept, R goes, then A is looked at. The index is tested again
            // because a removal may shorten the list further.
            for (size_t i = old->mZonesGeneratedBy.size(); i-- > 0;) {
                if (i >= old->mZonesGeneratedBy.size() || old->mZonesGeneratedBy[i]->mMadeAgainOnLoad == 0) continue;
                old->RemoveGeneratedZone(old->mZonesGeneratedBy[i], true, false, false);
                madeAgain = true;
            }
            std::vector<ZVZoneBase*> carried;
            // The swap moves the pointers together with the references the old list held, so no
            // counts change. The zones this unit generated before lose theirs just before the list
            // is overwritten.
            carried.swap(old->mZonesGeneratedBy);
            for (ZVZoneBase* zone : carried) zone->SetSourceUnit(this);
            for (ZVZoneBase* zone : mZonesGeneratedBy) zone->Dereference();
            mZonesGeneratedBy = std::move(carried);
            if (madeAgain) ReevaluateZones(true);
        }
    } else {
        // 5: both carry the old unit's zones.
        for (ZVZoneBase* zone : old->mZonesGeneratedBy) {
            // Two lists now hold the zone, so the second needs its own reference. The zone's
            // source unit is not changed in this branch.
            zone->Reference();
            mZonesGeneratedBy.push_back(zone);
        }
    }
    old->ReleaseReference();
}

// Only the old key's zone type and the new key's calamity number are read. A unit that generates
// no area-effect zone has its class zones applied again instead.
void ZVComplexUnit::ChangeZoneCalamity(std::pair<uint32_t, uint32_t> oldKey, std::pair<uint32_t, uint32_t> newKey)
{
    const bool anyAreaEffect = std::any_of(mZonesGeneratedBy.begin(), mZonesGeneratedBy.end(), [](const ZVZoneBase* z) {
        return dynamic_cast<const ZVZoneAreaEffect*>(z) != nullptr;
    });
    if (!anyAreaEffect) {
        ReevaluateZones(true);
        return;
    }
    const int32_t calamity = int32_t(newKey.second);
    ZVCalamityTableRecord record;
    if (calamity <= 0 || !ZVCalamityTable::GetRecord(size_t(calamity), record)) return;
    // The copy and the extra references keep each zone valid to the end of the loop, even if a
    // rebuild changes the unit's own list.
    std::vector<ZVZoneBase*> zones = mZonesGeneratedBy;
    for (ZVZoneBase* zone : zones) zone->Reference();
    for (size_t i = zones.size(); i-- > 0;) {
        ZVZoneBase* zone = zones[i];
        if (dynamic_cast<ZVZoneAreaEffect*>(zone) == nullptr) continue;
        if (oldKey.first != kzvZoneAllTypes && zone->GetZoneType() != oldKey.first) continue;
        // A zone that already carries this area effect is not rebuilt, unless its calamity class
        // is still 0.
        if (zone->GetCalamityClass() != 0 && zone->GetCalamityTableValue() == record.mAreaEffectID) continue;
        zone->SetCalamityClass(calamity, record.mAreaEffectID);
        zone->Rebuild(true, true, false);
    }
    for (ZVZoneBase* zone : zones) zone->Dereference();
}

void ZVComplexUnit::ReplaceAreaEffect(std::pair<int32_t, int32_t> oldEffect, std::pair<int32_t, int32_t> newEffect)
{
    ZVZoneManager* manager = ZVGetZoneManager();
    if (manager == nullptr) return;
    bool removed = false;
    for (size_t i = mZonesGeneratedBy.size(); i-- > 0;) {
        if (i >= mZonesGeneratedBy.size()) continue;
        auto* zone = dynamic_cast<ZVZoneAreaEffect*>(mZonesGeneratedBy[i]);
        if (zone == nullptr || zone->GetZoneType() != uint32_t(oldEffect.first) ||
            zone->GetTemplate().mID != oldEffect.second)
            continue;
        RemoveGeneratedZone(zone, true, false, false);
        removed = true;
    }
    // The new effect only ever takes the place of an old one on a living unit. All matching zones
    // go but a single one comes: two zones with the old ID are replaced by one with the new ID.
    if (!removed || newEffect.second <= 0 || mHitPoints <= 0) return;
    const uint32_t player = GetOwner() != nullptr ? GetOwner()->GetPlayerNumber() : 0;
    if (ZVZoneBase* zone = manager->CreateAreaEffectZone(newEffect.second, this, player)) {
        AddAreaEffect(zone);
        manager->AddZone(zone, !ZonesAreCapturedNow());
        zone->Dereference();
    }
}

void ZVComplexUnit::LeaveCapturableZones()
{
    if (const auto* owner = dynamic_cast<const ZVPlayer*>(GetOwner()); owner != nullptr && owner->HasAbilityFlag(32))
        return;
    std::vector<ZVZoneBase*> affecting, potential;
    for (size_t i = mZonesAffectedBy.size(); i-- > 0;)
        if (mZonesAffectedBy[i]->GetZoneType() == kzvZoneCapturableUnits) affecting.push_back(mZonesAffectedBy[i]);
    for (size_t i = mPotentialZones.size(); i-- > 0;)
        if (mPotentialZones[i]->GetZoneType() == kzvZoneCapturableUnits) potential.push_back(mPotentialZones[i]);
    // The zones are gathered and referenced before the first removal, since RemoveUnit and
    // RemovePotentialUnit can change the unit's lists and drop the references those hold.
    for (ZVZoneBase* zone : affecting) zone->Reference();
    for (ZVZoneBase* zone : potential) zone->Reference();
    for (ZVZoneBase* zone : affecting) zone->RemoveUnit(this, true, true, true);
    for (ZVZoneBase* zone : potential) zone->RemovePotentialUnit(this, true, true, true);
    for (ZVZoneBase* zone : affecting) zone->Dereference();
    for (ZVZoneBase* zone : potential) zone->Dereference();
}

bool ZVComplexUnit::ReevaluateZones(bool onlyWhenComplete)
{
    ZVZoneManager* manager = ZVGetZoneManager();
    if (manager == nullptr) return false;
    // This comes before the completion test, so a unit still under construction is queued too
    // while the manager is inactive.
    if (!manager->IsActive()) {
        manager->QueueUnitForZones(this);
        return false;
    }
    if (onlyWhenComplete && !mConstructionComplete) return false;
    if (mHitPoints > 0) {
        manager->ApplyClassZones(*this);
        if (mShownOnMiniMap && !ZonesAreCapturedNow()) {
            float x, y;
            GetModelPosition2D(x, y);
            manager->UpdateUnitZones(*this, x, y, true);
        }
    }
    return false;
}

// The type numbers are those the setters below pass to StartTimedZone. Only the unit's mark is
// cleared here; the zone itself is not touched.
void ZVComplexUnit::EndTimedStatus(uint32_t zoneType)
{
    switch (zoneType) {
    case 16: mHaltA = 0; break;
    case 19: mFlagM = 0; break;
    case 20: mHaltB = 0; break;
    case 25: mSpeedBoost = 0; break;
    case 27: mFlagR = 0; break;
    default: break;
    }
}

// The map owns the container. The pointer goes stale once the last zone of the type is detached,
// so it should not be kept across zone changes.
ZVZoneContainer* ZVComplexUnit::GetZoneContainer(uint32_t type) const
{
    auto it = mAreaEffectHandlers.find(type);
    return it != mAreaEffectHandlers.end() ? it->second.get() : nullptr;
}

void ZVComplexUnit::ReleaseZoneLists()
{
    // The handlers go first, while the lists' references still keep the zones they point to alive.
    // Each list is then emptied by the swap before any reference is dropped, so nothing that runs
    // on a zone's destruction meets a half-released list.
    mAreaEffectHandlers.clear();
    for (auto* list : {&mZonesAffectedBy, &mPotentialZones, &mZonesGeneratedBy}) {
        std::vector<ZVZoneBase*> zones;
        zones.swap(*list);
        for (ZVZoneBase* zone : zones) zone->Dereference();
    }
    mBestAreaEffectValue = 0;
    mSpeedFactorE = 1.0f;
}

// ---- timed statuses ----

namespace {

// A timed zone of the type for the unit, carried by it and added.
void StartTimedZone(ZVComplexUnit& unit, uint32_t type, uint32_t argument = 0)
{
    ZVZoneManager* manager = ZVGetZoneManager();
    if (manager == nullptr) return;
    const uint32_t player = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
    ZVZoneBase* zone = manager->CreateZoneOfType(type, &unit, player, 0, argument);
    if (zone == nullptr) return;
    unit.AddAreaEffect(zone);
    manager->AddZone(zone, !ZonesAreCapturedNow());
    zone->Dereference();
}

} // namespace

void ZVComplexUnit::SetSpeedBoost(bool on)
{
    if (!on) {
        mSpeedBoost = 0;
        return;
    }
    // Having exactly the cost is enough: with a cost of 50, 50 points leave 0, while 49 refuse the
    // boost and change nothing. Switching it off gives no points back.
    if (mAbilityPoints < sSpeedBoostCost) return;
    mSpeedBoost = 1;
    StartTimedZone(*this, 25);
    mAbilityPoints -= sSpeedBoostCost;
}

void ZVComplexUnit::SetFlagM(bool on)
{
    mFlagM = on ? 1 : 0;
    if (on) StartTimedZone(*this, 19);
}

void ZVComplexUnit::SetFlagR(bool on)
{
    mFlagR = on ? 1 : 0;
    if (on) StartTimedZone(*this, 27);
}

void ZVComplexUnit::SetHaltB(bool on)
{
    if (on) {
        // Halting a unit that is already halted starts its time anew: the running zone of type 20
        // is deleted first, so that its end cannot cut the new halt short. The loop must stop
        // after the removal, as the list has changed.
        if (mHaltB != 0)
            for (size_t i = mZonesGeneratedBy.size(); i-- > 0;)
                if (mZonesGeneratedBy[i]->GetZoneType() == 20) {
                    RemoveGeneratedZone(mZonesGeneratedBy[i], true, true, true);
                    break;
                }
        StartTimedZone(*this, 20);
        ClearGoalQueue(0);
        mCurrentPhysicsAction = 3;
        SetState(5000);
        RunStateHandler();
    }
    // Written last, so the state handler above still runs with the previous mark.
    mHaltB = on ? 1 : 0;
}

// Unlike SetHaltB, this does not run the state handler itself but leaves the change to the owner.
// Status 49 is created when the halt begins and removed by the call that ends it.
void ZVComplexUnit::SetHaltA(bool on, uint32_t zoneArgument)
{
    mHaltA = on ? 1 : 0;
    if (!on) {
        RemoveStatus(49);
        return;
    }
    CreateEvent(49, 0, nullptr, false, true);
    StartTimedZone(*this, 16, zoneArgument);
    // The halted unit goes idle at its owner's next update.
    if (auto* owner = dynamic_cast<ZVPlayer*>(GetOwner()))
        owner->AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, this, 5000));
}

void ZVComplexUnit::StartAttackZone()
{
    StartTimedZone(*this, 28);
    mFlags.Clear(18);
    mStateEvaluationOn = 0;
}

void ZVComplexUnit::SetTotalKills(uint16_t total)
{
    mTotalKills = total;
    const auto* owner = dynamic_cast<const ZVPlayer*>(GetOwner());
    // Each qualifying call counts as one kill, however far the total moves: a total going from 3
    // to 7 takes a kill count of 2 to 3. A promotion factor of exactly 1.0 rules this out even for
    // a promotable unit.
    if (GetPromotionHitPointFactor() != 1.0f && (IsPromotable() || (owner != nullptr && owner->HasAbilityFlag(25))))
        SetKillCount(uint16_t(mKillCount + 1));
}
