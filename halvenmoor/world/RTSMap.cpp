/*
 * Keeps a grid of tile pointers in step with a terrain mesh: picking along lines, flatness tests,
 * slope shaping, display rectangles, and loading and saving. CreateMesh must run before tiles are
 * looked up, since it sets mWidth and fills mTiles; Load calls it itself. Height edits go from
 * SetElevation through the four spread passes to ClampPointToNeighbour and then SetPointHeight,
 * which writes the mesh and refreshes the tiles and units around the point. The spread passes
 * share mSpreadLeft and mSpreadRight, so their order matters. The coloured rectangles and the tile
 * overlay share one critical section, and their getters hand out copies.
 */
#include "halvenmoor/world/RTSMap.h"

#include <algorithm>
#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

namespace {

// One value for the whole process, overwritten by each RTSMap constructed. A second map therefore
// changes what GetProcessHeightUnit gives, while each map keeps its own unit in mHeightUnit.
float sProcessHeightUnit = 0.0f;

long Floor(float v)
{
    // lrint rounds to a nearby integer, which may lie above v, so the next line steps back by one
    // in that case: 2.7 gives 3, then 2; -0.3 gives 0, then -1. A plain cast would cut -0.3 to 0
    // and put it on the wrong tile.
    const long r = std::lrint(v);
    return float(r) > v ? r - 1 : r;
}

} // namespace

float RTSMap::GetProcessHeightUnit() { return sProcessHeightUnit; }

RTSMap::RTSMap(float heightUnit) : mHeightUnit(heightUnit)
{
    sProcessHeightUnit = heightUnit;
    // The section must exist before any rectangle or overlay method runs, because they enter it
    // without a null test.
    if (TSScheduler::CreateCriticalSection(mCriticalSectionForColoredRectangles) != keseOK)
        ESVerify("RTS Engine\\Map\\RTSMap", 71,
                 "TSScheduler::CreateCriticalSection(this->mCriticalSectionForColoredRectangles) == keseOK");
}

RTSMap::~RTSMap()
{
    ReleaseTileArray();
    TSScheduler::DestroyCriticalSection(mCriticalSectionForColoredRectangles);
    // The mesh is a member and dies right after this body, so the global pointer is cleared if it
    // refers to this mesh. If another map's mesh is current, it stays current.
    if (GETerrainMesh::GetCurrentTerrainMesh() == &mTerrainMesh) GETerrainMesh::SetCurrentTerrainMesh(nullptr);
}

void RTSMap::ReleaseTileArray()
{
    delete[] mTiles;
    // Nulling the pointer makes a second release harmless, and ForgetExploredTiles tests for it.
    mTiles = nullptr;
}

void RTSMap::CreateMesh(uint32_t sizeX, uint32_t sizeY, uint32_t playerCount, bool makeTiles)
{
    // Odd sizes go up to the next even one, so 7 becomes 8 and 8 stays 8. Load relies on this when
    // it refuses odd sizes.
    if (sizeX % 2 != 0) ++sizeX;
    if (sizeY % 2 != 0) ++sizeY;
    mTerrainMesh.CreateFlatMesh(long(sizeX), long(sizeY), mHeightUnit);
    // On a repeated call the old grid is freed before a new one is allocated; otherwise the old
    // array would leak.
    if (mMeshCreated != 0) ReleaseTileArray();
    mSizeX = sizeX;
    mSizeY = sizeY;
    mWidth = uint32_t(mTerrainMesh.GetNumberOfPointRows());
    mPlayerCount = playerCount;
    mMeshCreated = 1;
    // The tile store is sized from the mesh's tile count before the loop below starts asking
    // NewTile for tiles.
    AllocateTiles(uint32_t(mTerrainMesh.GetNumberOfTiles()));
    // The trailing parentheses set each entry to null. The product is computed as size_t so that
    // it does not wrap in 32 bits.
    mTiles = new RTSTile*[size_t(mWidth) * mWidth]();
    // With makeTiles false the whole grid stays null, which is what Load needs: it fills in only
    // the tiles its file names.
    for (uint32_t y = 0; y < mWidth; ++y)
        for (uint32_t x = 0; x < mWidth; ++x)
            TileSlot(x, y) = makeTiles && mTerrainMesh.GetIsValidTile(x, y) ? NewTile(mTerrainMesh.GetZ(x, y)) : nullptr;
}

RTSTile* RTSMap::GetTileAtPoint(const GE3DPoint& point, long& x, long& y) const
{
    // x and y receive the closest tile's coordinates even when the lookup then finds no tile
    // there, so test the returned pointer before using them.
    mTerrainMesh.GetClosestTile(point, x, y);
    return GetTileAt((unsigned long)x, (unsigned long)y);
}

namespace {

struct LineAnswer {
    RTSTile* mTile = nullptr;
    GE3DPoint mPoint;
    long mX = 0;
    long mY = 0;
};

} // namespace

// Finds the first thing the line meets: the water plane at height 0 if waterFirst is set, or the
// terrain. The result's mTile is null when nothing was hit or the hit lies on no tile; both public
// pickers test that.
static LineAnswer PickAlongLine(const RTSMap& map, const GE3DLine& line, bool waterFirst)
{
    LineAnswer water;
    float waterT = 0.0f;
    bool haveWater = false;
    if (waterFirst) {
        GE3DPoint cut;
        // Only a crossing within the segment counts, t from 0 at one end to 1 at the other.
        if (line.SolveForZ(0.0f, waterT, cut) && waterT >= 0.0f && waterT <= 1.0f) {
            // Adding a half before the floor centres each tile on its point: 3.4 gives tile 3, and
            // 3.5 gives tile 4.
            const long x = Floor(cut.GetX() + 0.5f), y = Floor(cut.GetY() + 0.5f);
            RTSTile* tile = map.GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile != nullptr) {
                water.mTile = tile;
                water.mPoint = cut;
                water.mX = x;
                water.mY = y;
                haveWater = true;
            }
        }
    }
    float t = 0.0f;
    // Without a terrain hit the answer is the water one, whose null tile means a miss if no water
    // was found either.
    if (!map.GetTerrainMesh()->Intersects(line, t)) return water;
    // The smaller t is nearer the start of the line. Ground beneath the water is hit later, so
    // water wins, and it also wins a tie; ground rising above the water is hit sooner and wins.
    if (haveWater && t >= waterT) return water;
    LineAnswer ground;
    line.GetPointAt(t, ground.mPoint);
    ground.mX = Floor(ground.mPoint.GetX() + 0.5f);
    ground.mY = Floor(ground.mPoint.GetY() + 0.5f);
    ground.mTile = map.GetTileAt((unsigned long)ground.mX, (unsigned long)ground.mY);
    return ground;
}

RTSTile* RTSMap::GetTileAlongLine(const GE3DLine& line, long& x, long& y, bool waterFirst) const
{
    const LineAnswer answer = PickAlongLine(*this, line, waterFirst);
    // On a miss x and y keep the caller's values.
    if (answer.mTile != nullptr) {
        x = answer.mX;
        y = answer.mY;
    }
    return answer.mTile;
}

RTSTile* RTSMap::GetPointAlongLine(const GE3DLine& line, GE3DPoint& point, bool waterFirst) const
{
    const LineAnswer answer = PickAlongLine(*this, line, waterFirst);
    // The point is left untouched on a miss, like the coordinates in GetTileAlongLine.
    if (answer.mTile != nullptr) point = answer.mPoint;
    return answer.mTile;
}

long RTSMap::CountRaisedCorners(unsigned long x, unsigned long y) const
{
    if (GetTileAt(x, y) == nullptr) return 0;
    const float z[4] = {mTerrainMesh.GetZ(x, y), mTerrainMesh.GetZ(x + 1, y), mTerrainMesh.GetZ(x, y + 1),
                        mTerrainMesh.GetZ(x + 1, y + 1)};
    // Corners are compared with the lowest of the four, so the result does not depend on the
    // tile's absolute height. Corners at 0, 0, 0.5 and 1 give 2; the lowest corner itself does not
    // count.
    const float lowest = *std::min_element(z, z + 4);
    long raised = 0;
    for (float h : z)
        if (h >= lowest + 0.4f) ++raised;
    return raised;
}

bool RTSMap::IsAreaFlat(unsigned long x, unsigned long y, float maxSpan) const
{
    if (!mTerrainMesh.GetIsValidPoint(x, y)) return false;
    // The extremes start at the far ends of the float range so that the first vertex found
    // replaces both.
    float lowest = 3.4028235e38f, highest = -3.4028235e38f;
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) {
            const GETMVertex* v = mTerrainMesh.GetVertex(x + dx, y + dy);
            // Neighbours past the mesh edge have no vertex and are skipped, so a border point is
            // judged by the vertices it does have.
            if (v == nullptr) continue;
            lowest = std::min(lowest, v->mZ);
            highest = std::max(highest, v->mZ);
        }
    return highest - lowest <= maxSpan;
}

bool RTSMap::IsFlatOrOneStep(unsigned long x, unsigned long y, float tolerance) const
{
    if (!mTerrainMesh.GetIsValidPoint(x, y)) return false;
    float lowest = 10000.0f, highest = -10000.0f;
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) {
            const GETMVertex* v = mTerrainMesh.GetVertex(x + dx, y + dy);
            if (v == nullptr) continue;
            lowest = std::min(lowest, v->mZ);
            highest = std::max(highest, v->mZ);
        }
    const float span = highest - lowest;
    if (span <= mHeightUnit) return true;
    // Reached only when the span exceeds one height unit; it may do so by at most the tolerance.
    // With a unit of 0.5 and a tolerance of 0.1, a span of 0.55 passes and 0.7 fails.
    return std::fabs(span - std::fabs(mHeightUnit)) <= tolerance;
}

bool RTSMap::IsAreaOnMap(long x, long y, float radius) const
{
    // The distance from the centre to a corner of the square with half side radius, rounded to the
    // nearest tile: radius 2 gives 2.83, so 3. Only the four tiles at that distance along the axes
    // are tested, not the ones between.
    const long d = Floor(std::sqrt(2.0f * radius * radius) + 0.5f);
    return GetTileAt((unsigned long)(x - d), (unsigned long)y) != nullptr &&
           GetTileAt((unsigned long)(x + d), (unsigned long)y) != nullptr &&
           GetTileAt((unsigned long)x, (unsigned long)(y - d)) != nullptr &&
           GetTileAt((unsigned long)x, (unsigned long)(y + d)) != nullptr;
}

void RTSMap::ReseatUnitsOn(RTSTile* tile)
{
    // The next node is read first: re-seating may move the unit to another tile.
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr;) {
        RTSTUnitList* next = node->mNext;
        ReseatUnit(node->mUnit);
        node = next;
    }
}

void RTSMap::RefreshTilesAroundPoint(long x, long y)
{
    // A point is a corner of four tiles, the ones at x - 1 and x by y - 1 and y.
    const long tx[4] = {x - 1, x, x - 1, x};
    const long ty[4] = {y - 1, y - 1, y, y};
    for (int i = 0; i < 4; ++i) {
        if (!mTerrainMesh.GetIsValidTile((unsigned long)tx[i], (unsigned long)ty[i])) continue;
        RTSTile* tile = GetTileAt((unsigned long)tx[i], (unsigned long)ty[i]);
        if (tile == nullptr) continue;
        // A tile's elevation is the height of its own point, so only tile (x, y) gets a new value
        // here. The other three still need their units re-seated because one of their corners has
        // moved.
        tile->SetElevation(mTerrainMesh.GetZ(tx[i], ty[i]));
        ReseatUnitsOn(tile);
    }
}

void RTSMap::SetPointHeight(long x, long y, float z)
{
    // The old height must be read before SetZ overwrites it, as the test at the end compares both.
    const float old = mTerrainMesh.GetZ(x, y);
    mTerrainMesh.SetZ(x, y, z);
    RefreshTilesAroundPoint(x, y);
    // Skipped only when the height was and stays at or above 0. A change from 0.5 to 1 leaves the
    // kinds alone; one from -0.5 to 0.5, or from -1 to -0.5, updates them.
    if (!(old >= 0.0f && z >= 0.0f)) UpdateTerrainKindsAround(x, y);
}

// Holds point (x, y) within a slope limit of its neighbour (nx, ny), moving only (x, y). Returns
// -1 if the point was raised, 1 if it was lowered and 0 if it was left alone; the spread passes go
// on as long as they see non-zero results.
long RTSMap::ClampPointToNeighbour(long x, long y, long nx, long ny, float grade, float falloff)
{
    if (!IsMeshPoint(x, y)) return 0;
    const float own = mTerrainMesh.GetZ(x, y);
    // Grade 0 copies the neighbour's height and reports a change for every mesh point, even if the
    // height was already equal. A spread with grade 0 therefore runs on until its rings leave the
    // mesh.
    if (grade == 0.0f) {
        SetPointHeight(x, y, IsMeshPoint(nx, ny) ? mTerrainMesh.GetZ(nx, ny) : own);
        return 1;
    }
    if (!IsMeshPoint(nx, ny)) return 0;
    const float step = falloff < 1.0f ? grade * falloff : grade;
    const float dx = float(x - nx), dy = float(y - ny);
    // The limit grows with distance. With step 0.5 a straight neighbour allows 0.5 and a diagonal
    // one about 0.71. If the neighbour is at 2 and straight beside it, the point must lie in 1.5
    // to 2.5, so a point at 0 is raised to 1.5.
    const float limit = std::sqrt(dy * dy + dx * dx) * step;
    const float neighbour = mTerrainMesh.GetZ(nx, ny);
    float z;
    long result;
    if (own < neighbour - limit) {
        z = neighbour - limit;
        result = -1;
    } else if (own > neighbour + limit) {
        z = neighbour + limit;
        result = 1;
    } else {
        return 0;
    }
    // Heights within 0.01 of zero snap to exactly 0, so that rounding leftovers such as -0.005 do
    // not count as below the water line in SetPointHeight.
    if (z > -0.01f && z < 0.01f) z = 0.0f;
    SetPointHeight(x, y, z);
    return result;
}

namespace {

// The slope factor of ring r of a spread pass.
float RingFactor(long r, float falloff)
{
    // The number of rings over which the slope eases in. With falloff 0.25 this is 4: rings 1 to 3
    // get 0.25, 0.5 and 0.75, and from ring 4 on the factor is 1. A falloff of 1 gives the full
    // slope at once.
    const float n = std::floor(std::fabs(1.0f / falloff));
    return float(r) < n ? float(r) * falloff : 1.0f;
}

} // namespace

// Smooths the points above the rectangle ring by ring, each row held to the one before it and one
// point wider at both ends, until a ring changes nothing. Rows off the mesh change nothing, so the
// loop ends there at the latest. Returns the outermost tile row with a corner at a moved point.
long RTSMap::SpreadUp(long x0, long x1, long, long y1, float grade, float falloff)
{
    long rings = 0;
    for (long r = 1;; ++r) {
        ++rings;
        const float f = RingFactor(r, falloff);
        // The rectangle's tiles end at y1 but its points end at y1 + 1, so ring 1 is the row y1 +
        // 2.
        const long row = y1 + 1 + r;
        bool changed = false;
        for (long x = x0 - r; x <= x1 + 1 + r; ++x) {
            long nx = x;
            // The end points of a ring lie outside the previous, narrower ring, so they lean
            // diagonally inwards to its last point.
            if (x == x0 - r) nx = x + 1;
            else if (x == x1 + 1 + r) nx = x - 1;
            if (ClampPointToNeighbour(x, row, nx, row - 1, grade, f) != 0) {
                changed = true;
                // Remembers the furthest ring whose corner moved, for SpreadLeft and SpreadRight.
                // Plain assignment is enough because SetElevation has zeroed both fields and r
                // only grows.
                if (x == x0 - r) mSpreadLeft = int32_t(r);
                if (x == x1 + 1 + r) mSpreadRight = int32_t(r);
            }
        }
        if (!changed) break;
    }
    return y1 + rings;
}

// The mirror of SpreadUp below the rectangle. Here the points begin at y0 itself, so ring 1 is the
// row y0 - 1.
long RTSMap::SpreadDown(long x0, long x1, long y0, long, float grade, float falloff)
{
    long rings = 0;
    for (long r = 1;; ++r) {
        ++rings;
        const float f = RingFactor(r, falloff);
        const long row = y0 - r;
        bool changed = false;
        for (long x = x0 - r; x <= x1 + 1 + r; ++x) {
            long nx = x;
            if (x == x0 - r) nx = x + 1;
            else if (x == x1 + 1 + r) nx = x - 1;
            if (ClampPointToNeighbour(x, row, nx, row + 1, grade, f) != 0) {
                changed = true;
                // SpreadUp has already stored its reach, so the larger of the two is kept.
                if (x == x0 - r) mSpreadLeft = std::max<int32_t>(mSpreadLeft, int32_t(r));
                if (x == x1 + 1 + r) mSpreadRight = std::max<int32_t>(mSpreadRight, int32_t(r));
            }
        }
        if (!changed) break;
    }
    return y0 - rings;
}

// Works outwards in columns and shares its diagonal corner points with SpreadUp and SpreadDown. It
// must run after both, as it reads mSpreadLeft.
long RTSMap::SpreadLeft(long x0, long, long y0, long y1, float grade, float falloff)
{
    long rings = 0;
    for (long r = 1;; ++r) {
        ++rings;
        const float f = RingFactor(r, falloff);
        const long column = x0 - r;
        bool changed = false;
        for (long y = y1 + 1 + r; y >= y0 - r; --y) {
            long ny = y;
            if (y == y1 + 1 + r) ny = y - 1;
            else if (y == y0 - r) ny = y + 1;
            if (ClampPointToNeighbour(column, y, column + 1, ny, grade, f) != 0) changed = true;
        }
        // A quiet ring ends the pass only once it is as far out as the corners moved by the up and
        // down passes. Stopping sooner would leave the points between those corners unsmoothed.
        if (!changed && r >= mSpreadLeft) break;
    }
    return x0 - std::max<long>(rings, mSpreadLeft);
}

// The mirror of SpreadLeft; the rectangle's last point column is x1 + 1, so ring 1 is x1 + 2.
long RTSMap::SpreadRight(long, long x1, long y0, long y1, float grade, float falloff)
{
    long rings = 0;
    for (long r = 1;; ++r) {
        ++rings;
        const float f = RingFactor(r, falloff);
        const long column = x1 + 1 + r;
        bool changed = false;
        for (long y = y1 + 1 + r; y >= y0 - r; --y) {
            long ny = y;
            if (y == y1 + 1 + r) ny = y - 1;
            else if (y == y0 - r) ny = y + 1;
            if (ClampPointToNeighbour(column, y, column - 1, ny, grade, f) != 0) changed = true;
        }
        if (!changed && r >= mSpreadRight) break;
    }
    return x1 + std::max<long>(rings, mSpreadRight);
}

// Shapes the tiles x0 to x1 by y0 to y1, then slopes the land around them. The four bounds are
// both input and output: on return they hold the grown area. Note that y1 comes before y0 here,
// unlike in the spread methods.
void RTSMap::SetElevation(long& x0, long& x1, long& y1, long& y0, float height, float innerGrade, float outerGrade,
                          float outerFalloff, bool setAnchor)
{
    const long ax0 = x0, ax1 = x1, ay0 = y0, ay1 = y1;
    mSpreadLeft = mSpreadRight = 0;

    // The rectangle of points, top row first; each point is held to the
    // points of it already visited.
    bool anchored = !setAnchor;
    const long firstRow = ay1 + 1;
    for (long y = firstRow; y >= ay0; --y)
        for (long x = ax0; x <= ax1 + 1; ++x) {
            if (!IsMeshPoint(x, y)) continue;
            if (!anchored) {
                // Only the first mesh point visited takes the requested height; the others follow
                // through the clamps. With innerGrade 0 they copy it from neighbour to neighbour,
                // which levels the area. Without setAnchor that first point keeps its present
                // height.
                SetPointHeight(x, y, height);
                anchored = true;
            }
            if (y == firstRow) {
                if (x != ax0) ClampPointToNeighbour(x, y, x - 1, y, innerGrade, 1.0f);
            } else if (x == ax0) {
                ClampPointToNeighbour(x, y, x, y + 1, innerGrade, 1.0f);
                ClampPointToNeighbour(x, y, x + 1, y + 1, innerGrade, 1.0f);
            } else {
                // Each of the three neighbours was visited earlier, in the row above or to the
                // left. The clamps run in turn, so the last one has the final say if they
                // disagree.
                ClampPointToNeighbour(x, y, x - 1, y + 1, innerGrade, 1.0f);
                ClampPointToNeighbour(x, y, x - 1, y, innerGrade, 1.0f);
                ClampPointToNeighbour(x, y, x, y + 1, innerGrade, 1.0f);
            }
        }

    // Up and down must come first: they record how far the corners moved, and the left and right
    // passes run at least that far.
    long newY1 = SpreadUp(ax0, ax1, ay0, ay1, outerGrade, outerFalloff);
    long newY0 = SpreadDown(ax0, ax1, ay0, ay1, outerGrade, outerFalloff);
    const long newX0 = SpreadLeft(ax0, ax1, ay0, ay1, outerGrade, outerFalloff);
    const long newX1 = SpreadRight(ax0, ax1, ay0, ay1, outerGrade, outerFalloff);

    const long left = ax0 - newX0, right = newX1 - ax1;
    // Side rings also widen by one row at each end, so a reach of 3 tiles to the left means rows
    // up to ay1 + 3 and down to ay0 - 3 may have changed.
    newY1 = std::max({newY1, ay1 + left, ay1 + right});
    newY0 = std::min({newY0, ay0 - left, ay0 - right});

    // Units on and just around the rectangle are seated once more, now that the spread passes have
    // finished moving points.
    for (long y = ay0 - 1; y <= ay1 + 2; ++y)
        for (long x = ax0 - 1; x <= ax1 + 2; ++x) {
            if (!mTerrainMesh.GetIsValidTile((unsigned long)x, (unsigned long)y)) continue;
            if (RTSTile* tile = GetTileAt((unsigned long)x, (unsigned long)y)) ReseatUnitsOn(tile);
        }

    // Moving a point tilts the faces it shares with its neighbours, so normals are redone one
    // point beyond the changed area.
    for (long y = newY0 - 1; y <= newY1 + 1; ++y)
        for (long x = newX0 - 1; x <= newX1 + 1; ++x)
            if (IsMeshPoint(x, y)) mTerrainMesh.ComputeVertexNormal(x, y);
    // The lower bounds may go negative near the edge, and a negative long cast to unsigned would
    // become huge: 2 - 4 must give 0.
    const auto clampLow = [](long v) { return (unsigned long)std::max<long>(v, 0); };
    mTerrainMesh.ComputeTextureSpaceVectors(clampLow(newX0 - 4), clampLow(newY0 - 4), clampLow(newX1 + 4),
                                            clampLow(newY1 + 4));

    x0 = newX0;
    y1 = newY1;
    x1 = newX1;
    y0 = newY0;
}

void RTSMap::ForgetExploredTiles()
{
    for (uint32_t i = 0; mTiles != nullptr && i < mWidth * mWidth; ++i) {
        RTSTile* tile = mTiles[i];
        if (tile == nullptr) continue;
        // Slot 0 is left out here and below. Only a count of exactly 1 drops to 0; higher counts
        // stay as they are.
        for (uint32_t p = 1; p < mPlayerCount; ++p)
            if (tile->GetVisibilityCount(p) == 1) tile->SetVisibilityCount(0, p);
    }
    for (uint32_t p = 1; p < mPlayerCount; ++p) ForgetRememberedImages(p);
}

uint32_t RTSMap::AddColoredRectangle(RTSColoredRectangle record)
{
    mCriticalSectionForColoredRectangles->Enter();
    // The id is taken under the lock so that two threads cannot get the same one. It replaces
    // whatever id the caller put in the record, and the first one given is 1.
    record.mId = ++mLastRectangleId;
    mColoredRectangles.push_back(record);
    mCriticalSectionForColoredRectangles->Leave();
    return record.mId;
}

void RTSMap::RemoveColoredRectangle(uint32_t id)
{
    mCriticalSectionForColoredRectangles->Enter();
    for (size_t i = 0; i < mColoredRectangles.size(); ++i) {
        if (mColoredRectangles[i].mId != id) continue;
        // The last entry fills the gap, which avoids shifting the rest but does not keep the
        // order. An unknown id changes nothing.
        if (i + 1 != mColoredRectangles.size()) mColoredRectangles[i] = mColoredRectangles.back();
        mColoredRectangles.pop_back();
        break;
    }
    mCriticalSectionForColoredRectangles->Leave();
}

void RTSMap::SetTileOverlay(const std::vector<RTSOutlineRectangle>& rectangles)
{
    mCriticalSectionForColoredRectangles->Enter();
    mTileOverlay = rectangles;
    mCriticalSectionForColoredRectangles->Leave();
}

void RTSMap::ClearTileOverlay()
{
    mCriticalSectionForColoredRectangles->Enter();
    mTileOverlay.clear();
    mCriticalSectionForColoredRectangles->Leave();
}

std::vector<RTSOutlineRectangle> RTSMap::GetTileOverlay() const
{
    mCriticalSectionForColoredRectangles->Enter();
    // The copy is made under the lock, so the caller can walk it while another thread replaces the
    // overlay.
    std::vector<RTSOutlineRectangle> copy = mTileOverlay;
    mCriticalSectionForColoredRectangles->Leave();
    return copy;
}

std::vector<RTSColoredRectangle> RTSMap::GetColoredRectangles() const
{
    mCriticalSectionForColoredRectangles->Enter();
    std::vector<RTSColoredRectangle> copy = mColoredRectangles;
    mCriticalSectionForColoredRectangles->Leave();
    return copy;
}

// Splits each rectangle's edges into segments one unit long and keeps those not covered by another
// rectangle, so that touching or overlapping areas get one common outline.
void RTSMap::BuildRectangleOutlines(const std::vector<RTSOutlineRectangle>& rectangles)
{
    mOutlineSegments.clear();
    // A point lies strictly inside rectangle o, or on one of its edges other
    // than the edge `side` (0 left, 1 right, 2 top, 3 bottom) of the rectangle
    // being outlined at the same line.
    const auto covered = [&](const U2DPoint<long>& a, const U2DPoint<long>& b, size_t self, int side,
                             long line) {
        for (size_t o = 0; o < rectangles.size(); ++o) {
            if (o == self) continue;
            const RTSOutlineRectangle& r = rectangles[o];
            const auto inside = [&r](const U2DPoint<long>& p) {
                return p.x >= r.mLeft && p.x <= r.mRight && p.y >= r.mTop && p.y <= r.mBottom;
            };
            if (!inside(a) || !inside(b)) continue;
            // With x from 0 to 2 and from 2 to 4 at the same height, the shared line x = 2 is the
            // right edge of one and the left edge of the other, so both copies are dropped. If the
            // same side of both rectangles lies on that line, neither covers the other and the
            // segment is added for each.
            const long own = side == 0 ? r.mLeft : side == 1 ? r.mRight : side == 2 ? r.mTop : r.mBottom;
            if (own != line) return true;
        }
        return false;
    };
    for (size_t i = 0; i < rectangles.size(); ++i) {
        const RTSOutlineRectangle& r = rectangles[i];
        const auto add = [&](U2DPoint<long> a, U2DPoint<long> b, int side, long line) {
            if (!covered(a, b, i, side, line)) mOutlineSegments.push_back({a, b});
        };
        for (long x = r.mLeft; x < r.mRight; ++x) {
            add({x, r.mTop}, {x + 1, r.mTop}, 2, r.mTop);
            add({x, r.mBottom}, {x + 1, r.mBottom}, 3, r.mBottom);
        }
        for (long y = r.mTop; y < r.mBottom; ++y) {
            add({r.mLeft, y}, {r.mLeft, y + 1}, 0, r.mLeft);
            add({r.mRight, y}, {r.mRight, y + 1}, 1, r.mRight);
        }
    }
}

// Reads in the order SaveForSlots writes: sizes, player count, a presence byte and record per grid
// entry, then the mesh. From CreateMesh on the old map is gone, so a later failure leaves a partly
// loaded one.
long RTSMap::Load(uint32_t version, uint32_t subversion, FSFile& file)
{
    if (version == 0 || (version == 1 && subversion < 101)) return 9;
    unsigned int sizeX = 0, sizeY = 0, playerCount = 0;
    long result = file.Read(sizeX);
    if (result == 0) result = file.Read(sizeY);
    if (result == 0) result = file.Read(playerCount);
    if (result != 0) return result;
    // A saved map has even sizes (CreateMesh rounds them up), at most the
    // point limit per side and at most the player-slot limit.
    if (sizeX % 2 != 0 || sizeY % 2 != 0 || uint64_t(sizeX) + sizeY + 1 > kMaximumPointsPerSide ||
        playerCount > kMaximumPlayers)
        return kBadSavedMap;
    // The sizes must be checked before this call, because it allocates from them. No tiles are
    // made, as the file says which entries have one.
    CreateMesh(sizeX, sizeY, playerCount, false);
    for (uint32_t y = 0; y < mWidth; ++y)
        for (uint32_t x = 0; x < mWidth; ++x) {
            unsigned char present = 0;
            result = file.Read(present);
            if (result != 0) return result;
            if (present == 0) continue;
            // Tiles exist only on the mesh's valid tiles.
            if (present != 1 || !mTerrainMesh.GetIsValidTile(x, y)) return kBadSavedMap;
            RTSTile* tile = LoadTile(version, subversion, file, 0, 0);
            if (tile == nullptr) return kBadSavedMap;
            TileSlot(x, y) = tile;
            // A tile whose own record failed stays in the grid (its store
            // owns it) and the load ends with the read's code.
            if ((result = mLastTileLoadResult) != 0) return result;
        }
    result = mTerrainMesh.Load(version, subversion, file, long(sizeX), long(sizeY));
    if (result != 0) return result;
    // The tiles were read before their points: each takes its point's height
    // now, as it does whenever that height changes.
    for (uint32_t y = 0; y < mWidth; ++y)
        for (uint32_t x = 0; x < mWidth; ++x)
            if (RTSTile* tile = TileSlot(x, y)) tile->SetElevation(mTerrainMesh.GetZ(x, y));
    return 0;
}

long RTSMap::Save(uint32_t version, uint32_t subversion, FSFile& file)
{
    return SaveForSlots(version, subversion, file, mPlayerCount);
}

long RTSMap::SaveForSlots(uint32_t, uint32_t, FSFile& file, uint32_t slots)
{
    // The count written is also the one given to each tile's Save, so the header agrees with the
    // tile records that follow.
    const uint32_t count = std::min(slots, mPlayerCount);
    long result = file.Write(static_cast<unsigned int>(mSizeX));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mSizeY));
    if (result == 0) result = file.Write(static_cast<unsigned int>(count));
    if (result != 0) return result;
    for (uint32_t y = 0; y < mWidth; ++y)
        for (uint32_t x = 0; x < mWidth; ++x) {
            const RTSTile* tile = TileSlot(x, y);
            // A presence byte is written for null entries too, because Load walks the full grid
            // and relies on position alone.
            result = file.Write(static_cast<unsigned char>(tile != nullptr ? 1 : 0));
            if (result == 0 && tile != nullptr) result = tile->Save(file, count);
            if (result != 0) return result;
        }
    return mTerrainMesh.Save(file);
}
