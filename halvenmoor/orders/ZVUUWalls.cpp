/*
 * Lays walls along a line and shares out the work on them. ZVUUPlaceWall wraps the map and the
 * placement rules in a terrain, has ZVUUComputeWallPieces trace the line into pieces with their
 * joins, kind and heading, and then creates a unit for each piece or merges it into the player's
 * own wall. Joins and slopes compare whole height levels, not raw heights.
 * ZVUUDistributeWallBuilders splits the resulting walls with ZVUUShareWallPieces and queues them
 * on the builders. The shared services supply the rules for placing and paying.
 */
#include "halvenmoor/orders/ZVUUWalls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Rounds to the nearest whole number, halves upward, so a piece's position and its tile have the
// same numbers.
int32_t TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

struct Tile {
    int32_t x = 0, y = 0;
    bool operator==(const Tile& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Tile& o) const { return !(*this == o); }
};

// The perpendicular distance of q from the line through a and b.
float DistanceToWallLine(const Tile& a, const Tile& b, const Tile& q)
{
    const float dx = float(b.x - a.x), dy = float(b.y - a.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Equal ends make no line, and dividing by their length of 0 would fail; the distance to the
    // one point stands in.
    if (length == 0.0f) return std::hypot(float(q.x - a.x), float(q.y - a.y));
    return std::fabs(dx * float(a.y - q.y) - dy * float(a.x - q.x)) / length;
}

// A run stops on b, or beside b when its next step would miss it, so that the next run can turn
// toward b. With b (10, 4) and a diagonal step, (9, 3) goes on and (9, 4) stops.
bool IsRunEnd(const Tile& p, const Tile& b, const Tile& s)
{
    if (p == b) return true;
    const bool near = std::abs(b.x - p.x) <= 1 && std::abs(b.y - p.y) <= 1;
    return near && (p.x + s.x != b.x || p.y + s.y != b.y);
}

} // namespace

// Drops off-map points and cut corners in one pass: (4,4) (5,4) (5,5) loses (5,4).
void ZVUUPruneWallLine(std::vector<U2DPoint<int32_t>>& points)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    const auto onMap = [map](const U2DPoint<int32_t>& p) {
        return map != nullptr && p.x >= 0 && p.y >= 0 && map->GetTileAt((unsigned long)p.x, (unsigned long)p.y) != nullptr;
    };
    std::vector<U2DPoint<int32_t>> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        const U2DPoint<int32_t>& p = points[i];
        if (!onMap(p)) continue;
        if (!kept.empty() && i + 1 < points.size()) {
            const U2DPoint<int32_t>& before = kept.back();
            const U2DPoint<int32_t>& after = points[i + 1];
            // The following point must be on the map too; otherwise this one would be dropped in
            // favour of a point that is itself about to go, leaving a gap.
            if (std::abs(after.x - before.x) == 1 && std::abs(after.y - before.y) == 1 && onMap(after)) continue;
        }
        kept.push_back(p);
    }
    points = std::move(kept);
}

// The height function holds the map's pointer, so the terrain must not outlive the map. Without a
// map the width is 0 and heights are 0. Every tile may be built on until the caller puts in a rule
// of its own.
ZVWallTerrain ZVUUGetMapWallTerrain()
{
    ZVWallTerrain t;
    const ZVMap* map = ZVGetUnitServices().mMap;
    t.mMapWidth = map != nullptr ? int32_t(map->GetWidth()) : 0;
    t.mHeight = [map](float x, float y) {
        GE3DPoint p(x, y, 0.0f);
        if (map != nullptr) map->SnapPointToTerrain(p);
        return p.GetZ();
    };
    t.mCanPlace = [](int32_t, int32_t) { return true; };
    return t;
}

int32_t ZVUUWallLevelOfHeight(float z)
{
    // Rounds to the nearest level, so a level takes in the heights from half a step below its own
    // height to half a step above.
    return int32_t(std::floor((z - kzvWallLevelBase) / kzvWallLevelStep + 0.5f));
}

float ZVUUWallHeightOfLevel(int32_t level) { return float(level) * kzvWallLevelStep + kzvWallLevelBase; }

int32_t ZVUUGetWallLevel(const ZVWallTerrain& terrain, float x, float y)
{
    return ZVUUWallLevelOfHeight(terrain.mHeight ? terrain.mHeight(x, y) : 0.0f);
}

float ZVUUSnapWallHeight(const ZVWallTerrain& terrain, float x, float y)
{
    return ZVUUWallHeightOfLevel(ZVUUGetWallLevel(terrain, x, y));
}

// Records how the wall meets its neighbour in one direction, two bits for each of the eight
// directions, going round from (0, 1) at bit 0 through (1, 0) at bit 4 to (-1, 1) at bit 14.
void ZVUUAddWallJoin(const ZVWallTerrain& terrain, ZVWallPiece& piece, int32_t dx, int32_t dy)
{
    static constexpr int32_t kOffsets[3][3] = {
        // dy = -1, 0, 1 for dx = -1, 0, 1
        {10, 12, 14},
        {8, -1, 0},
        {6, 4, 2},
    };
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return;
    const int32_t offset = kOffsets[dx + 1][dy + 1];
    if (offset < 0) return;
    const int32_t l0 = ZVUUGetWallLevel(terrain, piece.mX, piece.mY);
    const int32_t l1 = ZVUUGetWallLevel(terrain, piece.mX + float(dx), piece.mY + float(dy));
    const int32_t drop = l0 - l1;
    // 2 stands for a higher neighbour, 1 for one level with the piece or one level lower, 3 for a
    // deeper drop. A neighbour at (1, 0) three levels down gives 3 << 4 = 48.
    const uint32_t value = l1 > l0 ? 2u : (drop <= 1 ? 1u : 3u);
    // Bits are only ever added. Two different values for one direction would mix, 1 and 2 reading
    // as 3, so a direction has to be added with the same heights each time.
    piece.mJoins |= value << uint32_t(offset);
}

// Picks the piece's shape from the drops to its two neighbours along the run, a ahead and b
// behind; a negative drop is a rise. Straight runs start from kind 1, diagonal ones from 5. Added
// to that is 0 for level on both sides, 1 for a fall on one side, 2 for a rise on one side, and 3
// for a rise on one and a fall on the other.
void ZVUUSetWallPieceSlope(const ZVWallTerrain& terrain, ZVWallPiece& piece, int32_t dx, int32_t dy)
{
    float heading = UMArcTan2(-float(dx), float(dy));
    int32_t kind = std::abs(dx) == std::abs(dy) ? 5 : 1;
    const int32_t l0 = ZVUUGetWallLevel(terrain, piece.mX, piece.mY);
    const int32_t b = l0 - ZVUUGetWallLevel(terrain, piece.mX - float(dx), piece.mY - float(dy));
    const int32_t a = l0 - ZVUUGetWallLevel(terrain, piece.mX + float(dx), piece.mY + float(dy));
    // A drop of one level still counts as level, just as it does for the joins.
    const bool aFlat = a == 0 || a == 1, bFlat = b == 0 || b == 1;
    // A piece in a dip or on a peak has no one direction to slope in, so it takes kind 0 and no
    // heading.
    if ((b < 0 && a < 0) || (b > 1 && a > 1)) {
        kind = 0;
        heading = 0.0f;
    } else if (a < 0) {
        kind += b <= 1 ? 2 : 3;
    } else if (a >= 2) {
        if (b >= 0) {
            kind += 1;
        } else {
            kind += 3;
            // The shapes are laid out for the rise, or a lone fall, lying ahead; when it lies
            // behind, the piece is turned half round. On a diagonal with level 4 here, 1 ahead and
            // 6 behind, a is 3 and b is -2, giving kind 8, turned.
            heading += kPi;
        }
    } else if (aFlat && bFlat) {
    } else if (aFlat && b > 1) {
        kind += 1;
        heading += kPi;
    } else if (aFlat && b < 0) {
        kind += 2;
        heading += kPi;
    }
    piece.mKind = kind;
    piece.mHeading = heading;
}

// Goes from one end to the other in short runs, each straight or diagonal and at most four tiles
// long, choosing the run that stays closest to the true line. The filter bears on joins and shapes
// only: a piece is listed even where it may not stand, and the caller has to decide about it.
void ZVUUComputeWallPieces(const GE3DPoint& from, const GE3DPoint& to, const ZVWallTerrain& terrain,
                           bool wallHeights, bool filter, std::vector<ZVWallPiece>& out)
{
    out.clear();
    // End points on tiles inside the map: a point between tiles would never
    // be reached in whole steps.
    const int32_t width = terrain.mMapWidth > 0 ? terrain.mMapWidth : 256;
    // One width bounds both x and y.
    const auto clampTile = [&](float v) { return std::clamp(TileOf(v), 0, width - 1); };
    const Tile a{clampTile(from.GetX()), clampTile(from.GetY())};
    const Tile b{clampTile(to.GetX()), clampTile(to.GetY())};
    // Bounds the list, and with it the loop, to four pieces per tile of width.
    const size_t cap = size_t(width) * 4u;
    const auto passes = [&](const Tile& t) { return !filter || !terrain.mCanPlace || terrain.mCanPlace(t.x, t.y); };
    const auto piece = [&](const Tile& t) {
        ZVWallPiece p;
        p.mX = float(t.x);
        p.mY = float(t.y);
        p.mZ = wallHeights ? ZVUUSnapWallHeight(terrain, p.mX, p.mY)
                           : (terrain.mHeight ? terrain.mHeight(p.mX, p.mY) : 0.0f);
        return p;
    };

    // From here on the last piece in out is always the one at p, which is what lets a new run add
    // its forward join to out.back().
    out.push_back(piece(a));
    Tile p = a;
    while (p != b && out.size() < cap) {
        const int32_t dx = b.x - p.x, dy = b.y - p.y;
        const Tile s1 = std::abs(dx) >= std::abs(dy) ? Tile{Sign(dx), 0} : Tile{0, Sign(dy)};
        const Tile s2{Sign(dx), Sign(dy)};
        int32_t c1 = 4, c2 = 4;
        Tile step = s1;
        int32_t count = c1;
        if (p.x == b.x || p.y == b.y) {
            step = s1;
            count = c1;
        } else if (std::abs(dx) == std::abs(dy)) {
            step = s2;
            count = c2;
        } else {
            // Shortens both candidate runs until the better one ends within 1.31 tiles of the line
            // or both are one tile long. From (0, 0) to (10, 4), four tiles straight end 1.49 off
            // and four diagonal ones 2.23 off; three straight end 1.11 off and are taken. Four
            // diagonal and three straight tiles then finish the line.
            for (;;) {
                const float d1 = DistanceToWallLine(a, b, Tile{p.x + c1 * s1.x, p.y + c1 * s1.y});
                const float d2 = DistanceToWallLine(a, b, Tile{p.x + c2 * s2.x, p.y + c2 * s2.y});
                if (d2 < d1) {
                    step = s2;
                    count = c2;
                } else {
                    step = s1;
                    count = c1;
                }
                if (std::min(d1, d2) <= 1.31f || (c1 == 1 && c2 == 1)) break;
                if (c1 > 1) --c1;
                if (c2 > 1) --c2;
            }
        }
        int32_t n = 0;
        // Counts the steps before any piece is made. At least one is always counted, so the outer
        // loop moves on every time.
        for (Tile q = p; n < count;) {
            q = Tile{q.x + step.x, q.y + step.y};
            ++n;
            if (IsRunEnd(q, b, step)) break;
        }

        const Tile back{-step.x, -step.y};
        if (passes(Tile{p.x + step.x, p.y + step.y})) ZVUUAddWallJoin(terrain, out.back(), step.x, step.y);
        for (int32_t i = 1; i <= n; ++i) {
            p = Tile{p.x + step.x, p.y + step.y};
            // Leaves with p on the run's last tile, whose piece is made after the loop.
            if (p == b || i == n) break;
            ZVWallPiece w = piece(p);
            const bool ahead = passes(Tile{p.x + step.x, p.y + step.y});
            const bool behind = passes(Tile{p.x - step.x, p.y - step.y});
            // A piece that may stand but has a blocked neighbour is an open end and takes kind 0
            // with no heading, instead of a slope toward nothing.
            if (!passes(p) || (ahead && behind)) {
                ZVUUSetWallPieceSlope(terrain, w, step.x, step.y);
            } else {
                w.mKind = 0;
                w.mHeading = 0.0f;
            }
            if (ahead) ZVUUAddWallJoin(terrain, w, step.x, step.y);
            if (behind) ZVUUAddWallJoin(terrain, w, back.x, back.y);
            out.push_back(w);
            if (out.size() >= cap) return;
        }
        // The run's last piece gets its backward join only; the forward one follows when the next
        // run begins, if there is one.
        ZVWallPiece end = piece(p);
        if (passes(Tile{p.x - step.x, p.y - step.y})) ZVUUAddWallJoin(terrain, end, back.x, back.y);
        out.push_back(end);
    }
}

// Gives each of n builders an ordered list of the m pieces. The first starts at the front and
// works up, the last starts at the back and works down, the others spread out from starts in
// between. With 3 builders and 5 pieces the starts are 0, 2 and 4, and one round gives {0, 1}, {2,
// 1} and {4, 3}; a piece may be shared.
std::vector<std::vector<uint32_t>> ZVUUShareWallPieces(uint32_t n, uint32_t m)
{
    std::vector<std::vector<uint32_t>> lists(n);
    if (n == 0 || m == 0) return lists;
    std::vector<uint32_t> starts(n, 0), builderCount(n, 0), pieceCount(m, 0), last(n, 0);
    // The space between starts, (m - 2) / (n - 1) rounded up: 4 builders on 10 pieces get 3, so
    // they start at 0, 3, 6 and 9. A start past the end falls back to 0.
    const int64_t stride = n > 1 ? std::max<int64_t>(0, (int64_t(m) - 2 + int64_t(n) - 2) / int64_t(n - 1)) : 0;
    const auto take = [&](uint32_t builder, int64_t index) {
        // Wraps round both ends. The second remainder is needed because the first stays negative
        // for a negative index: -1 becomes m - 1.
        const auto i = uint32_t(((index % int64_t(m)) + int64_t(m)) % int64_t(m));
        last[builder] = i;
        // The builder's counter moves on with every take, so that a piece it
        // has already skips on to the next around its start.
        ++builderCount[builder];
        std::vector<uint32_t>& list = lists[builder];
        if (std::find(list.begin(), list.end(), i) != list.end()) return;
        list.push_back(i);
        ++pieceCount[i];
    };
    for (uint32_t i = 0; i < n; ++i) {
        if (i == 0) {
            starts[i] = 0;
        } else if (i == n - 1) {
            starts[i] = m - 1;
        } else {
            const int64_t s = int64_t(i == 1 ? 0 : starts[i - 1]) + stride;
            starts[i] = s >= int64_t(m) ? 0 : uint32_t(s);
        }
        take(i, starts[i]);
    }
    // Every round the first builder covers at least one new piece, so m
    // rounds cover them all.
    for (uint32_t round = 0; round < m && std::count(pieceCount.begin(), pieceCount.end(), 0u) > 0; ++round) {
        for (uint32_t i = 0; i < n; ++i) {
            if (i == 0) {
                take(i, int64_t(last[i]) + 1);
            } else if (n > 1 && i == n - 1) {
                take(i, int64_t(last[i]) - 1);
            } else {
                // The count is 1 after the first take, so the offsets run -1, +1, -2, +2 and so
                // on: a start of 3 is followed by 2, 4, 1 and 5.
                const uint32_t c = builderCount[i];
                const int64_t offset = (int64_t(c) + 1) / 2;
                take(i, int64_t(starts[i]) + ((c % 2u) == 1 ? -offset : offset));
            }
        }
    }
    return lists;
}

ZVWallPlacementServices& ZVGetWallPlacementServices()
{
    static ZVWallPlacementServices services;
    return services;
}

// Handles each piece in one of three ways: a new unit where the tile allows it and it can be paid
// for, a merge where the player's own wall already stands, or nothing. out gains the new units
// only and is not cleared.
void ZVUUPlaceWall(const GE3DPoint& first, const GE3DPoint& second, ZVUnitClass& wallClass, RTSPlayer* player,
                   bool pay, uint32_t placementFlags, bool recordStatistics, bool asSite,
                   std::vector<ZVComplexUnit*>& out)
{
    constexpr uint32_t kWallPieceFlag = 26;
    constexpr int32_t kGateKind = 25;
    const ZVWallPlacementServices& s = ZVGetWallPlacementServices();
    ZVMap* map = ZVGetUnitServices().mMap;
    const auto onMap = [map](int32_t x, int32_t y) {
        return map != nullptr && x >= 0 && y >= 0 && map->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr;
    };
    const auto canPlace = [&](int32_t x, int32_t y) {
        if (!onMap(x, y)) return false;
        return s.mCanPlaceOnTile == nullptr || s.mCanPlaceOnTile(player, wallClass, x, y, placementFlags);
    };
    // A living wall piece of the player's, of this class and no gate, that
    // a new piece merges into rather than replaces.
    const auto ownPiece = [&](int32_t x, int32_t y) -> ZVComplexUnit* {
        ZVComplexUnit* existing = ZVUUFindPlayerUnitOfClassOnTile(ZVTilePoint(x, y), player, wallClass.mId);
        const ZVUnitClass* c = existing != nullptr ? existing->GetClass() : nullptr;
        if (c == nullptr || existing->mHitPoints < 1 || !c->mClassFlags.Test(kWallPieceFlag) || c->mKind == kGateKind)
            return nullptr;
        return existing;
    };
    // The line joins up with the player's own wall where it crosses one.
    ZVWallTerrain terrain = ZVUUGetMapWallTerrain();
    // Tiles with the player's own wall count as passable, so new pieces get joins toward it. The
    // function refers to locals of this method and must not be kept after it returns.
    terrain.mCanPlace = [&](int32_t x, int32_t y) { return canPlace(x, y) || (onMap(x, y) && ownPiece(x, y)); };
    std::vector<ZVWallPiece> pieces;
    ZVUUComputeWallPieces(first, second, terrain, wallClass.mClassFlags.Test(kWallPieceFlag), true, pieces);
    for (const ZVWallPiece& piece : pieces) {
        const int32_t x = TileOf(piece.mX), y = TileOf(piece.mY);
        GETransformation where;
        // The tile first: a piece that may not stand is never paid for.
        const bool build = canPlace(x, y) && (!pay || s.mCanPay == nullptr || s.mCanPay(player, wallClass));
        if (build) {
            ZVComplexUnit* unit = ZVUUCreateUnit(player, wallClass.mId, x, y, asSite && recordStatistics, piece.mHeading);
            if (unit == nullptr) continue;
            unit->SetAnimation(piece.mKind, -1, 0, true);
            unit->mWordBG = piece.mJoins;
            where.SetOrientationYPR(piece.mHeading, 0.0f, 0.0f);
            where.SetPosition(piece.mX, piece.mY, piece.mZ);
            unit->SetTransformation(where, true);
            unit->SetOrientation(GEOrientation(piece.mHeading, 0.0f, 0.0f), false);
            // A wall not placed as a site is finished at once, with full hit points; a site is
            // left to its builders and announced through the hook.
            if (!asSite) {
                unit->SetHitPoints(unit->GetMaxHitPoints(), true);
                unit->mConstructionComplete = 1;
            } else if (s.mSiteCreated != nullptr) {
                s.mSiteCreated(player, *unit);
            }
            out.push_back(unit);
            continue;
        }
        if (!onMap(x, y)) continue;
        ZVComplexUnit* existing = ownPiece(x, y);
        if (existing == nullptr) continue;
        // Where walls cross, the old piece takes the plain shape and no heading, since it no
        // longer follows one line. Its joins are kept and the new ones added: level joins along x,
        // 0x1010, and along y, 0x0101, make 0x1111.
        existing->SetAnimation(0, -1, 0, true);
        existing->mWordBG |= piece.mJoins;
        where.SetPosition(piece.mX, piece.mY, piece.mZ);
        existing->SetTransformation(where, true);
        existing->SetOrientation(GEOrientation(0.0f, 0.0f, 0.0f), false);
    }
}

// A builder with no work target or an unfinished one is to start over. One whose target is
// finished does so only while its current goal is gathering.
bool ZVUUShouldRestartWallBuilder(const ZVComplexUnit& builder)
{
    const ZVComplexUnit* target = ZVWorkTarget(builder);
    if (target == nullptr) return true;
    if (target->mConstructionComplete == 0) return true;
    const ZVUnitGoal* goal = builder.GetCurrentGoal();
    return goal != nullptr && goal->GetType() == kzvGoalGather;
}

void ZVUUDistributeWallBuilders(const std::vector<ZVComplexUnit*>& builders, const std::vector<ZVComplexUnit*>& walls)
{
    if (builders.empty() || walls.empty()) return;
    const std::vector<std::vector<uint32_t>> shares =
        ZVUUShareWallPieces(static_cast<uint32_t>(builders.size()), static_cast<uint32_t>(walls.size()));
    // Decided before any list changes, as the builders stand now.
    std::vector<bool> restart(builders.size(), false);
    for (size_t i = 0; i < builders.size(); ++i)
        restart[i] = builders[i] != nullptr && ZVUUShouldRestartWallBuilder(*builders[i]);
    for (size_t i = 0; i < builders.size() && i < shares.size(); ++i) {
        ZVComplexUnit* builder = builders[i];
        if (builder == nullptr) continue;
        // Held across the goal changes below, which might otherwise release the builder while it
        // is in use. Nothing between here and the release may leave the loop body early.
        builder->Reference();
        bool first = true;
        for (uint32_t index : shares[i]) {
            if (index >= walls.size() || walls[index] == nullptr) continue;
            // The first share goes to the front of the builder's queue and the others behind it,
            // which keeps the order worked out by the sharing.
            if (first)
                builder->QueueBuildingFirst(walls[index]);
            else
                builder->QueueBuilding(walls[index]);
            first = false;
        }
        // A builder that was given no wall is left to what it was doing.
        if (!first && restart[i]) {
            // The building it is working on is put back in the queue before the goals are stopped;
            // afterwards the goal could no longer be asked for it.
            if (auto* build = dynamic_cast<ZVUGBuildRepair*>(builder->GetCurrentGoal()))
                builder->QueueBuilding(build->GetWorkTarget());
            builder->StopAllGoals();
            builder->SetState(int32_t(kzvStateIdle));
            builder->RunStateHandler();
        }
        builder->ReleaseReference();
    }
}
