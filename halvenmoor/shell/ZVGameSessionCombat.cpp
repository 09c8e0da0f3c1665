#include "halvenmoor/shell/ZVGameSessionCombat.h"

#include <mutex>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/shell/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Graphic-effect rows beyond this are not data of this game.
constexpr int32_t kMostGraphicEffects = 65536;

struct DescriptorSlot {
    RTSUnitDescriptor* mDescriptor = nullptr;
    bool mTried = false;
};

std::mutex gDescriptorsLock;
std::vector<DescriptorSlot> gDescriptors; // by graphic-effect row
RTSUnitManager* gDescriptorCache = nullptr; // the cache the references came from

void ReleaseLocked()
{
    // References taken from a cache that has gone since are not given back
    // to whatever cache stands there now.
    const bool sameCache = gDescriptorCache != nullptr && RTSUnitManager::GetCurrent() == gDescriptorCache;
    for (DescriptorSlot& slot : gDescriptors)
        if (slot.mDescriptor != nullptr && sameCache) slot.mDescriptor->Release();
    gDescriptors.clear();
    gDescriptorCache = nullptr;
}

RTSUnitDescriptor* LookUp(RTSUnitManager& cache, int32_t effect)
{
    ZVGraphicEffectEntry entry;
    if (!ZVGraphicEffect::GetGraphicEffect(size_t(effect), entry) || entry.mGraphicObject < 0) return nullptr;
    ZVGraphicObjectEntry object;
    if (!ZVGraphicObject::GetGraphicObject(size_t(entry.mGraphicObject), object) || object.mName.empty())
        return nullptr;
    return cache.GetUnitDescriptor(object.mName.c_str(), false, true);
}

} // namespace

const RTSUnitDescriptor* ZVGetSimulationDescriptor(const ZVComplexUnit& unit)
{
    int32_t effect = -1;
    if (const ZVUnitClassUpgrade* stats = unit.GetStats())
        effect = stats->mGraphicEffect;
    else if (const ZVUnitClass* c = unit.GetClass())
        effect = c->mGraphicEffect;
    if (effect < 0 || effect >= kMostGraphicEffects) return nullptr;
    std::lock_guard<std::mutex> lock(gDescriptorsLock);
    RTSUnitManager* cache = RTSUnitManager::GetCurrent();
    if (cache == nullptr) return nullptr;
    if (cache != gDescriptorCache) {
        ReleaseLocked();
        gDescriptorCache = cache;
    }
    if (gDescriptors.size() <= size_t(effect)) gDescriptors.resize(size_t(effect) + 1);
    DescriptorSlot& slot = gDescriptors[size_t(effect)];
    if (!slot.mTried) {
        slot.mTried = true;
        slot.mDescriptor = LookUp(*cache, effect);
    }
    return slot.mDescriptor;
}

void ZVReleaseSimulationDescriptors()
{
    std::lock_guard<std::mutex> lock(gDescriptorsLock);
    ReleaseLocked();
}

namespace {

// A shot of the weapon: a projectile from the launch node's turret, or from
// the body.
void FireShot(ZVComplexUnit& unit, ZVUnitClass& projectile, ZVComplexUnit* target, const GE3DPoint& point,
              int32_t calamityId, bool fromNode)
{
    ZVUnitClass* firer = unit.GetClass();
    if (firer == nullptr) return;
    if (fromNode)
        firer->FireProjectile(unit, target, point, calamityId, &projectile);
    else
        firer->FireProjectileFromBody(point, unit, target, &projectile, calamityId);
}

// A direct shot's line of fire: true when walls or high ground stop it
// short of the target; the wall it meets takes the shot (none when the
// ground stops it).
bool TraceLineOfFire(ZVComplexUnit& unit, ZVComplexUnit* target, ZVComplexUnit*& hit)
{
    hit = nullptr;
    if (target == nullptr) return false;
    ZVUnit* wall = nullptr;
    int32_t x = 0, y = 0;
    if (!ZVUUFindLineOfFireBlock(unit, *target, wall, x, y)) return false;
    hit = wall != nullptr ? wall->GetComplexUnit() : nullptr;
    return true;
}

} // namespace

void ZVInstallCombatHooks()
{
    ZVWeaponServices& w = ZVGetWeaponServices();
    w.mGetDescriptor = &ZVGetSimulationDescriptor;
    w.mFireProjectile = &FireShot;
    w.mGetWeaponNode = &ZVUnitClass::GetClassWeaponNode;
    w.mSetIdleAnimation = &ZVUUSetDelayedIdleAnimation;
    w.mTraceLineOfFire = &TraceLineOfFire;
}

void ZVRemoveCombatHooks()
{
    ZVGetWeaponServices().mGetDescriptor = nullptr;
    ZVGetWeaponServices().mFireProjectile = nullptr;
    ZVGetWeaponServices().mGetWeaponNode = nullptr;
    ZVGetWeaponServices().mSetIdleAnimation = nullptr;
    ZVGetWeaponServices().mTraceLineOfFire = nullptr;
    ZVReleaseSimulationDescriptors();
}
