#include "halvenmoor/calamities/ZVCivPowersManager.h"

#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVWorld.h"

bool ZVCivPowersManager::GetPower(int32_t powerId, ZVCivPowerRecord& out)
{
    out = ZVCivPowerRecord();
    if (powerId < kFirstPower) return false;
    ZVDatabaseTable* table = ZVGetTable(34);
    const ZVTableEntry entry = table != nullptr ? table->Get(size_t(powerId - kFirstPower)) : nullptr;
    if (!entry || entry->GetInt(4) <= 0 || entry->GetInt(4) != powerId) return false;
    out.mUnused = entry->GetUInt(0);
    out.mPowerID = entry->GetInt(4);
    out.mNameStringID = entry->GetInt(8);
    out.mUnitSetID = entry->GetInt(12);
    out.mSecondUnitSetID = entry->GetInt(16);
    out.mTechnologyID = entry->GetInt(20);
    out.mValue1 = entry->GetInt(24);
    out.mValue2 = entry->GetInt(28);
    out.mValue3 = entry->GetInt(32);
    out.mFactor1 = entry->GetFloat(36);
    out.mFactor2 = entry->GetFloat(40);
    out.mFactor3 = entry->GetFloat(44);
    return true;
}

void ZVCivPowersManager::ApplyGrantSight(ZVPlayer& player, int32_t powerId)
{
    if (powerId != kResourceFinderPower || gWorld.mSaveLoadInProgress.load() != 0) return;
    ZVCivPowerRecord power;
    if (!GetPower(powerId, power)) return;
    player.RevealResourcesAroundUnitSet(power.mFactor1, kResourceFinderSet);
}

bool ZVCivPowersManager::ApplyPower(ZVPlayer& player, int32_t powerId)
{
    if (powerId < kFirstPower || powerId > kLastPower) return false;
    player.mAbilityFlags.Set(uint32_t(powerId - kFirstPower));
    ApplyGrantSight(player, powerId);
    return true;
}

void ZVCivPowersManager::WithdrawPower(ZVPlayer& player, int32_t powerId)
{
    if (powerId < kFirstPower || powerId > kLastPower) return;
    player.mAbilityFlags.Clear(uint32_t(powerId - kFirstPower));
}

namespace {

ZVPlayer* PlayerByNumber(uint32_t number)
{
    if (number > krtsMaxPlayerIndex) return nullptr;
    return dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
}

ZVPlayer* PlayerByIndex(uint32_t index)
{
    return index < krtsPlayerTableSize ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index)) : nullptr;
}

bool ApplyByIndex(uint16_t id, uint32_t index)
{
    ZVPlayer* player = PlayerByIndex(index);
    return player != nullptr && ZVCivPowersManager::ApplyPower(*player, id);
}

} // namespace

void ZVCivPowersManager::InstallPowerServices()
{
    gPlayerServices.mGrantPower = [](uint32_t number, int32_t power) {
        if (ZVPlayer* player = PlayerByNumber(number)) ApplyPower(*player, power);
    };
    gPlayerServices.mWithdrawPower = [](uint32_t number, int32_t power) {
        if (ZVPlayer* player = PlayerByNumber(number)) WithdrawPower(*player, power);
    };
    ZVCivilizationServices& civilisations = ZVGetCivilizationServices();
    civilisations.applyPower = &ApplyByIndex;
    if (civilisations.getPlayer == nullptr) civilisations.getPlayer = &PlayerByIndex;
}

void ZVCivPowersManager::RemovePowerServices()
{
    gPlayerServices.mGrantPower = nullptr;
    gPlayerServices.mWithdrawPower = nullptr;
    ZVCivilizationServices& civilisations = ZVGetCivilizationServices();
    civilisations.applyPower = nullptr;
    if (civilisations.getPlayer == &PlayerByIndex) civilisations.getPlayer = nullptr;
}
