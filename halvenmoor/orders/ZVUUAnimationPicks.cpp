/*
 * Picks animation kinds for a unit, either from the lists in its model descriptor or by a fixed
 * rule. The descriptor pickers fetch the descriptor through the lookup in the weapon services and
 * draw an entry from one of its lists. Some paths return without drawing, so the descriptors and
 * unit states must agree on all machines, or later draws would no longer match.
 */
#include "halvenmoor/orders/ZVUUAnimationPicks.h"

#include <vector>

#include "halvenmoor/simulation/RTSPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using List = RTSUnitDescriptor::NumberList;

const RTSUnitDescriptor* DescriptorOf(const ZVComplexUnit& unit)
{
    if (!unit.GetIsValid()) return nullptr;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    return lookup != nullptr ? lookup(unit) : nullptr;
}

int32_t PickFrom(RTSPhysics& physics, const List& list, int32_t fallback)
{
    // A list of one entry gives the fallback, not that entry, and uses up no draw.
    if (list.size() < 2) return fallback;
    const int32_t k = physics.GetRandomIntegerBetween(0, int32_t(list.size()) - 1);
    return int32_t(list[size_t(k)]);
}

} // namespace

int32_t ZVUUPickRandomDescriptorVariantA(RTSPhysics& physics, const ZVComplexUnit& unit)
{
    const RTSUnitDescriptor* d = DescriptorOf(unit);
    return d != nullptr ? PickFrom(physics, d->mAnimation0Choices, 0) : 0;
}

int32_t ZVUUPickRandomDescriptorVariant(RTSPhysics& physics, const ZVComplexUnit& unit)
{
    const RTSUnitDescriptor* d = DescriptorOf(unit);
    if (d == nullptr) return 5;
    switch (unit.mAnimation) {
    case 4: return 5;
    case 16: return 18;
    case 17: return 19;
    default: return PickFrom(physics, d->mAnimation4FollowUps, 5);
    }
}

int32_t ZVUUPickRandomDescriptorVariantC(RTSPhysics& physics, const ZVComplexUnit& unit)
{
    const RTSUnitDescriptor* d = DescriptorOf(unit);
    return d != nullptr ? PickFrom(physics, d->mAnimation4Choices, 4) : 4;
}

int32_t ZVUUPickAlternateAnimation(RTSPhysics& physics, const ZVComplexUnit& unit)
{
    // Drawn before the stats are read, so the generator advances alike for all units. A draw of
    // 0.9 gives 8 without a second attack hold and 7 with one.
    const double g = physics.GetRandomNumberGenerator().Generate();
    if (g < 0.85) return 7;
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    return stats != nullptr && stats->mSecondAttackHold != 0 ? 7 : 8;
}
