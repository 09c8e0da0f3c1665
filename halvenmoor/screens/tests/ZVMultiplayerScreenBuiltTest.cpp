// The multiplayer screen as the built data set makes it: every label,
// choice and button carries its text, the start button says what it will
// do, and the name boxes hold the remembered names and take typed text.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <string>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"

namespace {

constexpr unsigned long kMultiplayerForm = 30;

class BuiltMultiplayerScreen : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kMultiplayerForm}, false, false));
        gRegistrySettings.mPlayerName = UWideString("Anna");
        gRegistrySettings.mHostGameName = UWideString("Anna's game");
        form = manager->GetFormByID(kMultiplayerForm);
        ASSERT_NE(form, nullptr);
        ZVBindFormOpenEvent(form, new ZVUIEMSOpenMultiplayerScreen);
        manager->Push(form, false);
        Cycles(3);
    }
    void TearDown() override { UnloadBuiltForms(); }

    // What a control shows: a label's, a button's or a choice's text.
    static std::string Shown(UIControl* control)
    {
        UITextObject* object = nullptr;
        if (auto* selection = dynamic_cast<UISelectionButton*>(control);
            selection != nullptr && selection->GetLabel() != nullptr)
            object = selection->GetLabel()->GetTextObject();
        else if (auto* button = dynamic_cast<UIButton*>(control))
            object = button->GetTextObject();
        else if (auto* label = dynamic_cast<UITextLabel*>(control))
            object = label->GetTextObject();
        if (object == nullptr) return {};
        UWideString text;
        object->GetUnparsedText(text);
        return static_cast<const char*>(text);
    }
    static std::string BoxText(UIControl* control)
    {
        auto* box = dynamic_cast<UIEditBox*>(control);
        if (box == nullptr) return "(no box)";
        UWideString all;
        box->GetAllText(all);
        return static_cast<const char*>(all);
    }

    UIForm* form = nullptr;
};

TEST_F(BuiltMultiplayerScreen, EveryLabelChoiceAndButtonHasItsText)
{
    for (unsigned long index : {kzvMPPlayerNameLabel, kzvMPJoinListedRadio, kzvMPJoinAddressRadio, kzvMPHostRadio,
                                kzvMPListCaption, kzvMPStartButton, kzvMPMainMenuButton, kzvMPShowAddressButton,
                                kzvMPKeepSettingsCheck}) {
        UIControl* control = form->GetControl(index);
        ASSERT_NE(control, nullptr) << index;
        EXPECT_FALSE(Shown(control).empty()) << "control " << index << " has no text";
    }
}

TEST_F(BuiltMultiplayerScreen, TheStartButtonSaysJoinOrHostAsTheModeIs)
{
    EXPECT_EQ(Shown(form->GetControl(kzvMPStartButton)), "Join");
    Trigger(form, kzvMPHostRadio, kzvTriggerChecked);
    EXPECT_EQ(Shown(form->GetControl(kzvMPStartButton)), "Host");
    Trigger(form, kzvMPJoinAddressRadio, kzvTriggerChecked);
    EXPECT_EQ(Shown(form->GetControl(kzvMPStartButton)), "Join");
}

TEST_F(BuiltMultiplayerScreen, TheBoxesHoldTheRememberedNamesAndTakeTypedText)
{
    EXPECT_EQ(BoxText(form->GetControl(kzvMPPlayerNameBox)), "Anna");
    EXPECT_EQ(BoxText(form->GetControl(kzvMPGameNameBox)), "Anna's game");
    // Text put in (an address of the longest dotted form) is kept whole, as
    // typed text is: both go in by the box's own character limit.
    for (unsigned long index : {kzvMPAddressBox, kzvMPPlayerNameBox}) {
        auto* box = dynamic_cast<UIEditBox*>(form->GetControl(index));
        ASSERT_NE(box, nullptr) << index;
        box->SetText(UWideString("255.255.255.254"));
        EXPECT_EQ(BoxText(box), "255.255.255.254") << index;
    }
}

} // namespace
