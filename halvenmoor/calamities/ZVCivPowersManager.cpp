#include "halvenmoor/calamities/ZVCivPowersManager.h"

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVDatabaseTable.h"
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
