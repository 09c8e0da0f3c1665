#pragma once
// The ground movement model: every unit that walks or drives. Steps are
// admitted tile by tile (a refused step slides along x or y; a unit on the
// front waypoint's tile that refuses passage blocks the mover), the body
// follows the terrain's slopes at a rate tied to its speed, and units that
// swim float at their class's submerged height.

#include "halvenmoor/simulation/ZVPhysicsModel.h"

class ZVPMLand : public ZVPhysicsModel {
public:
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void TurnAfterCollision(ZVComplexUnit& unit) override;
    void UpdateFaceTarget(ZVComplexUnit& unit) override;
    void UpdateDying(ZVComplexUnit& unit) override;
    void ResolveCollisions(ZVComplexUnit& unit) override { ZVPhysicsModel::ResolveCollisions(unit); }
    void CheckCollisions(ZVComplexUnit& unit) override { ZVPhysicsModel::CheckCollisions(unit); }
    void UpdateStopping(ZVComplexUnit& unit) override;
    void UpdateTurnToFacing(ZVComplexUnit& unit) override;
    // Tile admission with sliding, then the base's map bounds.
    bool KeepOnGround(ZVComplexUnit& unit, const GEVector& move, GE3DPoint& point, float yaw) override;
    // A dying unit that sinks: like a ship (the naval sinking step), with
    // this model's pitch and roll steps.
    virtual void UpdateSinking(ZVComplexUnit& unit);

    // Whether the unit counts as arrived at its front waypoint from
    // distance d (the unit class's rule the model reports to the goals).
    static bool HasReachedWaypoint(const ZVComplexUnit& unit, float d);

    // The sound and event effects a swimmer's splash plays (none until the
    // sound objects and effects install them).
    using SplashHook = void (*)(ZVComplexUnit& unit, const GE3DPoint& where);
    static void SetSplashHook(SplashHook hook);

protected:
    enum class Water : uint8_t { AtHeight, Submerged, Ignore };
    // The terrain tilt step of the handlers: new pitch and roll from the
    // slopes at the transformation's place and yaw (rate r per second).
    void TiltToTerrain(ZVComplexUnit& unit, GETransformation& t, float yaw, float rate, Water water, bool decay,
                       float& outPitch, float& outRoll, bool& outInWater);
    // The forward move: (0, v dt, 0) turned by the yaw from (x, y, 0), then
    // tile admission and the terrain height.
    GE3DPoint MoveForward(ZVComplexUnit& unit, float speed, float yaw, bool& outAdmitted);
};
