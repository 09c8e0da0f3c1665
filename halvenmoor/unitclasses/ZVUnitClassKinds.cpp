/*
 * Turns a table record into the unit class object of its kind and holds the shared table of
 * movement models those objects are built with. Models are stored by number first; creating a
 * class then looks its model up and passes the pointer on, so a model stored later does not reach
 * classes already built. The rest links units to the map tiles they cover and gives new resource
 * units their type and amount.
 */
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"

#include <array>
#include <atomic>
#include <new>

#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Every slot starts null. The table does not own the models: storing over a slot deletes nothing.
std::array<std::atomic<ZVPhysicsModel*>, kzvMovementModelCount> gMovementModels{};

// Movement model number of each kind (-1: none).
constexpr std::array<int8_t, kzvUnitClassKindCount> kKindModels = {
    -1, -1, 8, 1, 4, 0, 0, 2, 3, 6, 5, 6, 7, 0, 4, 0, 0, 2, 4, 8, 7, 4, 4, 0, 8, 8, 2, 9, 10, 8, 8, 0,
};

ZVPhysicsModel* Model(ZVMovementModelId id) { return ZVGetMovementModel(id); }

} // namespace

ZVPhysicsModel* ZVGetMovementModel(ZVMovementModelId id)
{
    // A negative id becomes a huge unsigned value here, so the single bound test rejects both
    // ends.
    const auto n = size_t(id);
    return n < gMovementModels.size() ? gMovementModels[n].load() : nullptr;
}

void ZVSetMovementModel(ZVMovementModelId id, ZVPhysicsModel* model)
{
    const auto n = size_t(id);
    if (n < gMovementModels.size()) gMovementModels[n].store(model);
}

int32_t ZVMovementModelOfKind(int32_t kind)
{
    // Kind 21 gives 4 (Naval), for example. ZVCreateUnitClass does not read this table, so a
    // kind's model must be changed in both places.
    return kind >= 0 && kind < kzvUnitClassKindCount ? kKindModels[size_t(kind)] : -1;
}

// The caller receives a raw pointer; null means either an unknown kind or a failed allocation.
ZVUnitClass* ZVCreateUnitClass(const ZVTableRecord& r, const ZVUnitClassSources& s)
{
    using M = ZVMovementModelId;
    switch (r.GetInt(292)) {
    case 0: return new (std::nothrow) ZVUCAmbient(r, s);
    case 1: return new (std::nothrow) ZVUCResource(r, s);
    case 2:
    case 19: return new (std::nothrow) ZVUCBuilding(r, Model(M::Building), s);
    case 3: return new (std::nothrow) ZVUCAirplane(r, Model(M::Airplane), s);
    case 4: return new (std::nothrow) ZVUCNaval(r, s);
    case 5:
    case 15: return new (std::nothrow) ZVUCLand(r, s);
    case 6: return new (std::nothrow) ZVUCLandCitizen(r, s);
    case 7: return new (std::nothrow) ZVUCHelicopter(r, s);
    case 8: return new (std::nothrow) ZVUCHovercraft(r, s);
    case 9: return new (std::nothrow) ZVUCProjectile(r, s);
    case 10: return new (std::nothrow) ZVUCSubmergedNaval(r, Model(M::SubmergedNaval), s);
    case 11: return new (std::nothrow) ZVUCBomb(r, s);
    case 12: return new (std::nothrow) ZVUCMissile(r, s);
    case 13: return new (std::nothrow) ZVUCLandPriest(r, Model(M::Land), s);
    case 14: return new (std::nothrow) ZVUCNavalPriest(r, s);
    case 16: return new (std::nothrow) ZVUCLandTransport(r, s);
    case 17: return new (std::nothrow) ZVUCHelicopterTransport(r, s);
    case 18: return new (std::nothrow) ZVUCNavalTransport(r, s);
    case 20: return new (std::nothrow) ZVUCTorpedo(r, s);
    // Behaves as a building but is given the ship model.
    case 21: return new (std::nothrow) ZVUCNavalBuilding(r, Model(M::Naval), s);
    case 22: return new (std::nothrow) ZVUCNavalCitizen(r, s);
    case 23: return new (std::nothrow) ZVUCLandMilitaryHero(r, Model(M::Land), s);
    case 24: return new (std::nothrow) ZVUCMiningBuilding(r, Model(M::Building), s);
    case 25: return new (std::nothrow) ZVUCGate(r, Model(M::Building), s);
    case 26: return new (std::nothrow) ZVUCHelicopterPriest(r, s);
    case 27: return new (std::nothrow) ZVUCSeaAnimal(r, s);
    case 28: return new (std::nothrow) ZVUCAirAnimal(r, s);
    case 29: return new (std::nothrow) ZVUCFortress(r, s);
    case 30: return new (std::nothrow) ZVUCTowerTransport(r, s);
    case 31: return new (std::nothrow) ZVUCMobileBuilding(r, Model(M::Land), s);
    default: return nullptr;
    }
}

// Covers the unit's present tile coordinates, so unlinking must run before they change, with the
// side used for linking.
void ZVForEachFootprintTile(ZVUnit& unit, int32_t side, bool add)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    auto apply = [&](RTSTile* tile) {
        if (tile == nullptr) return;
        if (add)
            tile->AddUnit(&unit);
        else
            tile->RemoveUnit(&unit);
    };
    apply(unit.GetTile());
    if (map == nullptr || side <= 1) return;
    // The unit's tile is the lowest corner: side 3 at (10, 20) covers x 10 to 12 and y 20 to 22.
    const int32_t x0 = unit.GetTileX();
    const int32_t y0 = unit.GetTileY();
    for (int32_t x = x0; x < x0 + side; ++x)
        for (int32_t y = y0; y < y0 + side; ++y) {
            // The unit's own tile was handled above and would be linked twice; negative
            // coordinates must go before the unsigned casts.
            if ((x == x0 && y == y0) || x < 0 || y < 0) continue;
            apply(map->GetTileAt((unsigned long)x, (unsigned long)y));
        }
}

void ZVUCResource::AddToTile(ZVUnit& unit)
{
    // Only linking is refused; RemoveFromTile has no such test, so a queued unit can still be
    // unlinked.
    if (unit.GetIsQueuedForRemoval()) return;
    ZVForEachFootprintTile(unit, mTileSize, true);
}

void ZVUCResource::InitializeNewSimpleUnit(ZVUnit& unit)
{
    ZVUnitClass::InitializeNewSimpleUnit(unit);
    unit.mResourceType = mResourceType;
    // With type 0 the amount stays as the base start left it.
    if (mResourceType != 0) unit.mResourceAmount = mResourceAmount;
}
