#pragma once
// A hot-key group: one of the ten numbered groups (1 to 10) a player keeps
// for the whole game. It holds only living units of its owner and asks the
// main game form to refresh when its first member changes. Its saved form
// is the group's; the number comes from the player's creation of the ten.

#include "halvenmoor/orders/ZVGroup.h"

class ZVSelectedGroup;

class ZVSavedGroup : public ZVGroup {
public:
    ZVSavedGroup(RTSPlayer* owner, uint32_t number) : ZVGroup(owner), mNumber(number) {}

    // Only units with hit points.
    void AddUnit(ZVComplexUnit* unit) override;
    bool RemoveUnit(ZVComplexUnit* unit) override;
    // Drops the dead, the invalid and the units another player now owns.
    void RemoveInvalidUnits() override;
    // The selection's formation order restored (when cycled), its live
    // members copied; the selection then names this group as its source.
    void CreateFromSelection(ZVSelectedGroup& selection);

    uint32_t GetNumber() const { return mNumber; }

protected:
    ~ZVSavedGroup() override;

private:
    uint32_t mNumber = 0;
};
