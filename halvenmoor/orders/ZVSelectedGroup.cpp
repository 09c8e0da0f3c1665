/*
 * Holds the ordered set of units a player has selected and answers which members can carry out a
 * command. Additions pass through InsertOrdered, which keeps units of a class together by hit
 * points, while CycleToClass only rotates the order and sets mCycled so that ResortIfCycled can
 * restore it. Changes stamp the time through Touch and, if the group is the displayed one, reach
 * the interface through hooks that may be unset. A link to the saved group the selection came from
 * is dropped as soon as a member is added or removed singly, and travels through Save and Load as
 * an index.
 */
#include "halvenmoor/orders/ZVSelectedGroup.h"

#include <algorithm>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The owner's own saved groups, unless a lookup of another is installed.
ZVSavedGroup* OwnersSavedGroup(RTSPlayer* owner, int32_t index)
{
    // An owner that is not a ZVPlayer has no saved groups. The index is not checked here;
    // ZVFindSavedGroup has already limited it to 0 to 9.
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    return player != nullptr ? player->mSavedGroups[size_t(index)] : nullptr;
}

ZVSavedGroupLookup gSavedGroupLookup = &OwnersSavedGroup;

float HitRatio(const ZVComplexUnit& unit)
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    // The upgrade stats give the maximum when there are any, otherwise the unit does. A maximum of
    // zero or less yields 0 rather than a division by zero.
    const int32_t most = stats != nullptr ? stats->mMaxHitPoints : unit.GetMaxHitPoints();
    return most > 0 ? float(unit.mHitPoints) / float(most) : 0.0f;
}

int32_t ClassId(const ZVComplexUnit* unit) { return unit->GetClass() != nullptr ? unit->GetClass()->mId : -1; }

} // namespace

// Null puts the default lookup back, so the pointer is never left empty.
void ZVSetSavedGroupLookup(ZVSavedGroupLookup lookup) { gSavedGroupLookup = lookup != nullptr ? lookup : &OwnersSavedGroup; }

ZVSavedGroup* ZVFindSavedGroup(RTSPlayer* owner, int32_t index)
{
    // The index is the hot-key number less one, so group 1 is index 0 and group 10 is index 9. The
    // -1 that Save writes for no source ends here as null.
    if (gSavedGroupLookup == nullptr || index < 0 || index > 9) return nullptr;
    return gSavedGroupLookup(owner, index);
}

bool ZVSGInsertByObjectType::operator()(const ZVComplexUnit* member) const
{
    // True for a member the new unit should stand in front of. Equal hit points count as true, so
    // the later of two equal units comes first.
    return member->GetClass() == mUnit->GetClass() && mUnit->mHitPoints >= member->mHitPoints;
}

bool ZVSGFormationSorter::operator()(const ZVComplexUnit* a, const ZVComplexUnit* b) const
{
    const ZVUnitClass* ca = a->GetClass();
    const ZVUnitClass* cb = b->GetClass();
    if (ca == cb) {
        // Within a class, badly hurt units go to the back: 50 of 100 hit points sorts before 5 of
        // 100, whatever their IDs. On the same side of one tenth the ID decides, so small changes
        // in health do not reshuffle the group.
        const bool ha = HitRatio(*a) > 0.1f, hb = HitRatio(*b) > 0.1f;
        if (ha != hb) return ha;
        return a->GetID() < b->GetID();
    }
    // Units without a class come first. Two such units never get here, as equal null classes were
    // handled above.
    if (ca == nullptr || cb == nullptr) return ca == nullptr && cb != nullptr;
    const float ra = a->GetRange(), rb = b->GetRange();
    // Shorter range stands in front. At equal range, two non-fighting classes go slower first;
    // otherwise the stronger attack leads, and the class ID settles what is left.
    if (ra != rb) return ra < rb;
    if (ca->mIsFightingUnit == 0 && cb->mIsFightingUnit == 0) {
        const float va = a->GetStats() != nullptr ? a->GetStats()->mMaxVelocity : 0.0f;
        const float vb = b->GetStats() != nullptr ? b->GetStats()->mMaxVelocity : 0.0f;
        if (va != vb) return va < vb;
        return ca->mId < cb->mId;
    }
    const float aa = a->GetAttack(), ab = b->GetAttack();
    if (aa != ab) return aa > ab;
    return ca->mId < cb->mId;
}

// The base version is named so that this class's own RemoveAllUnits, with its mark removal and
// overlay update, does not run during destruction.
ZVSelectedGroup::~ZVSelectedGroup() { ZVGroup::RemoveAllUnits(); }

bool ZVSelectedGroup::IsDisplayed() const
{
    const ZVGroupInterfaceHooks& hooks = ZVGetGroupInterfaceHooks();
    // Without the hook no selection counts as displayed, so the marks and the overlay are left
    // alone.
    return hooks.mIsDisplayedSelection != nullptr && hooks.mIsDisplayedSelection(*this);
}

void ZVSelectedGroup::Touch() { mChangeTime = TMGetTime(); }

void ZVSelectedGroup::InsertUnit(ZVComplexUnit* unit, size_t position)
{
    if (unit == nullptr || !unit->GetIsValid() || ContainsUnit(unit)) return;
    InsertOrdered(unit, position, true);
    mSourceSavedGroup = nullptr;
}

void ZVSelectedGroup::AddUnitOrdered(ZVComplexUnit* unit, bool ordered)
{
    if (unit == nullptr || !unit->GetIsValid() || ContainsUnit(unit)) return;
    InsertOrdered(unit, GetUnitCount(), ordered);
    mSourceSavedGroup = nullptr;
}

void ZVSelectedGroup::InsertOrdered(ZVComplexUnit* unit, size_t position, bool ordered)
{
    // A position other than the end is taken as given. Only a position equal to the count, which
    // AddUnitOrdered always passes, lets the class order decide.
    if (position != GetUnitCount()) {
        ZVGroup::InsertUnit(unit, position);
        return;
    }
    if (ordered) {
        const ZVSGInsertByObjectType accepts(unit);
        // The first accepting member fixes the place. With members of one class at 80 and 50 hit
        // points, a new one with 60 fails against 80, passes against 50 and lands at index 1. One
        // with 40 passes against neither and is appended at the end of the whole group, even
        // behind other classes.
        for (size_t i = 0; i < GetUnitCount(); ++i)
            if (accepts(GetUnit(i))) {
                ZVGroup::InsertUnit(unit, i);
                return;
            }
    }
    ZVGroup::AddUnit(unit);
}

void ZVSelectedGroup::OnUnitAdded(ZVComplexUnit* unit)
{
    ZVGroup::OnUnitAdded(unit);
    if (IsDisplayed()) {
        const ZVGroupInterfaceHooks& hooks = ZVGetGroupInterfaceHooks();
        if (hooks.mPostInvalidateMainGameLocked != nullptr) hooks.mPostInvalidateMainGameLocked();
        if (hooks.mAddMiniMapMark != nullptr) hooks.mAddMiniMapMark(*unit);
        OnBuildingMembershipChanged(unit);
    }
    Touch();
}

bool ZVSelectedGroup::RemoveUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || !ContainsUnit(unit)) return false;
    // The unit stays alive for the notices below.
    unit->Reference();
    ZVGroup::RemoveUnit(unit);
    // This follows the removal so that the overlay is worked out from the members that remain.
    OnBuildingMembershipChanged(unit);
    if (IsDisplayed()) {
        const ZVGroupInterfaceHooks& hooks = ZVGetGroupInterfaceHooks();
        if (hooks.mPostInvalidateMainGameLocked != nullptr) hooks.mPostInvalidateMainGameLocked();
        if (hooks.mRemoveMiniMapMark != nullptr && unit->mHitPoints >= 1) hooks.mRemoveMiniMapMark(*unit);
    }
    unit->ReleaseReference();
    mSourceSavedGroup = nullptr;
    Touch();
    return true;
}

void ZVSelectedGroup::RemoveAllUnits()
{
    if (IsDisplayed()) {
        const ZVGroupInterfaceHooks& hooks = ZVGetGroupInterfaceHooks();
        // The marks must go while the members are still listed, whereas the overlay below is
        // updated from the emptied group.
        if (hooks.mRemoveMiniMapMark != nullptr)
            for (size_t i = 0; i < GetUnitCount(); ++i) hooks.mRemoveMiniMapMark(*GetUnit(i));
        if (hooks.mPostInvalidateMainGameLocked != nullptr) hooks.mPostInvalidateMainGameLocked();
    }
    ZVGroup::RemoveAllUnits();
    mCycled = 0;
    UpdateAreaEffectOverlay();
    Touch();
}

void ZVSelectedGroup::RemoveInvalidUnits()
{
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* unit = GetUnit(i);
        const ZVUnitClass* c = unit->GetClass();
        // A resource unit owned by player number 0 may stay at zero hit points, as long as it is
        // on a tile and not held.
        const bool lasting = c != nullptr && c->mResourceAmount > 0 && unit->GetOwner() != nullptr &&
                             unit->GetOwner()->GetPlayerNumber() == 0;
        const bool held = unit->mHolder.Get() != nullptr;
        // A held unit leaves the selection unless its class has mKind 3; for that kind neither hit
        // points nor tile matter.
        const bool stays = ((unit->mHitPoints > 0 || lasting) && unit->GetTile() != nullptr && !held) ||
                           (held && c != nullptr && c->mKind == 3);
        if (stays) {
            ++i;
            continue;
        }
        RemoveUnit(unit);
    }
    if (!mPendingPathRequests.empty()) ProcessCompletedPathRequests();
    if (GetUnitCount() > 0) UpdateAreaEffectOverlay();
}

// Brings another class to the front by moving leading members to the back one at a time. It edits
// mUnits directly, so no add or remove notices are sent and the saved group link survives.
void ZVSelectedGroup::CycleToClass(int32_t classId)
{
    const size_t n = GetUnitCount();
    if (n < 2) return;
    auto rotate = [this]() {
        ZVComplexUnit* first = mUnits.front();
        mUnits.erase(mUnits.begin());
        mUnits.push_back(first);
    };
    if (ZVGetUnitClass(classId) != nullptr) {
        // The limit of n moves ends the search when no member has the class; by then the group has
        // gone full circle and is in its old order.
        for (size_t moved = 0; moved < n && ClassId(mUnits.front()) != classId; ++moved) rotate();
    } else {
        // With an ID that names no class, the leading run is skipped: classes 4, 4, 7 become 7, 4,
        // 4. A group of one class turns full circle.
        const int32_t first = ClassId(mUnits.front());
        for (size_t moved = 0; moved < n && ClassId(mUnits.front()) == first; ++moved) rotate();
    }
    mCycled = 1;
    if (ZVGetGroupInterfaceHooks().mPostInvalidateMainGame != nullptr)
        ZVGetGroupInterfaceHooks().mPostInvalidateMainGame();
}

void ZVSelectedGroup::ResortIfCycled()
{
    if (mCycled == 0) return;
    ZVStableMergeSort(mUnits, ZVSGFormationSorter());
    mCycled = 0;
}

void ZVSelectedGroup::SelectSavedGroup(ZVSavedGroup* group, bool remember)
{
    if (group == nullptr) return;
    ZVGroup::CopyFrom(*group);
    mSourceSavedGroup = remember ? group : nullptr;
    // If this drops a member, RemoveUnit also clears the source set above, so the link lasts only
    // when the whole saved group could be selected.
    RemoveInvalidUnits();
    Touch();
}

void ZVSelectedGroup::CopyFrom(const ZVSelectedGroup& source)
{
    ZVGroup::CopyFrom(source);
    // The members arrive in the source's order, so its flag comes along; otherwise a rotated copy
    // would never be sorted back.
    mCycled = source.mCycled;
    mSourceSavedGroup = source.mSourceSavedGroup;
    Touch();
}

void ZVSelectedGroup::UpdateAreaEffectOverlay()
{
    if (!IsDisplayed()) return;
    if (ZVGetGroupInterfaceHooks().mUpdateAreaEffectOverlay != nullptr)
        ZVGetGroupInterfaceHooks().mUpdateAreaEffectOverlay(*this);
}

void ZVSelectedGroup::OnBuildingMembershipChanged(const ZVComplexUnit* unit)
{
    if (unit != nullptr && ZVGroupUnitKind(*unit) == 2) UpdateAreaEffectOverlay();
}

long ZVSelectedGroup::Save(FSFile& file)
{
    if (const long result = ZVGroup::Save(file); result != 0) return result;
    // Hot-key group 3 is written as 2. No source, one of another owner or a number outside 1 to 10
    // is written as -1.
    int32_t index = -1;
    if (mSourceSavedGroup != nullptr && mSourceSavedGroup->GetOwner() == GetOwner() &&
        mSourceSavedGroup->GetNumber() >= 1 && mSourceSavedGroup->GetNumber() <= 10)
        index = int32_t(mSourceSavedGroup->GetNumber()) - 1;
    FSFieldWriter out(file);
    out(index);
    return out.GetResult();
}

long ZVSelectedGroup::Load(FSFile& file)
{
    if (const long result = ZVGroup::Load(file); result != 0) return result;
    FSFieldReader in(file);
    int32_t index = -1;
    in(index);
    if (in.GetResult() != 0) return in.GetResult();
    // Only the index is kept for now; ResolveLoadedUnits turns it into a group once the members
    // are back.
    mLoadedSourceIndex = index;
    return 0;
}

// Turns the loaded IDs back into members, then looks up the source group. That order matters,
// since each successful AddUnitOrdered clears mSourceSavedGroup.
long ZVSelectedGroup::ResolveLoadedUnits(FSFile*)
{
    // The members come back in their saved order: sorting them again as
    // they arrive would turn equal members around.
    const std::vector<uint32_t> ids = std::move(mLoadedIds);
    mLoadedIds.clear();
    // An ID for which no unit is found is skipped, and without a find service the group stays
    // empty.
    for (uint32_t id : ids)
        if (ZVComplexUnit* unit = ZVGetGroupPathServices().mFindUnit != nullptr ? ZVGetGroupPathServices().mFindUnit(id) : nullptr)
            AddUnitOrdered(unit, false);
    // An index outside 0..9 and -1 names no group.
    mSourceSavedGroup = ZVFindSavedGroup(GetOwner(), mLoadedSourceIndex);
    mLoadedSourceIndex = -1;
    UpdateAreaEffectOverlay();
    return 0;
}

// ---- commands the members offer (the interface's queries; nothing here is
// read by the simulation)

int32_t ZVSelectedGroup::CommandOfNodeInTree(RTSPlayer* owner, int32_t nodeId)
{
    // An owner without a tech tree, an unknown node and a node without data all give -1.
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeId) : nullptr;
    return node != nullptr && node->mData != nullptr ? node->mData->mSubKind : -1;
}

void ZVSelectedGroup::CollectMembersOfferingCommand(uint32_t command, std::vector<ZVComplexUnit*>& out,
                                                     const CommandOfNode& commandOf) const
{
    for (size_t i = 0; i < GetUnitCount(); ++i) {
        ZVComplexUnit* member = GetUnit(i);
        const ZVUnitClass* unitClass = member != nullptr ? member->GetClass() : nullptr;
        if (unitClass == nullptr) continue;
        // A member is added once for each matching item, so two items that lead to the same
        // command list it twice. The vector is appended to, not cleared.
        for (int32_t id : unitClass->mCommandItemIds)
            if (id != kzvEmptyTechSlot && commandOf && commandOf(member->GetOwner(), id) == int32_t(command))
                out.push_back(member);
    }
}

ZVComplexUnit* ZVSelectedGroup::FindUnitForCommand(uint32_t command, const CommandOfNode& commandOf) const
{
    std::vector<ZVComplexUnit*> offering;
    CollectMembersOfferingCommand(command, offering, commandOf);
    // Group order decides who answers, so after CycleToClass the class brought to the front is
    // asked first.
    return offering.empty() ? nullptr : offering.front();
}

bool ZVSelectedGroup::OffersAbility(const ZVComplexUnit& member, int32_t nodeId)
{
    const ZVUnitClass* unitClass = member.GetClass();
    if (unitClass == nullptr || nodeId == kzvEmptyTechSlot) return false;
    const std::vector<int32_t>& items = unitClass->mCommandItemIds;
    // This compares the node ID itself, unlike the command search above, which first translates
    // each item through the owner's tech tree.
    return std::find(items.begin(), items.end(), nodeId) != items.end();
}

ZVComplexUnit* ZVSelectedGroup::FindUnitForAbility(int32_t nodeId) const
{
    for (size_t i = 0; i < GetUnitCount(); ++i) {
        ZVComplexUnit* member = GetUnit(i);
        if (member != nullptr && OffersAbility(*member, nodeId)) return member;
    }
    return nullptr;
}

bool ZVSelectedGroup::NodeListsClassInTree(RTSPlayer* owner, int32_t nodeId, int32_t classId)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeId) : nullptr;
    return node != nullptr && node->mData != nullptr && node->ListsUnitClass(classId);
}

bool ZVSelectedGroup::CanUseTechnology(const ZVComplexUnit& member, int32_t nodeId, const NodeListsClass& lists)
{
    // An empty slot is refused before either test, so it can never match a class list or a
    // calamity.
    if (nodeId == kzvEmptyTechSlot) return false;
    const ZVUnitClass* unitClass = member.GetClass();
    // Being listed by the node is enough. Otherwise the unit's stats decide, and that second way
    // is open to a unit without a class too.
    if (unitClass != nullptr && lists && lists(member.GetOwner(), nodeId, unitClass->mId)) return true;
    return member.GetStats() != nullptr && member.GetStats()->CanCastCalamity(nodeId);
}

void ZVSelectedGroup::CollectUnitsAbleToUse(int32_t nodeId, std::vector<ZVComplexUnit*>& out,
                                            const NodeListsClass& lists) const
{
    for (size_t i = 0; i < GetUnitCount(); ++i) {
        ZVComplexUnit* member = GetUnit(i);
        // Each member is tested once and appears at most once, in group order, after whatever the
        // vector already held.
        if (member != nullptr && CanUseTechnology(*member, nodeId, lists)) out.push_back(member);
    }
}
