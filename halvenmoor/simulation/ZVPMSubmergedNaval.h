#pragma once
// Submarines: a ship's motion in x and y without rocking, bobbing or pivot
// turns, at a height of their own that is steered toward the diving depth
// (0.005 a step, never closer than 0.2 to the ground under the hull) while
// the boat follows its path, faces a target, turns or rests. Braking keeps
// the height. A dead submarine sinks like a ship, a quarter as fast in its
// tilt.

#include "halvenmoor/simulation/ZVPMNaval.h"

class ZVPMSubmergedNaval : public ZVPMNaval {
public:
    void Update(ZVComplexUnit& unit) override { ZVPhysicsModel::Update(unit); }
    void ApplyWobble(ZVComplexUnit&, const GEOrientation&) override {}
    void UpdateManeuver(ZVComplexUnit&, uint32_t) override {}
    void LevelOrientation(ZVComplexUnit&, uint32_t) override {}
    void UpdateFaceTarget(ZVComplexUnit& unit) override;
    void UpdateIdle(ZVComplexUnit& unit) override;
    void UpdateTurnToFacing(ZVComplexUnit& unit) override;
    void TurnAfterCollision(ZVComplexUnit& unit) override;
    bool KeepOnGround(ZVComplexUnit& unit, const GEVector& move, GE3DPoint& point, float yaw) override;
    // Partners from the tiles within half the class radius (doubled from
    // 10 on), column by column: living units taking part in collisions.
    void ResolveCollisions(ZVComplexUnit& unit) override;
    // Boats do not take the ships' hull-line rule.
    bool ResolveMovingCollision(ZVComplexUnit& a, ZVComplexUnit& b) override
    {
        return ZVPhysicsModel::ResolveMovingCollision(a, b);
    }

    // The unit's position put through the depth keeping and written.
    static void KeepDepth(ZVComplexUnit& unit);

protected:
    bool KeepsHeight() const override { return true; }
};
