// The main group's helpers: formation and stance images (no image for a
// formation code above 7), grid positions, and the panel's hot keys kept
// apart from the immediate-unload key.
#include <gtest/gtest.h>

#include <memory>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUIFMGMainGroupHelpers.h"

namespace {

TEST(MainGroupHelpers, FormationAndStanceTemplates)
{
    // Codes 0 to 7 map straight onto controls 236 to 243, so code 3 gives 239.
    for (int32_t code = 0; code <= 7; ++code) EXPECT_EQ(ZVFormationImageControl(code), 236 + code);
    // Codes outside that range, negative ones included, give -1 for no control.
    for (int32_t code : {8, 9, 255, -1}) EXPECT_EQ(ZVFormationImageControl(code), -1) << code;
    struct Case {
        int32_t behaviour, control;
    };
    // Stance controls don't follow the code's order as formations do: 0 gives 232 but 1 gives 228.
    // A behaviour without an image, such as 3, gives -1.
    for (const Case& c : {Case{0, 232}, Case{1, 228}, Case{2, 233}, Case{5, 229}, Case{3, -1}})
        EXPECT_EQ(ZVStanceImageControl(c.behaviour), c.control);
    struct Grid {
        int32_t node, fallback, position;
    };
    // A node position above zero wins over the fallback: 5 with 9 gives 5. Zero or less takes the
    // fallback, so -3 with 12 gives 12. A node of 60 comes out as 41, and fallbacks of 10000 or -1
    // mean no position.
    for (const Grid& g : {Grid{5, 9, 5}, Grid{0, 9, 9}, Grid{-3, 12, 12}, Grid{60, 0, 41}, Grid{0, 10000, -1},
                          Grid{0, -1, -1}})
        EXPECT_EQ(ZVGridPosition(g.node, g.fallback), g.position) << g.node << "/" << g.fallback;
}

// Counts its runs in an int owned by the test, which must outlive the event.
struct Events : UIEvent {
    int* fired;
    explicit Events(int* f) : fired(f) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        ++*fired;
        return 0;
    }
};

TEST(MainGroupHelpers, PanelKeysNeverDropTheImmediateUnloadKey)
{
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(4, 1, &manager, 11, false);
    int unloads = 0, presses = 0; // counted when the manager runs them
    // Registered in group 2, apart from the panel's own group; that difference is what lets it
    // survive the clearing below.
    form.AddHotKey(22, 32767, 32767, 32767, new Events(&unloads), nullptr, nullptr, nullptr, 2, true);
    UIButton button(1, nullptr, nullptr, nullptr, GERectangle(0.0f, 0.0f, 10.0f, 10.0f), &form, 0, 0, 0, 0, false);
    auto* pressed = new Events(&presses);
    button.SetTriggerEvent(1008, pressed);
    // The button keeps the event through a reference of its own, so the one from new is given up
    // here.
    pressed->Dereference();
    ZVAddPanelButtonHotKey(&form, 30, kzvShift, &button);
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 1, 30), kzvPanelHotKeyGroup), nullptr);

    UIHotKey* key = form.GetHotKey(UIInputKey(0, 1, 30), kzvPanelHotKeyGroup);
    ASSERT_NE(key, nullptr);
    key->GetJustPressedEvent()->ProcessEvent(&form, nullptr);
    EXPECT_EQ(button.GetButtonState(), UIButton::kPressed);
    // Pressing only changes the button's look. The release puts the trigger in the manager's
    // queue, so the queue's length is compared, not the presses counter.
    const size_t queued = manager.GetEventsToTriggerCount();
    key->GetJustUnpressedEvent()->ProcessEvent(&form, nullptr);
    EXPECT_EQ(manager.GetEventsToTriggerCount(), queued + 1) << "the release fires the button's trigger";

    ZVClearPanelHotKeys(&form);
    EXPECT_EQ(form.GetHotKey(UIInputKey(0, 1, 30), kzvPanelHotKeyGroup), nullptr);
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 0, 22), 2), nullptr) << "the immediate-unload key stays";
    // The surviving key goes before the form and the manager leave scope.
    form.RemoveAllHotKeys();
}

TEST(MainGroupHelpers, AButtonTakesItsTemplatesImages)
{
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(240, 1, &manager, 11, false);
    auto* normal = new GEBitmap();
    auto* pressed = new GEBitmap();
    auto* own = new GEBitmap();
    auto* ownPressed = new GEBitmap();
    // Its number 236 is what ZVFormationImageControl(0) returns, which is how the button's images
    // are looked up on the form.
    UIButton templ(236, normal, nullptr, pressed, GERectangle(0.0f, 0.0f, 10.0f, 10.0f), &form, 236, 0, 0, 0, false);
    UIButton button(1, own, nullptr, ownPressed, GERectangle(20.0f, 0.0f, 30.0f, 10.0f), &form, 1, 0, 0, 0, false);
    form.AddControl(&templ, 0);
    EXPECT_TRUE(ZVTakeButtonImages(&button, &form, ZVFormationImageControl(0)));
    EXPECT_FALSE(ZVTakeButtonImages(&button, &form, ZVFormationImageControl(8))) << "code 8: no image";
    // No control 237 was added to the form, so a valid formation number still fails when its
    // template is absent.
    EXPECT_FALSE(ZVTakeButtonImages(&button, &form, 237)) << "a missing template";
    // templ is destroyed before the form, being declared later, so the form must drop it first.
    form.RemoveControl(&templ, 0);
    // Gives up the references from new; the buttons are still alive here and rely on their own.
    for (GEBitmap* b : {normal, pressed, own, ownPressed}) b->Dereference();
}

} // namespace
