#pragma once
// Fixed-wing aircraft: they never stop in the air. An airplane flies at its
// cruise altitude straight at a point or circles at a limited turn rate,
// banks into turns, pitches toward its target height, taxis, brakes and
// descends onto its home base (an airport or a moving carrier) as its
// class's flight states ask, crashes when it dies and is drawn larger the
// higher it flies. It takes no part in collisions and forces never move it.
//
// The flight states are the unit class's; the model reads the state code,
// the physics action and the physics order and changes only the speed, the
// angular velocity, the orientation, the body roll kept between steps (the
// appearance roll), the rocking phase, the crash animation, the
// reached-waypoint flag and the maneuver record.
//
// Maneuver record while a roll or swoop runs: mWord the maneuver state
// (1 swoop or end, 4 roll); mOrientations[0] the record's yaw, pitch and
// roll; mOrientations[1] phase, progress and speed-up; mBytes started,
// reversed and done; mWords[0] whether the progress mark is set, mWords[1]
// the mark (percent), mWords[2] the base roll's bits; mPoints the swoop
// point and its start point.

#include <cstdint>

#include "halvenmoor/simulation/ZVPhysicsModel.h"

class RTSTile;
class ZVUnitClass;

// The flight states the models read (the airplane class's state codes).
struct ZVPMAirplaneStates {
    static constexpr int32_t kTaxi = 1002;
    static constexpr int32_t kDescend = 1012;
    static constexpr int32_t kContinueToDescend = 1013;
    static constexpr int32_t kBrake = 1014;
    static constexpr int32_t kContinueToBrake = 1015;
    static constexpr int32_t kFaceEnemyUnit = 2012;
};

class ZVPMAirplane : public ZVPhysicsModel {
public:
    void SetUnitTransformation(ZVComplexUnit& unit, const GETransformation& transformation) override;
    void Update(ZVComplexUnit& unit) override;
    void UpdateFollowPath(ZVComplexUnit& unit) override;
    void ApplyWobble(ZVComplexUnit& unit, const GEOrientation& orientation) override;
    // Runs the maneuver on the unit's stored orientation.
    void UpdateManeuver(ZVComplexUnit& unit, uint32_t) override;
    // State 1 ends the maneuver (the flying animal swoops), state 4 rolls.
    void UpdateManeuverWith(ZVComplexUnit& unit, GEOrientation& orientation);
    void TurnAfterCollision(ZVComplexUnit&) override {}
    void UpdateFaceTarget(ZVComplexUnit& unit) override;
    void SteerTowardsPoint(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                           float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity) override;
    float ComputeForwardSpeed(ZVComplexUnit& unit, float distance, float turnAngle) override;
    uint32_t ChooseSpeedChange(ZVComplexUnit& unit, float distance, float turnAngle, float& outSlopeFactor,
                               uint32_t& outFirstDecision) override;
    void UpdateDying(ZVComplexUnit& unit) override;
    void UpdateIdle(ZVComplexUnit& unit) override { UpdateStopping(unit); }
    void ResolveCollisions(ZVComplexUnit&) override {}
    void CheckCollisions(ZVComplexUnit&) override {}
    void LevelOrientation(ZVComplexUnit&, uint32_t) override {}
    void UpdateTurnToFacing(ZVComplexUnit&) override {}
    void UpdateStopping(ZVComplexUnit& unit) override;

    // ---- the airplane's own slots ----
    // The spin a crash starts with for the yaw velocity it had: that
    // velocity, at most the roll limit of a crash near the ground (1.01
    // times the turn rate) either way; 0 for a non-finite velocity.
    virtual float GetCrashSpinRate(const ZVComplexUnit& unit, float yawVelocity);
    // The height needed to pass over the tile under (x, y): the terrain, at
    // least minimum, and what stands there (other than `ignore`).
    virtual float GetClearanceHeight(float x, float y, float minimum, const ZVComplexUnit* ignore);
    // Nose up, at most 15 degrees, while descending; else unchanged.
    virtual float LimitBodyPitch(const ZVComplexUnit& unit, float pitch);
    // No bank below a tenth of the turn rate, the class's full bank at it.
    virtual float ComputeBankAngle(const ZVComplexUnit& unit, float yawVelocity);
    virtual void UpdateRollManeuver(ZVComplexUnit& unit, GEOrientation& orientation);
    virtual void EndManeuver(ZVComplexUnit& unit);
    // The rocking about the roll axis; the roll handed in is replaced.
    virtual void ApplyWobbleTo(ZVComplexUnit& unit, GEOrientation& orientation);

    // The draw size for the height above the home base (carrier-borne) and
    // the world rules' altitude scale percentage.
    void ApplyAltitudeScale(ZVComplexUnit& unit);

    // The world rules' altitude scale percentage (set at start-up).
    static inline float sAltitudeScalePercent = 0.0f;
    // Basing kinds; 2 is carrier-borne.
    static constexpr int32_t kBasingCarrier = 2;
    // The class's basing kind: an airplane class's category (1 airports, 2
    // carriers; 0 for other kinds) unless a reader is installed.
    using BasingKindReader = int32_t (*)(const ZVUnitClass& unitClass);
    static void SetBasingKindReader(BasingKindReader reader);
    static int32_t GetBasingKind(const ZVComplexUnit& unit);
    // The deck of a home base: its start (tag point 0) and end (tag point 2)
    // in the world; false when its model has no deck, and the deck end is
    // then (home x, home y, 1.0) and the start the same point.
    using DeckReader = bool (*)(const ZVComplexUnit& home, GE3DPoint& start, GE3DPoint& end);
    static void SetDeckReader(DeckReader reader);

    // ---- deck following ----
    // A carrier-borne airplane taxiing or braking on its deck, cleared by
    // its valid home base, rides along with that base: the home (null when
    // the airplane does not follow a deck).
    static const ZVComplexUnit* GetDeckHome(const ZVComplexUnit& unit);
    // The home's deck start and end in the world (see SetDeckReader): true
    // when its model has a deck.
    static bool GetDeck(const ZVComplexUnit& home, GE3DPoint& start, GE3DPoint& end);
    // Whether the deck's end has left the end of the airplane's path (when
    // braking, a rise or fall below 1.0 does not count); false without a
    // path.
    static bool HasDeckPointMoved(const ZVComplexUnit& unit, const GE3DPoint& end);
    // Puts the airplane on the deck line as far short of the deck's end as
    // it was of its path's end, turned with the home, its flight roll
    // restored, and moves its path along with the deck.
    void PlaceOnDeck(ZVComplexUnit& unit, const ZVComplexUnit& home, const GE3DPoint& start, const GE3DPoint& end);
    // Both: true when the airplane was put back on its deck.
    bool FollowHomeDeck(ZVComplexUnit& unit);
    // The crash animation for a random value in [0, 1) (without one the
    // unit keeps its animation; the value is drawn all the same).
    using CrashAnimationPicker = int32_t (*)(const ZVComplexUnit& unit, double draw);
    static void SetCrashAnimationPicker(CrashAnimationPicker picker);
    // The lock-step draw the crash uses (tests may install their own).
    using RandomSource = double (*)();
    static void SetRandomSource(RandomSource source);

protected:
    // Step s = v·dt along (yaw, pitch) from the pose's position.
    static void MoveForward(GETransformation& t, float yaw, float pitch, float speed);
    // The approach condition of the speed rules.
    bool IsApproaching(const ZVComplexUnit& unit) const;
    // The impact on the ground: the crash animation and events.
    void Impact(ZVComplexUnit& unit, const RTSTile* tile);
    // Steering without the heading hold: at the point (order 5) or circling.
    void SteerOrCircle(ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float& outDelta,
                       float& outYawVelocity, float& outYaw, bool useFacingOffset, bool snapVelocity);
    // The turn angle the steering gives toward the front waypoint.
    float TurnTowardFrontWaypoint(ZVComplexUnit& unit);
    // A fall's start pitch and roll: the maneuver's (ending it) or the
    // stored ones.
    static void StartFall(ZVComplexUnit& unit, float& pitch, float& roll);
    static double Draw();
};
