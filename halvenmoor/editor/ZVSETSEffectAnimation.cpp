// The set-animation kind of the object family: a timed sequence of unit
// animations with an optional sound, edited as a list, previewed on the map.

#include "halvenmoor/editor/ZVSEAPreview.h"
#include "halvenmoor/editor/ZVSETSEffectKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

using namespace zvsets;

// Kinds run from 0 to 33. The animation combo gets one text per kind, 29825 to 29858, so its line
// number is the kind itself, and the same bound guards the index into a model's timings.
constexpr int32_t kAnimationKinds = 34;
static_assert(size_t(kAnimationKinds) == krtsAnimationCount, "one line per animation kind of a model");
// The length counted for an entry whose animation length is not known.
constexpr float kUnknownLength = 1000.0f;

// A start time as the sort and the lines take it: not finite counts as 0.
float StartOf(const ZVSMEAnimationData& entry) { return std::isfinite(entry.mStartTime) ? entry.mStartTime : 0.0f; }

// Keeps two decimals only: 1500 becomes "1.50", but 1234 becomes "1.23" and would read back as
// 1230. A start shown in the time box must therefore not be written back unless the box was
// edited.
std::string Seconds(float milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(milliseconds) * 0.001);
    return text;
}

// Kind 2 gives text 29827. A number outside the known kinds, which a record may hold, is shown as
// plain digits, so 40 reads "40".
UWideString AnimationName(int32_t kind)
{
    if (kind >= 0 && kind < kAnimationKinds) return ZVSETSText(29825 + kind);
    return UWideString(std::to_string(kind).c_str());
}

// The units of the subject of the subject combo's line, from a resolved
// copy; none without a line or an object.
std::vector<uint32_t> SubjectUnits(ZVSETSEffectControls& p)
{
    // The combo's line value is the object's number in the scenario. The result holds unit ids,
    // not pointers, so each later use has to look the unit up again.
    ZVScenarioManager* m = ZVSETSManager();
    uint32_t line = 0;
    const ZVSMObject* object = m != nullptr && p.mScenarioCombos[1]->GetLine(line) ? m->GetObject(line) : nullptr;
    if (object == nullptr) return {};
    return ZVSEAPreview::ResolvedCopy(*m, *object).mUnits;
}

// Edits a working copy of the record's steps. ShowEffect loads mEntries and binds the events, the
// handlers change mEntries and rebuild the list, and ApplyEffect writes the result into the
// record. The handlers take line n of the list as mEntries[n], so a handler that adds, removes or
// reorders entries has to end in FillList.
class SetAnimation : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[4], 31290, 220, 448);
        Place(p.mLabels[4], 220, 448, 120);
        p.mCheckBoxes[0]->SetText(ZVSETSText(13009), nullptr);
        Place(p.mCheckBoxes[0], 345, 448, 80);
        Fill(p.mFileCombo, ZVSETSFileLines("sounds\\", ".wav,.mp3"));
        Place(p.mFileCombo, 220, 470);
        Caption(p.mLabels[3], 30507, 220, 495);
        Fill(p.mCombos[1], Texts(29825, 29825 + kAnimationKinds - 1));
        Place(p.mCombos[1], 220, 517);
        // The index order is the one Attach relies on: preview, add, remove, change. The rows
        // differ from it on purpose of layout: change, at 496, stands above remove, at 519.
        const long texts[] = {13009, 30508, 20539, 30510};
        const long rows[] = {448, 473, 519, 496};
        for (size_t i = 0; i < 4; ++i) {
            p.mButtons[i]->SetText(ZVSETSText(texts[i]), nullptr);
            Place(p.mButtons[i], 430, rows[i]);
        }
        p.mSingleList->SetBgOpacity(0.4f);
        Place(p.mSingleList, 535, 448);
        // The start row just below the list, clear of the file buttons.
        p.mLabels[5]->SetRectangle(GERectangle(535L, 547L, 659L, 566L));
        p.mLabels[5]->SetText(ZVSETSText(30509));
        Show(p.mLabels[5], true);
        // ShowSequenceEnd writes nothing for an empty sequence, so the box needs a start value of
        // its own.
        p.mRealBox->SetText(UWideString("0"));
        Place(p.mRealBox, 661, 547);
        p.mCheckBoxes[1]->SetText(ZVSETSText(30511), nullptr);
        Place(p.mCheckBoxes[1], 722, 547, 76);
    }
    // The six events go with the controls: a later kind or family finds
    // the shared controls without them.
    void HideControls(ZVSETSEffectControls& p) override
    {
        Detach(p);
        // The subject combo, mScenarioCombos[1], is not in this list: this kind listens to it but
        // neither places nor hides it.
        HideAll({p.mCheckBoxes[0], p.mCheckBoxes[1], p.mFileCombo, p.mLabels[4], p.mLabels[5], p.mCombos[1],
                 p.mButtons[0], p.mButtons[1], p.mButtons[2], p.mButtons[3], p.mSingleList, p.mLabels[3],
                 p.mRealBox});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // A copy, so that Add, Remove and Change leave the record alone until a commit.
        mEntries = e.mAnimationSteps;
        Attach(p);
        ZVSETSShowFileName(p, e.mMediaName);
        {
            ZVSETSMute mute(p.mCombos[1], {1003});
            p.mCombos[1]->SetCurrentSelection(0);
        }
        const std::vector<uint32_t> units = SubjectUnits(p);
        ShowSequenceEnd(p, units);
        // Neither sorted nor reselected: the entries stay in the record's order, so showing an
        // effect does not by itself make mEntries differ from the record at the next commit.
        FillList(p, units, false, false);
        // In this kind mUseAreaB is the switch for the sound: Execute passes the file name on only
        // when it is 1.
        p.ShowCheck(p.mCheckBoxes[0], e.mUseAreaB);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        unsigned long line = 0;
        // Takes in a time that was typed for the selected entry but has not reached it through
        // Change. RealChanged keeps out a value the editor itself put in the box, such as the
        // offered end of the sequence.
        if (p.mSingleList->GetCurrentSelection(line) == 0 && line < mEntries.size() && p.RealChanged(p.mRealBox)) {
            const float start = TimeBox(p);
            // A negated equality instead of a plain inequality test on order: a stored start that
            // is not a number equals nothing, so it is replaced too. Sorting is needed only when
            // the start moves.
            if (!(start == mEntries[line].mStartTime)) {
                mEntries[line].mStartTime = start;
                Sort();
            }
            p.MarkRealShown(p.mRealBox);
        }
        if (!(mEntries == e.mAnimationSteps)) e.mAnimationSteps = mEntries;
        ZVSETSReadFileName(p, e.mMediaName);
        p.ReadCheck(p.mCheckBoxes[0], e.mUseAreaB);
        // A preview in progress ends with the commit.
        if (ZVScenarioManager* m = ZVSETSManager(); m != nullptr && m->mAnimationManager != nullptr)
            m->mAnimationManager->StopAllAnimations();
    }

    const std::vector<ZVSMEAnimationData>& Entries() const { return mEntries; }

private:
    void Attach(ZVSETSEffectControls& p)
    {
        ZVSETSEffectControls* pool = &p;
        // Preview needs no entries from here, since it plays what the record holds after the
        // commit. The other handlers capture this editor and the panel, so both must outlive the
        // bindings.
        Bind(p.mButtons[0], {1008}, [pool](UIForm*, UIControl*) { Preview(*pool); });
        Bind(p.mButtons[1], {1008}, [this, pool](UIForm*, UIControl*) { Add(*pool); });
        Bind(p.mButtons[2], {1008}, [this, pool](UIForm*, UIControl*) { Remove(*pool); });
        // One handler serves the change button, the time box and the loop check, and it rewrites
        // the whole selected entry. The animation combo is not bound, so a newly picked animation
        // enters the entry only when one of these three fires.
        const auto change = [this, pool](UIForm*, UIControl*) { Change(*pool); };
        Bind(p.mButtons[3], {1008}, change);
        Bind(p.mRealBox, {1009}, change);
        Bind(p.mCheckBoxes[1], {1001, 1002}, change);
        Bind(p.mSingleList, {1003}, [this, pool](UIForm*, UIControl*) { ChangeSelection(*pool); });
        Bind(p.mScenarioCombos[1], {1003}, [this, pool](UIForm*, UIControl*) { ChangeObject(*pool); });
    }
    // Has to name the same controls and event numbers as Attach. One left out would keep calling
    // this editor from a control that another kind is using.
    static void Detach(ZVSETSEffectControls& p)
    {
        for (UIButton* button : p.mButtons) Unbind(button, {1008});
        Unbind(p.mRealBox, {1009});
        Unbind(p.mCheckBoxes[1], {1001, 1002});
        Unbind(p.mSingleList, {1003});
        Unbind(p.mScenarioCombos[1], {1003});
    }

    // The time box in milliseconds: not finite counts as 0, and the time
    // stays within a day.
    static float TimeBox(ZVSETSEffectControls& p)
    {
        const double seconds = ZVSETSEditNumber(p.mRealBox);
        // 2.5 in the box gives 2500, -3 gives 0, and 90000 is held to 86400000, the milliseconds
        // of one day.
        return static_cast<float>(std::clamp(seconds, 0.0, 86400.0) * 1000.0);
    }
    ZVSMEAnimationData FromControls(ZVSETSEffectControls& p) const
    {
        ZVSMEAnimationData entry;
        entry.mStartTime = TimeBox(p);
        unsigned long kind = 0;
        // The combo line is the animation kind; with no line selected the entry gets kind 0.
        entry.mAnimation = p.mCombos[1]->GetCurrentSelection(kind) == 0 ? static_cast<int32_t>(kind) : 0;
        entry.mLoop = p.mCheckBoxes[1]->GetIsChecked() ? 1 : 0;
        return entry;
    }
    void Sort()
    {
        // The order goes by StartOf because a start that is not a number would break the ordering
        // std::sort functions require. Being stable, the sort leaves entries with equal starts in
        // their present order.
        std::stable_sort(mEntries.begin(), mEntries.end(),
                         [](const ZVSMEAnimationData& a, const ZVSMEAnimationData& b) { return StartOf(a) < StartOf(b); });
    }
    // An entry of length 1500 that starts at 3000 without looping gives its name, "(1.50)", "/ar"
    // and "3.00". With no units the brackets are left out altogether, while an unknown length
    // leaves them empty.
    static UWideString Line(const std::vector<uint32_t>& units, const ZVSMEAnimationData& entry)
    {
        std::string text = static_cast<const char*>(AnimationName(entry.mAnimation));
        // The animation's length on the model of the subject's first unit;
        // empty brackets when it is not known.
        if (!units.empty()) {
            const std::optional<uint32_t> length = ZVSEAPreview::AnimationLength(units[0], entry.mAnimation);
            text += "(" + (length ? Seconds(float(*length)) : std::string()) + ")";
        }
        text += entry.mLoop == 1 ? "/ar/g255/r0/b0#" : "/ar";
        text += Seconds(StartOf(entry));
        return UWideString(text.c_str());
    }
    // With keep, the selection follows the entry, not the line. If starts are 0, 1000 and 2000 and
    // the second is changed to 3000, sorting moves it to index 2 and that line is selected.
    void FillList(ZVSETSEffectControls& p, const std::vector<uint32_t>& units, bool sort, bool keep)
    {
        unsigned long line = 0;
        const bool kept = keep && p.mSingleList->GetCurrentSelection(line) == 0 && line < mEntries.size();
        // Copied by value before the sort, as an index or reference would point to another entry
        // afterwards. Of several equal entries the first is found, which shows the same values.
        const ZVSMEAnimationData remembered = kept ? mEntries[line] : ZVSMEAnimationData();
        if (sort) Sort();
        // Without the mute, rebuilding the list could run ChangeSelection, which overwrites the
        // time box, the combo and the loop check.
        ZVSETSMute mute(p.mSingleList, {1003});
        p.mSingleList->DeleteAllEntries();
        for (const ZVSMEAnimationData& entry : mEntries) p.mSingleList->AppendLine(Line(units, entry));
        if (!kept) return;
        const auto at = std::find(mEntries.begin(), mEntries.end(), remembered);
        if (at != mEntries.end()) p.mSingleList->ChangeSelectionIndex(static_cast<unsigned long>(at - mEntries.begin()), false, true);
    }
    // The time box offers the end of the sequence as the next entry's
    // start. It is an offer, not an edit of the selected entry: a commit
    // takes the box into that entry only once the author has changed it.
    void ShowSequenceEnd(ZVSETSEffectControls& p, const std::vector<uint32_t>& units)
    {
        // With no entries or no units the box keeps what it shows.
        if (mEntries.empty() || units.empty()) return;
        const std::optional<uint32_t> length = ZVSEAPreview::AnimationLength(units[0], mEntries.back().mAnimation);
        // A last entry starting at 1000 with length 500 offers 1.50; with its length unknown, 1000
        // is added instead and the box offers 2.00. Only the last entry counts, so callers that
        // sort must do so first.
        const float end = StartOf(mEntries.back()) + (length ? float(*length) : kUnknownLength);
        p.mRealBox->SetText(UWideString(Seconds(end).c_str()));
        p.MarkRealShown(p.mRealBox);
    }

    void Add(ZVSETSEffectControls& p)
    {
        mEntries.push_back(FromControls(p));
        const std::vector<uint32_t> units = SubjectUnits(p);
        {
            // The new line is appended and selected before the sort so that FillList, called with
            // keep, remembers the new entry and selects it again wherever it lands.
            ZVSETSMute mute(p.mSingleList, {1003});
            p.mSingleList->AppendLine(Line(units, mEntries.back()));
            p.mSingleList->ChangeSelectionIndex(static_cast<unsigned long>(mEntries.size() - 1), false, true);
        }
        FillList(p, units, true, true);
        // Lets entries be chained: after adding one at 0 with length 1500 the box shows 1.50, and
        // the next Add starts there.
        ShowSequenceEnd(p, units);
    }
    void Remove(ZVSETSEffectControls& p)
    {
        unsigned long line = 0;
        if (p.mSingleList->GetCurrentSelection(line) != 0 || line >= mEntries.size()) return;
        mEntries.erase(mEntries.begin() + long(line));
        // Removing an entry leaves the rest in order, and the selected one is gone, so there is
        // nothing to sort or to keep.
        FillList(p, SubjectUnits(p), false, false);
    }
    void Change(ZVSETSEffectControls& p)
    {
        unsigned long line = 0;
        if (p.mSingleList->GetCurrentSelection(line) != 0 || line >= mEntries.size()) return;
        mEntries[line] = FromControls(p);
        // The box's value is now in the entry; marking it as shown stops the next commit from
        // taking it as a fresh edit.
        p.MarkRealShown(p.mRealBox);
        FillList(p, SubjectUnits(p), true, true);
    }
    void ChangeSelection(ZVSETSEffectControls& p)
    {
        unsigned long line = 0;
        if (p.mSingleList->GetCurrentSelection(line) != 0 || line >= mEntries.size()) return;
        const ZVSMEAnimationData& entry = mEntries[line];
        {
            ZVSETSMute mute(p.mCombos[1], {1003});
            if (entry.mAnimation >= 0 && entry.mAnimation < kAnimationKinds)
                p.mCombos[1]->SetCurrentSelection(static_cast<unsigned long>(entry.mAnimation));
        }
        p.mRealBox->SetText(UWideString(Seconds(StartOf(entry)).c_str()));
        // The box may hold a rounded time. Marked as shown, "1.23" for a start of 1234 leaves the
        // entry at 1234 on commit.
        p.MarkRealShown(p.mRealBox);
        // The check's events run Change, which would rewrite this very entry from the controls
        // while they are being filled from it.
        ZVSETSMute mute(p.mCheckBoxes[1], {1001, 1002});
        p.mCheckBoxes[1]->SetCheckedWithoutEventTrigger(entry.mLoop != 0);
    }
    // Another subject may have another model, so the lengths in the lines and the offered end are
    // worked out anew. The units are resolved once and serve both.
    void ChangeObject(ZVSETSEffectControls& p)
    {
        const std::vector<uint32_t> units = SubjectUnits(p);
        FillList(p, units, true, false);
        ShowSequenceEnd(p, units);
    }
    static void Preview(ZVSETSEffectControls& p)
    {
        ZVSETriggerScreen* screen = p.mScreen;
        ZVScenarioManager* m = ZVSETSManager();
        auto* effectTab = screen != nullptr ? dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect)) : nullptr;
        const ZVSMEffect* e = effectTab != nullptr ? effectTab->GetRecord() : nullptr;
        // It runs from the interface's queue, after this event: its commit
        // and new showing replace the events of the panel.
        if (m == nullptr || e == nullptr || gUserInterface == nullptr) return;
        // The action runs later and commits first, so it carries the effect's index and looks the
        // record up then, rather than holding a pointer across the commit.
        auto* preview = new ZVSEAPreview(m->GetEffectIndex(e));
        gUserInterface->AddAction(preview);
        // Gives up the reference held here since the creation; the pointer must not be used after
        // this.
        preview->Dereference();
    }

    std::vector<ZVSMEAnimationData> mEntries;
};

} // namespace

ZVSMObject ZVSEAPreview::ResolvedCopy(ZVScenarioManager& manager, const ZVSMObject& object)
{
    // The lock is skipped when Execute has marked the world as held. Resolving works on a copy, so
    // the scenario's own object keeps its units and flags.
    TSReadWriteLock* lock = sWorldHeld ? nullptr : gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    ZVSMObject copy;
    copy = object;
    copy.UpdateUnits(manager, false, false);
    if (lock != nullptr) lock->ReadUnlock();
    // Resolved once: the animation manager keeps these units.
    copy.mDynamic = 0;
    copy.mResolved = copy.mUnits.empty() ? 0 : 1;
    return copy;
}

std::optional<uint32_t> ZVSEAPreview::AnimationLength(uint32_t unitId, int32_t kind)
{
    // Checked before the lock is taken, as the kind may come straight from a record and would
    // otherwise index past the model's timings.
    if (kind < 0 || kind >= kAnimationKinds) return std::nullopt;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    if (lookup == nullptr) return std::nullopt;
    TSReadWriteLock* lock = sWorldHeld ? nullptr : gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    // Between ReadLock and ReadUnlock there must be no early return, so each failure just leaves
    // this empty and falls through to the unlock.
    std::optional<uint32_t> length;
    // The ids were gathered under an earlier lock, so the unit may be gone by now; a null or a
    // unit of another class leaves the length unknown.
    const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unitId));
    if (const RTSUnitDescriptor* model = unit != nullptr ? lookup(*unit) : nullptr) {
        const RTSUnitDescriptor::AnimationTiming& timing = model->GetTiming(size_t(kind));
        // Frames 10 to 40 at a duration of 33 give 30 * 33 = 990 milliseconds. A last frame not
        // past the first gives a known length of 0, which is not the same as an unknown one. The
        // product is formed in 64 bits so that it cannot wrap before the limit applies.
        const uint32_t frames = timing.mLastFrame > timing.mFirstFrame ? timing.mLastFrame - timing.mFirstFrame : 0;
        // Numbers from a model file: a day at most.
        length = uint32_t(std::min<uint64_t>(uint64_t(frames) * timing.mFrameDuration, 86400000u));
    }
    if (lock != nullptr) lock->ReadUnlock();
    return length;
}

long ZVSEAPreview::Execute()
{
    // Actions run with the world held for writing: the commit and the new
    // showing below take no read lock of their own.
    struct Held {
        // Set before the commit, since the showing reaches ResolvedCopy and AnimationLength; the
        // destructor clears it on each of the returns below.
        Held() { sWorldHeld = true; }
        ~Held() { sWorldHeld = false; }
    } held;
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen();
    if (screen != nullptr) {
        // Has to come before PlayAnimation: this kind's ApplyEffect stops all animations, so a
        // later commit would end the preview just started. It also brings unsaved edits into the
        // record that is played.
        screen->ApplyChanges();
        screen->Refresh();
    }
    ZVScenarioManager* m = ZVSETSManager();
    // Looked up only after the commit and the new showing; an index that no longer yields an
    // effect ends the preview quietly.
    const ZVSMEffect* e = m != nullptr ? m->GetEffect(mEffectIndex) : nullptr;
    if (e == nullptr || m->mAnimationManager == nullptr) return 0;
    const ZVSMObject* object = m->GetObject(e->mTargetObject);
    if (object == nullptr) return 0;
    ZVSMObject copy = ResolvedCopy(*m, *object);
    if (copy.mUnits.empty()) return 0;
    // The steps come from the record, not from the editor's list. The copy is local and ends with
    // this call, so only its address for the duration of the call is passed.
    m->mAnimationManager->PlayAnimation(&copy, e->mUseAreaB == 1 ? e->mMediaName : UWideString(), e->mAnimationSteps);
    return 0;
}

// SetAnimation is local to this file, so the rest of the editor gets it only through this function
// and the base class.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeAnimationKind() { return std::make_unique<SetAnimation>(); }
