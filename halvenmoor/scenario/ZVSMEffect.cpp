/*
 * Copies, renumbers, stores and dispatches scenario effects. The renumbering calls and
 * ForEachReference go through the same two field walkers, so a reference field added there reaches
 * all of them, while UsesObject and UsesArea pick fields by family and kind on their own. Visit is
 * the single description of the stored form for both directions. Execute looks up what the effect
 * names and hands over to the executor of its family.
 */
#include "halvenmoor/scenario/ZVSMEffect.h"

#include <algorithm>

#include "halvenmoor/scenario/ZVScenarioManager.h"

// One hook shared by all effects; while it is empty it tests false and Execute passes over it.
std::function<void(const ZVSMEffect&, uint8_t)> ZVSMEffect::sExecuteHook;

// One loop serves both directions: reading first replaces the list with default steps, which the
// loop then fills, and writing leaves the list as it is. False tells the caller to stop, because
// the count was refused or the archive has failed.
bool ZVSMVisitSteps(ZVArchive& a, std::vector<ZVSMEAnimationData>& steps)
{
    uint32_t count = uint32_t(steps.size());
    // 9 is the stored size of one step: 4 bytes of start time, 4 of animation and 1 of loop flag.
    if (!ZVSMCount(a, "Animation Steps", count, 9)) return false;
    if (a.IsReading()) steps.assign(count, ZVSMEAnimationData());
    for (ZVSMEAnimationData& step : steps) {
        a.F32("Step Start", step.mStartTime);
        a.I32("Step Animation", step.mAnimation);
        ZVSMByte(a, "Step Loop", step.mLoop);
    }
    return !a.Failed();
}

// The whole record is assigned and the three excepted fields are then put back, so a field added
// to the record is copied without a change here. The copy constructor comes through here too, on a
// fresh record, so its copy has both options 0 and view effect -1.
ZVSMEffect& ZVSMEffect::operator=(const ZVSMEffect& other)
{
    if (this == &other) return *this;
    const uint8_t option1 = mOption1, option2 = mOption2;
    const int32_t view = mViewEffect;
    ZVSMEffectRecord::operator=(other);
    mOption1 = option1;
    mOption2 = option2;
    mViewEffect = view;
    return *this;
}

// Answers only for the fields the current family and kind use, unlike the renumbering, which also
// follows fields left over from another kind. For instance, a second object of 4 counts for Object
// kind 5 but not for kind 6.
bool ZVSMEffect::UsesObject(uint32_t n) const
{
    switch (mFamily) {
    case kObject: return mTargetObject == n || (mObjectKind == 5 && mSecondObject == n);
    case kAI:
        // This AI kind names its objects in the list; kinds 0 and 2 name a single one in mObjectA.
        if (mAIKind == 1) return std::find(mObjectIndices.begin(), mObjectIndices.end(), n) != mObjectIndices.end();
        return (mAIKind == 0 || mAIKind == 2) && mObjectA == n;
    case kPlayer:
        // The view, no-build-zone, visibility and flare kinds name objects too.
        return mObjectA == n || mObjectB == n;
    default: return false;
    }
}

bool ZVSMEffect::UsesArea(uint32_t n) const
{
    switch (mFamily) {
    case kObject: return mObjectKind == 6 && mTargetArea == n;
    case kAI: return mAIKind == 0 && mAreaA == n;
    case kPlayer: return mAreaA == n || mAreaB == n;
    default: return false;
    }
}

// Visits the area fields whatever the family, so an index that the present kind does not read is
// renumbered along with the rest. The callback gets the field itself and may change it.
template <class F>
void ZVSMEffect::ForEachAreaField(F f)
{
    for (uint32_t* field : {&mTargetArea, &mAreaA, &mArea, &mAreaB}) f(*field);
}

template <class F>
void ZVSMEffect::ForEachObjectField(F f)
{
    // The favourite-unit kind keeps a unit class id where the others keep
    // their target object: it is no reference.
    if (!HoldsClassInTarget()) f(mTargetObject);
    for (uint32_t* field : {&mObjectB, &mSecondObject, &mObject, &mObjectA}) f(*field);
    for (uint32_t& index : mObjectIndices) f(index);
}

// Index 0 means no object, so an entry that renumbering has turned into 0 is dropped from the
// list. The single fields simply keep their 0.
void ZVSMEffect::EraseZeroObjectIndices()
{
    mObjectIndices.erase(std::remove(mObjectIndices.begin(), mObjectIndices.end(), 0u), mObjectIndices.end());
}

void ZVSMEffect::RemapAreas(const ZVSMIndexTable& table)
{
    ForEachAreaField([&](uint32_t& r) { ZVSMRemap(r, table); });
}

void ZVSMEffect::ReplaceAreaReference(uint32_t a, uint32_t b)
{
    ForEachAreaField([&](uint32_t& r) { ZVSMReplace(r, a, b); });
}

void ZVSMEffect::RemapEffects(const ZVSMIndexTable& table)
{
    // Here -1 stands for no view effect, unlike the 0 of other references. It must not reach the
    // table, since as unsigned it would be the index 4294967295.
    if (mViewEffect != -1) {
        uint32_t view = uint32_t(mViewEffect);
        ZVSMRemap(view, table);
        mViewEffect = int32_t(view);
    }
    for (ZVSMEAnswer& answer : mAnswers)
        if (answer.mEffect != kzvSMNone) ZVSMRemap(answer.mEffect, table);
}

void ZVSMEffect::ReplaceEffectReference(uint32_t a, uint32_t b)
{
    if (mViewEffect != -1) mViewEffect = int32_t(ZVSMReplaceIndex(uint32_t(mViewEffect), a, b));
    for (ZVSMEAnswer& answer : mAnswers)
        if (answer.mEffect != kzvSMNone) ZVSMReplace(answer.mEffect, a, b);
}

void ZVSMEffect::RemapObjects(const ZVSMIndexTable& table)
{
    // The entries are renumbered before any is erased, because erasing shifts the list that the
    // walker is looping over.
    ForEachObjectField([&](uint32_t& r) { ZVSMRemap(r, table); });
    EraseZeroObjectIndices();
}

void ZVSMEffect::ReplaceObjectReference(uint32_t a, uint32_t b)
{
    ForEachObjectField([&](uint32_t& r) { ZVSMReplace(r, a, b); });
    EraseZeroObjectIndices();
}

void ZVSMEffect::RemapTriggers(const ZVSMIndexTable& table) { ZVSMRemap(mTrigger, table); }
void ZVSMEffect::ReplaceTriggerReference(uint32_t a, uint32_t b) { ZVSMReplace(mTrigger, a, b); }

// The walkers hand out changeable fields and so are not const; the cast is sound only as long as
// these callbacks just read. Unset area, object and trigger fields are reported too, as index 0,
// so the visitor has to expect it.
void ZVSMEffect::ForEachReference(const std::function<void(uint32_t, uint32_t)>& visit) const
{
    auto* self = const_cast<ZVSMEffect*>(this);
    self->ForEachAreaField([&](uint32_t& r) { visit(0, r); });
    if (mViewEffect != -1) visit(1, uint32_t(mViewEffect));
    for (const ZVSMEAnswer& answer : mAnswers)
        if (answer.mEffect != kzvSMNone) visit(1, answer.mEffect);
    self->ForEachObjectField([&](uint32_t& r) { visit(2, r); });
    visit(3, mTrigger);
}

// The order of the calls is the stored layout and the same for reading and writing, so moving,
// adding or removing one changes what existing files mean. mViewEffect is left out, and loading
// does not touch it.
long ZVSMEffect::Visit(ZVArchive& a)
{
    ZVSMText(a, "Name", mName);
    ZVSMText(a, "Description", mDescription);
    a.U32("Seconds", mSeconds);
    ZVSMText(a, "New Name", mNewName);
    ZVSMText(a, "Media Name", mMediaName);
    ZVSMText(a, "Extra Text", mExtraText);
    ZVSMText(a, "Amount Text", mAmountText);
    a.U32("Resource Kind", mResourceKind);
    a.U32("Diplomacy Stance", mDiplomacyStance);
    a.U32("Players", mPlayers);
    a.U32("New Owner", mNewOwner);
    a.U32("Player", mPlayer);
    a.U32("Other Players", mOtherPlayers);
    a.U32("Media Kind", mMediaKind);
    a.U32("Reserved 2", mReserved2);
    a.U32("Player Kind", mPlayerKind);
    if (a.IsReading()) {
        // Two Player kinds of an older numbering went: the kinds behind them
        // moved down by two.
        if (mPlayerKind >= 13) mPlayerKind -= 2;
        // Stored 13 and 14 have become 11 and 12 by now. A stored 15 has become 13 and ends as 0
        // here, like everything above it. Kinds up to 12 pass unchanged, so saving and loading
        // again does not shift them twice.
        if (mPlayerKind >= 13) mPlayerKind = 0;
    }
    a.U32("Trigger Action", mTriggerAction);
    a.U32("Family", mFamily);
    a.U32("Object Kind", mObjectKind);
    a.U32("Technology", mTechnology);
    a.U32("Calamity", mCalamity);
    a.U32("Area", mArea);
    a.U32("Object", mObject);
    a.U32("Hour", mHour);
    a.U32("Time", mTime);
    a.U32("Game Kind", mGameKind);
    a.U32("Text Slot", mTextSlot);
    a.U32("Attribute", mAttribute);
    a.I32("Player Index", mPlayerIndex);
    a.U32("Unit Class", mUnitClass);
    a.I32("Unit Id", mUnitId);
    a.U32("Value 2", mValue2);
    a.U32("Amount", mAmount);
    a.U32("Target Object", mTargetObject);
    a.U32("Code", mCode);
    a.U32("Destination", mDestination);
    a.U32("Target Area", mTargetArea);
    a.U32("Second Object", mSecondObject);
    a.U32("Technology Mode", mTechnologyMode);
    a.U32("Resource Mode", mResourceMode);
    a.U32("Reserved 3", mReserved3);
    a.U32("Area B", mAreaB);
    a.U32("Object B", mObjectB);
    a.U32("Trigger", mTrigger);
    ZVSMByte(a, "Reserved 4", mReserved4);
    ZVSMByte(a, "Option 4", mOption4);
    ZVSMByte(a, "Use Area B", mUseAreaB);
    ZVSMByte(a, "Option 5", mOption5);
    ZVSMByte(a, "Grant", mGrant);
    ZVSMByte(a, "Use Area", mUseArea);
    ZVSMByte(a, "Persistent", mPersistent);
    a.U32("AI Kind", mAIKind);
    a.U32("Area A", mAreaA);
    a.U32("AI Attribute", mAIAttribute);
    ZVSMByte(a, "Flag", mFlag);
    a.F32("Float Value", mFloatValue);
    a.U32("Value A", mValueA);
    a.U32("Value B", mValueB);
    uint32_t count = uint32_t(mObjectIndices.size());
    // Each index takes 4 bytes. A refused count ends the visit at once, leaving the fields after
    // it as they were.
    if (!ZVSMCount(a, "Object Indices", count, 4)) return a.Result();
    if (a.IsReading()) mObjectIndices.assign(count, 0);
    for (uint32_t& index : mObjectIndices) a.U32("Object Index", index);
    a.U32("Reserved 1", mReserved1);
    a.U32("Object A", mObjectA);
    a.U32("AI Toggle", mAIToggle);
    ZVSMByte(a, "Use Area A", mUseAreaA);
    ZVSMByte(a, "Option 3", mOption3);
    a.U32("Serial Number", mSerialNumber);
    ZVSMByte(a, "Option 1", mOption1);
    ZVSMByte(a, "Option 2", mOption2);
    if (!ZVSMVisitSteps(a, mAnimationSteps)) return a.Result();
    a.U32("Objective Action", mObjectiveAction);
    a.U32("Objective", mObjective);
    count = uint32_t(mAnswers.size());
    // An answer takes at least 4 bytes for its effect index plus the smallest stored text.
    if (!ZVSMCount(a, "Answers", count, 4 + kzvSMSmallestText)) return a.Result();
    if (a.IsReading()) mAnswers.assign(count, ZVSMEAnswer());
    for (ZVSMEAnswer& answer : mAnswers) {
        a.U32("Answer Effect", answer.mEffect);
        ZVSMText(a, "Answer Text", answer.mText);
    }
    ZVSMText(a, "Text", mText);
    return a.Result();
}

long ZVSMEffect::Load(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMEffect::Save(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMSaveVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

// The hook runs first and sees the effect before it has acted, even when its family or kind then
// does nothing.
void ZVSMEffect::Execute(uint8_t cinematic, ZVScenarioManager& manager)
{
    if (sExecuteHook) sExecuteHook(*this, cinematic);
    // Only the Object family receives these three; the other executors are given just the manager
    // and do their own lookups.
    ZVSMObject* target = manager.GetObject(mTargetObject);
    ZVSMObject* object = manager.GetObject(mObject);
    ZVSMArea* area = manager.GetArea(mArea);
    switch (mFamily) {
    case kNoEffect:
        // A record of family 0 does one thing: with mUseAreaA set, it marks the end of an auto
        // battle.
        if (mUseAreaA != 0) RecordAutoBattleResult(manager);
        break;
    case kObject:
        if (mObjectKind <= kLastObjectKind) ExecuteObjectKind(manager, target, object, area);
        break;
    case kPlayer: {
        // The selector is expanded into a list before the first player is handled, so what the
        // effect does to one player cannot change who else gets it. With an empty list nothing
        // happens.
        std::vector<int32_t> players;
        manager.GetPlayersOfSelector(mPlayer, &players, false);
        for (int32_t player : players)
            if (mPlayerKind <= kLastPlayerKind) ExecutePlayerKind(manager, player);
        break;
    }
    case kTrigger:
        if (mTriggerAction <= kLastTriggerAction) ExecuteTriggerAction(manager);
        break;
    case kMedia:
        if (mMediaKind <= kLastMediaKind) ExecuteMediaKind(manager, cinematic);
        break;
    case kGame:
        if (mGameKind <= kLastGameKind) ExecuteGameKind(manager);
        break;
    case kAI:
        if (mAIKind <= kLastAIKind) ExecuteAIKind(manager);
        break;
    default: break;
    }
}
