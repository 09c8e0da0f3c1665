#include "halvenmoor/pathing/ZVAIAStarRegionGoals.h"

#include "corvane/error/ESError.h"

std::uint8_t ZVAIAStarContinentGoal::KindOfTile(const ZVAITerrainView& map, std::uint32_t x, std::uint32_t y)
{
    if (map.IsEdgeTile(x, y)) return kzvContinentEdge;
    const std::uint32_t terrain = map.GetTerrainType(x, y);
    if (terrain == kzvTerrainWater) return kzvContinentWater;
    if (terrain == kzvTerrainNine) return kzvContinentNine;
    return kzvContinentLand;
}

bool ZVAIAStarContinentGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (!mMap->HasTile(x, y)) return false;
    const std::uint32_t terrain = mMap->GetTerrainType(x, y);
    const bool edge = mMap->IsEdgeTile(x, y);
    if (mFloodKind == 0) {
        mFloodKind = KindOfTile(*mMap, x, y);
    } else {
        bool matches;
        switch (mFloodKind) {
        case kzvContinentLand: matches = terrain != kzvTerrainWater && terrain != kzvTerrainNine; break;
        case kzvContinentWater: matches = terrain == kzvTerrainWater; break;
        case kzvContinentNine: matches = terrain == kzvTerrainNine; break;
        case kzvContinentEdge: matches = edge; break;
        default: matches = false; break;
        }
        if (!matches) return false;
    }
    if (edge != (mFloodKind == kzvContinentEdge)) return false;
    ++mTileCount;
    return true;
}

bool ZVAIAStarContinentGoal::AssignRegion()
{
    mTileList.clear();
    mTileList.reserve(mTileCount);
    mAssigned = mNextContinentID <= kLastContinentID;
    if (!mAssigned)
        ESReportMessage("Map analysis: more than %u continents; the rest keep no continent id",
                        static_cast<unsigned>(kLastContinentID));
    const ZVAIContinentCell cell{mFloodKind, static_cast<std::uint16_t>(mAssigned ? mNextContinentID : 0)};
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        mStorage->RegionAt(n.x, n.y) = cell;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    return mAssigned;
}

void ZVAIAStarContinentGoal::FinishRegion()
{
    if (mAssigned) {
        auto continent = std::make_unique<ZVAIContinent>(static_cast<std::uint16_t>(mNextContinentID), mFloodKind);
        continent->SetTiles(mTileList);
        mStorage->SetClearRect(continent->GetBounds());
        mContinents[static_cast<std::uint16_t>(mNextContinentID)] = std::move(continent);
        ++mNextContinentID;
    } else if (!mTileList.empty()) {
        // No region object: the next reset clears the flood's own tiles.
        U2DRectangle<long> r(mTileList.back());
        for (const U2DPoint<long>& p : mTileList) r.ExpandToInclude(p);
        mStorage->SetClearRect(r);
    }
    mTileCount = 0;
    mTileList.clear();
    mFloodKind = 0;
    mAssigned = false;
}
