/*
 * Keeps a hot-key group's members and asks the main game form to redraw when the first member
 * changes. Additions and removals go through ZVGroup, with the redraw check placed around them.
 */
#include "halvenmoor/orders/ZVSavedGroup.h"

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

void RefreshForm()
{
    if (ZVGetGroupInterfaceHooks().mPostInvalidateMainGame != nullptr)
        ZVGetGroupInterfaceHooks().mPostInvalidateMainGame();
}

} // namespace

ZVSavedGroup::~ZVSavedGroup() { ZVGroup::RemoveAllUnits(); }

void ZVSavedGroup::AddUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit->mHitPoints <= 0) return;
    ZVGroup::AddUnit(unit);
    if (GetFirstUnit() == unit) RefreshForm();
}

bool ZVSavedGroup::RemoveUnit(ZVComplexUnit* unit)
{
    // The check has to precede the removal, after which another unit would be first.
    if (unit != nullptr && GetFirstUnit() == unit) RefreshForm();
    return ZVGroup::RemoveUnit(unit);
}

void ZVSavedGroup::RemoveInvalidUnits()
{
    bool firstRemoved = false;
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* unit = GetUnit(i);
        if (unit->GetIsValid() && unit->mHitPoints > 0 && unit->GetOwner() == GetOwner()) {
            ++i;
            continue;
        }
        if (i == 0) firstRemoved = true;
        RemoveUnit(unit);
    }
    if (firstRemoved) RefreshForm();
}

void ZVSavedGroup::CreateFromSelection(ZVSelectedGroup& selection)
{
    // Sorting first means the hot-key group stores the formation order, not the rotation the
    // player had cycled to.
    selection.ResortIfCycled();
    ZVGroup::CopyFrom(selection);
    RefreshForm();
    selection.SetSourceSavedGroup(this);
}
