// The media family's kinds: a sound, the on-screen texts, a dialogue and a
// message to players, and the music (a piece, stop, its action level and
// its mood).

#include "halvenmoor/editor/ZVSETSEffectKinds.h"

#include <optional>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSQuestionForm.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

// Each kind's editor sets up one media effect on a pool of panel controls that the kinds share.
// ShowControls captions, fills and places the controls, ShowEffect copies a record into them,
// ApplyEffect copies changes back, and HideControls hides them and undoes bindings and alignments
// so that the next kind finds the pool as it expects. Lists have to be filled before ShowEffect,
// because it selects lines in them. Fields the user left alone keep their stored values, so each
// editor remembers, or has the pool compare, what was last shown. ZVSETSMakeMediaKind picks the
// editor for a kind number.
extern ZVUserInterface* gUserInterface;

namespace {

using namespace zvsets;

// The media kinds' player: any of fixed entries 1 and 3 or a numbered one.
constexpr uint32_t kMediaPlayers = 138;

// The player combo of a kind that addresses players, captioned.
void ShowPlayers(ZVSETSEffectControls& p)
{
    Caption(p.mLabels[2], 20523, 220, 448);
    // The mask goes in before BuildPlayerList, which takes no argument and so has to find its
    // choice of entries in the combo. 138 is 2 + 8 + 128: bits 1 and 3 are the two fixed entries,
    // and 128 is left for the numbered players.
    p.mPlayerCombos[0]->mPlayerMask = kMediaPlayers;
    p.mPlayerCombos[0]->BuildPlayerList();
    Place(p.mPlayerCombos[0], 220, 471);
}

void AppendPlayer(std::string& name, ZVSETSEffectControls& p)
{
    // The player comes from the combo, not from the record, so the name follows a choice that is
    // not yet committed. With no player selected the name still gains the space.
    const std::optional<uint32_t> player = p.mPlayerCombos[0]->GetSelectedPlayer();
    name += ' ';
    if (player) name += ZVSETSPlayerText(*player);
}

// A multi-line box's whole text, written back only when it changed since
// the record was shown.
class ShownText {
public:
    void Show(UIEditBox* box, const UWideString& text)
    {
        box->SetText(text);
        // The baseline is read back from the box instead of being copied from the text, so that
        // any change the box makes to what it is given does not count later as an edit by the
        // user.
        mShown = ZVSETSEditText(box);
    }
    void Read(const UIEditBox* box, UWideString& field)
    {
        const UWideString now = ZVSETSEditText(box);
        // An unchanged box leaves the field exactly as it was stored. After a write the baseline
        // moves along: if "A" was shown and the box now holds "AB", the first Read stores "AB" and
        // a second one does nothing.
        if (now == mShown) return;
        field = now;
        mShown = now;
    }

private:
    UWideString mShown;
};

// A sound played once (no file: the one-shot sounds stop).
class PlaySound : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        // The folder's files have to be listed before ShowEffect looks for the stored name among
        // the lines.
        Fill(p.mFileCombo, ZVSETSFileLines("sounds\\", ".wav,.mp3"));
        // The caption is two strings joined with nothing between them, which is why it is built
        // here and not through Caption, which takes a single string number.
        const std::string caption = std::string(static_cast<const char*>(ZVSETSText(30373))) +
                                    static_cast<const char*>(ZVSETSText(30374));
        p.mLabels[2]->SetRectangle(GERectangle(220L, 473L, 470L, 493L));
        p.mLabels[2]->SetText(UWideString(caption.c_str()));
        Show(p.mLabels[2], true);
        Place(p.mFileCombo, 220, 498);
    }
    void HideControls(ZVSETSEffectControls& p) override { HideAll({p.mLabels[2], p.mFileCombo}); }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { ZVSETSShowFileName(p, e.mMediaName); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { ZVSETSReadFileName(p, e.mMediaName); }
    void AppendNameDetails(std::string& name, const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        unsigned long line = 0;
        UWideString file = e.mMediaName;
        if (p.mFileCombo->GetCurrentSelection(line) == 0 && line < p.mFileCombo->GetListBox()->GetNumLines())
            file = line == 0 ? UWideString() : [&] {
                UWideString text;
                p.mFileCombo->GetListBox()->GetData(text, line);
                return text;
            }();
        name += ' ';
        name += static_cast<const char*>(file);
    }
};

// One of the three on-screen texts: cleared, or given a text.
class ChangeText : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[2], 30370, 220, 448);
        // Three lines, one for each on-screen text, in string order: the line number is the stored
        // mTextSlot, 0 to 2.
        Fill(p.mRefreshCombos[1], Texts(29550, 29552));
        Place(p.mRefreshCombos[1], 220, 471);
        p.mRadioButtons[0]->SetText(ZVSETSText(30371), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(30372), nullptr);
        Place(p.mRadioButtons[0], 220, 496);
        Place(p.mRadioButtons[1], 220, 517);
        Caption(p.mLabels[3], 30376, 440, 448);
        p.mMultiLineBoxes[0]->SetText(UWideString());
        Place(p.mMultiLineBoxes[0], 440, 471);
        // The binding checks the clicked button before it runs this step, so button 0 already
        // tells the new choice here. The step takes the pool as its argument and captures nothing.
        ZVSETSBindPair(p, [](ZVSETSEffectControls& q, UIForm*) { Cleared(q, q.mRadioButtons[0]->GetIsChecked()); });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[2], p.mRefreshCombos[1], p.mRadioButtons[0], p.mRadioButtons[1], p.mLabels[3],
                 p.mMultiLineBoxes[0]});
        // The radio buttons belong to the pool, so the clicks are unbound here; otherwise a click
        // under another kind would still show and hide this kind's text box.
        ZVSETSUnbindPair(p);
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mRefreshCombos[1], e.mTextSlot);
        ZVSETSShowPair(p, e.mOption4 != 0);
        mText.Show(p.mMultiLineBoxes[0], e.mExtraText);
        // Runs after the pair is shown, so that the text box and its caption match the stored
        // choice from the start and not just after a click.
        Cleared(p, e.mOption4 != 0);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadChoice(p.mRefreshCombos[1], e.mTextSlot);
        // ZVSETSReadPair returns the choice now on the panel, true for cleared. The text is read
        // only for the other choice, so a record switched to cleared keeps its old mExtraText, and
        // switching back finds it again.
        if (!ZVSETSReadPair(p, e.mOption4)) mText.Read(p.mMultiLineBoxes[0], e.mExtraText);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        ZVSETSAppendLineText(name, p.mRefreshCombos[1], 29550);
    }

private:
    static void Cleared(ZVSETSEffectControls& p, bool cleared)
    {
        // Checks the buttons without their events, so calling this from a click does not set off
        // another click.
        ZVSETSCheckOnly(p, 0, 2, cleared ? 0 : 1);
        Show(p.mLabels[3], !cleared);
        Show(p.mMultiLineBoxes[0], !cleared);
    }
    ShownText mText;
};

// A message to players, shown for a number of seconds.
class SendMessage : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ShowPlayers(p);
        Caption(p.mLabels[3], 30369, 220, 496);
        p.mNumberBoxes[0]->SetText(UWideString("0"));
        Place(p.mNumberBoxes[0], 220, 519);
        Caption(p.mLabels[4], 30368, 440, 448);
        p.mMultiLineBoxes[0]->SetText(UWideString());
        Place(p.mMultiLineBoxes[0], 440, 471);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        // The same controls as ShowControls places, caption labels included; one left out would
        // stay visible under the next kind.
        HideAll({p.mLabels[2], p.mPlayerCombos[0], p.mLabels[3], p.mNumberBoxes[0], p.mLabels[4], p.mMultiLineBoxes[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], e.mPlayers);
        p.ShowNumber(p.mNumberBoxes[0], e.mSeconds);
        mText.Show(p.mMultiLineBoxes[0], e.mText);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], e.mPlayers);
        p.ReadNumber(p.mNumberBoxes[0], e.mSeconds);
        mText.Read(p.mMultiLineBoxes[0], e.mText);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override { AppendPlayer(name, p); }

private:
    ShownText mText;
};

// The music kinds: a piece of the music table (kind 5), stop (6), and the
// action level (7) or the mood (8) as a number.
class Music : public ZVSETSEffectType {
public:
    // Two values tell the four kinds apart: piece true fills a list of music, a caption number
    // other than 0 asks for a number, and 0 with piece false leaves just the players, which is the
    // stop kind.
    explicit Music(long numberCaption, bool piece) : mNumberCaption(numberCaption), mPiece(piece) {}
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ShowPlayers(p);
        if (mPiece) {
            Caption(p.mLabels[3], 31311, 220, 496);
            std::vector<UWideString> names;
            ZVMusicObjectEntry entry;
            for (size_t i = 0; i < ZVMusicObject::GetCount(); ++i)
                names.emplace_back(ZVMusicObject::GetMusicObject(i, entry) ? entry.mName.c_str() : "");
            Fill(p.mCombos[1], names);
            Place(p.mCombos[1], 220, 519);
        } else if (mNumberCaption != 0) {
            Caption(p.mLabels[3], mNumberCaption, 220, 496);
            p.mNumberBoxes[0]->SetText(UWideString("0"));
            Place(p.mNumberBoxes[0], 220, 519);
        }
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        // Hides the controls of all variants without asking which one was shown, so the list and
        // the number box are both covered.
        HideAll({p.mLabels[2], p.mPlayerCombos[0], p.mLabels[3], p.mCombos[1], p.mNumberBoxes[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], e.mPlayers);
        // mSeconds holds no time here: it is the line in the music table for a piece, and the
        // entered number for the action level or the mood. The stop kind neither shows nor changes
        // it.
        if (mPiece) p.ShowChoice(p.mCombos[1], e.mSeconds);
        if (!mPiece && mNumberCaption != 0) p.ShowNumber(p.mNumberBoxes[0], e.mSeconds);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], e.mPlayers);
        if (mPiece) p.ReadChoice(p.mCombos[1], e.mSeconds);
        if (!mPiece && mNumberCaption != 0) p.ReadNumber(p.mNumberBoxes[0], e.mSeconds);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override { AppendPlayer(name, p); }

private:
    long mNumberCaption;
    bool mPiece;
};

// A dialogue to players: its text, seconds, a voice, the object that
// speaks, and how the camera follows it: scrolled to the speaker (none, the
// speaker only, or up to ten steps of scrolling, stored as -1 to 10) or
// shown through one of the scenario's view effects.
class SendDialog : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ShowPlayers(p);
        // The editor's minimap is put away for as long as this kind is shown; HideControls brings
        // it back with the same label.
        ShowEditorMiniMap(p.mLabels[3], false);
        Fill(p.mFileCombo, ZVSETSFileLines("sounds\\", ".wav,.mp3"));
        const std::string caption = std::string(static_cast<const char*>(ZVSETSText(30373))) +
                                    static_cast<const char*>(ZVSETSText(30374));
        p.mLabels[5]->SetRectangle(GERectangle(220L, 496L, 435L, 515L));
        p.mLabels[5]->SetText(UWideString(caption.c_str()));
        Show(p.mLabels[5], true);
        Place(p.mFileCombo, 220, 519);
        p.mLabels[3]->SetRectangle(GERectangle(220L, 544L, 325L, 563L));
        p.mLabels[3]->SetText(ZVSETSText(30369));
        Show(p.mLabels[3], true);
        p.mNumberBoxes[0]->SetText(UWideString("0"));
        Place(p.mNumberBoxes[0], 330, 544);
        Caption(p.mLabels[4], 30368, 440, 448);
        p.mMultiLineBoxes[0]->SetText(UWideString());
        // The text, then the view choice below it: the row under the panel
        // is the page and file buttons'.
        p.mMultiLineBoxes[0]->SetRectangle(GERectangle(440L, 471L, 739L, 520L));
        Show(p.mMultiLineBoxes[0], true);
        Caption(p.mLabels[6], 30302, 10, 522);
        // The chooser for areas or objects uses this same combo, so the kind is set to objects
        // again before Fill; otherwise the list could still be one of areas.
        p.mScenarioCombos[1]->mKind = kzvTSObject;
        p.mScenarioCombos[1]->Fill();
        Place(p.mScenarioCombos[1], 10, 544);
        p.mRadioButtons[0]->SetText(ZVSETSText(30673), nullptr);
        Place(p.mRadioButtons[0], 440, 523);
        p.mRadioButtons[1]->SetText(ZVSETSText(30674), nullptr);
        Place(p.mRadioButtons[1], 590, 523);
        p.mLabels[7]->SetRectangle(GERectangle(440L, 545L, 519L, 564L));
        Show(p.mLabels[7], true);
        UISlider* slider = p.mSliders[0];
        slider->SetRectangle(GERectangle(522L, 545L, 680L, 564L));
        // Twelve positions, 0 to 11, for the stored values -1 to 10: the slider always stands one
        // above the record.
        slider->SetRange(0, 11);
        slider->SetPageSize(1);
        p.mLabels[8]->SetRectangle(GERectangle(683L, 545L, 739L, 564L));
        p.mLabels[8]->SetAlignment(4);
        ZVScenarioManager* m = ZVSETSManager();
        Fill(p.mCombos[2], m != nullptr ? m->GetViewEffectNames() : std::vector<UWideString>());
        // The view list is only located, not shown, since it takes the slider's place on the row.
        // Mode decides which of the two is visible.
        p.mCombos[2]->SetLocation(GE2DPoint(522.0f, 545.0f));
        ZVSETSEffectControls* pool = &p;
        // The step keeps a pointer to the pool, so the pool has to live until HideControls unbinds
        // it.
        Bind(slider, {1000}, [pool](UIForm*, UIControl*) { ShowScroll(*pool); });
        ZVSETSBindPair(p, [](ZVSETSEffectControls& q, UIForm*) { Mode(q, q.mRadioButtons[0]->GetIsChecked()); });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mSliders[0], {1000});
        ZVSETSUnbindPair(p);
        ShowEditorMiniMap(p.mLabels[3], true);
        // Label 8 is shared, so the alignment set for the scroll text goes back to 1 for its next
        // user.
        p.mLabels[8]->SetAlignment(1);
        HideAll({p.mLabels[2], p.mPlayerCombos[0], p.mLabels[3], p.mNumberBoxes[0], p.mLabels[4], p.mMultiLineBoxes[0],
                 p.mFileCombo, p.mLabels[5], p.mLabels[6], p.mScenarioCombos[1], p.mCombos[2], p.mRadioButtons[0],
                 p.mRadioButtons[1], p.mSliders[0], p.mLabels[7], p.mLabels[8]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], e.mPlayers);
        p.ShowNumber(p.mNumberBoxes[0], e.mSeconds);
        mText.Show(p.mMultiLineBoxes[0], e.mText);
        p.ShowChoice(p.mScenarioCombos[1], e.mTargetObject);
        ZVSETSShowFileName(p, e.mMediaName);
        // The stored -1 to 10 becomes 0 to 11. A stored 3 puts the slider on 4, and ShowScroll
        // then writes "3" beside it. ShowScroll is called directly so that the label is right
        // without waiting for a slider event.
        p.ShowSlider(p.mSliders[0], e.mValueA + 1);
        ShowScroll(p);
        const bool scrolled = e.mViewEffect < 0;
        ZVScenarioManager* m = ZVSETSManager();
        p.ShowChoice(p.mCombos[2], scrolled || m == nullptr ? 0u : m->CountViewEffectsBefore(uint32_t(e.mViewEffect)) -
                                                                      m->CountViewEffectsBefore(ZVScenarioManager::kBuiltInEffects));
        ZVSETSShowPair(p, scrolled);
        Mode(p, scrolled);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], e.mPlayers);
        p.ReadNumber(p.mNumberBoxes[0], e.mSeconds);
        mText.Read(p.mMultiLineBoxes[0], e.mText);
        p.ReadChoice(p.mScenarioCombos[1], e.mTargetObject);
        ZVSETSReadFileName(p, e.mMediaName);
        // Starts from the stored value, so an unmoved slider gives the same number back after the
        // 1 is taken off. Position 0 becomes -1 again.
        uint32_t scroll = e.mValueA + 1;
        p.ReadSlider(p.mSliders[0], scroll);
        e.mValueA = scroll - 1;
        // The view: none while scrolling, else the picked view effect.
        uint8_t scrolled = e.mViewEffect < 0 ? 1 : 0;
        // The pair is read into a local copy, because the record has no such flag: a negative
        // mViewEffect means scrolling. Comparing the returned choice with the record shows whether
        // the user switched.
        const bool modeChanged = ZVSETSReadPair(p, scrolled) != (e.mViewEffect < 0);
        // An impossible line as a marker: ReadChoice replaces it only if the user picked another
        // line since the record was shown.
        uint32_t line = ~0u;
        p.ReadChoice(p.mCombos[2], line);
        ZVScenarioManager* m = ZVSETSManager();
        if (p.mRadioButtons[0]->GetIsChecked()) {
            // Scrolling wins over whatever the hidden view list has selected.
            e.mViewEffect = -1;
        } else if ((modeChanged || line != ~0u) && m != nullptr) {
            unsigned long picked = 0;
            if (p.mCombos[2]->GetCurrentSelection(picked) == 0 && picked < p.mCombos[2]->GetListBox()->GetNumLines()) {
                const uint32_t index = m->GetNthViewEffectIndex(
                    uint32_t(picked) + m->CountViewEffectsBefore(ZVScenarioManager::kBuiltInEffects));
                if (index < m->mEffects.size()) e.mViewEffect = int32_t(index);
            } else if (modeChanged) {
                // Switched to a view, but no line is selected: the record stays on scrolling
                // instead of naming an effect that was not chosen.
                e.mViewEffect = -1;
            }
        }
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override { AppendPlayer(name, p); }

private:
    // The slider's meaning: 0 no scrolling, 1 to the speaker, then steps.
    static void ShowScroll(ZVSETSEffectControls& p)
    {
        const long v = p.mSliders[0]->GetCurrentRangeValue();
        p.mLabels[8]->SetText(v == 0   ? ZVSETSText(30462)
                              : v == 1 ? ZVSETSText(20573)
                                       : UWideString(std::to_string(v - 1).c_str()));
    }
    // Scrolling shows the slider; a view, the list of view effects.
    static void Mode(ZVSETSEffectControls& p, bool scrolled)
    {
        // The radio buttons are not touched here; ZVSETSShowPair or the click binding has already
        // set them.
        Show(p.mSliders[0], scrolled);
        Show(p.mLabels[8], scrolled);
        Show(p.mCombos[2], !scrolled);
        p.mLabels[7]->SetText(ZVSETSText(scrolled ? 20572 : 30672));
    }

    ShownText mText;
};

// A question to players with up to four answers, each leading to an effect
// of the scenario; the answers are edited in the question form, and reach
// the record at the next commit.
class Question : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ShowPlayers(p);
        p.mButtons[0]->SetText(ZVSETSText(13034), nullptr);
        p.mButtons[0]->SetRectangle(GERectangle(220L, 500L, 395L, 525L));
        Show(p.mButtons[0], true);
        Caption(p.mLabels[4], 30368, 440, 448);
        p.mMultiLineBoxes[0]->SetText(UWideString());
        Place(p.mMultiLineBoxes[0], 440, 471);
        // The form is made at the first showing and then reused for as long as this editor lives.
        // The editor owns it, and the pool just gets a plain pointer.
        if (mForm == nullptr) {
            UIForm* owner = p.mScreen->GetForm();
            mForm = std::make_unique<ZVSETSQuestionForm>(owner != nullptr ? owner->GetManager() : nullptr);
            p.mQuestionForm = mForm.get();
        }
        // Closing the form brings the answers into mAnswers, with the earlier ones passed in as
        // the base, and not into the record; ApplyEffect does that.
        mForm->mOnClose = [this] {
            mAnswers = mForm->Read(mAnswers);
            if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
        };
        Bind(p.mButtons[0], {1008}, [this](UIForm*, UIControl*) {
            // Without the form in the data the button does nothing.
            if (mForm->Prepare(mAnswers) && gUserInterface != nullptr)
                gUserInterface->PostPushForm(mForm->GetForm(), true);
        });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mButtons[0], {1008});
        HideAll({p.mLabels[2], p.mPlayerCombos[0], p.mLabels[4], p.mMultiLineBoxes[0], p.mButtons[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], e.mPlayers);
        mText.Show(p.mMultiLineBoxes[0], e.mText);
        mAnswers = e.mAnswers;
        // A second copy serves as the baseline, so that ApplyEffect can tell edited answers from
        // those just shown.
        mShownAnswers = e.mAnswers;
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], e.mPlayers);
        mText.Read(p.mMultiLineBoxes[0], e.mText);
        // The record's answers are replaced as a whole, and only if they differ from the baseline,
        // which then moves on so that a second commit without edits writes nothing.
        if (mAnswers != mShownAnswers) e.mAnswers = mAnswers;
        mShownAnswers = mAnswers;
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override { AppendPlayer(name, p); }

private:
    ShownText mText;
    std::vector<ZVSMEAnswer> mAnswers;
    std::vector<ZVSMEAnswer> mShownAnswers;
    std::unique_ptr<ZVSETSQuestionForm> mForm;
};

} // namespace

// Returns a new editor that the caller owns. The four music kinds share one class and differ by
// its two arguments; the action level and the mood differ in their caption alone.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeMediaKind(uint32_t kind)
{
    switch (kind) {
    case ZVSMEffect::kPlaySound: return std::make_unique<PlaySound>();
    case ZVSMEffect::kChangeText: return std::make_unique<ChangeText>();
    case ZVSMEffect::kSendDialog: return std::make_unique<SendDialog>();
    case ZVSMEffect::kSendMessage: return std::make_unique<SendMessage>();
    case ZVSMEffect::kQuestion: return std::make_unique<Question>();
    case ZVSMEffect::kPlayMusic: return std::make_unique<Music>(0, true);
    case ZVSMEffect::kStopMusic: return std::make_unique<Music>(0, false);
    case ZVSMEffect::kMusicAction: return std::make_unique<Music>(31309, false);
    case ZVSMEffect::kMusicMood: return std::make_unique<Music>(31310, false);
    default: return nullptr;
    }
}
