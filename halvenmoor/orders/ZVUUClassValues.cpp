/*
 * Changes values kept per unit class: one part moves an improvement from a unit's upgrade record
 * to another player, the other raises a class's maximum hit points and scales its living units to
 * match. The two are independent of each other.
 */
#include "halvenmoor/orders/ZVUUClassValues.h"

#include <cmath>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

ZVUUStealHooks& ZVGetStealHooks()
{
    static ZVUUStealHooks hooks;
    return hooks;
}

bool ZVUUStealImprovement(uint32_t unitId, int32_t index, ZVPlayer& thief, bool announce)
{
    bool charged = false;
    for (const ZVPOneTimeUseTech& item : thief.mCountedItems) charged = charged || item.mTechID == kzvuuStealChargeItem;
    if (!charged) return false;
    auto* victim = dynamic_cast<ZVUnit*>(gWorld.GetUnit(unitId));
    ZVUnitClassUpgrade* values = victim != nullptr ? victim->GetStats() : nullptr;
    if (values == nullptr || index < 0 || size_t(index) >= values->mUpgradeSlots.size()) return false;
    int32_t& entry = values->mUpgradeSlots[size_t(index)];
    // The mark left by an earlier theft makes a second one from the same slot fail without
    // spending a charge.
    if (entry == kzvuuStolenImprovementMark) return false;
    // The entry refers directly into the victim's record, so it must be handed over before the
    // mark overwrites it.
    thief.AddCountedItem(entry);
    entry = kzvuuStolenImprovementMark;
    ZVUUStealHooks& hooks = ZVGetStealHooks();
    if (hooks.mRefreshMainGame) hooks.mRefreshMainGame();
    thief.DecrementCountedItem(kzvuuStealChargeItem);
    if (announce && hooks.mAnnounce) hooks.mAnnounce(thief, dynamic_cast<const ZVPlayer*>(victim->GetOwner()));
    return true;
}

void ZVUUUpgradeHitPoints(ZVUnitClassUpgrade& record, int32_t classId, float factor, ZVPlayer& player,
                          bool rescaleUnits)
{
    const int32_t current = record.mMaxHitPoints;
    const int32_t base = record.GetClass().mMaxHitPoints;
    if (base <= 0 || current == 0) return;
    // The increase is a share of the base but the scale is relative to the current maximum: base
    // 100, current 125 and factor 0.25 give 150 and a scale of 1.2, taking a unit from 60 to 72.
    const float scale = (float(base) * factor + float(current)) / float(current);
    const int32_t raised = int32_t(std::floor(float(current) + float(base) * factor + 0.5f));
    record.mMaxHitPoints = raised < 2 ? 1 : raised;
    // The record is already raised here; while a game is being saved or loaded, the units keep
    // their hit points.
    if (!rescaleUnits || gWorld.mSaveLoadInProgress.load() != 0) return;
    const ZVHitPointUpgrader upgrader(classId, scale);
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* simple = dynamic_cast<ZVUnit*>(unit)) upgrader.Apply(*simple);
}

void ZVHitPointUpgrader::Apply(ZVUnit& unit) const
{
    const ZVUnitClass* unitClass = unit.GetClass();
    // Dead units are left out, since the minimum of 1 below would bring them back.
    if (unitClass == nullptr || unitClass->mId != mClassId || unit.mHitPoints < 1) return;
    if (unitClass->mClassFlags.Test(53) && unit.mHitPoints < 2) return;
    const int32_t scaled = int32_t(std::floor(float(unit.mHitPoints) * mFactor + 0.5f));
    unit.SetHitPoints(scaled < 2 ? 1 : scaled, true);
}
