// Help texts in tooltip and in-place mode on the test clock, the tooltip's
// placement and removal, and the pop-up slot.
#include <gtest/gtest.h>

#include "corvane/ui/UITextLabel.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;

std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// A control with help text under (100, 100)-(199, 199), another without at
// (300, 100)-(399, 199), and the help label 100 x 20 at index 2.
struct HelpFixture : ControlFixture {
    uitest::Fonts fonts;
    uitest::TestControl* helped = nullptr;
    uitest::TestControl* silent = nullptr;
    UITextLabel* label = nullptr;
    struct CountingLabel;

    // Open comes first because the controls need the form, and Show comes last, once the label and
    // the help settings are in place. The delay is in milliseconds.
    void Build(bool tooltips, unsigned long delay = 500)
    {
        Open();
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        font->Dereference();
        helped = &Make<uitest::TestControl>(1, GERectangle(100.0f, 100.0f, 199.0f, 199.0f), form.get(), 0);
        silent = &Make<uitest::TestControl>(2, GERectangle(300.0f, 100.0f, 399.0f, 199.0f), form.get(), 1);
        label = &Make<UITextLabel>(font, 3, GERectangle(0.0f, 0.0f, 99.0f, 19.0f), form.get(), 0, 2, 0, 0, 0);
        helped->SetHelpString(UWideString("Help for A"));
        Add(*helped);
        Add(*silent);
        Add(*label);
        // Starts hidden, so a display mode of 1 seen later in a tooltip test was set by the
        // tooltip code.
        label->SetDisplayMode(0);
        form->SetHelpTextLabel(label);
        form->SetUseToolTips(tooltips);
        form->SetHelpTextTimeDelay(delay);
        Show();
    }
    // A frame: input, then the copy step that runs the help-text update.
    void Frame(int64_t ms = 10)
    {
        Step(ms);
        manager->LockUIForCopyData();
        manager->CopyData();
        manager->UnlockUIForCopyData();
    }
    void Wait(int64_t ms)
    {
        // Runs whole frames of 10 ms, so the update sees time pass gradually; Wait(120) is 12
        // frames.
        for (int64_t t = 0; t < ms; t += 10) Frame(10);
    }
    void Over(float x, float y)
    {
        MoveTo(x, y);
        // A frame of 0 ms lets the form notice the new position without using up any of the delay.
        Frame(0);
    }
};

TEST_F(HelpFixture, TooltipShowsAfterTheDelayNextToTheMouse)
{
    Build(true);
    Over(150, 150);
    EXPECT_EQ(form->GetMouseOverControl(), helped);
    EXPECT_EQ(form->GetPopup(), nullptr);
    Wait(400);
    EXPECT_EQ(form->GetPopup(), nullptr) << "not before the delay";
    Wait(200);
    ASSERT_EQ(form->GetPopup(), label);
    EXPECT_EQ(label->GetDisplayMode(), 1u);
    UWideString text;
    label->GetText(text, 0);
    EXPECT_EQ(S(text), "Help for A");
    // Room above the mouse: the label's bottom on the row above it.
    EXPECT_EQ(label->GetRectangle().GetLeft(), 150.0f);
    // The label is 20 high with inclusive edges, so with the mouse at 150 it covers rows 130 to
    // 149.
    EXPECT_EQ(label->GetRectangle().GetBottom(), 149.0f);

    // Leaving for a control without help hides it and starts nothing.
    Over(350, 150);
    EXPECT_EQ(form->GetPopup(), nullptr);
    EXPECT_EQ(label->GetDisplayMode(), 0u);
    // Longer than the 500 ms delay, so a wrongly started timer would show up here.
    Wait(700);
    EXPECT_EQ(form->GetPopup(), nullptr);
}

TEST_F(HelpFixture, PlacementAtTheRightEdgeAndNearTheTop)
{
    Build(true);
    struct Case {
        float mx, my;
        float left, top;
    };
    // The form is 800 x 600, the label 100 x 20 (right - left = 99).
    for (const Case c : {Case{750, 300, 800 - 1 - 99 - 1, 280}, Case{100, 10, 100, 42}, Case{100, 21, 100, 1},
                         Case{100, 20, 100, 52}}) {
        SCOPED_TRACE(std::to_string(c.mx) + "," + std::to_string(c.my));
        MoveTo(c.mx, c.my);
        // Called directly, so placement is tested without hovering or waiting.
        form->SetHelpTextPopupLocation();
        EXPECT_EQ(label->GetRectangle().GetLeft(), c.left);
        EXPECT_EQ(label->GetRectangle().GetTop(), c.top);
    }
}

TEST_F(HelpFixture, CaptureOrTheMouseOnTheTooltipRemovesIt)
{
    Build(true, 0); // a delay of 0 is 1 ms
    Over(150, 150);
    Frame(1);
    ASSERT_EQ(form->GetPopup(), label);
    helped->Capture();
    Frame();
    EXPECT_EQ(form->GetPopup(), nullptr) << "removed in the next frame";
    Frame();
    EXPECT_EQ(form->GetPopup(), nullptr) << "and none while the mouse is held";
    helped->ReleaseCapturedMouse();
    // Leaving and coming back begins a new hover, which the next tooltip needs.
    Over(350, 150);
    Over(150, 150);
    Frame(1);
    ASSERT_EQ(form->GetPopup(), label);
    const GERectangle tip = label->GetRectangle();
    // The tip starts at (150, 130), so this is (155, 135), still over the helped control. The
    // tooltip therefore goes because the mouse is on it, not because the mouse left the control.
    Over(tip.GetLeft() + 5, tip.GetTop() + 5);
    EXPECT_EQ(form->GetPopup(), nullptr);
}

TEST_F(HelpFixture, ShadowAreaIsRedrawnAndRebuildsAreImmediate)
{
    Build(true, 100);
    form->SetToolTipShadowEnable(true);
    Over(150, 150);
    Wait(120);
    ASSERT_EQ(form->GetPopup(), label);
    EXPECT_TRUE(form->GetToolTipShadowVisible());
    GERectangle shadow;
    // Computed before the pop-up is removed, while the label still has the rectangle that the
    // shadow belongs to.
    UIForm::GetToolTipShadowRectangle(label->GetRectangle(), shadow);
    EXPECT_EQ(form->GetToolTipShadowRectangle(), shadow);
    form->SetPopup(nullptr);
    bool dirty = false;
    for (const UIForm::DirtyRectangle& d : form->GetDirtyRectangles()) dirty |= d.mRectangle == shadow;
    EXPECT_TRUE(dirty) << "the shadow's area is marked";

    // A fitted tooltip rebuilt by UpdateHelpString shows again at once.
    label->SetFitRectToText(true);
    Over(350, 150);
    Over(150, 150);
    Wait(120);
    ASSERT_EQ(form->GetPopup(), label);
    helped->SetHelpString(UWideString("Longer help for A"));
    // No frame runs between this call and the check, so the rebuilt tooltip does not wait out the
    // delay again.
    form->UpdateHelpString();
    EXPECT_EQ(form->GetPopup(), label);
    UWideString text;
    label->GetText(text, 0);
    EXPECT_EQ(S(text), "Longer help for A");
    // The new text has 17 characters of 10 pixels each, which gives 170; the fitted label is 6
    // wider.
    EXPECT_EQ(label->GetRectangle().GetWidth(), 170.0f + 6.0f) << "fitted to the new text";
}

TEST_F(HelpFixture, InPlaceModeRewritesTheLabel)
{
    Build(false, 200);
    // Build hides the label, but in-place mode needs it visible throughout.
    label->SetDisplayMode(1);
    Over(150, 150);
    UWideString text;
    label->GetText(text, 0);
    // The text is there after a frame of 0 ms, so in-place mode does not wait for the delay.
    EXPECT_EQ(S(text), "Help for A");
    Wait(250);
    EXPECT_EQ(form->GetPopup(), nullptr) << "in place, never a pop-up";
    EXPECT_EQ(label->GetDisplayMode(), 1u);
    Over(350, 150);
    label->GetText(text, 0);
    EXPECT_EQ(S(text), "") << "emptied for a control without help";
}

TEST_F(HelpFixture, PopupSlotHidesTheOldAndMarksTheNew)
{
    // Records the calls that SetPopup makes. SetDirty still passes on to UIControl, and clearing
    // the flag is not recorded, so the list holds only hides and marks.
    struct Popup : uitest::TestControl {
        using uitest::TestControl::TestControl;
        void HideControl() override { events.push_back("hide"); }
        void SetDirty(bool dirty) override
        {
            if (dirty) events.push_back("dirty");
            UIControl::SetDirty(dirty);
        }
        std::vector<std::string> events;
    };
    Build(true);
    auto& menu = Make<Popup>(9, GERectangle(500.0f, 300.0f, 599.0f, 399.0f), form.get(), 5);
    form->SetPopup(&menu);
    EXPECT_EQ(menu.events, (std::vector<std::string>{"dirty"}));
    // Setting the same pop-up again is not skipped: it is hidden as the old one, then marked dirty
    // as the new one.
    form->SetPopup(&menu);
    EXPECT_EQ(menu.events, (std::vector<std::string>{"dirty", "hide", "dirty"}));
    form->SetPopup(nullptr);
    EXPECT_EQ(menu.events.back(), "hide");
    EXPECT_EQ(form->GetPopup(), nullptr);
}

} // namespace
