#pragma once
// Sea animals: a submarine's body that swims in three dimensions. It
// pitches toward waypoints above or below it, banks into its turns (on the
// drawn pose only), circles when its class does not point it at a target
// (physics order other than 5), and speeds up to leap toward a waypoint
// above the water. Collisions, dying, facing and the tile check are the
// submarine's; braking keeps pitch and roll.

#include "halvenmoor/simulation/ZVPMSubmergedNaval.h"

class ZVPMSeaAnimal : public ZVPMSubmergedNaval {
public:
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void SteerTowardsPoint(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                           float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity) override;
    float ComputeForwardSpeed(ZVComplexUnit& unit, float distance, float turnAngle) override;
    uint32_t ChooseSpeedChange(ZVComplexUnit& unit, float distance, float turnAngle, float& outSlopeFactor,
                               uint32_t& outFirstDecision) override;
    uint32_t ChoosePitchChange(ZVComplexUnit& unit, float omega, float delta) override
    {
        return ZVPhysicsModel::ChoosePitchChange(unit, omega, delta);
    }
    void UpdateIdle(ZVComplexUnit& unit) override { ZVPhysicsModel::UpdateIdle(unit); }
    void UpdateStopping(ZVComplexUnit& unit) override;
    // A pitch below level is mirrored up (at most 25 degrees) while the
    // animal descends.
    virtual float LimitDescentPitch(const ZVComplexUnit& unit, float pitch) const;
    // No bank below a tenth of the full turn rate, the class's full bank at
    // the full rate.
    virtual float ComputeBankAngle(const ZVComplexUnit& unit, float yawVelocity) const;

    // The leap boost f (at least 1) of the speed limit and acceleration,
    // 0 when none applies: toward a waypoint above the water (the speed
    // step), or also out of the water (the decision).
    static float LeapBoost(const ZVComplexUnit& unit, bool forDecision);
};
