/*
 * Finds places for units at three scales. The ring search walks tiles outward from a centre, drops
 * those that fail the terrain, continent or wall tests, and hands each remaining tile to the spot
 * search. That one steps through trial points in a pattern chosen by where the tile lies from its
 * source, and asks each occupant nearby whether it leaves room. The first point that fits ends
 * both searches and is turned into a transform on the terrain. The continent test is a replaceable
 * function pointer shared by all searches.
 */
#include "halvenmoor/orders/ZVUUPlacement.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

// The map analysis's rule: the tile's continent is the centre's, or
// connected to it for the class's movement mask, or (for a class that moves
// on water, or when crossing is allowed) a continent the pair table marks
// as joined to it. Before any analysis there is nothing to test against.
bool AnalysisContinentTest(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, const ZVUnitClass& unitClass,
                           bool crossContinent)
{
    const ZVAIContinentManager& analysis = gAIContinentManager;
    if (!analysis.HasContinents()) return true;
    const ZVAIContinent* from = analysis.GetContinentAt(fromX, fromY);
    const ZVAIContinent* to = analysis.GetContinentAt(toX, toY);
    // Once an analysis exists, a tile on no continent fails even against itself, because this
    // comes before the equality test.
    if (from == nullptr || to == nullptr) return false;
    if (from == to) return true;
    if (ZVAIContinent::AreConnected(from, to, unitClass.GetMovementDomainMask())) return true;
    if ((unitClass.mMovementDomain & kzvDomainWater) == 0 && !crossContinent) return false;
    return analysis.AreContinentsAdjacent(analysis.GetRegionIDAt(fromX, fromY), analysis.GetRegionIDAt(toX, toY));
}

// One pointer for the whole program: a replacement applies to every later ring search, whichever
// caller set it.
ZVContinentTest gContinentTest = &AnalysisContinentTest;

ZVMap* Map() { return ZVGetUnitServices().mMap; }

// Whether another member of the unit's moving group is bound for the point.
bool ClaimedByGroup(const ZVComplexUnit* unit, const GE3DPoint& point)
{
    // Without a unit, or with a group of another type, nothing counts as claimed.
    const auto* group = unit != nullptr ? dynamic_cast<const ZVActiveGroup*>(unit->GetActiveGroup()) : nullptr;
    return group != nullptr && group->IsDestinationClaimed(point, unit);
}

// The scans around a tile may ask for coordinates beyond the map's border, so callers must take
// null as "no tile". The casts turn -1 into 4294967295.
RTSTile* TileAt(int32_t x, int32_t y)
{
    ZVMap* map = Map();
    if (map == nullptr) return nullptr;
    return map->GetTileAt((unsigned long)(uint32_t)x, (unsigned long)(uint32_t)y);
}

// Gives null for a null unit, for one that is not a ZVUnit and for one that yields no complex
// unit; the occupant scans skip such entries.
ZVComplexUnit* FullUnitOf(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

// Both move on the ground or both above it.
bool SameLayer(const ZVUnitClass& a, const ZVUnitClass& b) { return a.mMovementDomain == b.mMovementDomain; }

} // namespace

bool ZVUUCanUnitEnterTile(int32_t x, int32_t y, const ZVComplexUnit* unit)
{
    ZVMap* map = Map();
    RTSTile* tile = TileAt(x, y);
    // TileAt gives null without a map, so a tile proves there is one. The null test must stay in
    // front of the mesh access.
    if (tile == nullptr || map->GetTerrainMesh()->GetIsEdgeTile(x, y)) return false;
    if (unit == nullptr) return true;
    const ZVUnitClass* c = unit->GetClass();
    if (c != nullptr && !c->CanTraverseTerrainType(unit, int32_t(tile->GetTerrainKind()))) return false;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        const ZVComplexUnit* other = FullUnitOf(node->mUnit);
        // The unit may already stand on this tile and must not block itself.
        if (other == nullptr || other == unit) continue;
        if (!other->IsPassableFor(unit)) return false;
    }
    return true;
}

// Looks up a start corner, a step and a trial count in a table keyed by the tile offset, then
// scales them by the pattern size. Scans of k trials run along one edge of the tile, those of k *
// k cover it whole, and a count of one tries the start corner only.
ZVSpotPattern ZVUUGetSpotSearchPattern(float patternSize, int32_t centreSize, int32_t dx, int32_t dy,
                                       bool startAtCentre)
{
    const float p = patternSize;
    // The start lies half a pattern inside the tile's edge: p = 0.25 gives h = 0.375, and p = 1
    // gives h = 0, the centre.
    const float h = 0.5f - p / 2.0f;
    const float inverse = 1.0f / p;  // rounded to a float first
    // The two counts can differ for the same p. For 0.1f the float quotient rounds to 10, so k =
    // 10, while the double quotient stays just below 10 and t = 9.
    const uint32_t k = uint32_t(std::floor(inverse));
    const uint32_t t = uint32_t(1.0 / double(p));
    // The starts are the target tile's corners, bottom or top and left or right, with y growing
    // upward.
    enum Start { BL, BR, TL, TR };
    enum Step { Up, Down, Right, Left, UpHalf, None };
    enum Count { One, K, K2 };
    struct Cell {
        Start start;
        Step step;
        Count count;
    };
    // Rows dy = 4 down to -3, columns dx = -3 to 4 (centre size 1).
    static const Cell kTable[8][8] = {
        {{BR, Up, One}, {BR, Left, K}, {BR, Down, K}, {BR, Left, K}, {BR, Left, K}, {BR, Left, K}, {BR, Left, K},
         {BL, UpHalf, One}},
        {{TR, Down, K}, {BR, Up, One}, {BR, Down, K}, {BR, Left, K}, {BR, Left, K}, {BR, Left, K}, {BL, UpHalf, One},
         {BL, Up, K}},
        {{TR, Down, K}, {TR, Down, K}, {BR, Down, K}, {BR, Left, K}, {BR, Left, K}, {BL, UpHalf, One}, {BL, Up, K},
         {BL, Up, K}},
        {{TR, Down, K}, {TR, Down, K}, {BR, Down, One}, {BR, Left, K}, {BL, UpHalf, One}, {BL, Up, K}, {BL, Up, K},
         {BL, Up, K}},
        {{TR, Down, K}, {TR, Down, K}, {TR, Down, K}, {BL, Up, K2}, {BL, Up, K}, {BL, Up, K}, {BL, Up, K},
         {BL, Up, K}},
        {{TR, Down, K}, {TR, Down, K}, {TR, None, One}, {TL, Right, K}, {TL, Right, One}, {TL, Right, K},
         {TL, Right, K}, {TL, Right, K}},
        {{TR, Down, K}, {TR, None, One}, {TL, Right, K}, {TL, Right, K}, {TL, Right, K}, {TL, Right, K},
         {TL, Down, One}, {BL, Up, K}},
        {{TR, None, One}, {TL, Right, K}, {TL, Right, K}, {TL, Right, K}, {TL, Right, K}, {TL, Right, K},
         {TL, Right, K}, {TL, Down, One}},
    };
    // The scan of the whole tile from the bottom left; it stays in force for offsets outside the
    // table.
    Cell cell{BL, Up, K2};
    bool outside = false;
    // This offset lies one row below the table but still gets an edge scan instead of the whole
    // tile, so it must be tested before the range check.
    if (dx == -1 && dy == -4) {
        cell = {TL, Right, K};
    } else if (dx < -3 || dx > 4 || dy < -3 || dy > 4) {
        outside = true;
    } else {
        // The row counts down from dy = 4 and the column up from dx = -3. The tile right of the
        // source (1, 0) is row 4, column 4: from the bottom left upward, k trials. With p = 0.25
        // that tries y offsets -0.375, -0.125, 0.125 and 0.375 at x = -0.375, the edge facing the
        // source.
        cell = kTable[4 - dy][dx + 3];
        const bool small = centreSize >= 2 && centreSize <= 4;
        // Beside a larger centre square these two tiles lie along its sides and no longer at its
        // corners, so their single trial becomes a scan of k.
        if (centreSize != 1) {
            if (dx == -1 && dy == 1) cell = {BR, Down, K};
            if (dx == 1 && dy == -1) cell = {TL, Right, K};
        }
        // The corners of a larger square sit at its size: for size 3 and a source in its lowest
        // tile, (-1, 3) touches the square at one corner only and gets one trial there.
        if (small) {
            if (dx == -1 && dy == centreSize) cell = {BR, Down, One};
            if (dx == centreSize && dy == -1) cell = {TL, Right, One};
        }
    }
    ZVSpotPattern out;
    switch (cell.start) {
    case BL: out.mStartX = -h, out.mStartY = -h; break;
    case BR: out.mStartX = h, out.mStartY = -h; break;
    case TL: out.mStartX = -h, out.mStartY = h; break;
    case TR: out.mStartX = h, out.mStartY = h; break;
    }
    switch (cell.step) {
    case Up: out.mStepY = p; break;
    case Down: out.mStepY = -p; break;
    case Right: out.mStepX = p; break;
    case Left: out.mStepX = -p; break;
    case UpHalf: out.mStepY = p / 2.0f; break;
    case None: break;
    }
    // Offsets outside the table use t, all others k. startAtCentre changes only the number of
    // trials; the start and step still come from the cell.
    if (outside)
        out.mTrials = t * t;
    else if (startAtCentre)
        out.mTrials = k * k;
    else
        out.mTrials = cell.count == One ? 1 : cell.count == K ? k : k * k;
    return out;
}

// Living units of the same layer are judged by distance. Buildings, gates and the rest are judged
// by their state, by whether they let the placer pass and by their layer, and the point plays no
// part.
bool ZVUUOccupantLeavesRoom(const ZVComplexUnit* placer, const ZVUnitClass& unitClass, const ZVComplexUnit& occupant,
                            const GE3DPoint& point)
{
    const ZVUnitClass* oc = occupant.GetClass();
    if (oc == nullptr || &occupant == placer) return true;
    const bool building = oc->IsBuilding() && oc->mKind != 31;
    const bool gate = oc->mKind == 25;
    // Layers match only when the two domain masks are equal, so a class for land and water is on
    // another layer than one for land alone.
    if (occupant.mHitPoints > 0 && !building && !gate && SameLayer(*oc, unitClass) &&
        (oc->GetRadius() <= 2.0f || unitClass.mMovementDomain == kzvDomainLand)) {
        // Half the summed radii is the distance wanted, with a slack that grows with the placed
        // class's radius. For two radii of 0.5, r * r is 0.25 and the slack 0.05, so a squared
        // distance of 0.2 is enough, about 0.45 apart.
        const float r = (oc->GetRadius() + unitClass.GetRadius()) * 0.5f;
        const float dx = occupant.mLocation.GetX() - point.GetX(), dy = occupant.mLocation.GetY() - point.GetY();
        return r * r <= dx * dx + dy * dy + 0.1f * unitClass.GetRadius();
    }
    // Without a placer only state code 0 leaves room here.
    if (gate) return occupant.GetStateCode() == 0 || (placer != nullptr && occupant.IsPassableFor(placer));
    const bool passes = occupant.IsPassableFor(placer);
    // Occupants of this id or this kind get no early yes for being passable: they go on to the
    // layer test, as do those that do not let the placer pass.
    if (passes && oc->mId != 240 && oc->mKind != 31) return true;
    if (!oc->mClassFlags.Test(53) && SameLayer(*oc, unitClass)) return false;
    return true;
}

bool ZVUUFindFreeSpotInTile(const ZVComplexUnit* unit, const ZVUnitClass& unitClass, int32_t sourceX, int32_t sourceY,
                            int32_t size, int32_t targetX, int32_t targetY, bool startAtCentre, GE3DPoint& out,
                            const std::vector<ZVComplexUnit*>* avoid, float radius)
{
    const RTSTile* tile = TileAt(targetX, targetY);
    if (tile == nullptr) return false;
    // A given radius changes the pattern and how far occupants are gathered. The room test still
    // works with the class's own radius.
    const float r = radius > 0.0f ? radius : unitClass.GetRadius();
    // A pattern of no width would never leave its first point.
    const float p = std::max(std::min(r, 1.0f), 0.05f);
    std::vector<const ZVComplexUnit*> occupants;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
        if (const ZVComplexUnit* o = FullUnitOf(node->mUnit)) occupants.push_back(o);
    // A radius above 1 reaches past the tile, so units in the two tiles around it count too if
    // they stand within 1.5 of the target tile's centre.
    if (r > 1.0f) {
        for (int32_t y = targetY - 2; y <= targetY + 2; ++y)
            for (int32_t x = targetX - 2; x <= targetX + 2; ++x) {
                const RTSTile* near = TileAt(x, y);
                // The target tile's own occupants are already in the list.
                if (near == nullptr || near == tile) continue;
                for (RTSTUnitList* node = near->GetUnitList(); node != nullptr; node = node->mNext) {
                    const ZVComplexUnit* o = FullUnitOf(node->mUnit);
                    if (o == nullptr) continue;
                    const float dx = o->mLocation.GetX() - float(targetX), dy = o->mLocation.GetY() - float(targetY);
                    if (dx * dx + dy * dy <= 1.5f * 1.5f) occupants.push_back(o);
                }
            }
    }
    const ZVSpotPattern pattern =
        ZVUUGetSpotSearchPattern(p, size, targetX - sourceX, targetY - sourceY, startAtCentre);
    float ox = pattern.mStartX, oy = pattern.mStartY;
    for (uint32_t trial = 0; trial < pattern.mTrials; ++trial) {
        const GE3DPoint point(float(targetX) + ox, float(targetY) + oy, 0.0f);
        bool fits = true;
        // Once fits is false the remaining tests are short-circuited, so one occupant without room
        // settles the trial.
        for (const ZVComplexUnit* o : occupants) fits = fits && ZVUUOccupantLeavesRoom(unit, unitClass, *o, point);
        fits = fits && !ClaimedByGroup(unit, point);
        if (avoid != nullptr)
            for (const ZVComplexUnit* o : *avoid) fits = fits && ZVUUOccupantLeavesRoom(unit, unitClass, *o, point);
        if (fits) {
            out = point;
            return true;
        }
        const float sx = pattern.mStepX, sy = pattern.mStepY;
        // A step that would leave through the upper edge returns to the start on that axis and
        // moves the other one on by the same step. With p = 0.25 from the bottom left, y runs from
        // -0.375 to 0.375, then x goes from -0.375 to -0.125: 16 trials cover the tile.
        if (oy + sy > 0.5f) {
            oy = pattern.mStartY;
            ox += sy;
        } else if (ox + sx > 0.5f) {
            ox = pattern.mStartX;
            oy += sx;
        } else {
            ox += sx;
            oy += sy;
        }
        // Downward and leftward steps leave the tile here and re-enter on the opposite side. From
        // y = -0.375 a step of -0.25 gives -0.625, which becomes 0.375, so a scan that starts at
        // the bottom and steps down still covers its edge.
        for (int i = 0; i < 4 && ox > 0.5f; ++i) ox -= 1.0f;
        for (int i = 0; i < 4 && ox < -0.5f; ++i) ox += 1.0f;
        for (int i = 0; i < 4 && oy > 0.5f; ++i) oy -= 1.0f;
        for (int i = 0; i < 4 && oy < -0.5f; ++i) oy += 1.0f;
    }
    return false;
}

bool ZVUUIsPointPlaceable(const GE3DPoint& point, const ZVComplexUnit* unit, const ZVUnitClass& unitClass,
                          const std::vector<ZVComplexUnit*>* avoid)
{
    ZVMap* map = Map();
    const int32_t tx = ZVComplexUnit::TileOf(point.GetX()), ty = ZVComplexUnit::TileOf(point.GetY());
    const RTSTile* tile = TileAt(tx, ty);
    if (tile == nullptr || map->GetTerrainMesh()->GetIsEdgeTile(tx, ty)) return false;
    // With a unit the occupants of the tile are asked to let it pass as well; with a class alone
    // only the terrain counts.
    if (unit != nullptr ? !ZVUUCanUnitEnterTile(tx, ty, unit)
                        : !unitClass.CanTraverseTerrainType(nullptr, int32_t(tile->GetTerrainKind())))
        return false;
    for (int32_t y = ty - 1; y <= ty + 1; ++y)
        for (int32_t x = tx - 1; x <= tx + 1; ++x) {
            const RTSTile* near = TileAt(x, y);
            if (near == nullptr) continue;
            for (RTSTUnitList* node = near->GetUnitList(); node != nullptr; node = node->mNext) {
                const ZVComplexUnit* o = FullUnitOf(node->mUnit);
                if (o == nullptr) continue;
                const float dx = o->mLocation.GetX() - point.GetX(), dy = o->mLocation.GetY() - point.GetY();
                // Neighbouring tiles are scanned because a unit across the border can be close to
                // the point. One whose location is more than 1 away is not asked, whatever its
                // radius.
                if (dx * dx + dy * dy <= 1.0f && !ZVUUOccupantLeavesRoom(unit, unitClass, *o, point)) return false;
            }
        }
    if (ClaimedByGroup(unit, point)) return false;
    if (avoid != nullptr)
        for (const ZVComplexUnit* o : *avoid)
            if (!ZVUUOccupantLeavesRoom(unit, unitClass, *o, point)) return false;
    return true;
}

void ZVUUSetContinentTest(ZVContinentTest test) { gContinentTest = test != nullptr ? test : &AnalysisContinentTest; }
ZVContinentTest ZVUUGetContinentTest() { return gContinentTest; }

bool ZVUUFindPlacementForUnit(const GE3DPoint& reference, const ZVComplexUnit* unit, const ZVUnitClass* unitClass,
                              int32_t centreX, int32_t centreY, int32_t centreSize, int32_t maxRing, bool corners,
                              bool startAtCentre, bool ringOrder, bool crossContinent, GETransformation& out,
                              GEOrientation& outAngles, const ZVComplexUnit* anchor,
                              const std::vector<ZVComplexUnit*>* avoid)
{
    // A class given by the caller wins over the unit's own, so a unit can be placed by another
    // class's rules.
    const ZVUnitClass* c = unitClass != nullptr ? unitClass : (unit != nullptr ? unit->GetClass() : nullptr);
    ZVMap* map = Map();
    if (c == nullptr || map == nullptr) return false;
    const int32_t size = std::max(centreSize, 1);
    const bool lineMustBeClear =
        !corners && (maxRing > 1 || (anchor != nullptr && anchor->GetClass() != nullptr &&
                                     anchor->GetClass()->mId == kzvLineCheckedAnchorClass));
    bool found = false;
    GE3DPoint point;
    ZVTileList ring;
    // Rings are taken strictly outward, so a free spot in ring 1 wins over one in ring 2 that lies
    // nearer to the reference. With maxRing 0 and no startAtCentre the loop never runs and the
    // search fails.
    for (int32_t r = startAtCentre ? 0 : 1; r <= maxRing && !found; ++r) {
        ring.clear();
        if (r == 0) {
            ring.push_back(ZVTilePoint(centreX, centreY));
        } else {
            // The centre is the lowest tile of its square, which grows by one tile on each side
            // per ring. For centre (10, 10) and size 3, ring 2 lists the tiles around the square
            // from 9 to 13: x = y = 9, side = 5.
            const int32_t x = centreX - (r - 1), y = centreY - (r - 1), side = size + 2 * (r - 1);
            if (corners)
                ZVUUListTilesAroundRectWithCorners(true, x, y, side, side, ring);
            else
                ZVUUCollectTilesAroundRect(x, y, side, side, ring);
            // Within a ring the tiles nearest to the reference come first; the stable sort keeps
            // the collector's order among equal distances.
            if (ringOrder)
                std::stable_sort(ring.begin(), ring.end(), [&](const ZVTilePoint& a, const ZVTilePoint& b) {
                    const float ax = float(a.x) - reference.GetX(), ay = float(a.y) - reference.GetY();
                    const float bx = float(b.x) - reference.GetX(), by = float(b.y) - reference.GetY();
                    return ax * ax + ay * ay < bx * bx + by * by;
                });
        }
        for (const ZVTilePoint& t : ring) {
            const RTSTile* tile = TileAt(t.x, t.y);
            if (tile == nullptr || map->GetTerrainMesh()->GetIsEdgeTile(t.x, t.y)) continue;
            if (!c->CanTraverseTerrainType(unit, int32_t(tile->GetTerrainKind()))) continue;
            if (gContinentTest != nullptr && !gContinentTest(centreX, centreY, t.x, t.y, *c, crossContinent)) continue;
            if (lineMustBeClear) {
                // Nothing placed behind a wall: the straight line from the
                // anchor's nearest footprint tile (the centre without one)
                // must pass no wall.
                int32_t fx = centreX, fy = centreY;
                if (anchor != nullptr) ZVUUGetNearestFootprintTile(*anchor, t.x, t.y, fx, fy);
                // The wall and its tile are required outputs of the call; only the yes or no is
                // used.
                ZVUnit* wall = nullptr;
                int32_t wx = 0, wy = 0;
                if (ZVUUFindWallBetweenTiles(fx, fy, t.x, t.y, wall, wx, wy)) continue;
            }
            // With source and target equal, the offset (0, 0) selects the scan of the whole tile.
            // Otherwise the offset from the centre selects the edge to scan.
            const int32_t sx = startAtCentre ? t.x : centreX, sy = startAtCentre ? t.y : centreY;
            if (ZVUUFindFreeSpotInTile(unit, *c, sx, sy, size, t.x, t.y, startAtCentre, point, avoid, 0.0f)) {
                found = true;
                break;
            }
        }
    }
    if (!found) return false;
    float yaw = kPi;
    // Both branches feed a difference into the same formula: reference minus point turns the unit
    // toward the reference, point minus anchor turns it away from the anchor. With ringOrder the
    // anchor has no say in the facing.
    if (ringOrder)
        yaw = UMArcTan2(-(reference.GetX() - point.GetX()), reference.GetY() - point.GetY());
    else if (anchor != nullptr)
        yaw = UMArcTan2(-(point.GetX() - anchor->mLocation.GetX()), point.GetY() - anchor->mLocation.GetY());
    // The spot search returns points with z = 0, so the point is snapped before it goes into the
    // transform.
    map->SnapPointToTerrain(point);
    GETransformation t;
    // The slope is sampled through this transform, so heading and position must be set first; the
    // orientation is then set again with all three angles.
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    t.SetPosition(point);
    float pitch = 0.0f, roll = 0.0f;
    if (c->mFollowsTerrainPitch != 0) pitch = map->GetTerrainRollAt(t, 0.65f);
    if (c->mFollowsTerrainRoll != 0) roll = map->GetTerrainPitchAt(t, 0.65f);
    t.SetOrientationYPR(yaw, pitch, roll);
    out = t;
    outAngles = GEOrientation(yaw, pitch, roll);
    return true;
}

bool ZVUUFindPlacementForClass(const ZVUnitClass& unitClass, int32_t centreX, int32_t centreY, int32_t centreSize,
                               int32_t maxRing, bool corners, bool startAtCentre, bool ringOrder, bool crossContinent,
                               GETransformation& out, const ZVComplexUnit* anchor,
                               const std::vector<ZVComplexUnit*>* avoid)
{
    GEOrientation angles;
    // The centre doubles as the reference, so ringOrder makes the unit face it. With no unit
    // passed, no group can claim a point. The separate angles are dropped, as the transform
    // already holds the orientation.
    return ZVUUFindPlacementForUnit(GE3DPoint(float(centreX), float(centreY), 0.0f), nullptr, &unitClass, centreX,
                                    centreY, centreSize, maxRing, corners, startAtCentre, ringOrder, crossContinent,
                                    out, angles, anchor, avoid);
}
