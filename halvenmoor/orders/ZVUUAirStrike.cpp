/*
 * Plans and launches a flight of aircraft that crosses the map over a target. The planner is plain
 * geometry: it extends the line from launcher to target both ways until it leaves the map, lays
 * out a formation at the entry and repeats its shape around the target. The launch checks the
 * launcher and its charge, asks for a plan, and then creates one aircraft for each formation point
 * with a goal at the matching drop point. Nothing in the game changes before the plan has
 * succeeded.
 */
#include "halvenmoor/orders/ZVUUAirStrike.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

// One shared set of hooks. The launch fails without the record and charge hooks; for map size,
// tile test and flying height it has fallbacks.
ZVAirStrikeServices& ZVGetAirStrikeServices()
{
    static ZVAirStrikeServices services;
    return services;
}

namespace {

struct Vec {
    double x, y;
};

// The tile of a point counts by the absolute values of its coordinates, so
// a line leaving through the low side walks until it is as far out as the
// map is wide.
using TileTest = std::function<bool(uint32_t x, uint32_t y)>;

// Coordinates are rounded to the nearest tile: with a width of 100, 99.4 is tile 99 and on the
// map, while 99.5 and -99.5 both become 100 and are off it. A missing tile inside the bounds is
// off the map too.
bool OnMap(const Vec& p, uint32_t width, uint32_t height, const TileTest& tileExists)
{
    const double x = std::floor(std::fabs(p.x) + 0.5);
    const double y = std::floor(std::fabs(p.y) + 0.5);
    if (!(x < double(width) && y < double(height))) return false;
    return !tileExists || tileExists(uint32_t(x), uint32_t(y));
}

// The first point off the map walking from "from" through "to" and beyond,
// one world unit at a time starting just past "to"; false when none is
// found within the bound.
bool WalkOut(const Vec& from, const Vec& to, double length, uint32_t width, uint32_t height,
             const TileTest& tileExists, uint32_t bound, Vec& out)
{
    // The length must be the distance between the two points and not 0, for then each step is one
    // world unit. From x 10 to x 50 on a map 100 wide, the walk starts at 51 and stops at 100.
    const double step = 1.0 / length;
    for (uint32_t i = 1; i <= bound; ++i) {
        const double t = 1.0 + step * double(i);
        out = Vec{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
        if (!OnMap(out, width, height, tileExists)) return true;
    }
    return false;
}

double Distance(const Vec& a, const Vec& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Vec Turn(const Vec& v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Vec{v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace

bool ZVUUPlanAirStrike(const GE3DPoint& launcher, const GE3DPoint& target, int32_t count, uint32_t width,
                       uint32_t height, ZVAirStrikePlan& plan)
{
    return ZVUUPlanAirStrike(launcher, target, count, width, height, TileTest(), plan);
}

bool ZVUUPlanAirStrike(const GE3DPoint& launcher, const GE3DPoint& target, int32_t count, uint32_t width,
                       uint32_t height, const TileTest& tileExists, ZVAirStrikePlan& plan)
{
    // The plan is cleared first, so it is empty whenever false is returned.
    plan = ZVAirStrikePlan{};
    if (count <= 0 || width == 0 || height == 0) return false;
    const Vec s{launcher.GetX(), launcher.GetY()};
    Vec t{target.GetX(), target.GetY()};
    // This must come before the bounds test, because comparisons with NaN are false and such a
    // target would slip through.
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(s.x) || !std::isfinite(s.y)) return false;
    if (t.x < 0 || t.y < 0 || t.x >= double(width) || t.y >= double(height)) return false;
    if (tileExists && !OnMap(t, width, height, tileExists)) return false;
    const double length = Distance(s, t);
    // Launcher and target on one spot give no direction, and the divisions by the length below
    // need it well above 0.
    if (!(length >= 1e-3)) return false;
    // Every walk ends within twice the diagonal of the map.
    const uint32_t bound = uint32_t(2.0 * std::hypot(double(width), double(height))) + 4;
    Vec exit{};
    if (!WalkOut(s, t, length, width, height, tileExists, bound, exit)) return false;
    // A target next to the exit is pulled back toward the launcher.
    const Vec back{(t.x - s.x) / length, (t.y - s.y) / length};
    // With the launcher at x 10, the target at 95 and the exit at 100, the target moves back to
    // 89: at 90 the distance is exactly 10, which is still too near. The exit stays where it was.
    for (uint32_t i = 1; Distance(exit, t) <= 10.0; ++i) {
        if (double(i) >= length) return false; // it would pass the launcher
        t.x -= back.x;
        t.y -= back.y;
    }
    const double pulled = Distance(s, t);
    if (!(pulled >= 1e-3)) return false;
    Vec entry{};
    // The same walk run backwards, from the target through the launcher, finds the entry behind
    // the launcher. It uses the new distance because the target may have moved.
    if (!WalkOut(t, s, pulled, width, height, tileExists, bound, entry)) return false;

    // Chevrons of five, tips leading toward the target, each row three
    // world units farther out than the one before.
    const Vec u{(s.x - t.x) / pulled, (s.y - t.y) / pulled};
    // Seven aircraft make 1.4, rounded up to two rows: a full row of five, then a tip and one
    // wing.
    const int32_t rows = int32_t(std::ceil(double(count) * 0.2));
    const size_t n = size_t(count);
    std::vector<Vec> points;
    Vec p = entry;
    for (int32_t row = 1; row <= rows && points.size() < n; ++row) {
        points.push_back(p);
        // The arm runs from this row's tip to the next, 3 units long. Turned by 60 degrees to each
        // side and scaled by 0.4 and 0.8, it places the wings 1.2 and 2.4 units from the tip.
        const Vec q{entry.x + 3.0 * row * u.x, entry.y + 3.0 * row * u.y};
        const Vec arm{q.x - p.x, q.y - p.y};
        const Vec left = Turn(arm, -1.0471976);
        const Vec right = Turn(arm, 1.0471976);
        // Both near places come before the far ones, so an incomplete row fills from its tip
        // outwards.
        for (const auto& [v, f] : {std::pair{left, 0.4}, std::pair{right, 0.4}, std::pair{left, 0.8}, std::pair{right, 0.8}})
            if (points.size() < n) points.push_back(Vec{p.x + f * v.x, p.y + f * v.y});
        p = q;
    }
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Vec& f : points) {
        minX = std::min(minX, f.x);
        maxX = std::max(maxX, f.x);
        minY = std::min(minY, f.y);
        maxY = std::max(maxY, f.y);
    }
    // The middle of the bounding box, not the average of the points. Drops are the formation
    // shifted so that this middle lies on the target, which gives the aircraft parallel courses of
    // equal length; a lone aircraft gets the target itself.
    const Vec centre{(minX + maxX) / 2, (minY + maxY) / 2};
    plan.mEntry = GE3DPoint(float(entry.x), float(entry.y), 0.0f);
    plan.mTarget = GE3DPoint(float(t.x), float(t.y), 0.0f);
    plan.mExit = GE3DPoint(float(exit.x), float(exit.y), 0.0f);
    for (const Vec& f : points) {
        plan.mFormation.emplace_back(float(f.x), float(f.y), 0.0f);
        plan.mDrops.emplace_back(float(f.x - centre.x + t.x), float(f.y - centre.y + t.y), 0.0f);
    }
    return true;
}

bool ZVUULaunchParatrooperAirStrike(ZVPlayer& player, ZVComplexUnit* launcher, float x, float y)
{
    const ZVAirStrikeServices& services = ZVGetAirStrikeServices();
    // Only the player's own launcher strikes.
    if (launcher == nullptr || launcher->GetOwner() != &player) return false;
    const ZVUnitClass* launcherClass = launcher->GetClass();
    int32_t cost = 0, count = 0;
    if (launcherClass == nullptr || !services.mRecord || !services.mRecord(*launcher, cost, count)) return false;
    if (!launcherClass->IsBuilding() || !launcherClass->IsInUnitSet(kzvAirStrikeLauncherSet)) return false;
    if (launcher->mHitPoints < 1 || launcher->mConstructionComplete == 0) return false;
    int32_t* charge = services.mCharge ? services.mCharge(*launcher) : nullptr;
    // A charge equal to the cost is enough. The pointer is kept, as the cost is taken through it
    // at the end.
    if (charge == nullptr || *charge < cost) return false;
    ZVUnitClass* aircraftClass = ZVGetUnitClass(kzvAirStrikeAircraftClass);
    if (aircraftClass == nullptr) return false;

    uint32_t width = 0, height = 0;
    TileTest tileExists = services.mTileExists;
    // An installed size hook has the last word, even when it fails. With neither hook nor map the
    // size stays 0 and the planner refuses.
    if (services.mMapSize) {
        if (!services.mMapSize(width, height)) return false;
    } else if (const ZVMap* map = gWorld.GetGameMap()) {
        // The tile grid, of which the map's tiles fill a diamond.
        width = height = map->GetWidth();
        // With this test the line ends where the diamond's tiles do, not at the edge of the grid.
        // A test supplied by the services takes precedence.
        if (!tileExists) tileExists = [map](uint32_t x, uint32_t y) { return map->GetTileAt(x, y) != nullptr; };
    }
    GE3DPoint from;
    launcher->GetPosition(from);
    from.SetZ(0.0f);
    ZVAirStrikePlan plan;
    if (!ZVUUPlanAirStrike(from, GE3DPoint(x, y, 0.0f), count, width, height, tileExists, plan)) return false;

    const float flyingHeight = services.mFlyingHeight ? services.mFlyingHeight(kzvAirStrikeAircraftClass) : 0.0f;
    const uint32_t queues = ZVComplexUnit::GetGoalQueueCountFor(aircraftClass);
    bool sent = false;
    for (size_t k = 0; k < plan.mFormation.size(); ++k) {
        const GE3DPoint& start = plan.mFormation[k];
        GETransformation where;
        where.SetPosition(start.GetX(), start.GetY(), flyingHeight);
        ZVComplexUnit* aircraft = ZVComplexUnit::Create(aircraftClass, where, &player, queues);
        // An aircraft that cannot be created leaves a gap; the others keep their places, since
        // start and drop share the index.
        if (aircraft == nullptr) continue;
        const GE3DPoint drop(plan.mDrops[k].GetX(), plan.mDrops[k].GetY(), flyingHeight);
        aircraft->AssignGoal(new ZVUGAttackGround(drop, true), false, 0);
        aircraft->SetState(kzvAirStrikeFlightState);
        player.AppendPendingUnit(*aircraft);
        sent = true;
    }
    // Called once after the loop, when each pending aircraft has its goal and state.
    player.AddPendingUnits(false, true);
    *charge -= cost;
    return sent;
}
