/*
 * Keeps track of which units are inside or near each zone's shape and applies the zone's effect as
 * they enter, stay and leave. RefreshMembers sorts units into two lists; each listing is mirrored
 * in the unit's record of listings and in the unit's own zone lists, so the adding, removing and
 * moving methods change them together. Entry and exit hooks let a kind of zone add statuses,
 * counts or hiding, while Update does timed work and answers whether the zone goes on. Loading
 * fills ids first; RepairPointers and ReattachMembers must follow to restore the links.
 */
#include "halvenmoor/calamities/ZVZone.h"

#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/calamities/ZVZoneRegionTable.h"
#include "halvenmoor/calamities/ZVZoneScratch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <typeinfo>

#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// Takes the entry at i out of a list. Unordered removal puts the last entry in its place, which is
// quick but changes the order: taking index 0 from A, B, C leaves C, B, where the ordered way
// leaves B, C. GetChecksum weighs members by place, so the choice can show in the sum.
void Drop(std::vector<ZVComplexUnit*>& list, size_t i, bool unordered)
{
    if (unordered) {
        list[i] = list.back();
        list.pop_back();
    } else {
        list.erase(list.begin() + long(i));
    }
}

long Find(const std::vector<ZVComplexUnit*>& list, const ZVComplexUnit* unit)
{
    const auto at = std::find(list.begin(), list.end(), unit);
    return at != list.end() ? long(at - list.begin()) : -1;
}

// A zone's entry in a unit's record of the zones that list it.
uintptr_t Listing(const ZVZoneBase* zone, bool near) { return reinterpret_cast<uintptr_t>(zone) | (near ? 1u : 0u); }

// The entry is the zone's address with its lowest bit telling near (1) from inside (0), so this
// asks about one list only. It relies on zones lying at even addresses.
bool IsListed(const ZVComplexUnit* unit, const ZVZoneBase* zone, bool near)
{
    const std::vector<uintptr_t>& listings = unit->mListedByZones;
    return std::find(listings.begin(), listings.end(), Listing(zone, near)) != listings.end();
}

// Whether the zone lists the unit inside it or near it. A unit's record
// is long (every zone around it): four entries are read between the
// questions whether to stop.
bool IsListedEither(const ZVComplexUnit* unit, const ZVZoneBase* zone)
{
    const uintptr_t entry = Listing(zone, false);
    constexpr uintptr_t kZone = ~uintptr_t(1);
    const uintptr_t* p = unit->mListedByZones.data();
    const size_t n = unit->mListedByZones.size();
    size_t k = 0;
    // The mask drops the near bit, so an entry for either list matches. A record of 10 entries is
    // read as two groups of four and then entries 8 and 9 one by one.
    for (; k + 4 <= n; k += 4)
        if ((((p[k] & kZone) == entry) | ((p[k + 1] & kZone) == entry) | ((p[k + 2] & kZone) == entry) |
             ((p[k + 3] & kZone) == entry)) != 0)
            return true;
    for (; k < n; ++k)
        if ((p[k] & kZone) == entry) return true;
    return false;
}

// The units of the world's unit grid whose cells meet the tile rectangle,
// once each, in the grid's order (rows outer, each cell in entry order).
std::vector<ZVComplexUnit*> GridUnitsIn(const ZVTileRectangle& tiles)
{
    std::vector<ZVComplexUnit*> found;
    if (!tiles.IsProper()) return found;
    const ZVUnitGrid& grid = ZVGetUnitGrid();
    grid.VisitCells(grid.CellsOf(tiles.top, tiles.left, tiles.right, tiles.bottom),
                    [&found](int32_t, int32_t, const ZVUnitList& units) {
                        // A unit may be met in more than one cell; the search through found keeps
                        // only its first appearance.
                        for (ZVComplexUnit* unit : units)
                            if (unit != nullptr && std::find(found.begin(), found.end(), unit) == found.end())
                                found.push_back(unit);
                    });
    return found;
}

// The game player behind a player, as dynamic_cast gives it: the common
// case, a player of exactly the game's class, without walking the classes.
const ZVPlayer* GamePlayer(const RTSPlayer* player)
{
    // Null has to be tested before typeid, which throws std::bad_typeid for the target of a null
    // pointer. A class derived from ZVPlayer fails the exact comparison and is found by the
    // dynamic_cast.
    if (player != nullptr && typeid(*player) == typeid(ZVPlayer)) return static_cast<const ZVPlayer*>(player);
    return dynamic_cast<const ZVPlayer*>(player);
}

// The full unit a tile lists, as dynamic_cast to the simple unit gives it.
ZVComplexUnit* FullUnitOf(RTSUnit* unit)
{
    if (unit != nullptr && typeid(*unit) == typeid(ZVComplexUnit))
        return static_cast<ZVComplexUnit*>(unit)->GetComplexUnit();
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

} // namespace

// The types ComputeShapeParameters places as timers. Type 17 is not among them: MakeOwnShape gives
// it the same rectangle without margin, but it is placed by its radius.
bool ZVIsUnitTimerZoneType(uint32_t type)
{
    switch (type) {
    case 14: case 16: case 18: case 19: case 20: case 23: case 24: case 25: case 27: case 28: return true;
    default: return false;
    }
}

// ---- the check of the units' records against the lists ----

namespace {

// Off unless HALVENMOOR_ZONE_LISTING_CHECKS=1 (read once as the program
// starts) or a test turns it on: it walks every zone's lists at each step.
bool ListingChecksAtStart()
{
    const char* set = std::getenv("HALVENMOOR_ZONE_LISTING_CHECKS");
    // Only the exact text 1 turns the check on; 10, true or an empty value leave it off.
    return set != nullptr && set[0] == '1' && set[1] == '\0';
}

bool sListingChecks = ListingChecksAtStart();

// The zones alive while the check is on, for membership only (never walked
// by anything the simulation computes).
std::mutex& LiveZonesLock()
{
    // Built at first use, so a zone made while other static objects are still being set up finds a
    // working lock.
    static std::mutex lock;
    return lock;
}

std::set<const ZVZoneBase*>& LiveZones()
{
    static std::set<const ZVZoneBase*> zones;
    return zones;
}

void NoteZoneMade(const ZVZoneBase* zone)
{
    // Zones made while the check is off aren't noted, and DescribeListingDrift would take them for
    // ended ones. The check therefore has to be on before the first zone it should know.
    if (!sListingChecks) return;
    std::lock_guard<std::mutex> hold(LiveZonesLock());
    LiveZones().insert(zone);
}

void NoteZoneEnded(const ZVZoneBase* zone)
{
    // Runs whether or not the check is on: a zone noted earlier may end after it was turned off,
    // and its address must not stay in the set, where DescribeListingDrift would read through it.
    std::lock_guard<std::mutex> hold(LiveZonesLock());
    LiveZones().erase(zone);
}

std::string DescribeUnit(const ZVComplexUnit& unit)
{
    char text[96];
    std::snprintf(text, sizeof text, "unit %u (kind %d, %d hit points)", unsigned(unit.GetID()),
                  unit.GetClass() != nullptr ? int(unit.GetClass()->mKind) : -1, int(unit.mHitPoints));
    return text;
}

std::string DescribeZone(const ZVZoneBase& zone)
{
    char text[64];
    std::snprintf(text, sizeof text, "zone %u (type %u)", unsigned(zone.GetZoneID()), unsigned(zone.GetZoneType()));
    return text;
}

} // namespace

void ZVZoneBase::SetListingChecks(bool on) { sListingChecks = on; }
bool ZVZoneBase::ListingChecksOn() { return sListingChecks; }

// Compares the lists and the records in both directions and returns a description of the first
// mismatch, or an empty string when they agree. The units passed in are checked along with the
// listed ones, which catches a unit that no zone lists but whose record still names one.
std::string ZVZoneBase::DescribeListingDrift(const std::vector<ZVComplexUnit*>& units)
{
    std::lock_guard<std::mutex> hold(LiveZonesLock());
    const std::set<const ZVZoneBase*>& live = LiveZones();
    std::vector<const ZVComplexUnit*> all(units.begin(), units.end());
    // Every listing of a live zone is in its unit's record, once.
    for (const ZVZoneBase* zone : live)
        for (const bool near : {false, true}) {
            const std::vector<ZVComplexUnit*>& list = near ? zone->mPotentialUnits : zone->mUnits;
            for (size_t i = 0; i < list.size(); ++i) {
                const ZVComplexUnit* unit = list[i];
                all.push_back(unit);
                const std::vector<uintptr_t>& record = unit->mListedByZones;
                const auto inRecord = std::count(record.begin(), record.end(), Listing(zone, near));
                const auto inList = std::count(list.begin(), list.end(), unit);
                // Both counts must be exactly 1. A unit listed twice, or listed once with no entry
                // in its record, is reported with both numbers.
                if (inRecord != 1 || inList != 1)
                    return DescribeZone(*zone) + (near ? " lists near it " : " lists inside it ") + DescribeUnit(*unit) +
                           " " + std::to_string(inList) + " time(s), the unit's record names it " +
                           std::to_string(inRecord) + " time(s)";
            }
        }
    // Every entry of a record names a live zone that lists the unit.
    for (const ZVComplexUnit* unit : all) {
        if (unit == nullptr) continue;
        for (uintptr_t listing : unit->mListedByZones) {
            const auto* zone = reinterpret_cast<const ZVZoneBase*>(listing & ~uintptr_t(1));
            const bool near = (listing & 1) != 0;
            // The address is looked up among the live zones before anything is read through it,
            // since an ended zone's memory may be gone.
            if (live.count(zone) == 0)
                return "the record of " + DescribeUnit(*unit) + " names a zone that no longer exists" +
                       (near ? " (near)" : " (inside)");
            const std::vector<ZVComplexUnit*>& list = near ? zone->mPotentialUnits : zone->mUnits;
            if (std::find(list.begin(), list.end(), unit) == list.end())
                return "the record of " + DescribeUnit(*unit) + " names " + DescribeZone(*zone) +
                       (near ? " (near)" : " (inside)") + ", whose list does not hold it";
        }
    }
    return {};
}

// ---- zone base ----

ZVZoneBase::ZVZoneBase(uint32_t zoneID, uint32_t type, ZVComplexUnit* source, uint32_t owningPlayerID)
    : mZoneType(type), mZoneID(zoneID), mOwningPlayerID(owningPlayerID)
{
    NoteZoneMade(this);
    // Set through SetSourceUnit rather than in the initialiser list so that the reference is
    // taken. OnSourceReleased isn't called here, as there is no earlier source.
    SetSourceUnit(source);
}

ZVZoneBase::ZVZoneBase(uint32_t type) : mZoneType(type) { NoteZoneMade(this); }

// The units are told to forget the zone, but OnUnitLeft isn't run: in a base destructor the
// derived parts are already gone and a virtual call would reach only the base's version. For the
// same reason, kinds that must undo something on their carrier, such as ZVZStealth, do it in their
// own destructors.
ZVZoneBase::~ZVZoneBase()
{
    RemoveAllUnits(true, false);
    RemoveAllPotentialUnits(true);
    SetSourceUnit(nullptr);
    NoteZoneEnded(this);
}

// The new unit is referenced before the old one is released, and OnSourceReleased runs while the
// old unit is still held but mSourceUnit already names the new one. An override must therefore use
// its argument to reach the old carrier.
void ZVZoneBase::SetSourceUnit(ZVComplexUnit* unit)
{
    if (unit == mSourceUnit) return;
    if (unit != nullptr) unit->Reference();
    ZVComplexUnit* old = mSourceUnit;
    mSourceUnit = unit;
    if (old != nullptr) {
        OnSourceReleased(*old);
        old->ReleaseReference();
    }
}

// sListChanges goes up with each change to a zone's lists. MarkListsOf stores the count in its
// marks, so a later difference shows that the marks may be out of date.
void ZVZoneBase::NoteListed(ZVComplexUnit* unit, bool near)
{
    ++sListChanges;
    unit->mListedByZones.push_back(Listing(this, near));
}

// Tries the place MarkListsOf noted in mMarkedAt before searching. The note may belong to another
// unit or be stale, so it counts only when it lies within the record and the entry there is the
// one wanted.
long ZVZoneBase::FindListing(const ZVComplexUnit* unit, bool near) const
{
    const std::vector<uintptr_t>& listings = unit->mListedByZones;
    const uintptr_t entry = Listing(this, near);
    // A record names a zone for a list once: an entry found at the noted
    // place is the one a search would find.
    if (mMarkedAt < listings.size() && listings[mMarkedAt] == entry) return long(mMarkedAt);
    const auto at = std::find(listings.begin(), listings.end(), entry);
    return at != listings.end() ? long(at - listings.begin()) : -1;
}

void ZVZoneBase::NoteUnlisted(ZVComplexUnit* unit, bool near)
{
    ++sListChanges;
    const long at = FindListing(unit, near);
    if (at < 0) return;
    std::vector<uintptr_t>& listings = unit->mListedByZones;
    // The last entry fills the gap, so a record has no lasting order and a place found earlier may
    // no longer be right after this.
    listings[size_t(at)] = listings.back();
    listings.pop_back();
}

// Notes on each zone named in the unit's record which of its lists hold the unit, 1 for inside and
// 2 for near, and the place of its first entry. For a record of A inside, B near, A near, A gets 3
// at place 0 and B gets 2 at place 1. The fresh stamp makes earlier marks invalid without clearing
// them.
void ZVZoneBase::MarkListsOf(const ZVComplexUnit& unit, ListMarks& marks)
{
    marks.mStamp = ++sLastMarkStamp;
    marks.mChanges = sListChanges;
    const std::vector<uintptr_t>& listings = unit.mListedByZones;
    for (size_t k = 0; k < listings.size(); ++k) {
        const uintptr_t listing = listings[k];
        const auto* zone = reinterpret_cast<const ZVZoneBase*>(listing & ~uintptr_t(1));
        if (zone->mMarkStamp != marks.mStamp) {
            zone->mMarkStamp = marks.mStamp;
            zone->mMarkedLists = 0;
            // Places past 65535 are held to that value; FindListing checks the entry there and
            // searches when it isn't the right one.
            zone->mMarkedAt = uint16_t(std::min<size_t>(k, 0xFFFF));
        }
        zone->mMarkedLists |= (listing & 1) != 0 ? 2 : 1;
    }
}

bool ZVZoneBase::HasUnit(const ZVComplexUnit* unit) const { return unit != nullptr && FindListing(unit, false) >= 0; }
bool ZVZoneBase::HasPotentialUnit(const ZVComplexUnit* unit) const
{
    return unit != nullptr && FindListing(unit, true) >= 0;
}

// False for null and for a unit already inside, so a unit takes one reference and one entry effect
// however often it is offered.
bool ZVZoneBase::AddUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || HasUnit(unit)) return false;
    AppendUnit(unit);
    return true;
}

// For callers that know the unit isn't listed inside; nothing here checks. The list holds a
// reference, and the list, the record and the unit's own zones are all up to date before
// OnUnitEntered, whose overrides may walk mUnits as ZVZoneMoraleFromBuildings does.
void ZVZoneBase::AppendUnit(ZVComplexUnit* unit)
{
    unit->Reference();
    mUnits.push_back(unit);
    NoteListed(unit, false);
    unit->AddAffectingZone(this);
    OnUnitEntered(*unit);
}

bool ZVZoneBase::AddPotentialUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || HasPotentialUnit(unit)) return false;
    AppendPotentialUnit(unit);
    return true;
}

// As AppendUnit for the near list, but without an entry hook: being near gives the unit no status.
void ZVZoneBase::AppendPotentialUnit(ZVComplexUnit* unit)
{
    unit->Reference();
    mPotentialUnits.push_back(unit);
    NoteListed(unit, true);
    unit->AddPotentialZone(this);
}

bool ZVZoneBase::RemoveUnit(ZVComplexUnit* unit, bool notifyUnit, bool unordered, bool followReplacement)
{
    const long i = Find(mUnits, unit);
    if (i < 0) return false;
    RemoveUnitAt(size_t(i), notifyUnit, unordered, followReplacement);
    return true;
}

// The unit is off the list before OnUnitLeft runs, which ZVZStealth needs to see whether the last
// one has gone. The list's reference is released at the very end, since it may be the last and the
// earlier calls still use the unit.
void ZVZoneBase::RemoveUnitAt(size_t i, bool notifyUnit, bool unordered, bool followReplacement)
{
    ZVComplexUnit* unit = mUnits[i];
    Drop(mUnits, i, unordered);
    NoteUnlisted(unit, false);
    OnUnitLeft(*unit);
    if (notifyUnit) unit->RemoveZoneAffecting(this, unordered, followReplacement);
    unit->ReleaseReference();
}

bool ZVZoneBase::RemovePotentialUnit(ZVComplexUnit* unit, bool notifyUnit, bool unordered, bool followReplacement)
{
    const long i = Find(mPotentialUnits, unit);
    if (i < 0) return false;
    RemovePotentialUnitAt(size_t(i), notifyUnit, unordered, followReplacement);
    return true;
}

void ZVZoneBase::RemovePotentialUnitAt(size_t i, bool notifyUnit, bool unordered, bool followReplacement)
{
    ZVComplexUnit* unit = mPotentialUnits[i];
    Drop(mPotentialUnits, i, unordered);
    NoteUnlisted(unit, true);
    if (notifyUnit) unit->RemovePotentialZone(this, unordered, followReplacement);
    unit->ReleaseReference();
}

namespace {

// The place of the zone's entry for one list in the unit's record, or -1
// (also, unless the caller knows it has none, when the record names the
// zone for the other list too). knownAt: the place of that entry when the
// caller knows it has none (FindListing's answer).
long SoleListing(const ZVComplexUnit* unit, const ZVZoneBase* zone, bool near, bool otherKnownAbsent, long knownAt)
{
    const std::vector<uintptr_t>& listings = unit->mListedByZones;
    const uintptr_t wanted = Listing(zone, near), other = Listing(zone, !near);
    if (otherKnownAbsent) return knownAt;
    // One pass without an early way out (the record is short, and a
    // branch on each entry costs more than reading it to the end).
    bool otherFound = false;
    long at = -1;
    for (size_t k = 0; k < listings.size(); ++k) {
        otherFound |= listings[k] == other;
        at = listings[k] == wanted ? long(k) : at;
    }
    // An entry for the other list too makes the answer -1, so the quick moves below are kept to
    // cases where a single entry can simply be changed.
    return otherFound ? -1 : at;
}

} // namespace

// Turns a near listing into an inside one in place: the list's reference passes over and the
// record's entry only loses its near bit, where removing and adding would release, take and search
// again. Only zones with quiet entry and exit qualify. False means nothing was changed and the
// caller has to take the long way.
bool ZVZoneBase::MoveNearUnitInside(size_t i, bool soleKnown)
{
    if ((KindTraits() & kQuietEntryAndExit) == 0) return false;
    ZVComplexUnit* unit = mPotentialUnits[i];
    const long at = SoleListing(unit, this, true, soleKnown, soleKnown ? FindListing(unit, true) : -1);
    if (at < 0) return false;
    const std::vector<ZVZoneBase*>& own = unit->mPotentialZones;
    const auto mine = std::find(own.begin(), own.end(), this);
    if (mine == own.end()) return false;
    const size_t index = size_t(mine - own.begin());
    Drop(mPotentialUnits, i, false);
    mUnits.push_back(unit);
    // Counts as two changes, the same as a removal followed by an adding.
    sListChanges += 2;
    unit->mListedByZones[size_t(at)] = Listing(this, false);
    unit->MovePotentialZoneInside(index);
    OnUnitEntered(*unit);
    return true;
}

// The way back from inside to near, again without touching the reference. OnUnitLeft runs in the
// middle, after the inside entry is gone and before the near one is made, the same order as a
// removal followed by an adding.
bool ZVZoneBase::MoveInsideUnitNear(size_t i, bool soleKnown)
{
    if ((KindTraits() & kQuietEntryAndExit) == 0) return false;
    ZVComplexUnit* unit = mUnits[i];
    const long at = SoleListing(unit, this, false, soleKnown, soleKnown ? FindListing(unit, false) : -1);
    if (at < 0) return false;
    const std::vector<ZVZoneBase*>& own = unit->mZonesAffectedBy;
    const auto first = std::find(own.begin(), own.end(), this);
    if (first == own.end()) return false;
    size_t index = size_t(first - own.begin());
    Drop(mUnits, i, false);
    // As the removal: the record loses the entry, then the zone's exit runs.
    ++sListChanges;
    std::vector<uintptr_t>& listings = unit->mListedByZones;
    listings[size_t(at)] = listings.back();
    listings.pop_back();
    OnUnitLeft(*unit);
    // The exit may have changed the unit's list: the zone is looked for
    // again unless it is still where it was.
    if (index >= own.size() || own[index] != this) {
        const auto mine = std::find(own.begin(), own.end(), this);
        index = mine != own.end() ? size_t(mine - own.begin()) : own.size();
    }
    if (index < own.size()) {
        mPotentialUnits.push_back(unit);
        NoteListed(unit, true);
        unit->MoveAffectingZoneNear(index);
    } else {
        // Reached when the exit hook took this zone out of the unit's own list: the ordinary
        // removing and adding calls finish the move, under the reference still held.
        unit->RemoveZoneAffecting(this, false, true);
        mPotentialUnits.push_back(unit);
        NoteListed(unit, true);
        unit->AddPotentialZone(this);
    }
    return true;
}

void ZVZoneBase::OnUnitEntered(ZVComplexUnit& unit)
{
    int32_t status = 0;
    if (GetUnitEffect(status)) unit.CreateEvent(uint32_t(status), 0, nullptr, false, true);
}

void ZVZoneBase::OnUnitLeft(ZVComplexUnit& unit)
{
    int32_t status = 0;
    if (GetUnitEffect(status)) unit.RemoveStatus(status);
}

void ZVZoneBase::ShowSourceUnitEffect(ZVComplexUnit& unit) const
{
    int32_t status = 0;
    if (GetSourceUnitEffect(status)) unit.CreateEvent(uint32_t(status), 0, nullptr, false, true);
}

void ZVZoneBase::RemoveSourceUnitEffect(ZVComplexUnit& unit) const
{
    int32_t status = 0;
    if (GetSourceUnitEffect(status)) unit.RemoveStatus(status);
}

void ZVZoneBase::RemoveAllUnits(bool notifyUnits, bool callOnUnitLeft)
{
    // Takes from the back and looks at the list afresh each time, so the loop still ends properly
    // if a call shortens the list. The unit's own lists are told before OnUnitLeft here, the
    // reverse of RemoveUnitAt.
    while (!mUnits.empty()) {
        ZVComplexUnit* unit = mUnits.back();
        mUnits.pop_back();
        NoteUnlisted(unit, false);
        if (notifyUnits) unit->RemoveZoneAffecting(this, true, true);
        if (callOnUnitLeft) OnUnitLeft(*unit);
        unit->ReleaseReference();
    }
}

void ZVZoneBase::RemoveAllPotentialUnits(bool notifyUnits)
{
    for (size_t i = mPotentialUnits.size(); i-- > 0;) {
        ZVComplexUnit* unit = mPotentialUnits[i];
        if (notifyUnits) unit->RemovePotentialZone(this, true, true);
        NoteUnlisted(unit, true);
        unit->ReleaseReference();
    }
    mPotentialUnits.clear();
}

// Puts the new unit in the old one's place, so the order of the list stays. Neither OnUnitLeft nor
// OnUnitEntered runs, and the units' own zone lists aren't touched here. The HasUnit tests keep a
// unit from being listed twice, and the near list is looked at only if nothing was replaced
// inside.
void ZVZoneBase::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr || newUnit == nullptr || oldUnit == newUnit) return;
    bool matched = false;
    for (ZVComplexUnit*& unit : mUnits) {
        if (unit != oldUnit) continue;
        if (HasUnit(newUnit)) continue;
        newUnit->Reference();
        unit = newUnit;
        NoteUnlisted(oldUnit, false);
        NoteListed(newUnit, false);
        oldUnit->ReleaseReference();
        matched = true;
    }
    if (!matched)
        for (ZVComplexUnit*& unit : mPotentialUnits) {
            if (unit != oldUnit || HasPotentialUnit(newUnit)) continue;
            newUnit->Reference();
            unit = newUnit;
            NoteUnlisted(oldUnit, true);
            NoteListed(newUnit, true);
            oldUnit->ReleaseReference();
        }
    if (mSourceUnit == oldUnit) {
        SetSourceUnit(newUnit);
        // A carrier replaced by one of another player takes the zone with it; without an owner the
        // former player's number stays.
        if (newUnit->GetOwner() != nullptr) mOwningPlayerID = newUnit->GetOwner()->GetPlayerNumber();
    }
}

bool ZVZoneBase::AcceptsUnit(const ZVComplexUnit& unit) const { return unit.mHitPoints >= 1; }
bool ZVZoneBase::IsUnitValid(const ZVComplexUnit& unit) const { return unit.mHitPoints > 0; }

uint8_t ZVZoneBase::ComputeKindTraits() const
{
    // The classes that keep the area effect's acceptance and validity and
    // the base's entry and exit; any other class (of a test too) is asked
    // through its own calls.
    const std::type_info& kind = typeid(*this);
    // typeid compares the exact class, so a class derived from a listed one isn't plain by that
    // alone: ZVZoneMoraleFromBuildings counts buildings at entry and exit and isn't listed.
    const bool plain = kind == typeid(ZVZoneAreaEffect) || kind == typeid(ZVZoneHealing) ||
                       kind == typeid(ZVZoneMorale) || kind == typeid(ZVZoneMoraleFromMilitaryHeroes) ||
                       kind == typeid(ZVZoneCloaking) || kind == typeid(ZVZoneCalamityImmunity) ||
                       kind == typeid(ZVZoneConversionImmunity) || kind == typeid(ZVZoneEconomyFromUnits) ||
                       kind == typeid(ZVZGenericUnitAttribute);
    return uint8_t(kTraitsKnown | (plain ? kAreaEffectAcceptance | kQuietEntryAndExit : 0));
}

std::unique_ptr<ZVZoneShapeBase> ZVZoneBase::MakeOwnShape() const
{
    // Capturable buildings and timers keep rectangles, the rest circles.
    if (mZoneType == kzvZoneCapturableUnits) return std::make_unique<ZVZoneShapeRectangle>();
    if (ZVIsUnitTimerZoneType(mZoneType) || mZoneType == 17) {
        auto rectangle = std::make_unique<ZVZoneShapeRectangle>();
        rectangle->SetMargin(0);
        return rectangle;
    }
    return std::make_unique<ZVZoneShapeFloatCircle>();
}

void ZVZoneBase::ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const
{
    if (mZoneType == kzvZoneCapturableUnits)
        p = ZVZoneShapeParameters::At(x, y, 1.0f, 1.0f);
    else if (ZVIsUnitTimerZoneType(mZoneType))
        p = ZVZoneShapeParameters::At(x, y, 0.5f, 0.0f);
    else
        p = ZVZoneShapeParameters::At(x, y, GetRadius(), GetRadius());
}

// Moves the shape and tells the region table, but leaves the members to the caller. The answer is
// whether the covered tiles changed: a move within the same tiles gives false although the shape
// did move.
bool ZVZoneBase::PlaceShapeAt(float x, float y)
{
    if (mShape == nullptr) mShape = MakeOwnShape();
    if (mShape == nullptr) return false;
    const ZVTileRectangle old = GetTileRectangle();
    ZVZoneShapeParameters p;
    ComputeShapeParameters(p, x, y);
    std::vector<ZVTilePoint> tiles;
    if (!mShape->MoveTo(p, tiles, false)) return false;
    ShapeMoved(old);
    return !(GetTileRectangle() == old);
}

// Places the shape without telling the region table or testing members, unlike MoveTo. Without a
// source on the map the default parameters are used.
void ZVZoneBase::PlaceAtSource()
{
    if (mShape == nullptr) mShape = MakeOwnShape();
    if (mShape == nullptr) return;
    ZVZoneShapeParameters p;
    if (mSourceUnit != nullptr && mSourceUnit->GetTileX() != krtsOffMap) {
        float x, y;
        mSourceUnit->GetModelPosition2D(x, y);
        ComputeShapeParameters(p, x, y);
    }
    mShape->SetFromParameters(p);
    if (auto* rectangle = dynamic_cast<ZVZoneShapeRectangle*>(mShape.get())) {
        const ZVFloatRectangle& r = rectangle->GetRectangle();
        const auto whole = [](float v) { return v == std::floor(v); };
        // A rectangle whose four edges all fall on whole numbers, such as 4 and 8, gets no margin
        // and is worked out again from the same parameters; with an edge at 4.5 the margin stays.
        if (whole(r.left) && whole(r.bottom) && whole(r.right) && whole(r.top)) {
            rectangle->SetMargin(0);
            rectangle->RecomputeRectangles(p);
        }
    }
}

// Gives the zone a fixed rectangle in place of its own shape. An improper rectangle leaves no
// shape at all, so later code must expect mShape to be null.
void ZVZoneBase::PlaceShapeOnTiles(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    const ZVTileRectangle tiles(top, left, right, bottom);
    if (!tiles.IsProper()) {
        mShape.reset();
        return;
    }
    auto rectangle = std::make_unique<ZVZoneShapeRectangle>();
    rectangle->PlaceOnTiles(tiles);
    mShape = std::move(rectangle);
}

void ZVZoneBase::MoveTo(float x, float y)
{
    if (mShape == nullptr) mShape = MakeOwnShape();
    if (mShape == nullptr) return;
    const ZVTileRectangle old = GetTileRectangle();
    ZVZoneShapeParameters p;
    ComputeShapeParameters(p, x, y);
    std::vector<ZVTilePoint> none;
    // A shape that stays put changes no membership: its units test
    // themselves as they move.
    if (!mShape->MoveTo(p, none, false)) return;
    ShapeMoved(old);
    // The units of the tiles it covered already are listed (inside or
    // near): only the tiles it newly covers can bring new ones.
    RefreshMembers(old.IsProper() ? &old : nullptr);
}

// Answers whether a unit at x, y has to be tested again as it moves within its tile. No shape, a
// zone off the map and an unknown kind of shape all answer yes, so the doubtful cases cost time,
// not correctness.
bool ZVZoneBase::NeedsPositionTracking(const ZVComplexUnit&, float x, float y) const
{
    // Within its tile a unit moves less than a tile's diagonal (less than a
    // tile along each axis): a unit that far inside stays inside.
    constexpr float kDiagonal = 1.4142135f;
    if (mShape == nullptr || IsOffMap()) return true;
    switch (mShape->GetShapeKind()) {
    case 1: {
        // A circle too small for the margin keeps only its centre, which a
        // move can still leave.
        const auto& circle = static_cast<const ZVZoneShapeFloatCircle&>(*mShape);
        return circle.GetRadius() <= kDiagonal || !circle.ContainsPointInset(x, y, kDiagonal);
    }
    case 2: {
        // The integer circle tests truncated points, which may step a whole
        // tile along each axis within one tile: two tiles of margin.
        const auto& circle = static_cast<const ZVZoneShapeIntegerCircle&>(*mShape);
        return circle.GetRadius() <= 2 || !circle.ContainsTileInset(ZVTruncateToInt(x), ZVTruncateToInt(y), 2);
    }
    case 3: {
        const auto& rectangle = static_cast<const ZVZoneShapeRectangle&>(*mShape);
        const ZVFloatRectangle& r = rectangle.GetRectangle();
        // The margin is cut to half the rectangle's size: too thin a
        // rectangle keeps no inner area.
        if (r.right - r.left <= 2.0f * kDiagonal || r.top - r.bottom <= 2.0f * kDiagonal) return true;
        // With a margin of 1.41 on each side, a rectangle 10 tiles wide keeps an inner strip about
        // 7.17 wide where units needn't be tracked; one of 2 tiles has returned true above.
        return !rectangle.ContainsPointInset(x, y, kDiagonal);
    }
    default: return true;
    }
}

void ZVZoneBase::ShapeMoved(const ZVTileRectangle& oldTiles)
{
    if (IsListedInRegions()) mRegions->MoveZone(oldTiles, this);
}

// The zone leaves the old table while mRegions still names it and joins the new one after the
// change, so this call doesn't leave it listed in both.
void ZVZoneBase::SetRegionTable(ZVZoneRegionTable* table)
{
    if (table == mRegions) return;
    if (IsListedInRegions()) mRegions->RemoveZone(this);
    mRegions = table;
    if (IsListedInRegions()) mRegions->AddZone(this);
}

// Brings both lists in line with the shape in three steps: inside units stay, become near or go;
// near units stay, move inside or go; then units on the tiles are tried as new members. Tiles in
// covered are left out of the third step, as their units are listed already. Zones without
// automatic membership, such as timers, and zones off the map are left alone.
void ZVZoneBase::RefreshMembers(const ZVTileRectangle* covered)
{
    if (!mAutomaticAddRemoveUnit || IsOffMap()) return;
    // The listed units first, from the last: in, near or gone. A list
    // names a unit once, so the unit at i is the one a search would find.
    for (size_t i = mUnits.size(); i-- > 0;) {
        // The loop runs backwards, and the hooks called below may take out further units; an index
        // now past the end is skipped.
        if (i >= mUnits.size()) continue;
        ZVComplexUnit* unit = mUnits[i];
        float x, y;
        unit->GetModelPosition2D(x, y);
        if (TilesContain(unit->GetTileX(), unit->GetTileY()) && IsUnitValidFast(*unit, unit->mHitPoints > 0) &&
            ShapeContains(x, y)) {
            // The shape moved or changed about it: it is re-tested within
            // its tile until its own move finds it far enough inside.
            unit->mUpdateZonesInTile = 1;
            continue;
        }
        // A quiet zone's exit changes nothing of the tests for near.
        if (mAddPotentialUnits && IsUnitValidFast(*unit, unit->mHitPoints > 0) &&
            TilesContain(unit->GetTileX(), unit->GetTileY()) && MoveInsideUnitNear(i, false))
            continue;
        // Removal gives up the list's reference, possibly the last; this one keeps the unit alive
        // for the tests after it. Validity is asked again because the exit may have changed the
        // unit.
        unit->Reference();
        RemoveUnitAt(size_t(i), true, false, true);
        if (mAddPotentialUnits && IsUnitValid(*unit) && TilesContain(unit->GetTileX(), unit->GetTileY()))
            AddPotentialUnit(unit);
        unit->ReleaseReference();
    }
    for (size_t i = mPotentialUnits.size(); i-- > 0;) {
        if (i >= mPotentialUnits.size()) continue;
        ZVComplexUnit* unit = mPotentialUnits[i];
        float x, y;
        unit->GetModelPosition2D(x, y);
        const bool near =
            TilesContain(unit->GetTileX(), unit->GetTileY()) && IsUnitValidFast(*unit, unit->mHitPoints > 0);
        // A near unit the shape still doesn't hold stays as it is. The others leave this list:
        // they go inside when the shape holds them, or are dropped when they are no longer valid
        // or have left the tiles.
        if (near && !ShapeContains(x, y)) continue;
        if (near && MoveNearUnitInside(i, false)) continue;
        unit->Reference();
        RemovePotentialUnitAt(size_t(i), true, false, true);
        if (near) AddUnit(unit);
        unit->ReleaseReference();
    }
    // New candidates from the tiles the rectangle covers, row by row.
    ZVMap* map = ZVGetUnitServices().mMap;
    const ZVTileRectangle tiles = GetTileRectangle();
    if (map == nullptr || !tiles.IsProper()) return;
    // Only the map's own tiles (a saved shape may reach far beyond them).
    const int32_t last = int32_t(std::min<uint32_t>(map->GetWidth(), 1u << 20)) - 1;
    ZVZoneScratch<ZVComplexUnit*> scratch;
    std::vector<ZVComplexUnit*>& found = *scratch;
    ZVZonePointerSet seen(32);
    const auto walk = [&](int32_t y, int32_t fromX, int32_t toX) {
        for (int32_t x = fromX; x <= toX; ++x) {
            ++mTilesWalked;
            RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile == nullptr) continue;
            for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
                ZVComplexUnit* unit = FullUnitOf(node->mUnit);
                // A large unit may be listed by several tiles and is kept only the first time it
                // is met.
                if (unit == nullptr || !seen.Insert(unit)) continue;
                found.push_back(unit);
            }
        }
    };
    // Row by row, each row's tiles left to right, the covered ones left out.
    const int32_t fromX = std::max(tiles.left, 0), toX = std::min(tiles.right, last);
    for (int32_t y = std::max(tiles.bottom, 0); y <= std::min(tiles.top, last); ++y) {
        if (covered == nullptr || y < covered->bottom || y > covered->top) {
            walk(y, fromX, toX);
            continue;
        }
        // Only the parts of the row beside the covered tiles, when any.
        if (fromX < covered->left) walk(y, fromX, std::min(toX, covered->left - 1));
        // With a row running from 3 to 10 and tiles 5 to 8 covered, the first walk takes 3 and 4
        // and this one takes 9 and 10.
        if (covered->right < toX) walk(y, std::max(fromX, covered->right + 1), toX);
    }
    // Candidates are added from the last found to the first, so A, B, C join as C, B, A. The order
    // of the lists enters GetChecksum, so the direction of this loop matters.
    for (size_t i = found.size(); i-- > 0;) {
        ZVComplexUnit* unit = found[i];
        // Both tests only read: a listed unit needs no acceptance test.
        if (IsListedEither(unit, this)) continue;
        if (!AcceptsUnitFast(*unit, unit->mHitPoints >= 1 && unit->mConstructionComplete)) continue;
        // A large unit can stand on a covered tile while its own tile lies outside; its own tile
        // decides.
        if (!TilesContain(unit->GetTileX(), unit->GetTileY())) continue;
        float x, y;
        unit->GetModelPosition2D(x, y);
        // Listed in neither (the tests above change nothing).
        if (ShapeContains(x, y))
            AppendUnit(unit);
        else if (mAddPotentialUnits)
            AppendPotentialUnit(unit);
    }
}

// The region table gives up the zone while it still counts as on the map; after that the members
// go, with their exit hooks, and the shape is emptied. A second call does nothing, so
// ZVZCamouflageUnits may call it at each update.
void ZVZoneBase::LeaveMap(bool removeUnits, bool notifyUnits)
{
    if (mOffMap) return;
    if (IsListedInRegions()) mRegions->RemoveZone(this);
    mOffMap = 1;
    mUnitWasOffMap = mSourceUnit != nullptr && mSourceUnit->GetTileX() == krtsOffMap ? 1 : 0;
    if (removeUnits) {
        RemoveAllUnits(notifyUnits, true);
        RemoveAllPotentialUnits(notifyUnits);
    }
    if (mShape != nullptr) mShape->SetFromParameters(ZVZoneShapeParameters());
}

// Only a zone that is off the map and meant for the region table comes back; a timer, with
// mInRegionTable 0, stays off.
void ZVZoneBase::ReturnToMap()
{
    if (!mOffMap || !mInRegionTable) return;
    // Placed first, then listed in the cells of its new place.
    ZVZoneRegionTable* regions = mRegions;
    // Without a table during the rebuild, ShapeMoved can't ask it to move a zone it doesn't hold.
    // mOffMap is cleared first because Rebuild does nothing for a zone off the map.
    mRegions = nullptr;
    mOffMap = 0;
    mUnitWasOffMap = 0;
    Rebuild(true, true, false);
    mRegions = regions;
    if (IsListedInRegions()) mRegions->AddZone(this);
}

// With full, each member leaves through its exit hook and can enter anew, even one that hasn't
// moved; without it, units that still belong keep their listing.
void ZVZoneBase::Rebuild(bool moveToSource, bool refresh, bool full)
{
    if (IsOffMap()) return;
    if (full) {
        RemoveAllUnits(true, true);
        RemoveAllPotentialUnits(true);
    }
    if (moveToSource && mSourceUnit != nullptr && mSourceUnit->GetTileX() != krtsOffMap) {
        float x, y;
        mSourceUnit->GetModelPosition2D(x, y);
        PlaceShapeAt(x, y);
    }
    if (refresh) RefreshMembers();
}

void ZVZoneBase::SetCalamityClass(int32_t classID, int32_t tableValue)
{
    mCalamityClassID = classID;
    mCalamityTableValue = tableValue;
}

// The answer tells whether the zone goes on; an override returns false when it should end, as a
// timer does once its time is up.
bool ZVZoneBase::Update(uint32_t nowMs)
{
    mLastUpdateTime = nowMs;
    return true;
}

// A zone made again on load adds its members' ids plainly and leaves out mNextUpdateTime, since
// the order of its lists may differ after a load. Others weigh ids by place, so order counts: 100
// and 60 give 100 + 30 = 130, but 60 and 100 give 60 + 50 = 110.
uint32_t ZVZoneBase::GetChecksum() const
{
    uint32_t sum = uint32_t(mAddPotentialUnits) + mZoneType + uint32_t(mPotentialUnits.size()) + uint32_t(mUnits.size());
    if (mMadeAgainOnLoad != 0) {
        for (const ZVComplexUnit* unit : mPotentialUnits) sum += unit->GetID();
        for (const ZVComplexUnit* unit : mUnits) sum += unit->GetID();
    } else {
        for (size_t i = 0; i < mPotentialUnits.size(); ++i) sum += mPotentialUnits[i]->GetID() / uint32_t(i + 1);
        for (size_t i = 0; i < mUnits.size(); ++i) sum += mUnits[i]->GetID() / uint32_t(i + 1);
        sum += mNextUpdateTime;
    }
    sum += uint32_t(mUnitWasOffMap) + uint32_t(mOffMap) + mLastUpdateTime + mOwningPlayerID;
    if (mShape != nullptr) {
        const ZVFloatRectangle& o = mShape->GetOuterRectangle();
        const float outer = o.top + o.left + o.right + o.bottom;
        sum += uint32_t(ZVRoundToTile(std::fabs(outer)));
        const ZVTileRectangle& t = mShape->GetTileRectangle();
        sum += mShape->GetShapeKind() + uint32_t(t.top) + uint32_t(t.left) + uint32_t(t.right) + uint32_t(t.bottom);
    }
    return sum;
}

// The id follows from the carrier's id and the type alone, so a zone made again on load gets the
// one it had. Beneath the bits of kMadeAgainZoneIDs, unit 5 gives 10 for its radar zone and 11 for
// the other type.
uint32_t ZVZoneBase::MadeAgainZoneID(uint32_t unitID, uint32_t type)
{
    // A unit's id is its player's index and a 24-bit count: it fits beside
    // the type's bit.
    return kMadeAgainZoneIDs | (unitID & 0x3FFFFFFFu) << 1 | (type == kzvZoneRadarUnits ? 0u : 1u);
}

// Counts the members but reads neither their ids nor the shape, so it costs the same for any
// number of units and doesn't notice one unit swapped for another.
uint32_t ZVZoneBase::GetQuickChecksum() const
{
    return mLastUpdateTime + mOwningPlayerID + mNextUpdateTime + mZoneType + uint32_t(mPotentialUnits.size()) +
           uint32_t(mUnits.size());
}

void ZVZoneBase::OutOfSynchDump(std::FILE* out) const
{
    if (out == nullptr) return;
    auto flag = [](uint8_t v) { return v != 0 ? "true" : "false"; };
    std::fprintf(out, "\n");
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:Zone Type: %d\n", int(mZoneType));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:LastUpdateTime: %d\n", int(mLastUpdateTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:NextUpdateTime: %d\n", int(mNextUpdateTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:OwningPlayer ID: %d\n", int(mOwningPlayerID));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:IsUpdateable: %s\n", flag(mIsUpdateable));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:AddPotentialUnits: %s\n", flag(mAddPotentialUnits));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:AutomaticAddRemoveUnit: %s\n", flag(mAutomaticAddRemoveUnit));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:OffMap: %s\n", flag(mOffMap));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:UnitWasOffMap: %s\n", flag(mUnitWasOffMap));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:Unit Count: %d\n", int(mUnits.size()));
    for (size_t i = mUnits.size(); i-- > 0;)
        std::fprintf(out, "OUT OF SYNCH DUMP: Z:Loop(%d) - UnitID:  %08x\n", int(i), unsigned(mUnits[i]->GetID()));
    std::fprintf(out, "OUT OF SYNCH DUMP: Z:Unit Potentials Count: %d\n", int(mPotentialUnits.size()));
    for (size_t i = mPotentialUnits.size(); i-- > 0;)
        std::fprintf(out, "OUT OF SYNCH DUMP: Z:UnitPotentialLoop(%d) - UnitID:  %08x\n", int(i),
                     unsigned(mPotentialUnits[i]->GetID()));
}

// Reading fills only the ids and leaves the unit list alone; RepairMembers turns them into units
// once those exist. Writing stores the ids in list order.
void ZVZoneBase::VisitMembers(ZVArchive& a, const char* name, const std::vector<ZVComplexUnit*>& units,
                              std::vector<uint32_t>& saved)
{
    uint32_t count = uint32_t(a.IsReading() ? 0 : units.size());
    if (!a.Count(name, count, 100000, 4)) return;
    if (a.IsReading()) {
        saved.assign(count, 0);
        for (uint32_t& id : saved) a.U32("UnitID", id);
        return;
    }
    for (ZVComplexUnit* unit : units) {
        uint32_t id = unit->GetID();
        a.U32("UnitID", id);
    }
}

namespace {

// The older saved area: kind 0 (none), 1 (circle) or 3 (square) by centre,
// radius and tile rectangle. Only checked: the zone makes its own shape.
void SkipOlderShape(ZVArchive& a)
{
    uint32_t kind = 0;
    a.U32("ShapeKind", kind);
    if (kind != 0 && kind != 1 && kind != 3) a.Fail();
    float centreX = 0.0f, centreY = 0.0f, radius = 0.0f;
    a.F32("CentreX", centreX);
    a.F32("CentreY", centreY);
    a.F32("Radius", radius);
    // The values aren't used, but they have to be read for the next field to start at its place.
    int32_t tiles[4] = {0, 0, 0, 0};
    for (int32_t& v : tiles) a.I32("Tile", v);
    if (!std::isfinite(centreX) || !std::isfinite(centreY) || !std::isfinite(radius) || radius < 0.0f) a.Fail();
}

} // namespace

// Reads or writes by the archive's direction with the same calls, so their order is the saved
// format. Units are held as ids until RepairPointers; the fields of the derived class follow
// through VisitKind.
long ZVZoneBase::Visit(ZVArchive& a, bool olderForm, uint32_t minor)
{
    const uint32_t createdType = mZoneType;
    a.U32("mZoneID", mZoneID);
    a.U32("mZoneType", mZoneType);
    // A loaded zone is of the class its type names.
    if (a.IsReading() && createdType != 0 && mZoneType != createdType) a.Fail();
    if (olderForm) {
        SkipOlderShape(a);
    } else {
        uint32_t kind = mShape != nullptr ? mShape->GetShapeKind() : 0;
        a.U32("ShapeKind", kind);
        if (a.IsReading()) {
            mShape = ZVCreateShapeOfKind(kind);
            if (mShape == nullptr) a.Fail();
        }
        if (mShape != nullptr && !a.Failed()) mShape->VisitBody(a);
    }
    // Saving a zone whose source hasn't been bound yet writes the id it was loaded with.
    uint32_t source = mSourceUnit != nullptr ? mSourceUnit->GetID() : mSavedSourceID;
    a.U32("SourceUnit", source);
    if (a.IsReading()) mSavedSourceID = source;
    a.U32("mNextUpdateTime", mNextUpdateTime);
    a.U32("mOwningPlayerID", mOwningPlayerID);
    a.U32("mLastUpdateTime", mLastUpdateTime);
    a.Bool("mIsUpdateable", mIsUpdateable);
    a.Bool("mAddPotentialUnits", mAddPotentialUnits);
    a.Bool("mAutomaticAddRemoveUnit", mAutomaticAddRemoveUnit);
    // The member lists, in order, so that a loaded zone sums as it did.
    uint8_t lists = 1;
    a.Bool("SavesMemberLists", lists);
    if (lists != 0) {
        VisitMembers(a, "Units", mUnits, mSavedUnitIDs);
        VisitMembers(a, "PotentialUnits", mPotentialUnits, mSavedPotentialIDs);
    }
    // Lists of the older form held members of the older shapes: the units
    // find their zones again.
    if (olderForm && a.IsReading()) {
        mSavedUnitIDs.clear();
        mSavedPotentialIDs.clear();
    }
    a.Bool("mOffMap", mOffMap);
    a.I32("mCalamityClassID", mCalamityClassID);
    a.I32("mCalamityTableValue", mCalamityTableValue);
    // VisitKind takes no version, so the form being visited is passed to it in these two members
    // and reset afterwards.
    mVisitingOlderForm = olderForm ? 1 : 0;
    mVisitingMinor = minor;
    VisitKind(a);
    mVisitingOlderForm = 0;
    mVisitingMinor = kKindFieldsMinor;
    // The class's own shape, once the kind's fields (a template) are known.
    if (a.IsReading() && olderForm && !a.Failed()) {
        mShape = MakeOwnShape();
        mLoadedFromOlderForm = 1;
    }
    return a.Result();
}

// Binds the source and then the members by id, once the units are loaded. The id 0xFFFFFFFF means
// no source. A source id that finds no unit gives 9 and drops the saved members too, as the zone
// has lost its carrier.
long ZVZoneBase::RepairPointers(UnitLookup lookup, void* context)
{
    if (mSavedSourceID == 0xFFFFFFFFu) {
        RepairMembers(lookup, context);
        return 0;
    }
    ZVComplexUnit* unit = lookup != nullptr ? lookup(mSavedSourceID, context) : nullptr;
    mSavedSourceID = 0xFFFFFFFFu;
    if (unit == nullptr) {
        mSavedUnitIDs.clear();
        mSavedPotentialIDs.clear();
        return 9;
    }
    SetSourceUnit(unit);
    RepairMembers(lookup, context);
    return 0;
}

// Takes references and notes the listings, in the saved order, but neither tells the unit nor runs
// OnUnitEntered; ReattachMembers does the telling. Ids without a unit and units listed already are
// passed over.
void ZVZoneBase::RepairMembers(UnitLookup lookup, void* context)
{
    for (auto [ids, list] : {std::pair{&mSavedUnitIDs, &mUnits}, std::pair{&mSavedPotentialIDs, &mPotentialUnits}}) {
        const bool near = list == &mPotentialUnits;
        for (uint32_t id : *ids) {
            ZVComplexUnit* unit = lookup != nullptr ? lookup(id, context) : nullptr;
            if (unit == nullptr || IsListed(unit, this, near)) continue;
            unit->Reference();
            list->push_back(unit);
            NoteListed(unit, near);
        }
        ids->clear();
    }
}

// The unit's side of a load. OnUnitEntered isn't run, because saved state such as mBuildingCount
// already includes these units; only the icon is shown again.
void ZVZoneBase::ReattachMembers()
{
    for (ZVComplexUnit* unit : mUnits) unit->AddAffectingZone(this);
    for (ZVComplexUnit* unit : mPotentialUnits) unit->AddPotentialZone(this);
    for (ZVComplexUnit* unit : mUnits) ShowIconAgain(*unit);
}

// ---- area-effect zone ----

void ZVZoneAreaEffect::OnUnitEntered(ZVComplexUnit& unit)
{
    ZVZoneBase::OnUnitEntered(unit);
    unit.AddAreaEffectIcon(mTemplate.mID);
}

void ZVZoneAreaEffect::OnUnitLeft(ZVComplexUnit& unit)
{
    ZVZoneBase::OnUnitLeft(unit);
    unit.RemoveAreaEffectIcon(mTemplate.mID);
}

void ZVZoneAreaEffect::ShowIconAgain(ZVComplexUnit& unit) const { unit.AddAreaEffectIcon(mTemplate.mID); }

ZVZoneAreaEffect::ZVZoneAreaEffect(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source,
                                   uint32_t type, uint32_t owningPlayerID)
    : ZVZoneBase(zoneID, type, source, owningPlayerID), mTemplate(areaEffect)
{
    NoteTemplate();
}

std::unique_ptr<ZVZoneShapeBase> ZVZoneAreaEffect::MakeOwnShape() const
{
    // 1 a square, 2 a circle; any other template shape makes no zone.
    if (mTemplate.mShape == 1) return std::make_unique<ZVZoneShapeRectangle>();
    if (mTemplate.mShape == 2) return std::make_unique<ZVZoneShapeFloatCircle>();
    return nullptr;
}

// The old tiles are read before the template changes, for the region table. A new kind of shape is
// made and placed at the source; a template without a usable shape leaves none. Members aren't
// tested again here.
void ZVZoneAreaEffect::SetTemplate(const ZVAreaEffectTemplate& areaEffect)
{
    const ZVTileRectangle old = GetTileRectangle();
    const int32_t oldShape = mTemplate.mShape;
    mTemplate = areaEffect;
    NoteTemplate();
    if (mShape == nullptr || oldShape != areaEffect.mShape) {
        mShape = MakeOwnShape();
        if (mShape != nullptr && mSourceUnit != nullptr && mSourceUnit->GetTileX() != krtsOffMap && !mOffMap) {
            float x, y;
            mSourceUnit->GetModelPosition2D(x, y);
            ZVZoneShapeParameters p;
            ComputeShapeParameters(p, x, y);
            mShape->SetFromParameters(p);
        }
    }
    ShapeMoved(old);
    TemplateChanged();
}

void ZVZoneAreaEffect::ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const
{
    const float r = GetRadius();
    p = ZVZoneShapeParameters::At(x, y, r, r);
}

// The carrier's mAreaEffect widens or narrows the template's radius: 1.5 on a radius of 8 gives
// 12. Zero, a negative value or no stats count as 1.
float ZVZoneAreaEffect::GetRadius() const
{
    float factor = 1.0f;
    if (mSourceUnit != nullptr)
        if (const ZVUnitClassUpgrade* stats = mSourceUnit->GetStats(); stats != nullptr && stats->mAreaEffect > 0.0f)
            factor = stats->mAreaEffect;
    return factor * mTemplate.mRadius;
}

bool ZVZoneAreaEffect::AcceptsUnit(const ZVComplexUnit& unit) const
{
    if (unit.mHitPoints < 1 || !unit.mConstructionComplete) return false;
    // No unit set and relation 4: every unit, whoever owns it.
    if (mTakesAnyOwnersUnits) return true;
    if (mTemplate.mUnitSet >= 0) {
        const ZVUnitClass* c = unit.GetClass();
        if (c == nullptr || !ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(mTemplate.mUnitSet))) return false;
    }
    // Relation 4 takes every unit, whoever owns it.
    if (mTemplate.mRelation == 4) return true;
    // Owners that aren't game players give null here, and the unit is then refused.
    const auto* zoneOwner = mSourceUnit != nullptr ? GamePlayer(mSourceUnit->GetOwner()) : nullptr;
    const auto* unitOwner = GamePlayer(unit.GetOwner());
    if (zoneOwner != nullptr && unitOwner != nullptr) return zoneOwner->MatchesRelation(unitOwner, mTemplate.mRelation);
    return mTemplate.mRelation == 4;
}

uint32_t ZVZoneAreaEffect::GetStrength() const
{
    return mTemplate.mIntegers[0] > 0 ? uint32_t(mTemplate.mIntegers[0]) : 0u;
}

bool ZVZoneAreaEffect::IsUnitValid(const ZVComplexUnit& unit) const { return unit.mHitPoints > 0; }

// Serves reading and writing alike. NoteTemplate follows at the end, as it does at the other
// places here that change mTemplate.
void ZVZoneAreaEffect::VisitKind(ZVArchive& a)
{
    a.I32("mAreaEffectID", mTemplate.mID);
    a.I32("mAreaEffectKind", mTemplate.mKind);
    a.I32("mZoneShape", mTemplate.mShape);
    a.I32("mAffectedUnitSet", mTemplate.mUnitSet);
    a.I32("mAffectedRelation", mTemplate.mRelation);
    for (int32_t& value : mTemplate.mIntegers) a.I32("mInt", value);
    a.F32("mBaseRadius", mTemplate.mRadius);
    for (float& value : mTemplate.mFloats) a.F32("mFloat", value);
    // Not-a-number compares false with everything and would slip through range tests elsewhere, so
    // it fails the load.
    if (a.IsReading() && (std::isnan(mTemplate.mRadius) || std::isnan(mTemplate.mFloats[0]))) a.Fail();
    NoteTemplate();
}

// ---- healing ----

bool ZVZoneHealing::Update(uint32_t nowMs)
{
    const int32_t rate = GetHealingRate();
    for (size_t i = mUnits.size(); i-- > 0;) {
        if (i >= mUnits.size()) continue;
        ZVComplexUnit* unit = mUnits[i];
        if (!IsUnitValid(*unit) || unit->mHitPoints < 1 || !unit->mConstructionComplete) continue;
        const int32_t most = unit->GetMaxHitPoints();
        if (unit->mHitPoints >= most) continue;
        auto* container = dynamic_cast<ZVZoneAreaEffectContainer*>(unit->GetZoneContainer(mZoneType));
        // Only the first zone in the unit's container heals. Since the container is sorted by
        // strength, overlapping healing zones don't add up.
        if (container == nullptr || container->GetZoneCount() == 0 || container->GetZones().front() != this) continue;
        // The time is kept on the unit's container, not the zone, so a unit passing between zones
        // still waits out the interval.
        if (nowMs - container->mLastApplyTime < uint32_t(mTemplate.mIntegers[2])) continue;
        if (unit->mHealingRate > rate) continue;
        // The gain covers the time since this zone's last update: 2000 ms at a rate of 3 give 6
        // points. It is at least 1, so a short step still heals, and at most what 32 bits hold.
        const float h = float(nowMs - mLastUpdateTime) * 0.001f * float(rate);
        const double rounded = std::floor(double(h) + 0.5);
        const int32_t amount = rounded <= 1.0 ? 1 : rounded >= 2147483647.0 ? INT32_MAX : int32_t(rounded);
        // Added in 64 bits, so a very large amount can't overflow before it is held to the unit's
        // maximum.
        unit->SetHitPoints(int32_t(std::min<int64_t>(int64_t(unit->mHitPoints) + amount, most)), true);
        container->mLastApplyTime = nowMs;
        unit->mHealingRate = std::max(unit->mHealingRate, rate);
    }
    mLastUpdateTime = nowMs;
    mNextUpdateTime = nowMs + kStepMs;
    return true;
}

// ---- economy ----

namespace {

// Held to 0..most (no number: 0).
float ClampFactor(float v, float most) { return v >= most ? most : v > 0.0f ? v : 0.0f; }

// floor(v + 0.5) within the 32-bit range.
int32_t RoundSaturated(double v)
{
    // Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Values beyond the
    // range are held to its ends, as the cast alone would be undefined.
    const double r = std::floor(v + 0.5);
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

} // namespace

bool ZVZoneEconomy::ModifyIntegerValue(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit*) const
{
    if (kind != 2) return false;
    const float product = float(value) * ClampFactor(GetMultiplier(), kMostMultiplier);
    result = RoundSaturated(double(product));
    return true;
}

float ZVZoneEconomyFromUnits::GetMultiplier() const
{
    const ZVUnitClass* c = mSourceUnit != nullptr ? mSourceUnit->GetClass() : nullptr;
    return c != nullptr ? ClampFactor(c->mEconomyZoneValue, kMostMultiplier) : 0.0f;
}

// In tenths, so 1.5 ranks as 15 and multipliers closer than a tenth may rank alike.
uint32_t ZVZoneEconomyFromUnits::GetStrength() const { return uint32_t(GetMultiplier() * 10.0f); }

// ---- morale ----

bool ZVZoneMorale::GetUnitEffect(int32_t& effectID) const
{
    if (mTemplate.mID == kSilentAreaEffect) return ZVZoneBase::GetUnitEffect(effectID);
    effectID = 96;
    return true;
}

bool ZVZoneMorale::ModifyIntegerValue(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit) const
{
    if (kind != 1) return false;
    if (unit != nullptr && ExcludesUnit(unit)) return false;
    if (mTemplate.mID == kSilentAreaEffect) return true;
    // Each level takes a tenth off: level 3 turns 20 into 14, level 10 leaves 0. The clamp keeps
    // the result between the value and 0.
    const int32_t level = std::clamp(GetMoraleLevel(), 0, 10);
    const float r = float(level) * 0.1f * float(value);
    result = value - int32_t(std::floor(r + 0.5f));
    return true;
}

ZVZoneMoraleFromBuildings::ZVZoneMoraleFromBuildings(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect,
                                                     ZVComplexUnit* source, uint32_t type, uint32_t owningPlayerID)
    : ZVZoneMorale(zoneID, areaEffect, source, type, owningPlayerID)
{
    // Class id 0 is left when the source has no game player as owner; IsCountedBuilding then
    // counts nothing.
    const auto* owner = source != nullptr ? dynamic_cast<const ZVPlayer*>(source->GetOwner()) : nullptr;
    mBuildingClassID = owner != nullptr ? owner->GetCivSpecificUnitClassID(28) : 0;
    // The current game's rules add their morale-building limit to the
    // template's (none without rules); a loaded zone keeps the one it had.
    ZVGameVariantEntry rules;
    const int32_t variant = gWorld.mGameOptions.mGameVariant;
    const int64_t rulesLimit =
        variant >= 0 && ZVDbGetRulesRecord(size_t(variant), rules) ? rules.mMoraleBuildingLimit : 0;
    // Rules of 2 and a template value of 5 allow 7 levels. The sum is made in 64 bits and held to
    // the 32-bit range.
    mMaxLevel = int32_t(std::clamp<int64_t>(rulesLimit + areaEffect.mIntegers[0], INT32_MIN, INT32_MAX));
}

bool ZVZoneMoraleFromBuildings::IsCountedBuilding(const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    return mBuildingClassID != 0 && c != nullptr && c->mId == mBuildingClassID;
}

bool ZVZoneMoraleFromBuildings::ExcludesUnit(const ZVComplexUnit* unit) const
{
    return unit != nullptr && IsCountedBuilding(*unit);
}

bool ZVZoneMoraleFromBuildings::AcceptsUnit(const ZVComplexUnit& unit) const
{
    if (unit.mHitPoints < 1) return false;
    if (!IsCountedBuilding(unit)) return ZVZoneMorale::AcceptsUnit(unit);
    // A counted building needs only the relation and to be complete.
    if (!unit.mConstructionComplete) return false;
    if (mTemplate.mRelation == 4) return true;
    const auto* zoneOwner = mSourceUnit != nullptr ? GamePlayer(mSourceUnit->GetOwner()) : nullptr;
    const auto* unitOwner = GamePlayer(unit.GetOwner());
    if (zoneOwner != nullptr && unitOwner != nullptr) return unitOwner->MatchesRelation(zoneOwner, mTemplate.mRelation);
    return mTemplate.mRelation == 4;
}

// The level is the count held to 0..mMaxLevel. With a limit of 5, a fifth building raises the
// level, while a sixth only raises the count and returns early without sorting anything.
void ZVZoneMoraleFromBuildings::CountChanged(int32_t count)
{
    mBuildingCount = std::max(count, 0);
    const int32_t level = std::max(std::min(mBuildingCount, mMaxLevel), 0);
    if (level == mLevel) return;
    mLevel = level;
    // The units inside rank their morale zones again.
    for (size_t i = mUnits.size(); i-- > 0;) mUnits[i]->ResortAreaEffectHandlers();
}

// AppendUnit has listed the unit already, so a building that raises the level is among those
// sorted again; on leaving, RemoveUnitAt takes it off the list before the count falls.
void ZVZoneMoraleFromBuildings::OnUnitEntered(ZVComplexUnit& unit)
{
    if (IsCountedBuilding(unit)) CountChanged(mBuildingCount + 1);
    ZVZoneAreaEffect::OnUnitEntered(unit);
}

void ZVZoneMoraleFromBuildings::OnUnitLeft(ZVComplexUnit& unit)
{
    if (IsCountedBuilding(unit)) CountChanged(mBuildingCount - 1);
    ZVZoneAreaEffect::OnUnitLeft(unit);
}

void ZVZoneMoraleFromBuildings::VisitKind(ZVArchive& a)
{
    ZVZoneMorale::VisitKind(a);
    // The older form kept no count: the buildings enter the zone again.
    if (mVisitingOlderForm) return;
    a.I32("mBuildingClassID", mBuildingClassID);
    a.I32("mMaxLevel", mMaxLevel);
    a.I32("mLevel", mLevel);
    a.I32("mBuildingCount", mBuildingCount);
    if (a.IsReading() && (mBuildingCount < 0 || mLevel < 0)) a.Fail();
}

// ---- hiding: stealth and camouflage ----

namespace {

// Whether a zone the unit carries hides it now.
bool HidesCarrier(const ZVZoneBase& zone)
{
    if (const auto* stealth = dynamic_cast<const ZVZStealth*>(&zone)) return stealth->IsStealthed();
    if (const auto* camouflage = dynamic_cast<const ZVZCamouflageUnits*>(&zone)) return camouflage->IsCamouflaged();
    return false;
}

} // namespace

// The carrier is hidden (the flag that sight, targeting, picking and the
// minimap read) while any of its stealth or camouflage zones hides it; the
// zone `self` counts as `selfHides`, whether or not the unit lists it yet.
void ZVSetCarrierHidden(ZVComplexUnit* unit, const ZVZoneBase* self, bool selfHides)
{
    if (unit == nullptr) return;
    bool hidden = selfHides;
    for (const ZVZoneBase* zone : unit->mZonesGeneratedBy)
        if (!hidden && zone != self && zone != nullptr && HidesCarrier(*zone)) hidden = true;
    unit->mStealthed = hidden ? 1 : 0;
}

// ---- stealth ----

ZVZStealth::ZVZStealth(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect, ZVComplexUnit* source, uint32_t type,
                       uint32_t owningPlayerID)
    : ZVZoneAreaEffect(zoneID, areaEffect, source, type, owningPlayerID)
{
    // Without a radius the zone finds nobody: it never comes on the map.
    if (areaEffect.mRadius == 0.0f) mOffMap = 1;
}

// Done here while the source is still held; when the base destructor lets it go, OnSourceReleased
// no longer reaches this class.
ZVZStealth::~ZVZStealth()
{
    if (mIsStealthed) ZVSetCarrierHidden(mSourceUnit, this, false);
}

void ZVZStealth::OnSourceReleased(ZVComplexUnit& old)
{
    if (mIsStealthed) ZVSetCarrierHidden(&old, this, false);
}

uint32_t ZVZStealth::GetStealthDelay()
{
    if (!ZVWorldTable::HasEntry(kDelayConstant)) return 0;
    const int32_t delay = ZVWorldTable::GetInteger(kDelayConstant);
    return delay > 0 ? uint32_t(delay) : 0u;
}

void ZVZStealth::ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const
{
    // The template's radius, whatever the carrier's size.
    p = ZVZoneShapeParameters::At(x, y, mTemplate.mRadius, mTemplate.mRadius);
}

// Takes the units that can reveal the carrier: complete ones of another player, not player 0,
// whose stance to the carrier's owner isn't 0 and whose class is in the template's set.
bool ZVZStealth::AcceptsUnit(const ZVComplexUnit& unit) const
{
    if (unit.mHitPoints <= 0 || !unit.mConstructionComplete || mSourceUnit == nullptr) return false;
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    const RTSPlayer* carrierOwner = mSourceUnit->GetOwner();
    if (owner == nullptr || carrierOwner == nullptr || owner == carrierOwner || owner->GetPlayerNumber() == 0)
        return false;
    if (owner->GetStance(carrierOwner->GetPlayerNumber()) == 0) return false;
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && mTemplate.mUnitSet >= 0 && ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(mTemplate.mUnitSet));
}

void ZVZStealth::SetStealthed(bool stealthed)
{
    mIsStealthed = stealthed ? 1 : 0;
    ZVSetCarrierHidden(mSourceUnit, this, mIsStealthed != 0);
}

// The time changes outside the zone's own Update, so a manager that holds the zone is told at
// once.
void ZVZStealth::SetNextTime(uint32_t t)
{
    mStealthTime = t;
    mNextUpdateTime = t;
    if (ZVZoneManager* manager = ZVGetZoneManager(); manager != nullptr && manager->HoldsZone(this))
        manager->NoteUpdateTime(t);
}

// One accepted unit in range is enough to show the carrier, and no time is set for hiding until
// the last has left. The area effect's entry isn't called, so no status or icon is given.
void ZVZStealth::OnUnitEntered(ZVComplexUnit&)
{
    SetStealthed(false);
    SetNextTime(kNever);
}

void ZVZStealth::OnUnitLeft(ZVComplexUnit&)
{
    // The delay starts only when the last one leaves. At game time 10000 with a delay of 3000,
    // Update hides the carrier at the first step from 13000 on.
    if (!mUnits.empty()) return;
    const ZVZoneManager* manager = ZVGetZoneManager();
    SetNextTime((manager != nullptr ? manager->GetGameTime() : 0u) + GetStealthDelay());
}

bool ZVZStealth::Update(uint32_t nowMs)
{
    if (mIsStealthed || mStealthTime > nowMs) return true;
    SetStealthed(true);
    mNextUpdateTime = kNever;
    return true;
}

// The base's ReplaceUnit clears the old carrier's flag through OnSourceReleased; the new carrier
// then takes over the present state.
void ZVZStealth::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    ZVZoneAreaEffect::ReplaceUnit(oldUnit, newUnit);
    if (mSourceUnit == newUnit) ZVSetCarrierHidden(newUnit, this, mIsStealthed != 0);
}

void ZVZStealth::VisitKind(ZVArchive& a)
{
    ZVZoneAreaEffect::VisitKind(a);
    if (mVisitingOlderForm) return;
    a.U32("mStealthTime", mStealthTime);
    a.Bool("mIsStealthed", mIsStealthed);
}

// The size of the factor without its sign: -2.6 gives 3. Not-a-number gives 0, and values from
// 4.0e9 on give the largest number, ahead of the range where the cast would be undefined.
uint32_t ZVZSpeedFunctor::GetIntegerStrength() const
{
    const float magnitude = std::floor(std::fabs(mFactor) + 0.5f);
    if (!(magnitude >= 0.0f)) return 0;
    return magnitude >= 4.0e9f ? 0xFFFFFFFFu : uint32_t(magnitude);
}

ZVZGenericUnitAttribute::ZVZGenericUnitAttribute(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect,
                                                 ZVComplexUnit* source, uint32_t type, uint32_t owningPlayerID)
    : ZVZoneAreaEffect(zoneID, areaEffect, source, type, owningPlayerID)
{
    // The base constructor can't reach this class's TemplateChanged, so the functor is made here.
    TemplateChanged();
}

void ZVZGenericUnitAttribute::TemplateChanged()
{
    if (mTemplate.mKind == 14)
        mFunctor = std::make_unique<ZVZSpeedFunctor>(mTemplate.mFloats[0]);
    else
        mFunctor.reset();
}

void ZVZGenericUnitAttribute::VisitKind(ZVArchive& a)
{
    ZVZoneAreaEffect::VisitKind(a);
    if (a.IsReading()) TemplateChanged();
}

// The product is cut towards zero, not rounded: 7 times 1.5 gives 10. Values outside the 32-bit
// range are held to its ends.
bool ZVZGenericUnitAttribute::ModifyIntegerValue(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit*) const
{
    if (kind != kzvZoneUnitAttribute) return false;
    const double v = double(value) * double(mTemplate.mFloats[0]);
    result = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? int32_t(-2147483647 - 1) : int32_t(v);
    return true;
}

// ---- unit-based timer ----

ZVZUnitBasedTimer::ZVZUnitBasedTimer(uint32_t zoneID, uint32_t type, ZVComplexUnit* source, uint32_t owningPlayerID,
                                     uint32_t startMs, uint32_t durationMs)
    : ZVZoneBase(zoneID, type, source, owningPlayerID), mEndTime(startMs + durationMs)
{
    mAddPotentialUnits = 0;
    mAutomaticAddRemoveUnit = 0;
    mLastUpdateTime = startMs;
    mNextUpdateTime = mEndTime;
    // It covers nothing: off the map and in no region cell.
    mOffMap = 1;
    mInRegionTable = 0;
}

ZVZUnitBasedTimer::ZVZUnitBasedTimer(uint32_t type) : ZVZoneBase(type)
{
    mAddPotentialUnits = 0;
    mAutomaticAddRemoveUnit = 0;
    mOffMap = 1;
    mInRegionTable = 0;
}

// True while time is left: with an end at 5000, 4999 goes on and 5000 ends.
bool ZVZUnitBasedTimer::Update(uint32_t nowMs)
{
    mLastUpdateTime = nowMs;
    return nowMs < mEndTime;
}

void ZVZUnitBasedTimer::OnExpired(bool remove)
{
    if (remove && mSourceUnit != nullptr) mSourceUnit->EndTimedStatus(mZoneType);
}

void ZVZUnitBasedTimer::VisitKind(ZVArchive& a)
{
    a.U32("mEndTime", mEndTime);
    if (mVisitingOlderForm) return;
    if (mVisitingMinor < kKindFieldsMinor) {
        // Saved before the kind values: the float is 1.0, the rest 0.
        if (a.IsReading()) {
            mSavedFloat = 1.0f;
            mSavedWord = 0;
            mSavedFlag = 0;
        }
        return;
    }
    a.F32("Float", mSavedFloat);
    a.U32("Word", mSavedWord);
    a.Bool("Flag", mSavedFlag);
}

// ---- zones of the civilisation powers ----

namespace {

const ZVPlayer* OwnerOf(const ZVComplexUnit* unit)
{
    return unit != nullptr ? dynamic_cast<const ZVPlayer*>(unit->GetOwner()) : nullptr;
}

// Whether the class is in the set (a set beyond the unit sets holds none).
bool ClassInSet(const ZVComplexUnit& unit, int32_t set)
{
    const ZVUnitClass* c = unit.GetClass();
    // A negative set is turned away before the cast to unsigned would make it huge, and the count
    // is asked before the lookup.
    return c != nullptr && set >= 0 && uint32_t(set) < gUnitSetManager.GetUnitSetCount() &&
           ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(set));
}

ZVCivPowerRecord PowerRecord(int32_t power)
{
    ZVCivPowerRecord record;
    ZVCivPowersManager::GetPower(power, record);
    return record;
}

// Whether the holder treats the other player as an enemy (stance not 0).
bool TreatsAsEnemy(const ZVPlayer* holder, const ZVPlayer* other)
{
    return holder != nullptr && other != nullptr && holder->GetStance(other->GetPlayerNumber()) != 0;
}

} // namespace

// ---- heroes' morale ----

int32_t ZVZoneMoraleFromMilitaryHeroes::GetMoraleLevel() const
{
    // A dead hero gives no morale even while its zone remains. The level is rounded, 2.5 giving 3;
    // a negative value or not-a-number gives 0.
    if (mSourceUnit == nullptr || mSourceUnit->mHitPoints < 1) return 0;
    const ZVUnitClassUpgrade* stats = mSourceUnit->GetStats();
    const float level = std::floor((stats != nullptr ? stats->mHeroMorale : 0.0f) + 0.5f);
    return level >= 2147483647.0f ? INT32_MAX : level > 0.0f ? int32_t(level) : 0;
}

// ---- meteorology ----

bool ZVZoneMeteorology::AcceptsUnit(const ZVComplexUnit& unit) const
{
    // The set comes from the power's record; the template gives only the relation. A unit still
    // under construction isn't refused here.
    if (unit.mHitPoints < 1) return false;
    if (!ClassInSet(unit, PowerRecord(kPower).mSecondUnitSetID)) return false;
    const ZVPlayer* zoneOwner = OwnerOf(mSourceUnit);
    const ZVPlayer* unitOwner = OwnerOf(&unit);
    if (zoneOwner != nullptr && unitOwner != nullptr) return unitOwner->MatchesRelation(zoneOwner, mTemplate.mRelation);
    return mTemplate.mRelation == 4;
}

void ZVZoneMeteorology::OnUnitEntered(ZVComplexUnit& unit)
{
    ZVZoneAreaEffect::OnUnitEntered(unit);
    // Counts the meteorology zones around the unit, so that overlapping ones work as one: the
    // first sets the factor, a second only raises the count to 2, and the factor returns to 1.0
    // when the last is left. The first zone's factor stays while others remain.
    if (unit.mMeteorologyCount <= 0) {
        unit.mMeteorologyCount = 0;
        unit.mWeatherFactor = GetWeatherFactor();
    }
    ++unit.mMeteorologyCount;
}

void ZVZoneMeteorology::OnUnitLeft(ZVComplexUnit& unit)
{
    ZVZoneAreaEffect::OnUnitLeft(unit);
    if (unit.mMeteorologyCount <= 0) return;
    if (unit.mMeteorologyCount-- == 1) unit.mWeatherFactor = 1.0f;
}

// ---- mana regeneration ----

namespace {

bool ShowsAreaEffectIcon(const ZVComplexUnit& unit, int32_t templateId)
{
    for (const ZVUSpellIcon& icon : unit.mSpellIcons)
        if (icon.mCalamityId == 0 && icon.mTemplateId == templateId && icon.mCount > 0) return true;
    return false;
}

} // namespace

bool ZVZoneManaRegeneration::UsesMana(const ZVComplexUnit& unit) const
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    const ZVUnitClass* c = unit.GetClass();
    return stats != nullptr && c != nullptr && stats->mMaxMana >= 1 && stats->mDb860 >= 1 && c->mMaxMana > 0;
}

bool ZVZoneManaRegeneration::AcceptsUnit(const ZVComplexUnit& unit) const
{
    return unit.mHitPoints >= 1 && UsesMana(unit) && ZVZoneAreaEffect::AcceptsUnit(unit);
}

// Validity is as strict as acceptance, so a unit that changes owner or loses its mana can be
// dropped at the next update.
bool ZVZoneManaRegeneration::IsUnitValid(const ZVComplexUnit& unit) const { return AcceptsUnit(unit); }

void ZVZoneManaRegeneration::OnUnitEntered(ZVComplexUnit& unit)
{
    // Its icon shows only on a unit short of mana.
    ZVZoneBase::OnUnitEntered(unit);
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    if (stats == nullptr || stats->mMaxMana <= 0 || unit.mAbilityPoints >= stats->mMaxMana) return;
    // A unit short of mana shows the restoring effect (and takes its status).
    unit.CreateEvent(uint32_t(kStatus), 0, nullptr, false, false);
    if (!ShowsAreaEffectIcon(unit, mTemplate.mID)) unit.AddAreaEffectIcon(mTemplate.mID);
}

// The icon and status may not have been given, or may have gone already, so each is looked for
// before it is removed.
void ZVZoneManaRegeneration::OnUnitLeft(ZVComplexUnit& unit)
{
    ZVZoneBase::OnUnitLeft(unit);
    if (unit.HasEffect(uint32_t(kStatus)) && ZVGetUnitServices().mRemoveUnitStatus != nullptr)
        ZVGetUnitServices().mRemoveUnitStatus(unit, kStatus);
    if (ShowsAreaEffectIcon(unit, mTemplate.mID)) unit.RemoveAreaEffectIcon(mTemplate.mID);
}

bool ZVZoneManaRegeneration::Update(uint32_t nowMs)
{
    const int32_t step = mTemplate.mIntegers[2];
    for (size_t i = mUnits.size(); i-- > 0;) {
        if (i >= mUnits.size()) continue;
        ZVComplexUnit* unit = mUnits[i];
        if (!IsUnitValid(*unit)) {
            RemoveUnit(unit, true, false, true);
            continue;
        }
        // GetStats can't be null here: IsUnitValid has asked UsesMana, which needs it.
        const int32_t most = unit->GetStats()->mMaxMana;
        if (unit->mAbilityPoints >= most) {
            // A full unit loses the status but stays inside, so it can gain mana again once it has
            // spent some.
            if (unit->HasEffect(uint32_t(kStatus)) && ZVGetUnitServices().mRemoveUnitStatus != nullptr)
                ZVGetUnitServices().mRemoveUnitStatus(*unit, kStatus);
            continue;
        }
        auto* container = dynamic_cast<ZVZoneAreaEffectContainer*>(unit->GetZoneContainer(mZoneType));
        // As with healing, only the first zone of the container gives mana, and the container's
        // time keeps the interval across zones.
        if (container == nullptr || container->GetZoneCount() == 0 || container->GetZones().front() != this) continue;
        if (nowMs - container->mLastApplyTime < uint32_t(step)) continue;
        unit->mAbilityPoints = int32_t(std::min<int64_t>(int64_t(unit->mAbilityPoints) + mTemplate.mIntegers[1], most));
        container->mLastApplyTime = nowMs;
        if (!ShowsAreaEffectIcon(*unit, mTemplate.mID)) unit->AddAreaEffectIcon(mTemplate.mID);
    }
    // Near units are tested here too, since one may stop being valid without moving.
    for (size_t i = mPotentialUnits.size(); i-- > 0;) {
        if (i >= mPotentialUnits.size()) continue;
        if (!IsUnitValid(*mPotentialUnits[i])) RemovePotentialUnit(mPotentialUnits[i], true, false, true);
    }
    mLastUpdateTime = nowMs;
    mNextUpdateTime = nowMs + uint32_t(step);
    return true;
}

// ---- cloaking detection ----

ZVZCloakingDetection::ZVZCloakingDetection(uint32_t zoneID, const ZVAreaEffectTemplate& areaEffect,
                                           ZVComplexUnit* source, uint32_t type, uint32_t owningPlayerID)
    : ZVZoneAreaEffect(zoneID, areaEffect, source, type, owningPlayerID)
{
    // It finds its units at its own timed updates only.
    mAddPotentialUnits = 0;
    mAutomaticAddRemoveUnit = 0;
    mInRegionTable = 0;
}

ZVZCloakingDetection::ZVZCloakingDetection(uint32_t type) : ZVZoneAreaEffect(type)
{
    mAddPotentialUnits = 0;
    mAutomaticAddRemoveUnit = 0;
    mInRegionTable = 0;
}

// The marking effect alone gives the unit a status; otherwise the answer is false, and a caller
// must then ignore the number set.
bool ZVZCloakingDetection::GetUnitEffect(int32_t& effectID) const
{
    if (mTemplate.mID == kMarkingAreaEffect) {
        effectID = 26;
        return true;
    }
    effectID = 170;
    return false;
}

void ZVZCloakingDetection::OnUnitEntered(ZVComplexUnit& unit)
{
    ZVZoneAreaEffect::OnUnitEntered(unit);
    if (mTemplate.mID == kMarkingAreaEffect) ZVPlayCalamitySoundAt(kMarkingSound, unit.GetPosition3D());
}

uint32_t ZVZCloakingDetection::GetStrength() const
{
    float value = mTemplate.mRadius;
    // For these four templates the carrier's detection value ranks the zone instead of the radius;
    // 12.9 counts as 12.
    if (mTemplate.mID >= 65 && mTemplate.mID <= 68) {
        const ZVUnitClassUpgrade* stats = mSourceUnit != nullptr ? mSourceUnit->GetStats() : nullptr;
        value = stats != nullptr ? stats->mDetectionValue : 0.0f;
    }
    const float whole = std::floor(value);
    return whole >= 4.0e9f ? 0xFFFFFFFFu : whole > 0.0f ? uint32_t(whole) : 0u;
}

bool ZVZCloakingDetection::OwnerHasInfluenceOver(const ZVTileRectangle& tiles) const
{
    // Without the game's influence table (a world without a map set up)
    // every update looks.
    const ZVInfluenceTable* influence = gInfluenceTable;
    if (influence == nullptr) return true;
    const RTSPlayer* owner = mSourceUnit != nullptr ? mSourceUnit->GetOwner() : nullptr;
    if (owner == nullptr || tiles.right < tiles.left || tiles.top < tiles.bottom) return false;
    // Tiles are turned into the influence table's cells; tiles left of or below the map count as
    // cell 0.
    const auto cell = [](int32_t tile) { return tile < 0 ? 0L : long(tile) / long(ZVInfluenceTable::kCellSize); };
    const U2DRectangle<long> cells(cell(tiles.top), cell(tiles.left), cell(tiles.right), cell(tiles.bottom));
    return influence->SumInfluenceInRect(owner->GetPlayerNumber(), cells) >= 1;
}

// The zone follows its carrier and finds its units only here. Off the map it lets all of them go.
// The answer is whether the carrier lives, so a dead carrier ends the zone.
bool ZVZCloakingDetection::Update(uint32_t nowMs)
{
    const bool alive = mSourceUnit != nullptr && mSourceUnit->mHitPoints > 0;
    if (mSourceUnit == nullptr || mSourceUnit->GetTileX() == krtsOffMap) {
        if (!mUnits.empty()) RemoveAllUnits(true, true);
    } else {
        float x, y;
        mSourceUnit->GetModelPosition2D(x, y);
        PlaceShapeAt(x, y);
        // The factory leaves it to this update to find its units: it looks
        // again while it holds some, or where its owner has influence (no
        // owner's unit near, nothing to look for).
        if (!mUnits.empty() || OwnerHasInfluenceOver(GetTileRectangle())) {
            // RefreshMembers returns at once for a zone without automatic membership, so the flag
            // is raised for this call and put back afterwards.
            const uint8_t automatic = mAutomaticAddRemoveUnit;
            mAutomaticAddRemoveUnit = 1;
            RefreshMembers();
            mAutomaticAddRemoveUnit = automatic;
        }
    }
    mNextUpdateTime = nowMs + uint32_t(std::max(mTemplate.mIntegers[0], 0));
    return alive;
}

// ---- radar ----

ZVZRadarUnits::ZVZRadarUnits(uint32_t zoneID, ZVComplexUnit* source, uint32_t owningPlayerID)
    : ZVZoneBase(zoneID, kzvZoneRadarUnits, source, owningPlayerID)
{
    mShape = std::make_unique<ZVZoneShapeFloatCircle>();
    const ZVZoneManager* manager = ZVGetZoneManager();
    mNextUpdateTime = (manager != nullptr ? manager->GetGameTime() : 0u) + 2000;
    mIsUpdateable = 0;
    mMadeAgainOnLoad = 1;
    ShowOnMiniMap();
}

// Runs before the base destructor gives up the source, which is needed to find the circle to
// remove.
ZVZRadarUnits::~ZVZRadarUnits() { HideFromMiniMap(); }

namespace {

// The minimap showing the carrier's owner (the local player's), or null.
ZVMiniMap* MiniMapOfOwner(const ZVComplexUnit* unit)
{
    if (gMiniMap == nullptr || unit == nullptr || unit->GetOwner() == nullptr) return nullptr;
    return unit->GetOwner() == gMiniMap->GetShownPlayer() ? gMiniMap : nullptr;
}

} // namespace

void ZVZRadarUnits::ShowOnMiniMap() const
{
    ZVMiniMap* miniMap = MiniMapOfOwner(mSourceUnit);
    const float range = GetRadarRange();
    // The minimap is null when there is no source, so testing it first keeps mSourceUnit from
    // being read through null. The negated test also turns away a range that is not a number.
    if (miniMap == nullptr || !(range > 0.0f) || mSourceUnit->GetTileX() == krtsOffMap) return;
    // One circle a carrier: an older one goes first.
    miniMap->RemoveRevealCircle(*mSourceUnit, range);
    miniMap->AddRevealCircle(*mSourceUnit, range);
}

void ZVZRadarUnits::HideFromMiniMap() const
{
    if (ZVMiniMap* miniMap = MiniMapOfOwner(mSourceUnit)) miniMap->RemoveRevealCircle(*mSourceUnit, GetRadarRange());
}

void ZVZRadarUnits::OnMovedWithSource()
{
    if (ZVMiniMap* miniMap = MiniMapOfOwner(mSourceUnit); miniMap != nullptr && mSourceUnit->GetTileX() != krtsOffMap)
        miniMap->MoveRevealCircle(*mSourceUnit, GetRadarRange());
}

void ZVZRadarUnits::OnSourceReleased(ZVComplexUnit& old)
{
    if (ZVMiniMap* miniMap = MiniMapOfOwner(&old)) miniMap->RemoveRevealCircle(old, GetRadarRange());
}

// Whether the zone belonged to the old unit has to be asked before the base changes the source;
// only then is a circle made for the new one.
void ZVZRadarUnits::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    const bool carried = oldUnit != nullptr && mSourceUnit == oldUnit;
    ZVZoneBase::ReplaceUnit(oldUnit, newUnit);
    if (carried && mSourceUnit == newUnit && !IsOffMap()) ShowOnMiniMap();
}

void ZVZRadarUnits::LeaveMap(bool removeUnits, bool notifyUnits)
{
    HideFromMiniMap();
    ZVZoneBase::LeaveMap(removeUnits, notifyUnits);
}

// The base may decline to bring the zone back, but the circle is shown either way.
void ZVZRadarUnits::ReturnToMap()
{
    ShowOnMiniMap();
    ZVZoneBase::ReturnToMap();
}

float ZVZRadarUnits::GetRadarRange() const
{
    const ZVUnitClassUpgrade* stats = mSourceUnit != nullptr ? mSourceUnit->GetStats() : nullptr;
    return stats != nullptr && stats->mRadarRange > 0.0f ? stats->mRadarRange : 0.0f;
}

// Takes living units, not buildings, of other players except player 0, to whom the carrier's owner
// has a stance other than 0; four kinds of unit are left out.
bool ZVZRadarUnits::AcceptsUnit(const ZVComplexUnit& unit) const
{
    const ZVPlayer* owner = OwnerOf(&unit);
    const ZVPlayer* carrierOwner = OwnerOf(mSourceUnit);
    if (owner == nullptr || carrierOwner == nullptr || owner->GetPlayerNumber() == 0 || owner == carrierOwner)
        return false;
    if (carrierOwner->GetStance(owner->GetPlayerNumber()) == 0) return false;
    if (unit.GetTile() == nullptr || unit.mHitPoints <= 0) return false;
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->IsBuilding()) return false;
    return c->mKind != 9 && c->mKind != 11 && c->mKind != 12 && c->mKind != 20;
}

// ---- camouflage ----

ZVZCamouflageUnits::ZVZCamouflageUnits(uint32_t zoneID, ZVComplexUnit* source, uint32_t owningPlayerID,
                                       uint32_t nowMs)
    : ZVZoneBase(zoneID, kzvZoneCamouflageUnits, source, owningPlayerID)
{
    mShape = std::make_unique<ZVZoneShapeFloatCircle>();
    mNextToggleTime = nowMs + uint32_t(std::max(PowerRecord(kPower).mValue1, 0));
    // Starts off the map; the first Update that finds the carrier idle brings it on.
    mOffMap = 1;
}

ZVZCamouflageUnits::~ZVZCamouflageUnits()
{
    if (mIsCamouflaged) ZVSetCarrierHidden(mSourceUnit, this, false);
}

void ZVZCamouflageUnits::SetCamouflaged(bool camouflaged)
{
    mIsCamouflaged = camouflaged ? 1 : 0;
    ZVSetCarrierHidden(mSourceUnit, this, camouflaged);
}

void ZVZCamouflageUnits::OnSourceReleased(ZVComplexUnit& old)
{
    if (mIsCamouflaged) ZVSetCarrierHidden(&old, this, false);
}

void ZVZCamouflageUnits::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    const bool carried = mSourceUnit == oldUnit;
    ZVZoneBase::ReplaceUnit(oldUnit, newUnit);
    if (carried && mSourceUnit == newUnit) ZVSetCarrierHidden(newUnit, this, mIsCamouflaged != 0);
}

bool ZVZCamouflageUnits::IsIdle(const ZVComplexUnit& unit)
{
    const int32_t state = unit.GetStateCode();
    return state == 5000 || state == 2025 || state == 16000;
}

void ZVZCamouflageUnits::ComputeShapeParameters(ZVZoneShapeParameters& p, float x, float y) const
{
    const float radius = PowerRecord(kPower).mFactor1;
    const float r = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
    p = ZVZoneShapeParameters::At(x, y, r, r);
}

bool ZVZCamouflageUnits::AcceptsUnit(const ZVComplexUnit& unit) const
{
    if (unit.mHitPoints < 1 || !unit.mConstructionComplete) return false;
    const ZVPlayer* owner = OwnerOf(&unit);
    const ZVPlayer* carrierOwner = OwnerOf(mSourceUnit);
    if (owner == nullptr || carrierOwner == nullptr || owner == carrierOwner || owner->GetPlayerNumber() == 0)
        return false;
    if (!TreatsAsEnemy(carrierOwner, owner)) return false;
    return ClassInSet(unit, PowerRecord(kPower).mUnitSetID);
}

// Hides the carrier after it has been idle with no accepted unit in range for the whole delay.
// Each update that finds it busy or watched sets the time anew: busy at 10000 with a delay of
// 5000, it can hide from 15000 on. Once hidden, either cause shows it at once and starts the delay
// again.
bool ZVZCamouflageUnits::Update(uint32_t nowMs)
{
    const uint32_t delay = uint32_t(std::max(PowerRecord(kPower).mValue1, 0));
    const bool idle = mSourceUnit != nullptr && IsIdle(*mSourceUnit);
    if (!mIsCamouflaged) {
        if (!idle) {
            // A busy carrier can't hide whoever is near, so the zone is off the map meanwhile; the
            // call does nothing if it already is.
            LeaveMap(true, true);
            mNextToggleTime = nowMs + delay;
        } else {
            ReturnToMap();
            if (!mUnits.empty())
                mNextToggleTime = nowMs + delay;
            else if (nowMs >= mNextToggleTime)
                SetCamouflaged(true);
        }
    } else if (!idle || !mUnits.empty()) {
        SetCamouflaged(false);
        mNextToggleTime = nowMs + delay;
    }
    return true;
}

void ZVZCamouflageUnits::VisitKind(ZVArchive& a)
{
    if (mVisitingOlderForm || mVisitingMinor < kKindFieldsMinor) {
        // Saved before its fields: the delay runs again from the load.
        if (a.IsReading()) {
            const ZVZoneManager* manager = ZVGetZoneManager();
            mNextToggleTime = (manager != nullptr ? manager->GetGameTime() : 0u) +
                              uint32_t(std::max(PowerRecord(kPower).mValue1, 0));
            mIsCamouflaged = 0;
        }
        return;
    }
    a.U32("mNextToggleTime", mNextToggleTime);
    a.Bool("mIsCamouflaged", mIsCamouflaged);
}

// ---- capturable buildings ----

namespace {

int32_t CaptureRadius()
{
    // Rounded to whole tiles, 3.5 giving 4, and held to 0..1024; an infinite value or not-a-number
    // gives 0.
    const float f = std::floor(PowerRecord(ZVZCapturableUnits::kPower).mFactor1 + 0.5f);
    return std::isfinite(f) && f > 0.0f ? int32_t(std::min(f, 1024.0f)) : 0;
}

} // namespace

ZVZCapturableUnits::ZVZCapturableUnits(uint32_t zoneID, ZVComplexUnit* building, uint32_t owningPlayerID)
    : ZVZoneBase(zoneID, kzvZoneCapturableUnits, building, owningPlayerID), mCaptureRadius(CaptureRadius())
{
    mShape = std::make_unique<ZVZoneShapeRectangle>();
    // Never saved: its building makes it again on load, on the same beat.
    mMadeAgainOnLoad = 1;
    const ZVZoneManager* manager = ZVGetZoneManager();
    mNextUpdateTime = NextBeat(manager != nullptr ? manager->GetGameTime() : 0u, true);
}

uint32_t ZVZCapturableUnits::NextBeat(uint32_t nowMs, bool fromNow)
{
    // Its updates fall on whole beats of the game's time, not on a count
    // from its making, so that one made again on load is due when the
    // unbroken game's is.
    const uint64_t beat = kUpdateBeatMs;
    // With a beat of 1000, fromNow gives 3000 for 3000 and 4000 for 3001; without it the next beat
    // is strictly later, 4000 for 3000, so an update doesn't fall due again at its own time. 64
    // bits keep the sum from wrapping.
    const uint64_t next = fromNow ? (uint64_t(nowMs) + beat - 1) / beat * beat : (uint64_t(nowMs) / beat + 1) * beat;
    return uint32_t(std::min<uint64_t>(next, 0xFFFFFFFFu));
}

ZVZCapturableUnits::ZVZCapturableUnits(uint32_t type) : ZVZoneBase(type), mCaptureRadius(CaptureRadius()) {}

// Takes units that could capture the building: another player's, treated as an enemy by the
// building's owner, whose player has the power's ability flag, and of a class in the power's
// second set.
bool ZVZCapturableUnits::AcceptsUnit(const ZVComplexUnit& unit) const
{
    if (&unit == mSourceUnit || unit.mHitPoints < 1) return false;
    const ZVPlayer* owner = OwnerOf(&unit);
    const ZVPlayer* buildingOwner = OwnerOf(mSourceUnit);
    if (owner == nullptr || buildingOwner == nullptr || owner == buildingOwner) return false;
    if (!TreatsAsEnemy(buildingOwner, owner)) return false;
    if (!owner->mAbilityFlags.Test(uint32_t(kPower - ZVCivPowersManager::kFirstPower))) return false;
    return ClassInSet(unit, PowerRecord(kPower).mSecondUnitSetID);
}

// Whether a living, complete unit of the owner, or of a player the owner doesn't treat as an
// enemy, stands near and has a class from the same set the capturers come from.
bool ZVZCapturableUnits::IsDefended() const
{
    if (mSourceUnit == nullptr || mSourceUnit->GetTileX() == krtsOffMap) return false;
    const ZVPlayer* buildingOwner = OwnerOf(mSourceUnit);
    const int32_t set = PowerRecord(kPower).mSecondUnitSetID;
    const int32_t cx = mSourceUnit->GetTileX(), cy = mSourceUnit->GetTileY();
    const ZVTileRectangle square(cy + mCaptureRadius, cx - mCaptureRadius, cx + mCaptureRadius, cy - mCaptureRadius);
    for (const ZVComplexUnit* unit : GridUnitsIn(square)) {
        if (unit == mSourceUnit || unit->mHitPoints < 1 || !unit->mConstructionComplete) continue;
        // Within the square by its footprint.
        const int32_t side = ZVUnitGrid::FootprintOf(*unit);
        const int32_t x = unit->GetTileX(), y = unit->GetTileY();
        // With a square from 46 to 54, a unit at 44 with a side of 3 covers 44 to 46 and counts;
        // with a side of 2 it ends at 45 and doesn't.
        if (x + side - 1 < square.left || x > square.right || y + side - 1 < square.bottom || y > square.top) continue;
        const ZVPlayer* owner = OwnerOf(unit);
        if (owner == nullptr || (owner != buildingOwner && TreatsAsEnemy(buildingOwner, owner))) continue;
        if (ClassInSet(*unit, set)) return true;
    }
    return false;
}

// False asks for the zone's end, and OnExpired is where the building changes hands. That needs a
// capturing unit inside, no defender and half the hit points or less; without a maximum the share
// is taken as 1 and the building is kept.
bool ZVZCapturableUnits::Update(uint32_t nowMs)
{
    bool keep = true;
    if (!mUnits.empty() && mSourceUnit != nullptr) {
        const int32_t most = mSourceUnit->GetMaxHitPoints();
        const double share = most > 0 ? double(mSourceUnit->mHitPoints) / double(most) : 1.0;
        if (share <= 0.5 && !IsDefended()) keep = false;
    }
    mNextUpdateTime = NextBeat(nowMs, false);
    return keep;
}

void ZVZCapturableUnits::OnExpired(bool remove)
{
    if (!remove || mUnits.empty() || mSourceUnit == nullptr) return;
    // The capturer is the unit of the lowest id inside: a zone made again on
    // load lists its units in another order than the unbroken game's.
    const ZVComplexUnit* first = *std::min_element(mUnits.begin(), mUnits.end(),
                                                   [](const ZVComplexUnit* a, const ZVComplexUnit* b) {
                                                       return a->GetID() < b->GetID();
                                                   });
    const ZVPlayer* captor = OwnerOf(first);
    if (captor == nullptr) return;
    ZVComplexUnit* building = mSourceUnit;
    // Held across the conversion, which may end this zone and with it the zone's own reference.
    building->Reference();
    building->mFlags.Set(5);
    // The new owner's building takes its class's zones (its own capturable
    // zone) with the conversion.
    ZVUUConvertUnit(building, captor->GetPlayerNumber(), true, 1, 0);
    building->ReleaseReference();
}

// ---- containers ----

ZVZoneContainer::ZVZoneContainer(uint32_t type, uint16_t kind, ZVComplexUnit* unit)
    : mUnit(unit), mZoneType(type), mContainerKind(kind)
{
    if (mUnit != nullptr) mUnit->Reference();
}

ZVZoneContainer::~ZVZoneContainer()
{
    Clear();
    if (mUnit != nullptr) mUnit->ReleaseReference();
}

// Gives 0 when added, 2 for null or a zone already held. The container keeps one reference to each
// zone.
long ZVZoneContainer::AddZone(ZVZoneBase* zone)
{
    if (zone == nullptr || std::find(mZones.begin(), mZones.end(), zone) != mZones.end()) return 2;
    zone->Reference();
    mZones.push_back(zone);
    return 0;
}

void ZVZoneContainer::Clear()
{
    for (size_t i = mZones.size(); i-- > 0;) mZones[i]->Dereference();
    mZones.clear();
}

// Gives 3 when the zone isn't held. The reference is dropped last, as that may end the zone.
long ZVZoneContainer::RemoveZone(ZVZoneBase* zone, bool unordered)
{
    auto it = std::find(mZones.begin(), mZones.end(), zone);
    if (it == mZones.end()) return 3;
    if (unordered) {
        *it = mZones.back();
        mZones.pop_back();
    } else {
        mZones.erase(it);
    }
    zone->Dereference();
    return 0;
}

bool ZVZoneContainer::Apply(int32_t, int32_t, int32_t&, ZVComplexUnit*, bool) { return false; }

// Sorted after each adding, so that the front is the zone that acts.
long ZVZoneAreaEffectContainer::AddZone(ZVZoneBase* zone)
{
    const long result = ZVZoneContainer::AddZone(zone);
    if (result == 0) SortZones();
    return result;
}

// Ignores the wish for an unordered removal: moving the last zone into the gap would break the
// order of strength that GetActiveZone relies on.
long ZVZoneAreaEffectContainer::RemoveZone(ZVZoneBase* zone, bool) { return ZVZoneContainer::RemoveZone(zone, false); }

ZVZoneAreaEffect* ZVZoneAreaEffectContainer::GetActiveZone() const
{
    return mZones.empty() ? nullptr : static_cast<ZVZoneAreaEffect*>(mZones.front());
}

namespace {

// Sorts the zones by a key, greatest first, keeping the order of equal keys
// (so on every machine): the keys only read, and a stable order follows from
// the keys alone.
template <class Key>
void SortByKeyDescending(std::vector<ZVZoneBase*>& zones, Key key)
{
    if (zones.size() < 2) return;
    // A list in order already stays as it is (the common case: a zone
    // joins others as strong as it or stronger).
    bool sorted = true;
    // Equal keys count as in order: 5, 3, 3 is left alone, while 3, 5 goes on to the sort.
    uint32_t previous = key(zones[0]);
    for (size_t i = 1; i < zones.size() && sorted; ++i) {
        const uint32_t k = key(zones[i]);
        sorted = k <= previous;
        previous = k;
    }
    if (sorted) return;
    ZVZoneScratch<std::pair<uint32_t, ZVZoneBase*>> scratch;
    std::vector<std::pair<uint32_t, ZVZoneBase*>>& keyed = *scratch;
    // Each key is worked out once and kept beside its zone, so the sort doesn't call key at every
    // comparison.
    for (ZVZoneBase* zone : zones) keyed.emplace_back(key(zone), zone);
    ZVStableSortShort(keyed, [](const std::pair<uint32_t, ZVZoneBase*>& a, const std::pair<uint32_t, ZVZoneBase*>& b) {
        return a.first > b.first;
    });
    for (size_t i = 0; i < zones.size(); ++i) zones[i] = keyed[i].second;
}

} // namespace

void ZVZoneAreaEffectContainer::SortZones()
{
    SortByKeyDescending(mZones,
                        [](const ZVZoneBase* zone) { return static_cast<const ZVZoneAreaEffect*>(zone)->GetStrength(); });
}

uint32_t ZVZoneAreaEffectContainer::GetActiveStrength() const
{
    const ZVZoneAreaEffect* zone = GetActiveZone();
    return zone != nullptr ? zone->GetStrength() : 0;
}

float ZVZoneAreaEffectContainer::GetActiveFloatValue() const
{
    const ZVZoneAreaEffect* zone = GetActiveZone();
    return zone != nullptr ? zone->GetFloatValue() : 0.0f;
}

// Gives 1.0 when there is no zone, so that a caller may multiply without asking.
float ZVZoneAreaEffectContainer::GetCombinedFactor() const
{
    return GetActiveZone() != nullptr ? GetActiveFloatValue() : 1.0f;
}

// Reads each strength now instead of relying on the order, which may date from before a strength
// changed. The earlier zone wins a tie.
ZVZoneAreaEffect* ZVZoneAreaEffectContainer::GetStrongestZone() const
{
    ZVZoneAreaEffect* best = nullptr;
    for (ZVZoneBase* zone : mZones) {
        auto* z = static_cast<ZVZoneAreaEffect*>(zone);
        if (best == nullptr || z->GetStrength() > best->GetStrength()) best = z;
    }
    return best;
}

bool ZVZoneAreaEffectContainer::HasModifier(int32_t kind) const
{
    return !mZones.empty() && static_cast<const ZVZoneAreaEffect*>(mZones.front())->HasModifier(kind);
}

bool ZVZoneAreaEffectContainer::Apply(int32_t kind, int32_t value, int32_t& result, ZVComplexUnit* unit,
                                      bool onlyActive)
{
    if (unit == nullptr) unit = mUnit;
    if (onlyActive) {
        const ZVZoneAreaEffect* zone = GetActiveZone();
        return zone != nullptr && zone->ModifyIntegerValue(kind, value, result, unit);
    }
    bool any = false;
    // Each zone gets the same starting value, so results don't build on one another: result holds
    // what the last answering zone wrote.
    for (ZVZoneBase* zone : mZones)
        if (static_cast<const ZVZoneAreaEffect*>(zone)->ModifyIntegerValue(kind, value, result, unit)) any = true;
    return any;
}

namespace {

// A zone that excludes the unit ranks as 0, below a zone with any strength, so a counted building
// isn't ruled by the morale zones it feeds.
uint32_t MoraleKey(const ZVZoneBase* zone, const ZVComplexUnit* unit)
{
    const auto* morale = dynamic_cast<const ZVZoneMorale*>(zone);
    const auto* z = static_cast<const ZVZoneAreaEffect*>(zone);
    return morale != nullptr && morale->ExcludesUnit(unit) ? 0 : z->GetStrength();
}

} // namespace

// Compares the keys now rather than relying on the order. The front zone is the answer when none
// is stronger, even if it excludes the unit; GetActiveStrength asks about that case and gives 0.
ZVZoneAreaEffect* ZVZoneMoraleAreaEffectContainer::GetActiveZone() const
{
    if (mZones.empty()) return nullptr;
    ZVZoneBase* best = mZones.front();
    uint32_t strength = MoraleKey(best, mUnit);
    for (size_t i = 1; i < mZones.size(); ++i) {
        const uint32_t s = MoraleKey(mZones[i], mUnit);
        const auto* morale = dynamic_cast<const ZVZoneMorale*>(mZones[i]);
        if ((morale == nullptr || !morale->ExcludesUnit(mUnit)) && s > strength) {
            best = mZones[i];
            strength = s;
        }
    }
    return static_cast<ZVZoneAreaEffect*>(best);
}

void ZVZoneMoraleAreaEffectContainer::SortZones()
{
    const ZVComplexUnit* unit = mUnit;
    SortByKeyDescending(mZones, [unit](const ZVZoneBase* zone) { return MoraleKey(zone, unit); });
}

uint32_t ZVZoneMoraleAreaEffectContainer::GetActiveStrength() const
{
    const ZVZoneAreaEffect* zone = GetActiveZone();
    if (zone == nullptr) return 0;
    const auto* morale = dynamic_cast<const ZVZoneMorale*>(zone);
    if (morale != nullptr && morale->ExcludesUnit(mUnit)) return 0;
    return zone->GetStrength();
}

uint16_t ZVGetZoneContainerKind(const ZVZoneBase& zone)
{
    if (zone.AsAreaEffect() == nullptr) return 1;
    // Morale is asked before the general case, as a morale zone is an area effect too.
    if (zone.AsMorale() != nullptr) return 3;
    return 2;
}

// The caller owns the new container, which holds a reference to the unit while it lives. An
// unknown kind gives null.
ZVZoneContainer* ZVCreateZoneContainerOfKind(uint16_t kind, uint32_t type, ZVComplexUnit* unit)
{
    switch (kind) {
    case 1: return new ZVZoneContainer(type, 1, unit);
    case 2: return new ZVZoneAreaEffectContainer(type, 2, unit);
    case 3: return new ZVZoneMoraleAreaEffectContainer(type, 3, unit);
    default: return nullptr;
    }
}

ZVZoneContainer* ZVCreateZoneContainer(const ZVZoneBase& zone, ZVComplexUnit* unit)
{
    return ZVCreateZoneContainerOfKind(ZVGetZoneContainerKind(zone), zone.GetZoneType(), unit);
}
