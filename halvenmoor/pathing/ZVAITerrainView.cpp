#include "halvenmoor/pathing/ZVAITerrainView.h"

#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

constexpr std::int32_t kResourceKind = 1;
constexpr std::int32_t kGateKind = 25;
constexpr std::uint32_t kWallClassFlag = 26;
constexpr std::uint32_t kPineForestSet = 431;
constexpr std::uint32_t kBroadleafForestSet = 430;

std::int32_t OwnerNumber(const ZVComplexUnit& unit)
{
    return unit.GetOwner() != nullptr ? static_cast<std::int32_t>(unit.GetOwner()->GetPlayerNumber()) : 0;
}

} // namespace

bool ZVAIClassBlocksMovement(const ZVUnitClass* unitClass)
{
    return unitClass != nullptr && (unitClass->IsBuilding() || unitClass->mKind == kGateKind);
}

std::uint32_t ZVAIGetClassForestKind(const ZVUnitClass* unitClass)
{
    if (unitClass == nullptr || unitClass->mIsWood == 0) return 0;
    const auto id = static_cast<std::uint32_t>(unitClass->mId);
    if (unitClass->mId >= 0 && ZVIsUnitInUnitSet(id, kPineForestSet)) return 3;
    if (unitClass->mId >= 0 && ZVIsUnitInUnitSet(id, kBroadleafForestSet)) return 1;
    return 2;
}

bool ZVAITerrainView::UnitsLetPass(std::uint32_t x, std::uint32_t y, const ZVComplexUnit* mover) const
{
    for (std::size_t i = 0;; ++i) {
        const ZVComplexUnit* unit = GetUnitOnTile(x, y, i);
        if (unit == nullptr) return true;
        if (unit != mover && !unit->IsPassableFor(mover)) return false;
    }
}

namespace {

// The widest footprint a class may have (tiles per side).
constexpr std::int32_t kWidestFootprint = 8;

bool Listed(const RTSTile& tile, const RTSUnit* unit)
{
    for (RTSTUnitList* node = tile.GetUnitList(); node != nullptr; node = node->mNext)
        if (node->mUnit == unit) return true;
    return false;
}

} // namespace

// A building stands on every tile of its square footprint, but only its own
// tile lists it: the tile's own units come first, then those whose square
// from a nearby corner tile covers it (corners from the nearest row and
// column outward, each corner's list in order).
ZVComplexUnit* ZVAIMapTerrainView::GetUnitOnTile(std::uint32_t x, std::uint32_t y, std::size_t index) const
{
    const RTSTile* tile = mMap.GetTileAt(x, y);
    if (tile == nullptr) return nullptr;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(node->mUnit);
        if (unit == nullptr) continue;
        if (index == 0) return unit;
        --index;
    }
    const auto tx = static_cast<std::int32_t>(x), ty = static_cast<std::int32_t>(y);
    for (std::int32_t dx = 0; dx < kWidestFootprint && dx <= tx; ++dx)
        for (std::int32_t dy = 0; dy < kWidestFootprint && dy <= ty; ++dy) {
            if (dx == 0 && dy == 0) continue;
            const std::int32_t cx = tx - dx, cy = ty - dy;
            const RTSTile* corner = mMap.GetTileAt(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
            if (corner == nullptr) continue;
            for (RTSTUnitList* node = corner->GetUnitList(); node != nullptr; node = node->mNext) {
                auto* unit = dynamic_cast<ZVComplexUnit*>(node->mUnit);
                if (unit == nullptr || unit->GetClass() == nullptr) continue;
                const std::int32_t side = unit->GetClass()->mTileSize;
                if (side <= dx || side <= dy || unit->GetTileX() != cx || unit->GetTileY() != cy) continue;
                if (Listed(*tile, unit)) continue;
                if (index == 0) return unit;
                --index;
            }
        }
    return nullptr;
}

std::uint32_t ZVAIMapTerrainView::GetForestKind(std::uint32_t x, std::uint32_t y) const
{
    const RTSTile* tile = mMap.GetTileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == kzvTerrainWater) return 0;
    for (std::size_t i = 0;; ++i) {
        const ZVComplexUnit* unit = GetUnitOnTile(x, y, i);
        if (unit == nullptr) return 0;
        if (const std::uint32_t kind = ZVAIGetClassForestKind(unit->GetClass())) return kind;
    }
}

std::uint32_t ZVAIMapTerrainView::GetTreeCount(std::uint32_t x, std::uint32_t y) const
{
    std::uint32_t trees = 0;
    for (std::size_t i = 0;; ++i) {
        const ZVComplexUnit* unit = GetUnitOnTile(x, y, i);
        if (unit == nullptr) return trees;
        if (unit->GetClass() != nullptr && unit->GetClass()->mIsWood != 0 && unit->mResourceAmount > 0) ++trees;
    }
}

bool ZVAIMapTerrainView::GetBlockingUnit(std::uint32_t x, std::uint32_t y, BlockingUnit& out) const
{
    for (std::size_t i = 0;; ++i) {
        const ZVComplexUnit* unit = GetUnitOnTile(x, y, i);
        if (unit == nullptr) return false;
        const ZVUnitClass* c = unit->GetClass();
        if (!ZVAIClassBlocksMovement(c) || (unit->mHitPoints <= 0 && c->mKind != kResourceKind)) continue;
        out.mUnitID = static_cast<std::int32_t>(unit->GetID());
        out.mOwner = OwnerNumber(*unit);
        out.mGate = c->mKind == kGateKind;
        out.mWall = c->mClassFlags.Test(kWallClassFlag);
        return true;
    }
}
