// A form on the UI manager taking injected keyboard and mouse events through
// the engine's input system.
#include <gtest/gtest.h>

#include <memory>

#include "corvane/input/ISToolkitDevices.h"
#include "corvane/input/tests/InputFixture.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "UITestSupport.h"

namespace {

struct UIRealInput : inputtest::InputFixture {
    uitest::Display display;
    std::unique_ptr<ISToolkitKeyboard> keyboard;
    std::unique_ptr<ISToolkitMouse> mouse;

    // Call it after Start, since the views are built on the keyboard and mouse that the input
    // system has created by then.
    void Attach()
    {
        keyboard = std::make_unique<ISToolkitKeyboard>(gISKeyboard);
        mouse = std::make_unique<ISToolkitMouse>(gISMouse);
        UISetKeyboard(keyboard.get());
        UISetMouse(mouse.get());
    }
    // Goes from the outside in: the UI lets go of the views, the views are destroyed, and only
    // then does the base fixture tear down the devices they wrap. A test that did not call Attach
    // passes through with empty pointers.
    void TearDown() override
    {
        UISetKeyboard(nullptr);
        UISetMouse(nullptr);
        keyboard.reset();
        mouse.reset();
        InputFixture::TearDown();
    }
};

TEST_F(UIRealInput, HotKeysTabAndClicksReachTheForm)
{
    ASSERT_EQ(Start(), 0);
    Attach();
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(2, 1, &manager, 1, false);
    form.GetEntityGroup(0)->Enable();
    uitest::TestControl first(1, GERectangle(0.0f, 0.0f, 9.0f, 9.0f), &form, 0);
    uitest::TestControl second(2, GERectangle(20.0f, 0.0f, 29.0f, 9.0f), &form, 1);
    form.AddControl(&first, 0);
    form.AddControl(&second, 0);
    form.SetTabbing(true);
    uitest::Held save;
    save->Reference();
    form.AddHotKey(31, 29, 32767, 32767, save.event, nullptr, nullptr, nullptr, 0, true); // Control+S
    manager.Push(&form, false);
    Frame();

    // Both keys go down within one frame, Control first, so that it is already held when S
    // arrives.
    sdl.Key(SDL_SCANCODE_LCTRL, true, 100);
    sdl.Key(SDL_SCANCODE_S, true, 110);
    Frame();
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(save->runs, 1);
    // Both keys are released, and frames pass, before Tab is tried; otherwise Tab would arrive
    // with Control held.
    sdl.Key(SDL_SCANCODE_S, false, 120);
    sdl.Key(SDL_SCANCODE_LCTRL, false, 130);
    Frame();
    manager.UpdateUI(GE2DPoint(0, 0));
    Frame();
    manager.UpdateUI(GE2DPoint(0, 0));

    EXPECT_EQ(form.GetTabStop(), 0u);
    // Tabbing moves on from the first control, stop 0, to the second, stop 1, which also receives
    // the focus.
    sdl.Key(SDL_SCANCODE_TAB, true, 200);
    Frame();
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(form.GetTabStop(), 1u);
    EXPECT_TRUE(second.focused);
    sdl.Key(SDL_SCANCODE_TAB, false, 210);
    Frame();
    manager.UpdateUI(GE2DPoint(0, 0));

    // The last two numbers are the new position, (25, 5), inside the second control, which spans
    // 20 to 29. UpdateUI is given the same point, as the manager takes the pointer's place from
    // its argument.
    sdl.Motion(5, 5, 25, 5);
    sdl.Button(SDL_BUTTON_LEFT, true, 300);
    Frame();
    manager.UpdateUI(GE2DPoint(25, 5));
    EXPECT_EQ(form.GetMouseOverControl(), &second);
    ASSERT_FALSE(second.log.empty());
    EXPECT_EQ(second.log[0], "ldown");
    EXPECT_TRUE(first.log.empty());
    manager.PopAll();
    // The controls are destroyed before the form at the end of the test, so the form must give
    // them up first.
    form.RemoveControl(&first, 0);
    form.RemoveControl(&second, 0);
}

// With no devices installed by the program, the manager reads the input
// system's keyboard and mouse itself, and takes its views away again when
// it goes; devices the program installed are left alone.
TEST_F(UIRealInput, ManagerInstallsTheInputSystemDevices)
{
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(UIGetKeyboard(), nullptr);
    {
        UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
        ASSERT_NE(UIGetKeyboard(), nullptr);
        ASSERT_NE(UIGetMouse(), nullptr);
        UIForm form(2, 1, &manager, 1, false);
        form.GetEntityGroup(0)->Enable();
        uitest::TestControl first(1, GERectangle(0.0f, 0.0f, 9.0f, 9.0f), &form, 0);
        uitest::TestControl second(2, GERectangle(20.0f, 0.0f, 29.0f, 9.0f), &form, 1);
        form.AddControl(&first, 0);
        form.AddControl(&second, 0);
        form.SetTabbing(true);
        manager.Push(&form, false);
        Frame();
        manager.UpdateUI(GE2DPoint(0, 0));

        sdl.Key(SDL_SCANCODE_TAB, true, 100);
        Frame();
        manager.UpdateUI(GE2DPoint(0, 0));
        EXPECT_EQ(form.GetTabStop(), 1u);
        EXPECT_TRUE(second.focused);
        sdl.Key(SDL_SCANCODE_TAB, false, 110);
        Frame();
        manager.UpdateUI(GE2DPoint(0, 0));

        // The point (5, 5) is over the first control while the second has the focus: a click goes
        // by position, not by focus.
        sdl.Motion(5, 5, 5, 5);
        sdl.Button(SDL_BUTTON_LEFT, true, 200);
        Frame();
        manager.UpdateUI(GE2DPoint(5, 5));
        EXPECT_EQ(form.GetMouseOverControl(), &first);
        ASSERT_FALSE(first.log.empty());
        EXPECT_EQ(first.log[0], "ldown");
        manager.PopAll();
        form.RemoveControl(&first, 0);
        form.RemoveControl(&second, 0);
    }
    EXPECT_EQ(UIGetKeyboard(), nullptr);
    EXPECT_EQ(UIGetMouse(), nullptr);

    Attach();
    {
        UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
        // The devices were installed before this manager was made, so it uses them as they are.
        // The same pointers must still be there after it is destroyed.
        EXPECT_EQ(UIGetKeyboard(), keyboard.get());
        EXPECT_EQ(UIGetMouse(), mouse.get());
    }
    EXPECT_EQ(UIGetKeyboard(), keyboard.get());
    EXPECT_EQ(UIGetMouse(), mouse.get());
}

// The input system shut down and started again under a living manager: the
// old views are dropped at the next update and new ones read the new devices.
TEST_F(UIRealInput, ManagerFollowsTheInputSystemThroughARestart)
{
    ASSERT_EQ(Start(), 0);
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(2, 1, &manager, 1, false);
    form.GetEntityGroup(0)->Enable();
    uitest::TestControl first(1, GERectangle(0.0f, 0.0f, 9.0f, 9.0f), &form, 0);
    uitest::TestControl second(2, GERectangle(20.0f, 0.0f, 29.0f, 9.0f), &form, 1);
    form.AddControl(&first, 0);
    form.AddControl(&second, 0);
    form.SetTabbing(true);
    manager.Push(&form, false);
    ASSERT_NE(UIGetKeyboard(), nullptr);

    ISShutdown(true);
    // The views wrap devices that went away with the shutdown. This update has to remove them and
    // leave nothing installed, as there is no input system to read.
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(UIGetKeyboard(), nullptr);
    EXPECT_EQ(UIGetMouse(), nullptr);

    ASSERT_EQ(Start(), 0);
    // The update finds the input system running again and installs new views, with no call from
    // the program.
    manager.UpdateUI(GE2DPoint(0, 0));
    ASSERT_NE(UIGetKeyboard(), nullptr);
    sdl.Key(SDL_SCANCODE_TAB, true, 100);
    Frame();
    manager.UpdateUI(GE2DPoint(0, 0));
    // The form stayed on the stack throughout and was not pushed again, so the Tab key reaches it
    // through the new views.
    EXPECT_EQ(form.GetTabStop(), 1u);
    manager.PopAll();
    form.RemoveControl(&first, 0);
    form.RemoveControl(&second, 0);
}

} // namespace
