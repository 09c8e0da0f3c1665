/*
 * Supplies the comparisons behind the sorts: each object holds a reference position or tile from
 * its construction and ranks two candidates by squared distance to it, while directions are ranked
 * by score first. Comparisons between whole tiles use wide integers; those that involve a unit's
 * position or a world point use float. The name test for model nodes stands apart from the
 * sorting.
 */
#include "halvenmoor/orders/ZVUUOrderings.h"

#include <cctype>

#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

// Exact for every pair of 32-bit tiles.
__int128 TileDistanceSquared(const ZVTilePoint& a, const ZVTilePoint& b)
{
    // The difference of two 32-bit tiles can reach 2^32 - 1, and the sum of two such squares no
    // longer fits 64 bits.
    const __int128 dx = static_cast<__int128>(a.x) - b.x;
    const __int128 dy = static_cast<__int128>(a.y) - b.y;
    return dx * dx + dy * dy;
}

float PointDistanceSquared(float x, float y, float px, float py)
{
    const float dx = x - px;
    const float dy = y - py;
    return dx * dx + dy * dy;
}

}  // namespace

ZVUUOrderTilesByUnitDistance::ZVUUOrderTilesByUnitDistance(const ZVUnit& unit)
{
    // Taken once here, so a unit that moves later does not change the order in the middle of a
    // sort.
    unit.GetPosition2D(mX, mY);
}

bool ZVUUOrderTilesByUnitDistance::operator()(const ZVTilePoint& a, const ZVTilePoint& b) const
{
    // A tile's centre lies on its whole coordinates.
    return PointDistanceSquared(float(a.x), float(a.y), mX, mY) < PointDistanceSquared(float(b.x), float(b.y), mX, mY);
}

ZVUUOrderPointsByUnitDistance::ZVUUOrderPointsByUnitDistance(const ZVUnit& unit)
{
    unit.GetPosition2D(mX, mY);
}

bool ZVUUOrderPointsByUnitDistance::operator()(const GE2DPoint& a, const GE2DPoint& b) const
{
    return PointDistanceSquared(mX, mY, a.GetX(), a.GetY()) < PointDistanceSquared(mX, mY, b.GetX(), b.GetY());
}

bool ZVUUOrderTilesByPointDistance::operator()(const ZVTilePoint& a, const ZVTilePoint& b) const
{
    return TileDistanceSquared(mReference, a) < TileDistanceSquared(mReference, b);
}

bool ZVUUOrderUnitsByTileDistance::operator()(const ZVUnit* a, const ZVUnit* b) const
{
    // Neither pointer may be null. Positions are read again at every comparison, so the units must
    // not move while a sort runs.
    float ax, ay, bx, by;
    a->GetPosition2D(ax, ay);
    b->GetPosition2D(bx, by);
    const float rx = static_cast<float>(mReference.x);
    const float ry = static_cast<float>(mReference.y);
    return PointDistanceSquared(ax, ay, rx, ry) < PointDistanceSquared(bx, by, rx, ry);
}

bool ZVUUOrderDirectionsByScore::operator()(const std::pair<int32_t, int32_t>& a,
                                            const std::pair<int32_t, int32_t>& b) const
{
    if (mDescending ? a.second > b.second : a.second < b.second) return true;
    if (a.second != b.second || a.first == b.first) return false;
    // With equal scores, steps landing 41 and 61 (squared) from the origin rank 41 first, or 61
    // first when descending.
    const __int128 da = TileDistanceSquared(mOrigin, ZVUUStepTilePoint(mReference, a.first, 1));
    const __int128 db = TileDistanceSquared(mOrigin, ZVUUStepTilePoint(mReference, b.first, 1));
    return mDescending ? da > db : da < db;
}

bool ZVUUIsWheelNode(const char* nodeName)
{
    if (nodeName == nullptr) return false;
    const char* wheel = "wheel";
    // The loop leaves at the first mismatch, the terminating zero included, so a name shorter than
    // five characters is not read past its end.
    for (int i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(nodeName[i])) != wheel[i]) return false;
    return true;
}
