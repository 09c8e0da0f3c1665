#include "halvenmoor/orders/ZVUUAttackGeometry.h"

#include <cmath>

#include "halvenmoor/units/ZVComplexUnit.h"

GE3DPoint ZVUUStandoffPoint(const GE3DPoint& from, const GE3DPoint& target, float range)
{
    const float dx = from.GetX() - target.GetX();
    const float dy = from.GetY() - target.GetY();
    const float dz = from.GetZ() - target.GetZ();
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0f) || !std::isfinite(length)) return from;
    const float scale = 0.9f * range / length;
    return GE3DPoint(target.GetX() + dx * scale, target.GetY() + dy * scale, target.GetZ() + dz * scale);
}

void ZVUUGetAttackStandoffPoint(const ZVComplexUnit& unit, const GE3DPoint& target, GE3DPoint& out)
{
    GE3DPoint position;
    unit.GetPosition(position);
    out = ZVUUStandoffPoint(position, target, unit.GetRange());
}
