#include "halvenmoor/simulation/ZVPMSubmergedNaval.h"

#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/units/ZVComplexUnit.h"

void ZVPMSubmergedNaval::KeepDepth(ZVComplexUnit& u)
{
    GE3DPoint p = u.mLocation.GetPosition();
    ZVUUKeepSubmergedDepth(u, u.mSubmergeFraction, p);
    if (p.GetZ() == u.mLocation.GetZ()) return;
    GETransformation t = u.mLocation;
    t.SetZ(p.GetZ());
    u.SetTransformation(t, true);
}

bool ZVPMSubmergedNaval::KeepOnGround(ZVComplexUnit& u, const GEVector& move, GE3DPoint& point, float yaw)
{
    const bool admitted = ZVPMLand::KeepOnGround(u, move, point, yaw);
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
