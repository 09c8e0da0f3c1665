// The multiplayer screen's start button: presses within 3000 ms of the one
// that started make no second join or host.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

TEST(MultiplayerScreen, StartsWithinThreeSecondsOfTheFirstMakeOneAction)
{
    ZVUIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
    ZVUserInterface ui;
    gUserInterface = &ui;
    UIForm form(8, 1, &manager, 30, false);
    std::vector<std::unique_ptr<UIControl>> controls;
    for (unsigned long i = 0; i < 8; ++i) {
        const GERectangle r(0.0f, 20.0f * float(i), 100.0f, 20.0f * float(i) + 18.0f);
        // The host radio button (5) is the checked one.
        UIControl* c = i == kzvMPHostRadio
                           ? static_cast<UIControl*>(new UIRadioButton(i, r, &form, i, 0, 0, false, true, false, 0))
                           : new UIButton(i, nullptr, nullptr, nullptr, r, &form, i, 0, 0, 0, false);
        controls.emplace_back(c);
        form.AddControl(c, 0);
    }
    ASSERT_TRUE(form.GetControl(kzvMPHostRadio)->GetIsChecked());
    ZVUIEMSStartGame start;
    start.ProcessEvent(&form, nullptr);
    start.ProcessEvent(&form, nullptr);
    start.ProcessEvent(&form, nullptr);
    EXPECT_EQ(ui.GetActionCount(), 1u);
    // Once the time has passed, a press starts again.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    start.ProcessEvent(&form, nullptr);
    EXPECT_EQ(ui.GetActionCount(), 2u);
    gUserInterface = nullptr;
}

} // namespace
