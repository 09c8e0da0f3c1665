// The scenario manager's chunk: the element lists behind their built-ins,
// the run-time state and the scenario texts, then the state of play that
// every machine shares (cinematic, dialogue, camera path, questions, views).
// Chunks of 2.32 to 2.46 hold the texts alone; older ones nothing.

#include <algorithm>

#include "corvane/file/FSFile.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The least bytes each stored record takes (counts are bounded by them).
constexpr uint32_t kSmallestTrigger = 2 * kzvSMSmallestText + 4 + 8 + 4 + 8;
// (Each is the record with empty texts and lists: a bound above it would
// refuse a file of many small records.)
constexpr uint32_t kSmallestCondition = 3 * kzvSMSmallestText + 16 * 4 + 6;
// These sums must follow what the elements' own Visit methods store: a field added or taken out
// there changes the number here.
constexpr uint32_t kSmallestEffect = 8 * kzvSMSmallestText + 3 * 4 + 206;
constexpr uint32_t kSmallestObject = 3 * kzvSMSmallestText + 4 + 20 * 4 + 7;
constexpr uint32_t kSmallestArea = 2 * kzvSMSmallestText + 6 * 4 + 2 + 4 * 4;
constexpr uint32_t kSmallestPath = 4 + 4 + kzvSMSmallestText + 4 + 4 + 3;
constexpr uint32_t kSmallestDialog = 2 * kzvSMSmallestText + 4 * 4 + 1;

// Serves both directions. The first skip elements are the built-ins: they are neither counted nor
// written, and reading appends behind them, so they must be in the list before the call. False
// means the caller should return the archive's result.
template <class T, class Load>
bool VisitList(ZVArchive& a, const char* name, std::vector<std::unique_ptr<T>>& list, size_t skip, uint32_t smallest,
               Load visit)
{
    // A list of 12 with 5 built-ins stores a count of 7. A list shorter than skip would wrap to a
    // huge count.
    uint32_t count = uint32_t(list.size() - skip);
    if (!ZVSMCount(a, name, count, smallest)) return false;
    if (a.IsReading()) {
        for (uint32_t i = 0; i < count; ++i) {
            auto element = std::make_unique<T>();
            // An element joins the list only after it was read whole, so a failure leaves no
            // half-filled element in it.
            if (visit(a, *element) != 0 || a.Failed()) return false;
            list.push_back(std::move(element));
        }
        return true;
    }
    for (size_t i = skip; i < list.size(); ++i)
        if (visit(a, *list[i]) != 0) return false;
    return !a.Failed();
}

template <class T>
bool VisitTexts(ZVArchive& a, const char* name, std::vector<T>& list)
{
    uint32_t count = uint32_t(list.size());
    if (!ZVSMCount(a, name, count, kzvSMSmallestText)) return false;
    // The list gets its full length first, so that one loop can serve both reading into the texts
    // and writing them.
    if (a.IsReading()) list.assign(count, T());
    for (T& text : list) ZVSMText(a, name, text);
    return !a.Failed();
}

} // namespace

// One sequence of fields serves loading and saving, so the order of the calls is the file format:
// a field added, dropped or moved here changes both directions and makes existing chunks
// unreadable unless the version is tested. An early return hands back the archive's result.
long ZVScenarioManager::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    const bool reading = a.IsReading();
    // Must come first, as it leaves the built-ins alone in the lists, and VisitList appends what
    // it reads behind them.
    if (reading) Reset();
    // 1 triggers
    if (!VisitList(a, "Triggers", mTriggers, 0, kSmallestTrigger,
                   [&](ZVArchive& ar, ZVSMTrigger& t) { return t.Visit(ar, major, minor); }))
        return a.Result();
    // 2 conditions: read in file order, then placed (object conditions last)
    std::vector<std::unique_ptr<ZVSMCondition>> conditions;
    if (reading) {
        if (!VisitList(a, "Conditions", conditions, 0, kSmallestCondition,
                       [](ZVArchive& ar, ZVSMCondition& c) { return c.Visit(ar); }))
            return a.Result();
        // Maps the place a condition had in the file to the place it gets in mConditions.
        // Built-ins keep theirs.
        ZVSMIndexTable table;
        for (uint32_t i = 0; i < kBuiltInConditions; ++i) table[i] = i;
        std::vector<std::pair<uint32_t, std::unique_ptr<ZVSMCondition>>> plain, objects;
        for (uint32_t i = 0; i < conditions.size(); ++i) {
            auto& c = conditions[i];
            if (c->mKind == ZVSMCondition::kObject) {
                // An object condition that names object 0 is dropped and gets no entry in the
                // table.
                if (c->mObject != 0) objects.emplace_back(kBuiltInConditions + i, std::move(c));
            } else {
                plain.emplace_back(kBuiltInConditions + i, std::move(c));
            }
        }
        for (auto* part : {&plain, &objects})
            for (auto& [stored, c] : *part) {
                // The size before the push is the place the condition will have. With 2 built-ins,
                // an object condition stored at 2 and a plain one stored at 3 change places: the
                // table maps 3 to 2 and 2 to 3.
                table[stored] = uint32_t(mConditions.size());
                mConditions.push_back(std::move(c));
            }
        // The triggers name conditions by their stored places.
        for (auto& t : mTriggers) t->RemapConditions(table);
    } else if (!VisitList(a, "Conditions", mConditions, kBuiltInConditions, kSmallestCondition,
                          [](ZVArchive& ar, ZVSMCondition& c) { return c.Visit(ar); })) {
        return a.Result();
    }
    // 3-5 effects, objects, areas
    if (!VisitList(a, "Effects", mEffects, kBuiltInEffects, kSmallestEffect, [](ZVArchive& ar, ZVSMEffect& e) { return e.Visit(ar); }) ||
        !VisitList(a, "Objects", mObjects, kBuiltInObjects, kSmallestObject, [](ZVArchive& ar, ZVSMObject& o) { return o.Visit(ar); }) ||
        !VisitList(a, "Areas", mAreas, kBuiltInAreas, kSmallestArea, [](ZVArchive& ar, ZVSMArea& r) { return r.Visit(ar); }))
        return a.Result();
    // 6-7 camera paths and camera units
    if (reading) {
        // VisitList appends and skips nothing for this list, so whatever was in it would stay in
        // front of the paths read.
        mCameraPaths.clear();
        mGlobalCameras.clear();
    }
    if (!VisitList(a, "Camera Paths", mCameraPaths, 0, kSmallestPath, [](ZVArchive& ar, ZVSMCameraPath& p) { return p.Visit(ar); }))
        return a.Result();
    uint32_t count = uint32_t(mGlobalCameras.size());
    if (!ZVSMCount(a, "Camera Units", count, 4)) return a.Result();
    if (reading) mGlobalCameras.assign(count, 0);
    for (uint32_t& id : mGlobalCameras) a.U32("Camera Unit", id);
    // 8 pending effects
    count = uint32_t(mPendingEffects.size());
    // An entry takes 9 bytes: two numbers of 4 and one byte. The fired mark is not among them, so
    // a loaded entry has the default one.
    if (!ZVSMCount(a, "Pending Effects", count, 9)) return a.Result();
    if (reading) mPendingEffects.assign(count, ZVSMPendingEffect());
    for (ZVSMPendingEffect& entry : mPendingEffects) {
        a.U32("Pending Effect", entry.mEffect);
        a.U32("Pending Time", entry.mFireTime);
        ZVSMByte(a, "Pending Cinematic", entry.mCinematic);
    }
    // 9 replay effects (a scenario file brings none)
    if (!VisitList(a, "Replay Effects", mReplayEffects, 0, kSmallestEffect, [](ZVArchive& ar, ZVSMEffect& e) { return e.Visit(ar); }))
        return a.Result();
    // The records are read even when they are not wanted, because the fields after them can only
    // be found by reading past them.
    if (reading && sIsLoadingScenarioFile != nullptr && sIsLoadingScenarioFile()) mReplayEffects.clear();
    // 10-15
    a.U32("Next Trigger Serial", mNextTriggerSerial);
    a.U32("Next Condition Serial", mNextConditionSerial);
    a.U32("Next Effect Serial", mNextEffectSerial);
    a.U32("Next Object Serial", mNextObjectSerial);
    a.U32("Next Area Serial", mNextAreaSerial);
    a.F32("Scenario Time", mScenarioTime);
    a.F32("Time Since Evaluation", mTimeSinceEvaluation);
    if (mMediaStrings.Visit(a) != 0) return a.Result();
    ZVSMByte(a, "Pan Active", mPanActive);
    a.F32("Pan Target X", mPanTargetX);
    a.F32("Pan Target Y", mPanTargetY);
    ZVSMByte(a, "Show Serial Numbers", mShowSerialNumbers);
    // 16 dialogue messages
    count = uint32_t(mDialogMessages.size());
    if (!ZVSMCount(a, "Dialog Messages", count, kSmallestDialog)) return a.Result();
    if (reading) mDialogMessages.assign(count, ZVSMDialogMessage());
    for (ZVSMDialogMessage& message : mDialogMessages)
        if (message.Visit(a) != 0) return a.Result();
    // 17-18
    ZVSMText(a, "Text File Name", mTextFileName);
    for (auto& lines : mChatLines)
        if (!VisitTexts(a, "Chat Lines", lines)) return a.Result();
    // 19 counter
    uint8_t hasCounter = mCounter != nullptr ? 1 : 0;
    // When writing, the flag comes from the pointer; when reading, it is replaced by the stored
    // byte, and only a value of 1 creates a counter and reads its record.
    ZVSMByte(a, "Has Counter", hasCounter);
    if (reading && hasCounter == 1) mCounter = std::make_unique<ZVSMCounter>();
    if (hasCounter == 1 && mCounter != nullptr && mCounter->Visit(a) != 0) return a.Result();
    // 20 animations
    if (mAnimationManager->Visit(a) != 0) return a.Result();
    // 21 objective states
    for (auto& states : mObjectiveStates) {
        count = uint32_t(states.size());
        // The 6 bytes are the number and the two marks. The lists follow in player order with no
        // player number, so a list's position alone says whose it is.
        if (!ZVSMCount(a, "Objective States", count, 6)) return a.Result();
        if (reading) states.assign(count, ZVSMObjectiveState());
        for (ZVSMObjectiveState& state : states) {
            a.I32("Objective", state.mObjective);
            ZVSMByte(a, "Objective Completed", state.mCompleted);
            ZVSMByte(a, "Objective Unread", state.mUnread);
        }
    }
    // 22 questions waiting to be shown
    count = uint32_t(mQuestions.size());
    if (!ZVSMCount(a, "Questions", count, 4)) return a.Result();
    if (reading) mQuestions.assign(count, 0);
    for (uint32_t& serial : mQuestions) a.U32("Question", serial);
    // 23-27
    a.U32("Next Camera Path Number", mNextCameraPathNumber);
    if (reading) mNextGlobalCameraNumber = uint32_t(mGlobalCameras.size()) + 1;
    a.U32("Next Camera Unit Number", mNextGlobalCameraNumber);
    ZVSMByte(a, "Cinematic Units Active", mCinematicUnitsActive);
    a.U32("Environment Transition Left", mEnvironmentTransitionLeft);
    a.U32("Environment Transition Time", mEnvironmentTransitionTime);
    ZVSMText(a, "Environment Name", mEnvironmentName);
    // Stops here on a failure, before the shared state of play is read.
    if (a.Failed()) return a.Result();

    // T1 cinematic
    ZVSMByte(a, "Cinematic Playing", mCinematicPlaying);
    a.F32("Saved Game Speed", mSavedGameSpeed);
    a.F32("Cinematic Start", mCinematicStartTime);
    ZVSMByte(a, "Cinematic Finishing", mCinematicFinishing);
    a.F32("Cinematic Finish Time", mCinematicFinishTime);
    a.U32("Cinematic View Area", mCinematicViewArea);
    // T2 dialogue: the one shown and each waiting message's recipients
    ZVSMByte(a, "Dialog Showing", mDialogShowing);
    a.F32("Dialog Shown Until", mDialogShownUntil);
    a.U32("Dialog Shown Recipients", mDialogShownRecipients);
    count = uint32_t(mDialogMessages.size());
    a.U32("Dialog Recipients", count);
    // The masks are stored apart from their messages and matched by position, so the count must
    // equal the number of messages read earlier; otherwise masks would fall to the wrong messages.
    if (reading && count != mDialogMessages.size()) a.Fail();
    for (ZVSMDialogMessage& message : mDialogMessages) a.U32("Dialog Recipient Mask", message.mRecipients);
    // T3 camera path
    a.F32("Path Plays Until", mPathPlaysUntil);
    // T4 questions asked and not answered
    count = uint32_t(mAskedQuestions.size());
    if (!ZVSMCount(a, "Asked Questions", count, 8)) return a.Result();
    if (reading) mAskedQuestions.assign(count, ZVSMQuestion());
    for (ZVSMQuestion& q : mAskedQuestions) {
        a.U32("Asked Player", q.mPlayer);
        a.U32("Asked Serial", q.mSerial);
    }
    // T5 the views dialogue effects named
    count = uint32_t(mViewEffects.size());
    if (!ZVSMCount(a, "View Effects", count, 8)) return a.Result();
    if (reading) mViewEffects.assign(count, ZVSMViewEffectState());
    for (ZVSMViewEffectState& v : mViewEffects) {
        a.U32("View Effect Owner", v.mEffect);
        a.I32("View Effect", v.mViewEffect);
    }
    // T6 the game's end as the scenario decided it (since 2.50; older
    // games were saved before any end)
    if (major > 2 || (major == 2 && minor >= kGameOverSinceMinor)) a.U32("Game Over State", mGameOverState);
    if (reading && !a.Failed()) {
        // Views are handed back to their effects only now, when both lists are in place. An effect
        // that is not found is passed over here, and CheckReferences then refuses the chunk.
        for (const ZVSMViewEffectState& v : mViewEffects)
            if (ZVSMEffect* e = GetEffect(v.mEffect)) e->mViewEffect = v.mViewEffect;
        // The ending mark is not stored. EndCinematic sets both marks together, so it can be taken
        // from the finishing one.
        mCinematicEnding = mCinematicFinishing;
    }
    return a.Result();
}

// The version picks one of three forms: nothing written and 0 returned, the texts alone, or the
// whole state through Visit.
long ZVScenarioManager::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    if (!HoldsMediaStrings(major, minor)) return 0;
    if (!HoldsElements(major, minor)) return mMediaStrings.Save(major, minor, file);
    // The views effects hold travel beside them.
    mViewEffects.clear();
    // Rebuilt from the effects on each save, with -1 meaning no view, so Visit writes the views as
    // they are now. The index is the place in the whole list, built-ins included.
    for (uint32_t i = 0; i < mEffects.size(); ++i)
        if (mEffects[i]->mViewEffect != -1) mViewEffects.push_back({i, mEffects[i]->mViewEffect});
    return ZVSMSaveVisited(file, [&](ZVArchive& a) { return Visit(a, major, minor); });
}

// The same version tests as in Save must choose the form, or the reader would meet a layout that
// was not written. The manager is reset in the two older cases too, so nothing of an earlier
// scenario's elements remains.
long ZVScenarioManager::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    if (!HoldsMediaStrings(major, minor)) {
        Reset();
        return 0;
    }
    if (!HoldsElements(major, minor)) {
        Reset();
        return mMediaStrings.Load(major, minor, file);
    }
    long result = ZVSMLoadVisited(file, [&](ZVArchive& a) { return Visit(a, major, minor); });
    // A damaged chunk leaves a manager with its built-ins alone.
    if (result == 0 && !CheckReferences()) result = kzvSMDamaged;
    // The texts are replaced separately, so that a refused chunk leaves none of its texts behind
    // either.
    if (result != 0) {
        Reset();
        mMediaStrings = ZVSMMediaStrings();
    }
    return result;
}

// Looks only at indices and changes nothing. It runs after a successful read, when the lists have
// their final lengths, since a reference may point to an element stored later in the chunk.
bool ZVScenarioManager::CheckReferences() const
{
    // The order is the list number that ForEachReference passes: 0 areas, 1 effects, 2 objects, 3
    // triggers. Changing it would test references against the wrong list.
    const uint32_t sizes[] = {uint32_t(mAreas.size()), uint32_t(mEffects.size()), uint32_t(mObjects.size()),
                              uint32_t(mTriggers.size())};
    bool ok = true;
    auto effectRefs = [&](const ZVSMEffect& e) {
        e.ForEachReference([&](uint32_t list, uint32_t index) {
            // Index 0 is none in every list (triggers too: no trigger).
            if (index != 0 && index >= sizes[list]) ok = false;
        });
        // For camera effects this value is a place among the camera paths, and 0 passes even when
        // there are none. With 3 paths, 1 and 2 pass and 3 is refused.
        if (e.IsCameraEffect() && e.mValueA != 0 && e.mValueA >= mCameraPaths.size()) ok = false;
    };
    for (const auto& t : mTriggers) {
        for (const auto& w : t->mConditions)
            if (w->mCondition >= mConditions.size()) ok = false;
        for (const auto& w : t->mEffects)
            if (w->mEffect >= mEffects.size()) ok = false;
    }
    for (const auto& c : mConditions) {
        // Unlike the trigger below, object 0 gets no exception: it must be in the list like any
        // other.
        if (c->mObject >= mObjects.size()) ok = false;
        if (c->mTrigger != 0 && c->mTrigger >= mTriggers.size()) ok = false;
    }
    for (const auto& e : mEffects) effectRefs(*e);
    // The replay effects have a list of their own but point into the same shared lists, so they go
    // through the same test.
    for (const auto& e : mReplayEffects) effectRefs(*e);
    for (const auto& o : mObjects)
        if (o->mArea >= mAreas.size() || o->mSourceObject >= mObjects.size() || o->mRelatedObject >= mObjects.size()) ok = false;
    for (const auto& r : mAreas)
        if (r->mLinkedArea >= mAreas.size()) ok = false;
    for (const ZVSMPendingEffect& p : mPendingEffects)
        if (p.mEffect >= mEffects.size()) ok = false;
    for (const ZVSMViewEffectState& v : mViewEffects)
        if (v.mEffect >= mEffects.size()) ok = false;
    return ok;
}

// Needs the world's units to be in place already, because an id the world does not know is taken
// as gone. The version numbers are not used, and the result is 0 in each case.
long ZVScenarioManager::RepairPointers(uint32_t, uint32_t)
{
    const ZVWorld& world = GetWorld();
    auto exists = [&world](uint32_t id) { return world.GetUnit(id) != nullptr; };
    mAnimationManager->RepairPointers(exists);
    mGlobalCameras.erase(std::remove_if(mGlobalCameras.begin(), mGlobalCameras.end(), [&](uint32_t id) { return !exists(id); }),
                         mGlobalCameras.end());
    // One lost unit empties the path's whole unit list: with units 7, 8 and 9 and 8 gone, none are
    // kept. The path itself stays, so the numbers by which effects name paths still hold.
    for (auto& path : mCameraPaths)
        if (std::any_of(path->mUnits.begin(), path->mUnits.end(), [&](uint32_t id) { return !exists(id); })) path->mUnits.clear();
    return 0;
}
