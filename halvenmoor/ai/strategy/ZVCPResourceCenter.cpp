/*
 * Groups resource units that lie close together into centres, and decides where a computer player
 * may build around them and how far it expands. Planning functions at the end collect resource
 * sites, hand each to a centre within drop-off distance or start a new one, and keep the list
 * sorted by distance from the start. The centre point, recomputed from the current units on each
 * request, drives the clustering, the sorting and several of the building searches. A centre holds
 * a reference on its units and its building, so pointers outlive a unit's removal from the world
 * and validity is tested separately. Loading takes two steps: ids are read first, then turned into
 * units by a later repair call.
 */
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Stands for "no building" in the archive, where the building is stored by id.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
// The building placed next to a centre's drop-off.
constexpr uint32_t kDefinePlacedBuilding = 28;
// A class counts as a drop-off building when it has the first flag and lacks the second.
constexpr uint32_t kStorageFlag = 39;
constexpr uint32_t kNotStorageFlag = 55;

uint32_t Now() { return ZVGetComputerPlayerServices().GameTime(); }

// The result is at least 1, so a missing class or a zero size still gives usable spacing and
// rings.
int32_t FootprintOf(const ZVUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr ? std::max(1, c->mTileSize) : 1;
}

// A tile the centre point may take: on the map, not an edge tile, free.
bool IsOpenTile(const ZVTilePoint& t)
{
    // Negative coordinates are refused before the casts, which would turn them into huge unsigned
    // indices.
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || t.x < 0 || t.y < 0 || map->GetGameTileAt((unsigned long)t.x, (unsigned long)t.y) == nullptr)
        return false;
    if (map->GetTerrainMesh()->GetIsEdgeTile(t.x, t.y)) return false;
    ZVUnitList on;
    return ZVUUCollectUnitsOnTile(t.x, t.y, on, true) == 0;
}

} // namespace

// A null first unit gives an empty centre; ZVCPCreateResourceCenters uses that for a town that
// serves no resources.
ZVCPResourceCenter::ZVCPResourceCenter(ZVComputerPlayer& owner, ZVUnit* first) : mComputerPlayer(&owner)
{
    if (first != nullptr) AddUnit(*first);
}

ZVCPResourceCenter::~ZVCPResourceCenter() { ReleaseAll(); }

// Gives back each reference taken by AddUnit and SetBuilding. Clearing the list and the pointer
// afterwards means a second call releases nothing twice.
void ZVCPResourceCenter::ReleaseAll()
{
    for (ZVUnit* u : mUnits) u->ReleaseReference();
    mUnits.clear();
    if (mBuilding != nullptr) mBuilding->ReleaseReference();
    mBuilding = nullptr;
}

// Duplicates are not checked for here, so callers that may meet the same unit again ask
// ContainsUnit first.
void ZVCPResourceCenter::AddUnit(ZVUnit& unit)
{
    // Resources gone from the world are let go of here: nothing counts them.
    const auto gone = std::stable_partition(mUnits.begin(), mUnits.end(), [](const ZVUnit* u) { return u->GetIsValid(); });
    // The partition moves the invalid units to the tail but keeps their pointers intact, so their
    // references can be released before the erase. It also keeps the order of the rest, which
    // GetChecksum depends on.
    for (auto it = gone; it != mUnits.end(); ++it) (*it)->ReleaseReference();
    mUnits.erase(gone, mUnits.end());
    unit.Reference();
    mUnits.push_back(&unit);
}

// Invalid units stay in mUnits until the next AddUnit, so code that reads positions or ids goes
// through this filtered copy. The copy holds no references of its own.
std::vector<ZVUnit*> ZVCPResourceCenter::GetUnits() const
{
    std::vector<ZVUnit*> units;
    units.reserve(mUnits.size());
    for (ZVUnit* u : mUnits)
        if (u->GetIsValid()) units.push_back(u);
    return units;
}

// Compares pointers in the unfiltered list, so a unit that has become invalid but is not yet
// dropped still counts as contained.
bool ZVCPResourceCenter::ContainsUnit(const ZVUnit& unit) const
{
    return std::find(mUnits.begin(), mUnits.end(), &unit) != mUnits.end();
}

// Takes the first match in the order of adding and skips exhausted units, so null means nothing of
// that type is left to gather here.
ZVUnit* ZVCPResourceCenter::GetResourceOfType(int32_t type) const
{
    for (ZVUnit* u : GetUnits())
        if (u->mResourceType == type && u->mResourceAmount > 0) return u;
    return nullptr;
}

// The comparison is strict, so a hold is over at the very moment the time equals mHoldUntilTime.
// Setting it to the current time therefore ends it at once.
bool ZVCPResourceCenter::IsOnHold() const { return Now() < mHoldUntilTime; }

void ZVCPResourceCenter::SetHoldTime(bool longHold)
{
    // The sum is made in 64 bits and then capped. In 32 bits, a late game time plus the long hold
    // could wrap to a small number and the hold would end immediately.
    const uint64_t until = uint64_t(Now()) + (longHold ? kzvcpLongHold : 0u);
    mHoldUntilTime = uint32_t(std::min<uint64_t>(until, UINT32_MAX));
}

void ZVCPResourceCenter::SetBuilding(ZVComplexUnit* building)
{
    if (building == mBuilding) return;
    // The new building is referenced before the old one is released, and the early return above
    // spares the same building a pointless release.
    if (building != nullptr) building->Reference();
    if (mBuilding != nullptr) mBuilding->ReleaseReference();
    mBuilding = building;
}

// With two or more units the search covers a square around the middle of their bounding box. With
// one unit it covers the tiles around that unit, and with none the tiles around the building. It
// fails when there is neither unit nor building, or when no candidate tile was collected.
bool ZVCPResourceCenter::GetCenterPoint(ZVCPTile& point) const
{
    ZVTileList candidates;
    const std::vector<ZVUnit*> units = GetUnits();
    if (units.size() >= 2) {
        int32_t left = units[0]->GetTileX(), right = left, bottom = units[0]->GetTileY(), top = bottom;
        for (const ZVUnit* u : units) {
            left = std::min(left, u->GetTileX());
            right = std::max(right, u->GetTileX());
            bottom = std::min(bottom, u->GetTileY());
            top = std::max(top, u->GetTileY());
        }
        // Units spanning x 10 to 17 give a middle of 10 + 7 / 2 = 13. Half their width is 3, so
        // the half size below is raised to 5.
        const int32_t mx = left + (right - left) / 2, my = bottom + (top - bottom) / 2;
        const int32_t h = std::max(5, (right - left) / 2);
        ZVUUCollectTilesInSquare(mx, my, h, true, candidates);
        // Nearest first; the collector's order settles equal distances.
        std::stable_sort(candidates.begin(), candidates.end(), [mx, my](const ZVTilePoint& a, const ZVTilePoint& b) {
            return ZVCPDistanceSquared(a.x, a.y, mx, my) < ZVCPDistanceSquared(b.x, b.y, mx, my);
        });
    } else {
        const ZVUnit* around = !units.empty() ? units[0] : mBuilding;
        if (around == nullptr) return false;
        ZVUUAppendTilesAroundSquareWithCorners(true, around->GetTileX(), around->GetTileY(), FootprintOf(*around),
                                               candidates, false);
    }
    if (candidates.empty()) return false;
    const auto open = std::find_if(candidates.begin(), candidates.end(), IsOpenTile);
    // With no open tile the first candidate is used anyway, so a true result does not promise that
    // the point is free.
    const ZVTilePoint& t = open != candidates.end() ? *open : candidates.front();
    point = {t.x, t.y};
    return true;
}

// Works on squared distances and excludes the limit itself: with a maximum of 10, a unit 6 by 8
// tiles away gives 100, which is not below 100. Adding units can move the centre point, so the
// answer for one unit can depend on which were added before it.
bool ZVCPResourceCenter::IsWithinDropoffDistance(const ZVUnit& unit) const
{
    ZVCPTile p;
    if (!GetCenterPoint(p)) return false;
    const int64_t r = mComputerPlayer->GetParameters().mResourceToDropoffMaximumDistance;
    return ZVCPDistanceSquared(p.x, p.y, unit.GetTileX(), unit.GetTileY()) < r * r;
}

// Lets a new building become the drop-off, and counts placed buildings near the current one. Units
// of other players and units without a class are ignored.
void ZVCPResourceCenter::OnUnitCreated(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || unit.GetOwner() != mComputerPlayer) return;
    if (c->mClassFlags.Test(kStorageFlag) && !c->mClassFlags.Test(kNotStorageFlag)) {
        if (mBuilding != nullptr) {
            ZVCPTile p;
            // The newcomer must be strictly nearer to the centre point; on a tie the present
            // building stays.
            if (GetCenterPoint(p) && ZVCPDistanceSquared(unit.GetTileX(), unit.GetTileY(), p.x, p.y) <
                                         ZVCPDistanceSquared(mBuilding->GetTileX(), mBuilding->GetTileY(), p.x, p.y))
                SetBuilding(&unit);
        } else {
            const double r = mComputerPlayer->GetParameters().mResourceToDropoffMaximumDistance;
            // With no building yet, being near one single resource is enough, whatever the
            // distance to the centre point. A centre without units adopts nothing here.
            for (const ZVUnit* u : GetUnits())
                if (double(ZVCPDistanceSquared(u->GetTileX(), u->GetTileY(), unit.GetTileX(), unit.GetTileY())) <
                    r * r) {
                    SetBuilding(&unit);
                    break;
                }
        }
        // Any new drop-off building of this player lifts the hold, even when this centre did not
        // take it.
        mHoldUntilTime = Now();
    }
    // Only an active centre with a building counts, and the newcomer must be less than 10 tiles
    // from that building, since 100 is the square of 10.
    if (c->mId == mComputerPlayer->GetCivSpecificUnitClassID(kDefinePlacedBuilding) && mActive != 0 &&
        mBuilding != nullptr &&
        ZVCPDistanceSquared(mBuilding->GetTileX(), mBuilding->GetTileY(), unit.GetTileX(), unit.GetTileY()) < 100)
        ++mPlacedBuildingCount;
}

void ZVCPResourceCenter::OnUnitRemoved(ZVComplexUnit& unit)
{
    if (&unit == mBuilding) SetBuilding(nullptr);
    const ZVUnitClass* c = unit.GetClass();
    // The count is unsigned, so taking one from zero would wrap to a huge number, and
    // FindBuildLocation would then see its cap as reached.
    if (c != nullptr && c->mId == mComputerPlayer->GetCivSpecificUnitClassID(kDefinePlacedBuilding) &&
        mPlacedBuildingCount > 0)
        --mPlacedBuildingCount;
}

// ---------------------------------------------------------------------------
// Building sites

namespace {

// These two are class ids compared directly with the requested class, while the kDefine values
// below are first translated by GetCivSpecificUnitClassID.
constexpr int32_t kGuardA = 1855, kGuardB = 765;
constexpr uint32_t kDefineTower = 16, kDefineTowerB = 40, kDefineMiningCamp = 38, kDefineSettlementSite = 5,
                   kDefineTownSite = 4;
constexpr uint32_t kRingDefines[] = {6, 8, 7, 31, 30, 32, 10, 9};

// Same lower limit as FootprintOf, but taken from a class id, because the building to be placed
// does not exist yet.
int32_t SizeOf(uint32_t classId)
{
    const ZVUnitClass* c = ZVGetUnitClass(int32_t(classId));
    return c != nullptr ? std::max(1, c->mTileSize) : 1;
}

uint16_t GroupAt(int32_t x, int32_t y) { return gAIContinentManager.GetPathAreaGroupAt(x, y, 2); }

// The middle of a footprint, rounded half up.
ZVCPTile FootprintMiddle(int32_t x, int32_t y, int32_t size)
{
    // Size 3 at tile 10 gives 11.5 and becomes 12; size 2 at tile 10 gives exactly 11.
    const auto half = [size](int32_t v) {
        return int32_t(std::floor(std::fabs(float(v) + float(size) * 0.5f) + 0.5f));
    };
    return {half(x), half(y)};
}

} // namespace

// The class decides which search runs, and the first matching branch settles the result. `out` is
// written only together with a true result, so a failed search leaves the caller's value alone.
bool ZVCPResourceCenter::FindBuildLocation(uint32_t c, ZVCPTile& out)
{
    const std::vector<ZVUnit*> units = GetUnits();
    ZVComputerPlayer& player = *mComputerPlayer;
    const ZVCPResourceManagerPeers& peers = player.GetCivilizationManager().GetResourceManager().GetPeers();
    // Every tile is judged by this callback except the mining camp's, and without it the whole
    // search gives up. The crowding callbacks further down are optional: a missing one counts as
    // not crowded.
    if (!peers.mIsGoodBuildSite) return false;
    const int32_t s = SizeOf(c);
    // A negative id is raised to 0 before the cast, which would otherwise make it a very large
    // class id.
    const auto define = [&player](uint32_t d) { return uint32_t(std::max(0, player.GetCivSpecificUnitClassID(d))); };
    const auto good = [&](uint16_t g, ZVCPTile t, bool margin, ZVCPTile reference) {
        return peers.mIsGoodBuildSite(g, c, t, s, margin, true, reference);
    };
    const int32_t d = player.GetParameters().mResourceToDropoffMaximumDistance;
    ZVCPTile middle;
    if (mBuilding != nullptr) {
        const int32_t sb = FootprintOf(*mBuilding);
        // A building at tile 20 with size 5 has its middle at 22. Without a building `middle` is
        // not set here, so only branches that require mBuilding may use it.
        middle = {mBuilding->GetTileX() + sb / 2, mBuilding->GetTileY() + sb / 2};
    }
    const bool guard = c == uint32_t(kGuardA) || c == uint32_t(kGuardB);
    // Guard buildings at the mines.
    if ((guard || c == define(kDefineTower) || c == define(kDefineTowerB)) && mBuilding != nullptr) {
        const ZVUnitClass* cls = ZVGetUnitClass(int32_t(c));
        const float r = cls == nullptr ? 0.0f : guard ? cls->mLineOfSight : cls->mRange;
        const float f = player.GetParameters().mTowerBuildingModifier;
        // The guard test is given the plain radius r, the tower test the squared spacing q. A
        // range of 8 with a modifier of 1.5 gives 12 * 12 = 144.
        const float q = guard ? r * r : (f * r) * (f * r);
        const uint16_t g = GroupAt(mBuilding->GetTileX(), mBuilding->GetTileY());
        const ZVCPTile reference{mBuilding->GetTileX(), mBuilding->GetTileY()};
        for (const ZVUnit* u : units) {
            // Only stone and gold are guarded; the planning code below names these two types
            // kStone and kGold.
            if (u->mResourceType != 5 && u->mResourceType != 4) continue;
            // Rings grow from 2 and stop short of the rounded radius: a radius of 8 tries rings 2
            // to 7. A missing class has radius 0 and tries none.
            for (int32_t k = 2; float(k) < std::floor(r + 0.5f); ++k) {
                ZVTileList ring;
                ZVUUCollectTileRing(u->GetTileX(), u->GetTileY(), k, ring);
                std::stable_sort(ring.begin(), ring.end(), [&middle](const ZVTilePoint& a, const ZVTilePoint& b) {
                    return ZVCPDistanceSquared(a.x, a.y, middle.x, middle.y) < ZVCPDistanceSquared(b.x, b.y, middle.x, middle.y);
                });
                // The ring is sorted by distance to the drop-off, and its three nearest tiles are
                // passed over whenever it has more than three.
                for (size_t i = ring.size() > 3 ? 3 : 0; i < ring.size(); ++i) {
                    const ZVCPTile t{ring[i].x, ring[i].y};
                    if (!good(g, t, true, reference)) continue;
                    const bool crowded = guard ? (peers.mIsNearOwnUnitOfClass && peers.mIsNearOwnUnitOfClass(c, t, r))
                                               : (peers.mIsNearOwnTower && peers.mIsNearOwnTower(t, q));
                    if (crowded) continue;
                    out = t;
                    return true;
                }
            }
        }
        return false;
    }
    // Storage beside the drop-off building.
    const uint32_t cap = player.IsDeathMatchGame() ? 8 : 4;
    if (c == define(kDefinePlacedBuilding) && mBuilding != nullptr && mPlacedBuildingCount < cap) {
        // The first resource supplies the path group for the site check; a centre without
        // resources falls back on its building.
        const ZVUnit& anchor = units.empty() ? static_cast<const ZVUnit&>(*mBuilding) : *units.front();
        const uint16_t g = GroupAt(anchor.GetTileX(), anchor.GetTileY());
        const ZVCPTile reference{anchor.GetTileX(), anchor.GetTileY()};
        std::vector<ZVComplexUnit*> placed;
        // Counts living, finished buildings in a window of 20 by 20 tiles around the drop-off's
        // middle.
        if (const ZVCPUnitList* list = player.GetUnitManager().GetUnits(c))
            for (ZVComplexUnit* u : *list)
                if (u->mHitPoints >= 1 && u->mConstructionComplete != 0 && u->GetTileX() >= middle.x - 10 &&
                    u->GetTileX() <= middle.x + 9 && u->GetTileY() >= middle.y - 10 && u->GetTileY() <= middle.y + 9)
                    placed.push_back(u);
        // The scan skips unfinished buildings, so the larger number is kept; lowering the count
        // could lose one that OnUnitCreated has already counted.
        mPlacedBuildingCount = std::max(mPlacedBuildingCount, uint32_t(placed.size()));
        if (placed.size() >= cap) return false;
        std::vector<ZVCPTile> candidates;
        // Offers the four spots edge to edge with each standing building. With size 3, one at (20,
        // 20) offers (17, 20), (23, 20), (20, 17) and (20, 23), as long as they lie in the 10 by
        // 10 window around the middle.
        for (const ZVComplexUnit* b : placed)
            for (const ZVCPTile t : {ZVCPTile{b->GetTileX() - s, b->GetTileY()}, ZVCPTile{b->GetTileX() + s, b->GetTileY()},
                                     ZVCPTile{b->GetTileX(), b->GetTileY() - s}, ZVCPTile{b->GetTileX(), b->GetTileY() + s}})
                if (t.x >= middle.x - 5 && t.x <= middle.x + 4 && t.y >= middle.y - 5 && t.y <= middle.y + 4)
                    candidates.push_back(t);
        // Indices are shuffled instead of tiles, so the first good spot tried differs from call to
        // call and the row of buildings does not always grow to the same side.
        std::vector<int32_t> order(candidates.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
        const ZVCPServices& services = ZVGetComputerPlayerServices();
        ZVShuffle(order, [&services](int32_t low, int32_t high) { return services.RandomBetween(low, high); });
        // Keeps room around each resource: the distance between the middles, cut to whole tiles,
        // must reach its size plus 2. For a one-tile resource that is 3, so an offset of (2, 2),
        // about 2.83, is refused and (3, 0) passes.
        const auto spaced = [&](const ZVCPTile& t) {
            const ZVCPTile mt = FootprintMiddle(t.x, t.y, s);
            for (const ZVUnit* u : units) {
                const int32_t su = FootprintOf(*u);
                const ZVCPTile mu = FootprintMiddle(u->GetTileX(), u->GetTileY(), su);
                if (int64_t(std::sqrt(double(ZVCPDistanceSquared(mu.x, mu.y, mt.x, mt.y)))) < su + 2) return false;
            }
            return true;
        };
        for (int32_t i : order) {
            const ZVCPTile& t = candidates[size_t(i)];
            if (good(g, t, false, ZVCPTile{-1, -1}) && spaced(t)) {
                out = t;
                return true;
            }
        }
        // Reached when no standing building offers a good neighbour, which includes the very first
        // one. Rings go inward from 3 and stay outside the drop-off: size 1 tries 3 and then 2,
        // size 2 tries 3, and larger ones try none.
        const int32_t sb = FootprintOf(*mBuilding);
        if (sb < 3)
            for (int32_t k = 3; k > sb; --k) {
                ZVTileList ring;
                ZVUUCollectTileRing(middle.x, middle.y, k, ring);
                for (const ZVTilePoint& p : ring) {
                    const ZVCPTile t{p.x, p.y};
                    if (good(g, t, false, reference) && spaced(t)) {
                        out = t;
                        return true;
                    }
                }
            }
        return false;
    }
    // A mining camp on a mine no one works.
    if (c == define(kDefineMiningCamp)) {
        const ZVUnitClass* camp = ZVGetUnitClass(int32_t(c));
        for (const ZVUnit* u : units) {
            ZVUnitList on;
            ZVUUCollectUnitsOnTile(u->GetTileX(), u->GetTileY(), on, true);
            // A building on a resource ends the search instead of moving on to the next unit, so a
            // camp met before a free mine blocks a second one.
            if (std::any_of(on.begin(), on.end(),
                            [](const ZVComplexUnit* o) { return o->GetClass() != nullptr && o->GetClass()->IsBuilding(); }))
                return false;
            // The resource must belong to the camp's miner unit set and have no gatherers. The
            // camp then goes on the resource's own tile, so no site check is made.
            if (camp == nullptr || u->GetClass() == nullptr ||
                !ZVIsUnitInUnitSet(uint32_t(std::max(0, u->GetClass()->mId)), uint32_t(std::max(0, camp->mMinerUnitSet))) ||
                gWorld.GetGathererCount(u) != 0)
                continue;
            out = {u->GetTileX(), u->GetTileY()};
            return true;
        }
        return false;
    }
    // The first good tile of the ring k tiles around r, into `out`.
    auto firstOnRing = [&](uint16_t g, const ZVCPTile& r, int32_t k) {
        ZVTileList ring;
        ZVUUCollectTileRing(r.x, r.y, k, ring);
        for (const ZVTilePoint& p : ring)
            if (good(g, ZVCPTile{p.x, p.y}, true, r)) {
                out = {p.x, p.y};
                return true;
            }
        return false;
    };
    // Camps and town buildings on rings around the centre.
    if (std::any_of(std::begin(kRingDefines), std::end(kRingDefines), [&](uint32_t def) { return c == define(def); })) {
        ZVCPTile r;
        if (mBuilding == nullptr || !GetCenterPoint(r)) return false;
        const uint16_t g = GroupAt(r.x, r.y);
        // Without resources the rings run outward, with resources inward from the far side. For a
        // drop-off distance of 10 that is 5 to 14, or 15 down to 2.
        std::vector<int32_t> radii;
        if (units.empty())
            for (int32_t k = 5; k < d + 5; ++k) radii.push_back(k);
        else
            for (int32_t k = d + 5; k > 1; --k) radii.push_back(k);
        for (int32_t k : radii)
            if (firstOnRing(g, r, k)) return true;
        return false;
    }
    // Settlements and town centres on rings around the centre's middle.
    if (c == define(kDefineSettlementSite) || c == define(kDefineTownSite)) {
        ZVCPTile r{0, 0};
        GetCenterPoint(r);
        const uint16_t g = GroupAt(r.x, r.y);
        // Rings run outward, so the nearest ring with a good tile wins. Unlike the branch above,
        // this one does not require a building.
        for (int32_t k = 2; k < d; ++k)
            if (firstOnRing(g, r, k)) return true;
    }
    return false;
}

// Serves both writing and reading, so the order of the calls is the saved format and must stay the
// same for both. Values pass through locals, and a failed read returns before the centre is
// changed.
void ZVCPResourceCenter::Visit(ZVArchive& a)
{
    std::vector<uint32_t> ids;
    if (!a.IsReading())
        for (const ZVUnit* u : GetUnits()) ids.push_back(u->GetID());
    uint32_t n = uint32_t(ids.size());
    // The count must pass with its limit before it sizes the list; otherwise nothing more is
    // visited.
    if (!a.Count("ZVCPResourceCenter.mUnits-Size", n, kzvcpMaxCenterUnits, 4)) return;
    ids.resize(n);
    for (uint32_t& id : ids) a.U32("ZVCPResourceCenter.mUnits", id);
    // A building that is no longer valid is written as none, just as GetUnits leaves out invalid
    // units above.
    uint32_t building = mBuilding != nullptr && mBuilding->GetIsValid() ? mBuilding->GetID() : kNoUnit;
    a.U32("ZVCPResourceCenter.mBuilding", building);
    uint8_t active = mActive;
    a.Bool("ZVCPResourceCenter.mActive", active);
    uint32_t hold = mHoldUntilTime;
    a.U32("ZVCPResourceCenter.mHoldUntilTime", hold);
    uint32_t placed = mPlacedBuildingCount;
    a.U32("ZVCPResourceCenter.mPlacedBuildingCount", placed);
    if (!a.IsReading() || a.Failed()) return;
    // The old references go first. From here only ids are held, and the centre has no units or
    // building until RepairAfterLoad looks them up in the world.
    ReleaseAll();
    mLoadedUnitIds = std::move(ids);
    mLoadedBuildingId = building;
    mActive = active;
    // A hold as read (a game time): one still to run is held to a long hold
    // when repaired, one already over stays as it was.
    mHoldUntilTime = hold;
    mPlacedBuildingCount = placed;
    mLoaded = true;
}

void ZVCPResourceCenter::RepairAfterLoad()
{
    // Set by a successful read and cleared at once, so the repair runs once per load and does
    // nothing on a centre that was never read.
    if (!mLoaded) return;
    mLoaded = false;
    for (uint32_t id : mLoadedUnitIds) {
        // Ids that no longer lead to a suitable unit are dropped, as are repeats. The top byte
        // must be 0: 0x00000123 passes, 0x01000123 does not.
        auto* unit = dynamic_cast<ZVUnit*>(gWorld.GetUnit(id));
        // A centre's units are nature's resources.
        if (unit == nullptr || id >> 24 != 0 || ContainsUnit(*unit)) continue;
        AddUnit(*unit);
    }
    mLoadedUnitIds.clear();
    if (mLoadedBuildingId != kNoUnit) {
        auto* building = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(mLoadedBuildingId));
        // A building of another player is refused, leaving the centre without one.
        if (building != nullptr && building->GetOwner() == mComputerPlayer) SetBuilding(building);
    }
    mLoadedBuildingId = kNoUnit;
    const uint32_t now = Now();
    // The signed difference tells future from past. At time 1000 a hold until 500 gives -500 and
    // stays, while one further ahead than the long hold is cut back to it.
    if (int32_t(mHoldUntilTime - now) > int32_t(kzvcpLongHold)) mHoldUntilTime = now + kzvcpLongHold;
}

uint32_t ZVCPResourceCenter::GetChecksum() const
{
    uint32_t sum = 0;
    const std::vector<ZVUnit*> units = GetUnits();
    // Each id is weighted by its position, so the same units in another order give another sum:
    // ids 7 and 9 add 9, ids 9 and 7 add 7. The addition may wrap, which is well defined for
    // unsigned numbers.
    for (size_t i = 0; i < units.size(); ++i) sum += uint32_t(i) * units[i]->GetID();
    if (mBuilding != nullptr) sum += mBuilding->GetID();
    return sum + mHoldUntilTime + mPlacedBuildingCount + (mActive == 1 ? 1u : 0u);
}

// Prints the values that go into GetChecksum one by one, so two dumps can be compared to find the
// one that differs. A missing building shows as -1.
void ZVCPResourceCenter::DumpOutOfSync(std::FILE* out, size_t index) const
{
    const std::vector<ZVUnit*> units = GetUnits();
    for (size_t i = 0; i < units.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  ResourceCenter %d Unit %d:        %d\n", int32_t(index), int32_t(i),
                     int32_t(units[i]->GetID()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ResourceCenter %d Building:        %d\n", int32_t(index),
                 mBuilding != nullptr ? int32_t(mBuilding->GetID()) : -1);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ResourceCenter %d HoldUntilTime:        %d\n", int32_t(index),
                 int32_t(mHoldUntilTime));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ResourceCenter %d PlacedBuildingCount:        %d\n", int32_t(index),
                 int32_t(mPlacedBuildingCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ResourceCenter %d Active:        %d\n", int32_t(index),
                 mActive == 1 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Planning

namespace {

// Marks a start position that is not known; one such coordinate is enough for Known to fail.
constexpr int32_t kUnknown = -10000;
constexpr int32_t kStone = 4, kGold = 5, kFood = 2;
constexpr int32_t kSiteClass = 55, kFishSiteClass = 315;
constexpr uint32_t kDefineTownCenter = 4;

bool Known(const ZVCPTile& t) { return t.x != kUnknown && t.y != kUnknown; }

// A centre without a point is measured from (0, 0), so the sort always has a key to compare.
int64_t CenterDistance(const ZVCPResourceCenter& c, const ZVCPTile& from)
{
    ZVCPTile p;
    if (!c.GetCenterPoint(p)) p = {0, 0};
    return ZVCPDistanceSquared(p.x, p.y, from.x, from.y);
}

// Both centre points are worked out again in each comparison, so nothing may change the units or
// tiles during the sort. Centres at equal distance keep their order.
void SortCenters(std::vector<std::unique_ptr<ZVCPResourceCenter>>& centers, const ZVCPTile& start)
{
    std::stable_sort(centers.begin(), centers.end(), [&start](const auto& a, const auto& b) {
        return CenterDistance(*a, start) < CenterDistance(*b, start);
    });
}

bool StartConnectedTo(const ZVComputerPlayer& player, const ZVCPTile& start, int32_t x, int32_t y)
{
    const uint16_t a = gAIContinentManager.GetRegionIDAt(start.x, start.y), b = gAIContinentManager.GetRegionIDAt(x, y);
    // A region id of 0 on either side counts as connected, so only two known regions can be
    // reported as separate.
    if (a == 0 || b == 0) return true;
    return gAIContinentManager.AreContinentsConnected(a, b, uint32_t(player.GetCitizenMovementFlags()));
}

} // namespace

// Takes a vote among the tiles around the unit instead of asking its own tile. Neighbours with ids
// 3, 3, 7 and 0 give 3; the 0 is not counted, and 0 is returned when no neighbour has an id.
uint16_t ZVCPGetUnitPathAreaID(const ZVUnit& unit)
{
    ZVTileList ring;
    ZVUUCollectTileRing(unit.GetTileX(), unit.GetTileY(), 1, ring);
    std::map<uint16_t, int32_t> counts;
    for (const ZVTilePoint& t : ring)
        if (const uint16_t id = gAIContinentManager.GetPathAreaIDAt(t.x, t.y); id != 0) ++counts[id];
    uint16_t best = 0;
    int32_t most = 0;
    // The map's order is by id, so the first of equal counts is the smallest.
    for (const auto& [id, n] : counts)
        if (n > most) {
            best = id;
            most = n;
        }
    return best;
}

// Walks the units of player 0 that still have something to gather. Stone, gold and units of
// kSiteClass can become sites, while fish are merely counted.
void ZVCPCollectResourceSites(ZVComputerPlayer& player, ZVCPTile start, std::vector<ZVUnit*>& sites,
                              uint32_t& fishCount)
{
    sites.clear();
    fishCount = 0;
    const uint16_t home = gAIContinentManager.GetPathAreaIDAt(start.x, start.y);
    const RTSPlayer* nature = gWorld.GetPlayer(0);
    for (RTSUnit* u = nature != nullptr ? nature->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVUnit*>(u);
        if (unit == nullptr || unit->mResourceAmount <= 0) continue;
        const int32_t id = unit->GetClass() != nullptr ? unit->GetClass()->mId : -1;
        if (unit->mResourceType == kStone || unit->mResourceType == kGold || id == kSiteClass) {
            // On water maps a site that citizens cannot reach from the start is taken as well.
            // Otherwise the site must share the start's path area.
            if (player.IsWaterMapType() && !StartConnectedTo(player, start, unit->GetTileX(), unit->GetTileY()))
                sites.push_back(unit);
            else if (ZVCPGetUnitPathAreaID(*unit) == home)
                sites.push_back(unit);
        } else if (id == kFishSiteClass) {
            ++fishCount;
        }
    }
}

void ZVCPCreateResourceCenters(ZVComputerPlayer& player, ZVCPTile start)
{
    if (gWorld.GetPlayer(0) == nullptr || !Known(start)) return;
    auto& centers = player.GetResourceCenters();
    std::vector<ZVUnit*> sites;
    uint32_t fish = 0;
    ZVCPCollectResourceSites(player, start, sites, fish);
    // Each site joins the first centre close enough, not the nearest one, so the grouping follows
    // the order in which sites were collected.
    for (ZVUnit* u : sites) {
        const auto near = std::find_if(centers.begin(), centers.end(),
                                       [u](const auto& c) { return c->IsWithinDropoffDistance(*u); });
        if (near != centers.end())
            (*near)->AddUnit(*u);
        else
            centers.push_back(std::make_unique<ZVCPResourceCenter>(player, u));
    }
    // Sorting comes before the town is assigned, because the town is offered to the front centre,
    // the one nearest the start.
    SortCenters(centers, start);
    const int32_t townClass = player.GetCivSpecificUnitClassID(kDefineTownCenter);
    const ZVCPUnitList* towns = townClass >= 0 ? player.GetUnitManager().GetUnits(uint32_t(townClass)) : nullptr;
    if (towns != nullptr && !towns->empty()) {
        ZVComplexUnit* town = towns->front();
        bool served = false;
        if (!centers.empty()) {
            centers.front()->OnUnitCreated(*town);
            served = centers.front()->GetBuilding() == town;
        }
        // The nearest centre may refuse the town, for instance when its resources are too far
        // away. The town then gets a centre of its own at the front, with a building and no
        // resources.
        if (!served) {
            auto center = std::make_unique<ZVCPResourceCenter>(player);
            center->SetBuilding(town);
            centers.insert(centers.begin(), std::move(center));
        }
    }
    double farthest = 0.0;
    for (uint32_t i = 1; i < gWorld.GetPlayerCount() && i < krtsPlayerTableSize; ++i) {
        const auto* other = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(i));
        const RTSUnit* first = other != nullptr && other->IsHuman() ? other->GetFirstUnit() : nullptr;
        if (first != nullptr)
            farthest = std::max(farthest, double(ZVCPDistanceSquared(start.x, start.y, first->GetTileX(), first->GetTileY())));
    }
    ZVCPParameters& p = player.GetParameters();
    // The step is a tenth of the squared distance to the farthest human player's first unit,
    // rounded: 100 tiles apart gives 10000 and a step of 1000. It is in squared tiles, like the
    // distances it is added to, and is 0 without such a player.
    p.mExpansionAmount = int32_t(std::floor(float(farthest) * 0.1f + 0.5f));
    bool gold = false, stone = false, food = false;
    for (const auto& c : centers) {
        ZVCPTile point{0, 0};
        c->GetCenterPoint(point);
        // Centres are activated from the front until gold, stone and food have all been found. The
        // one that completes the set is still active; those after it stay inactive for ZVCPExpand.
        if (gold && stone && food)
            c->SetActive(false);
        else if (player.IsWaterMapType() && !StartConnectedTo(player, start, point.x, point.y))
            c->SetActive(false);
        else {
            c->SetActive(true);
            gold = gold || c->GetResourceOfType(kGold) != nullptr;
            stone = stone || c->GetResourceOfType(kStone) != nullptr;
            food = food || c->GetResourceOfType(kFood) != nullptr;
            // Overwritten by each activated centre, so the last one sets the limit for the first
            // expansion. The sum is made in 64 bits and capped to fit.
            p.mNextExpansionDistance = int32_t(std::min<int64_t>(
                ZVCPDistanceSquared(start.x, start.y, point.x, point.y) + p.mExpansionAmount, INT32_MAX));
        }
        c->SetHoldTime(false);
    }
    p.mFavorFishingOverFarming = fish >= 10 && player.IsWaterMapType() ? 1 : 0;
}

// Brings in sites that appeared since the centres were made. Known ones are dropped, the rest go
// to existing centres where possible, and what remains forms new centres.
void ZVCPUpdateResourceCenterList(ZVComputerPlayer& player, ZVCPTile start)
{
    if (!Known(start)) return;
    auto& centers = player.GetResourceCenters();
    std::vector<ZVUnit*> sites;
    uint32_t fish = 0;
    ZVCPCollectResourceSites(player, start, sites, fish);
    const auto held = [&centers](const ZVUnit* u) {
        return std::any_of(centers.begin(), centers.end(), [u](const auto& c) { return c->ContainsUnit(*u); });
    };
    // Must come before the distance test, which would otherwise add a unit to a centre that
    // already holds it.
    sites.erase(std::remove_if(sites.begin(), sites.end(), held), sites.end());
    sites.erase(std::remove_if(sites.begin(), sites.end(),
                               [&centers](ZVUnit* u) {
                                   for (const auto& c : centers)
                                       if (c->IsWithinDropoffDistance(*u)) {
                                           // The test adds the unit as a side effect; remove_if
                                           // applies it exactly once per site, so no site is added
                                           // twice.
                                           c->AddUnit(*u);
                                           return true;
                                       }
                                   return false;
                               }),
                sites.end());
    bool created = false;
    while (!sites.empty()) {
        ZVUnit* u = sites.back();
        // The founding site leaves the list before the others are tested, or it would be found
        // close to its own centre and added again.
        sites.pop_back();
        auto center = std::make_unique<ZVCPResourceCenter>(player, u);
        sites.erase(std::remove_if(sites.begin(), sites.end(),
                                   [&center](ZVUnit* s) {
                                       if (!center->IsWithinDropoffDistance(*s)) return false;
                                       center->AddUnit(*s);
                                       return true;
                                   }),
                    sites.end());
        center->SetActive(false);
        centers.push_back(std::move(center));
        created = true;
    }
    // Without a new centre, neither the order nor the active flags need another look.
    if (!created) return;
    SortCenters(centers, start);
    // Inactive centres nearer than the first active one are switched on, then single gaps between
    // two active ones. Flags 0 0 1 0 1 become all 1, but 1 0 0 1 stays, because neither inner
    // centre has two active neighbours.
    const auto active = std::find_if(centers.begin(), centers.end(), [](const auto& c) { return c->IsActive(); });
    if (active != centers.end())
        for (auto it = centers.begin(); it != active; ++it) (*it)->SetActive(true);
    for (size_t i = 1; i + 1 < centers.size(); ++i)
        if (!centers[i]->IsActive() && centers[i - 1]->IsActive() && centers[i + 1]->IsActive())
            centers[i]->SetActive(true);
}

// Activates the inactive centres within the present limit, nearest first, and then raises the
// limit for the next call.
void ZVCPExpand(ZVComputerPlayer& player, ZVCPTile start)
{
    ZVCPParameters& p = player.GetParameters();
    if (Known(start)) {
        const int32_t townClass = player.GetCivSpecificUnitClassID(kDefineTownCenter);
        for (const auto& c : player.GetResourceCenters()) {
            if (c->IsActive()) continue;
            ZVCPTile point{0, 0};
            c->GetCenterPoint(point);
            bool go = ZVCPDistanceSquared(start.x, start.y, point.x, point.y) < p.mNextExpansionDistance;
            // The list is sorted by distance, so the first inactive centre beyond the limit ends
            // the search.
            if (!go) break;
            if (player.IsWaterMapType())
                for (uint32_t k = 1; k < gWorld.GetPlayerCount() && k < krtsPlayerTableSize && go; ++k) {
                    const RTSPlayer* other = gWorld.GetPlayer(k);
                    if (other == nullptr || k == player.GetPlayerNumber()) continue;
                    ZVUnitList towns;
                    ZVUUFindPlayerUnitsOfClass(townClass, *other, towns, false, false);
                    if (towns.empty()) continue;
                    // Sorted by id so that the town compared below does not depend on the order in
                    // which the search returned them.
                    std::stable_sort(towns.begin(), towns.end(),
                                     [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
                    if (gAIContinentManager.GetRegionIDAt(point.x, point.y) ==
                        gAIContinentManager.GetRegionIDAtUnit(*towns.front()))
                        go = false;
                }
            // A centre in the same region as another player's town stops the expansion here;
            // centres farther out are not tried in this call.
            if (!go) break;
            c->SetActive(true);
        }
    }
    // The limit grows even when nothing was activated or the start is unknown, so repeated calls
    // reach farther: 2500 with a step of 1000 becomes 3500. The 64-bit sum is clamped so it cannot
    // overflow.
    p.mNextExpansionDistance = int32_t(std::clamp<int64_t>(int64_t(p.mNextExpansionDistance) + p.mExpansionAmount,
                                                           INT32_MIN, INT32_MAX));
}
