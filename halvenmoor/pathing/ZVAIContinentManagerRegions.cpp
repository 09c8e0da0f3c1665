// The continent manager's choke points and rectangle areas: their filing,
// the edge pruning and the queries.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "halvenmoor/pathing/ZVAIContinentManager.h"

// Keeps choke points in a table by number and rectangle areas in a table by id; the tables own
// them, while mAreaRegistry holds bare pointers by serial. A region therefore leaves the registry
// before its table entry is freed. Continents hold choke point numbers rather than pointers, so a
// number can outlive its choke point and the queries test each lookup for null. The iteration
// count grows in steps with the size value: 48 gives 4, 49 gives 5 and 107 gives 7.
int ZVAIContinentManager::ChokePointIterations(long sizeValue)
{
    if (sizeValue <= 48) return 4;
    if (sizeValue <= 58) return 5;
    if (sizeValue <= 106) return 6;
    return 7;
}

void ZVAIContinentManager::RegisterChokePoint(std::unique_ptr<ZVAIChokePoint> choke)
{
    if (choke == nullptr) return;
    const std::uint32_t number = choke->mChokeNumber;
    // The number is the index, so the table grows to reach it: number 5 on an empty table makes
    // six slots, of which 0 to 4 stay null.
    if (number >= mChokePoints.size()) mChokePoints.resize(number + 1);
    if (ZVAIContinent* c = GetContinent(choke->mContinentID)) c->AddChokePointID(number);
    // The registry takes the bare pointer before the move below, which leaves choke null.
    mAreaRegistry[choke->GetSerial()] = choke.get();
    mChokePoints[number] = std::move(choke);
}

namespace {

// Whether the two regions come within one orthogonal step (the first's own
// nearest-tiles rule).
bool Touch(const ZVAIArea& from, const ZVAIArea& to)
{
    // A squared distance below 2 lets through 0, a shared tile, and 1, an orthogonal neighbour. A
    // diagonal neighbour gives 2 and does not touch.
    U2DPoint<long> here, there;
    return from.GetClosestTilesTo(to, here, there) && here.DistanceToSquared(there) < 2;
}

} // namespace

// Removes a choke point that touches an edge continent when the regions it joins touch edge
// continents often enough as well. Without edge continents nothing is pruned.
void ZVAIContinentManager::PruneEdgeChokePoints()
{
    std::vector<const ZVAIContinent*> edges;
    for (std::size_t i = mContinents.size(); i-- > 0;)
        if (mContinents[i] != nullptr && mContinents[i]->GetContinentKind() == kzvContinentEdge)
            edges.push_back(mContinents[i].get());
    if (edges.empty()) return;
    for (std::size_t n = mChokePoints.size(); n-- > 0;) {
        ZVAIChokePoint* choke = mChokePoints[n].get();
        if (choke == nullptr) continue;
        const bool touches =
            std::any_of(edges.rbegin(), edges.rend(), [&](const ZVAIContinent* edge) { return Touch(*edge, *choke); });
        if (!touches) continue;
        long count = 0;
        for (auto label = choke->mLabels.rbegin(); label != choke->mLabels.rend(); ++label) {
            const ZVAIArea* region = FindArea(*label);
            // A label that finds no region adds nothing to the count, yet it still counts in
            // mLabels.size() below.
            if (region == nullptr) continue;
            // The count is of pairs, so one region touching two edge continents adds 2. An edge
            // continent that is itself the labelled region is not compared with itself.
            for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge)
                if (*edge != region && Touch(**edge, *region)) ++count;
        }
        // With two labels one touch is enough, with three it takes two. The test for more than 0
        // keeps a choke point with a single label, where 0 >= 0 would otherwise remove it.
        if (count > 0 && count >= static_cast<long>(choke->mLabels.size()) - 1) {
            // The continent's list keeps the number; its entry is null now.
            RemoveAreaOverlay(choke);
            // The overlay and the registry are cleared while the choke point still exists, since
            // both are found through it.
            UnregisterArea(*choke);
            mChokePoints[n].reset();
        }
    }
}

namespace {

// A side rounded to a tile, in double so that any finite value fits.
double RoundSide(float v) { return std::floor(static_cast<double>(v) + 0.5); }

// The rectangle of a placed area on a map of width w: false for an area
// that is not placed, has a side that is no number, no width or height, or
// lies wholly off the map.
bool ClipPlacedArea(const ZVAIPlacedArea& a, long w, U2DRectangle<long>& out)
{
    if (!a.mPlaced || w <= 0) return false;
    if (!std::isfinite(a.mLeft) || !std::isfinite(a.mRight) || !std::isfinite(a.mBottom) || !std::isfinite(a.mTop))
        return false;
    // The unrounded sides are compared, so a narrow area is not lost: left 3.1 and right 3.4 both
    // round to 3 and give one column of tiles.
    if (!(a.mRight > a.mLeft) || !(a.mTop > a.mBottom)) return false;
    const double last = static_cast<double>(w - 1);
    // Halves round up: 2.5 becomes 3 and -0.5 becomes 0, so an area whose right side is -0.5 still
    // reaches column 0.
    double left = RoundSide(a.mLeft), right = RoundSide(a.mRight);
    double bottom = RoundSide(a.mBottom), top = RoundSide(a.mTop);
    // This has to come before the clamping, which would pull an area lying outside onto the border
    // tiles.
    if (right < 0.0 || top < 0.0 || left > last || bottom > last) return false;
    left = std::clamp(left, 0.0, last);
    right = std::clamp(right, 0.0, last);
    bottom = std::clamp(bottom, 0.0, last);
    top = std::clamp(top, 0.0, last);
    out = U2DRectangle<long>(static_cast<long>(top), static_cast<long>(left), static_cast<long>(right),
                             static_cast<long>(bottom));
    return true;
}

} // namespace

void ZVAIContinentManager::DropChokePointsAndRectangleAreas()
{
    // Choke points lose their overlay and registry entry while the table still owns them. The
    // continents' number lists are emptied too, so that a later analysis does not find old numbers
    // in them.
    for (const auto& choke : mChokePoints)
        if (choke != nullptr) {
            RemoveAreaOverlay(choke.get());
            UnregisterArea(*choke);
        }
    for (const auto& area : mRectangleAreas)
        if (area != nullptr) UnregisterArea(*area);
    for (const auto& c : mContinents)
        if (c != nullptr) c->mChokePointIDs.clear();
    mChokePoints.clear();
    mRectangleAreas.clear();
}

void ZVAIContinentManager::BuildRectangleAreas(const ZVAITerrainView& map)
{
    std::vector<ZVAIPlacedArea> placed;
    map.CollectPlacedAreas(placed);
    struct Counting {
        std::uint32_t mScenarioID;
        U2DRectangle<long> mRect;
    };
    std::vector<Counting> counting;
    for (const ZVAIPlacedArea& a : placed) {
        U2DRectangle<long> r;
        if (ClipPlacedArea(a, map.GetWidth(), r)) counting.push_back({a.mID, r});
    }
    if (counting.empty()) return;
    // Ids start at 1, so slot 0 stays null and three areas need four slots.
    mRectangleAreas.resize(counting.size() + 1);
    std::uint16_t nextID = 1;
    // Ids and serials are given from the last collected area to the first: of three areas the
    // third gets id 1 and the first id 3. GetRectangleAreaAt searches from the highest id down, so
    // where areas built here overlap, the one collected first answers.
    for (auto c = counting.rbegin(); c != counting.rend(); ++c) {
        auto area = std::make_unique<ZVAIRectangleArea>();
        area->mID = nextID++;
        area->SetSerial(++mNextAreaSerial);
        area->mScenarioAreaID = c->mScenarioID;
        area->mRectangle = c->mRect;
        area->mMapWidth = map.GetWidth();
        std::vector<U2DPoint<long>> tiles;
        // Both sides belong to the rectangle, hence the + 1: left 2 to right 4 is three columns.
        tiles.reserve(static_cast<std::size_t>((c->mRect.right - c->mRect.left + 1) * (c->mRect.top - c->mRect.bottom + 1)));
        for (long y = c->mRect.bottom; y <= c->mRect.top; ++y)
            for (long x = c->mRect.left; x <= c->mRect.right; ++x) tiles.emplace_back(x, y);
        area->SetTiles(tiles);
        RegisterRectangleArea(std::move(area));
    }
}

// Takes ownership of an area whose id and serial are already set, since they are the keys it is
// filed under.
void ZVAIContinentManager::RegisterRectangleArea(std::unique_ptr<ZVAIRectangleArea> area)
{
    if (area == nullptr) return;
    const std::uint16_t id = area->mID;
    if (id >= mRectangleAreas.size()) mRectangleAreas.resize(static_cast<std::size_t>(id) + 1);
    area->CountContinents(*this);
    mAreaRegistry[area->GetSerial()] = area.get();
    mRectangleAreas[id] = std::move(area);
}

ZVAIRectangleArea* ZVAIContinentManager::GetRectangleAreaAt(const U2DPoint<long>& p) const
{
    for (std::size_t i = mRectangleAreas.size(); i-- > 0;)
        if (mRectangleAreas[i] != nullptr && mRectangleAreas[i]->ContainsTile(p)) return mRectangleAreas[i].get();
    return nullptr;
}

// Searches just the choke points listed by the land continent under the tile, from the end of its
// list. A tile on another kind of continent, or on none, gives null.
ZVAIChokePoint* ZVAIContinentManager::GetChokePointAt(const U2DPoint<long>& p) const
{
    const ZVAIContinent* c = GetContinentAt(p.x, p.y);
    if (c == nullptr || c->GetContinentKind() != kzvContinentLand) return nullptr;
    for (auto id = c->mChokePointIDs.rbegin(); id != c->mChokePointIDs.rend(); ++id) {
        ZVAIChokePoint* choke = GetChokePoint(*id);
        if (choke != nullptr && choke->ContainsTile(p)) return choke;
    }
    return nullptr;
}

void ZVAIContinentManager::GetChokePointsOfContinent(std::uint16_t id, std::vector<ZVAIChokePoint*>& out,
                                                     bool clearFirst) const
{
    if (clearFirst) out.clear();
    // Id 0 stands for the whole map here, not for a continent. Otherwise an unknown id adds
    // nothing, though out has already been emptied if clearFirst was set.
    if (id == 0) {
        for (std::size_t i = mChokePoints.size(); i-- > 0;)
            if (mChokePoints[i] != nullptr) out.push_back(mChokePoints[i].get());
        return;
    }
    const ZVAIContinent* c = GetContinent(id);
    if (c == nullptr) return;
    for (auto n = c->mChokePointIDs.rbegin(); n != c->mChokePointIDs.rend(); ++n)
        if (ZVAIChokePoint* choke = GetChokePoint(*n)) out.push_back(choke);
}

// Writes both tables in index order, skipping null slots, so two analyses with the same regions,
// serials and counts give the same text and can be compared as strings.
std::string ZVAIContinentManager::FormatAnalysisDigest() const
{
    std::string out;
    char line[160];
    for (const auto& choke : mChokePoints) {
        if (choke == nullptr) continue;
        std::vector<U2DPoint<long>> tiles;
        choke->GetTiles().BuildPointList(tiles, 1);
        std::snprintf(line, sizeof line, "choke %u serial %u continent %u tiles %zu:", choke->mChokeNumber,
                      choke->GetSerial(), choke->mContinentID, tiles.size());
        out += line;
        // Each tile is formatted and appended by itself, so the length of the list is not bound by
        // the 160 bytes of line.
        for (const U2DPoint<long>& t : tiles) {
            std::snprintf(line, sizeof line, " %ld,%ld", t.x, t.y);
            out += line;
        }
        out += " labels";
        for (std::uint32_t label : choke->mLabels) {
            std::snprintf(line, sizeof line, " %u", label);
            out += line;
        }
        out += "\n";
    }
    for (const auto& area : mRectangleAreas) {
        if (area == nullptr) continue;
        const U2DRectangle<long>& r = area->mRectangle;
        std::snprintf(line, sizeof line, "rectangle %u serial %u scenario %u %ld,%ld-%ld,%ld land %u water %u continent %u\n",
                      area->mID, area->GetSerial(), area->mScenarioAreaID, r.left, r.bottom, r.right, r.top,
                      area->mLandTiles, area->mWaterTiles, area->mContinentID);
        out += line;
    }
    return out;
}
