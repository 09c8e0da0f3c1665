#include "halvenmoor/orders/ZVUUApproach.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Class flag 26: a wall piece.
constexpr uint32_t kWallFlag = 26;

int32_t TileOf(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

float Size(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr ? unit.GetClass()->GetRadius() : 0.0f; }

bool IsWall(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(kWallFlag);
}

const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// The full units standing on the tiles whose centres lie within the radius
// of the point and whose own position does too, each once, in tile order.
std::vector<ZVComplexUnit*> UnitsNear(const GE3DPoint& p, float radius)
{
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
            const float dx = u->GetPosition3D().GetX() - p.GetX(), dy = u->GetPosition3D().GetY() - p.GetY();
            if (dx * dx + dy * dy <= radius * radius) found.push_back(u);
        }
    }
    return found;
}

} // namespace

bool ZVUUFindApproachPointAround(ZVComplexUnit& unit, const ZVComplexUnit& target, GE3DPoint& out)
{
    const float su = Size(unit), d = su * 0.5f + Size(target) * 0.5f;
    const GE3DPoint p = target.GetPosition3D();
    struct Candidate {
        float x, y, distance;
    };
    const float offsets[8][2] = {{0, d}, {d, 0}, {0, -d}, {-d, 0}, {d, d}, {d, -d}, {-d, -d}, {-d, d}};
    std::vector<Candidate> candidates;
    const float ux = unit.GetPosition3D().GetX(), uy = unit.GetPosition3D().GetY();
    for (const auto& o : offsets) {
        const float x = p.GetX() + o[0], y = p.GetY() + o[1];
        candidates.push_back({x, y, (x - ux) * (x - ux) + (y - uy) * (y - uy)});
    }
    ZVStableMergeSort(candidates, [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    const std::vector<ZVComplexUnit*> blockers = UnitsNear(p, d + 2.0f);
    const auto* group = dynamic_cast<const ZVActiveGroup*>(unit.GetActiveGroup());
    for (const Candidate& c : candidates) {
        const GE3DPoint point(c.x, c.y, p.GetZ());
        if (group != nullptr && group->IsDestinationClaimed(point, &unit)) continue;
        const int32_t tx = TileOf(c.x), ty = TileOf(c.y);
        if (!ZVUUCanUnitEnterTile(tx, ty, &unit)) continue;
        bool blocked = false;
        for (const ZVComplexUnit* b : blockers) {
            // The unit itself leaves its place when it walks.
            if (b == &unit) continue;
            if (IsWall(*b) && b->GetTileX() == tx && b->GetTileY() == ty) {
                blocked = true;
                break;
            }
            if (b->mHitPoints <= 0 || b->IsPassableFor(&unit)) continue;
            const float dx = c.x - b->GetPosition3D().GetX(), dy = c.y - b->GetPosition3D().GetY();
            const float reach = (Size(*b) + su) * 0.5f;
            if (0.1f * su + (dx * dx + dy * dy) < reach * reach) {
                blocked = true;
                break;
            }
        }
        if (blocked) continue;
        out.SetX(c.x);
        out.SetY(c.y);
        return true;
    }
    out = p;
    return false;
}

void ZVUUKeepTilesOnAttackerSide(const ZVComplexUnit& attacker, const GE3DPoint& a, const GE3DPoint& b,
                                 ZVTileList& tiles)
{
    const float lx = b.GetX() - a.GetX(), ly = b.GetY() - a.GetY();
    const auto side = [&](float x, float y) {
        const float cross = lx * (y - a.GetY()) - ly * (x - a.GetX());
        return cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
    };
    const int own = side(attacker.GetPosition3D().GetX(), attacker.GetPosition3D().GetY());
    if (own == 0) return;
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
                               [&](const ZVTilePoint& t) { return side(float(t.x), float(t.y)) == -own; }),
                tiles.end());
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
        const int32_t w = 100 / (r + 1), h = w / 2;
        ZVTileList ring;
        ZVUUCollectTileRing(bx, by, size + r, ring);
        for (const ZVTilePoint& t : ring) {
            if (!blocked(t.x, t.y)) continue;
            const int32_t code = ZVUUGetDirectionCode(bx, by, t.x, t.y);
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
    if (first.empty()) return false;
    out = GE3DPoint(float(first.front().tile.x), float(first.front().tile.y), out.GetZ());
    return true;
}
