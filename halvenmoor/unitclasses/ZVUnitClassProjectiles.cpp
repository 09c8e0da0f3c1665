// Projectiles: scatter of an aim point, which units a flying projectile
// may run into, and what a dead or hit unit leaves behind (its remains and
// its death explosion).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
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

namespace {

// Class flag 36: the explosion starts from the unit's transformation.
constexpr uint32_t kExplodesFromTransformationFlag = 36;
// The class whose explosion needs a finished unit that carries status 25.
constexpr int32_t kArmedOnlyWhenBuiltClassId = 1875;
constexpr int32_t kStateAdvance = 10003;

ZVComplexUnit* MakeUnit(ZVUnitClass& c, const GETransformation& where, RTSPlayer* owner, ZVComplexUnit* hint)
{
    if (const auto hook = ZVGetEconomyServices().mCreateUnit) return hook(c, where, owner, hint);
    GE3DPoint at;
    where.GetPosition(at);
    return ZVUUPlaceNewUnit(c, at, where.GetYaw(), owner);
}

} // namespace

ZVComplexUnit* ZVUnitClass::SpawnRemains(ZVComplexUnit& unit, ZVUnitClass* remains)
{
    if (remains == nullptr || unit.mHolder.Get() != nullptr) return nullptr;
    RTSPlayer* owner = unit.GetOwner();
    ZVUnitClass* own = unit.GetClass();
    if (owner == nullptr || own == nullptr || unit.GetTileX() == krtsNoTile) return nullptr;
    GE3DPoint at = unit.mLocation.GetPosition();
    // Flying remains leave the body as a launched unit of their own.
    if ((remains->mMovementDomain & kzvDomainAir) != 0) return own->FireProjectileFromBody(at, unit, nullptr, remains, 0);
    if (ZVMap* map = ZVGetUnitServices().mMap) {
        GE3DPoint ground(at.GetX(), at.GetY(), 0.0f);
        map->SnapPointToTerrain(ground);
        at.SetZ(ground.GetZ());
    }
    GETransformation where;
    where.MakeIdentity();
    where.SetOrientationYPR(unit.mLocation.GetYaw(), 0.0f, 0.0f);
    where.SetPosition(at);
    return MakeUnit(*remains, where, owner, &unit);
}

int32_t ZVUnitClass::SpawnUnitsAt(ZVComplexUnit& unit, ZVUnitClass& spawn, int32_t count)
{
    int32_t made = 0;
    for (int32_t i = 0; i < count; ++i)
        if (SpawnRemains(unit, &spawn) != nullptr) ++made;
    return made;
}

ZVComplexUnit* ZVUnitClass::SpawnDeathExplosion(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->mAlternativeClass == nullptr) return nullptr;
    if (c->mId == kArmedOnlyWhenBuiltClassId && (unit.mConstructionComplete == 0 || !unit.mFlags.Test(25)))
        return nullptr;
    ZVUnitClass& explosion = *c->mAlternativeClass;
    const ZVComplexUnit* place = unit.mHolder.Get() != nullptr ? unit.mHolder.Get() : &unit;
    // Nowhere to go off: a unit (or container) that is not on the map.
    if (place->GetTileX() == krtsNoTile || place->GetTileY() == krtsNoTile) return nullptr;
    GE3DPoint at = place->mLocation.GetPosition();
    if (at.GetZ() <= 0.0f) at.SetZ(0.3f);
    if (!c->mClassFlags.Test(kExplodesFromTransformationFlag))
        at = GE3DPoint(float(place->GetTileX()), float(place->GetTileY()), 0.0f);
    GETransformation where = place->mLocation;
    where.SetPosition(at);
    ZVComplexUnit* boom = MakeUnit(explosion, where, unit.GetOwner(), &unit);
    if (boom == nullptr) return nullptr;
    // The explosion is its own launcher: it keeps no counted reference to
    // itself (nothing would ever let it go).
    boom->SetVelocity(0.0f);
    boom->mProjectileStart = at;
    boom->mFlightTime = 0;
    boom->AssignGoal(new ZVUGAttackGround(at, false), false, 0);
    GoToState(*boom, kStateAdvance);
    return boom;
}
