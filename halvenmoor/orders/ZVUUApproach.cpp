/*
 * Finds the point a unit walks to before it fights, builds, works or gathers. Melee, work and
 * gather approaches choose between two searches: eight points at touching distance, mainly for
 * small or moving targets, and the ring of tiles around the target, which is filtered or reordered
 * before a place is looked for in it. The melee filter drops tiles beyond a wall or gate, whose
 * line comes from the run of wall pieces or the linked parts. Builders use a separate search that
 * scores eight directions by how crowded they are. Tile order decides which place wins, so the
 * sorts are stable and the order of each list matters.
 */
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUOrderings.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Class flag 26: a wall piece.
constexpr uint32_t kWallFlag = 26;

// Tiles are centred on whole coordinates, so 3.4 belongs to tile 3 and 3.5 to tile 4. The floor
// keeps this true below zero, where a plain cast would round towards zero: -1.2 gives -1, not 0.
int32_t TileOf(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

// The callers halve this value: two units touch when their positions are half the sum of their
// sizes apart. A unit without a class counts as a point.
float Size(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr ? unit.GetClass()->GetRadius() : 0.0f; }

bool IsWall(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(kWallFlag);
}

const RTSTile* TileAt(int32_t x, int32_t y)
{
    // Negative coordinates are refused before the casts, which would turn -1 into a huge index.
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// Where a unit stands: its model location, the middle of the footprint of a
// building wider than one tile (its tile is the footprint's corner).
void Where(const ZVComplexUnit& unit, float& x, float& y) { unit.GetModelPosition2D(x, y); }

// The full units standing on the tiles whose centres lie within the radius
// of the point and whose own position does too, each once, in tile order.
std::vector<ZVComplexUnit*> UnitsNear(const GE3DPoint& p, float radius)
{
    // The tiles are gathered one tile wider than the radius because a unit's position may lie off
    // the centre of the tile that lists it. The distance test below applies the true radius.
    ZVTileList tiles;
    ZVUUCollectTilesInRadius(p.GetX(), p.GetY(), radius + 1.0f, tiles);
    std::vector<ZVComplexUnit*> found;
    for (const ZVTilePoint& t : tiles) {
        const RTSTile* tile = TileAt(t.x, t.y);
        if (tile == nullptr) continue;
        for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
            auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
            ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
            if (u == nullptr || std::find(found.begin(), found.end(), u) != found.end()) continue;
            float ux = 0, uy = 0;
            Where(*u, ux, uy);
            const float dx = ux - p.GetX(), dy = uy - p.GetY();
            if (dx * dx + dy * dy <= radius * radius) found.push_back(u);
        }
    }
    return found;
}

} // namespace

bool ZVUUFindApproachPointAround(ZVComplexUnit& unit, const ZVComplexUnit& target, GE3DPoint& out)
{
    // For a unit of size 1 and a target of size 3, d is 2: side points lie 2 from the target's
    // position, corner points about 2.83.
    const float su = Size(unit), d = su * 0.5f + Size(target) * 0.5f;
    GE3DPoint p;
    target.GetPosition(p);
    struct Candidate {
        float x, y, distance;
        bool corner;
    };
    // The stable sort keeps this order among points of equal distance, so the winner of a tie is
    // fixed by the table.
    const float offsets[8][2] = {{0, d}, {d, 0}, {0, -d}, {-d, 0}, {d, d}, {d, -d}, {-d, -d}, {-d, d}};
    std::vector<Candidate> candidates;
    float ux = 0, uy = 0;
    Where(unit, ux, uy);
    for (const auto& o : offsets) {
        const float x = p.GetX() + o[0], y = p.GetY() + o[1];
        candidates.push_back({x, y, (x - ux) * (x - ux) + (y - uy) * (y - uy), o[0] != 0.0f && o[1] != 0.0f});
    }
    // A weapon's reach on a building is taken from the middle of its
    // footprint, less half the building's size: the middles of its sides lie
    // within it, the corners of a building wider than one tile beyond it. Such
    // a building is met at a side first, the nearest free one.
    const ZVUnitClass* tc = target.GetClass();
    const bool sidesFirst = tc != nullptr && tc->IsBuilding() && tc->mTileSize > 1;
    ZVStableMergeSort(candidates, [sidesFirst](const Candidate& a, const Candidate& b) {
        // When just one of the two is a corner, the other goes first whatever the distances; two
        // sides or two corners are still ordered by distance.
        if (sidesFirst && a.corner != b.corner) return b.corner;
        return a.distance < b.distance;
    });
    // Collected once for all eight points. The target itself can be among them.
    const std::vector<ZVComplexUnit*> blockers = UnitsNear(p, d + 2.0f);
    const auto* group = dynamic_cast<const ZVActiveGroup*>(unit.GetActiveGroup());
    for (const Candidate& c : candidates) {
        const GE3DPoint point(c.x, c.y, p.GetZ());
        // Without this check several members of a group would be sent to the same nearest point.
        if (group != nullptr && group->IsDestinationClaimed(point, &unit)) continue;
        const int32_t tx = TileOf(c.x), ty = TileOf(c.y);
        if (!ZVUUCanUnitEnterTile(tx, ty, &unit)) continue;
        bool blocked = false;
        for (const ZVComplexUnit* b : blockers) {
            // The unit itself leaves its place when it walks.
            if (b == &unit) continue;
            // A wall piece blocks its whole tile, and this is tested before hit points and
            // passability, so neither can lift it.
            if (IsWall(*b) && b->GetTileX() == tx && b->GetTileY() == ty) {
                blocked = true;
                break;
            }
            if (b->mHitPoints <= 0 || b->IsPassableFor(&unit)) continue;
            float bx = 0, by = 0;
            Where(*b, bx, by);
            const float dx = c.x - bx, dy = c.y - by;
            const float reach = (Size(*b) + su) * 0.5f;
            // The slack of a tenth of the unit's size allows a slight overlap: two units of size 1
            // have a reach of 1, and the point is refused below a squared distance of 0.9. A side
            // point lies exactly at touching distance from the target, so without slack rounding
            // could make the target block it.
            if (0.1f * su + (dx * dx + dy * dy) < reach * reach) {
                blocked = true;
                break;
            }
        }
        if (blocked) continue;
        // The height in the out point stays as the caller set it.
        out.SetX(c.x);
        out.SetY(c.y);
        return true;
    }
    // Here the height is overwritten as well, unlike on success.
    out = p;
    return false;
}

void ZVUUKeepTilesOnAttackerSide(const ZVComplexUnit& attacker, const GE3DPoint& a, const GE3DPoint& b,
                                 ZVTileList& tiles)
{
    const float lx = b.GetX() - a.GetX(), ly = b.GetY() - a.GetY();
    const auto side = [&](float x, float y) {
        // The sign of the cross product tells the side. For a line from (0, 0) to (10, 0), tile
        // (3, 2) gives 20 and side 1, an attacker at (5, -4) gives -40 and side -1, so that tile
        // is dropped.
        const float cross = lx * (y - a.GetY()) - ly * (x - a.GetX());
        return cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
    };
    const int own = side(attacker.GetPosition3D().GetX(), attacker.GetPosition3D().GetY());
    // This also covers a line whose two ends coincide, as every cross product is then zero.
    if (own == 0) return;
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
                               [&](const ZVTilePoint& t) { return side(float(t.x), float(t.y)) == -own; }),
                tiles.end());
}

namespace {

constexpr int32_t kGateKind = 25;

// Whether the tile holds a wall piece of the class and owner.
bool HoldsWallPiece(int32_t x, int32_t y, const RTSPlayer* owner, int32_t wallClassId)
{
    return ZVUUFindPlayerUnitOfClassOnTile(ZVTilePoint(x, y), owner, wallClassId) != nullptr;
}

// The pieces one step after another from the tile in a direction, not
// counting the tile; bounded by the map's side.
ZVTileList FollowWall(ZVTilePoint from, int32_t dx, int32_t dy, const RTSPlayer* owner, int32_t wallClassId)
{
    ZVTileList run;
    const ZVMap* map = ZVGetUnitServices().mMap;
    // No straight run can be longer than this, so the walk ends in any case. Without a map the
    // bound is 0 and the run empty.
    const int32_t most = map != nullptr ? int32_t(map->GetSizeX()) + int32_t(map->GetSizeY()) : 0;
    for (int32_t step = 1; step <= most; ++step) {
        const ZVTilePoint t(from.x + dx * step, from.y + dy * step);
        if (!HoldsWallPiece(t.x, t.y, owner, wallClassId)) break;
        run.push_back(t);
    }
    return run;
}

} // namespace

void ZVUUCollectWallRun(const std::vector<ZVTilePoint>& points, const RTSPlayer* owner, int32_t wallClassId,
                        ZVTileList& out)
{
    out.clear();
    if (points.empty()) return;
    // Points between the first and the last are not looked at.
    if (points.size() >= 2) {
        // The tiles of the line from the first point to the last, each once.
        const ZVTilePoint a = points.front(), b = points.back();
        // Stepping along the longer axis moves at most one tile on either axis, so the line has no
        // holes. From (0, 0) to (4, 2) there are four steps, through (1, 1), (2, 1) and (3, 2).
        const int32_t n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int32_t i = 0; i <= n; ++i) {
            const float f = n == 0 ? 0.0f : float(i) / float(n);
            const ZVTilePoint t(TileOf(float(a.x) + f * float(b.x - a.x)), TileOf(float(a.y) + f * float(b.y - a.y)));
            if (!out.empty() && out.back() == t) continue;
            // A tile without a piece is passed over and does not end the line.
            if (HoldsWallPiece(t.x, t.y, owner, wallClassId)) out.push_back(t);
        }
        return;
    }
    const ZVTilePoint centre = points.front();
    std::vector<std::pair<int32_t, int32_t>> neighbours;
    // Diagonal neighbours count too. The scan order decides which neighbour is first, and with it
    // the end at which the run begins.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && HoldsWallPiece(centre.x + dx, centre.y + dy, owner, wallClassId))
                neighbours.emplace_back(dx, dy);
    const bool here = HoldsWallPiece(centre.x, centre.y, owner, wallClassId);
    if (neighbours.empty() || neighbours.size() > 2) {
        if (here) out.push_back(centre);
        return;
    }
    // One way back from the centre, then the centre, then the other way.
    if (neighbours.size() == 2) {
        // Each arm is followed straight on in its neighbour's direction, so a bend further along
        // ends it. The two neighbours need not lie opposite each other: at a corner piece the run
        // takes in both arms.
        const ZVTileList back = FollowWall(centre, neighbours[0].first, neighbours[0].second, owner, wallClassId);
        // Reversed so that the far end comes first. With pieces at x 3 to 7 and the centre at 5,
        // the walk back yields 4, 3; the run becomes 3, 4, then 5, then 6, 7.
        out.assign(back.rbegin(), back.rend());
    }
    if (here) out.push_back(centre);
    // This is the second of two neighbours or the only one, so a single neighbour gives a run that
    // starts at the centre.
    const auto& [dx, dy] = neighbours.back();
    const ZVTileList ahead = FollowWall(centre, dx, dy, owner, wallClassId);
    out.insert(out.end(), ahead.begin(), ahead.end());
}

void ZVUUKeepTilesOnAttackerSide(const ZVComplexUnit& attacker, const ZVComplexUnit& target, ZVTileList& tiles)
{
    const ZVUnitClass* c = target.GetClass();
    if (c == nullptr) return;
    GE3DPoint a, b;
    if (c->mKind == kGateKind) {
        // The parts of a gate stand on one line: its first part and its
        // last attached one give it.
        const ZVComplexUnit* first = &target;
        // The guards on both walks end them after 16 links, even if the links form a loop.
        for (int guard = 0; first->mLinkedParent.Get() != nullptr && guard < 16; ++guard)
            first = first->mLinkedParent.Get();
        const ZVComplexUnit* last = first;
        for (int guard = 0; last->mLinkedChild.Get() != nullptr && guard < 16; ++guard) last = last->mLinkedChild.Get();
        // A gate of a single part gives no line, so no tile is dropped.
        if (last == first) return;
        float x = 0, y = 0;
        Where(*first, x, y);
        a = GE3DPoint(x, y, 0.0f);
        Where(*last, x, y);
        b = GE3DPoint(x, y, 0.0f);
    } else if (IsWall(target)) {
        ZVTileList run;
        // The piece's own class and owner are used, so pieces of another class or player end the
        // run.
        ZVUUCollectWallRun({ZVTilePoint(target.GetTileX(), target.GetTileY())}, target.GetOwner(), c->mId, run);
        if (run.size() <= 3) return;
        // For a run with a bend, the line is the straight one between its two ends.
        a = GE3DPoint(float(run.front().x), float(run.front().y), 0.0f);
        b = GE3DPoint(float(run.back().x), float(run.back().y), 0.0f);
    } else {
        return;
    }
    if (a.GetX() == b.GetX() && a.GetY() == b.GetY()) return;
    ZVUUKeepTilesOnAttackerSide(attacker, a, b, tiles);
}

bool ZVUUFindBuildApproachPoint(ZVComplexUnit* unit, ZVComplexUnit* building, int32_t rings, GE3DPoint& out)
{
    if (unit == nullptr || building == nullptr || unit->GetClass() == nullptr || building->GetClass() == nullptr)
        return false;
    const int32_t bx = building->GetTileX(), by = building->GetTileY();
    const int32_t size = std::max(building->GetClass()->mTileSize, 1);
    const auto blocked = [&](int32_t x, int32_t y) { return !ZVUUCanUnitEnterTile(x, y, unit); };
    std::array<int32_t, 8> score{};
    for (int32_t r = 0; r < rings; ++r) {
        // Nearer rings weigh more: a blocked tile adds 100 in the first ring, 50 in the second and
        // 33 in the third, and half of that, rounded down, to the direction on each side.
        const int32_t w = 100 / (r + 1), h = w / 2;
        ZVTileList ring;
        ZVUUCollectTileRing(bx, by, size + r, ring);
        for (const ZVTilePoint& t : ring) {
            if (!blocked(t.x, t.y)) continue;
            const int32_t code = ZVUUGetDirectionCode(bx, by, t.x, t.y);
            // The code is used as an index into the scores, so anything outside 0 to 7 must be
            // skipped first.
            if (code < 0 || code > 7) continue;
            score[size_t(code)] += w;
            score[size_t(ZVUURotateDirection(code, 1, true))] += h;
            score[size_t(ZVUURotateDirection(code, 1, false))] += h;
        }
    }
    struct Direction {
        int32_t code, score;
        ZVTilePoint tile;
        int64_t distance;
    };
    std::vector<Direction> first, second;
    for (int32_t code = 0; code < 8; ++code) {
        const ZVTilePoint t = ZVUUStepTilePoint(ZVTilePoint(bx, by), code, 1);
        // A direction whose adjacent tile is off the map or closed to the unit is no candidate,
        // whatever its score.
        if (TileAt(t.x, t.y) == nullptr || blocked(t.x, t.y)) continue;
        const int64_t dx = int64_t(t.x) - unit->GetTileX(), dy = int64_t(t.y) - unit->GetTileY();
        const Direction d{code, score[size_t(code)], t, dx * dx + dy * dy};
        if (first.empty() || d.score == first.back().score)
            first.push_back(d);
        else
            second.push_back(d);
    }
    // Higher scores first; among equal scores the farther first: tried from
    // the back, the least blocked and nearest come first.
    const auto order = [](const Direction& a, const Direction& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.distance > b.distance;
    };
    ZVStableMergeSort(first, order);
    ZVStableMergeSort(second, order);
    for (const std::vector<Direction>* list : {&first, &second})
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            GE3DPoint spot(0, 0, 0);
            if (ZVUUFindFreeSpotInTile(unit, *unit->GetClass(), bx, by, size, it->tile.x, it->tile.y, false, spot,
                                       nullptr, 0.0f)) {
                out = spot;
                return true;
            }
        }
    // The first usable direction always goes into this list, so it is empty only when there was
    // none.
    if (first.empty()) return false;
    // No free spot was found, but an adjacent tile can be entered: its centre is given, at the
    // height the caller passed in.
    out = GE3DPoint(float(first.front().tile.x), float(first.front().tile.y), out.GetZ());
    return true;
}

namespace {

ZVEightPointTest gEightPoint = nullptr;
constexpr int32_t kNavalCitizenKind = 22;

bool InWorld(const ZVComplexUnit& u) { return u.GetTile() != nullptr; }

bool PlaceOnRing(ZVComplexUnit& unit, const ZVComplexUnit& target, GE3DPoint& out, bool attackerSide = false)
{
    ZVTileList tiles;
    ZVUUCollectTilesAroundUnit(unit, target, 1, true, false, tiles);
    // The filter must run before the placement search, which picks from whatever tiles are left.
    if (attackerSide) ZVUUKeepTilesOnAttackerSide(unit, target, tiles);
    return ZVUUFindPlacementInTileList(tiles, &unit, target, false, out, 0.0f);
}

} // namespace

// Setting null sends all workers back to the ring search.
void ZVUUSetEightPointWorkTest(ZVEightPointTest test) { gEightPoint = test; }

bool ZVUUFindMeleeApproachPoint(ZVComplexUnit& attacker, ZVComplexUnit& target, GE3DPoint& out)
{
    const ZVUnitClass* c = target.GetClass();
    // A target that stands on no tile goes to the ring search even if it is small. One of radius 1
    // or more that stands still goes there too.
    if (InWorld(target) && ((c != nullptr && c->GetRadius() < 1.0f) || target.GetMaxVelocity() > 0.0f))
        return ZVUUFindApproachPointAround(attacker, target, out);
    return PlaceOnRing(attacker, target, out, true);
}

bool ZVUUFindWorkApproachPoint(ZVComplexUnit& worker, ZVComplexUnit& target, GE3DPoint& out)
{
    const ZVComplexUnit* reference = &target;
    // Only a linked target is asked for a part; if none is chosen, the target itself stays the
    // reference. The part matters to the ring search alone: the eight-point search below works
    // around the target.
    if (target.mLinkedParent.Get() != nullptr || target.mLinkedChild.Get() != nullptr)
        if (const ZVComplexUnit* part = ZVUUChooseTargetPart(worker, target)) reference = part;
    const ZVUnitClass* c = target.GetClass();
    if (c == nullptr || gEightPoint == nullptr || !gEightPoint(*c)) return PlaceOnRing(worker, *reference, out);
    return ZVUUFindApproachPointAround(worker, target, out);
}

bool ZVUUFindGatherApproachPoint(ZVComplexUnit& gatherer, ZVComplexUnit& target, GE3DPoint& out)
{
    // A moving target (a mobile building on the move among them) is met
    // at one of the eight points.
    if (target.GetStats() != nullptr && InWorld(target) && target.GetMaxVelocity() > 0.0f)
        return ZVUUFindApproachPointAround(gatherer, target, out);
    const ZVUnitClass* gc = gatherer.GetClass();
    // A class that can move on water uses selector 1 even if it has other domains as well; all
    // others, and a unit without a class, use 2.
    const int32_t selector = gc != nullptr && (gc->mMovementDomain & kzvDomainWater) != 0 ? 1 : 2;
    const int32_t gx = gatherer.GetTileX(), gy = gatherer.GetTileY();
    const uint16_t group = gAIContinentManager.GetPathAreaGroupAt(gx, gy, selector);
    const ZVAIPathArea* own = gAIContinentManager.GetPathAreaAt(gx, gy);
    const uint16_t ownArea = own != nullptr ? own->mPathAreaID : 0;
    struct Record {
        ZVTilePoint mTile;
        uint16_t mKey = 0;
        uint16_t mGroup = 0;
    };
    ZVTileList around;
    ZVUUCollectTilesAroundUnit(gatherer, target, 1, true, false, around);
    std::vector<Record> records;
    for (const ZVTilePoint& t : around) {
        const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(t.x, t.y);
        records.push_back({t, area != nullptr ? area->mPathAreaID : uint16_t(0),
                           gAIContinentManager.GetPathAreaGroupAt(t.x, t.y, selector)});
    }
    // Tiles that this order ranks equal keep the collector's order, because the sort is stable.
    ZVStableMergeSort(records, ZVUUOrderByKeyFirst<Record>(ownArea));
    ZVTileList tiles, connected;
    // With group 0 there is nothing to compare the tiles with, so they are all kept, in sorted
    // order.
    if (gc == nullptr || gc->mKind == kNavalCitizenKind || group == 0) {
        for (const Record& r : records) tiles.push_back(r.mTile);
    } else {
        // Walked from the back so that an erase does not shift records still to be visited. Each
        // tile of another group is erased, connected or not; the connected ones are noted first.
        for (size_t i = records.size(); i-- > 0;) {
            if (records[i].mGroup == group) continue;
            if (gAIContinentManager.AreTilesConnected(gx, gy, records[i].mTile.x, records[i].mTile.y,
                                                      gc->mMovementDomain))
                connected.push_back(records[i].mTile);
            records.erase(records.begin() + std::ptrdiff_t(i));
        }
        for (const Record& r : records) tiles.push_back(r.mTile);
        if (tiles.empty()) tiles = connected;
    }
    // With no tile left the answer is false and the out point is untouched.
    return !tiles.empty() && ZVUUFindPlacementInTileList(tiles, &gatherer, target, false, out, 0.0f);
}
