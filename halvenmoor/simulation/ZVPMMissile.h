#pragma once
// Self-propelled weapons. While the launching class counts the flight time
// down from the launch duration a plain missile boosts straight ahead and a
// cruise missile (class type 55) rises in place for half the launch and
// arcs over onto its cruise heading in the other half, eased up to its
// cruise height. Afterwards a plain missile turns toward its aim point at
// its turn rate and slows while far off target; a cruise missile follows
// the terrain at its cruise height and noses down within sqrt(12) of the
// aim point.

#include "halvenmoor/simulation/ZVPhysicsModel.h"

class GEQuaternion;

class ZVPMMissile : public ZVPhysicsModel {
public:
    void Update(ZVComplexUnit& unit) override;
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void TurnAfterCollision(ZVComplexUnit&) override {}
    void ResolveCollisions(ZVComplexUnit&) override {}
    void CheckCollisions(ZVComplexUnit&) override {}

    void UpdateBoost(ZVComplexUnit& unit);
    void UpdateCruiseLaunch(ZVComplexUnit& unit);
    void UpdateHoming(ZVComplexUnit& unit);
    void UpdateCruiseHoming(ZVComplexUnit& unit);

    // The point a missile flies at: its attack-unit or cast goal's target
    // unit, else the goal's target point, else where it is.
    static GE3DPoint GetAimPoint(const ZVComplexUnit& unit);
    // The rotation of (yaw, pitch, 0) as the transformations make it.
    static GEQuaternion RotationOf(float yaw, float pitch);
    // The ground a cruise missile measures its height from at (x, y): the
    // terrain, or 0 (the sea surface) over water and off the mesh.
    static float GroundAt(float x, float y, bool* onMesh = nullptr);

private:
    // v = min(Velocity + a dt, maximum); the move of v dt along the
    // transformation's forward axis.
    void SpeedStep(ZVComplexUnit& unit, GETransformation& t);
    void Finish(ZVComplexUnit& unit, const GETransformation& t);
};
