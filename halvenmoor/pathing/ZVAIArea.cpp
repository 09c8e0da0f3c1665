/*
 * Keeps a region's tile set and the convex hull derived from it in step, and answers
 * nearest-point, random-tile and unit queries on the two. Tile changes flow one way: the set is
 * edited, the hull is rebuilt from it, then the cell bounds are divided out of the hull's bounds.
 * Queries use the hull as a coarse shape and the tile set as the exact one, so their answers are
 * current only once the hull has been rebuilt after an edit.
 */
#include "halvenmoor/pathing/ZVAIArea.h"

#include <algorithm>

#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/units/ZVComplexUnit.h"

long ZVAIArea::sInfluenceCellSize = 0;

void ZVAIArea::RebuildHull()
{
    std::vector<Point> extremes;
    mTiles.GetOnlyExtremeEdgePoints(extremes);
    // Only extreme points can be hull corners, so leaving out interior tiles does not change the
    // shape.
    mHull.Create(extremes, false);
}

void ZVAIArea::AddTiles(const std::vector<Point>& tiles, bool refreshHull)
{
    mTiles.Insert(tiles);
    // Without the refresh, ContainsTile still tests the old hull first and rejects new tiles
    // outside it, so a caller adding several batches must finish with RefreshHull.
    if (refreshHull) RefreshHull();
}

void ZVAIArea::SetTiles(const std::vector<Point>& tiles)
{
    mTiles.Create(tiles);
    RebuildHull();
    ComputeCellBounds(sInfluenceCellSize);
}

void ZVAIArea::RefreshHull()
{
    RebuildHull();
    ComputeCellBounds(sInfluenceCellSize);
}

bool ZVAIArea::RemoveTile(const Point& tile)
{
    // A tile that was not in the set leaves the hull as it is. After a removal mCellBounds keeps
    // its value until RefreshHull or SetTiles runs.
    if (!mTiles.Remove(tile)) return false;
    RebuildHull();
    return true;
}

void ZVAIArea::ComputeCellBounds(long cellSize)
{
    // Guards the divisions while no cell size is set; earlier bounds stay. With size 8, a right
    // edge of 23 gives cell 2.
    if (cellSize <= 0) return;
    const U2DRectangle<long>& b = mHull.GetBounds();
    mCellBounds = U2DRectangle<long>(b.top / cellSize, b.left / cellSize, b.right / cellSize, b.bottom / cellSize);
}

ZVAIArea::Point ZVAIArea::GetClosestTile(const Point& p) const { return mTiles.GetClosestPoint(p); }

ZVAIArea::Point ZVAIArea::GetClosestHullPoint(const Point& p) const
{
    // A point inside is its own answer; the edge query would move it to the outline.
    if (mHull.Contains(p)) return p;
    return mHull.GetClosestEdgePoint(p);
}

bool ZVAIArea::GetClosestTilesTo(const ZVAIArea& other, Point& here, Point& there) const
{
    here = there = Point();
    if (mTiles.Size() == 0 || other.mTiles.Size() == 0) return false;
    std::vector<Point> tiles;
    mTiles.BuildPointList(tiles, 1);
    if (tiles.empty()) return false;
    // The result is asymmetric: here is a tile of this region, there an outline point of the
    // other's hull, which need not be one of its tiles.
    NearestToHull(tiles, other.mHull, here, there);
    return true;
}

void ZVAIArea::NearestToHull(const std::vector<Point>& points, const U2DConvexHull<long>& hull, Point& here, Point& there)
{
    here = points.back();
    there = hull.GetClosestEdgePoint(here);
    long best = here.DistanceToSquared(there);
    // Starts at the second-last point, as the last one seeded the result; a single point skips the
    // loop. Squared distances 4, 9, 4 keep the last point, since an equal one does not replace it.
    for (std::size_t i = points.size() - 1; i-- > 0;) {
        const Point q = hull.GetClosestEdgePoint(points[i]);
        const long d = points[i].DistanceToSquared(q);
        if (d < best) {
            best = d;
            here = points[i];
            there = q;
        }
    }
}

ZVAIArea::Point ZVAIArea::GetRandomTile(URandom& generator) const
{
    if (mTiles.Size() == 0) return Point();
    return mTiles.GetRandomPoint(generator);
}

bool ZVAIArea::DrawTileInHull(int32_t (*draw)(int32_t, int32_t), long width, Point& out) const
{
    const U2DRectangle<long>& b = GetBounds();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const long x = b.left + draw(0, int32_t(b.right - b.left));
        const long y = b.bottom + draw(0, int32_t(b.top - b.bottom));
        const Point p(x, y);
        // One width limits both axes, so the map is taken as square. A rejected attempt has still
        // used two draws.
        if (x >= 0 && y >= 0 && x < width && y < width && mHull.Contains(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

double ZVAIArea::GetHullDistanceSquared(const ZVAIArea& other) const
{
    Point a, b;
    mHull.GetClosestPoints(other.mHull, a, b);
    return a.DistanceSquared(b);
}

void ZVAIArea::GetTilesInsideHull(std::vector<Point>& tiles) const
{
    U2DRowSpans spans;
    mHull.BuildRowSpans(spans);
    // Spans include both ends: 3 to 5 yields three tiles. Tiles within the hull but absent from
    // mTiles are listed too.
    for (const auto& [row, span] : spans)
        for (long x = span.first; x <= span.second; ++x) tiles.emplace_back(x, row);
}

std::size_t ZVAIArea::GetUnitsInArea(std::vector<ZVComplexUnit*>& units) const { return CollectUnits(units, false); }

std::size_t ZVAIArea::GetUnitsInHull(std::vector<ZVComplexUnit*>& units) const { return CollectUnits(units, true); }

std::size_t ZVAIArea::CollectUnits(std::vector<ZVComplexUnit*>& units, bool inHullOnly) const
{
    if (mTiles.Size() == 0) return units.size();
    const ZVUnitGrid& grid = ZVGetUnitGrid();
    const U2DRectangle<long>& r = GetBounds();
    // At least 1, because the size divides below. With size 8, bounds from 5 to 17 visit columns 0
    // to 2.
    const long size = std::max(grid.GetCellSize(), 1);
    bool wide = false;
    for (long column = r.left / size; column <= r.right / size; ++column)
        for (long row = r.bottom / size; row <= r.top / size; ++row) {
            const ZVUnitList* cell = grid.GetCell(static_cast<int32_t>(row), static_cast<int32_t>(column));
            if (cell == nullptr) continue;
            for (auto u = cell->rbegin(); u != cell->rend(); ++u) {
                ZVComplexUnit* unit = *u;
                const Point tile(unit->GetTileX(), unit->GetTileY());
                const long side = ZVUnitGrid::FootprintOf(*unit);
                const bool inside = tile.x >= r.left && tile.x <= r.right && tile.y >= r.bottom && tile.y <= r.top;
                const bool overlaps = side > 1 && tile.x <= r.right && tile.x + side - 1 >= r.left && tile.y <= r.top &&
                                      tile.y + side - 1 >= r.bottom;
                if (!inside && !overlaps) continue;
                if (!(inHullOnly ? mHull.Contains(tile) : ContainsTile(tile))) continue;
                units.push_back(unit);
                wide = wide || side > 1;
            }
        }
    if (wide) {
        // A wide unit is listed in every cell it meets: once each, by id.
        std::stable_sort(units.begin(), units.end(),
                         [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
        units.erase(std::unique(units.begin(), units.end()), units.end());
    }
    return units.size();
}
