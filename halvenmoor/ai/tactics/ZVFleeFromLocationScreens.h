#pragma once
// The flee-point search of a sub-group member and the screens it asks
// which points will do.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;

// Whether a flee point will do.
class ZVFleeFromLocationScreenBase {
public:
    virtual ~ZVFleeFromLocationScreenBase() = default;
    virtual bool Accept(const GE3DPoint& point) const = 0;
};

// A point on the map whose tile lies in one path-area group: kind 0 is a
// path area's first group id (ships), 1 its second (every other unit).
class ZVFleeFromLocationScreenCheckPathAreaID : public ZVFleeFromLocationScreenBase {
public:
    ZVFleeFromLocationScreenCheckPathAreaID(uint16_t group, uint8_t kind) : mGroup(group), mKind(kind) {}
    // The screen of the unit's own group at its tile.
    static ZVFleeFromLocationScreenCheckPathAreaID ForUnit(const ZVComplexUnit& unit);
    bool Accept(const GE3DPoint& point) const override;

    uint16_t GetGroup() const { return mGroup; }
    uint8_t GetKind() const { return mKind; }

private:
    uint16_t mGroup;
    uint8_t mKind;
};

// Up to `tries` candidates around the unit's position, each turned from
// the heading from `from` to the unit by a draw between the two shares of
// a full turn (percent) and as far as a draw between the two distances;
// the first the screen accepts goes to `out` (height the unit's).
bool ZVCPFindFleePoint(const ZVComplexUnit& unit, const GE3DPoint& from, GE3DPoint& out, int32_t tries,
                       float angleLow, float angleHigh, float distanceLow, float distanceHigh,
                       const ZVFleeFromLocationScreenBase& screen);

// The affliction bits `other` carries and `unit` does not whose contagion
// can reach the unit's class; false when there are none.
// Whether the contagion of the affliction bit can take the unit (false for
// a bit no contagion sets).
bool ZVCPContagionCanAffect(uint32_t bit, const ZVComplexUnit& unit);
bool ZVCPGetTransmissibleContagions(const ZVComplexUnit& unit, const ZVComplexUnit& other, uint32_t& mask);
