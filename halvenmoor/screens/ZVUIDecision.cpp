/*
 * Takes one waiting question, lays it out on the dialog and passes the chosen answer on. The open
 * event hides what the dialog showed before, shifts the background and text down by the unused
 * rows, then packs the filled answers from the top. Each shown button gets an event holding its
 * own copies of the effect number and the texts, so a release later needs nothing from the open
 * event. That release logs question and answer, sends the effect and posts the pop of the form. A
 * question with no filled answer shows the close button, whose event logs the question and sends
 * nothing.
 */
#include "halvenmoor/screens/ZVUIDecision.h"

#include <cmath>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/uishell/ZVChatLog.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Option i goes to control kzvDecisionFirstOption + i, so a fifth option would land on control 5,
// the close button. Options past the fourth are ignored.
constexpr size_t kMostOptions = 4;

void Log(const UWideString& text)
{
    ZVChatLine line;
    line.mText = text;
    line.mKind = kzvChatKindDialogue;
    ZVChatLogAdd(line);
}

void Close()
{
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
}

// Sets an absolute position, whatever the name suggests: callers pass coordinates with the shift
// already added. The casts drop fractions, so 120.9 becomes 120.
void MoveBy(UIControl* control, float left, float top)
{
    if (control != nullptr) control->SetLocation(GE2DPoint(long(left), long(top)));
}

} // namespace

// One instance for the whole program. Until takeDecision is set, the open event closes the dialog
// as if no question waited.
ZVDecisionServices& ZVGetDecisionServices()
{
    static ZVDecisionServices services;
    return services;
}

long ZVUIEMGOpenDesicionTree::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVDecision decision;
    const auto& take = ZVGetDecisionServices().takeDecision;
    // The form is tested before take is called, because taking removes the question from those
    // waiting and it would be lost without a form to show it.
    if (form == nullptr || !take || !take(decision)) {
        // Nothing to ask: the dialog goes again.
        Close();
        return 0;
    }
    // What an earlier question showed goes first.
    for (unsigned long i = kzvDecisionFirstOption; i <= kzvDecisionClose; ++i)
        if (UIControl* control = form->GetControl(i)) control->SetDisplayMode(0);
    UIControl* first = form->GetControl(kzvDecisionFirstOption);
    UIControl* second = form->GetControl(kzvDecisionFirstOption + 1);
    // The height of one row, measured between the bottoms of the first two buttons: bottoms at 300
    // and 328.6 give 28. If either button is missing it is 0 and nothing shifts.
    const float spacing = first != nullptr && second != nullptr
                              ? std::floor(second->GetRectangle().GetBottom() - first->GetRectangle().GetBottom())
                              : 0.0f;
    size_t count = 0;
    for (size_t i = 0; i < decision.mOptions.size() && i < kMostOptions; ++i)
        if (decision.mOptions[i].mText.GetLength() > 0) ++count;
    // Unused rows times row height. Two filled answers at a spacing of 28 shift by 56, four shift
    // by 0; no answer counts as one and shifts by three rows.
    const float shift = (count == 0 ? 3.0f : float(kMostOptions - count)) * spacing;
    if (UIBackground* background = form->GetBackgroundByID(kzvDecisionBackground)) {
        GERectangle r = background->GetRectangle();
        r.SetTop(r.GetTop() + shift);
        background->SetRectangle(r);
    }
    if (auto* text = dynamic_cast<UITextLabel*>(form->GetControl(kzvDecisionText))) {
        text->SetText(UWideString());
        text->SetText(ZVLiteralText(decision.mText));
        text->SetDisplayMode(1);
        MoveBy(text, text->GetRectangle().GetLeft(), text->GetRectangle().GetTop() + shift);
    }
    // An answer is written in its button's own style, or, for a button made
    // without a text of its own, in the question's: a text set without a
    // style is kept but never drawn.
    const UIStyledText* answerStyle = nullptr;
    if (auto* question = dynamic_cast<UITextLabel*>(form->GetControl(kzvDecisionText)))
        if (const UITextObject* object = question->GetTextObject()) answerStyle = object->GetDefaultText();
    // Read before the loop, since the loop moves the first button and the later rows still need
    // its old top.
    const float firstTop = first != nullptr ? std::floor(first->GetRectangle().GetTop()) : 0.0f;
    // Counts shown answers, not options: with only options 0 and 2 filled, the third button moves
    // up to row 1 and leaves no gap.
    size_t row = 0;
    for (size_t i = 0; i < decision.mOptions.size() && i < kMostOptions; ++i) {
        const ZVSMEAnswer& option = decision.mOptions[i];
        auto* button = dynamic_cast<UIButton*>(form->GetControl(kzvDecisionFirstOption + i));
        if (option.mText.GetLength() == 0 || button == nullptr) continue;
        const UITextObject* own = button->GetTextObject();
        const UIStyledText* ownStyle = own != nullptr ? own->GetDefaultText() : nullptr;
        button->SetText(option.mText, ownStyle != nullptr ? ownStyle : answerStyle);
        button->SetDisplayMode(1);
        MoveBy(button, button->GetRectangle().GetLeft(), firstTop + float(row) * spacing + shift);
        ++row;
        ZVBindTrigger(button, kzvTriggerReleased,
                      new ZVUIEMGFireDesicionTreeEffect(option.mEffect, decision.mText, option.mText));
    }
    // With at least one answer the close button stays hidden from the loop above, so the dialog
    // offers no way past the answers.
    if (count == 0) {
        if (UIControl* close = form->GetControl(kzvDecisionClose)) {
            close->SetDisplayMode(1);
            ZVBindTrigger(close, kzvTriggerReleased, new ZVUIEMGLeaveDesicionTree(decision.mText));
        }
    }
    // A game of one machine waits while its player decides.
    if (const auto& pause = ZVGetScenarioServices().pauseForDialog) pause();
    return 0;
}

long ZVUIEMGFireDesicionTreeEffect::ProcessEvent(UIForm*, UIEntity*)
{
    // The question goes into the log before the answer so that the two lines read in order.
    Log(mQuestion);
    Log(mAnswer);
    ZVUISendToAll(new ZVMFireScenarioEffect(mEffect));
    Close();
    return 0;
}

long ZVUIEMGLeaveDesicionTree::ProcessEvent(UIForm*, UIEntity*)
{
    Log(mQuestion);
    Close();
    return 0;
}

void ZVBindDecisionForm(UIManager* manager)
{
    if (UIForm* form = ZVGetForm(manager, kzvFormDecision)) ZVBindFormOpenEvent(form, new ZVUIEMGOpenDesicionTree);
}
