/*
 * Applies one attribute change of a technology to a player's upgraded values of a class, or takes
 * it back. ApplyClassValue picks the field by the record's code and hands the class's own value as
 * base, together with the current value, to a rule that computes the new one. Shares are thus
 * taken from the class, not from earlier upgrades.
 */
#include "halvenmoor/players/ZVClassAttributeEffects.h"

#include <cmath>

#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace ZVTechnologyEffects {

namespace {

float FloatRule(float base, float current, const ZVEffectRecord& r, bool undo)
{
    return undo ? UndoFloatAttribute(base, current, r) : ApplyFloatAttribute(base, current, r);
}

int32_t IntRule(int32_t base, int32_t current, const ZVEffectRecord& r, bool undo)
{
    return undo ? UndoIntAttribute(base, current, r) : ApplyIntAttribute(base, current, r);
}

// Gather rates: an addition adds, a fraction adds a share of the base (with
// no rounding allowance), a value sets.
int32_t GatherRate(int32_t base, int32_t current, const ZVEffectRecord& r, bool undo)
{
    // The first non-zero field wins, in the order addition, fraction, value. With base 20, current
    // 25 and fraction 0.25 the result is 30, and undoing gives 25 again. Undoing a set value
    // returns to the base. The casts cut towards zero, so an addition of 2.7 adds 2.
    const float a = r.GetFloat(ZVEffectField::kAddition), f = r.GetFloat(ZVEffectField::kFraction),
                v = r.GetFloat(ZVEffectField::kValue);
    const int32_t sign = undo ? -1 : 1;
    if (a != 0.0f) return current + sign * static_cast<int32_t>(a);
    if (f != 0.0f) return current + sign * static_cast<int32_t>(float(base) * f);
    if (v != 0.0f) return undo ? base : static_cast<int32_t>(v);
    return current;
}

} // namespace

int32_t RescaleToMaximum(int32_t current, int32_t oldMaximum, int32_t newMaximum)
{
    // Without a positive old maximum there is no quotient, and the value stays. 50 of 100 becomes
    // 75 of 150; 1 of 3 becomes 4 of 10, as 3.33 is rounded up.
    if (oldMaximum <= 0) return current;
    const float quotient = float(current) / float(oldMaximum);
    return static_cast<int32_t>(std::ceil(quotient * float(newMaximum)));
}

long ApplyClassValue(const ZVEffectRecord& r, const ZVUnitClass& c, ZVUnitClassUpgrade& u, bool undo,
                     float hitPointBonus)
{
    const int32_t code = r.GetInt(ZVEffectField::kAttribute);
    switch (code) {
    case 1: u.mAttack = FloatRule(float(c.mAttack), u.mAttack, r, undo); return 0;
    case 2: u.mReloadTime = IntRule(c.mReloadTimeMs, u.mReloadTime, r, undo); return 0;
    case 3: {
        // The rule works on the effective range: range 10, factor 1.2 and bonus 1 give a current
        // value of 13.
        const float current = c.mRange * u.mRangeFactor + u.mRangeBonus;
        u.SetRangeBonus(FloatRule(c.mRange, current, r, undo));
        return 0;
    }
    case 4: u.mLineOfSight = FloatRule(c.mLineOfSight, u.mLineOfSight, r, undo); return 0;
    case 5: u.mAreaEffect = FloatRule(c.mAreaEffect, u.mAreaEffect, r, undo); return 0;
    case 6: {
        // A bonus of 0.25 on 200 hit points gives a base of 250. The result is held at 1 or more.
        const int32_t base = static_cast<int32_t>((double(hitPointBonus) + 1.0) * double(c.mMaxHitPoints));
        const int32_t value = IntRule(base, u.mMaxHitPoints, r, undo);
        u.mMaxHitPoints = value < 1 ? 1 : value;
        return 0;
    }
    case 7:
        if (undo) return 9;
        u.mFirstRelatedClass = ZVGetUnitClass(r.GetInt(ZVEffectField::kSecondClass));
        return 0;
    case 9: u.SetMaxVelocity(FloatRule(c.mMaxVelocity, u.mMaxVelocity, r, undo)); return 0;
    case 10: u.mFlightTime = IntRule(c.mFlightTimeMs, u.mFlightTime, r, undo); return 0;
    case 16: case 17: case 18: case 19: case 20: case 21: {
        // The codes do not follow the array's order: 17 leads to index 2 and 18 to index 1.
        static const size_t armour[6] = {0, 2, 1, 3, 5, 4};
        const size_t k = armour[code - 16];
        u.mArmour[k] = FloatRule(float(c.mArmour[k]), u.mArmour[k], r, undo);
        return 0;
    }
    case 26: case 27: case 28: case 29: case 31: case 32: case 33: {
        if (undo) return 9;
        // Code 30 is not among these, so the later codes shift by one more: 29 gives index 3 and
        // 31 gives index 4.
        const size_t i = code <= 29 ? size_t(code - 26) : size_t(code - 27);
        u.mResourceValues[i] = GatherRate(c.mResourceValues[i], u.mResourceValues[i], r, false);
        return 0;
    }
    case 42: {
        const int32_t bit = r.GetInt(ZVEffectField::kPathBit);
        // A bit outside 0 to 16 is passed over with result 0. Undoing clears the bit just as a
        // zero value does.
        if (bit < 0 || bit >= 17) return 0;
        if (!undo && r.GetFloat(ZVEffectField::kValue) != 0.0f)
            u.mMovementMask |= 1u << bit;
        else
            u.mMovementMask &= ~(1u << bit);
        return 0;
    }
    case 25: case 34: return 0;
    default: return 9;
    }
}

} // namespace ZVTechnologyEffects
