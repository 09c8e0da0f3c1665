#pragma once
// What a shot needs of the projectiles, the unit utilities, the models and
// the calamities. Every hook is optional: without them a shot is always a
// direct hit on the order goal's target, from a body without launch nodes.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"

class RTSUnitDescriptor;
class ZVComplexUnit;
class ZVUnit;
class ZVUnitClass;

struct ZVWeaponServices {
    // The launch nodes of the unit's current animation (0 when none).
    uint32_t (*mGetLaunchNodeCount)(const ZVComplexUnit& unit) = nullptr;
    // The target a shot is aimed at (the order goal's target), or null.
    ZVComplexUnit* (*mGetShotTarget)(const ZVComplexUnit& unit) = nullptr;
    // The aim point and final target of a shot.
    void (*mGetAimPoint)(ZVComplexUnit& unit, ZVComplexUnit*& target, GE3DPoint& point, bool elevated) = nullptr;
    // The line of fire of a direct shot: false when it cannot be traced;
    // hit names the unit it meets (null: none).
    bool (*mTraceLineOfFire)(ZVComplexUnit& unit, ZVComplexUnit* target, ZVComplexUnit*& hit) = nullptr;
    // Launches a projectile of a class (from a node, or the body).
    void (*mFireProjectile)(ZVComplexUnit& unit, ZVUnitClass& projectile, ZVComplexUnit* target,
                            const GE3DPoint& point, int32_t calamityId, bool fromNode) = nullptr;
    // Where a throw along the direction meets the unit's model (its box);
    // without it the force acts at the unit's position.
    void (*mKnockBackContact)(const ZVComplexUnit& target, const GEVector& direction, GE3DPoint& contact) = nullptr;
    // The world point of the unit's current launch node and, when the node
    // sits on a turret, the turret's index (else -1); false when the unit
    // has no such node.
    bool (*mGetWeaponNode)(const ZVComplexUnit& unit, GE3DPoint& point, int32_t& turret) = nullptr;
    // The owner's bonus to the elevation factor.
    float (*mGetElevationBonus)(const ZVComplexUnit& shooter) = nullptr;

    // The descriptor whose animation table the unit plays and whose turret
    // layout it aims (null: none).
    const RTSUnitDescriptor* (*mGetDescriptor)(const ZVComplexUnit& unit) = nullptr;
    // Starts an idle animation variant (with its delay); false when the
    // unit has none to play, which leaves the plain idle animation (kind 7)
    // as without the hook.
    bool (*mSetIdleAnimation)(ZVComplexUnit& unit) = nullptr;
    // Shown only: the per-frame effects and sounds of a frame, the change
    // of animation, and the looping sound stopping at a hold. The frame
    // event comes with the unit on that frame; the change of animation
    // plays the cues of the new frame itself when the frame changed and the
    // new animation is not held, so a step that switches kinds fires the
    // frame event only when it keeps the frame.
    void (*mFrameEvent)(ZVComplexUnit& unit, uint32_t frame) = nullptr;
    void (*mAnimationChanged)(ZVComplexUnit& unit, int32_t oldKind, int32_t newKind, uint32_t oldFrame,
                              uint32_t newFrame, bool holding) = nullptr;
    void (*mStopLoopingSound)(ZVComplexUnit& unit, bool atHold) = nullptr;
    // The unit's looping sound: whether the sound manager still plays it,
    // whether the unit is in the listener's view, and placing it by the
    // class's view placement (clamped for the walking kinds 13 and 11).
    // Without them no looping sound is placed.
    bool (*mLoopingSoundPlaying)(const ZVComplexUnit& unit) = nullptr;
    bool (*mIsInView)(const ZVComplexUnit& unit) = nullptr;
    void (*mPlaceLoopingSound)(ZVComplexUnit& unit, bool clamped) = nullptr;
};
ZVWeaponServices& ZVGetWeaponServices();

// Starts one of the idle animation variants the unit's descriptor has
// (kinds 21 to 23 with frames, drawn by the lock-step generator) unless one
// already plays; with delay, a variant that loops first holds its first
// frame for the end of its hold time, so that it starts within 0 to 1000 ms.
// False when the unit has no descriptor or no variant.
bool ZVUUSetIdleAnimation(ZVComplexUnit& unit, bool delay);
// The form the running game installs as the idle hook (with the delay).
bool ZVUUSetDelayedIdleAnimation(ZVComplexUnit& unit);
