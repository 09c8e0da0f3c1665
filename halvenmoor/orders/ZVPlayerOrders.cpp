/*
 * Keeps one player's selection and the list of moving groups its orders made, each held by a
 * reference that is dropped here. Selection calls check a unit's life and ownership before it
 * joins, and send foreign units to mLookAt when that is set. Group orders copy the orderable units
 * into a temporary source group, cut ZVActiveGroups from it and adopt them. Update then prunes
 * dead members and empty groups.
 */
#include "halvenmoor/orders/ZVPlayerOrders.h"

#include <algorithm>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/units/ZVComplexUnit.h"

ZVPlayerOrders::ZVPlayerOrders(RTSPlayer* owner, ZVSelectedGroup* selection)
    : mOwner(owner), mSelection(selection != nullptr ? selection : new ZVSelectedGroup(owner))
{
    // Only a group passed in needs this extra reference; one made here already carries its own,
    // and the destructor drops exactly one in both cases.
    if (selection != nullptr) selection->Reference();
}

ZVPlayerOrders::~ZVPlayerOrders()
{
    // This empties a shared selection too, so other holders of the group see it without members.
    mSelection->RemoveAllUnits();
    mSelection->Dereference();
    ReleaseActiveGroups();
}

void ZVPlayerOrders::ReleaseActiveGroups()
{
    std::vector<ZVActiveGroup*> groups;
    // The list is swapped out first, so mActiveGroups is already empty while the groups are being
    // torn down.
    groups.swap(mActiveGroups);
    for (ZVActiveGroup* group : groups) {
        group->RemoveAllUnits();
        group->Dereference();
    }
}

bool ZVPlayerOrders::IsOrderable(const ZVComplexUnit* unit) const
{
    // Bit 28: the unit is dying.
    return unit != nullptr && unit->IsAlive() && !unit->mFlags.Test(28) && unit->GetOwner() == mOwner;
}

void ZVPlayerOrders::SelectUnit(ZVComplexUnit* unit)
{
    mSelection->RemoveAllUnits();
    const bool alive = unit != nullptr && unit->IsAlive();
    if (mLookAt) {
        const bool own = alive && unit->GetOwner() == mOwner;
        // An own, dead or null unit clears the look-at; a foreign living one replaces it and the
        // selection stays empty.
        mLookAt(alive && !own ? unit : nullptr);
        if (own) mSelection->AddUnitOrdered(unit, true);
        return;
    }
    if (alive) mSelection->AddUnitOrdered(unit, true);
}

void ZVPlayerOrders::AddToSelection(ZVComplexUnit* unit)
{
    if (!IsOrderable(unit)) return;
    if (mLookAt) mLookAt(nullptr);
    // Checking the first member is enough, because SelectUnit only ever puts a foreign unit in
    // alone.
    if (const ZVComplexUnit* first = mSelection->GetFirstUnit(); first != nullptr && first->GetOwner() != mOwner)
        mSelection->RemoveAllUnits();
    mSelection->AddUnitOrdered(unit, true);
}

void ZVPlayerOrders::Deselect(ZVComplexUnit* unit)
{
    if (unit != nullptr) mSelection->RemoveUnit(unit);
}

void ZVPlayerOrders::UnselectAll()
{
    mSelection->RemoveAllUnits();
    if (mLookAt) mLookAt(nullptr);
}

void ZVPlayerOrders::ToggleInSelection(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    if (mSelection->ContainsUnit(unit))
        mSelection->RemoveUnit(unit);
    else
        AddToSelection(unit);
}

ZVGroup* ZVPlayerOrders::MakeOrderableSource() const
{
    auto* source = new ZVGroup(mOwner);
    source->SetFormation(mSelection->GetFormation());
    for (size_t i = 0; i < mSelection->GetUnitCount(); ++i) {
        ZVComplexUnit* unit = mSelection->GetUnit(i);
        if (IsOrderable(unit)) source->ZVGroup::AddUnit(unit);
    }
    return source;
}

void ZVPlayerOrders::AdoptGroup(ZVActiveGroup* group)
{
    if (group != nullptr) mActiveGroups.push_back(group);
}

void ZVPlayerOrders::AdoptNewGroups()
{
    // The list is shared between players, so groups of other owners are left in it for their own
    // orders to adopt.
    std::vector<ZVActiveGroup*>& made = ZVGetNewGroupList();
    for (auto it = made.begin(); it != made.end();) {
        if ((*it)->GetOwner() == mOwner) {
            mActiveGroups.push_back(*it);
            it = made.erase(it);
        } else {
            ++it;
        }
    }
}

void ZVPlayerOrders::Update()
{
    mSelection->RemoveInvalidUnits();
    // RemoveInvalidUnits can let certain members without hit points stay, so this pass drops those
    // no longer alive. The index advances only when nothing was removed, since a removal shifts
    // the next member into the same place.
    for (size_t i = 0; i < mSelection->GetUnitCount();) {
        ZVComplexUnit* unit = mSelection->GetUnit(i);
        if (!unit->IsAlive()) mSelection->RemoveUnit(unit);
        else ++i;
    }
    std::vector<ZVActiveGroup*> kept;
    for (ZVActiveGroup* group : mActiveGroups) {
        group->RemoveInvalidUnits();
        // An empty group stays listed while path requests are pending; a later step lets go of it.
        if (group->GetUnitCount() == 0 && group->GetPendingPathRequests().empty()) {
            group->Dereference();
            continue;
        }
        kept.push_back(group);
    }
    mActiveGroups.swap(kept);
    ZVDisbandQueuedGroups();
}

void ZVPlayerOrders::MoveByCategory(const std::vector<ZVComplexUnit*>& units, float x, float y, bool commanded)
{
    // The movement categories moving groups are made for.
    constexpr uint32_t kCategories = 14;
    if (units.empty()) return;
    auto* source = new ZVGroup(mOwner);
    for (ZVComplexUnit* unit : units)
        if (IsOrderable(unit)) source->ZVGroup::AddUnit(unit);
    for (uint32_t category = 1; category <= kCategories && source->GetUnitCount() > 0; ++category) {
        auto* group = new ZVActiveGroup(mOwner);
        group->AssignUnits(*source, 0, category, kzvGoalLocation);
        // The unfit leave before the count is checked, so a category that ends up with nobody
        // gives its group back instead of being adopted.
        group->RemoveUnfitMembers(true);
        if (group->GetUnitCount() == 0) {
            group->Dereference();
            continue;
        }
        AdoptGroup(group);
        group->SetGoal(new ZVUGLocation(x, y, 0.0f, commanded, true, false, 0.0f, false, 0, false, false, false),
                       false);
        group->SetAction(kzvActionMove);
        group->IssueGoal();
        // Adopting inside the loop picks up split-offs of this category before the next one is
        // ordered.
        AdoptNewGroups();
    }
    source->RemoveAllUnits();
    source->Dereference();
}
