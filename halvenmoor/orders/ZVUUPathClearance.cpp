/*
 * Moves every waypoint but the destination, in three passes over one scratch array, each running
 * from the unit's end of the path to element 0. The first pass shifts waypoints off blocked
 * neighbours and marks both ends of such a step as not clear. The other two pull the clear
 * waypoints toward the line to the destination, then toward the line between their neighbours. The
 * path itself is written in the last pass alone.
 */
#include "halvenmoor/orders/ZVUUPathClearance.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// x and y keep the waypoint's tile throughout, while ax and ay are the position being adjusted.
// Once a step to or from the waypoint passes a blocked tile, clear is false and neither
// straightening pass moves it.
struct Record {
    int32_t x = 0, y = 0;
    float ax = 0.0f, ay = 0.0f;
    bool clear = true;
};

int32_t Tile(float v) { return int32_t(std::floor(v + 0.5f)); }
// Tile n spans n - 0.5 up to but not including n + 0.5, so an offset held to 0.45 cannot round
// into the next tile.
float ClampOffset(float v) { return std::clamp(v, -0.45f, 0.45f); }

bool Adjusts(const ZVComplexUnit& u)
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(u.GetOwner());
    if (owner == nullptr || !owner->IsHuman() || owner->GetPlayerNumber() == 0) return false;
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return false;
    if ((c->mMovementDomain & kzvDomainWater) != 0 && (c->mMovementDomain & kzvDomainLand) == 0) return false;
    if (ZVGetSimulationClock().mStepRate < 15.0f) {
        const ZVUnitGoal* goal = u.GetCurrentGoal();
        if (goal == nullptr || !goal->IsCommanded()) return false;
    }
    return true;
}

} // namespace

void ZVUUNearestOnSegment(float ax, float ay, float bx, float by, float px, float py, float& outX, float& outY)
{
    if ((px == ax && py == ay) || (px == bx && py == by)) {
        outX = px;
        outY = py;
        return;
    }
    // Without this exit a segment of no length would reach the division below as 0 / 0.
    if (ax == bx && ay == by) {
        outX = ax;
        outY = ay;
        return;
    }
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float dot = vx * wx + vy * wy;
    if (dot < 0.0f) {
        // Behind a: the nearer end (b on a tie).
        const float da = wx * wx + wy * wy;
        const float db = (px - bx) * (px - bx) + (py - by) * (py - by);
        if (db <= da) {
            outX = bx;
            outY = by;
        } else {
            outX = ax;
            outY = ay;
        }
        return;
    }
    const float t = std::min(dot / (vx * vx + vy * vy), 1.0f);
    outX = ax + vx * t;
    outY = ay + vy * t;
}

void ZVUUAdjustPathClearance(const ZVComplexUnit& u, std::vector<GE3DPoint>& path, bool adjust)
{
    ZVUUAdjustPathClearance(u, path, adjust, [&u](int32_t x, int32_t y) { return ZVUUCanUnitEnterTile(x, y, &u); });
}

void ZVUUAdjustPathClearance(const ZVComplexUnit& u, std::vector<GE3DPoint>& path, bool adjust,
                             const ZVTileFreeTest& isFree)
{
    if (!adjust || path.size() < 2 || !Adjusts(u)) return;
    const float offset = u.GetClass()->GetRadius() >= 1.0f ? 0.125f : 0.25f;
    const size_t n = path.size();
    std::vector<Record> r(n);
    for (size_t i = 0; i < n; ++i) {
        r[i].x = Tile(path[i].GetX());
        r[i].y = Tile(path[i].GetY());
        r[i].ax = path[i].GetX();
        r[i].ay = path[i].GetY();
    }
    const float ux = u.mLocation.GetX(), uy = u.mLocation.GetY();

    // Clearance: away from blocked neighbours of each step.
    int32_t px = Tile(ux), py = Tile(uy);
    Record* previous = nullptr;
    for (size_t i = n; i-- > 0;) {
        Record& c = r[i];
        const auto blocked = [&](bool shiftX, float shift) {
            c.clear = false;
            if (previous != nullptr) previous->clear = false;
            (shiftX ? c.ax : c.ay) += shift;
        };
        if (c.x == px && c.y != py) {
            // Obstacles on both sides cancel out (-0.25 + 0.25), yet the waypoint still loses its
            // clear mark.
            if (!isFree(c.x + 1, c.y)) blocked(true, -offset);
            if (!isFree(c.x - 1, c.y)) blocked(true, offset);
        } else if (c.y == py && c.x != px) {
            if (!isFree(c.x, c.y + 1)) blocked(false, -offset);
            if (!isFree(c.x, c.y - 1)) blocked(false, offset);
        } else if (c.x != px && c.y != py) {
            // A diagonal step passes between two corner tiles; a blocked one shifts nothing and
            // only bars both ends from straightening.
            if (!isFree(c.x, py) || !isFree(px, c.y)) {
                c.clear = false;
                if (previous != nullptr) previous->clear = false;
            }
        }
        px = c.x;
        py = c.y;
        previous = &c;
    }

    // Straightening toward the destination.
    for (size_t i = n; i-- > 1;) {
        Record& c = r[i];
        if (!c.clear) continue;
        float qx = 0.0f, qy = 0.0f;
        // From unit (0, 0) to destination (10, 0), tile (5, 2) gets (5, 0), which lies in another
        // tile and is clamped to (5, 1.55).
        ZVUUNearestOnSegment(ux, uy, r[0].ax, r[0].ay, float(c.x), float(c.y), qx, qy);
        if (Tile(qx) == c.x && Tile(qy) == c.y) {
            c.ax = qx;
            c.ay = qy;
        } else {
            c.ax = float(c.x) + ClampOffset(qx - float(c.x));
            c.ay = float(c.y) + ClampOffset(qy - float(c.y));
        }
    }

    // Straightening along the route, written back.
    float fx = ux, fy = uy;
    for (size_t i = n; i-- > 1;) {
        Record& c = r[i];
        if (c.clear) {
            // The route's first waypoint is measured from its delivered position, still unchanged
            // because the write-back comes later in this pass.
            const float rx = i == n - 1 ? path[i].GetX() : c.ax;
            const float ry = i == n - 1 ? path[i].GetY() : c.ay;
            float qx = 0.0f, qy = 0.0f;
            ZVUUNearestOnSegment(fx, fy, r[i - 1].ax, r[i - 1].ay, rx, ry, qx, qy);
            if (Tile(qx) != c.x) qx = float(c.x) + ClampOffset(qx - float(c.x));
            if (Tile(qy) != c.y) qy = float(c.y) + ClampOffset(qy - float(c.y));
            c.ax = qx;
            c.ay = qy;
        }
        path[i].SetX(c.ax);
        path[i].SetY(c.ay);
        // The next waypoint lines up with this one's final position, while the r[i - 1] it heads
        // for still holds the earlier passes' result.
        fx = c.ax;
        fy = c.ay;
    }
}
