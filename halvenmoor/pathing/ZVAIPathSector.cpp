/*
 * Works out the size of the sector grid and answers questions about single sub-sectors from the
 * units now standing on their tiles. The sub-sector's kind selects which sort of unit
 * GetBlockingUnit looks for, while IsPassableFor looks for gates whatever the kind. Both read the
 * terrain view on each call, so their answers follow units and gate states as they change.
 */
#include "halvenmoor/pathing/ZVAIPathSector.h"

#include <cmath>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr std::int32_t kGateKind = 25;
constexpr std::uint32_t kWallClassFlag = 26;
// The state of a gate that is shut.
constexpr std::uint32_t kGateShutState = 15001;

std::int32_t OwnerNumber(const ZVComplexUnit& unit)
{
    return unit.GetOwner() != nullptr ? static_cast<std::int32_t>(unit.GetOwner()->GetPlayerNumber()) : -1;
}

bool MatchesKind(const ZVComplexUnit& unit, std::int32_t kind)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return false;
    switch (kind) {
    case 4: return c->mIsWood != 0;
    case 5: return OwnerNumber(unit) == 0 && c->IsBuilding();
    // A building without an owner has number -1, which is not 0, so it matches this kind and not
    // kind 5.
    case 12: return OwnerNumber(unit) != 0 && c->IsBuilding();
    case 13: return c->mClassFlags.Test(kWallClassFlag) && c->mKind != kGateKind;
    case 14: return c->mKind == kGateKind;
    default: return false;
    }
}

} // namespace

void ZVAIPathSectorRegionInformation::Initialize(long tilesPerSide, std::int32_t sectorSize)
{
    mSectorSize = sectorSize;
    mSectorArea = sectorSize * sectorSize;
    // A side of 100 tiles with sectors of 16 gives 6.25, rounded up to 7, so the last row and
    // column are only partly filled. A size of 0 gives no sectors instead of a division by zero.
    const float quotient = sectorSize > 0 ? static_cast<float>(tilesPerSide) / static_cast<float>(sectorSize) : 0.0f;
    mSectorsAcross = mSectorsDown = static_cast<std::int32_t>(std::ceil(quotient));
}

// Drops links keyed by the other's id and those it flanks. The result tells only whether it was a
// neighbour; links may have gone even when it is false. What the other holds about this one stays,
// so its side needs its own call.
bool ZVAIPathSubSector::RemoveLinksTo(const ZVAIPathSubSector* other)
{
    for (auto i = mLinks.begin(); i != mLinks.end();) {
        if (i->first == other->mID || i->second.first == other || i->second.second == other)
            i = mLinks.erase(i);
        else
            ++i;
    }
    const auto at = std::find(mNeighbours.begin(), mNeighbours.end(), other);
    if (at == mNeighbours.end()) return false;
    mNeighbours.erase(at);
    return true;
}

ZVComplexUnit* ZVAIPathSubSector::GetBlockingUnit(const ZVAITerrainView& map) const
{
    if (mKind != 4 && mKind != 5 && (mKind < 12 || mKind > 14)) return nullptr;
    // A negative coordinate would turn into a huge unsigned one in the casts below.
    if (mCentre.x < 0 || mCentre.y < 0) return nullptr;
    const auto x = static_cast<std::uint32_t>(mCentre.x), y = static_cast<std::uint32_t>(mCentre.y);
    if (!map.HasTile(x, y)) return nullptr;
    ZVComplexUnit* found = nullptr;
    map.ForEachUnitOnTile(x, y, [&](ZVComplexUnit& unit) {
        if (!MatchesKind(unit, mKind)) return true;
        found = &unit;
        return false;
    });
    return found;
}

bool ZVAIPathSubSector::IsPassableFor(const ZVAITerrainView& map, std::int32_t playerIndex) const
{
    // Kept across tiles: once a gate is found, a later tile without one is judged by that same
    // gate. Only before the first gate does an empty tile open the whole sub-sector.
    const ZVComplexUnit* gate = nullptr;
    for (long k = static_cast<long>(mTiles.Size()); k-- > 0;) {
        const U2DPoint<long> p = mTiles[k];
        if (p.x < 0 || p.y < 0) continue;
        const auto x = static_cast<std::uint32_t>(p.x), y = static_cast<std::uint32_t>(p.y);
        if (!map.HasTile(x, y)) continue;
        map.ForEachUnitOnTile(x, y, [&gate](const ZVComplexUnit& unit) {
            if (unit.GetClass() == nullptr || unit.GetClass()->mKind != kGateKind) return true;
            gate = &unit;
            return false;
        });
        // One tile that lets the player through is enough. False means that all tiles refused or
        // were off the map.
        if (gate == nullptr || gate->mHitPoints <= 0) return true;
        // Held shut: a closed count on a gate without a partner, or whose
        // partner has none itself.
        const ZVComplexUnit* partner = gate->mLinkedParent.Get();
        if (gate->mHeld != 0 && (partner == nullptr || partner->mLinkedParent.Get() == nullptr)) continue;
        if (gate->mStateCode != kGateShutState) return true;
        const std::int32_t owner = OwnerNumber(*gate);
        const auto* ownerPlayer = dynamic_cast<const ZVPlayer*>(gate->GetOwner());
        // The index must not be negative before it is cast for the stance lookup. An index of -1
        // still equals the number of a gate without an owner.
        const bool welcome = playerIndex == owner ||
                             (ownerPlayer != nullptr && playerIndex >= 0 &&
                              ownerPlayer->GetStance(static_cast<std::uint32_t>(playerIndex)) == 0);
        // A locked gate that is shut refuses its own owner too.
        if (welcome && gate->mGateLocked == 0) return true;
    }
    return false;
}
