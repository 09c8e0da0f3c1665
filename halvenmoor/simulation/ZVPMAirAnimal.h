#pragma once
// Flying animals: the airplane's speed rules, attack run, braking, size by
// height, roll maneuver and clearance height, with one shared flight step
// that follows the terrain when the animal has no waypoint, steering
// without the heading hold, no rocking, a swoop toward the ground as their
// maneuver and a falling body when they die.

#include "halvenmoor/simulation/ZVPMAirplane.h"

class ZVPMAirAnimal : public ZVPMAirplane {
public:
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void ApplyWobble(ZVComplexUnit&, const GEOrientation&) override {}
    void ApplyWobbleTo(ZVComplexUnit&, GEOrientation&) override {}
    void SteerTowardsPoint(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                           float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity) override;
    uint32_t ChooseSpeedChange(ZVComplexUnit& unit, float distance, float turnAngle, float& outSlopeFactor,
                               uint32_t& outFirstDecision) override;
    void UpdateDying(ZVComplexUnit& unit) override;
    // Maneuver state 1 is the swoop.
    void EndManeuver(ZVComplexUnit& unit) override { UpdateSwoop(unit); }
    // Dives toward the swoop point and climbs back, changing only the
    // height and the cruise altitude.
    void UpdateSwoop(ZVComplexUnit& unit);
    // One flight step toward the target (or ahead, following the terrain,
    // with noTarget); with the flags the rocking and the maneuver follow.
    virtual void FlyTowards(ZVComplexUnit& unit, const GE3DPoint& target, bool noTarget, bool wobble, bool maneuver);
};
