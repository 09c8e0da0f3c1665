#pragma once
// Ships. A ship follows its waypoints on the water plane (it does not slow
// down for an intermediate waypoint), turns toward targets while braking,
// rocks and bobs while it floats, and sinks at a tilt of its own when it
// dies: the tilt comes from the unit id alone, so every machine sinks a
// ship alike. No forces act on a ship; its height is the model's (0 on the
// water plane, lowered by the bobbing and while sinking). Tile admission
// and sliding are the ground model's.

#include "halvenmoor/simulation/ZVPMLand.h"

class ZVPMNaval : public ZVPMLand {
public:
    void StepPitchVelocity(ZVComplexUnit& unit, float current, float target, float& outVelocity,
                           float& outAngle) override;
    void StepRollVelocity(ZVComplexUnit& unit, float current, float target, float& outVelocity,
                          float& outAngle) override;
    void Update(ZVComplexUnit& unit) override;
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void ApplyWobble(ZVComplexUnit& unit, const GEOrientation& orientation) override;
    void UpdateFaceTarget(ZVComplexUnit& unit) override;
    uint32_t ChoosePitchChange(ZVComplexUnit& unit, float omega, float delta) override;
    void UpdateDying(ZVComplexUnit& unit) override { UpdateSinking(unit); }
    void UpdateIdle(ZVComplexUnit& unit) override;
    void LevelOrientation(ZVComplexUnit& unit, uint32_t) override;
    void UpdateStopping(ZVComplexUnit& unit) override;
    void UpdateTurnToFacing(ZVComplexUnit& unit) override;
    void TurnAfterCollision(ZVComplexUnit& unit) override;
    // Two ships whose hull lines (from the position along the keel, the
    // collision radius long) cross or line up: the smaller gives way unless
    // it is attacking or cooling down; a ship that runs into another lined
    // up and already blocked gives up its orders (true).
    bool ResolveMovingCollision(ZVComplexUnit& a, ZVComplexUnit& b) override;
    // Runs the pivot turn while the maneuver record is in state 3.
    void UpdateManeuver(ZVComplexUnit& unit, uint32_t) override;
    // A turn about the record's pivot point (hull coordinates, mPoints[0])
    // toward its target point (mPoints[1]) or the front waypoint; a ship at
    // rest ends it once this step reaches the target's axis (opposite
    // headings count alike), and the record is reset.
    virtual void UpdatePivotTurn(ZVComplexUnit& unit, GEOrientation& orientation);
    static constexpr uint32_t kPivotTurnState = 3;
    // Sinking at the id's pitch and roll, a tenth of the class's speed
    // down, with the pitch and roll steps of `model` (ships, submarines,
    // sea animals, and land units that sink on water).
    static void Sink(ZVPhysicsModel& model, ZVComplexUnit& unit);

    // The tilt a unit of this id sinks at.
    static float SinkingPitch(uint32_t unitId);
    static float SinkingRoll(uint32_t unitId);

protected:
    // Whether the admitted point's height is the hull's (submarines).
    virtual bool KeepsHeight() const { return false; }
    // v dt ahead along the hull, admitted tile by tile.
    void MoveForward(ZVComplexUnit& unit, GETransformation& t, float speed, float& yaw);
    // Writes the pose, the orientation (yaw, 0, 0), then wobble.
    void Finish(ZVComplexUnit& unit, GETransformation& t, float yaw);
};
