/*
 * Answers travel and shore questions about one continent from the lists stored on it. The id lists
 * and the shore points are kept in ascending order because look-ups search them by halving, while
 * the walks over them run from the end. Chain ids must have been stamped before AreConnected can
 * join two different continents.
 */
#include "halvenmoor/pathing/ZVAIContinent.h"

#include "halvenmoor/pathing/ZVAIContinentManager.h"

// The two low mask bits pick one of the three chain ids: 1 or 5 reads entry 0, 2 or 6 entry 1, and
// 3 or 7 entry 2. Land alone, mask 4, joins a continent only to itself. A chain id of 0 means no
// chain, so two unchained continents do not match.
bool ZVAIContinent::AreConnected(const ZVAIContinent* a, const ZVAIContinent* b, std::uint32_t mask)
{
    if (a != nullptr && a == b) return true;
    if (mask == 0 || a == nullptr || b == nullptr) return false;
    int pass;
    if ((mask & 1) == 0) {
        if ((mask & 2) == 0) return false;
        pass = 1;
    } else {
        pass = (mask & 2) != 0 ? 2 : 0;
    }
    if (a->mChainIDs[pass] == 0) return false;
    return b->mChainIDs[pass] == a->mChainIDs[pass];
}

void ZVAIContinent::AddPathAreaID(std::uint16_t id)
{
    auto at = std::lower_bound(mPathAreaIDs.begin(), mPathAreaIDs.end(), id);
    if (at == mPathAreaIDs.end() || *at != id) mPathAreaIDs.insert(at, id);
}

void ZVAIContinent::RemovePathAreaID(std::uint16_t id)
{
    auto at = std::lower_bound(mPathAreaIDs.begin(), mPathAreaIDs.end(), id);
    if (at != mPathAreaIDs.end() && *at == id) mPathAreaIDs.erase(at);
}

void ZVAIContinent::AddHillID(std::uint16_t id)
{
    mHillIDs.push_back(id);
    std::stable_sort(mHillIDs.begin(), mHillIDs.end());
}

void ZVAIContinent::SortShorePoints(bool unique)
{
    // unique removes only neighbouring repeats and IsShorePoint searches by halving, so both
    // depend on this sort.
    std::stable_sort(mShorePoints.begin(), mShorePoints.end());
    if (unique) mShorePoints.erase(std::unique(mShorePoints.begin(), mShorePoints.end()), mShorePoints.end());
}

// Appends to points and keeps what they held, unlike GetShorePointsForGroups, which clears them
// first.
void ZVAIContinent::GetShorePointsTouchingContinent(const ZVAIContinentManager& manager, std::uint16_t id,
                                                    std::vector<Point>& points, bool firstOnly) const
{
    if (!firstOnly) points.reserve(points.size() + mShorePoints.size());
    for (std::size_t i = mShorePoints.size(); i-- > 0;) {
        const Point& s = mShorePoints[i];
        if (id != 0 && !manager.TouchesContinent(s.x, s.y, id)) continue;
        points.push_back(s);
        if (firstOnly) return;
    }
}

void ZVAIContinent::GetShorePointsForGroups(const ZVAIContinentManager& manager, const std::vector<std::uint16_t>& ids,
                                            std::vector<Point>& points) const
{
    points.clear();
    if (ids.empty() || std::find(ids.begin(), ids.end(), 0) != ids.end()) {
        points = mShorePoints;
        return;
    }
    auto listed = [&](std::uint16_t g) { return std::find(ids.begin(), ids.end(), g) != ids.end(); };
    static constexpr long kDX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr long kDY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (std::size_t i = mShorePoints.size(); i-- > 0;) {
        const Point& s = mShorePoints[i];
        const ZVAIPathArea* area = manager.GetPathAreaAt(s.x, s.y);
        // A group on the tile's own area settles the matter; neighbours are asked only when the
        // tile has no area or its area no group.
        if (area != nullptr && area->mGroup1ID != 0) {
            if (listed(area->mGroup1ID)) points.push_back(s);
            continue;
        }
        const ZVAIContinent* c = manager.GetContinentAt(s.x, s.y);
        if (c == nullptr || c->GetContinentKind() != kzvContinentLand) continue;
        for (int k = 0; k < 8; ++k) {
            const long x = s.x + kDX[k], y = s.y + kDY[k];
            if (x < 0 || y < 0 || x >= manager.GetWidth() || y >= manager.GetWidth()) continue;
            // A list with 0 was answered at the top, so a neighbour without a group never matches
            // here.
            if (listed(manager.GetPathAreaGroupAt(x, y, 1))) {
                points.push_back(s);
                break;
            }
        }
    }
}

ZVAIPathArea* ZVAIContinent::FindPathAreaAt(const ZVAIContinentManager& manager, const Point& p) const
{
    for (auto id = mPathAreaIDs.rbegin(); id != mPathAreaIDs.rend(); ++id) {
        ZVAIPathArea* area = manager.GetPathArea(*id);
        if (area != nullptr && area->ContainsTile(p)) return area;
    }
    return nullptr;
}

bool ZVAIContinent::GetClosestTilesTo(const ZVAIArea& other, Point& here, Point& there) const
{
    const auto* continent = other.GetKind() == kzvAreaContinent ? dynamic_cast<const ZVAIContinent*>(&other) : nullptr;
    // Both continents need shore points for the short way, though only this one's are measured,
    // against the other's hull.
    if (mShorePoints.empty() || continent == nullptr || continent->mShorePoints.empty())
        return ZVAIArea::GetClosestTilesTo(other, here, there);
    NearestToHull(mShorePoints, other.GetHull(), here, there);
    return true;
}
