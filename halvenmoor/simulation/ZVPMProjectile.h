#pragma once
// The flight of shells, arrows and bombs. A projectile's pose is a pure
// function of its launch data and its flight time: a ballistic arc in
// closed form from the launch point, or (for classes that fly a path) a
// Catmull-Rom flight through the points of its flight path at a speed that
// covers the path in 25 seconds. The launching class advances the flight
// time and decides hits; the model only places the projectile. A spent
// projectile under the water plane sinks slowly toward the bottom.

#include "halvenmoor/simulation/ZVPhysicsModel.h"

class ZVPMProjectile : public ZVPhysicsModel {
public:
    // The action's handler only: no forces and no collision pass.
    void Update(ZVComplexUnit& unit) override;
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void UpdateDying(ZVComplexUnit& unit) override;
    void TurnAfterCollision(ZVComplexUnit&) override {}
    void ResolveCollisions(ZVComplexUnit&) override {}
    void CheckCollisions(ZVComplexUnit&) override {}

    // The speed of a ballistic shot of the unit: for its target distance
    // (the launcher's range without one), else its upgrade's launch speed.
    static float GetLaunchSpeed(const ZVComplexUnit& unit);

private:
    void UpdateBallistic(ZVComplexUnit& unit);
    void UpdatePathFlight(ZVComplexUnit& unit);
};

// The shared dispatch of the weapon models: action 0 to 5 to their slots,
// nothing else.
void ZVPMDispatchAction(ZVPhysicsModel& model, ZVComplexUnit& unit);
