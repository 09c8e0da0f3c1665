/*
 * Marks a unit that is about to move as stuck when its tile holds a tree or is a cliff, and gives
 * its pending replacement the same marks. Both Apply overrides run the one Unstick template and
 * differ only in the tile test, the byte and the status bit they pass in.
 */
#include "halvenmoor/unitclasses/ZVUnitFunctors.h"

#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr uint32_t kMoveRequestedBit = 4;
constexpr uint32_t kUnstickTreesBit = 3;
constexpr uint32_t kUnstickCliffsBit = 10;
constexpr uint32_t kCliffTerrain = 9;

const RTSTile* TileUnder(const ZVComplexUnit& unit)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // Negative coordinates are turned away before the casts below, which would turn -1 into a huge
    // unsigned index.
    if (map == nullptr || unit.GetTileX() < 0 || unit.GetTileY() < 0) return nullptr;
    return map->GetTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY());
}

bool HoldsTree(const RTSTile& tile)
{
    for (const RTSTUnitList* node = tile.GetUnitList(); node != nullptr; node = node->mNext) {
        const auto* other = static_cast<const ZVUnit*>(node->mUnit);
        if (other != nullptr && other->GetClass() != nullptr && other->GetClass()->mIsWood != 0) return true;
    }
    return false;
}

// The unit that replaces this one with the same owner, or null.
ZVComplexUnit* SameOwnerReplacement(const ZVComplexUnit& unit)
{
    if (gPhysicsThread == nullptr) return nullptr;
    std::pair<RTSUnit*, RTSUnit*> pair{nullptr, nullptr};
    if (gPhysicsThread->GetUnitReplacementState(&unit, &pair) == 0) return nullptr;
    // The answer counts only when the pair starts with this very unit and the owner is unchanged.
    if (pair.first != &unit || pair.second == nullptr || pair.second->GetOwner() != unit.GetOwner()) return nullptr;
    return static_cast<ZVUnit*>(pair.second)->GetComplexUnit();
}

template <class Stands>
void Unstick(ZVComplexUnit& unit, Stands stands, uint8_t ZVComplexUnit::*stuck, uint32_t bit)
{
    if (!unit.mFlags.Test(kMoveRequestedBit)) return;
    ZVComplexUnit* replacement = SameOwnerReplacement(unit);
    // The replacement is judged by the tile of the unit it replaces, not by a tile of its own.
    const RTSTile* tile = TileUnder(unit);
    if (tile != nullptr && stands(*tile)) {
        unit.*stuck = 1;
        if (replacement != nullptr) replacement->*stuck = 1;
    }
    // This stands outside the tile test, so a unit on open ground gets the bit without the stuck
    // byte.
    unit.mFlags.Set(bit);
    if (replacement != nullptr) replacement->mFlags.Set(bit);
}

} // namespace

void ZVUUFUnstickUnitsFromTrees::Apply(ZVComplexUnit& unit)
{
    Unstick(unit, HoldsTree, &ZVComplexUnit::mTraverseFlagA, kUnstickTreesBit);
}

void ZVUUFUnstickUnitsFromCliffs::Apply(ZVComplexUnit& unit)
{
    Unstick(
        unit, [](const RTSTile& tile) { return tile.GetTerrainKind() == kCliffTerrain; }, &ZVComplexUnit::mTraverseFlagB,
        kUnstickCliffsBit);
}
