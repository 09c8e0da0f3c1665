#pragma once
// The two fighting modes a unit of a class may switch into, as the class
// answers for one unit:
//
// - the engage mode (the unit's alternate animation set, walking as running
//   and its ranged attack animations as its hand-to-hand one): a class whose
//   units fight both hand to hand and at range closes in with it;
// - the super-siege mode (civilisation power 78's sight and range bonus, in
//   which the unit's attacks go at the ground where its target stands): a
//   class that may attack the ground, whose unit's owner holds power 78 and
//   whose class the power's unit set holds.

#include <cstdint>

class ZVComplexUnit;
class ZVUnitClass;

// The civilisation power whose bonus the super-siege mode is.
inline constexpr int32_t kzvSuperSiegePower = 78;

bool ZVClassSupportsEngageMode(const ZVUnitClass& unitClass, const ZVComplexUnit& unit);
bool ZVClassSupportsSuperSiege(const ZVUnitClass& unitClass, const ZVComplexUnit& unit);
