// The scenario's decision dialog: the waiting question is laid out with the
// answers it has (the dialog shrinking by the rows it lacks), an answer
// clicked is logged with the question, sent to every machine as the effect
// it fires and closes the dialog; a question without answers is only
// closed; with no question waiting the dialog goes at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "corvane/ui/UIBackground.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUIDecision.h"
#include "halvenmoor/uishell/ZVChatLog.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"

namespace {

class Plain : public UIBackground {
public:
    Plain(unsigned long id, UIForm* form) : UIBackground(id, UILayoutUtility(), form, 1, true) {}
    long LoadBackground() override { return 0; }
    long DrawBackground(const GERectangle&) override { return 0; }
    long UnloadBackground() override { return 0; }
};

// Runs the dialog against two replaced ends: questions come from the waiting vector and sent
// effects end up in fired. A test fills waiting, calls Open, triggers a button and then compares
// fired, the chat log and the form stack.
class DecisionDialogTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        game = AddForm(kzvFormInGame, 2);
        dialog = AddForm(kzvFormDecision, 6);
        text = AddLabel(dialog, kzvDecisionText);
        // The answers one row (45) apart.
        for (unsigned long i = 1; i <= 5; ++i) {
            // Tops are 100, 145, 190, 235 and 280, each button 40 high, which leaves a gap of 5
            // between rows. Button 5 is the close button, in the place below the four answers.
            auto* b = Put(dialog, i,
                          new UIButton(i, nullptr, nullptr, nullptr, GERectangle(40L, long(100 + 45 * (i - 1)), 360L, long(140 + 45 * (i - 1))),
                                       dialog, i, 0, 0, 0, false));
            // All five start hidden, so a button found visible after Open was shown by the dialog
            // itself.
            b->SetDisplayMode(0);
        }
        auto* background = new Plain(kzvDecisionBackground, dialog);
        background->SetRectangle(GERectangle(0L, 0L, 400L, 300L));
        dialog->AddBackground(background);
        ZVBindDecisionForm(manager);
        manager->Push(game, false);
        Cycles(1);
        ZVChatLogClear();
        // Taking a question removes it from the queue, so each opening uses up one. An empty queue
        // answers false and leaves d untouched.
        ZVGetDecisionServices().takeDecision = [this](ZVDecision& d) {
            if (waiting.empty()) return false;
            d = waiting.front();
            waiting.erase(waiting.begin());
            return true;
        };
        // Every message gives up a reference here, whatever its type. The effect is read first,
        // because the message may be gone after Dereference.
        ZVUISetMessageSink([this](NEMessage* m, uint8_t) {
            if (auto* fire = dynamic_cast<ZVMFireScenarioEffect*>(m)) fired.push_back(fire->mEffect);
            m->Dereference();
            return 0L;
        });
    }
    void TearDown() override
    {
        // The sink and the service both capture this, so they are replaced before the fixture is
        // destroyed.
        ZVUISetMessageSink(nullptr);
        ZVGetDecisionServices() = ZVDecisionServices();
        ZVChatLogClear();
        ScreenFixture::TearDown();
    }
    // Effects count up from 40 by position, and an empty answer uses up a number too: "Pay", "",
    // "Bargain" get 40, 41 and 42.
    static ZVDecision Question(std::vector<const char*> answers)
    {
        ZVDecision d;
        d.mSerial = 9;
        d.mText = "Pay the toll?";
        uint32_t effect = 40;
        for (const char* a : answers) d.mOptions.push_back({UWideString(a), effect++});
        return d;
    }
    void Open()
    {
        manager->Push(dialog, false);
        Cycles(2);
    }
    // Any display mode other than 0 counts as shown.
    bool Shown(unsigned long i) const { return dialog->GetControl(i)->GetDisplayMode() != 0; }
    float Top(unsigned long i) const { return dialog->GetControl(i)->GetRectangle().GetTop(); }
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> out;
        for (const ZVChatLine& line : ZVChatLogGet()) out.push_back(static_cast<const char*>(line.mText));
        return out;
    }

    UIForm* game = nullptr;
    UIForm* dialog = nullptr;
    UITextLabel* text = nullptr;
    std::vector<ZVDecision> waiting;
    std::vector<uint32_t> fired;
};

TEST_F(DecisionDialogTest, TheAnswersAreLaidOutAndTheDialogShrinksByTheRowsItLacks)
{
    struct Case {
        const char* what;
        std::vector<const char*> answers;
        std::vector<unsigned long> shown; // buttons shown, in rows
        // How far the top edge moves down: 45 for each of the four rows not used. Two answers give
        // 2 x 45 = 90; with no answer the close button still takes one row, which gives 3 x 45 =
        // 135.
        float shift;
    };
    const Case cases[] = {
        {"four answers", {"Pay", "Refuse", "Bargain", "Wait"}, {1, 2, 3, 4}, 0.0f},
        {"two answers", {"Pay", "Refuse"}, {1, 2}, 90.0f},
        {"an empty answer between", {"Pay", "", "Bargain"}, {1, 3}, 90.0f},
        {"no answer", {}, {5}, 135.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waiting = {Question(c.answers)};
        Open();
        ASSERT_EQ(manager->GetCurrentForm(), dialog);
        EXPECT_EQ(LabelText(text), "Pay the toll?");
        EXPECT_FLOAT_EQ(dialog->GetBackgroundByID(kzvDecisionBackground)->GetRectangle().GetTop(), c.shift);
        for (unsigned long i = 1; i <= 5; ++i) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
            EXPECT_EQ(Shown(i), expected) << "button " << i;
        }
        // Shown buttons close up to consecutive rows. In the third case button 3 stands in row 1,
        // at 100 + 45 + 90 = 235. The loop stops at button 5, whose position is not checked.
        for (size_t row = 0; row < c.shown.size() && c.shown[row] != 5; ++row)
            EXPECT_FLOAT_EQ(Top(c.shown[row]), 100.0f + 45.0f * float(row) + c.shift) << "row " << row;
        manager->Pop(false);
        Cycles(1);
        // The next case starts from the form as it was built.
        dialog->GetBackgroundByID(kzvDecisionBackground)->SetRectangle(GERectangle(0L, 0L, 400L, 300L));
        text->SetLocation(GE2DPoint(10L, 80L));
        for (unsigned long i = 1; i <= 5; ++i) dialog->GetControl(i)->SetLocation(GE2DPoint(40L, long(100 + 45 * (i - 1))));
    }
}

TEST_F(DecisionDialogTest, AClickedAnswerIsLoggedSentAndClosesTheDialog)
{
    waiting = {Question({"Pay", "", "Bargain"})};
    Open();
    // Button numbers follow the answer's position in the question, not its row, so button 3 fires
    // 42 although it is the second one visible.
    dialog->GetControl(3)->FireTriggerEvent(kzvTriggerReleased);
    Cycles(3);
    EXPECT_EQ(fired, std::vector<uint32_t>{42});
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Pay the toll?", "Bargain"}));
    EXPECT_EQ(manager->GetFormStack().back(), game);

    // Without answers the close button only logs the question.
    ZVChatLogClear();
    waiting = {Question({})};
    Open();
    dialog->GetControl(kzvDecisionClose)->FireTriggerEvent(kzvTriggerReleased);
    Cycles(3);
    // The list is not cleared between the steps, so the one entry is still the 42 from the first
    // click.
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Pay the toll?"});
    EXPECT_EQ(manager->GetFormStack().back(), game);

    // Nothing waits: the dialog goes again at once.
    Open();
    // Both questions have been taken by now, so takeDecision answers false on this opening.
    Cycles(2);
    EXPECT_EQ(manager->GetFormStack().back(), game);
    EXPECT_EQ(fired.size(), 1u);
}

} // namespace
