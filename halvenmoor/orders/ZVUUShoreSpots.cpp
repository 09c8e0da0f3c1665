/*
 * Finds where a transport ship can lie beside an anchor unit, and thins the points of a ship's
 * path. The landing search moves a trial ship round a circle about the anchor, compares path area
 * groups, then looks for units in the way, and leaves the first fit in the caller's
 * transformation. The angle it stopped at is saved in the anchor, so a later search that faces no
 * target starts further round. Thinning is separate: it drops middle points where the water around
 * is empty and the shortcut can be entered.
 */
#include "halvenmoor/orders/ZVUUShoreSpots.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSRegionTable.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kSweepShift = 0.0174f;
constexpr int32_t kSubmergedKind = 10;
constexpr uint32_t kBlocksShipsFlag = 44; // bit 12 of the second flag word
constexpr int32_t kSweeps = 5;
constexpr int32_t kMostTrialsPerSweep = 4096;

// Rounds to the nearest whole tile: 2.4 gives 2, 2.5 gives 3 and -0.6 gives -1. The floor matters
// below zero, where a plain cast would round toward 0.
int32_t TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

uint16_t GroupAt(int32_t x, int32_t y)
{
    if (const auto group = ZVGetShoreServices().mPathAreaGroup) return group(x, y);
    return gAIContinentManager.GetPathAreaGroupAt(x, y, 1);
}

// Sorting by ID puts repeats of a unit side by side, which std::unique needs, and keeps the order
// free of memory addresses. The list must hold no null.
void SortUnique(ZVUnitList& units)
{
    std::sort(units.begin(), units.end(), [](const ZVComplexUnit* a, const ZVComplexUnit* b) {
        return a->GetID() < b->GetID();
    });
    units.erase(std::unique(units.begin(), units.end()), units.end());
}

// A living water unit blocks, except that one of kind 10 blocks only a ship of kind 10. The anchor
// is excused from the class flag test alone, not from the first one.
bool BlocksShip(const ZVComplexUnit& u, const ZVUnitClass& ship, const ZVComplexUnit& anchor)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return false;
    if (u.mHitPoints >= 1 && (c->mMovementDomain & kzvDomainWater) != 0 &&
        (c->mKind != kSubmergedKind || ship.mKind == kSubmergedKind))
        return true;
    return &u != &anchor && c->mClassFlags.Test(kBlocksShipsFlag);
}

} // namespace

ZVShoreServices& ZVGetShoreServices()
{
    static ZVShoreServices services;
    return services;
}

// A ship of tile size 4 that is not kind 10 gets half 2, distance 1 + 2 + 0.5 = 3.5 and step 1 /
// 3.5, about 0.286 radians. The search moves on by two steps, so a full turn takes 11 trials.
ZVShoreCircle ZVUUGetShoreCircle(const ZVUnitClass& c)
{
    const float r = float(c.mTileSize);
    const float R = c.mKind == kSubmergedKind ? r + 1.5f : r;
    ZVShoreCircle circle;
    circle.mHalf = R * 0.5f;
    const float m = r * 0.5f > 1.0f ? r * 0.5f : 1.0f;
    circle.mDistance = circle.mHalf * 0.5f + std::max(circle.mHalf, 1.5f) + 0.5f;
    circle.mStep = 0.5f * m / circle.mDistance;
    return circle;
}

void ZVUUCollectUnitsAlongHull(const GETransformation& at, const ZVUnitClass& c, ZVUnitList& units)
{
    GEVector forward;
    at.Apply(GEVector(0.0f, 1.0f, 0.0f), forward);
    const float length = std::sqrt(forward.GetX() * forward.GetX() + forward.GetY() * forward.GetY() +
                                   forward.GetZ() * forward.GetZ());
    // A forward vector of length 0 gives scale 0, and the line shrinks to the tile under the
    // position. Otherwise it reaches half of radius + 1 each way, so radius 3 looks 2 tiles ahead
    // and 2 behind.
    const float scale = length > 0.0f ? (c.GetRadius() + 1.0f) / length : 0.0f;
    const float fx = forward.GetX() * scale, fy = forward.GetY() * scale;
    ZVTileList tiles;
    ZVUUCollectTilesOnLine(TileOf(at.GetX() - 0.5f * fx), TileOf(at.GetY() - 0.5f * fy), TileOf(at.GetX() + 0.5f * fx),
                           TileOf(at.GetY() + 0.5f * fy), tiles, true, true);
    ZVUUCollectUnitsOnTiles(tiles, units);
    if (units.size() > 1) SortUnique(units);
}

bool ZVUUFindTransportLandingSpot(float targetX, float targetY, const ZVUnitClass& ship, ZVComplexUnit& anchor,
                                  bool faceTarget, GETransformation& out)
{
    const ZVShoreCircle circle = ZVUUGetShoreCircle(ship);
    const ZVUnitClass* ac = anchor.GetClass();
    const int32_t size = ac != nullptr && ac->mTileSize > 1 ? ac->mTileSize : 1;
    // Moves from the anchor's tile to the middle of its footprint: size 4 gives 1.5, the centre of
    // tiles 0 to 3.
    const float offset = size > 1 ? float(size) * 0.5f - 0.5f : 0.0f;
    const float cx = float(anchor.GetTileX()) + offset, cy = float(anchor.GetTileY()) + offset;
    ZVTileList footprint;
    ZVUUCollectSquareTiles(uint32_t(size), anchor.GetTileX(), anchor.GetTileY(), true, footprint);
    // The first group other than 0 in the footprint stands for the anchor. If there is none, each
    // trial below is skipped and the search fails.
    uint16_t anchorGroup = 0;
    for (const ZVTilePoint& t : footprint)
        if ((anchorGroup = GroupAt(t.x, t.y)) != 0) break;
    const float R = ship.mKind == kSubmergedKind ? float(ship.mTileSize) + 1.5f : float(ship.mTileSize);
    const int32_t resolution = int32_t(std::floor(R * 3.0f + 0.5f));

    // Success saves the angle plus one step and this adds another, so a ship after one placed at
    // 1.0 with step 0.286 starts at 1.572, one whole trial further on.
    float a = faceTarget ? UMArcTan2(targetY - anchor.mLocation.GetY(), targetX - anchor.mLocation.GetX())
                         : anchor.mNextShoreAngle + circle.mStep;
    const float end = a + kTwoPi;
    bool found = false;
    // A step too small to move the angle ends the sweep at once.
    const bool steps = circle.mStep > 0.0f && a + 2.0f * circle.mStep > a;
    for (int32_t sweep = 0; sweep < kSweeps && !found && steps; ++sweep) {
        for (int32_t trial = 0; a < end && trial < kMostTrialsPerSweep; a += 2.0f * circle.mStep, ++trial) {
            const float c = a == 0.0f ? 1.0f : std::cos(a), s = std::cos(kPi * 0.5f - a);
            const float px = c * circle.mDistance + cx, py = s * circle.mDistance + cy;
            const float fx = c * (circle.mDistance + circle.mHalf) + cx, fy = s * (circle.mDistance + circle.mHalf) + cy;
            // Forward is +y, as in ZVUUCollectUnitsAlongHull, so a quarter turn is taken off to
            // point the ship outward along the angle.
            out.SetOrientationYPR(a - kPi * 0.5f, 0.0f, 0.0f);
            out.SetPosition(px, py, 0.0f);
            const uint16_t g = GroupAt(TileOf(px), TileOf(py));
            if (g == 0 || g != anchorGroup) continue;
            ZVTileList line;
            ZVUUCollectTilesOnLine(TileOf(cx), TileOf(cy), TileOf(fx), TileOf(fy), line, true, true);
            // The anchor's own tiles are taken out, and what is left up to the ship's outer end
            // has to lie in one group. Groups 3, 3, 7 fail, since the first differs from the last.
            line.erase(std::remove_if(line.begin(), line.end(),
                                      [&](const ZVTilePoint& t) {
                                          return std::find(footprint.begin(), footprint.end(), t) != footprint.end();
                                      }),
                       line.end());
            if (!line.empty()) {
                const uint16_t lastGroup = GroupAt(line.back().x, line.back().y);
                if (std::any_of(line.begin(), line.end(),
                                [&](const ZVTilePoint& t) { return GroupAt(t.x, t.y) != lastGroup; }))
                    continue;
            }
            ZVTileList sector;
            // The fan reaches one step to either side of the angle, so the fans of neighbouring
            // trials meet without a gap.
            ZVUUCollectTilesInFan(cx, cy, circle.mDistance + 2.5f, a - circle.mStep, a + circle.mStep, resolution, sector);
            ZVUnitList units, here;
            ZVUUCollectUnitsOnTiles(sector, units);
            ZVUUCollectUnitsOnTiles(ZVTileList{ZVTilePoint(TileOf(px), TileOf(py))}, here);
            const bool both = !units.empty() && !here.empty();
            units.insert(units.end(), here.begin(), here.end());
            if (both && units.size() > 1) SortUnique(units);
            ZVUUCollectUnitsAlongHull(out, ship, units);
            if (std::none_of(units.begin(), units.end(),
                             [&](const ZVComplexUnit* u) { return u != nullptr && BlocksShip(*u, ship, anchor); })) {
                found = true;
                // Leaves before the loop adds to the angle, so it still names the spot found when
                // it is used below.
                break;
            }
        }
        // Starts the next sweep slightly turned, so it tries new angles. With step 0.2857 from 0,
        // the first sweep ends at 6.2857 and the second starts near 0.020.
        if (!found) a = a + kSweepShift - kTwoPi;
    }
    for (int guard = 0; a > kTwoPi && guard < 64; ++guard) a -= kTwoPi;
    if (found) {
        // The position is read first and set again, so the spot holds whatever setting the
        // orientation does to it.
        const GE3DPoint at = out.GetPosition();
        out.SetOrientationYPR(a - kPi * 0.5f, 0.0f, 0.0f);
        out.SetPosition(at);
        anchor.mNextShoreAngle = a + circle.mStep;
    } else {
        // A failed search moves the start on as well, with the small shift added, so the next one
        // does not repeat the same angles.
        anchor.mNextShoreAngle = a + circle.mStep + kSweepShift;
    }
    return found;
}

namespace {

// The unit cell holding the tile holds no unit but `self`; a cell outside
// the table counts as free only for the centre test.
bool CellIsFree(const ZVMap& map, int32_t x, int32_t y, bool centre, const ZVComplexUnit& self)
{
    const RTSRegionTable<ZVComplexUnit*>* regions = map.GetUnitRegions();
    const int32_t size = regions != nullptr ? regions->GetRegionSize() : 1;
    if (x < 0 || y < 0 || (regions != nullptr && regions->GetRegionOfTileAt(x, y) == nullptr)) return centre;
    // Integer division finds the cell's low corner: with size 4, x 10 gives 8 and the cell covers
    // 8 to 11. Negative tiles have returned already, as division would round them toward 0.
    const int32_t x0 = x / size * size, y0 = y / size * size;
    bool any = false;
    for (int32_t tx = x0; tx < x0 + size; ++tx)
        for (int32_t ty = y0; ty < y0 + size; ++ty) {
            const RTSTile* tile = map.GetTileAt((unsigned long)tx, (unsigned long)ty);
            if (tile == nullptr) continue;
            any = true;
            for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) {
                const auto* simple = dynamic_cast<const ZVUnit*>(n->mUnit);
                const ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (u != nullptr && u != &self) return false;
            }
        }
    return any || centre;
}

// Looks at the two tiles next to the starting one, a single direction to either side of the
// course, so a shortcut is refused where the ship would leave between closed tiles.
bool SidesOpen(const ZVComplexUnit& unit, const ZVTilePoint& from, const ZVTilePoint& to)
{
    const int32_t d = ZVUUGetDirectionCode(from.x, from.y, to.x, to.y);
    for (const bool rising : {true, false}) {
        const ZVTilePoint side = ZVUUStepTilePoint(from, ZVUURotateDirection(d, 1, rising), 1);
        if (!ZVUUCanUnitEnterTile(side.x, side.y, &unit)) return false;
    }
    return true;
}

} // namespace

// The first and last points stay. In open water, with no attack under way, a path of 12 points
// keeps 0 to 4, drops 5 to 7, keeps 8, drops 9 and 10 and keeps 11.
void ZVUUThinNavalPath(const ZVComplexUnit& unit, std::vector<GE3DPoint>& path, bool enable)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (!enable || path.empty() || map == nullptr) return;
    const size_t n = path.size();
    std::vector<GE3DPoint> kept{path.front()};
    ZVTilePoint last(TileOf(path.front().GetX()), TileOf(path.front().GetY()));
    uint32_t dropped = 0;
    bool previousDropped = false;
    const bool attacking = unit.GetCurrentGoal() != nullptr && unit.GetCurrentGoal()->GetType() == kzvGoalAttackUnit;
    const float range = unit.GetRange();
    for (size_t i = 1; i + 1 < n; ++i) {
        const ZVTilePoint tile(TileOf(path[i].GetX()), TileOf(path[i].GetY()));
        // No more than three points in a row are dropped. On an attack, thinning waits for the end
        // of the path: with 30 points and range 8, points before 22 are kept.
        bool keep = i < 5 || dropped >= 3 || (attacking && float(i) < float(n) - range);
        if (!keep) {
            keep = !(CellIsFree(*map, tile.x, tile.y, true, unit) &&
                     CellIsFree(*map, tile.x - 2, tile.y - 2, false, unit) &&
                     CellIsFree(*map, tile.x + 2, tile.y - 2, false, unit) &&
                     CellIsFree(*map, tile.x + 2, tile.y + 2, false, unit) &&
                     CellIsFree(*map, tile.x - 2, tile.y + 2, false, unit));
        }
        // A point straight along x or y from a kept neighbour is dropped without more tests. After
        // a dropped point the new line skips tiles, so each tile on it is tested for entry and
        // open sides.
        if (!keep && !(!previousDropped && (tile.x == last.x || tile.y == last.y))) {
            if (previousDropped) {
                ZVTileList line;
                ZVUUCollectTilesOnLine(last.x, last.y, tile.x, tile.y, line, true, true);
                for (size_t k = 1; k < line.size() && !keep; ++k)
                    keep = !ZVUUCanUnitEnterTile(line[k].x, line[k].y, &unit) || !SidesOpen(unit, last, line[k]);
            }
            if (!keep) keep = !SidesOpen(unit, last, tile);
        }
        if (keep) {
            kept.push_back(path[i]);
            dropped = 0;
            previousDropped = false;
            // Shortcuts are measured from the last kept point, so it moves only here and not when
            // a point is dropped.
            last = tile;
        } else {
            ++dropped;
            previousDropped = true;
        }
    }
    if (n > 1) kept.push_back(path.back());
    path.swap(kept);
}
