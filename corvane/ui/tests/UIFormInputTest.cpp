/*
 * Drives a UIForm through its hot keys, tab order and mouse routing and checks who receives the
 * input. The three suites are aliases of one fixture, so they share its display, devices, manager,
 * form and control list. A test usually builds a form, adds controls, pushes the form onto the
 * manager, sets key or mouse state by hand and calls UpdateUI to run a frame. Results are read
 * from event counters, string logs and the form's getters. The table of tab walks calls Tab or
 * ShiftTab directly instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

constexpr unsigned long kRadio = 6;

struct FormFixture : ::testing::Test {
    Display display;
    Devices devices;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<UIForm> form;
    std::vector<std::unique_ptr<TestControl>> controls;

    void MakeForm(unsigned long count, unsigned long groups = 2)
    {
        form = std::make_unique<UIForm>(count, groups, &manager, 1, false);
        form->GetEntityGroup(0)->Enable();
    }
    // The control's ID is 100 + index, so slot 1 has ID 101. The fixture owns the control and the
    // form receives a bare pointer; the returned pointer stays valid until controls is cleared,
    // since growing the vector moves the unique_ptrs and not the controls.
    TestControl* Add(unsigned long index, GERectangle r = Rect(0, 0, 9, 9), unsigned long type = 1, unsigned long group = 0)
    {
        controls.push_back(std::make_unique<TestControl>(100 + index, r, form.get(), index, type));
        form->AddControl(controls.back().get(), group);
        return controls.back().get();
    }
    // The manager lets go of the form first, then the form is destroyed while the controls it
    // points to still exist. Left to member destruction, the controls would go before the form,
    // being declared after it.
    void TearDown() override
    {
        manager.PopAll();
        form.reset();
    }
};

using UIFormHotKeys = FormFixture;

TEST_F(UIFormHotKeys, GroupsComeIntoBeingAndFeedTheProcessList)
{
    MakeForm(1);
    Held a, b;
    UIHotKey key;
    key.SetJustPressedEvent(a.event);
    form->AddHotKey(UIInputKey(0, 0, 30), key, 5);
    // Adding to group 5 creates groups 0 to 5, hence 6. The five below it are empty and stay out
    // of the process list, which holds one entry.
    EXPECT_EQ(form->GetHotKeyGroupCount(), 6u);
    for (unsigned long g = 0; g < 5; ++g) EXPECT_EQ(form->GetHotKeyCount(g), 0u) << g;
    EXPECT_EQ(form->GetHotKeyCount(5), 1u);
    ASSERT_EQ(form->GetHotKeyProcessList().size(), 1u);

    form->AddHotKey(UIInputKey(0, 0, 31), key, 2);
    EXPECT_EQ(form->GetHotKeyProcessList().size(), 2u);
    form->SetHotKeyGroupEnabled(2, false);
    EXPECT_EQ(form->GetHotKeyProcessList().size(), 1u);
    form->SetHotKeyGroupEnabled(2, true);
    ASSERT_EQ(form->GetHotKeyProcessList().size(), 2u);
    // Group 2 was filled and re-enabled after group 5 yet must come first, so enabling a group may
    // not simply append it to the list.
    EXPECT_EQ(form->GetHotKeyProcessList()[0]->begin()->first.mKeyCode, 31);

    // The same key again replaces the first hot key.
    UIHotKey other;
    other.SetJustPressedEvent(b.event);
    form->AddHotKey(UIInputKey(0, 0, 30), other, 5);
    EXPECT_EQ(form->GetHotKeyCount(5), 1u);
    EXPECT_EQ(form->GetHotKey(UIInputKey(0, 0, 30), 5)->GetJustPressedEvent(), b.event);
    EXPECT_EQ(a->uninitializations, 0); // the caller's temporary still holds it
    // The debugging listing names every key once, by group.
    const std::vector<std::string> listed = form->OutputHotKeys();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].rfind("group 2: key 31 modifiers 0", 0), 0u) << listed[0];
    EXPECT_EQ(listed[1].rfind("group 5: key 30 modifiers 0", 0), 0u) << listed[1];
    form->RemoveAllHotKeysForAGroup(5);
    EXPECT_EQ(form->GetHotKeyCount(5), 0u);
    EXPECT_EQ(form->GetHotKeyProcessList().size(), 1u);
}

TEST_F(UIFormHotKeys, CopiesHoldTheirOwnReferenceAndInitialisation)
{
    MakeForm(1);
    Held event;
    {
        UIHotKey temporary;
        temporary.SetJustPressedEvent(event.event);
        form->AddHotKey(UIInputKey(0, 0, 30), temporary, 0);
        // One reference each for Held, the temporary and the form's copy makes 3; the two hot keys
        // initialise the event once each, which makes 2.
        EXPECT_EQ(event->GetReferenceCount(), 3u);
        EXPECT_EQ(event->GetInitializeCount(), 2u);
    }
    EXPECT_EQ(event->GetReferenceCount(), 2u);
    EXPECT_TRUE(event->GetIsInitialized());
    form->RemoveHotKey(UIInputKey(0, 0, 30), 0);
    EXPECT_EQ(event->GetReferenceCount(), 1u);
    // Removing the form's copy drops the last initialisation, so the event is uninitialised now
    // and not when the temporary died. Held's reference keeps the object readable.
    EXPECT_EQ(event->uninitializations, 1);
    UIHotKey empty;
    empty.SetPressedEvent(nullptr);
    EXPECT_EQ(empty.FirePressedEvent(), 9);
}

TEST_F(UIFormHotKeys, KeysFireThroughTheKeyboardAndRunInTheUpdate)
{
    MakeForm(1);
    std::vector<std::string> log;
    auto* press = new Recorder(&log, "press");
    auto* release = new Recorder(&log, "release");
    auto* shifted = new Recorder(&log, "shift+k");
    auto* any = new Recorder(&log, "any");
    form->AddHotKey(37, 32767, 32767, 32767, press, nullptr, release, nullptr, 0, true);
    // Both entries use key 37 in group 0. The 42 makes this a separate entry, and Press(37, 1)
    // must pick it alone, without also firing the plain one.
    form->AddHotKey(37, 42, 32767, 32767, shifted, nullptr, nullptr, nullptr, 0, true);
    UIHotKey wildcard;
    wildcard.SetJustPressedEvent(any);
    // The wildcard sits in group 1, behind the exact keys of group 0. Key 37 therefore logs a
    // single name, and "any" appears just for key 50, which has no entry of its own.
    form->AddHotKey(UIInputKey::AnyKey(), wildcard, 1);
    manager.Push(form.get(), false);

    struct Step {
        void (*input)(Keyboard&);
        std::vector<std::string> expected;
    } steps[] = {
        {[](Keyboard& k) { k.Press(37); }, {"press"}},
        {[](Keyboard& k) { k.DoublePress(37); }, {"press"}}, // no double-press event: acts as a press
        {[](Keyboard& k) { k.Release(37); }, {"release"}},
        {[](Keyboard& k) { k.Press(37, 1); }, {"shift+k"}},
        {[](Keyboard& k) { k.Press(50); }, {"any"}},
    };
    for (const Step& step : steps) {
        log.clear();
        devices.keyboard.queue.Clear();
        step.input(devices.keyboard);
        manager.UpdateUI(GE2DPoint(0, 0));
        EXPECT_EQ(log, step.expected);
    }
    // Fired events carry the form and the hot key.
    EXPECT_EQ(any->lastForm, form.get());
    EXPECT_EQ(any->lastEntity, form->GetHotKey(UIInputKey::AnyKey(), 1));
    any->Dereference();
}

TEST_F(UIFormHotKeys, CaptureSkipsHotKeysNotAllowedWithIt)
{
    MakeForm(1);
    TestControl* edit = Add(0);
    std::vector<std::string> log;
    // The two entries for key 20 differ in group and in the last argument, which says whether the
    // hot key may run during a key capture. Without a capture group 0 answers and group 3 does not
    // fire; under capture the false entry is passed over and group 3 gets its turn.
    form->AddHotKey(20, 32767, 32767, 32767, new Recorder(&log, "first"), nullptr, nullptr, nullptr, 0, false);
    form->AddHotKey(20, 32767, 32767, 32767, new Recorder(&log, "second"), nullptr, nullptr, nullptr, 3, true);
    manager.Push(form.get(), false);
    devices.keyboard.Press(20);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    devices.keyboard.queue.Clear();
    edit->CaptureKeys();
    devices.keyboard.Press(20);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    // A frame in which no hot key fires hands the keyboard to the capture.
    EXPECT_EQ(edit->keyboardUpdates, 0);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(edit->keyboardUpdates, 1);
}

TEST_F(UIFormHotKeys, EnterFiresTheDefaultControl)
{
    MakeForm(2);
    TestControl* ok = Add(1);
    Held click;
    ok->SetTriggerEvent(1008, click.event);
    // ID 101 is the control in slot 1. Setting it also installs key 28 in hot key group 0, and
    // that hot key runs the control's event 1008.
    form->SetDefaultControlID(101);
    manager.Push(form.get(), false);
    ASSERT_NE(form->GetHotKey(UIInputKey(0, 0, 28), 0), nullptr);
    devices.keyboard.Press(28);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(click->runs, 1);
    EXPECT_EQ(click->lastForm, form.get());

    UIForm none(1, 1, &manager, 2, false);
    // ID 0 means no default control: no hot key is added, so not even group 0 comes into being.
    none.SetDefaultControlID(0);
    manager.Push(&none, false);
    EXPECT_EQ(none.GetHotKeyGroupCount(), 0u);
    manager.Pop(false);
    // The control belongs to the fixture and outlives click, so it gives up the event before click
    // is destroyed.
    ok->SetTriggerEvent(1008, nullptr);
}

using UIFormTabbing = FormFixture;

struct TabCase {
    const char* name;
    std::vector<int> slots; // -1 empty, 0 plain, 1 radio, 2 checked radio, 3 not tabable, 4 hidden, 6 hidden radio
    unsigned long start;
    bool backwards;
    unsigned long expected;
};

// A run of neighbouring radios counts as one stop. From slot 0 in {0, 1, 2, 1, 0}, Tab enters the
// run and lands on its checked radio, slot 2; from slot 2 in {0, 1, 2, 0} it leaves the run for
// slot 3. If no other slot can take the focus, the walk must end where it began: {6, 0, 3}
// backwards from 1 meets a hidden radio at 0, wraps to the untabable slot 2 and returns to 1.
TEST_F(UIFormTabbing, TabAndShiftTabVisitEachSlotOnceAndWrap)
{
    const TabCase cases[] = {
        {"next plain", {0, 0, 0}, 0, false, 1},
        {"wraps to the first", {0, 0, 0}, 2, false, 0},
        {"single tabable stays", {0, 3, 3}, 0, false, 0},
        {"skips empty and hidden", {0, -1, 4, 0}, 0, false, 3},
        {"onto the checked radio of a run", {0, 1, 2, 1, 0}, 0, false, 2},
        {"past a radio run", {0, 1, 2, 0}, 2, false, 3},
        {"only a radio run comes back", {1, 1, 1}, 0, false, 0},
        {"radio run at the end wraps", {0, 1, 1}, 1, false, 0},
        {"back plain", {0, 0, 0}, 2, true, 1},
        {"back wraps to the last", {0, 0, 0}, 0, true, 2},
        {"back from a radio run at 0", {1, 1, 0, 0}, 1, true, 3},
        {"back only radios comes back", {1, 2, 1}, 1, true, 1},
        {"back onto a checked radio", {0, 1, 2, 0}, 3, true, 2},
        {"back single tabable stays", {3, 0, 3}, 1, true, 1},
        // Walks that used to pass the start inside a radio run and never end.
        {"radio run around the start", {6, 1, 6}, 1, false, 1},
        {"radio run around the start, longer", {6, 6, 1, 6, 3}, 2, false, 2},
        {"back over a radio at 0", {6, 0, 3}, 1, true, 1},
        {"back over radios down to 0", {6, 6, 0, 3}, 2, true, 2},
    };
    for (const TabCase& c : cases) {
        controls.clear();
        MakeForm(c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i) {
            if (c.slots[i] < 0) continue;
            const int kind = c.slots[i];
            const bool radio = kind == 1 || kind == 2 || kind == 6;
            TestControl* control = Add(static_cast<unsigned long>(i), Rect(0, 0, 9, 9), radio ? kRadio : 1);
            control->checked = kind == 2;
            control->tabable = kind != 3;
            if (kind == 4 || kind == 6) control->SetDisplayMode(0);
        }
        form->SetTabbing(true);
        form->SetTabStop(c.start);
        // Confirms the start was accepted; otherwise a refused start could pass for a finished
        // walk in the cases that end where they began.
        ASSERT_EQ(form->GetTabStop(), c.start) << c.name;
        if (c.backwards)
            form->ShiftTab();
        else
            form->Tab();
        EXPECT_EQ(form->GetTabStop(), c.expected) << c.name;
        form.reset();
    }
}

TEST_F(UIFormTabbing, TabKeyAndShiftTabKeyMoveTheFocus)
{
    MakeForm(3);
    TestControl* a = Add(0);
    Add(1);
    Add(2);
    form->SetTabbing(true);
    manager.Push(form.get(), false);
    EXPECT_TRUE(a->focused);
    devices.keyboard.keys[15].pressed = true;
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(form->GetTabStop(), 1u);
    devices.keyboard.keys[225].value = 1;
    // Key 15 is still down and key 225 now reverses the direction, so two frames step from 1 to 0
    // and then wrap to 2. Going forwards, they would have ended on 0.
    manager.UpdateUI(GE2DPoint(0, 0));
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(form->GetTabStop(), 2u);
    EXPECT_FALSE(a->focused);
}

TEST_F(UIFormTabbing, DisablingTheFocusedGroupMovesTheFocus)
{
    MakeForm(3, 2);
    Add(0);
    TestControl* inSecond = Add(1, Rect(0, 0, 9, 9), 1, 1);
    Add(2);
    form->GetEntityGroup(1)->Enable();
    form->SetTabbing(true);
    manager.Push(form.get(), false);
    form->SetTabStop(1);
    form->GetEntityGroup(1)->Disable();
    // The focus goes on to the next usable slot, 2, and not back to the first.
    EXPECT_EQ(form->GetTabStop(), 2u);
    EXPECT_FALSE(inSecond->focused);
    EXPECT_FALSE(form->GetEntityGroup(1)->GetIsEnabled());
    // An unknown group ID yields group 0, not null.
    EXPECT_EQ(form->GetEntityGroupById(999), form->GetEntityGroup(0));
}

using UIFormMouse = FormFixture;

TEST_F(UIFormMouse, TheControlUnderTheMouseGetsTheButtonsAndTheCaptureHoldsIt)
{
    MakeForm(2);
    TestControl* left = Add(0, Rect(0, 0, 99, 99));
    TestControl* right = Add(1, Rect(100, 0, 199, 99));
    Held enter, leave;
    right->SetTriggerEvent(1010, enter.event);
    right->SetTriggerEvent(1011, leave.event);
    manager.Push(form.get(), false);

    Mouse& mouse = devices.mouse;
    mouse.entities[3].pressed = true;
    manager.UpdateUI(GE2DPoint(150, 50));
    EXPECT_EQ(form->GetMouseOverControl(), right);
    EXPECT_EQ(right->log, (std::vector<std::string>{"ldown"}));
    EXPECT_EQ(enter->runs, 1);
    mouse.EndFrame();

    // The right control captures the mouse: it keeps getting it outside its rectangle.
    right->Capture();
    mouse.entities[3].unpressed = true;
    // The point (50, 50) is inside left, yet the capture sends the button release to right and
    // leaves left's log empty.
    manager.UpdateUI(GE2DPoint(50, 50));
    EXPECT_EQ(right->log.back(), "lup");
    EXPECT_TRUE(left->log.empty());
    mouse.EndFrame();
    right->ReleaseCapturedMouse();

    mouse.entities[4].pressed = true;
    manager.UpdateUI(GE2DPoint(50, 50));
    EXPECT_EQ(left->log, (std::vector<std::string>{"rdown"}));
    EXPECT_EQ(leave->runs, 1);
    mouse.EndFrame();

    // A mouse-over control that becomes disabled is dropped.
    left->SetEnabled(false);
    manager.UpdateUI(GE2DPoint(50, 50));
    EXPECT_EQ(form->GetMouseOverControl(), nullptr);
    right->SetTriggerEvent(1010, nullptr);
    right->SetTriggerEvent(1011, nullptr);
}

TEST_F(UIFormMouse, FormEventsFireWhereNoControlIsAndNothingReachesAFormInTransition)
{
    MakeForm(1);
    Add(0, Rect(0, 0, 9, 9));
    Held pressed, moved;
    form->SetMouseLeftButtonPressedEvent(pressed.event);
    form->SetMouseMoveEvent(moved.event);
    manager.Push(form.get(), false);
    devices.mouse.entities[3].pressed = true;
    devices.mouse.entities[0].value = 4;
    // The point (300, 300) is clear of the one control, whose rectangle ends at 9, so the form's
    // own events run.
    manager.UpdateUI(GE2DPoint(300, 300));
    EXPECT_EQ(pressed->runs, 1);
    EXPECT_EQ(moved->runs, 1);
    devices.mouse.EndFrame();

    form->CloseAfterTransition();
    devices.mouse.entities[3].pressed = true;
    devices.keyboard.keys[15].pressed = true;
    manager.UpdateUI(GE2DPoint(300, 300));
    EXPECT_EQ(pressed->runs, 1);
    form->SetMouseLeftButtonPressedEvent(nullptr);
    form->SetMouseMoveEvent(nullptr);
}

TEST_F(UIFormMouse, WheelGoesToTheControlThenToTheForm)
{
    MakeForm(1);
    TestControl* list = Add(0, Rect(0, 0, 99, 99));
    Held wheel;
    manager.Push(form.get(), false);
    devices.mouse.entities[2].value = 120;
    manager.UpdateUI(GE2DPoint(10, 10));
    EXPECT_EQ(list->wheel, -1);
    // The control does not take it: the form's own wheel event turns the
    // control under the mouse again, through the queue.
    form->SetMouseWheelMoveEvent(wheel.event);
    // 9 is the control's answer for a wheel move it did not take, which lets the form's event run.
    list->wheelResult = 9;
    devices.mouse.entities[2].value = -120;
    manager.UpdateUI(GE2DPoint(10, 10));
    EXPECT_EQ(list->wheel, 0);
    EXPECT_EQ(wheel->runs, 1);
    form->SetMouseWheelMoveEvent(nullptr);
}

} // namespace
