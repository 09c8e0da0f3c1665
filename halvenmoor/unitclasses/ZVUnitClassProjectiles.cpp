// Projectiles: scatter of an aim point and which units a flying projectile
// may run into.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/util/URandom.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

bool ZVUnitClass::ScatterAimPoint(GE3DPoint& aim, int32_t radius)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    URandom* random = ZVGetUnitServices().mRandom;
    if (map == nullptr) return false;
    const float s = float(std::max(radius, 0));
    for (int i = 0; i < 10 && random != nullptr; ++i) {
        const float x = aim.GetX() + float(random->Generate(-s, s));
        const float y = aim.GetY() + float(random->Generate(-s, s));
        // Signed tiles: a negative coordinate lies off the map.
        const int32_t tx = int32_t(std::floor(x + 0.5f)), ty = int32_t(std::floor(y + 0.5f));
        if (tx < 0 || ty < 0 || map->GetTileAt((unsigned long)tx, (unsigned long)ty) == nullptr) continue;
        GE3DPoint p(x, y, 0.0f);
        map->SnapPointToTerrain(p);
        aim = GE3DPoint(x, y, std::max(p.GetZ(), 0.0f));
        return true;
    }
    GE3DPoint p(aim.GetX(), aim.GetY(), 0.0f);
    map->SnapPointToTerrain(p);
    aim = GE3DPoint(aim.GetX(), aim.GetY(), p.GetZ());
    return false;
}

bool ZVUnitClass::CanProjectileHit(const ZVUnitClass& projectile, const ZVComplexUnit* launcher,
                                   const ZVComplexUnit& unit, bool launcherScatters)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || &unit == launcher) return false;
    const RTSPlayer* owner = launcher != nullptr ? launcher->GetOwner() : nullptr;
    const bool indiscriminate = launcher != nullptr && launcher->mCombat.mAlertCounter > 0;
    const bool hostile = unit.GetOwner() != owner && ZVGetStance(owner, unit.GetOwner()) != 0;
    if (!hostile && !indiscriminate) return false;
    if (unit.mHitPoints <= 0 || ZVIsProjectileKind(c->mKind)) return false;
    if (projectile.mId == 1594 || projectile.mClassFlags.Test(7) || c->mId == 315) return false;
    switch (c->mKind) {
    case 2: case 19: case 24: case 29: case 30:
        return launcherScatters || projectile.mId == 797 || projectile.mId == 1377 || projectile.mKind == 11;
    default: return true;
    }
}
