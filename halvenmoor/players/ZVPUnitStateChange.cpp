/*
 * Carries changes to units that are queued on a player and applied later in one pass. Each change
 * holds a reference on its unit until it is destroyed or given another. The goal is a plain
 * pointer that copies share: the destructor leaves it alone, and it ends either in AssignGoal or
 * in DropGoal, so of several copies only one may be applied or dropped.
 */
#include "halvenmoor/players/ZVPUnitStateChange.h"

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

bool ZVPUnitStateChangeBaseScreen::ShouldNotify(const ZVComplexUnit* unit) const
{
    if (unit == nullptr || unit->mHitPoints < 1) return false;
    // An owner that is not a ZVPlayer makes the cast give null, and the unit is then not reported.
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit->GetOwner());
    return owner != nullptr && owner->IsComputerPlayer() && unit->GetStateCode() != 5000;
}

bool ZVPUnitStateChangeBaseScreen::CanChangeState(const ZVComplexUnit* unit, int32_t state) const
{
    return unit != nullptr && unit->mHitPoints >= 1 && state != 0;
}

ZVPUnitStateChange::ZVPUnitStateChange(int32_t kind, ZVComplexUnit* unit, int32_t state, int32_t, ZVUnitGoal* goal,
                                       uint8_t goalFlag, int32_t goalValue)
    : mGoal(goal), mState(state), mKind(kind), mGoalValue(goalValue), mGoalFlag(goalFlag)
{
    SetUnit(unit);
}

ZVPUnitStateChange::ZVPUnitStateChange(const ZVPUnitStateChange& other)
    : mGoal(other.mGoal), mState(other.mState), mKind(other.mKind), mGoalValue(other.mGoalValue),
      mGoalFlag(other.mGoalFlag), mNotify(other.mNotify), mSavedUnitID(other.mSavedUnitID)
{
    SetUnit(other.mUnit);
}

ZVPUnitStateChange& ZVPUnitStateChange::operator=(const ZVPUnitStateChange& other)
{
    if (this == &other) return *this;
    SetUnit(other.mUnit);
    mGoal = other.mGoal;
    mState = other.mState;
    mKind = other.mKind;
    mGoalValue = other.mGoalValue;
    mGoalFlag = other.mGoalFlag;
    mNotify = other.mNotify;
    mSavedUnitID = other.mSavedUnitID;
    return *this;
}

ZVPUnitStateChange::~ZVPUnitStateChange() { SetUnit(nullptr); }

void ZVPUnitStateChange::SetUnit(ZVComplexUnit* unit)
{
    // The new unit is referenced first, so setting the unit already held never brings its count
    // down to zero.
    if (unit != nullptr) unit->Reference();
    if (mUnit != nullptr) mUnit->ReleaseReference();
    mUnit = unit;
}

bool ZVPUnitStateChange::Apply(ZVPlayer& player)
{
    switch (mKind) {
    case kSetState:
        if (!mScreen.CanChangeState(mUnit, mState)) {
            // The order was made for this change alone.
            DropGoal();
            return false;
        }
        if (mGoal != nullptr) {
            // Cleared before the call, so this change no longer holds the goal once the unit has
            // been given it.
            ZVUnitGoal* goal = mGoal;
            mGoal = nullptr;
            mUnit->AssignGoal(goal, mGoalFlag != 0, uint32_t(mGoalValue));
        }
        if (mUnit->GetClass() != nullptr)
            ZVUnitClass::GoToState(*mUnit, mState);
        else
            mUnit->SetState(mState);
        // Tested after the change, so the state code checked is the one the unit has now.
        if (mNotify == 1 && mScreen.ShouldNotify(mUnit)) player.OnUnitStateChanged(*mUnit);
        return true;
    case kNotify:
        if (!mScreen.ShouldNotify(mUnit)) return false;
        player.OnUnitStateChanged(*mUnit);
        return true;
    case kKill:
        if (mUnit != nullptr) mUnit->Die(true, false, false, false, 0);
        return true;
    case kRethink:
        if (player.IsComputerPlayer()) player.Rethink();
        return false;
    default:
        return false;
    }
}

void ZVPUnitStateChange::DropGoal()
{
    delete mGoal;
    mGoal = nullptr;
}

void ZVPlayer::ApplyUnitStateChanges()
{
    // Applying a change may queue others (a kill's footprint moves units):
    // the pass works on its own copy of the queue.
    std::vector<ZVPUnitStateChange> pass;
    // The member queue is empty from here on, so changes queued during the pass wait for the next
    // call.
    pass.swap(mUnitStateChanges);
    for (ZVPUnitStateChange& change : pass) change.Apply(*this);
}

void ZVPlayer::DropGoalsNeedingUnitsOutOfGame()
{
    // Only the goal goes; the change stays queued and can still set its state. Goals sit both in
    // queued changes and in the active groups of the orders, so both are searched.
    for (ZVPUnitStateChange& change : mUnitStateChanges)
        if (change.mGoal != nullptr && change.mGoal->LetGoIfUnitOutOfGame()) change.DropGoal();
    if (mOrders == nullptr) return;
    for (size_t i = 0; i < mOrders->GetActiveGroupCount(); ++i)
        if (ZVActiveGroup* group = mOrders->GetActiveGroup(i)) group->DropGoalNeedingUnitsOutOfGame();
}
