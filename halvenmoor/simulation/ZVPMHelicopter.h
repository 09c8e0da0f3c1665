#pragma once
// Helicopters: flight at the class's travel height along the straight line
// to the next waypoint, hovering and turning on the spot, settling to the
// travel height at rest, a vertical descent onto the last waypoint of a
// load or unload, a body attitude apart from the steering orientation
// (forward tilt with speed, bank in turns, both drawn only), a gentle
// rocking about the roll axis, pushes apart from other flying units, and a
// spinning fall when it dies. Forces never move a helicopter.

#include "halvenmoor/simulation/ZVPhysicsModel.h"

class ZVPMHelicopter : public ZVPhysicsModel {
public:
    void SetUnitTransformation(ZVComplexUnit& unit, const GETransformation& transformation) override;
    void Update(ZVComplexUnit& unit) override;
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void ApplyWobble(ZVComplexUnit& unit, const GEOrientation& orientation) override;
    void TurnAfterCollision(ZVComplexUnit& unit) override;
    void UpdateFaceTarget(ZVComplexUnit& unit) override;
    uint32_t ChooseSpeedChange(ZVComplexUnit& unit, float distance, float turnAngle, float& outSlopeFactor,
                               uint32_t& outFirstDecision) override;
    void UpdateDying(ZVComplexUnit& unit) override;
    void UpdateIdle(ZVComplexUnit& unit) override { UpdateStopping(unit); }
    void ResolveCollisions(ZVComplexUnit& unit) override;
    void LevelOrientation(ZVComplexUnit& unit, uint32_t) override;
    void UpdateStopping(ZVComplexUnit& unit) override;
    void UpdateTurnToFacing(ZVComplexUnit& unit) override;
    virtual float ComputeForwardTilt(const ZVComplexUnit& unit, float pitch) const;
    virtual float ComputeBankAngle(const ZVComplexUnit& unit, float yawVelocity) const;

    // The class whose helicopters neither level at rest nor fall gently.
    static constexpr int32_t kHeavyClassId = 1561;

private:
    // Body pitch and roll stepped toward the tilt and bank of this step;
    // the appearance orientation, the pose written, then the rocking.
    void ApplyBodyAttitude(ZVComplexUnit& unit, GETransformation& t, float yaw, float pitch, float yawVelocity);
    void MoveForward(GETransformation& t, float yaw, float pitch, float speed);
};
