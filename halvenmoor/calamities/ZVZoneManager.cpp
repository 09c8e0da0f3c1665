#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/calamities/ZVZoneScratch.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The saved class of a zone: which kind the load makes before the fields.
enum SavedKind : uint32_t {
    kSavedPlain = 1,
    kSavedAreaEffect = 2,
    kSavedHealing = 3,
    kSavedMorale = 4,
    kSavedUnitAttribute = 5,
    kSavedTimer = 6,
};

uint32_t SavedKindOf(const ZVZoneBase& zone)
{
    if (dynamic_cast<const ZVZUnitBasedTimer*>(&zone) != nullptr) return kSavedTimer;
    if (dynamic_cast<const ZVZoneHealing*>(&zone) != nullptr) return kSavedHealing;
    if (dynamic_cast<const ZVZoneMorale*>(&zone) != nullptr) return kSavedMorale;
    if (dynamic_cast<const ZVZGenericUnitAttribute*>(&zone) != nullptr) return kSavedUnitAttribute;
    if (dynamic_cast<const ZVZoneAreaEffect*>(&zone) != nullptr) return kSavedAreaEffect;
    return kSavedPlain;
}

ZVZoneBase* MakeEmpty(uint32_t kind)
{
    switch (kind) {
    case kSavedPlain: return new ZVZUnitAttribute(0u);
    case kSavedAreaEffect: return new ZVZoneAreaEffect(0u);
    case kSavedHealing: return new ZVZoneHealing(0u);
    case kSavedMorale: return new ZVZoneMorale(0u);
    case kSavedUnitAttribute: return new ZVZGenericUnitAttribute(0u);
    case kSavedTimer: return new ZVZUnitBasedTimer(0u);
    default: return nullptr;
    }
}

// An empty zone of a saved type for the load to fill, or null for a type
// no saved game holds (radar zones are made again by their units).
ZVZoneBase* MakeEmptyOfType(uint32_t type)
{
    if (ZVIsUnitTimerZoneType(type)) return new ZVZUnitBasedTimer(type);
    switch (type) {
    case kzvZoneHealing: return new ZVZoneHealing(type);
    case kzvZoneMorale: return new ZVZoneMorale(type);
    case kzvZoneMoraleFromHeroes: return new ZVZoneMoraleFromMilitaryHeroes(type);
    case kzvZoneMoraleFromBuildings: return new ZVZoneMoraleFromBuildings(type);
    case kzvZoneCalamityImmunity: return new ZVZoneCalamityImmunity(type);
    case kzvZoneConversionImmunity: return new ZVZoneConversionImmunity(type);
    case kzvZoneEconomyFromUnits: return new ZVZoneEconomyFromUnits(type);
    case kzvZoneCloaking: return new ZVZoneCloaking(type);
    case kzvZoneUnitAttribute: return new ZVZGenericUnitAttribute(type);
    case kzvZoneMeteorology: return new ZVZoneMeteorology(type);
    case kzvZoneStealth: return new ZVZStealth(type);
    case kzvZoneManaRegeneration: return new ZVZoneManaRegeneration(type);
    case kzvZoneCloakingDetection: return new ZVZCloakingDetection(type);
    case kzvZoneCapturableUnits: return new ZVZCapturableUnits(type);
    case kzvZoneCamouflageUnits: return new ZVZCamouflageUnits(type);
    default: return nullptr;
    }
}

// A zone read in the older form, whose class code named a common base of
// several types, goes into the class of its type (by its older form again).
ZVZoneBase* IntoClassOfType(ZVZoneBase* zone)
{
    ZVZoneBase* proper = MakeEmptyOfType(zone->GetZoneType());
    if (proper == nullptr || typeid(*proper) == typeid(*zone)) {
        if (proper != nullptr) proper->Dereference();
        return zone;
    }
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    zone->Visit(w, true);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    if (w.Failed() || proper->Visit(r, true) != 0) {
        proper->Dereference();
        return zone;
    }
    zone->Dereference();
    return proper;
}

template <class Z>
ZVZoneAreaEffect* MakeAreaEffectZone(uint32_t id, const ZVAreaEffectTemplate& t, ZVComplexUnit* unit, uint32_t type,
                                     uint32_t player)
{
    return new Z(id, t, unit, type, player);
}

// The word that ends the saved zones.
constexpr uint32_t kEndOfZones = 0xFFFFFFF2u;

ZVComplexUnit* WorldLookup(uint32_t id, void*)
{
    auto* simple = dynamic_cast<ZVUnit*>(gWorld.GetUnit(id));
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}


// The minor version the kinds' fields follow (any later major: the newest).
uint32_t KindMinor(uint32_t major, uint32_t minor) { return major > 2 ? ZVZoneBase::kKindFieldsMinor : minor; }

constexpr uint32_t kMostSavedZones = 100000;
constexpr uint32_t kMostSavedBytes = 64u * 1024u * 1024u;

} // namespace

ZVZoneManager* ZVGetZoneManager() { return gWorld.GetZoneManager(); }

uint32_t ZVZoneManager::GetGameTime() const
{
    return gPhysicsThread != nullptr ? gPhysicsThread->GetGameTimeMs() : mNowMs;
}

ZVZoneManager::~ZVZoneManager() { ReleaseZones(); }

void ZVZoneManager::ReleaseZones()
{
    while (!mZones.empty()) {
        ZVZoneBase* zone = mZones.back();
        mZones.pop_back();
        zone->SetRegionTable(nullptr);
        if (ZVComplexUnit* source = zone->GetSourceUnit()) source->RemoveGeneratedZone(zone, false, true, false);
        zone->RemoveAllUnits(true, true);
        zone->RemoveAllPotentialUnits(true);
        zone->SetSourceUnit(nullptr);
        zone->Dereference();
    }
    for (auto* list : {&mUpdateList, &mDeferredRemovals})
        while (!list->empty()) {
            ZVZoneBase* zone = list->back();
            list->pop_back();
            zone->Dereference();
        }
    mNextUpdateTime = 0;
    for (ZVZoneBase* zone : mLoaded) zone->Dereference();
    mLoaded.clear();
    std::vector<ZVComplexUnit*> queued;
    queued.swap(mQueuedUnits);
    for (ZVComplexUnit* unit : queued) unit->ReleaseReference();
}

void ZVZoneManager::Start()
{
    mActive = 1;
    PlaceQueuedUnits();
}

void ZVZoneManager::Reset()
{
    ReleaseZones();
    DeleteRegionTable();
    mNextZoneID = 1;
    mNextUpdateTime = 30000;
}

bool ZVZoneManager::HoldsZone(const ZVZoneBase* zone) const
{
    return std::find(mZones.begin(), mZones.end(), zone) != mZones.end();
}

bool ZVZoneManager::GetAreaEffectTemplate(int32_t id, ZVAreaEffectTemplate& out) const
{
    if (auto it = mTemplates.find(id); it != mTemplates.end()) {
        out = it->second;
        return true;
    }
    return id > 0 && ZVAEManager::GetTemplate(size_t(id), out) && out.mID > 0;
}

uint32_t ZVZoneManager::GetZoneTypeForAreaEffect(int32_t kind)
{
    if (kind == 1) return 1;
    if (kind == 2) return 4;
    if (kind >= 3 && kind <= 9) return uint32_t(kind + 2);
    if (kind == 10) return 2;
    if (kind == 12) return 22;
    if (kind == 13) return 21;
    if (kind == 14) return 26;
    return 0;
}

uint32_t ZVZoneManager::GetTimerDuration(uint32_t type) const
{
    auto it = mTimerDurations.find(type);
    return it != mTimerDurations.end() ? it->second : 10000u;
}

ZVZoneBase* ZVZoneManager::CreateZoneOfType(unsigned type, RTSUnit* unit, unsigned playerNumber, unsigned,
                                            unsigned argument)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    ZVComplexUnit* source = simple != nullptr ? simple->GetComplexUnit() : nullptr;
    if (source == nullptr) return nullptr;
    ZVZoneBase* zone = nullptr;
    if (ZVIsUnitTimerZoneType(type)) {
        const uint32_t duration = argument > 0 ? argument : GetTimerDuration(type);
        zone = new ZVZUnitBasedTimer(mNextZoneID++, type, source, playerNumber, GetGameTime(), duration);
    } else if (type == kzvZoneCapturableUnits) {
        // Never saved, made again by its building on load: its id is its
        // building's.
        zone = new ZVZCapturableUnits(ZVZoneBase::MadeAgainZoneID(source->GetID(), type), source, playerNumber);
    } else if (type == kzvZoneCamouflageUnits) {
        zone = new ZVZCamouflageUnits(mNextZoneID++, source, playerNumber, GetGameTime());
    } else if (type == kzvZoneRadarUnits) {
        // Never saved, made again by its unit on load: its id is its unit's.
        zone = new ZVZRadarUnits(ZVZoneBase::MadeAgainZoneID(source->GetID(), type), source, playerNumber);
    }
    if (zone != nullptr) zone->PlaceAtSource();
    return zone;
}

ZVZoneBase* ZVZoneManager::CreateAreaEffectZone(int32_t areaEffectID, ZVComplexUnit* unit, uint32_t playerNumber)
{
    ZVAreaEffectTemplate found;
    if (unit == nullptr || !GetAreaEffectTemplate(areaEffectID, found)) return nullptr;
    const ZVAreaEffectTemplate* areaEffect = &found;
    const uint32_t type = GetZoneTypeForAreaEffect(areaEffect->mKind);
    // A template of neither a square nor a circle has no area to act in.
    if (type == 0 || (areaEffect->mShape != 1 && areaEffect->mShape != 2)) return nullptr;
    ZVZoneAreaEffect* (*make)(uint32_t, const ZVAreaEffectTemplate&, ZVComplexUnit*, uint32_t, uint32_t) = nullptr;
    switch (type) {
    case kzvZoneHealing: make = &MakeAreaEffectZone<ZVZoneHealing>; break;
    case kzvZoneMorale: make = &MakeAreaEffectZone<ZVZoneMorale>; break;
    case kzvZoneMoraleFromHeroes: make = &MakeAreaEffectZone<ZVZoneMoraleFromMilitaryHeroes>; break;
    case kzvZoneMeteorology: make = &MakeAreaEffectZone<ZVZoneMeteorology>; break;
    case kzvZoneManaRegeneration: make = &MakeAreaEffectZone<ZVZoneManaRegeneration>; break;
    case kzvZoneCloakingDetection: make = &MakeAreaEffectZone<ZVZCloakingDetection>; break;
    case kzvZoneMoraleFromBuildings: make = &MakeAreaEffectZone<ZVZoneMoraleFromBuildings>; break;
    case kzvZoneCalamityImmunity: make = &MakeAreaEffectZone<ZVZoneCalamityImmunity>; break;
    case kzvZoneConversionImmunity: make = &MakeAreaEffectZone<ZVZoneConversionImmunity>; break;
    case kzvZoneEconomyFromUnits: make = &MakeAreaEffectZone<ZVZoneEconomyFromUnits>; break;
    case kzvZoneCloaking: make = &MakeAreaEffectZone<ZVZoneCloaking>; break;
    case kzvZoneStealth: make = &MakeAreaEffectZone<ZVZStealth>; break;
    case kzvZoneUnitAttribute: make = &MakeAreaEffectZone<ZVZGenericUnitAttribute>; break;
    default: make = &MakeAreaEffectZone<ZVZoneAreaEffect>; break;
    }
    ZVZoneAreaEffect* zone = make(mNextZoneID++, *areaEffect, unit, type, playerNumber);
    zone->PlaceAtSource();
    // Healing times its steps from now; auras that act only as units come
    // and go ask for no timed update.
    if (type == kzvZoneHealing || type == kzvZoneManaRegeneration || type == kzvZoneMeteorology)
        zone->mLastUpdateTime = GetGameTime();
    if (type == kzvZoneMeteorology || (areaEffect->mKind >= 2 && areaEffect->mKind <= 8)) zone->mIsUpdateable = 0;

    return zone;
}

void ZVZoneManager::ApplyClassZones(ZVComplexUnit& unit)
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    // A building still going up takes its class's zones once finished (a
    // loaded game's as the unbroken game's).
    if (stats == nullptr || unit.mConstructionComplete == 0) return;
    const uint32_t player = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
    const bool now = gWorld.mSavingPlayers == 0;
    for (const auto& [type, areaEffectID] : stats->mAreaEffects) {
        // A zone of the entry that the unit carries already stays.
        bool carried = false;
        for (const ZVZoneBase* zone : unit.mZonesGeneratedBy) {
            const auto* ae = dynamic_cast<const ZVZoneAreaEffect*>(zone);
            if (areaEffectID > 0 ? ae != nullptr && ae->GetTemplate().mID == areaEffectID
                                 : zone->GetZoneType() == uint32_t(type))
                carried = true;
        }
        if (carried) continue;
        ZVZoneBase* zone = areaEffectID > 0 ? CreateAreaEffectZone(areaEffectID, &unit, player)
                                            : CreateZoneOfType(unsigned(type), &unit, player, 0, 0);
        if (zone == nullptr) continue;
        unit.AddAreaEffect(zone);
        AddZone(zone, now);
        zone->Dereference();
    }
    // A class with a radar range gives its unit a radar zone.
    if (stats->mRadarRange > 0.0f && std::none_of(unit.mZonesGeneratedBy.begin(), unit.mZonesGeneratedBy.end(),
                                                  [](const ZVZoneBase* zone) {
                                                      return zone->GetZoneType() == kzvZoneRadarUnits;
                                                  })) {
        if (ZVZoneBase* zone = CreateZoneOfType(kzvZoneRadarUnits, &unit, player, 0, 0)) {
            unit.AddAreaEffect(zone);
            AddZone(zone, now);
            zone->Dereference();
        }
    }
}

void ZVZoneManager::AddZone(ZVZoneBase* zone, bool updateNow)
{
    if (zone == nullptr || HoldsZone(zone)) return;
    zone->Reference();
    mZones.push_back(zone);
    if (zone->mIsUpdateable) AddToUpdateList(zone);
    zone->SetRegionTable(mRegionTable.get());
    if (updateNow && !zone->IsOffMap()) zone->Rebuild(true, true, false);
}

void ZVZoneManager::RemoveHeld(ZVZoneBase* zone)
{
    mZones.erase(std::find(mZones.begin(), mZones.end(), zone));
}

void ZVZoneManager::DeleteZone(ZVZoneBase* zone)
{
    if (zone == nullptr || !HoldsZone(zone)) return;
    RemoveHeld(zone);
    zone->SetRegionTable(nullptr);
    zone->RemoveAllUnits(true, true);
    zone->RemoveAllPotentialUnits(true);
    RemoveFromUpdateList(zone, false);
    zone->Dereference();
}

void ZVZoneManager::UnbindZoneSource(ZVZoneBase* zone, ZVComplexUnit* unit)
{
    if (zone != nullptr && zone->GetSourceUnit() == unit) zone->SetSourceUnit(nullptr);
}

void ZVZoneManager::UpdateGeneratedZones(ZVComplexUnit& unit, float x, float y, bool)
{
    ZVZoneScratch<ZVZoneBase*> scratch;
    std::vector<ZVZoneBase*>& zones = *scratch;
    zones = unit.mZonesGeneratedBy;
    for (ZVZoneBase* zone : zones) zone->Reference();
    for (ZVZoneBase* zone : zones) {
        if (unit.GetTileX() == krtsOffMap || x == -10000.0f)
            zone->LeaveMap(true, true);
        else if (zone->IsOffMap())
            zone->ReturnToMap();
        else {
            zone->MoveTo(x, y);
            zone->OnMovedWithSource();
        }
        zone->Dereference();
    }
}

void ZVZoneManager::CreateRegionTable(uint32_t mapWidthTiles, int32_t cellSize)
{
    DeleteRegionTable();
    mRegionTable = std::make_unique<ZVZoneRegionTable>(mapWidthTiles, cellSize);
    for (ZVZoneBase* zone : mZones) zone->SetRegionTable(mRegionTable.get());
}

void ZVZoneManager::DeleteRegionTable()
{
    if (!mRegionTable) return;
    for (ZVZoneBase* zone : mZones) zone->SetRegionTable(nullptr);
    mRegionTable.reset();
}

size_t ZVZoneManager::GatherZonesAtPoint(int32_t tileX, int32_t tileY, ZVZFOZoneGathererBase& gatherer,
                                         std::vector<ZVZoneBase*>& result, bool sortAndUnique, bool stopAtFirst) const
{
    if (!mRegionTable) return result.size();
    return mRegionTable->GatherZonesAtPoint(tileX, tileY, gatherer, result, sortAndUnique, stopAtFirst);
}

void ZVZoneManager::GatherZonesForUnit(const ZVComplexUnit& unit, bool offMap, int32_t tileX, int32_t tileY,
                                       std::vector<ZVZoneBase*>& out, bool withInside) const
{
    if (!mRegionTable) {
        out = mZones;
        return;
    }
    // A held zone names the manager's table (off the map too).
    const auto held = [this](const ZVZoneBase* zone) { return zone->GetRegionTable() == mRegionTable.get(); };
    // The cell's zones come by id already; those of the unit's few lists
    // the cell does not hold are sorted and merged in. Ties of one id
    // between two zones (never made by this manager) take the stable sort
    // over the gathered list instead.
    const ZVZoneRegion* region = offMap ? nullptr : mRegionTable->GetRegionOfTile(tileX, tileY);
    static const std::vector<ZVZoneRegion::IDEntry> kNone;
    const std::vector<ZVZoneRegion::IDEntry>& cell = region != nullptr ? region->GetZonesByID() : kNone;
    out.clear();
    uint32_t lastID = 0;
    bool tie = false;
    const auto put = [&](const ZVZoneRegion::IDEntry& e) {
        if (!out.empty() && out.back() == e.mZone) return;
        if (!out.empty() && lastID == e.mID) tie = true;
        out.push_back(e.mZone);
        lastID = e.mID;
    };
    // The cell's zones are marked as they are taken: a zone of the unit's
    // lists the cell holds already takes the same place in the result (the
    // merge would drop it beside its cell entry).
    const uint64_t visit = ++sVisitStamps;
    for (const ZVZoneRegion::IDEntry& e : cell) {
        put(e);
        e.mZone->mVisitStamp = visit;
    }
    ZVZoneScratch<ZVZoneRegion::IDEntry> scratch;
    std::vector<ZVZoneRegion::IDEntry>& own = *scratch;
    for (const auto* list : {&unit.mZonesAffectedBy, &unit.mPotentialZones})
        if (withInside || list != &unit.mZonesAffectedBy)
            for (ZVZoneBase* zone : *list)
                if (held(zone) && zone->mVisitStamp != visit) {
                    zone->mVisitStamp = visit;
                    own.push_back(ZVZoneRegion::IDEntry{zone->GetZoneID(), zone});
                }
    if (!own.empty()) {
        // Entries of one id are ties, which the stable sort below settles:
        // any order of them serves here.
        const auto byID = [](const ZVZoneRegion::IDEntry& a, const ZVZoneRegion::IDEntry& b) { return a.mID < b.mID; };
        if (own.size() <= 16)
            ZVStableSortShort(own, byID);
        else
            std::sort(own.begin(), own.end(), byID);
        out.clear();
        lastID = 0;
        size_t a = 0, b = 0;
        while (a < cell.size() || b < own.size()) {
            if (b == own.size() || (a < cell.size() && cell[a].mID <= own[b].mID))
                put(cell[a++]);
            else
                put(own[b++]);
        }
    }
    if (!tie) return;
    out.clear();
    if (region != nullptr) out = region->GetZones();
    for (const auto* list : {&unit.mZonesAffectedBy, &unit.mPotentialZones})
        if (withInside || list != &unit.mZonesAffectedBy)
            for (ZVZoneBase* zone : *list)
                if (held(zone)) out.push_back(zone);
    std::stable_sort(out.begin(), out.end(),
                     [](const ZVZoneBase* x, const ZVZoneBase* y) { return x->GetZoneID() < y->GetZoneID(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool ZVZoneManager::GatherOwnZonesFromCell(const ZVComplexUnit& unit, int32_t tileX, int32_t tileY,
                                           std::vector<ZVZoneBase*>& out, bool withInside) const
{
    out.clear();
    const ZVZoneRegion* region = mRegionTable ? mRegionTable->GetRegionOfTile(tileX, tileY) : nullptr;
    if (region == nullptr) return false;
    // The unit's zones (held by this manager, each once) are marked...
    const uint64_t own = ++sVisitStamps;
    size_t ownCount = 0;
    for (const auto* list : {&unit.mZonesAffectedBy, &unit.mPotentialZones})
        if (withInside || list != &unit.mZonesAffectedBy)
            for (const ZVZoneBase* zone : *list)
                if (zone->GetRegionTable() == mRegionTable.get() && zone->mVisitStamp != own) {
                    zone->mVisitStamp = own;
                    ++ownCount;
                }
    // ...and taken from the cell in its order, rising ids, without a branch
    // on which of the cell's zones they are (a marked zone is marked again
    // as taken, so a second entry of it is not taken twice). Any taken id
    // not above the one before (ids shared, or out of order) leaves the
    // result to the general gathering.
    const uint64_t taken = ++sVisitStamps;
    const std::vector<ZVZoneRegion::IDEntry>& cell = region->GetZonesByID();
    out.resize(cell.size());
    size_t n = 0;
    uint32_t lastID = 0;
    bool disordered = false;
    for (const ZVZoneRegion::IDEntry& e : cell) {
        ZVZoneBase* zone = e.mZone;
        const bool take = zone->mVisitStamp == own;
        // From own to taken when taken, else unchanged (arithmetic, which no
        // compiler turns into a branch).
        zone->mVisitStamp += (taken - own) & (uint64_t(0) - uint64_t(take));
        disordered |= take & (n > 0) & (e.mID <= lastID);
        // By masks: a conditional here becomes a branch the compiler keeps.
        const uint32_t takeMask = 0u - uint32_t(take);
        lastID = (e.mID & takeMask) | (lastID & ~takeMask);
        out[n] = zone;
        n += size_t(take);
    }
    out.resize(n);
    if (disordered || n != ownCount) {
        out.clear();
        return false;
    }
    return true;
}

void ZVZoneManager::UpdateUnitZones(ZVComplexUnit& unit, float x, float y, bool tileChanged)
{
    const bool offMap = unit.GetTileX() == krtsOffMap || x == -10000.0f;
    // The unit's own tile (a building's is its anchor tile, not the tile of
    // its middle), as the zones' own tests of their tile rectangles take it.
    const int32_t tileX = unit.GetTileX(), tileY = unit.GetTileY();
    // Within its tile a unit can only leave the zones it tracks and enter
    // those it is near: every zone whose tiles hold it lists it already.
    // Across tiles (or when refreshed) every zone of its new cell is asked.
    const bool full = tileChanged || offMap;
    const bool tracked = full || unit.mUpdateZonesInTile != 0;
    // Which lists of each zone name the unit, known at once: a zone's own
    // operations are called only where they change something (each tests
    // its lists first and does nothing else when nothing is to change).
    ZVZoneBase::ListMarks marks;
    const auto listsOf = [&](const ZVZoneBase* zone) __attribute__((always_inline)) {
        if (!ZVZoneBase::MarksHold(marks)) ZVZoneBase::MarkListsOf(unit, marks);
        return zone->ListsMarked(marks);
    };
    constexpr uint8_t kInside = 1, kNear = 2;
    // The area effects' own acceptance asks the unit only this.
    const bool complete = unit.mHitPoints >= 1 && unit.mConstructionComplete;
    // The lists a zone should name the unit in, by its place: inside its
    // shape, or near it on its tiles (when it keeps near units), and
    // accepted either way (asked only of a zone the unit is in or near:
    // the acceptance only reads).
    // The unit's place for a zone of those kind traits: inside, near or
    // neither, found by arithmetic (which of them a zone answers follows no
    // pattern a branch could learn), as the zone's fast acceptance takes it.
    const auto placeOf = [&](const ZVZoneBase* zone, uint8_t traits) __attribute__((always_inline)) -> uint8_t {
        const ZVZoneShapeBase* shape = zone->GetShape();
        if (offMap || zone->IsOffMap() || shape == nullptr) return 0;
        const bool inShape = shape->ContainsPointBounded(x, y);
        const ZVTileRectangle& r = shape->GetTileRectangle();
        const bool onTiles = (zone->mAddPotentialUnits != 0) & (r.left <= tileX) & (tileX <= r.right) &
                             (r.bottom <= tileY) & (tileY <= r.top);
        const uint8_t where = uint8_t(uint8_t(inShape) * kInside | uint8_t(onTiles & !inShape) * kNear);
        if (zone->mTakesAnyOwnersUnits != 0 && (traits & ZVZoneBase::kAreaEffectAcceptance) != 0)
            return uint8_t(where & uint8_t(0u - uint8_t(complete)));
        return where != 0 && zone->AcceptsUnit(unit) ? where : 0;
    };
    const auto wanted = [&](const ZVZoneBase* zone) __attribute__((always_inline)) -> uint8_t {
        return placeOf(zone, zone->KindTraits());
    };
    const auto trackAgain = [&] {
        // Tracked again only while some zone it is inside could lose it by
        // a move within its tile (untouched when its inside zones went
        // untested).
        if (!tracked) return;
        bool tracking = false;
        for (size_t i = unit.mZonesAffectedBy.size(); i-- > 0 && !tracking;)
            tracking = unit.mZonesAffectedBy[i]->NeedsPositionTracking(unit, x, y);
        unit.mUpdateZonesInTile = tracking ? 1 : 0;
    };
    // One zone's change of lists for the unit, its place known.
    const auto settle = [&](ZVZoneBase* zone, uint8_t place) {
        uint8_t lists = listsOf(zone);
        if (lists == place) return;
        // From the one list to the other in one, where the zone allows it.
        if ((lists == kNear && place == kInside) || (lists == kInside && place == kNear)) {
            const std::vector<ZVComplexUnit*>& from = lists == kNear ? zone->GetPotentialUnits() : zone->GetUnits();
            const auto at = std::find(from.begin(), from.end(), &unit);
            if (at != from.end()) {
                const size_t i = size_t(at - from.begin());
                if (lists == kNear ? zone->MoveNearUnitInside(i, true) : zone->MoveInsideUnitNear(i, true)) {
                    ZVZoneBase::KeepMarks(*zone, marks, place, 2);
                    return;
                }
            }
        }
        if (place == kInside) {
            if ((lists & kNear) != 0) {
                if (zone->RemovePotentialUnit(&unit, true, false, true))
                    ZVZoneBase::KeepMarks(*zone, marks, lists & ~kNear);
                lists = listsOf(zone);
            }
            if ((lists & kInside) == 0) {
                zone->AppendUnit(&unit);
                ZVZoneBase::KeepMarks(*zone, marks, lists | kInside);
            }
            return;
        }
        if ((lists & kInside) != 0) {
            if (zone->RemoveUnit(&unit, true, false, true)) ZVZoneBase::KeepMarks(*zone, marks, lists & ~kInside);
            lists = listsOf(zone);
        }
        if (place == kNear) {
            if ((lists & kNear) == 0) {
                zone->AppendPotentialUnit(&unit);
                ZVZoneBase::KeepMarks(*zone, marks, lists | kNear);
            }
        } else if ((lists & kNear) != 0) {
            if (zone->RemovePotentialUnit(&unit, true, false, true)) ZVZoneBase::KeepMarks(*zone, marks, lists & ~kNear);
        }
    };
    // The zones the unit meets are asked once each, in any order (the
    // answers only read), and only those whose lists are to change are
    // put in id order and changed. That is the walk in id order over all
    // of them as long as no change runs a hook that could alter another
    // zone's answer: when one of those would run (or two changing zones
    // share an id), the general walk below decides instead.
    if (mRegionTable) {
        struct Change {
            uint32_t mID;
            uint8_t mPlace;
            ZVZoneBase* mZone;
        };
        ZVZoneScratch<Change> scratch;
        std::vector<Change>& changes = *scratch;
        const uint64_t visit = ++sVisitStamps;
        size_t met = 0;
        bool quiet = true;
        // The questions below change no list: the marks made first hold
        // through them, and their stamp is kept here (with every other
        // value of the unit the questions read) rather than read again.
        if (!ZVZoneBase::MarksHold(marks)) ZVZoneBase::MarkListsOf(unit, marks);
        const uint64_t markStamp = marks.mStamp;
        // Asked of every zone around every moving unit: inlined into its
        // loops, where the unit's values stay in registers. It writes only
        // the zone's visit stamp (and the list of changes), so that nothing
        // it reads of the unit has to be read again; it answers as wanted()
        // and the marks do (placeOf with the traits read once).
        const auto meet = [&](ZVZoneBase* zone) __attribute__((always_inline)) {
            zone->mVisitStamp = visit;
            ++met;
            const uint8_t traits = zone->mKindTraits != 0 ? zone->mKindTraits : zone->ComputeKindTraits();
            const uint8_t place = placeOf(zone, traits);
            // The marks of a zone the record does not name are stale: 0 by
            // a mask (whether the record names it follows no pattern either).
            const uint8_t marked = uint8_t(zone->mMarkStamp == markStamp);
            const uint8_t lists = uint8_t(zone->mMarkedLists & uint8_t(0u - marked));
            if (place == lists) return;
            changes.push_back(Change{zone->GetZoneID(), place, zone});
            quiet &= (traits & ZVZoneBase::kQuietEntryAndExit) != 0;
        };
        // Across tiles: the zones of the new tile's cell, then the unit's
        // own (those of its lists this manager holds).
        if (full && !offMap)
            if (const ZVZoneRegion* region = mRegionTable->GetRegionOfTile(tileX, tileY))
                for (const ZVZoneRegion::IDEntry& e : region->GetZonesByID())
                    if (e.mZone->mVisitStamp != visit) meet(e.mZone);
        const ZVZoneRegionTable* table = mRegionTable.get();
        for (const auto* list : {&unit.mZonesAffectedBy, &unit.mPotentialZones}) {
            if (!tracked && list == &unit.mZonesAffectedBy) continue;
            for (ZVZoneBase* zone : *list)
                if (zone->GetRegionTable() == table && zone->mVisitStamp != visit) meet(zone);
        }
        bool shared = false;
        if (quiet && changes.size() > 1) {
            ZVStableSortShort(changes, [](const Change& a, const Change& b) { return a.mID < b.mID; });
            for (size_t i = 1; i < changes.size(); ++i) shared |= changes[i].mID == changes[i - 1].mID;
        }
        if (quiet && !shared) {
            mZonesTestedForUnits += met;
            if (!changes.empty()) {
                unit.Reference();
                for (const Change& c : changes) c.mZone->Reference();
                for (const Change& c : changes) settle(c.mZone, c.mPlace);
                for (const Change& c : changes) c.mZone->Dereference();
                trackAgain();
                unit.ReleaseReference();
                return;
            }
            trackAgain();
            return;
        }
    }
    unit.Reference();
    ZVZoneScratch<ZVZoneBase*> scratch;
    std::vector<ZVZoneBase*>& zones = *scratch;
    // Within its tile the unit's own zones are nearly always all in its
    // cell, which has them by id already.
    if (full || !GatherOwnZonesFromCell(unit, tileX, tileY, zones, tracked))
        GatherZonesForUnit(unit, offMap || !full, tileX, tileY, zones, tracked);
    mZonesTestedForUnits += zones.size();
    for (ZVZoneBase* zone : zones) zone->Reference();
    for (ZVZoneBase* zone : zones) settle(zone, wanted(zone));
    for (ZVZoneBase* zone : zones) zone->Dereference();
    trackAgain();
    unit.ReleaseReference();
}

void ZVZoneManager::QueueUnitForZones(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    unit->Reference();
    mQueuedUnits.push_back(unit);
}

void ZVZoneManager::DeleteGeneratedZones(ZVComplexUnit& unit)
{
    while (!unit.mZonesGeneratedBy.empty()) {
        ZVZoneBase* zone = unit.mZonesGeneratedBy.back();
        zone->Reference();
        unit.RemoveGeneratedZone(zone, false, true, true);
        DeleteZone(zone);
        // A zone the unit could not let go of (not found) would loop.
        if (!unit.mZonesGeneratedBy.empty() && unit.mZonesGeneratedBy.back() == zone) {
            unit.mZonesGeneratedBy.pop_back();
            zone->Dereference();
        }
        zone->Dereference();
    }
}

void ZVZoneManager::DetachUnitFromZones(ZVComplexUnit& unit, bool followReplacement)
{
    unit.Reference();
    std::vector<ZVZoneBase*> affecting = unit.mZonesAffectedBy;
    for (ZVZoneBase* zone : affecting) zone->Reference();
    for (ZVZoneBase* zone : affecting) {
        if (!zone->RemoveUnit(&unit, true, true, followReplacement))
            unit.RemoveZoneAffecting(zone, true, followReplacement);
        zone->Dereference();
    }
    std::vector<ZVZoneBase*> potential = unit.mPotentialZones;
    for (ZVZoneBase* zone : potential) zone->Reference();
    for (ZVZoneBase* zone : potential) {
        if (!zone->RemovePotentialUnit(&unit, true, true, followReplacement))
            unit.RemovePotentialZone(zone, true, followReplacement);
        zone->Dereference();
    }
    DeleteGeneratedZones(unit);
    unit.ReleaseReference();
}

void ZVZoneManager::PlaceQueuedUnits()
{
    std::vector<ZVComplexUnit*> queued;
    queued.swap(mQueuedUnits);
    for (ZVComplexUnit* unit : queued) {
        unit->ReevaluateZones(false);
        unit->ReleaseReference();
    }
}

bool ZVZoneManager::UpdateListHolds(const ZVZoneBase* zone) const
{
    return std::find(mUpdateList.begin(), mUpdateList.end(), zone) != mUpdateList.end();
}

void ZVZoneManager::AddToUpdateList(ZVZoneBase* zone)
{
    if (zone == nullptr || UpdateListHolds(zone)) return;
    mNextUpdateTime = std::min(mNextUpdateTime, zone->mNextUpdateTime);
    zone->Reference();
    mUpdateList.push_back(zone);
}

void ZVZoneManager::RemoveFromUpdateList(ZVZoneBase* zone, bool unordered)
{
    auto it = std::find(mUpdateList.begin(), mUpdateList.end(), zone);
    if (it == mUpdateList.end()) return;
    if (mIsUpdating) {
        // The walk keeps its indices: the entry goes when it ends.
        if (std::find(mDeferredRemovals.begin(), mDeferredRemovals.end(), zone) == mDeferredRemovals.end()) {
            zone->Reference();
            mDeferredRemovals.push_back(zone);
        }
        return;
    }
    if (unordered) {
        *it = mUpdateList.back();
        mUpdateList.pop_back();
    } else {
        mUpdateList.erase(it);
    }
    zone->Dereference();
}

void ZVZoneManager::Update(uint32_t nowMs)
{
    mNowMs = nowMs;
    if (!mActive) return;
    PlaceQueuedUnits();
    if (nowMs < mNextUpdateTime || mIsUpdating) return;
    mIsUpdating = 1;
    uint32_t next = nowMs + 30000u;
    // A zone made or given a new time during the walk (a captured building's
    // new zone) lowers this; the walked zones give theirs in `next`.
    mNextUpdateTime = 0xFFFFFFFFu;
    for (size_t i = mUpdateList.size(); i-- > 0;) {
        if (i >= mUpdateList.size()) continue;
        ZVZoneBase* zone = mUpdateList[i];
        // Removed earlier in this walk: its entry only waits for the end.
        if (std::find(mDeferredRemovals.begin(), mDeferredRemovals.end(), zone) != mDeferredRemovals.end()) continue;
        if (!zone->mIsUpdateable) continue;
        if (zone->mNextUpdateTime > nowMs) {
            next = std::min(next, zone->mNextUpdateTime);
            continue;
        }
        if (zone->Update(nowMs)) {
            next = std::min(next, zone->mNextUpdateTime);
            continue;
        }
        // Expired: out of the list at once (the list's reference is kept
        // until the zone is gone everywhere). The zone's end reaches its
        // source first, then the source lets go of it.
        mUpdateList.erase(mUpdateList.begin() + long(i));
        zone->OnExpired(true);
        if (ZVComplexUnit* source = zone->GetSourceUnit()) {
            source->Reference();
            source->RemoveGeneratedZone(zone, false, false, false);
            source->ReleaseReference();
        }
        // A zone whose end took its unit (and so the zone) is gone already.
        DeleteZone(zone);
        zone->Dereference();
    }
    mIsUpdating = 0;
    mNextUpdateTime = std::min(next, mNextUpdateTime);
    std::vector<ZVZoneBase*> deferred;
    deferred.swap(mDeferredRemovals);
    for (size_t i = deferred.size(); i-- > 0;) {
        RemoveFromUpdateList(deferred[i], true);
        deferred[i]->Dereference();
    }
}

uint32_t ZVZoneManager::GetMapWidthForLoading() const
{
    // The table's cells cover the map, the last one perhaps in part.
    if (mRegionTable != nullptr) {
        const uint64_t cell = uint64_t(std::max(mRegionTable->GetCellSize(), 1));
        return uint32_t(std::min<uint64_t>(uint64_t(mRegionTable->GetWidth()) * cell, 1u << 20));
    }
    const ZVMap* map = ZVGetUnitServices().mMap;
    return map != nullptr ? uint32_t(map->GetWidth()) : 0u;
}

bool ZVZoneManager::ShapeFitsTheMap(const ZVZoneBase& zone) const
{
    const ZVZoneShapeBase* shape = zone.GetShape();
    const uint32_t width = GetMapWidthForLoading();
    if (shape == nullptr || width == 0) return true;
    // A shape reaches past the map's edge by at most its own half size: the
    // middle of its tiles stays on the map (a tile's rounding either way).
    const ZVTileRectangle& tiles = shape->GetTileRectangle();
    const auto onMap = [width](int64_t low, int64_t high) {
        const int64_t middle = (low + high) / 2;
        return middle >= -1 && middle <= int64_t(width);
    };
    return onMap(tiles.left, tiles.right) && onMap(tiles.bottom, tiles.top);
}

long ZVZoneManager::VisitZones(ZVArchive& a, bool olderForm, uint32_t minor)
{
    if (a.IsReading()) {
        for (ZVZoneBase* zone : mLoaded) zone->Dereference();
        mLoaded.clear();
    }
    uint32_t lastID = mNextZoneID - 1;
    if (olderForm) {
        a.U32("NextZoneID", mNextZoneID);
        a.U32("Now", mNowMs);
    } else {
        a.U32("LastZoneID", lastID);
        if (a.IsReading()) mNextZoneID = lastID + 1;
    }
    if (a.IsReading()) {
        uint32_t count = 0;
        if (!a.Count("Zones", count, kMostSavedZones, 8)) return a.Result();
        uint32_t largestID = 0;
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t code = 0;
            a.U32(olderForm ? "Kind" : "ZoneType", code);
            ZVZoneBase* zone = a.Failed() ? nullptr : olderForm ? MakeEmpty(code) : MakeEmptyOfType(code);
            if (zone == nullptr) {
                a.Fail();
                break;
            }
            zone->Visit(a, olderForm, minor);
            if (!a.Failed() && !ShapeFitsTheMap(*zone)) a.Fail();
            if (olderForm && !a.Failed()) zone = IntoClassOfType(zone);
            mLoaded.push_back(zone);
            // Two zones of one id would stand for each other.
            for (size_t j = 0; j + 1 < mLoaded.size() && !a.Failed(); ++j)
                if (mLoaded[j]->GetZoneID() == zone->GetZoneID()) a.Fail();
            largestID = std::max(largestID, zone->GetZoneID());
        }
        if (!olderForm && !a.Failed()) {
            uint32_t end = 0;
            a.U32("End", end);
        }
        // A failed read keeps none of what it read.
        if (a.Failed()) {
            for (ZVZoneBase* zone : mLoaded) zone->Dereference();
            mLoaded.clear();
        } else if (largestID != 0xFFFFFFFFu && mNextZoneID <= largestID) {
            mNextZoneID = largestID + 1;
        }
        return a.Result();
    }
    std::vector<ZVZoneBase*> saved;
    for (ZVZoneBase* zone : ZonesByID())
        if (olderForm || IsSavedZone(*zone)) saved.push_back(zone);
    uint32_t count = uint32_t(saved.size());
    a.Count("Zones", count, kMostSavedZones, 8);
    for (ZVZoneBase* zone : saved) {
        uint32_t code = olderForm ? SavedKindOf(*zone) : zone->GetZoneType();
        a.U32(olderForm ? "Kind" : "ZoneType", code);
        zone->Visit(a, olderForm, minor);
    }
    if (!olderForm) {
        uint32_t end = kEndOfZones;
        a.U32("End", end);
    }
    return a.Result();
}

bool ZVZoneManager::IsSavedZone(const ZVZoneBase& zone)
{
    // Radar and capturable zones are made again by their units (a capturable
    // zone an older game held is read, and not written again); a zone
    // without a shape has no saved form.
    if (zone.GetZoneType() == kzvZoneRadarUnits || zone.GetZoneType() == kzvZoneCapturableUnits ||
        zone.GetShape() == nullptr)
        return false;
    ZVZoneBase* empty = MakeEmptyOfType(zone.GetZoneType());
    if (empty == nullptr) return false;
    empty->Dereference();
    return true;
}

long ZVZoneManager::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    std::vector<uint8_t> bytes;
    ZVArchive a = ZVArchive::Writer(bytes);
    if (const long result = VisitZones(a, IsOlderForm(major, minor), KindMinor(major, minor)); result != 0)
        return result;
    uint32_t length = uint32_t(bytes.size());
    uint8_t head[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    if (const long result = file.Write(head, 4); result != 0) return result;
    return bytes.empty() ? 0 : file.Write(bytes.data(), (unsigned long)bytes.size());
}

long ZVZoneManager::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    // Older games hold no zones: the units make theirs again.
    if (major < kSavedSinceMajor || (major == kSavedSinceMajor && minor < kSavedSinceMinor)) return 0;
    uint8_t head[4] = {0, 0, 0, 0};
    unsigned long got = 0;
    if (const long result = file.Read(head, 4, got); result != 0) return result;
    if (got != 4) return kzvArchiveBadData;
    const uint32_t length = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (length > kMostSavedBytes) return kzvArchiveBadData;
    if (auto* sized = dynamic_cast<FSFileSpec*>(&file)) {
        uint32_t size = 0;
        int32_t position = 0;
        if (sized->GetLength(size) == 0 && sized->GetPosition(position) == 0 && position >= 0 &&
            uint64_t(uint32_t(position)) + length > size)
            return kzvArchiveBadData;
    }
    std::vector<uint8_t> bytes(length);
    if (length > 0) {
        if (const long result = file.Read(bytes.data(), length, got); result != 0) return result;
        if (got != length) return kzvArchiveBadData;
    }
    ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
    const long result = VisitZones(a, IsOlderForm(major, minor), KindMinor(major, minor));
    if (result == 0 && a.GetRemaining() != 0) {
        for (ZVZoneBase* zone : mLoaded) zone->Dereference();
        mLoaded.clear();
        return kzvArchiveBadData;
    }
    return result;
}

long ZVZoneManager::RepairPointers(uint32_t, uint32_t)
{
    UnitLookup lookup = mLookup != nullptr ? mLookup : &WorldLookup;
    std::vector<ZVZoneBase*> loaded;
    loaded.swap(mLoaded);
    for (ZVZoneBase* zone : loaded) {
        // A zone of an older game that has no shape of its own goes.
        if (zone->RepairPointers(lookup, mLookupContext) == 0 && zone->GetShape() != nullptr) {
            if (zone->mLoadedFromOlderForm) {
                zone->mLoadedFromOlderForm = 0;
                zone->Rebuild(true, false, false);
            }
            AddZone(zone, false);
            if (ZVComplexUnit* source = zone->GetSourceUnit()) source->AddAreaEffect(zone, false);
            zone->ReattachMembers();
        }
        zone->Dereference();
    }
    return 0;
}

std::vector<ZVZoneBase*> ZVZoneManager::ZonesByID() const
{
    std::vector<ZVZoneBase*> byID = mZones;
    std::stable_sort(byID.begin(), byID.end(),
                     [](const ZVZoneBase* a, const ZVZoneBase* b) { return a->GetZoneID() < b->GetZoneID(); });
    return byID;
}

void ZVZoneManager::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr) return;
    // Over a copy that holds each zone: a swap may end a zone's membership.
    const std::vector<ZVZoneBase*> zones = ZonesByID();
    for (ZVZoneBase* zone : zones) zone->Reference();
    for (ZVZoneBase* zone : zones) {
        zone->ReplaceUnit(oldUnit, newUnit);
        zone->Dereference();
    }
}

uint32_t ZVZoneManager::GetChecksum() const
{
    const std::vector<ZVZoneBase*> byID = ZonesByID();
    uint32_t sum = uint32_t(mZones.size()) + uint32_t(mUpdateList.size());
    for (const ZVZoneBase* zone : byID) sum += zone->GetChecksum();
    return sum;
}

void ZVZoneManager::GetChecksum(ESChecksum& checksum) const { checksum.AddChecksum("ZVZoneManager", GetChecksum()); }

void ZVZoneManager::OutOfSynchDump(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP: Zone Manager: %d zones\n", int(mZones.size()));
    for (const ZVZoneBase* zone : mZones) zone->OutOfSynchDump(out);
}
