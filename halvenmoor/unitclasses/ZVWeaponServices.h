#pragma once
// What a shot needs of the projectiles, the unit utilities, the models and
// the calamities. Every hook is optional: without them a shot is always a
// direct hit on the order goal's target, from a body without launch nodes.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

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
    // Throws a dead unit away from a point.
    void (*mKnockBack)(ZVComplexUnit& target, const GE3DPoint& from, float strength) = nullptr;
    // The owner's bonus to the elevation factor.
    float (*mGetElevationBonus)(const ZVComplexUnit& shooter) = nullptr;
};
ZVWeaponServices& ZVGetWeaponServices();
