#pragma once
// Where an attacker stands to attack its target, the target it takes when
// the old one cannot be reached, and the small screens the computer
// players' attack groups filter targets and map tiles with.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class ZVAIContinentManager;
class ZVComplexUnit;
class ZVUGAttackUnit;

// A new target near an old one: alive, no building unless the old target
// was one, and nearer to the old target than the radius.
class ZVFOFindNewTargetNearOldTarget {
public:
    ZVFOFindNewTargetNearOldTarget(const ZVComplexUnit& oldTarget, float radiusSquared);
    bool Test(const ZVComplexUnit& candidate) const;

private:
    const ZVComplexUnit& mOldTarget;
    float mRadiusSquared;
    uint8_t mOldTargetIsBuilding;
};

// The screens a melee attacker's search for another target goes through.
class ZVFOFindNewTargetScreenBase {
public:
    virtual ~ZVFOFindNewTargetScreenBase() = default;
    virtual bool Test(const ZVComplexUnit& candidate) const = 0;
    virtual bool TestAgain(const ZVComplexUnit& candidate) const { return Test(candidate); }
};

// A target strictly nearer to the attacker than the old one (measured from
// the attacker, or the container it sits in, to its aim point on each),
// alive, and no building unless the old target was one.
class ZVFOFindNewTargetInMeleeRange : public ZVFOFindNewTargetScreenBase {
public:
    ZVFOFindNewTargetInMeleeRange(ZVComplexUnit& attacker, ZVComplexUnit& oldTarget);
    bool Test(const ZVComplexUnit& candidate) const override;
    float GetOldDistanceSquared() const { return mOldDistanceSquared; }

private:
    ZVComplexUnit& mAttacker;
    float mOldDistanceSquared;
    uint8_t mOldTargetIsBuilding;
};

// The collision attack's screen tests alike.
class ZVFOFindNewTargetInMeleeRangeForCollisionAttack : public ZVFOFindNewTargetInMeleeRange {
public:
    using ZVFOFindNewTargetInMeleeRange::ZVFOFindNewTargetInMeleeRange;
};

// The squared 2-D distance from the unit (or its container) to its aim
// point on the target.
float ZVUUGetDistanceToTargetSquared(ZVComplexUnit& unit, ZVComplexUnit& target);

// Searches the square of `window` tiles around the tile, ring by ring in
// ring order and each tile's list order, for a unit that is not the
// attacker or the goal's target, is hostile to the attacker, passes the
// screen and (with checkUnreachable) is not remembered as unreachable; the
// goal attacks the first such unit from then on. Other parts of the old
// target's chain of attached parts count only with `chained` (the parts of
// one wall). True when the goal took a new target.
bool ZVUUFindNewTargetWithScreen(const ZVFOFindNewTargetScreenBase& screen, ZVUGAttackUnit& goal,
                                 ZVComplexUnit& attacker, int32_t tileX, int32_t tileY, int32_t window, bool chained,
                                 bool checkUnreachable);

// A map tile on a given continent and path area (0: any), known to the map
// analysis when asked. The overlay form compares the tile's path-area group
// (the second group when asked) in place of its path area.
class ZVFOLocationScreenEnsureContinentAndPathArea {
public:
    ZVFOLocationScreenEnsureContinentAndPathArea(const ZVAIContinentManager& analysis, uint32_t mapWidth,
                                                 uint16_t continent, uint16_t pathArea, bool mustBeKnown);
    virtual ~ZVFOLocationScreenEnsureContinentAndPathArea() = default;
    bool Test(int32_t x, int32_t y) const;

protected:
    virtual uint16_t AreaOf(int32_t x, int32_t y) const;

    const ZVAIContinentManager& mAnalysis;
    uint32_t mMapWidth;
    uint16_t mContinent;
    uint16_t mPathArea;
    uint8_t mMustBeKnown;
};

class ZVFOLocationScreenEnsureContinentAndPathOverlay : public ZVFOLocationScreenEnsureContinentAndPathArea {
public:
    ZVFOLocationScreenEnsureContinentAndPathOverlay(const ZVAIContinentManager& analysis, uint32_t mapWidth,
                                                    uint16_t continent, uint16_t group, bool mustBeKnown,
                                                    bool secondGroup);

protected:
    uint16_t AreaOf(int32_t x, int32_t y) const override;

private:
    uint8_t mSecondGroup;
};

// The goal attacks the new target from now on: the attacker drops its
// waypoints and checks its range again (state 2013).
void ZVUUSwitchAttackTarget(ZVComplexUnit& attacker, ZVUGAttackUnit& goal, ZVComplexUnit& target);

// The old target cannot be reached: it is remembered as unreachable and the
// attacker's attack goal takes a target near it (within 5 tiles, two rings
// around its tile), or for a chain of attached parts the nearest part not
// yet unreachable. Without one the goal stays as it is.
void ZVUURetargetNearOldTarget(ZVComplexUnit& attacker, ZVComplexUnit& oldTarget);

// Where the attacker stands to attack: its own position when it reaches
// the target from there; a melee attacker the nearest free point around
// the target (retargeting, the point left as it was, when there is none);
// a ranged attacker a free point on the ring at its range from the target,
// or the target's position.
void ZVUUComputeAttackApproachPoint(ZVComplexUnit& attacker, ZVComplexUnit& target, GE3DPoint& out);
