#pragma once
// Random choices among a unit's alternative animations. The lists come from
// the unit's model descriptor; every draw is the simulation's own, so all
// machines pick the same kinds in the same order.
#include <cstdint>

class RTSPhysics;
class ZVComplexUnit;

// A kind of the descriptor's first list (the standing variants): 0 without a
// descriptor or with fewer than two entries, else one drawn entry.
int32_t ZVUUPickRandomDescriptorVariantA(RTSPhysics& physics, const ZVComplexUnit& unit);
// A kind of the second list (what follows a fall): 5 by default; a unit
// showing kind 4, 16 or 17 gets 5, 18 or 19 without a draw.
int32_t ZVUUPickRandomDescriptorVariant(RTSPhysics& physics, const ZVComplexUnit& unit);
// A kind of the third list (the falls): 4 by default.
int32_t ZVUUPickRandomDescriptorVariantC(RTSPhysics& physics, const ZVComplexUnit& unit);
// 7, or now and then 8 unless kind 8 is the unit's attack hold. Always one
// draw.
int32_t ZVUUPickAlternateAnimation(RTSPhysics& physics, const ZVComplexUnit& unit);
