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
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

ZVTransportServices gTransportServices;

const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt((unsigned long)x, (unsigned long)y);
}

bool StatusBit(const ZVComplexUnit& u, uint32_t bit) { return bit < u.mFlags.GetBitCount() && u.mFlags.Test(bit); }

} // namespace

ZVTransportServices& ZVGetTransportServices() { return gTransportServices; }

size_t ZVUCTransport::FindNearestUnit(const std::vector<ZVComplexUnit*>& units, int32_t x, int32_t y,
                                      std::pair<int32_t, int32_t>& out) const
{
    size_t best = 0;
    int64_t bestDistance = -1;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == nullptr) continue;
        const int64_t dx = units[i]->GetTileX() - x, dy = units[i]->GetTileY() - y;
        const int64_t d = dx * dx + dy * dy;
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
            std::vector<std::pair<int32_t, int32_t>> around;
            c->GetFootprintBorderTiles(first->GetTileX(), first->GetTileY(), around, false);
            for (const auto& t : around)
                if (TileAt(t.first, t.second) != nullptr) {
                    target = t;
                    break;
                }
        }
    }
    goTo = unloadAt = passengersTo = target;
}

bool ZVUCTransport::CanCarry(const ZVComplexUnit&, const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return false;
    const auto carrier = [&](uint32_t bit) { return bit < mCategoryFlags.GetBitCount() && mCategoryFlags.Test(bit); };
    const auto cargo = [&](uint32_t bit) { return bit < c->mCategoryFlags.GetBitCount() && c->mCategoryFlags.Test(bit); };
    const bool flag42 = mClassFlags.Test(42);
    return (carrier(8) && cargo(11)) || (carrier(9) && cargo(12) && !flag42) || (carrier(10) && cargo(13)) ||
           (carrier(15) && cargo(14) && !flag42) || (carrier(19) && cargo(20));
}

bool ZVUCTransport::CanUnloadAtTile(const ZVComplexUnit&, int32_t x, int32_t y) const
{
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == 9) return false;
    const ZVMap* map = ZVGetUnitServices().mMap;
    return !map->GetTerrainMesh()->GetIsEdgeTile(long(x), long(y));
}

void ZVUCTransport::FilterLoadableUnits(std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                                        std::vector<ZVComplexUnit*>& rejected) const
{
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
        if (ok) ok = !StatusBit(*u, 4) && !StatusBit(*u, 0) && u->mHolder.Get() == nullptr;
        if (ok) ok = c->mMaxAngularVelocity != 0.0f;
        if (ok) {
            const RTSTile* tile = TileAt(u->GetTileX(), u->GetTileY());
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
        if (gTransportServices.mFindUnloadSpot != nullptr)
            found = gTransportServices.mFindUnloadSpot(transport, *unit, x, y, where);
        else
            where.SetPosition(float(x), float(y), transport.mPosition.GetZ());
        if (found) transport.UnloadCargoUnit(i, where, transport.mOrientation);
    }
    const size_t left = transport.mCargo.size();
    if (left > 0 && gTransportServices.mAddLocatedEvent != nullptr)
        gTransportServices.mAddLocatedEvent(transport.GetOwner(), 2, GetUnloadBlockedTextID(), transport.GetTileX(),
                                            transport.GetTileY());
    return left;
}

bool ZVUCTransport::FindBoardingPosition(const ZVComplexUnit& unit, const ZVComplexUnit& container,
                                         const GE3DPoint& wanted, GE3DPoint& out) const
{
    const ZVMap* map = ZVGetUnitServices().mMap;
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
    const bool noLand = containerClass != nullptr && (containerClass->mMovementDomain & kzvDomainLand) == 0;
    GETransformation spot;
    GEOrientation facing;
    if (ZVUUFindPlacementForUnit(unit.GetPosition3D(), &unit, unit.GetClass(), x, y, size, 3, true, true, false, noLand,
                                 spot, facing, &container, nullptr)) {
        out = spot.GetPosition();
        return true;
    }
    out = wanted;
    return false;
}

void ZVUCTransport::FindRendezvousNear(const ZVComplexUnit& transport, const ZVComplexUnit& passenger,
                                       std::pair<int32_t, int32_t> reference, std::pair<int32_t, int32_t>& tile) const
{
    if (CanUnloadAtTile(transport, tile.first, tile.second) && ZVUUCanUnitEnterTile(tile.first, tile.second, &passenger))
        return;
    ZVTileList square;
    ZVUUCollectTilesInSquare(tile.first, tile.second, 2, true, square);
    const auto d2 = [&](const ZVTilePoint& t) {
        const int64_t dx = t.x - tile.first, dy = t.y - tile.second;
        return dx * dx + dy * dy;
    };
    // Nearest first; equal distances keep the square's order.
    std::stable_sort(square.begin(), square.end(), [&](const ZVTilePoint& a, const ZVTilePoint& b) { return d2(a) < d2(b); });
    for (const ZVTilePoint& t : square) {
        const RTSTile* at = TileAt(t.x, t.y);
        if (at == nullptr || !CanUnloadAtTile(transport, t.x, t.y)) continue;
        std::vector<ZVComplexUnit*> blockers;
        if (ZVUUCollectBlockingUnitsOnTile(transport.GetOwner(), mId, *at, true, blockers, false) && !blockers.empty())
            continue;
        tile = {t.x, t.y};
        return;
    }
    tile = mKind == 18 ? reference : std::make_pair(passenger.GetTileX(), passenger.GetTileY());
}

void ZVUCTransport::UpdateCargoEffects(ZVComplexUnit& transport, bool loaded) const
{
    std::vector<ZVComplexUnit*> targets;
    if (IsInUnitSet(223) && transport.GetOwner() != nullptr) {
        for (RTSUnit* r = transport.GetOwner()->GetFirstUnit(); r != nullptr; r = r->GetNextInPlayer()) {
            ZVComplexUnit* full = static_cast<ZVUnit*>(r)->GetComplexUnit();
            if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->IsInUnitSet(223))
                targets.push_back(full);
        }
    }
    if (targets.empty()) targets.push_back(&transport);
    if (transport.mCargo.size() != 1) return;
    for (ZVComplexUnit* t : targets) {
        if (loaded)
            t->CreateEvent(97, 0, nullptr, false, true);
        else
            ZVUnitClass::RemoveUnitStatus(97, *t);
    }
}

void ZVUCTransport::OnCargoRemoved(ZVComplexUnit& holder, ZVComplexUnit&) const { UpdateCargoEffects(holder, false); }
void ZVUCTransport::OnUnitLoaded(ZVComplexUnit& holder, ZVComplexUnit&) const { UpdateCargoEffects(holder, true); }
void ZVUCTransport::OnUnitUnloaded(ZVComplexUnit& holder, ZVComplexUnit&) const { UpdateCargoEffects(holder, false); }

void ZVUCTransport::InitializeNewSimpleUnit(ZVUnit& unit)
{
    ZVUnitClass::InitializeNewSimpleUnit(unit);
    unit.mResourceType = mResourceType;
    if (mResourceType != 0) unit.mResourceAmount = mResourceAmount;
}

void ZVUCTransport::RegenerateHitPoints(ZVComplexUnit& unit, uint32_t tickMs)
{
    ZVUnitClass::RegenerateHitPoints(unit, tickMs);
    for (size_t i = unit.mCargo.size(); i-- > 0;)
        if (ZVUnitClass* c = unit.mCargo[i]->GetClass()) c->RegenerateHitPoints(*unit.mCargo[i], tickMs);
}

void ZVUCTransport::RegenerateMana(ZVComplexUnit& unit, uint32_t tickMs)
{
    ZVUnitClass::RegenerateMana(unit, tickMs);
    for (size_t i = unit.mCargo.size(); i-- > 0;)
        if (ZVUnitClass* c = unit.mCargo[i]->GetClass()) c->RegenerateMana(*unit.mCargo[i], tickMs);
}

void ZVUCTransport::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    u.mPreviousHitPoints = u.mHitPoints;
    const bool armed = mAttack > 0;
    const bool onMap = u.GetTileX() != krtsNoTile;
    const int32_t state = u.GetStateCode();
    if (u.mConstructionComplete == 0) {
        const ZVUnitClassUpgrade* stats = u.GetStats();
        if (stats != nullptr && stats->mSelfBuild != 0) UpdateProducingBuilding(u, tickMs);
        if (state == 6000 && onMap && mMovementModel != nullptr) mMovementModel->Update(u);
        if (state == 6002) CountDownRotting(u, tickMs);
        return;
    }
    if (mMovementModel != nullptr && onMap) {
        FollowPreparedPath(u, false);
        mMovementModel->Update(u);
        FollowPreparedPath(u, true);
    }
    if (armed) CountDownCooldown(u, tickMs);
    const uint32_t before = u.mGraphicsFrame;
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    if (state == 6002) {
        CountDownRotting(u, tickMs);
    } else if (armed && (state == 2001 || state == 2002 || state == 2021 || state == 2027)) {
        FireAttackAtAnimationFrame(u, steps, before);
    }
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats != nullptr && stats->mHealingPoints > 0) {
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
        if (tiles.empty() || tiles.back() != tile) tiles.push_back(tile);
    }
    tiles.push_back(to);
    return tiles;
}

size_t ZVUCLandTransport::GetRendezvousIndex(size_t n, float vt, float vp)
{
    if (n == 0) return 0;
    const float sum = vt + vp;
    if (sum == 0.0f || !std::isfinite(sum)) return 0;
    const double share = std::fabs(double(n) * double(vt) / double(sum));
    if (!(share < double(n - 1))) return n - 1;
    return size_t(std::floor(share));
}

float ZVUCAirplane::GetTurningRadius(float speed, float turnRate)
{
    if (!(turnRate > 0.0f)) return 0.0f;
    return std::ceil(speed / turnRate);
}
