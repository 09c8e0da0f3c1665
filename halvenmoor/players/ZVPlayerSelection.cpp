// The player's clicks on units and its sync value.

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"

bool ZVPlayer::SelectUnit(RTSUnit* unit, uint8_t mode)
{
    if (unit == nullptr) return false;
    auto* full = dynamic_cast<ZVComplexUnit*>(unit);
    const bool empty = mSelection->GetUnitCount() == 0;
    // Another player's unit, or one without a full part, is only ever shown
    // as the selected object: group orders command the group's members.
    if (unit->GetOwner() != this || full == nullptr) {
        if (mode != 0 && unit->GetOwner() != this && !empty) return false;
        if (unit->GetOwner() == this && mode != 0) return true;
        if (empty) SetSelectedObject(unit, true);
        return true;
    }
    SetSelectedObject(nullptr, true);
    if (!mSelection->ContainsUnit(full)) mSelection->AddUnit(full);
    return true;
}

uint32_t ZVPlayer::GetSyncValue(uint32_t flags) const
{
    uint32_t sum = 0;
    for (size_t i = 0; i < mTeamPlayers.size(); ++i) sum += mTeamPlayers[i]->GetPlayerNumber() * uint32_t(i + 1);
    for (const ZVPOneTimeUseTech& item : mCountedItems) sum += uint32_t(item.mTechID) + item.mCount;
    sum += mEvents.GetChecksum();
    if ((flags & 0x200u) != 0 && mSelection != nullptr)
        for (size_t i = 0; i < mSelection->GetUnitCount(); ++i)
            sum += mSelection->GetUnit(i)->GetID() * GetPlayerNumber();
    if ((flags & 0x40u) != 0)
        for (const auto& control : mAirTrafficControls) sum += control->ComputeChecksum();
    return sum + mDefaultBehavior;
}
