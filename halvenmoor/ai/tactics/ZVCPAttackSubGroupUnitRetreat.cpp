// A sub-group member's retreat: into the shelter of an immunity building,
// away from infected enemies, back toward its sub-group, or a step aside
// off the nearest enemy; the flee-point search and its screen.

#include <cmath>

#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVFleeFromLocationScreens.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUUnitHelpers.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvcpsg;

namespace {

constexpr float kPi = 3.14159265358979323846f;

// The member's action that flees contagions.
constexpr uint32_t kAvoidContagion = 901;
// The goal state of a move and the unit's idle state.
constexpr int32_t kMoveState = 8000;
constexpr int32_t kIdleState = 5000;
// The unit define of the building that shelters from calamities, and the
// area-effect kind of its shelter.
constexpr uint32_t kDefineImmunityBuilding = 10;
// The same kind number that IsShielded queries, so the zone sought here is of the sort that keeps
// a unit out of the contagion choices.
constexpr int32_t kImmunityAreaEffect = 3;
// The shelter is sought within 16 tiles.
constexpr float kShelterRangeSquared = 256.0f;
constexpr int32_t kShelterTries = 15;
// The flee-point search of every retreat.
constexpr int32_t kFleeTries = 12;
constexpr float kFleeAngleLow = -18.0f, kFleeAngleHigh = 18.0f;
// Tiles from the unit's present position, not from the danger. A draw of 0.5 gives 3 + 5 * 0.5 =
// 5.5 tiles.
constexpr float kFleeDistanceLow = 3.0f, kFleeDistanceHigh = 8.0f;
// A member farther than 20 tiles from its sub-group's centre heads back.
constexpr long kRegroupDistanceSquared = 400;

// The contagions a unit carries as affliction bits, by calamity id.
struct Contagion {
    int32_t mCalamityID;
    uint32_t mBit;
};
// Each row ties one affliction bit to the calamity whose functor decides whether it can spread:
// bit 4 asks calamity 10, for example. A bit without a row counts as unable to affect anyone.
constexpr Contagion kContagions[] = {{7, 1u}, {8, 2u}, {10, 4u}, {14, 8u}};

// Only a class that cannot move on land is a ship here. A class with both domains is treated as a
// land unit and gets the land path groups.
bool IsShip(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->mMovementDomain & kzvDomainWater) != 0 && (c->mMovementDomain & kzvDomainLand) == 0;
}

// The first area-effect zone of the building that shelters from
// calamities, as tiles.
bool ShelterOf(const ZVComplexUnit& building, ZVTileRectangle& out)
{
    // The first matching zone decides. If its rectangle is empty the answer is false, and later
    // zones are not tried. The edges are inclusive, so equal left and right still make a column
    // one tile wide.
    for (const ZVZoneBase* z : building.mZonesGeneratedBy) {
        const auto* area = dynamic_cast<const ZVZoneAreaEffect*>(z);
        if (area == nullptr || area->GetTemplate().mKind != kImmunityAreaEffect || area->GetShape() == nullptr)
            continue;
        out = area->GetTileRectangle();
        return out.left <= out.right && out.bottom <= out.top;
    }
    return false;
}

} // namespace

// Takes the path group under the unit at the time of the call, so the screen must be built anew
// for each search and not kept while the unit moves. Kind 0 reads group 1 for ships, kind 1 reads
// group 2 for the rest.
ZVFleeFromLocationScreenCheckPathAreaID ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(const ZVComplexUnit& unit)
{
    const uint8_t kind = IsShip(unit) ? 0 : 1;
    return {gAIContinentManager.GetPathAreaGroupAt(unit.GetTileX(), unit.GetTileY(), kind + 1), kind};
}

// Accepts a point whose nearest tile is on the map and in the stored path group. The height of the
// point plays no part.
bool ZVFleeFromLocationScreenCheckPathAreaID::Accept(const GE3DPoint& point) const
{
    const auto nearest = [](float v) {
        float r = std::floor(v + 0.5f);
        if (r > v + 0.5f) r -= 1.0f;
        return r;
    };
    const float fx = nearest(point.GetX()), fy = nearest(point.GetY());
    // Must come before the conversion below, since turning a negative or non-finite float into an
    // unsigned integer is undefined. It also covers points that fall off the low edges of the map.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx < 0.0f || fy < 0.0f) return false;
    const auto x = static_cast<unsigned long>(fx), y = static_cast<unsigned long>(fy);
    if (x >= static_cast<unsigned long>(gAIContinentManager.GetWidth()) ||
        y >= static_cast<unsigned long>(gAIContinentManager.GetHeight()))
        return false;
    return gAIContinentManager.GetPathAreaGroupAt(long(x), long(y), mKind + 1) == mGroup;
}

// Tries random points around the unit, each on the far side from the danger, until the screen
// accepts one. The output is written only on success, so callers must not read it after false.
bool ZVCPFindFleePoint(const ZVComplexUnit& unit, const GE3DPoint& from, GE3DPoint& out, int32_t tries,
                       float angleLow, float angleHigh, float distanceLow, float distanceHigh,
                       const ZVFleeFromLocationScreenBase& screen)
{
    const GE3DPoint& at = unit.GetPosition3D();
    // The heading runs from the danger to the unit. Carried on past the unit it leads away, and
    // the random angle spreads the tries around it.
    const float base = ZVUUHeadingTo(from, at);
    for (int32_t i = 0; i < tries; ++i) {
        const float theta =
            ZVUURandomAngle(base, angleLow, angleHigh, [] { return ZVGetComputerPlayerServices().RandomUnit(); });
        // The angle is drawn before the distance. Swapping the two would hand the random numbers
        // out differently and change the points found from the same sequence.
        const float d = distanceLow + (distanceHigh - distanceLow) * Draw();
        // The cosine of a quarter turn minus theta is the sine of theta. A unit at 20, 20 with
        // theta 0 and a distance of 5 gets the candidate 25, 20.
        const GE3DPoint candidate(at.GetX() + d * std::cos(theta), at.GetY() + d * std::cos(kPi / 2.0f - theta),
                                  at.GetZ());
        if (screen.Accept(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// Expects a single bit. A mask of several bits equals no row of the table and gives false, as does
// a calamity that has no class or no contagion functor.
bool ZVCPContagionCanAffect(uint32_t bit, const ZVComplexUnit& unit)
{
    for (const Contagion& c : kContagions) {
        if (c.mBit != bit) continue;
        const ZVCalamityClass* k = ZVCalamityManager::GetSingleton().GetCalamityClass(uint32_t(c.mCalamityID));
        const ZVContagionFunctor* f = k != nullptr ? k->GetContagionFunctor() : nullptr;
        return f != nullptr && f->CanAffect(nullptr, unit);
    }
    return false;
}

// The mask holds what the other unit carries, this one lacks and this one can catch. If the other
// has 7 and this one has 2, bits 4 and 1 remain; if the functor refuses 4, the mask is 1.
bool ZVCPGetTransmissibleContagions(const ZVComplexUnit& unit, const ZVComplexUnit& other, uint32_t& mask)
{
    // Cleared first, so that the early return leaves no old value with the caller.
    mask = 0;
    const uint32_t carried = other.mAfflictionFlags & ~unit.mAfflictionFlags;
    if (carried == 0) return false;
    for (const Contagion& c : kContagions)
        if ((carried & c.mBit) != 0 && ZVCPContagionCanAffect(c.mBit, unit)) mask |= c.mBit;
    return mask != 0;
}

// Needs a unit and a sub-group, which Retreat has checked before any of its helpers run. When the
// goal is refused it is deleted here, and the caller may try something else.
bool ZVCPAttackSubGroupUnit::GiveRetreatMove(const GE3DPoint& to)
{
    auto* goal = new ZVUGLocation(to, true, false, false, 0.0f, false, 0, false, false, false);
    if (mSubGroup->GiveGoal(mUnit, goal, 0, kMoveState)) return true;
    delete goal;
    return false;
}

bool ZVCPAttackSubGroupUnit::FleeFrom(const GE3DPoint& from)
{
    const ZVFleeFromLocationScreenCheckPathAreaID screen = ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(*mUnit);
    GE3DPoint to;
    if (!ZVCPFindFleePoint(*mUnit, from, to, kFleeTries, kFleeAngleLow, kFleeAngleHigh, kFleeDistanceLow,
                           kFleeDistanceHigh, screen))
        return false;
    GiveRetreatMove(to);
    return true;
}

// Looks for the player's nearest building of the shelter class and sends the unit to a random tile
// in its area. A false result lets Retreat turn to fleeing the infected enemies instead.
bool ZVCPAttackSubGroupUnit::RetreatToShelter()
{
    ZVComputerPlayer* player = mSubGroup->GetPlayer();
    if (player == nullptr) return false;
    // A negative id means that the player has no such class, and the sign test keeps it from being
    // turned into a huge unsigned id.
    const int32_t shelterClass = player->GetCivSpecificUnitClassID(kDefineImmunityBuilding);
    const ZVCPUnitList* buildings =
        shelterClass >= 0 ? player->GetUnitManager().GetUnits(uint32_t(shelterClass)) : nullptr;
    if (buildings == nullptr) return false;
    const ZVComplexUnit* nearest = nullptr;
    float best = 0.0f;
    for (const ZVComplexUnit* b : *buildings) {
        if (b == nullptr) continue;
        const float d = SquaredDistance2D(*mUnit, *b);
        if (nearest == nullptr || d < best) {
            nearest = b;
            best = d;
        }
    }
    // The limit is squared: a building 10 tiles away has 100 and passes, one 17 tiles away has 289
    // and does not. A distance of 0, with the unit on the building's own spot, also ends the
    // search.
    if (nearest == nullptr || best == 0.0f || best > kShelterRangeSquared) return false;
    // Only the nearest building is judged. If it stands on another continent, a farther one on the
    // unit's own continent is not tried.
    if (gAIContinentManager.GetContinentOfUnit(*nearest) != gAIContinentManager.GetContinentOfUnit(*mUnit))
        return false;
    ZVTileRectangle shelter;
    if (!ShelterOf(*nearest, shelter)) return false;
    const ZVFOLocationScreenEnsureContinentAndPathOverlay screen(
        gAIContinentManager, uint32_t(gAIContinentManager.GetWidth()), gAIContinentManager.GetRegionIDAtUnit(*mUnit),
        0, true, false);
    // The tiles are drawn at random and not scanned, so a shelter with few usable tiles can fail
    // all 15 tries.
    for (int32_t i = 0; i < kShelterTries; ++i) {
        const int32_t y = DrawBetween(shelter.bottom, shelter.top);
        const int32_t x = DrawBetween(shelter.left, shelter.right);
        if (!screen.Test(x, y)) continue;
        // The offsets run from 0.05 to 0.95 and keep the point off the tile's edges. With tile 30
        // and a draw of 0.5 the coordinate is 30.5.
        const float b = 0.05f + 0.9f * Draw();
        const float a = 0.05f + 0.9f * Draw();
        return GiveRetreatMove(GE3DPoint(float(x) + a, float(y) + b, 0.0f));
    }
    return false;
}

// Flees from the nearest enemy whose contagions this unit could catch. Enemies with nothing it
// lacks are passed over, even when they stand closer. There is no distance limit.
bool ZVCPAttackSubGroupUnit::FleeInfectedEnemies()
{
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    const ZVComplexUnit* nearest = nullptr;
    float best = 0.0f;
    for (size_t i = targets.size(); i-- > 0;) {
        const ZVComplexUnit* e = TargetUnit(targets[i]);
        uint32_t mask = 0;
        if (e == nullptr || !ZVCPGetTransmissibleContagions(*mUnit, *e, mask)) continue;
        const float d = SquaredDistance2D(*mUnit, *e);
        if (nearest == nullptr || d < best) {
            nearest = e;
            best = d;
        }
    }
    if (nearest == nullptr) return false;
    const ZVFleeFromLocationScreenCheckPathAreaID screen = ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(*mUnit);
    GE3DPoint to;
    if (!ZVCPFindFleePoint(*mUnit, nearest->GetPosition3D(), to, kFleeTries, kFleeAngleLow, kFleeAngleHigh,
                           kFleeDistanceLow, kFleeDistanceHigh, screen))
        return false;
    // A refused move is reported as false, so Retreat goes on to its later steps.
    return GiveRetreatMove(to);
}

void ZVCPAttackSubGroupUnit::StepAside()
{
    // One or two tiles aside, in the first of the eight directions whose
    // tile lies in the unit's own path-area group and holds no other
    // living unit. A unit already on its way stays on it.
    const ZVUnitGoal* current = mUnit->GetCurrentGoal();
    if (current != nullptr && current->GetType() == kzvGoalLocation) return;
    // The order decides which free tile wins: it starts at the positive y side and goes round by
    // way of positive x.
    static constexpr int kDirections[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    const ZVFleeFromLocationScreenCheckPathAreaID screen = ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(*mUnit);
    const long ux = mUnit->GetTileX(), uy = mUnit->GetTileY();
    // All eight neighbours are tried before any tile at distance 2. From 10, 10 the tries begin
    // with 10, 11 and 11, 11, and the second round begins with 10, 12.
    for (long step = 1; step <= 2; ++step)
        for (const auto& d : kDirections) {
            const long x = ux + d[0] * step, y = uy + d[1] * step;
            // The screen also turns away tiles off the map, so the sums above need no bounds
            // check. In the second round just the end tile is tested, not the one passed over.
            if (!screen.Accept(GE3DPoint(float(x), float(y), 0.0f)) || IsTileTaken(x, y)) continue;
            GiveRetreatMove(GE3DPoint(float(x), float(y), 0.0f));
            return;
        }
}

// Looks through the sub-group's members and its primary targets only; a unit in neither list does
// not make a tile taken. The unit itself and the dead are left out.
bool ZVCPAttackSubGroupUnit::IsTileTaken(long x, long y) const
{
    for (const ZVCPAttackSubGroupUnit* m : mSubGroup->GetMembers()) {
        const ZVComplexUnit* u = m->GetUnit();
        if (u != nullptr && u != mUnit && u->mHitPoints > 0 && u->GetTileX() == x && u->GetTileY() == y) return true;
    }
    for (const ZVCPASTargetUnit& t : mSubGroup->mPrimaryTargets) {
        const ZVComplexUnit* u = TargetUnit(t);
        if (u != nullptr && u->mHitPoints > 0 && u->GetTileX() == x && u->GetTileY() == y) return true;
    }
    return false;
}

// Works through the ways to retreat in order of urgency. A unit already under way to a location is
// left alone, so that repeated calls do not keep changing its destination.
void ZVCPAttackSubGroupUnit::Retreat(uint32_t)
{
    // The helpers below use the unit and the sub-group without checking them, so this line must
    // stay ahead of all of them.
    if (mSubGroup == nullptr || mUnit == nullptr || mUnit->mHitPoints <= 0) return;
    const ZVUnitGoal* current = mUnit->GetCurrentGoal();
    if (current != nullptr && current->GetType() == kzvGoalLocation) return;
    // The shelter is tried first, and the flight from infected enemies follows only when it fails.
    // With any other action neither is run.
    if (mAction == kAvoidContagion && (RetreatToShelter() || FleeInfectedEnemies())) return;

    // Back toward the sub-group when far from its centre.
    U2DPoint<long> c;
    mSubGroup->GetMemberCentroid(c, false);
    const U2DPoint<long> own(mUnit->GetTileX(), mUnit->GetTileY());
    // The limit is strict: 20 tiles straight along one axis give 400 and do not count as far,
    // while 20 and 1 give 401 and do.
    if (TileExists(c) && !(own == c) && DistanceSquared(own, c) > kRegroupDistanceSquared) {
        const GE3DPoint& at = mUnit->GetPosition3D();
        const float h = ZVUUHeadingTo(at, GE3DPoint(float(c.x), float(c.y), 0.0f));
        const GE3DPoint danger(at.GetX() + 2.0f * std::cos(h), at.GetY() + 2.0f * std::cos(kPi / 2.0f - h),
                               at.GetZ());
        const ZVFleeFromLocationScreenCheckPathAreaID screen =
            ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(*mUnit);
        GE3DPoint to;
        if (ZVCPFindFleePoint(*mUnit, danger, to, kFleeTries, kFleeAngleLow, kFleeAngleHigh, kFleeDistanceLow,
                              kFleeDistanceHigh, screen) &&
            !GiveRetreatMove(to))
            return;
    }

    // Off the spot next to the nearest enemy.
    StepAside();
    // Only a unit that is still idle after the side step is sent off from the nearest enemy; one
    // in any other state keeps what it is doing.
    if (mUnit->GetStateCode() != kIdleState) return;
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    const ZVComplexUnit* nearest = nullptr;
    float best = 0.0f;
    // Unlike the search for infected enemies, this one takes any target that still resolves to a
    // unit. At equal distance the entry nearer the back of the list wins.
    for (size_t i = targets.size(); i-- > 0;) {
        const ZVComplexUnit* e = TargetUnit(targets[i]);
        if (e == nullptr) continue;
        const float d = SquaredDistance2D(*mUnit, *e);
        if (nearest == nullptr || d < best) {
            nearest = e;
            best = d;
        }
    }
    if (nearest != nullptr) FleeFrom(nearest->GetPosition3D());
}
