/*
 * Holds the caster in barrage mode for the calamity's time, then queues the follow-up sweep. Start
 * sets the caster's flag and mBoolPlaceHolder1, the mark that a sweep is still due. Update lets
 * the clock decide first, and clears the mark when the caster is lost, dead or out of barrage
 * mode. Finish reads the mark to choose between queueing the sweep and only tidying up.
 */
#include "halvenmoor/calamities/ZVCCArtilleryBarage.h"

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVCCArtilleryBarage::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mBarrageFactor = record.ParameterFloat(0);
}

bool ZVCCArtilleryBarage::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster == nullptr) return false;
    if (mEffectRow >= 0) calamity.StartEffects(mEffectRow);
    caster->mFlags.Set(kBarrageFlag);
    calamity.mFloatPlaceHolder1 = mBarrageFactor;
    calamity.mBoolPlaceHolder1 = 1;
    return true;
}

void ZVCCArtilleryBarage::Restore(ZVCalamity& calamity)
{
    if (ZVComplexUnit* caster = calamity.GetCasterUnit()) caster->mFlags.Set(kBarrageFlag);
    TargetUnitChanged(calamity);
}

int32_t ZVCCArtilleryBarage::Update(ZVCalamity& calamity, float dt)
{
    // When the time runs out the result is returned here with the mark still set, which is the
    // path that leads to the sweep.
    const int32_t result = AdvanceTime(calamity, dt, -1);
    if (result != 0) return result;
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster != nullptr && caster->mHitPoints > 0 && caster->mFlags.Test(kBarrageFlag)) return 0;
    calamity.mBoolPlaceHolder1 = 0;
    return kzvCalamityFinished;
}

void ZVCCArtilleryBarage::Finish(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    if (caster != nullptr) caster->mFlags.Clear(kBarrageFlag);
    // Done ahead of the return below, so the effect is also removed when the caster is lost or no
    // sweep is due.
    calamity.RemoveEffect(true);
    if (calamity.mBoolPlaceHolder1 == 0 || caster == nullptr) return;
    // Cleared before queueing, so a second Finish on this calamity would not queue a second sweep.
    calamity.mBoolPlaceHolder1 = 0;
    // The sweep starts at the manager's next update: this runs while the
    // manager walks its running calamities.
    ZVLocationCalamityClass* sweep = nullptr;
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    if (!manager.FindCalamityClass(kFollowUpId, sweep) || sweep->GetTargetType() != kzvCalamityTargetLocation) return;
    const auto* owner = dynamic_cast<const ZVPlayer*>(caster->GetOwner());
    if (ZVCalamity* next =
            sweep->CreateCalamity(calamity.mTargetLocation, caster, owner != nullptr ? int32_t(owner->GetPlayerNumber()) : 0))
        manager.QueueCalamity(next);
}

float ZVCCArtilleryBarage::GetAreaRadius() const
{
    // The area is the sweep's own, looked up at each call; 1 stands in when that class is not
    // found.
    const ZVCalamityClass* sweep = ZVCalamityManager::GetSingleton().GetCalamityClass(kFollowUpId);
    return sweep != nullptr ? sweep->GetAreaRadius() : 1.0f;
}

bool ZVCCArtilleryBarage::IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit*, int32_t x, int32_t y) const
{
    const RTSMap* map = gWorld.GetMap();
    // Negative coordinates must be refused before the unsigned casts, which would turn -1 into a
    // huge value.
    if (map == nullptr || caster == nullptr || x < 0 || y < 0 || uint32_t(x) >= map->GetWidth() ||
        uint32_t(y) >= map->GetWidth())
        return false;
    const RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    const auto* owner = dynamic_cast<const ZVPlayer*>(caster->GetOwner());
    // The place must be visible to the caster's owner right now: a count of 0 refuses it, and so
    // does an owner that is not a ZVPlayer.
    return tile != nullptr && owner != nullptr && tile->GetVisibilityCount(RTSPlayerSlot(owner)) >= 1;
}
