// The player's upkeep around its units: deselection, notices, replaced units.

#include <algorithm>

#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

// Keeps a player's lists in step with its units: it drops units from the selection, queues
// notices, walks the complex units and puts replacements where the old units stood. Deselecting
// takes a unit out of the group selection, or clears the single selected object when given null,
// that very object or a unit that is not a ZVComplexUnit. The replacement pass works pair by pair
// over the selection, the saved groups, mUnitsB and the power units, and takes a reference for
// what it puts in the last two.
void ZVPlayer::DeselectUnit(RTSUnit* unit)
{
    auto* full = dynamic_cast<ZVComplexUnit*>(unit);
    if (unit != nullptr && unit != mSelectedObject && full != nullptr) {
        if (mSelection != nullptr) mSelection->RemoveUnit(full);
        return;
    }
    SetSelectedObject(nullptr, false);
}

void ZVPlayer::DeselectUnitByID(uint32_t id)
{
    if (RTSUnit* unit = gWorld.GetUnit(id)) DeselectUnit(unit);
}

void ZVPlayer::QueueUnitNotice(ZVComplexUnit* unit)
{
    if (unit != nullptr) AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kNotify, unit, 0));
}

ZVComplexUnit* ZVPlayer::NextComplexUnit(RTSUnit* after) const
{
    // Null starts at the player's first unit. Passing the result back in as "after" steps through
    // the complex units until null ends the walk.
    for (RTSUnit* unit = after != nullptr ? after->GetNextInPlayer() : GetFirstUnit(); unit != nullptr;
         unit = unit->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) return full;
    return nullptr;
}

void ZVPlayer::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& replaced)
{
    for (const auto& [old, made] : replaced) {
        if (old == nullptr || made == nullptr) continue;
        // A replacement with another owner does not inherit the old unit's place in the selection
        // or the saved groups; the old unit is only taken out.
        const bool sameOwner = old->GetOwner() == made->GetOwner();
        if (mSelection != nullptr && mSelection->ContainsUnit(old)) {
            mSelection->RemoveUnit(old);
            if (sameOwner) mSelection->AddUnit(made);
        }
        for (ZVSavedGroup* group : mSavedGroups) {
            if (group == nullptr || !group->ContainsUnit(old)) continue;
            group->RemoveUnit(old);
            if (sameOwner) group->AddUnit(made);
        }
        const ZVUnitClass* madeClass = made->GetClass();
        const bool own = made->GetOwner() == this;
        if (own && madeClass != nullptr && madeClass->mClassFlags.Test(26) && made->mConstructionComplete == 0 &&
            std::find(mUnitsB.begin(), mUnitsB.end(), made) == mUnitsB.end()) {
            // The list holds a reference of its own, and the search above keeps a unit from being
            // listed, and referenced, twice.
            made->Reference();
            mUnitsB.push_back(made);
        }
        // The replacement keeps the primary unit's place.
        auto power = std::find(mPowerUnits.begin(), mPowerUnits.end(), old);
        if (power != mPowerUnits.end()) {
            made->Reference();
            *power = made;
            old->ReleaseReference();
        }
        if (own && old->mFlags.Test(15) && made->mFlags.Test(15)) ++mFlagshipCount;
    }
}
