#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVUserInterface* gUserInterface;

namespace {

// Graphic-effect rows beyond this are not data of this game.
constexpr int32_t kMostGraphicEffects = 65536;

// Each graphic-effect row's descriptor once looked up, read without the
// lock (every unit asks for its own on every step): bit 0 marks a row
// looked up, the rest is its descriptor (none for a row without one).
// Rows are written only under the lock.
std::mutex gDescriptorsLock;
std::array<std::atomic<uintptr_t>, kMostGraphicEffects> gDescriptors{};
std::vector<int32_t> gLookedUpRows;                    // under the lock
std::atomic<RTSUnitManager*> gDescriptorCache{nullptr}; // the cache the references came from

RTSUnitDescriptor* DescriptorOf(uintptr_t slot) { return reinterpret_cast<RTSUnitDescriptor*>(slot & ~uintptr_t(1)); }

void ReleaseLocked()
{
    // References taken from a cache that has gone since are not given back
    // to whatever cache stands there now.
    RTSUnitManager* cache = gDescriptorCache.load(std::memory_order_relaxed);
    const bool sameCache = cache != nullptr && RTSUnitManager::GetCurrent() == cache;
    gDescriptorCache.store(nullptr, std::memory_order_release);
    std::sort(gLookedUpRows.begin(), gLookedUpRows.end());
    for (int32_t row : gLookedUpRows) {
        RTSUnitDescriptor* descriptor = DescriptorOf(gDescriptors[size_t(row)].exchange(0, std::memory_order_acq_rel));
        if (descriptor != nullptr && sameCache) descriptor->Release();
    }
    gLookedUpRows.clear();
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

namespace {

const RTSUnitDescriptor* SimulationDescriptorOf(int32_t effect)
{
    if (effect < 0 || effect >= kMostGraphicEffects) return nullptr;
    std::atomic<uintptr_t>& slot = gDescriptors[size_t(effect)];
    if (RTSUnitManager* cache = RTSUnitManager::GetCurrent();
        cache != nullptr && cache == gDescriptorCache.load(std::memory_order_acquire)) {
        const uintptr_t known = slot.load(std::memory_order_acquire);
        if ((known & 1u) != 0) return DescriptorOf(known);
    }
    std::lock_guard<std::mutex> lock(gDescriptorsLock);
    RTSUnitManager* cache = RTSUnitManager::GetCurrent();
    if (cache == nullptr) return nullptr;
    if (cache != gDescriptorCache.load(std::memory_order_relaxed)) {
        ReleaseLocked();
        gDescriptorCache.store(cache, std::memory_order_release);
    }
    uintptr_t known = slot.load(std::memory_order_relaxed);
    if ((known & 1u) == 0) {
        RTSUnitDescriptor* descriptor = LookUp(*cache, effect);
        // The turrets the unit aims come from its model file, read here on
        // every machine alike.
        if (descriptor != nullptr) descriptor->ReadTurretLayout(cache->GetPath());
        known = reinterpret_cast<uintptr_t>(descriptor) | 1u;
        gLookedUpRows.push_back(effect);
        slot.store(known, std::memory_order_release);
    }
    return DescriptorOf(known);
}

} // namespace

const RTSUnitDescriptor* ZVGetSimulationDescriptor(const ZVComplexUnit& unit)
{
    int32_t effect = -1;
    if (const ZVUnitClassUpgrade* stats = unit.GetStats())
        effect = stats->mGraphicEffect;
    else if (const ZVUnitClass* c = unit.GetClass())
        effect = c->mGraphicEffect;
    return SimulationDescriptorOf(effect);
}

const RTSUnitDescriptor* ZVGetSimulationClassDescriptor(const ZVUnitClass& unitClass)
{
    return SimulationDescriptorOf(unitClass.mGraphicEffect);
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

// ---- what damage, death and conversion tell the players ----

ZVPlayer* GamePlayer(RTSPlayer* player) { return dynamic_cast<ZVPlayer*>(player); }

// The owner counts the damage by the attacker's player (damage from a
// player it is not allied with puts it at war).
void UnitDamaged(RTSPlayer* owner, uint32_t attackerPlayer, int32_t damage, ZVUnit& unit)
{
    if (ZVPlayer* player = GamePlayer(owner)) {
        player->AddDamageFromPlayer(attackerPlayer, damage, 0);
        player->OnUnitAttacked(attackerPlayer, damage, unit);
    }
}

// The owner's notice of a unit attacked by a player it is not allied with:
// a located event at the unit's tile that gives sight of the attacker's
// (for a shot, of the unit that fired it while that unit is in the game:
// the shot itself lands on the struck unit). Every machine keeps it alike
// (the list is the owner's, saved and checksummed); only the local player's
// list plays its sound and marker.
void UnderAttack(RTSPlayer* owner, ZVUnit* attacker, ZVUnit& unit)
{
    ZVPlayer* player = GamePlayer(owner);
    if (player == nullptr || attacker == nullptr || unit.GetTileX() == krtsOffMap) return;
    RTSPlayer* enemy = attacker->GetOwner();
    if (enemy == nullptr || enemy == owner || ZVGetStance(owner, enemy) == 0) return;
    const ZVUnit* seen = attacker;
    if (const auto* full = dynamic_cast<const ZVComplexUnit*>(attacker))
        if (const ZVComplexUnit* launcher = ZVMaker(*full);
            launcher != nullptr && launcher->GetTileX() != krtsOffMap && launcher->GetTileX() != krtsNoTile)
            seen = launcher;
    player->mEvents.AddLocatedEvent(ZVTilePosition{unit.GetTileX(), unit.GetTileY()},
                                    ZVTilePosition{seen->GetTileX(), seen->GetTileY()}, 1, UWideString(), false, 0);
}

// The owner's departure bookkeeping of a unit that died or is gone (once
// per arrival: a second report changes nothing).
void UnitDied(RTSPlayer* owner, ZVUnit& unit, bool removed, bool replaced, ZVUnit* attacker)
{
    if (ZVPlayer* player = GamePlayer(owner))
        player->OnUnitDeparted(unit, removed ? 1 : 0, replaced ? 1 : 0,
                               attacker != nullptr ? attacker->GetID() : krtsNoUnitID);
}

void WatchUnit(RTSPlayer* owner, ZVUnit& unit)
{
    if (ZVPlayer* player = GamePlayer(owner)) player->AddWatchedUnit(&unit);
}

void DeselectUnit(RTSPlayer* owner, ZVComplexUnit& unit)
{
    if (ZVPlayer* player = GamePlayer(owner)) player->DeselectUnit(&unit);
}

// A unit that leaves the map (aboard a holder, into a garrison) leaves its
// owner's selection and every player's selected object; asked to, the
// world stops updating it as an active unit.
void UnitLeftMap(ZVComplexUnit& unit, bool queueRemoval)
{
    if (ZVPlayer* owner = GamePlayer(unit.GetOwner())) {
        owner->DeselectUnit(&unit);
        // Also when it was the selected object (which the deselection only
        // clears).
        if (owner->HasOrders()) owner->GetOrders().GetSelection().RemoveUnit(&unit);
    }
    for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        if (player != nullptr && player->GetSelectedObject() == &unit) player->SetSelectedObject(nullptr, false);
    }
    if (queueRemoval) gWorld.QueueActiveUnitRemoval(&unit, false);
    // A camera that followed the unit lets go of it at once and goes back to
    // its default view, unless a cinematic holds the camera.
    ZVCameraControl& camera = gWorld.mCameraControl;
    if (camera.GetTrackedUnit() == &unit && gWorld.mCinematicMode.load() == 0) {
        camera.ReleaseTrackedUnit();
        camera.ReleaseLookUnit();
        camera.ResetView();
    }
}

// Owners are hostile unless both are one player or the first is allied to
// the second (its stance toward it 0), as the targeting reads the stances.
bool OwnerHostile(const RTSPlayer* of, const RTSPlayer* towards)
{
    if (of == towards) return false;
    const auto* player = dynamic_cast<const ZVPlayer*>(of);
    if (player == nullptr || towards == nullptr) return true;
    return player->GetStance(towards->GetPlayerNumber()) != 0;
}

void MarkCombatEngaged(RTSPlayer* owner, const ZVUnit& target)
{
    if (ZVPlayer* player = GamePlayer(owner)) player->MarkContacted(target);
}

// A move order that is not an attack-move (its forced flag) leaves enemies
// alone on its way.
bool IsPassiveMove(const ZVUnitGoal& goal)
{
    const auto* move = dynamic_cast<const ZVUGLocation*>(&goal);
    return move == nullptr || move->mIsForcedMove != 0;
}

// A unit goes over to the converter's player (statistics counted, the
// change's effect shown, no translation by define entry 34).
void ConvertUnit(ZVUnit& unit, ZVComplexUnit& converter)
{
    ZVComplexUnit* full = unit.GetComplexUnit();
    RTSPlayer* owner = converter.GetOwner();
    if (full == nullptr || owner == nullptr) return;
    ZVUUConvertUnit(full, owner->GetPlayerNumber(), true, 1, 0);
}

// A converter pays its capped maximum mana.
int32_t ConversionCost(const ZVComplexUnit& converter) { return ZVUnitClass::GetCappedUpgradeValue(converter); }

// The owner's running instant-conversion effects and its civilisation's
// bonus to shots from high ground.
int32_t InstantConversions(const RTSPlayer* owner)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(owner);
    return player != nullptr ? player->GetInstantConversionCount() : 0;
}

bool ConvertsAtOnce(const RTSPlayer* owner) { return InstantConversions(owner) > 0; }

float ElevationBonus(const ZVComplexUnit& shooter)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(shooter.GetOwner());
    return player != nullptr ? player->GetElevationBonus() : 0.0f;
}

// The interface's notices. Only the refresh of the main game screen is
// posted (to the interface thread, never waited for); the minimap's marks
// follow the units' own moves and removals.
void PostToInterface(int32_t what, ZVUnit&)
{
    constexpr int32_t kRefreshMainGame = 2;
    if (what == kRefreshMainGame && gUserInterface != nullptr) gUserInterface->PostInvalidateMainGame();
}

// The owner's watched units: a decaying unit runs through its stages; done
// when it has left them.
bool StepWatchedUnit(RTSUnit& unit, float elapsed)
{
    auto* simple = dynamic_cast<ZVUnit*>(&unit);
    return simple == nullptr || !simple->AdvanceDecay(elapsed);
}

} // namespace

void ZVInstallCombatHooks()
{
    ZVCombatServices& cs = ZVGetCombatServices();
    cs.mUnitDamaged = &UnitDamaged;
    cs.mUnderAttack = &UnderAttack;
    cs.mUnitDied = &UnitDied;
    cs.mWatchUnit = &WatchUnit;
    cs.mDeselectUnit = &DeselectUnit;
    cs.mMarkCombatEngaged = &MarkCombatEngaged;
    cs.mIsPassiveMove = &IsPassiveMove;
    cs.mConvertUnit = &ConvertUnit;
    cs.mConversionCost = &ConversionCost;
    cs.mInstantConversions = &InstantConversions;
    cs.mPostToInterface = &PostToInterface;
    gPlayerServices.mStepWatchedUnit = &StepWatchedUnit;
    ZVComplexUnit::SetOffMapHook(&UnitLeftMap);
    ZVComplexUnit::SetHostilityTest(&OwnerHostile);

    ZVWeaponServices& w = ZVGetWeaponServices();
    w.mGetDescriptor = &ZVGetSimulationDescriptor;
    w.mFireProjectile = &FireShot;
    w.mGetWeaponNode = &ZVUnitClass::GetClassWeaponNode;
    w.mSetIdleAnimation = &ZVUUSetDelayedIdleAnimation;
    w.mTraceLineOfFire = &TraceLineOfFire;
    w.mKnockBackContact = &ZVUnitClass::GetModelBoxContact;
    w.mGetElevationBonus = &ElevationBonus;
    ZVGetPriestServices().mConvertsAtOnce = &ConvertsAtOnce;
}

void ZVRemoveCombatHooks()
{
    ZVCombatServices& cs = ZVGetCombatServices();
    cs.mUnitDamaged = nullptr;
    cs.mUnderAttack = nullptr;
    cs.mUnitDied = nullptr;
    cs.mWatchUnit = nullptr;
    cs.mDeselectUnit = nullptr;
    cs.mMarkCombatEngaged = nullptr;
    cs.mIsPassiveMove = nullptr;
    cs.mConvertUnit = nullptr;
    cs.mConversionCost = nullptr;
    cs.mInstantConversions = nullptr;
    cs.mPostToInterface = nullptr;
    gPlayerServices.mStepWatchedUnit = nullptr;
    ZVComplexUnit::SetOffMapHook(nullptr);
    ZVComplexUnit::SetHostilityTest(nullptr);
    ZVGetWeaponServices().mGetDescriptor = nullptr;
    ZVGetWeaponServices().mFireProjectile = nullptr;
    ZVGetWeaponServices().mGetWeaponNode = nullptr;
    ZVGetWeaponServices().mSetIdleAnimation = nullptr;
    ZVGetWeaponServices().mTraceLineOfFire = nullptr;
    ZVGetWeaponServices().mKnockBackContact = nullptr;
    ZVGetWeaponServices().mGetElevationBonus = nullptr;
    ZVGetPriestServices().mConvertsAtOnce = nullptr;
    ZVReleaseSimulationDescriptors();
}
