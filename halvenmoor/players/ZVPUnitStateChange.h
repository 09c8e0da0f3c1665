#pragma once
// A deferred request about one of the player's units: set its state (with
// an order first, when one is given), notify the player, kill the unit or
// make the computer player rethink. Code that walks over units queues such
// requests; the player applies the queue at one point of its update.

#include <cstdint>

class ZVComplexUnit;
class ZVPlayer;
class ZVUnitGoal;

// The tests that decide whether a change still applies.
class ZVPUnitStateChangeBaseScreen {
public:
    virtual ~ZVPUnitStateChangeBaseScreen() = default;
    // A living unit of a computer player whose state is not 5000.
    virtual bool ShouldNotify(const ZVComplexUnit* unit) const;
    // A living unit and a state other than 0.
    virtual bool CanChangeState(const ZVComplexUnit* unit, int32_t state) const;
};

class ZVPUnitStateChange {
public:
    enum Kind : int32_t { kSetState = 1, kNotify = 2, kKill = 3, kRethink = 4 };

    // The fourth argument is not kept. The change holds one reference of
    // the unit; the order is not counted. The order belongs to the change
    // until it is applied: a change that no longer applies, or one dropped
    // unapplied, deletes it (`DropGoal`); copies share it, so only the
    // player's queue drops it.
    ZVPUnitStateChange(int32_t kind, ZVComplexUnit* unit, int32_t state, int32_t unused = 0, ZVUnitGoal* goal = nullptr,
                       uint8_t goalFlag = 0, int32_t goalValue = 0);
    ZVPUnitStateChange(const ZVPUnitStateChange& other);
    ZVPUnitStateChange& operator=(const ZVPUnitStateChange& other);
    virtual ~ZVPUnitStateChange();

    // True when the change took effect (see the kinds).
    virtual bool Apply(ZVPlayer& player);

    ZVComplexUnit* GetUnit() const { return mUnit; }
    // Deletes the order given with the change.
    void DropGoal();
    // A change read from a saved game gets its unit back once every unit
    // is loaded (it names it by mSavedUnitID until then).
    void RestoreUnit(ZVComplexUnit* unit) { SetUnit(unit); }

    ZVPUnitStateChangeBaseScreen mScreen;
    ZVUnitGoal* mGoal = nullptr;
    int32_t mState = 0;
    int32_t mKind = 0;
    int32_t mGoalValue = 0;
    uint8_t mGoalFlag = 0;
    uint8_t mNotify = 0;
    uint32_t mSavedUnitID = 0xFFFFFFFFu;

private:
    void SetUnit(ZVComplexUnit* unit);
    ZVComplexUnit* mUnit = nullptr;
};
