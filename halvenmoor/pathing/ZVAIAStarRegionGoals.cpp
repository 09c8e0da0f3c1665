#include "halvenmoor/pathing/ZVAIAStarRegionGoals.h"

#include <cmath>

#include "corvane/error/ESError.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"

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

long ZVAIAStarHillGoal::LevelOf(const ZVAITerrainView& map, std::uint32_t x, std::uint32_t y)
{
    const double h = static_cast<double>(map.GetTileHeight(x, y));
    const double half = static_cast<double>(map.GetTileSize()) * 0.5;
    if (!(half > 0.0)) return 0;
    const float q = static_cast<float>(h / half + 0.00001);
    return static_cast<long>(std::floor(q));
}

bool ZVAIAStarHillGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (!mMap->HasTile(x, y)) return false;
    if (mMap->GetTerrainType(x, y) == kzvTerrainNine) return false;
    const long level = LevelOf(*mMap, x, y);
    if (level < kHillLevel) return false;
    const std::uint16_t continent = mManager == nullptr ? 0 : mManager->GetRegionIDAt(static_cast<long>(x), static_cast<long>(y));
    if (mContinentID == 0)
        mContinentID = continent;
    else if (continent != mContinentID)
        return false;
    ++mTileCount;
    mLevelSum += level;
    return true;
}

bool ZVAIAStarHillGoal::AssignRegion()
{
    mTileList.clear();
    mTileList.reserve(mTileCount);
    mAssigned = mNextHillID <= kLastHillID;
    if (!mAssigned)
        ESReportMessage("Map analysis: more than %u hills; the rest keep no hill id", static_cast<unsigned>(kLastHillID));
    // A refused flood still marks its tiles taken (hill id 0, continent kept
    // as 0xFFFF) so that the pass does not flood them again.
    const ZVAIHillCell cell{mAssigned ? mContinentID : static_cast<std::uint16_t>(0xFFFF),
                            static_cast<std::uint16_t>(mAssigned ? mNextHillID : 0)};
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        mStorage->RegionAt(n.x, n.y) = cell;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    return mAssigned;
}

void ZVAIAStarHillGoal::FinishRegion()
{
    if (mAssigned) {
        auto hill = std::make_unique<ZVAIHill>(mContinentID, static_cast<std::uint16_t>(mNextHillID));
        hill->SetTiles(mTileList);
        mStorage->SetClearRect(hill->GetBounds());
        mHills[static_cast<std::uint16_t>(mNextHillID)] = std::move(hill);
        ++mNextHillID;
    } else if (!mTileList.empty()) {
        U2DRectangle<long> r(mTileList.back());
        for (const U2DPoint<long>& p : mTileList) r.ExpandToInclude(p);
        mStorage->SetClearRect(r);
    }
    mTileCount = 0;
    mLevelSum = 0;
    mTileList.clear();
    mContinentID = 0;
    mAssigned = false;
}
