#pragma once
// What one player's orders act on: its selection (the units its commands
// apply to), the moving groups its orders made, and its shift mode. The
// selection's rules: a lone unit of anyone may be looked at, but only the
// player's own living units join a selection of several; orders act only on
// the members the player owns.
//
// Everything here is simulation state, changed on the simulation thread by
// the game messages, alike on every machine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class RTSPlayer;
class ZVActiveGroup;
class ZVComplexUnit;
class ZVGroup;
class ZVSelectedGroup;

class ZVPlayerOrders {
public:
    // With a selection given, the orders act on that group (one more
    // reference: the player's own selection); otherwise they make their own.
    explicit ZVPlayerOrders(RTSPlayer* owner, ZVSelectedGroup* selection = nullptr);
    ~ZVPlayerOrders();
    ZVPlayerOrders(const ZVPlayerOrders&) = delete;
    ZVPlayerOrders& operator=(const ZVPlayerOrders&) = delete;

    RTSPlayer* GetOwner() const { return mOwner; }
    ZVSelectedGroup& GetSelection() const { return *mSelection; }
    // Puts another group in the selection's place (the reference moves with
    // it) and hands back the one that was there.
    ZVSelectedGroup* SwapSelection(ZVSelectedGroup* group)
    {
        ZVSelectedGroup* old = mSelection;
        mSelection = group;
        return old;
    }

    // Whether the unit may be ordered by the owner: alive, on the map and
    // the owner's.
    bool IsOrderable(const ZVComplexUnit* unit) const;
    // The selection becomes the unit alone (any living unit: a foreign one
    // is only looked at); null or a dead unit leaves it empty.
    void SelectUnit(ZVComplexUnit* unit);
    // Adds an orderable unit not yet selected; a foreign unit looked at
    // leaves the selection first.
    void AddToSelection(ZVComplexUnit* unit);
    void Deselect(ZVComplexUnit* unit);
    void UnselectAll();
    // Adds the unselected and removes the selected one.
    void ToggleInSelection(ZVComplexUnit* unit);

    // A new group (one reference for the caller) holding the selection's
    // orderable members in order, with the selection's formation: what the
    // group orders take their units from.
    ZVGroup* MakeOrderableSource() const;

    // The list takes over the caller's reference.
    void AdoptGroup(ZVActiveGroup* group);
    // Empties every moving group and lets go of it.
    void ReleaseActiveGroups();
    // Takes over the groups the last command made beside its own (split-offs)
    // that belong to this player.
    void AdoptNewGroups();
    // Listed units (not the selection) go to the point as moving groups, one
    // for each movement category of their orderable members, each with a
    // forced move.
    void MoveByCategory(const std::vector<ZVComplexUnit*>& units, float x, float y, bool commanded);
    size_t GetActiveGroupCount() const { return mActiveGroups.size(); }
    ZVActiveGroup* GetActiveGroup(size_t index) const
    {
        return index < mActiveGroups.size() ? mActiveGroups[index] : nullptr;
    }
    // Once a step: dead members leave the selection and the moving groups;
    // empty groups are let go.
    void Update();

    bool mShiftMode = false;
    // Where a unit that is only looked at goes (null to drop it). Set, a
    // foreign unit never joins the selection; unset, it is its lone member.
    std::function<void(ZVComplexUnit*)> mLookAt;

private:
    RTSPlayer* mOwner;
    ZVSelectedGroup* mSelection; // one reference
    std::vector<ZVActiveGroup*> mActiveGroups; // one reference each
};
