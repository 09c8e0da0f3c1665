/*
 * Gives a submerged boat its height and its choice of collision partners on top of the ship and
 * land models. The inherited motion runs first and KeepDepth then corrects the height at the new
 * place, while KeepOnGround does the same inside a path step. ResolveCollisions searches the tiles
 * around the boat and passes each candidate to one of two collision tests.
 */
#include "halvenmoor/simulation/ZVPMSubmergedNaval.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/units/ZVComplexUnit.h"

void ZVPMSubmergedNaval::KeepDepth(ZVComplexUnit& u)
{
    GE3DPoint p = u.mLocation.GetPosition();
    ZVUUKeepSubmergedDepth(u, u.mSubmergeFraction, p);
    // An unchanged height skips the write. Otherwise only z is taken over; x, y and the
    // orientation stay.
    if (p.GetZ() == u.mLocation.GetZ()) return;
    GETransformation t = u.mLocation;
    t.SetZ(p.GetZ());
    u.SetTransformation(t, true);
}

bool ZVPMSubmergedNaval::KeepOnGround(ZVComplexUnit& u, const GEVector& move, GE3DPoint& point, float yaw)
{
    const bool admitted = ZVPMLand::KeepOnGround(u, move, point, yaw);
    // The land rule may have changed z, so the boat's own height is restored first and steered
    // toward the depth only while following a path.
    point.SetZ(u.mLocation.GetZ());
    if (u.mCurrentPhysicsAction == kzvPhysicsFollowPath) ZVUUKeepSubmergedDepth(u, u.mSubmergeFraction, point);
    return admitted;
}

void ZVPMSubmergedNaval::UpdateFaceTarget(ZVComplexUnit& u)
{
    ZVPMNaval::UpdateFaceTarget(u);
    KeepDepth(u);
}

void ZVPMSubmergedNaval::UpdateIdle(ZVComplexUnit& u)
{
    // Leftover motion is braked away first; depth keeping starts once both speeds are exactly 0.
    if (u.mVelocity == 0.0f && u.mAngularVelocity.GetYaw() == 0.0f)
        KeepDepth(u);
    else
        UpdateStopping(u);
}

void ZVPMSubmergedNaval::UpdateTurnToFacing(ZVComplexUnit& u)
{
    ZVPMNaval::UpdateTurnToFacing(u);
    KeepDepth(u);
}

void ZVPMSubmergedNaval::TurnAfterCollision(ZVComplexUnit& u)
{
    const float x = u.mLocation.GetX(), y = u.mLocation.GetY();
    ZVPMNaval::TurnAfterCollision(u);
    if (u.mLocation.GetX() != x || u.mLocation.GetY() != y) KeepDepth(u);
}

void ZVPMSubmergedNaval::ResolveCollisions(ZVComplexUnit& u)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    float r = u.GetClass() != nullptr ? u.GetClass()->GetRadius() : 0.0f;
    if (r >= 10.0f) r *= 2.0f;
    // The search reaches at least half a tile. With x = 10.2 and a radius of 3, h is 1.5 and the
    // columns run from 9 to 12. From a radius of 10 the doubling makes h the full radius.
    const float h = std::max(r * 0.5f, 0.5f);
    const float x = u.mLocation.GetX(), y = u.mLocation.GetY();
    const int32_t x0 = int32_t(std::floor(x - h + 0.5f)), x1 = int32_t(std::floor(x + h + 0.5f));
    const int32_t y0 = int32_t(std::floor(y - h + 0.5f)), y1 = int32_t(std::floor(y + h + 0.5f));
    const float own = u.GetClass() != nullptr ? u.GetClass()->GetRadius() : 0.0f;
    for (int32_t tx = x0; tx <= x1; ++tx)
        for (int32_t ty = y0; ty <= y1; ++ty) {
            // Negative indices would turn into huge unsigned ones in the call below.
            if (tx < 0 || ty < 0) continue;
            const RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
            for (const RTSTUnitList* n = tile != nullptr ? tile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(n->mUnit);
                ZVComplexUnit* other = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (other == nullptr || other == &u || other->GetClass() == nullptr) continue;
                if (other->mWordAG == 0 || other->mHitPoints <= 0) continue;
                const bool small = own < 10.0f || other->GetClass()->GetRadius() < 10.0f;
                // The first collision that reports true ends the search, so the tile and list
                // order decides which partner counts. The moving test needs both radii, undoubled,
                // to be at least 10.
                if (small ? ResolveCollision(u, *other) : ResolveMovingCollision(u, *other)) return;
            }
        }
}
