/*
 * Checks a trigger's condition expression at intervals and, when it has held long enough, queues
 * one group of its effects with the manager. Wrappers hold positions in the manager's condition
 * and effect lists, not pointers, so the remap and replace methods must run whenever those lists
 * are renumbered. The editing methods share three templates that keep the last wrapper's operator
 * at none as the lists grow, shrink and swap. Visit describes the stored form once for both
 * directions, and Load and Save run it through the stream helpers.
 */
#include "halvenmoor/scenario/ZVSMTrigger.h"

#include <utility>

#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

std::unique_ptr<ZVSMTConditionWrapper> NewCondition(uint32_t op)
{
    // The condition stays at position 0, which the manager fills with its always true built-in.
    auto wrapper = std::make_unique<ZVSMTConditionWrapper>();
    wrapper->mOperator = op;
    return wrapper;
}

std::unique_ptr<ZVSMTEffectWrapper> NewEffect(uint32_t op)
{
    auto wrapper = std::make_unique<ZVSMTEffectWrapper>();
    wrapper->mOperator = op;
    return wrapper;
}

// The operator change at position i (growing the list when the last one
// gets an operator), shared by both lists.
template <class List, class Make>
void SetOperator(List& list, uint32_t i, uint32_t op, Make make)
{
    if (i >= list.size()) return;
    // The new last wrapper is added before the old one gets its operator, so the list still ends
    // with none. Giving AND to the only wrapper leaves two: AND, none.
    if (i + 1 == list.size() && op != ZVSMTrigger::kNone) list.push_back(make(ZVSMTrigger::kNone));
    list[i]->mOperator = op;
}

// Shared by both lists. The only wrapper cannot go, because the editing and loading code calls
// back() without checking for an empty list.
template <class List>
bool Delete(List& list, uint32_t i)
{
    if (list.size() < 2 || i >= list.size()) return false;
    list.erase(list.begin() + i);
    // After the erase, i equals the size just when the last wrapper went; the one before it now
    // ends the list and loses its AND or OR.
    if (i == list.size()) list.back()->mOperator = ZVSMTrigger::kNone;
    return true;
}

// Wrappers carry their operators with them when they move. When one of the two is the last, the
// operators are set before the swap: the old last becomes AND for its new place inside the list,
// and the other becomes none for the end. With A OR, B AND, C none, swapping 0 and 2 gives C AND,
// B AND, A none.
template <class List>
void Swap(List& list, uint32_t i, uint32_t j)
{
    if (i >= list.size() || j >= list.size() || i == j) return;
    const size_t last = list.size() - 1;
    if (i == last) {
        list[i]->mOperator = ZVSMTrigger::kAnd;
        list[j]->mOperator = ZVSMTrigger::kNone;
    } else if (j == last) {
        list[j]->mOperator = ZVSMTrigger::kAnd;
        list[i]->mOperator = ZVSMTrigger::kNone;
    }
    std::swap(list[i], list[j]);
}

} // namespace

bool ZVSMTConditionWrapper::Evaluate(ZVScenarioManager& manager, bool& continues) const
{
    const ZVSMCondition* condition = manager.GetCondition(mCondition);
    // A position without a condition counts as false, and NOT then makes it true.
    bool value = condition != nullptr && condition->Evaluate(manager);
    if (mNot == 1) value = !value;
    // After AND the expression goes on while the value is true, after OR while it is false. Any
    // other operator leaves continues as the caller set it.
    if (mOperator == ZVSMTrigger::kNone) continues = false;
    else if (mOperator == ZVSMTrigger::kAnd) continues = value;
    else if (mOperator == ZVSMTrigger::kOr) continues = !value;
    return value;
}

// Gives each list the one wrapper it may never lack; the copy constructor passes through here
// before it assigns.
ZVSMTrigger::ZVSMTrigger()
{
    mConditions.push_back(NewCondition(kNone));
    mEffects.push_back(NewEffect(kNone));
}

ZVSMTrigger& ZVSMTrigger::operator=(const ZVSMTrigger& other)
{
    // The copy methods clear this trigger's lists before they read the other's, so assigning a
    // trigger to itself would lose its wrappers.
    if (this == &other) return *this;
    mName = other.mName;
    mSecondText = other.mSecondText;
    CopyConditions(other);
    CopyEffects(other);
    mActive = other.mActive;
    mFired = other.mFired;
    mLooping = other.mLooping;
    mCinematic = other.mCinematic;
    mHoldTime = other.mHoldTime;
    mSerialNumber = other.mSerialNumber;
    mCheckInterval = other.mCheckInterval;
    mNextCheckTime = other.mNextCheckTime;
    return *this;
}

bool ZVSMTrigger::EvaluateConditions(ZVScenarioManager& manager) const
{
    bool continues = true;
    bool result = false;
    for (size_t i = 0; i < mConditions.size() && continues; ++i) {
        result = mConditions[i]->Evaluate(manager, continues);
        // An AND that stops means its group has failed, while an OR that stops means its group has
        // held and the result is already true. For A AND B OR C with A false, the search finds the
        // OR on B, sets i to 1, and the loop goes on with C. Without a later OR, the false result
        // stands.
        if (!continues && mConditions[i]->mOperator == kAnd) {
            // The rest of a failed AND group, up to its closing OR, is passed.
            for (size_t j = i + 1; j < mConditions.size(); ++j)
                if (mConditions[j]->mOperator == kOr) {
                    continues = true;
                    i = j;
                    break;
                }
        }
    }
    return result;
}

void ZVSMTrigger::Evaluate(float now, ZVScenarioManager& manager)
{
    if (mActive == 0) return;
    if (now < mNextCheckTime) return;
    // The next check is set before the tests below, so a trigger kept back by a cinematic also
    // waits a full interval.
    mNextCheckTime = now + mCheckInterval;
    const bool cinematicScenario = manager.IsCinematicScenario();
    if (manager.IsCinematicPlaying() && mCinematic == 0 && !cinematicScenario) return;
    if (!EvaluateConditions(manager)) {
        // One failed check ends the hold; the time must run without a break as far as the checks
        // can see.
        mHoldStart = 0;
        return;
    }
    if (mHoldTime != 0) {
        if (mHoldStart == 0) {
            // The first check that holds just notes the time, so a trigger with a hold time needs
            // at least two checks. With a hold time of 2 and a start at 1000 ms, a check at 2500
            // gives 1.5 seconds and waits, and one at 3000 gives 2 and fires.
            mHoldStart = uint32_t(now);
            return;
        }
        const float elapsed = (now - float(mHoldStart)) * 0.001f;
        if (float(mHoldTime) > elapsed) return;
    }
    mFired = 1;
    mHoldStart = 0;
    // A trigger that does not loop switches itself off here, and Evaluate passes it over until
    // mActive is set again.
    if (mLooping == 0) mActive = 0;
    // Each OR closes a group, so the number of ORs is also the index of the last group. With a
    // single group nothing is drawn, which leaves the random sequence untouched.
    int32_t groups = 0;
    for (const auto& wrapper : mEffects)
        if (wrapper->mOperator == kOr) ++groups;
    const int32_t chosen = groups > 0 ? manager.DrawBetween(0, groups) : 0;
    const uint8_t cinematic = (mCinematic != 0 || cinematicScenario) ? 1 : 0;
    int32_t group = 0;
    for (const auto& wrapper : mEffects) {
        if (group == chosen) {
            // The delay is in hundredths and the time in milliseconds: a delay of 150 at 2000 ms
            // fires at 3500.
            const uint32_t at = uint32_t(int64_t(now + float(wrapper->mDelay) * 10.0f));
            manager.AddPendingEffect(wrapper->mEffect, at, cinematic);
        }
        // Counted after the queueing above, because the wrapper that carries the OR still belongs
        // to the group it closes. For E0 AND, E1 OR, E2 none, group 0 is E0 and E1, and group 1 is
        // E2.
        if (wrapper->mOperator == kOr) ++group;
        if (group > chosen) break;
    }
}

void ZVSMTrigger::SetCondition(uint32_t i, uint8_t negate, uint32_t condition)
{
    if (i > mConditions.size()) return;
    // The position just behind the end is allowed: giving the last wrapper an operator makes the
    // list grow by one, so mConditions[i] exists below. The list is never empty, so i - 1 cannot
    // wrap.
    if (i == mConditions.size()) SetConditionOperator(i - 1, mConditions.back()->mOperator == kNone ? kAnd : mConditions.back()->mOperator);
    ZVSMTConditionWrapper& wrapper = *mConditions[i];
    wrapper.mNot = negate;
    wrapper.mCondition = condition;
}

void ZVSMTrigger::SetConditionOperator(uint32_t i, uint32_t op) { SetOperator(mConditions, i, op, NewCondition); }

void ZVSMTrigger::SetEffect(uint32_t i, uint32_t delay, uint32_t effect)
{
    if (i > mEffects.size()) return;
    // Grows the list by one in the same way as SetCondition.
    if (i == mEffects.size()) SetEffectOperator(i - 1, mEffects.back()->mOperator == kNone ? kAnd : mEffects.back()->mOperator);
    ZVSMTEffectWrapper& wrapper = *mEffects[i];
    wrapper.mDelay = delay;
    wrapper.mEffect = effect;
}

void ZVSMTrigger::SetEffectOperator(uint32_t i, uint32_t op) { SetOperator(mEffects, i, op, NewEffect); }

void ZVSMTrigger::InsertCondition(uint32_t i)
{
    // The new wrapper goes in front of an existing one, so it is never the last and can take AND.
    // Position size() is ignored; SetCondition appends there.
    if (i < mConditions.size()) mConditions.insert(mConditions.begin() + i, NewCondition(kAnd));
}

void ZVSMTrigger::InsertEffect(uint32_t i)
{
    if (i < mEffects.size()) mEffects.insert(mEffects.begin() + i, NewEffect(kAnd));
}

bool ZVSMTrigger::DeleteCondition(uint32_t i) { return Delete(mConditions, i); }
bool ZVSMTrigger::DeleteEffect(uint32_t i) { return Delete(mEffects, i); }
void ZVSMTrigger::SwapConditions(uint32_t i, uint32_t j) { Swap(mConditions, i, j); }
void ZVSMTrigger::SwapEffects(uint32_t i, uint32_t j) { Swap(mEffects, i, j); }

void ZVSMTrigger::CopyConditions(const ZVSMTrigger& other)
{
    mConditions.clear();
    // Each wrapper is copied into a new object, so later edits to one trigger do not reach the
    // other.
    for (const auto& from : other.mConditions) mConditions.push_back(std::make_unique<ZVSMTConditionWrapper>(*from));
    if (mConditions.empty()) mConditions.push_back(NewCondition(kNone));
    mConditions.back()->mOperator = kNone;
}

void ZVSMTrigger::CopyEffects(const ZVSMTrigger& other)
{
    mEffects.clear();
    for (const auto& from : other.mEffects) mEffects.push_back(std::make_unique<ZVSMTEffectWrapper>(*from));
    if (mEffects.empty()) mEffects.push_back(NewEffect(kNone));
    mEffects.back()->mOperator = kNone;
}

bool ZVSMTrigger::UsesCondition(uint32_t n) const
{
    for (const auto& wrapper : mConditions)
        if (wrapper->mCondition == n) return true;
    return false;
}

bool ZVSMTrigger::UsesEffect(uint32_t n) const
{
    for (const auto& wrapper : mEffects)
        if (wrapper->mEffect == n) return true;
    return false;
}

bool ZVSMTrigger::UsesObjectInConditions(uint32_t n, const ZVScenarioManager& manager) const
{
    for (const auto& wrapper : mConditions) {
        const ZVSMCondition* condition = manager.GetCondition(wrapper->mCondition);
        // The kind is tested first, since mObject is compared just for object conditions.
        if (condition != nullptr && condition->mKind == ZVSMCondition::kObject && condition->mObject == n) return true;
    }
    return false;
}

bool ZVSMTrigger::UsesCameraPath(uint32_t n, const ZVScenarioManager& manager) const
{
    for (const auto& wrapper : mEffects) {
        const ZVSMEffect* effect = manager.GetEffect(wrapper->mEffect);
        // For camera effects mValueA holds the position of the path, so other effects with the
        // same number there are not matches.
        if (effect != nullptr && effect->IsCameraEffect() && effect->mValueA == n) return true;
    }
    return false;
}

void ZVSMTrigger::RemapConditions(const ZVSMIndexTable& table)
{
    // A condition the table lacks becomes 0, so the wrapper then refers to the always true
    // built-in.
    for (auto& wrapper : mConditions) wrapper->Remap(table);
}

void ZVSMTrigger::ReplaceConditionReference(uint32_t a, uint32_t b)
{
    for (auto& wrapper : mConditions) wrapper->ReplaceReference(a, b);
}

void ZVSMTrigger::RemapEffects(const ZVSMIndexTable& table)
{
    // An effect the table lacks becomes 0, the built-in that does nothing.
    for (auto& wrapper : mEffects) wrapper->Remap(table);
}

void ZVSMTrigger::ReplaceEffectReference(uint32_t a, uint32_t b)
{
    for (auto& wrapper : mEffects) wrapper->ReplaceReference(a, b);
}

// One routine reads and writes, so the order of the calls is the stored format and must stay the
// same in both directions.
long ZVSMTrigger::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVSMText(a, "Name", mName);
    ZVSMText(a, "Second Text", mSecondText);
    ZVSMByte(a, "Active", mActive);
    ZVSMByte(a, "Looping", mLooping);
    ZVSMByte(a, "Fired", mFired);
    ZVSMByte(a, "Cinematic", mCinematic);
    a.U32("Hold Time", mHoldTime);
    a.U32("Hold Start", mHoldStart);
    // The check times are stored from 2.12 on.
    if (major > 2 || (major == 2 && minor >= 12)) {
        // A record from before 2.12 leaves both times as they are, which for a new trigger means 0
        // and 500.
        a.F32("Next Check Time", mNextCheckTime);
        a.F32("Check Interval", mCheckInterval);
    }
    a.U32("Serial Number", mSerialNumber);
    // A wrapper is stored in 9 (condition) or 12 (effect) bytes. The
    // wrappers are kept as stored, but the last one always ends the list
    // (operator 0); a list stored empty gets the one default wrapper.
    uint32_t count = uint32_t(mConditions.size());
    // The 9 bytes are one for the flag and four each for operator and condition. A count that
    // fails returns before the wrappers are replaced, though the fields above have already been
    // visited.
    if (!ZVSMCount(a, "Conditions", count, 9)) return a.Result();
    if (a.IsReading()) {
        mConditions.clear();
        // The wrappers must exist before the loop below fills them in place. Their AND is
        // overwritten by the stored operator.
        for (uint32_t i = 0; i < count; ++i) mConditions.push_back(NewCondition(kAnd));
        if (mConditions.empty()) mConditions.push_back(NewCondition(kNone));
    }
    for (uint32_t i = 0; i < count; ++i) {
        ZVSMTConditionWrapper& w = *mConditions[i];
        ZVSMByte(a, "Not", w.mNot);
        a.U32("Condition Operator", w.mOperator);
        a.U32("Condition", w.mCondition);
        // A stored reference to nothing becomes position 0 on reading; writing leaves the value
        // alone.
        if (a.IsReading() && w.mCondition == kzvSMNone) w.mCondition = 0;
    }
    if (a.IsReading()) mConditions.back()->mOperator = kNone;
    count = uint32_t(mEffects.size());
    if (!ZVSMCount(a, "Effects", count, 12)) return a.Result();
    if (a.IsReading()) {
        mEffects.clear();
        for (uint32_t i = 0; i < count; ++i) mEffects.push_back(NewEffect(kAnd));
        if (mEffects.empty()) mEffects.push_back(NewEffect(kNone));
    }
    for (uint32_t i = 0; i < count; ++i) {
        ZVSMTEffectWrapper& w = *mEffects[i];
        a.U32("Delay", w.mDelay);
        a.U32("Effect Operator", w.mOperator);
        a.U32("Effect", w.mEffect);
        if (a.IsReading() && w.mEffect == kzvSMNone) w.mEffect = 0;
    }
    if (a.IsReading()) mEffects.back()->mOperator = kNone;
    return a.Result();
}

long ZVSMTrigger::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    return ZVSMLoadVisited(file, [&](ZVArchive& a) { return Visit(a, major, minor); });
}

long ZVSMTrigger::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    return ZVSMSaveVisited(file, [&](ZVArchive& a) { return Visit(a, major, minor); });
}
