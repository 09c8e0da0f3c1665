/*
 * Holds two kinds of calamity that act on players. ZVCCPlayerEffect has a contagion group in which
 * one unit stands for its player; Start fills it, and ReplaceUnit keeps the player represented
 * when that unit changes owner. ZVCCEspionage needs no group: Start adds a vision mode to the
 * casting player and Finish removes it. Both find the casting player through PlayerOf, which gives
 * null for a number out of range.
 */
#include "halvenmoor/calamities/ZVCCPlayerEffect.h"

#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The first full unit of the player's list, other than the one left out.
ZVComplexUnit* FirstUnitOf(const RTSPlayer* player, const ZVComplexUnit* except)
{
    if (player == nullptr) return nullptr;
    for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        if (full != nullptr && full != except && !full->GetIsQueuedForRemoval()) return full;
    }
    return nullptr;
}

ZVContagionHelper* GroupOf(const ZVCalamity& calamity)
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    return contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
}

ZVPlayer* PlayerOf(const ZVCalamity& calamity)
{
    if (calamity.mPlayerNumber < 0 || uint32_t(calamity.mPlayerNumber) >= gWorld.GetPlayerCount()) return nullptr;
    return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)));
}

} // namespace

void ZVCCPlayerEffect::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVGlobalCalamityClass::LoadFromRecord(record);
    DropSoundRowsZero();
    mContagionFunctor.Reset(std::make_unique<ZVPlayerEffectFunctor>());
}

bool ZVCCPlayerEffect::Start(ZVCalamity& calamity)
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    if (contagion == nullptr || mContagionFunctor.Get() == nullptr) return false;
    // The group starts with null for its first member; the loop below adds the units that stand
    // for their players.
    const uint32_t id = contagion->CreateContagionHelper(mContagionFunctor.Get(), &calamity, nullptr);
    ZVContagionHelper* helper = contagion->GetContagionHelper(id);
    if (helper == nullptr) return false;
    calamity.mIntegerPlaceHolder1 = int32_t(id);
    const ZVPlayer* caster = PlayerOf(calamity);
    // Without a casting player no relation can be judged, so no units are added, yet the calamity
    // still starts.
    if (caster != nullptr) {
        for (uint32_t number = 0; number < gWorld.GetPlayerCount(); ++number) {
            const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(number));
            ZVComplexUnit* first = FirstUnitOf(player, nullptr);
            // A non-null first also proves that player is not null, as FirstUnitOf returns null
            // for a null player.
            if (first != nullptr && caster->MatchesRelation(player, mTargetRelation)) helper->AddUnit(first, true);
        }
    }
    ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr);
    return true;
}

void ZVCCPlayerEffect::ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    calamity.ReplaceUnit(oldUnit, newUnit);
    ZVContagionHelper* helper = GroupOf(calamity);
    if (helper == nullptr || oldUnit == nullptr || newUnit == nullptr || !helper->ContainsUnit(oldUnit) ||
        newUnit->GetOwner() == oldUnit->GetOwner())
        return;
    // The player stays in the group through another unit; its count is
    // neither lowered nor raised.
    helper->RemoveUnit(oldUnit, false);
    // oldUnit is passed as the exception because its player's list may still hold it.
    if (ZVComplexUnit* other = FirstUnitOf(oldUnit->GetOwner(), oldUnit)) {
        helper->AddUnit(other, false);
    } else if (mContagionFunctor.Get() != nullptr) {
        // A player left without units leaves the effect.
        mContagionFunctor->RemoveFromUnit(*oldUnit, calamity);
    }
}

bool ZVCCEspionage::Start(ZVCalamity& calamity)
{
    // Heard whether or not the player is there to see.
    if (SoundObject(0) != 0) ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr);
    ZVPlayer* player = PlayerOf(calamity);
    if (player == nullptr) return false;
    player->AddVisionMode(mVisionMode);
    return true;
}

void ZVCCEspionage::Finish(ZVCalamity& calamity)
{
    // Takes back the mode Start added; when the player cannot be found there is nothing to take it
    // from.
    if (ZVPlayer* player = PlayerOf(calamity)) player->RemoveVisionMode(mVisionMode);
}
