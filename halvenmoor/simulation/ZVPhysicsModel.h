#pragma once
// The movement-model contract. Every moving thing is moved once a step by
// the model of its kind (land, airplane, helicopter, hovercraft, naval,
// submerged naval, projectile, missile, building, sea animal, air animal).
// A model is a stateless object shared by all units of its kind: everything
// that lasts between steps lives in the unit and is written through its
// setters. The base fixes the per-step entry and the dispatch on the unit's
// physics action and provides the shared pieces: acceleration-limited
// turning, speed control with stopping distance, steering toward a point,
// collisions between units and the integration of forced motion. The kinds
// override single slots.
//
// Physics actions: 0 follow the waypoints, 1 face and close on the current
// goal's target, 2 dying, 3 idle, 4 stop, 5 turn in place to the move
// goal's facing, anything else no own motion (forces and collisions only).

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"

class ZVComplexUnit;

enum : int32_t {
    kzvPhysicsFollowPath = 0,
    kzvPhysicsFaceTarget = 1,
    kzvPhysicsDying = 2,
    kzvPhysicsIdle = 3,
    kzvPhysicsStop = 4,
    kzvPhysicsTurnToFacing = 5,
    kzvPhysicsNone = 6,
};

// Collision states of a unit.
enum : uint16_t {
    kzvCollisionNone = 0,
    kzvCollisionBlocked = 2,
    kzvCollisionDestinationOccupied = 8,
};

class ZVPhysicsModel {
public:
    ZVPhysicsModel() = default;
    ZVPhysicsModel(const ZVPhysicsModel&) = delete;
    ZVPhysicsModel& operator=(const ZVPhysicsModel&) = delete;

    // ---- the slots, in the contract's order ----
    virtual void PitchTowardsPoint(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float distance,
                                   float& outPitchVelocity, float& outPitch);
    virtual void StepPitchVelocity(ZVComplexUnit& unit, float current, float target, float& outVelocity,
                                   float& outAngle);
    virtual void StepRollVelocity(ZVComplexUnit& unit, float current, float target, float& outVelocity,
                                  float& outAngle);
    virtual uint32_t ChooseRollChange(ZVComplexUnit& unit, float omega, float delta);
    virtual void SetUnitTransformation(ZVComplexUnit& unit, const GETransformation& transformation);
    // The per-step entry: the action's handler, forces, collisions.
    virtual void Update(ZVComplexUnit& unit);
    virtual ~ZVPhysicsModel() = default;
    virtual void UpdateFollowPath(ZVComplexUnit&) {}
    virtual void ApplyWobble(ZVComplexUnit&, const GEOrientation&) {}
    virtual void UpdateManeuver(ZVComplexUnit&, uint32_t) {}
    // Applies the unit's collision push as a move.
    virtual void TurnAfterCollision(ZVComplexUnit& unit);
    virtual void UpdateFaceTarget(ZVComplexUnit&) {}
    // Turns the yaw toward the heading from `from` to `to`.
    virtual void SteerTowardsPoint(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                                   float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity);
    virtual float ComputeForwardSpeed(ZVComplexUnit& unit, float distance, float turnAngle);
    // The unit's speed limit: its moving group's common speed while it moves
    // in one, else its current class speed.
    virtual float GetMaximumSpeed(const ZVComplexUnit& unit) const;
    // 2 hold, 3 accelerate, 4 brake; the slope factor and the decision
    // before the slope test come out too.
    virtual uint32_t ChooseSpeedChange(ZVComplexUnit& unit, float distance, float turnAngle, float& outSlopeFactor,
                                       uint32_t& outFirstDecision);
    virtual uint32_t ChoosePitchChange(ZVComplexUnit& unit, float omega, float delta);
    virtual uint32_t ChooseYawChange(ZVComplexUnit& unit, float omega, float delta);
    virtual void UpdateDying(ZVComplexUnit&) {}
    virtual void UpdateIdle(ZVComplexUnit& unit);
    virtual void SnapToGround(ZVComplexUnit& unit, const GE3DPoint& point);
    // Walks the contact list until a pair's slot answers true.
    virtual void ResolveCollisions(ZVComplexUnit& unit);
    virtual bool ResolveCollision(ZVComplexUnit& a, ZVComplexUnit& b);
    // Two large moving units; true when a gave up its orders.
    virtual bool ResolveMovingCollision(ZVComplexUnit& a, ZVComplexUnit& b);
    virtual void LevelOrientation(ZVComplexUnit&, uint32_t) {}
    virtual void CheckCollisions(ZVComplexUnit& unit);
    virtual void UpdateStopping(ZVComplexUnit&) {}
    virtual void NoOperation(ZVComplexUnit&) {}
    virtual void UpdateTurnToFacing(ZVComplexUnit&) {}
    virtual void ApplyForces(ZVComplexUnit& unit);
    // Holds a moved point inside the map; true when it needed no correction.
    virtual bool KeepOnGround(ZVComplexUnit& unit, const GEVector& direction, GE3DPoint& point, float yaw);

    // ---- building blocks ----
    // The speed decision with the given acceleration in the stopping
    // distance (the base decision uses the unit's own).
    uint32_t ChooseSpeedChangeWith(ZVComplexUnit& unit, float distance, float turnAngle, float stoppingAcceleration,
                                   float& outSlopeFactor, uint32_t& outFirstDecision);
    void StepYaw(ZVComplexUnit& unit, float current, float target, float& outDelta, float& outYawVelocity,
                 float& outYaw, bool useFacingOffset, bool snapVelocity);
    void DecayYawVelocity(ZVComplexUnit& unit, float& outYawVelocity, float& outYaw);
    static float StepAngle(float current, float target, float step, bool wrap);
    float StepAngleTowards(ZVComplexUnit& unit, float current, float target, float step, bool wrap);
    static float StepValue(float current, float target, float step);
    // 7 without waypoints; else 0 and the length still to walk.
    static uint32_t GetRemainingPathLength(const ZVComplexUnit& unit, float& outLength);
    static bool IsAtSubmergedHeight(const ZVComplexUnit& unit);
    static uint32_t GetForceObjectCount(const ZVComplexUnit& unit);
    static uint32_t GetUnitId(const ZVComplexUnit& unit);
    static void ClearForces(ZVComplexUnit& unit);
    // The under-force flag (flag 12); clearing it lets the unit's behaviour
    // run again unless the unit is held.
    static void SetUnderForceControl(ZVComplexUnit& unit, bool on);
    // The forced motion's state and one trial step of length h from it:
    // velocities take the accelerations, the position the new velocity,
    // the rotation the spin (then normalised).
    struct ForcedState {
        GE3DPoint mPosition;
        GEQuaternion mRotation;
        GEVector mVelocity;
        GEVector mSpin;
    };
    static ForcedState IntegrateForces(const ForcedState& from, const GEVector& linear, const GEVector& angular,
                                       float h);
    // The unit's contact points - its centre and the four points a
    // collision radius out along its own horizontal axes, turned by the
    // rotation - that lie at or below the terrain at the position: how far
    // each lies under it.
    std::vector<float> FindTerrainContacts(const ZVComplexUnit& unit, const GE3DPoint& position,
                                           const GEQuaternion& rotation) const;
    // The deepest of the contacts; -10 without any.
    static float GetDeepestContact(const std::vector<float>& depths);
    // Position on the terrain and attitude from its slopes; no velocities.
    void PlaceOnGround(GETransformation& transformation, ZVComplexUnit& unit);
    // The thrown unit's height kept between the terrain and 5.0; a unit
    // thrown into water it cannot swim in drowns. True when nothing was cut.
    bool ClampForcedPosition(GE3DPoint& position, ZVComplexUnit& unit);
    // Eases a body a fifth of the way onto the ground and its slope; true
    // when it needed neither move.
    bool SettleBody(ZVComplexUnit& unit);

    // Motion values: the class's upgraded values (the active group's common
    // ones while the unit moves in a group).
    static float GetAcceleration(const ZVComplexUnit& unit);
    static float GetTurnAcceleration(const ZVComplexUnit& unit);
    static float GetMaxAngularVelocity(const ZVComplexUnit& unit);
    static float GetStoppingFactor(const ZVComplexUnit& unit);
    static float GetTurnStoppingFactor(const ZVComplexUnit& unit);

    // The world-constant distance (entry 79) above which an untrampling
    // contact may hurt; read once when the models are made.
    static inline float sCollisionDamageDistance = 0.0f;
    // The owner stance test of collisions (no owner is hostile until the
    // diplomacy installs its test).
    using StanceTest = bool (*)(const ZVComplexUnit& of, const ZVComplexUnit& towards);
    static void SetHostilityTest(StanceTest test);
    static bool IsHostile(const ZVComplexUnit& of, const ZVComplexUnit& towards);
    // The unit's class handles its state (installed by the unit classes).
    using StateUpdate = void (*)(ZVComplexUnit& unit);
    static void SetStateUpdate(StateUpdate update);
    static void UpdateUnitState(ZVComplexUnit& unit);
    // The unit's weapon reload counter (0 until the combat code reads it).
    using CounterReader = int32_t (*)(const ZVComplexUnit& unit);
    static void SetReloadCounterReader(CounterReader reader);
    // The unit's damage operation (without it the hit points just drop).
    using DamageHook = void (*)(ZVComplexUnit& unit, ZVComplexUnit* source, int32_t amount);
    static void SetDamageHook(DamageHook hook);
    static void TakeDamage(ZVComplexUnit& unit, ZVComplexUnit* source, int32_t amount);
};

// An angle brought into [-pi, pi]; a value that is not finite gives 0.
float ZVPMWrapAngle(float angle);
// The short-way distance between two angles, in [0, pi].
float ZVUUAxisAngleDifference(float a, float b);

// The movement models of start-up, one object per kind in the table's
// order, and their removal at shutdown. The land slot is the ground model;
// the other kinds stay empty until their models exist.
void AllocatePhysicalModels(float collisionDamageDistance);
void FreePhysicalModels();
