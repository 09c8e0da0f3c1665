/*
 * Runs the event that ZVBindLoadingKeyWait puts on the form's any-key hot key, then one cycle of
 * the interface, and counts how often the kzvuiShowMainScreenNow handler was reached.
 */
#include <gtest/gtest.h>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVLoadingKeyWait.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {

TEST(LoadingKeyWait, TheFirstKeyOrButtonShowsTheGameAndEndsTheWait)
{
    ZVUserInterface ui;
    gUserInterface = &ui;
    int shown = 0;
    ui.RegisterHandler(kzvuiShowMainScreenNow, [&](ZVUserInterface&, const ZVUIMessage&) { ++shown; });
    UIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 23, false);
    ZVBindLoadingKeyWait(form);
    ASSERT_NE(form.GetHotKey(UIInputKey::AnyKey(), 0), nullptr);
    UIEvent* wait = form.GetHotKey(UIInputKey::AnyKey(), 0)->GetJustPressedEvent();
    ASSERT_NE(wait, nullptr);
    wait->ProcessEvent(&form, nullptr);
    // The binding is gone as soon as the event returns, so a second key finds nothing to fire.
    EXPECT_EQ(form.GetHotKey(UIInputKey::AnyKey(), 0), nullptr);
    ui.RunCycle();
    EXPECT_EQ(shown, 1);
    gUserInterface = nullptr;
}

} // namespace
