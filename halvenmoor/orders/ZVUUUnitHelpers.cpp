#include "halvenmoor/orders/ZVUUUnitHelpers.h"

#include <cmath>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
} // namespace

float ZVUURandomAngle(float base, float lowPercent, float highPercent, URandom& generator)
{
    return ZVUURandomAngle(base, lowPercent, highPercent, [&generator] { return generator.Generate(); });
}

float ZVUURandomAngle(float base, float lowPercent, float highPercent, const std::function<double()>& draw)
{
    const float percent =
        lowPercent == highPercent ? lowPercent : lowPercent + (highPercent - lowPercent) * float(draw());
    float b = base + percent * 0.01f * kTwoPi;
    if (b > kTwoPi) {
        const float t = b / kTwoPi;
        b = (std::ceil(t) - t) * kTwoPi;
    }
    if (b > kPi) return b - kTwoPi;
    if (b < -kPi) return b + kTwoPi;
    return b;
}

uint32_t ZVUUGetFollowedUnitID(const ZVPlayer& player)
{
    if (const RTSUnit* object = player.GetSelectedObject()) return object->GetID();
    if (player.mSelection != nullptr && player.mSelection->GetUnitCount() > 0)
        return player.mSelection->GetUnit(0)->GetID();
    return 0xFFFFFFFFu;
}

bool ZVUUIsOnMiningBuilding(const ZVUnit& unit)
{
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(unit.GetTileX(), unit.GetTileY(), units, true);
    for (const ZVComplexUnit* other : units) {
        const ZVUnitClass* c = other->GetClass();
        if (other != &unit && c != nullptr && c->mKind == 24 && other->mConstructionComplete != 0) return true;
    }
    return false;
}
