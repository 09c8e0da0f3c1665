// Transports: the line between a transport and its passenger and where the
// two meet.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Optional hooks: each one is tested for null before it is called, and the code has a fallback or
// skips the step.
ZVTransportServices gTransportServices;

const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // Negative coordinates are refused before the casts, which would turn them into huge indices.
    // Callers take null to mean that the tile is off the map.
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt((unsigned long)x, (unsigned long)y);
}

// A bit beyond the set's size reads as clear instead of being looked up out of range.
bool StatusBit(const ZVComplexUnit& u, uint32_t bit) { return bit < u.mFlags.GetBitCount() && u.mFlags.Test(bit); }

} // namespace

ZVTransportServices& ZVGetTransportServices() { return gTransportServices; }

// Returns an index and writes the unit's tile to out. With no usable unit it returns 0 and leaves
// out alone, so callers must check the index against the list and preset out.
size_t ZVUCTransport::FindNearestUnit(const std::vector<ZVComplexUnit*>& units, int32_t x, int32_t y,
                                      std::pair<int32_t, int32_t>& out) const
{
    size_t best = 0;
    int64_t bestDistance = -1;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == nullptr) continue;
        const int64_t dx = units[i]->GetTileX() - x, dy = units[i]->GetTileY() - y;
        const int64_t d = dx * dx + dy * dy;
        // Squared distances are enough for comparing: an offset of (3, 4) counts as 25. The strict
        // comparison keeps the earlier unit on a tie, and -1 means none has been found yet.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            out = {units[i]->GetTileX(), units[i]->GetTileY()};
        }
    }
    return best;
}

void ZVUCTransport::GetLoadRendezvous(const std::vector<ZVComplexUnit*>&, const ZVComplexUnit& transport,
                                      std::pair<int32_t, int32_t>& transportTile,
                                      std::pair<int32_t, int32_t>& passengerTile) const
{
    // By default the transport stays where it is and the passengers come to it; the units are not
    // looked at.
    transportTile = passengerTile = {transport.GetTileX(), transport.GetTileY()};
}

void ZVUCTransport::GetUnloadPoints(const ZVComplexUnit&, std::pair<int32_t, int32_t> target,
                                    std::pair<int32_t, int32_t>& goTo, std::pair<int32_t, int32_t>& unloadAt,
                                    std::pair<int32_t, int32_t>& passengersTo) const
{
    if (const RTSTile* tile = TileAt(target.first, target.second); tile != nullptr && tile->GetUnitList() != nullptr) {
        const auto* first = static_cast<const ZVUnit*>(tile->GetUnitList()->mUnit);
        const ZVUnitClass* c = first != nullptr ? first->GetClass() : nullptr;
        if (c != nullptr && c->IsBuilding()) {
            // A target on a building cannot be driven onto, so it moves to the first border tile
            // that lies on the map. Only the first unit in the tile's list is examined for this.
            std::vector<std::pair<int32_t, int32_t>> around;
            c->GetFootprintBorderTiles(first->GetTileX(), first->GetTileY(), around, false);
            for (const auto& t : around)
                if (TileAt(t.first, t.second) != nullptr) {
                    target = t;
                    break;
                }
        }
    }
    // An ordinary transport drives to the target, unloads there and leaves its passengers there,
    // so the three points are one.
    goTo = unloadAt = passengersTo = target;
}

bool ZVUCTransport::CanCarry(const ZVComplexUnit&, const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return false;
    // Both helpers check the set's size first, so classes with shorter flag sets read as not
    // having the flag.
    const auto carrier = [&](uint32_t bit) { return bit < mCategoryFlags.GetBitCount() && mCategoryFlags.Test(bit); };
    const auto cargo = [&](uint32_t bit) { return bit < c->mCategoryFlags.GetBitCount() && c->mCategoryFlags.Test(bit); };
    const bool flag42 = mClassFlags.Test(42);
    // Five carrier flags are each paired with one cargo flag, and a single match is enough. Class
    // flag 42 switches off the 9/12 and 15/14 pairs: a carrier with flags 8 and 9 and flag 42
    // still takes cargo 11 but refuses cargo 12.
    return (carrier(8) && cargo(11)) || (carrier(9) && cargo(12) && !flag42) || (carrier(10) && cargo(13)) ||
           (carrier(15) && cargo(14) && !flag42) || (carrier(19) && cargo(20));
}

bool ZVUCTransport::CanUnloadAtTile(const ZVComplexUnit&, int32_t x, int32_t y) const
{
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == 9) return false;
    const ZVMap* map = ZVGetUnitServices().mMap;
    // The map cannot be null here, since TileAt has just returned a tile from it.
    return !map->GetTerrainMesh()->GetIsEdgeTile(long(x), long(y));
}

// Leaves the loadable units in the list, in their old order, and appends the others to rejected
// without clearing it. Null entries and the transport itself go into neither list.
void ZVUCTransport::FilterLoadableUnits(std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                                        std::vector<ZVComplexUnit*>& rejected) const
{
    // The unit set number is read as four bytes, lowest first, so bytes 1, 2, 0, 0 give 513. It
    // stays -1 without a special ability, which the test for kind 12 refuses.
    const int32_t set = mSpecialAbility ? int32_t(uint32_t((*mSpecialAbility)[132]) | uint32_t((*mSpecialAbility)[133]) << 8 |
                                                  uint32_t((*mSpecialAbility)[134]) << 16 |
                                                  uint32_t((*mSpecialAbility)[135]) << 24)
                                        : -1;
    const int32_t kind = mSpecialAbility ? int32_t((*mSpecialAbility)[104]) : 0;
    std::vector<ZVComplexUnit*> kept;
    for (ZVComplexUnit* u : units) {
        const ZVUnitClass* c = u != nullptr ? u->GetClass() : nullptr;
        bool ok = c != nullptr;
        if (ok && kind == 12) ok = set >= 0 && c->IsInUnitSet(uint32_t(set));
        if (ok && gTransportServices.mIsActive != nullptr) ok = gTransportServices.mIsActive(*u);
        // Status bits 0 and 4 rule a unit out, and so does already being held by another unit.
        if (ok) ok = !StatusBit(*u, 4) && !StatusBit(*u, 0) && u->mHolder.Get() == nullptr;
        // A unit that cannot turn is not taken aboard.
        if (ok) ok = c->mMaxAngularVelocity != 0.0f;
        if (ok) {
            const RTSTile* tile = TileAt(u->GetTileX(), u->GetTileY());
            // A unit must stand on a tile to be picked up, and not on terrain kind 1.
            ok = tile != nullptr && tile->GetTerrainKind() != 1;
        }
        if (ok) ok = CanCarry(transport, *u);
        if (ok)
            kept.push_back(u);
        else if (u != &transport && u != nullptr)
            rejected.push_back(u);
    }
    units.swap(kept);
}

size_t ZVUCTransport::UnloadAll(ZVComplexUnit& transport, int32_t x, int32_t y) const
{
    // From the last passenger to the first, so that indices stay valid.
    for (size_t i = transport.mCargo.size(); i-- > 0;) {
        ZVComplexUnit* unit = transport.mCargo[i];
        GETransformation where = transport.mLocation;
        bool found = true;
        // Without the hook the passenger is put at the requested tile, at the transport's own
        // height. With it, a passenger for whom no spot is found stays aboard and counts in the
        // result.
        if (gTransportServices.mFindUnloadSpot != nullptr)
            found = gTransportServices.mFindUnloadSpot(transport, *unit, x, y, where);
        else
            where.SetPosition(float(x), float(y), transport.mPosition.GetZ());
        if (found) transport.UnloadCargoUnit(i, where, transport.mOrientation);
    }
    const size_t left = transport.mCargo.size();
    // One message covers however many passengers could not leave. The caller gets the number still
    // aboard, 0 meaning that the transport is empty.
    if (left > 0 && gTransportServices.mAddLocatedEvent != nullptr)
        gTransportServices.mAddLocatedEvent(transport.GetOwner(), 2, GetUnloadBlockedTextID(), transport.GetTileX(),
                                            transport.GetTileY());
    return left;
}

bool ZVUCTransport::FindBoardingPosition(const ZVComplexUnit& unit, const ZVComplexUnit& container,
                                         const GE3DPoint& wanted, GE3DPoint& out) const
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // A container that cannot move is boarded from a tile beside it: the first enterable one is
    // taken, whatever the wanted point. If there is none, out is left untouched, unlike in the
    // search further down.
    if (container.GetMaxVelocity() <= 0.0f) {
        ZVTileList around;
        ZVUUCollectTilesAroundUnit(unit, container, 1, true, false, around);
        for (const ZVTilePoint& t : around) {
            GE3DPoint p(float(t.x), float(t.y), 0.0f);
            if (!ZVUUCanUnitEnterTile(t.x, t.y, &unit)) continue;
            if (map != nullptr) map->GetTilePoint((unsigned long)t.x, (unsigned long)t.y, p);
            out = p;
            return true;
        }
        return false;
    }
    const ZVUnitClass* containerClass = container.GetClass();
    const int32_t x = int32_t(std::floor(std::fabs(wanted.GetX()) + 0.5f));
    const int32_t y = int32_t(std::floor(std::fabs(wanted.GetY()) + 0.5f));
    const int32_t size = containerClass != nullptr && containerClass->mTileSize > 1 ? containerClass->mTileSize : 1;
    // A container that does not move on land asks the placement search for a spot with its no-land
    // flag set. Without a class the flag stays off.
    const bool noLand = containerClass != nullptr && (containerClass->mMovementDomain & kzvDomainLand) == 0;
    GETransformation spot;
    GEOrientation facing;
    if (ZVUUFindPlacementForUnit(unit.GetPosition3D(), &unit, unit.GetClass(), x, y, size, 3, true, true, false, noLand,
                                 spot, facing, &container, nullptr)) {
        out = spot.GetPosition();
        return true;
    }
    // On failure the wanted point is still handed back, so out can be used as a rough goal even
    // when the result is false.
    out = wanted;
    return false;
}

void ZVUCTransport::FindRendezvousNear(const ZVComplexUnit& transport, const ZVComplexUnit& passenger,
                                       std::pair<int32_t, int32_t> reference, std::pair<int32_t, int32_t>& tile) const
{
    // The tile is input and output. It stays as it is when the transport can unload there and the
    // passenger can enter it, so a good meeting point is not shifted.
    if (CanUnloadAtTile(transport, tile.first, tile.second) && ZVUUCanUnitEnterTile(tile.first, tile.second, &passenger))
        return;
    ZVTileList square;
    ZVUUCollectTilesInSquare(tile.first, tile.second, 2, true, square);
    const auto d2 = [&](const ZVTilePoint& t) {
        // Measured from the tile asked for: (1, 0) scores 1 and is tried before (1, 1), which
        // scores 2.
        const int64_t dx = t.x - tile.first, dy = t.y - tile.second;
        return dx * dx + dy * dy;
    };
    // Nearest first; equal distances keep the square's order.
    std::stable_sort(square.begin(), square.end(), [&](const ZVTilePoint& a, const ZVTilePoint& b) { return d2(a) < d2(b); });
    for (const ZVTilePoint& t : square) {
        const RTSTile* at = TileAt(t.x, t.y);
        if (at == nullptr || !CanUnloadAtTile(transport, t.x, t.y)) continue;
        std::vector<ZVComplexUnit*> blockers;
        // Around the tile, the test is for units that block it for the transport's class, not for
        // whether the passenger can enter.
        if (ZVUUCollectBlockingUnitsOnTile(transport.GetOwner(), mId, *at, true, blockers, false) && !blockers.empty())
            continue;
        tile = {t.x, t.y};
        return;
    }
    // With no usable tile nearby, a naval transport keeps to the reference tile, while other kinds
    // are sent to the passenger's own tile.
    tile = mKind == 18 ? reference : std::make_pair(passenger.GetTileX(), passenger.GetTileY());
}

void ZVUCTransport::UpdateCargoEffects(ZVComplexUnit& transport, bool loaded) const
{
    std::vector<ZVComplexUnit*> targets;
    // For a class in unit set 223 the owner's units of that set share the effect, so the first
    // passenger in one of them marks them together. Otherwise only this transport is affected.
    if (IsInUnitSet(223) && transport.GetOwner() != nullptr) {
        for (RTSUnit* r = transport.GetOwner()->GetFirstUnit(); r != nullptr; r = r->GetNextInPlayer()) {
            ZVComplexUnit* full = static_cast<ZVUnit*>(r)->GetComplexUnit();
            if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->IsInUnitSet(223))
                targets.push_back(full);
        }
    }
    if (targets.empty()) targets.push_back(&transport);
    // Acts only while exactly one passenger is listed: the first one to board sets the status and
    // later ones change nothing. On removal the result depends on whether the list still holds the
    // leaving passenger, so the moment of the call matters.
    if (transport.mCargo.size() != 1) return;
    for (ZVComplexUnit* t : targets) {
        if (loaded)
            t->CreateEvent(97, 0, nullptr, false, true);
        else
            ZVUnitClass::RemoveUnitStatus(97, *t);
    }
}

// A passenger taken out and one unloaded in the ordinary way both clear the effect by the same
// path.
void ZVUCTransport::OnCargoRemoved(ZVComplexUnit& holder, ZVComplexUnit&) const { UpdateCargoEffects(holder, false); }
void ZVUCTransport::OnUnitLoaded(ZVComplexUnit& holder, ZVComplexUnit&) const { UpdateCargoEffects(holder, true); }
void ZVUCTransport::OnUnitUnloaded(ZVComplexUnit& holder, ZVComplexUnit&) const { UpdateCargoEffects(holder, false); }

void ZVUCTransport::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUnitClass::InitializeNewUnit(unit);
    unit.mResourceType = mResourceType;
    // A class without a resource type leaves the amount as the base initialisation set it.
    if (mResourceType != 0) unit.mResourceAmount = mResourceAmount;
}

void ZVUCTowerTransport::InitializeNewUnit(ZVComplexUnit& unit)
{
    // Not marked unfinished here, as any building (see its start).
    ZVUnitClass::InitializeNewUnit(unit);
    unit.mCombat.mHealTimer = 1000;
}

void ZVUCTransport::RegenerateHitPoints(ZVComplexUnit& unit, uint32_t tickMs)
{
    ZVUnitClass::RegenerateHitPoints(unit, tickMs);
    // Passengers regenerate by the rules of their own class, in step with the transport. Update
    // calls this only in state 5000, so their hit points wait whenever the transport is busy.
    for (size_t i = unit.mCargo.size(); i-- > 0;)
        if (ZVUnitClass* c = unit.mCargo[i]->GetClass()) c->RegenerateHitPoints(*unit.mCargo[i], tickMs);
}

void ZVUCTransport::RegenerateMana(ZVComplexUnit& unit, uint32_t tickMs)
{
    ZVUnitClass::RegenerateMana(unit, tickMs);
    // Unlike hit points, mana is restored in every state of a finished transport, for passengers
    // as well.
    for (size_t i = unit.mCargo.size(); i-- > 0;)
        if (ZVUnitClass* c = unit.mCargo[i]->GetClass()) c->RegenerateMana(*unit.mCargo[i], tickMs);
}

void ZVUCTransport::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // Saved before the steps below can change the hit points, so the two values can be compared
    // after the tick.
    u.mPreviousHitPoints = u.mHitPoints;
    const bool armed = mAttack > 0;
    const bool onMap = u.GetTileX() != krtsNoTile;
    // Read once: the later steps act on the state the tick began with, even if movement changes it
    // on the way.
    const int32_t state = u.GetStateCode();
    // An unfinished transport does not fight, drive or heal. It may build itself, and its model
    // runs only while it is dying.
    if (u.mConstructionComplete == 0) {
        const ZVUnitClassUpgrade* stats = u.GetStats();
        if (stats != nullptr && stats->mSelfBuild != 0) UpdateProducingBuilding(u, tickMs);
        UpdateCamouflage(u, tickMs);
        if (state == 6000 && onMap && mMovementModel != nullptr) mMovementModel->Update(u);
        if (state == 6002) CountDownRotting(u, tickMs);
        return;
    }
    CountDownCargoEjection(u, tickMs);
    if (mMovementModel != nullptr && onMap) {
        // Called on both sides of the movement step, the flag telling which side it is, so the
        // model must stay between the two calls.
        FollowPreparedPath(u, false);
        mMovementModel->Update(u);
        FollowPreparedPath(u, true);
    }
    if (armed) AimTurrets(u, tickMs);
    UpdateCamouflage(u, tickMs);
    if (armed) CountDownCooldown(u, tickMs);
    // The frame is kept before the animation advances. Together with the number of steps it tells
    // the attack which frames were passed in this tick, so the order of these two lines matters.
    const uint32_t before = u.mGraphicsFrame;
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    UpdateLoopingSound(u, tickMs);
    if (state == 6002) {
        CountDownRotting(u, tickMs);
    } else if (armed && (state == 2001 || state == 2002 || state == 2021 || state == 2027)) {
        FireAttackAtAnimationFrame(u, steps, before);
    }
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats != nullptr && stats->mHealingPoints > 0) {
        // Outside state 5000 no healing takes place, and the last heal amount is cleared so that
        // an old value does not linger.
        if (state == 5000)
            RegenerateHitPoints(u, tickMs);
        else
            u.mCombat.mLastHealAmount = 0;
    }
    RegenerateMana(u, tickMs);
    if (stats != nullptr && stats->mRepairRate > 0 && !u.mCargo.empty()) HealCarriedUnits(u, tickMs);
}

std::vector<std::pair<int32_t, int32_t>> ZVUCLandTransport::CollectTilesOnLine(std::pair<int32_t, int32_t> from,
                                                                              std::pair<int32_t, int32_t> to,
                                                                              float step)
{
    std::vector<std::pair<int32_t, int32_t>> tiles;
    // Equal ends would give a length of 0 to divide by, and a step that is zero, negative or NaN
    // would make no progress. Both cases return just the end tile.
    if (from == to || !(step > 0.0f)) {
        tiles.push_back(to);
        return tiles;
    }
    const float fx = float(from.first), fy = float(from.second);
    float dx = float(to.first) - fx, dy = float(to.second) - fy;
    const float length = std::sqrt(dx * dx + dy * dy);
    dx = dx / length * step;
    dy = dy / length * step;
    // The parameter at which the line reaches the to tile's x (or y).
    const float end = dx != 0.0f ? (float(to.first) - fx) / dx : (float(to.second) - fy) / dy;
    for (float t = 0.0f; t < end; t += 1.0f) {
        const std::pair<int32_t, int32_t> tile(int32_t(std::trunc(fx + dx * t)), int32_t(std::trunc(fy + dy * t)));
        // Short steps can land on one tile twice in a row, and the repeat is dropped. The line (0,
        // 0) to (3, 4) gives (0, 0), (1, 1), (1, 2), (2, 3) and then the end tile.
        if (tiles.empty() || tiles.back() != tile) tiles.push_back(tile);
    }
    // The end is added separately because the loop stops short of it. The list is therefore not
    // empty, which GetLoadRendezvous relies on when it indexes it.
    tiles.push_back(to);
    return tiles;
}

// Splits the line by speed, so that both sides should arrive at about the same time. With 10
// tiles, transport speed 3 and passenger speed 1 the share is 7.5 and the index 7: the faster one
// covers more of the way.
size_t ZVUCLandTransport::GetRendezvousIndex(size_t n, float vt, float vp)
{
    if (n == 0) return 0;
    const float sum = vt + vp;
    // Two units without speed meet at index 0, the transport's own tile. NaN and infinite sums end
    // there too, before they could be turned into an index.
    if (sum == 0.0f || !std::isfinite(sum)) return 0;
    const double share = std::fabs(double(n) * double(vt) / double(sum));
    // Keeps the index on the list: a passenger with speed 0 gives a share of 10 on 10 tiles, which
    // becomes 9.
    if (!(share < double(n - 1))) return n - 1;
    return size_t(std::floor(share));
}

void ZVUCLandTransport::GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                                          std::pair<int32_t, int32_t>& transportTile,
                                          std::pair<int32_t, int32_t>& passengerTile) const
{
    const std::pair<int32_t, int32_t> own{transport.GetTileX(), transport.GetTileY()};
    std::pair<int32_t, int32_t> nearestTile = own;
    const size_t nearest = FindNearestUnit(units, own.first, own.second, nearestTile);
    // The index 0 returned for an empty list fails this check, and a null entry is caught below,
    // so both fall back to meeting at the transport.
    const ZVComplexUnit* passenger = nearest < units.size() ? units[nearest] : nullptr;
    if (passenger == nullptr) {
        ZVUCTransport::GetLoadRendezvous(units, transport, transportTile, passengerTile);
        return;
    }
    const std::vector<std::pair<int32_t, int32_t>> line = CollectTilesOnLine(own, nearestTile, 1.0f);
    const float vp = passenger->GetClass() != nullptr ? passenger->GetClass()->mMaxVelocity : 0.0f;
    // The line runs from the transport to the passenger, so the transport's speed must be passed
    // first; swapped speeds would put the meeting point at the wrong end.
    std::pair<int32_t, int32_t> meeting = line[GetRendezvousIndex(line.size(), mMaxVelocity, vp)];
    // The point on the line is chosen by distance and speed alone. This step moves it to a tile
    // that both units can use.
    FindRendezvousNear(transport, *passenger, own, meeting);
    transportTile = passengerTile = meeting;
}

void ZVUCHelicopterTransport::GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units,
                                                const ZVComplexUnit& transport,
                                                std::pair<int32_t, int32_t>& transportTile,
                                                std::pair<int32_t, int32_t>& passengerTile) const
{
    // Starts at the helicopter's own tile, which remains the meeting point when there is no unit
    // to find. Otherwise it flies to the nearest passenger, who need not move.
    std::pair<int32_t, int32_t> meeting{transport.GetTileX(), transport.GetTileY()};
    FindNearestUnit(units, meeting.first, meeting.second, meeting);
    transportTile = passengerTile = meeting;
}

float ZVUCAirplane::GetTurningRadius(float speed, float turnRate)
{
    if (!(turnRate > 0.0f)) return 0.0f;
    // Rounded up to a whole number, so speed 5 at turn rate 2 gives 3 and not 2.5. A turn rate of
    // zero, a negative one or NaN gives 0 and avoids the division.
    return std::ceil(speed / turnRate);
}

// ---- naval transports: the landing search ---------------------------------

namespace {

using Tile = ZVUCNavalTransport::Tile;

constexpr int32_t kNavalTransportKind = 18;
constexpr uint32_t kWaterTerrain = 1, kShallowTerrain = 10, kNineTerrain = 9;
// Marks an output of FindBorderTile that has not been filled. FindLandingPoint uses (0, 0) for the
// same purpose, so the two must not be mixed up.
constexpr int32_t kNoBorderTile = -10000;

int64_t SquaredDistance(Tile a, Tile b)
{
    // Widened before the subtraction, so distant or placeholder coordinates do not overflow.
    // Callers must compare the result with squared limits.
    const int64_t dx = int64_t(a.first) - b.first, dy = int64_t(a.second) - b.second;
    return dx * dx + dy * dy;
}

uint16_t RegionAt(Tile t) { return gAIContinentManager.GetRegionIDAt(long(t.first), long(t.second)); }
const ZVAIContinent* ContinentAt(Tile t) { return gAIContinentManager.GetContinentAt(long(t.first), long(t.second)); }
// The last argument selects one of two groupings. Number 1 picks the shore lists in the landing
// search, number 2 tells whether two tiles belong to the same water.
uint16_t GroupAt(Tile t, int which) { return gAIContinentManager.GetPathAreaGroupAt(long(t.first), long(t.second), which); }
// The adjacency test: the tile lies in the region, or its region borders the
// region and one of its neighbours lies in it.
bool Touches(Tile t, uint16_t region) { return gAIContinentManager.TouchesContinent(long(t.first), long(t.second), region); }
// Region 0 stands for no region and links to nothing.
bool Links(uint16_t a, uint16_t b) { return a != 0 && b != 0 && gAIContinentManager.AreContinentsAdjacent(a, b); }

// The continent's border tiles towards a path-area group (or, for the
// continent form, towards another continent).
std::vector<Tile> BorderTowardsGroup(const ZVAIContinent* c, uint16_t group)
{
    std::vector<Tile> tiles;
    // A null continent gives an empty list, which the searches treat like a continent without a
    // suitable shore.
    if (c == nullptr) return tiles;
    std::vector<ZVAIArea::Point> points;
    c->GetShorePointsForGroup(gAIContinentManager, group, points);
    for (const auto& p : points) tiles.emplace_back(int32_t(p.x), int32_t(p.y));
    return tiles;
}

std::vector<Tile> BorderTowardsContinent(const ZVAIContinent* c, uint16_t other)
{
    std::vector<Tile> tiles;
    if (c == nullptr) return tiles;
    std::vector<ZVAIArea::Point> points;
    c->GetShorePointsTouchingContinent(gAIContinentManager, other, points, false);
    for (const auto& p : points) tiles.emplace_back(int32_t(p.x), int32_t(p.y));
    return tiles;
}

// Null counts as not land, so callers may pass the result of a lookup directly.
bool IsLand(const ZVAIContinent* c) { return c != nullptr && c->GetContinentKind() == kzvContinentLand; }

bool TileBlocked(const ZVComplexUnit& transport, int32_t classId, const RTSTile& tile)
{
    std::vector<ZVComplexUnit*> blockers;
    // Both the result and the list are checked, since a tile counts as blocked only when there is
    // a blocker to show for it.
    return ZVUUCollectBlockingUnitsOnTile(transport.GetOwner(), classId, tile, true, blockers, false) && !blockers.empty();
}

} // namespace

std::vector<Tile> ZVUCNavalTransport::CollectNeighbourTiles(Tile t)
{
    const int32_t x = t.first, y = t.second;
    // The four straight neighbours come before the diagonal ones. GetRegionOfKind takes the first
    // match, so this order decides which region a shore tile is assigned to.
    return {{x, y + 1}, {x, y - 1}, {x + 1, y}, {x - 1, y}, {x - 1, y + 1}, {x + 1, y + 1}, {x + 1, y - 1}, {x - 1, y - 1}};
}

// Mode 1 looks for land; other values, such as the 7 used below, look for water. The tile itself
// is preferred, then its neighbours, and 0 means that neither has such a region.
uint16_t ZVUCNavalTransport::GetRegionOfKind(Tile tile, int mode)
{
    const uint8_t kind = mode == 1 ? kzvContinentLand : kzvContinentWater;
    const ZVAIContinent* own = ContinentAt(tile);
    if (own != nullptr && own->GetContinentKind() == kind) return own->GetContinentID();
    for (const Tile& n : CollectNeighbourTiles(tile)) {
        const ZVAIContinent* c = ContinentAt(n);
        if (c != nullptr && c->GetContinentKind() == kind) return c->GetContinentID();
    }
    return 0;
}

uint16_t ZVUCNavalTransport::GetLandRegion(Tile tile, bool& land)
{
    const uint16_t region = GetRegionOfKind(tile, 1);
    // The flag tells the caller which kind the returned region is, so that later comparisons use
    // the same mode. A tile far from land yields its water region with the flag false.
    land = region != 0;
    return land ? region : GetRegionOfKind(tile, 7);
}

bool ZVUCNavalTransport::AreRegionsConnectedByWater(uint16_t a, uint16_t b)
{
    if (a == b) return true;
    if (a == 0 || b == 0) return false;
    // Allows at most one region in between: if 2 borders 5 and 5 borders 7, then 2 and 7 are
    // connected. A path through two regions is not found, and a region of kind nine does not serve
    // as the link, though it may itself be the end.
    std::vector<uint16_t> adjacent;
    gAIContinentManager.GetAdjacentContinentIDs(a, adjacent);
    for (size_t i = adjacent.size(); i-- > 0;) {
        if (adjacent[i] == b) return true;
        const ZVAIContinent* c = gAIContinentManager.GetContinent(adjacent[i]);
        if (c != nullptr && c->GetContinentKind() != kzvContinentNine && Links(adjacent[i], b)) return true;
    }
    return false;
}

bool ZVUCNavalTransport::CanCarry(const ZVComplexUnit& transport, const ZVComplexUnit& unit) const
{
    // Checked first because the tile coordinates are used for the region lookup further down.
    if (transport.GetTileX() == krtsNoTile || unit.GetTileX() == krtsNoTile) return false;
    if (!ZVUCTransport::CanCarry(transport, unit)) return false;
    return AreRegionsConnectedByWater(RegionAt({transport.GetTileX(), transport.GetTileY()}),
                                      RegionAt({unit.GetTileX(), unit.GetTileY()}));
}

bool ZVUCNavalTransport::CanUnloadAtTile(const ZVComplexUnit& transport, int32_t x, int32_t y) const
{
    // Until the map's regions are known, the plain terrain and edge test has to do.
    if (!gAIContinentManager.HasContinents()) return ZVUCTransport::CanUnloadAtTile(transport, x, y);
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == kWaterTerrain || tile->GetTerrainKind() == kNineTerrain) return false;
    const ZVAIContinent* own = ContinentAt({transport.GetTileX(), transport.GetTileY()});
    const ZVAIContinent* there = ContinentAt({x, y});
    if (own == nullptr || there == nullptr) return false;
    if (!ZVUCTransport::CanUnloadAtTile(transport, x, y)) return false;
    // A ship whose tile counts as land, as it may at the shore, gets the wider test with a region
    // in between. A ship on a water region must border the target region directly.
    if (own->GetContinentKind() == kzvContinentLand)
        return AreRegionsConnectedByWater(own->GetContinentID(), there->GetContinentID());
    if (own->GetContinentKind() == kzvContinentWater) return Links(own->GetContinentID(), there->GetContinentID());
    return true;
}

bool ZVUCNavalTransport::PassesShoreTests(const ZVComplexUnit& transport, Tile candidate, bool landing) const
{
    const RTSTile* tile = TileAt(candidate.first, candidate.second);
    if (tile == nullptr) return false;
    // A landing is a tile for the ship itself, so it must be water or shallow terrain and the
    // class a naval transport. Without the landing flag an unblocked tile is enough.
    if (landing && (mKind != kNavalTransportKind ||
                    (tile->GetTerrainKind() != kWaterTerrain && tile->GetTerrainKind() != kShallowTerrain)))
        return false;
    return !TileBlocked(transport, mId, *tile);
}

// The result is true only when a wanted region was given and matched. With wanted region 0 an
// accepted candidate is written to out while the result is still false, so callers must look at
// out.
bool ZVUCNavalTransport::TryShoreCandidate(const ZVComplexUnit& transport, Tile candidate, Tile reference,
                                           bool landing, float& best, Tile& out, uint16_t wantedRegion,
                                           bool landMode) const
{
    if (!PassesShoreTests(transport, candidate, landing)) return false;
    const float d = float(SquaredDistance(candidate, reference));
    // A tie replaces the earlier find. The callers scan their lists from the back, so among
    // equally near tiles the one nearest the front of the list wins.
    if (d > best) return false;
    if (wantedRegion == 0) {
        out = candidate;
        best = d;
        return false;
    }
    if (GetRegionOfKind(candidate, landMode ? 1 : 7) != wantedRegion) return false;
    out = candidate;
    best = d;
    return true;
}

void ZVUCNavalTransport::TryOwnTileAsShorePoint(const ZVComplexUnit& transport, Tile tile, Tile reference,
                                                bool landing, Tile& out) const
{
    // Replaces whatever the scan found when the tile is less than 5 tiles from the reference: an
    // offset of (3, 3) gives 18 and passes, (3, 4) gives 25 and does not. This lets a ship already
    // in a good place stay there.
    if (PassesShoreTests(transport, tile, landing) && SquaredDistance(tile, reference) < 25) out = tile;
}

// Collects border tiles between the regions of a and b and takes the one nearest the reference. It
// returns the distance from a to that tile, but 0 can also mean that none was found, so out has to
// be checked.
float ZVUCNavalTransport::FindBorderTile(const ZVComplexUnit& transport, Tile a, Tile b, Tile reference, bool landing,
                                         Tile& out) const
{
    out = {kNoBorderTile, kNoBorderTile};
    const ZVAIContinent* ca = ContinentAt(a);
    const ZVAIContinent* cb = ContinentAt(b);
    if (ca == nullptr || cb == nullptr) return 0.0f;
    const uint16_t ga = GroupAt(a, 1), gb = GroupAt(b, 1);
    const uint16_t idA = ca->GetContinentID(), idB = cb->GetContinentID();
    std::vector<Tile> list;
    uint16_t region = idB;
    float best = 1000000.0f;
    bool triedOwn = false;
    // The usual case of a ship bound for land: the shore of b's continent towards the ship's path
    // group is searched. If there is none, the shore of a's own continent is used, provided the
    // two regions border each other.
    if (ga != 0 && IsLand(cb)) {
        list = BorderTowardsGroup(cb, ga);
        if (list.empty()) {
            if (!Links(idA, idB)) return 0.0f;
            list = BorderTowardsGroup(ca, ga);
            if (list.empty()) return 0.0f;
            for (size_t i = list.size(); i-- > 0;) {
                if (!Touches(list[i], idB)) continue;
                TryShoreCandidate(transport, list[i], reference, landing, best, out, 0, false);
                if (list[i] == a) triedOwn = true;
            }
            if (triedOwn) TryOwnTileAsShorePoint(transport, a, reference, landing, out);
        }
    } else if (gb != 0) {
        // From land to a tile with a group, the shore of b's own continent towards that group
        // serves. From anything else, the tiles must touch a's region instead of b's.
        if (IsLand(ca)) {
            list = BorderTowardsGroup(cb, gb);
        } else {
            list = BorderTowardsContinent(cb, idA);
            region = idA;
        }
    } else if (IsLand(ca)) {
        list = BorderTowardsContinent(ca, idB);
    } else {
        list = BorderTowardsContinent(cb, idA);
        region = idA;
    }
    if (!list.empty()) {
        // The limit starts afresh, so a tile passing this stricter scan replaces one found above.
        // If none passes, the earlier one stays in out.
        best = 1000000.0f;
        triedOwn = false;
        const uint16_t water = GroupAt(b, 2);
        for (size_t i = list.size(); i-- > 0;) {
            if (!Touches(list[i], region)) continue;
            // For a tile that is not a landing, the water it belongs to must be the same as that
            // of b, or the ship could be sent to a separate lake.
            if (!landing && GroupAt(list[i], 2) != water) continue;
            TryShoreCandidate(transport, list[i], reference, landing, best, out, 0, false);
            if (list[i] == a) triedOwn = true;
        }
        if (triedOwn) TryOwnTileAsShorePoint(transport, a, reference, landing, out);
        // As a last resort the first border tile is taken without the shore tests, so a result is
        // given whenever a border exists.
        if (out.first == kNoBorderTile) out = list.front();
    }
    if (out.first == kNoBorderTile) return 0.0f;
    return std::sqrt(float(SquaredDistance(out, a)));
}

// Finds where a ship at f should stop to serve t, as near to the reference as it can. An out of
// (0, 0) means that no landing was found, and both rendezvous and unloading test for it.
void ZVUCNavalTransport::FindLandingPoint(const ZVComplexUnit& transport, Tile f, Tile t, Tile reference, bool landing,
                                          Tile& out) const
{
    out = {0, 0};
    const ZVAIContinent* ct = ContinentAt(t);
    const ZVAIContinent* cf = ContinentAt(f);
    if (ct == nullptr || cf == nullptr) return;
    const uint16_t g = GroupAt(f, 1);
    bool landMode = false;
    const uint16_t wanted = GetLandRegion(t, landMode);
    // Scans the list from its last tile, each tile touching the region tried
    // against the wanted region; f itself, when met, is tried as the landing
    // after the scan.
    const auto scan = [&](const std::vector<Tile>& list, uint16_t region, float& best, bool mode) {
        bool ownTile = false;
        for (size_t i = list.size(); i-- > 0;) {
            if (!Touches(list[i], region)) continue;
            const bool found = TryShoreCandidate(transport, list[i], reference, landing, best, out, wanted, mode);
            // When no region is wanted, TryShoreCandidate returns false even for good tiles, so
            // meeting f is enough in that case.
            if (list[i] == f && (found || wanted == 0)) ownTile = true;
        }
        if (ownTile) TryOwnTileAsShorePoint(transport, f, reference, landing, out);
    };
    const uint16_t idF = cf->GetContinentID(), idT = ct->GetContinentID();
    if (cf != ct) {
        // Without a path group at the ship's tile there is no shore to search, so the target
        // itself is returned.
        if (g == 0) {
            out = t;
            return;
        }
        // When t's continent has a shore towards the ship's group, the simpler border search
        // settles the matter.
        if (!BorderTowardsGroup(ct, g).empty()) {
            FindBorderTile(transport, f, t, reference, landing, out);
            return;
        }
        // Bordering regions are searched for tiles that touch the target's region. Otherwise tiles
        // touching the ship's own region are used, which brings it as near as its water allows.
        const uint16_t region = Links(idF, idT) ? idT : idF;
        const std::vector<Tile> list = BorderTowardsGroup(cf, g);
        if (list.empty()) return;
        float best = 1000000.0f;
        scan(list, region, best, landMode);
        if (out.first > 0) return;
        // A second pass compares the candidates' water regions instead of land ones, for shores
        // that the first pass could not match. The target remains as the last choice.
        scan(list, region, best, false);
        if (out.first <= 0) out = t;
        return;
    }
    // Ship and target share a continent here. The shore towards the ship's group is scanned, and
    // the reference is used when nothing fits.
    if (g != 0) {
        const std::vector<Tile> list = BorderTowardsGroup(cf, g);
        if (list.empty()) return;
        float best = 1000000.0f;
        scan(list, idT, best, landMode);
        if (out.first == 0) out = reference;
        return;
    }
    // With no group at the ship's tile the target is accepted directly, as long as it touches its
    // continent.
    if (Touches(t, idT)) out = t;
}

Tile ZVUCNavalTransport::FindShoreTileNear(const ZVComplexUnit& transport, Tile a, Tile reference) const
{
    const RTSTile* tile = TileAt(a.first, a.second);
    if (tile == nullptr) return a;
    // On terrain kind nine the transport's own tile is returned. Other tiles that are not water
    // can be used as they are.
    if (tile->GetTerrainKind() == kNineTerrain) return {transport.GetTileX(), transport.GetTileY()};
    if (tile->GetTerrainKind() != kWaterTerrain) return a;
    const uint16_t region = RegionAt(a);
    Tile best = a;
    int64_t bestDistance = -1;
    for (const Tile& n : CollectNeighbourTiles(a)) {
        const RTSTile* at = TileAt(n.first, n.second);
        if (at == nullptr || at->GetTerrainKind() == kWaterTerrain || at->GetTerrainKind() == kNineTerrain) continue;
        // The neighbour must touch the region of the water tile, so that passengers are not put
        // ashore across a strip that the ship does not reach.
        if (!Touches(n, region) || TileBlocked(transport, mId, *at)) continue;
        const int64_t d = SquaredDistance(n, reference);
        // A tie goes to the later neighbour, so a diagonal tile wins over a straight one at the
        // same distance. If no neighbour fits, the water tile itself is returned.
        if (bestDistance < 0 || d <= bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    return best;
}

void ZVUCNavalTransport::GetUnloadPoints(const ZVComplexUnit& transport, Tile target, Tile& goTo, Tile& unloadAt,
                                         Tile& passengersTo) const
{
    const Tile own{transport.GetTileX(), transport.GetTileY()};
    // Squared once, because the distances compared with it are squared too.
    const float range = mWorkingRange * mWorkingRange;
    goTo = {0, 0};
    if (gAIContinentManager.HasContinents()) FindLandingPoint(transport, own, target, target, true, goTo);
    // A search that ended without a landing (or a map not analysed yet)
    // leaves the map's corner: the ship makes for the target as any
    // transport does instead.
    if (goTo == Tile(0, 0)) {
        ZVUCTransport::GetUnloadPoints(transport, target, goTo, unloadAt, passengersTo);
        return;
    }
    unloadAt = FindShoreTileNear(transport, goTo, target);
    // A passenger put down must have its way on within the working range
    // of the landing (measured straight, from where it is put down).
    const ZVComplexUnit* first = transport.mCargo.empty() ? nullptr : transport.mCargo.front();
    const auto withinRange = [&](Tile to) {
        // Adds the squares of the two legs, not the legs themselves. With range 5 the limit is 25:
        // legs of (1, 1) and (3, 3) give 20 and pass, (1, 1) and (4, 3) give 27 and fail. An empty
        // ship has nobody to restrict.
        return first == nullptr || float(SquaredDistance(goTo, unloadAt) + SquaredDistance(unloadAt, to)) < range;
    };
    // If the target itself is near enough to both the ship and the landing place, the passengers
    // are sent straight to it.
    if (float(SquaredDistance(target, goTo)) < range && withinRange(target)) {
        passengersTo = target;
        return;
    }
    ZVTileList line;
    // Otherwise they walk along the line from the landing place towards the target, as far as the
    // range and the blockers allow.
    ZVUUCollectTilesOnLine(unloadAt.first, unloadAt.second, target.first, target.second, line, true, true);
    if (line.empty()) {
        passengersTo = unloadAt;
        return;
    }
    // The first tile of the line is the starting value and holds even when it fails the tests
    // below.
    passengersTo = {line.front().x, line.front().y};
    for (const ZVTilePoint& p : line) {
        const Tile at{p.x, p.y};
        const RTSTile* tile = TileAt(p.x, p.y);
        if (float(SquaredDistance(at, goTo)) > range || tile == nullptr || TileBlocked(transport, mId, *tile) ||
            !withinRange(at))
            break;
        passengersTo = at;
    }
}

bool ZVUCLandTransport::CanCarry(const ZVComplexUnit& transport, const ZVComplexUnit& unit) const
{
    if (transport.GetTileX() == krtsNoTile || unit.GetTileX() == krtsNoTile) return false;
    // Before the map is analysed there are no regions to tell apart.
    if (gAIContinentManager.HasContinents()) {
        const uint16_t own = RegionAt({transport.GetTileX(), transport.GetTileY()});
        const uint16_t there = RegionAt({unit.GetTileX(), unit.GetTileY()});
        const ZVUnitClass* c = unit.GetClass();
        const bool crossesNine = c != nullptr && c->CanTraverseTerrainType(&unit, int32_t(kNineTerrain));
        // A passenger able to cross terrain kind nine must stand in a region linked to the
        // transport's. Others must be in the same region, since a land transport could not reach
        // them elsewhere.
        if (crossesNine ? !Links(own, there) : own != there) return false;
    }
    return ZVUCTransport::CanCarry(transport, unit);
}

bool ZVUCLandTransport::CanUnloadAtTile(const ZVComplexUnit& transport, int32_t x, int32_t y) const
{
    const uint16_t own = RegionAt({transport.GetTileX(), transport.GetTileY()});
    // A land transport can put its passengers down only in the region it stands in; without region
    // data the base test decides alone.
    if (gAIContinentManager.HasContinents() && RegionAt({x, y}) != own) return false;
    return ZVUCTransport::CanUnloadAtTile(transport, x, y);
}

void ZVUCLandTransport::ReleaseCargo(ZVComplexUnit& holder) const
{
    for (size_t i = holder.mCargo.size(); i-- > 0;) {
        // Unloading one passenger may shorten the list by more than one, so the index is checked
        // again before it is used.
        if (i >= holder.mCargo.size()) continue;
        ZVComplexUnit* unit = holder.mCargo[i];
        // Dead passengers are left in place. The ordinary unloading is tried first, and the code
        // below handles a passenger it could not place.
        if (unit->mHitPoints <= 0 || holder.UnloadCargoUnitByPointer(unit)) continue;
        GETransformation where = unit->mLocation;
        where.SetPosition(unit->mPointC.GetX(), unit->mPointC.GetY(), unit->mPointC.GetZ());
        // The fallback puts the passenger at its own stored point mPointC with its own
        // orientation, so it is released even where no regular spot was found.
        holder.UnloadCargoUnit(i, where, unit->mOrientation);
    }
}

void ZVUCNavalTransport::GetLoadRendezvous(const std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                                           Tile& transportTile, Tile& passengerTile) const
{
    const Tile own{transport.GetTileX(), transport.GetTileY()};
    const ZVComplexUnit* firstUnit = units.empty() ? nullptr : units.front();
    if (firstUnit == nullptr || !gAIContinentManager.HasContinents()) {
        ZVUCTransport::GetLoadRendezvous(units, transport, transportTile, passengerTile);
        return;
    }
    const Tile p{firstUnit->GetTileX(), firstUnit->GetTileY()};
    // Set in advance, because FindNearestUnit leaves its output alone when it finds no unit.
    Tile nearest = p;
    FindNearestUnit(units, own.first, own.second, nearest);
    bool land = false;
    const uint16_t nearestRegion = GetLandRegion(nearest, land);
    // Ship and passengers already share a region, so no landing is needed and they come to the
    // ship. The second comparison uses the kind of region found for the nearest unit, land or
    // water.
    if (RegionAt(p) == RegionAt(own) && nearestRegion == GetRegionOfKind(own, land ? 1 : 7)) {
        ZVUCTransport::GetLoadRendezvous(units, transport, transportTile, passengerTile);
    } else {
        // The first search looks for a landing near the ship. If that tile belongs to other water
        // than the nearest passenger's tile, a second one looks near the first passenger instead.
        FindLandingPoint(transport, own, p, own, true, transportTile);
        if (GroupAt(transportTile, 2) != GroupAt(nearest, 2)) FindLandingPoint(transport, own, p, p, true, transportTile);
        // A search that ends without a landing leaves the map's corner: the
        // passengers come to the ship instead.
        if (transportTile == Tile(0, 0)) {
            ZVUCTransport::GetLoadRendezvous(units, transport, transportTile, passengerTile);
        } else {
            passengerTile = FindShoreTileNear(transport, transportTile, p);
        }
    }
    // Runs after either outcome, so the passengers' tile is checked once more. For a naval
    // transport the fallback is the ship's meeting tile.
    FindRendezvousNear(transport, *firstUnit, transportTile, passengerTile);
}
