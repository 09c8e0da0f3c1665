/*
 * Drives the mouse device, and the set-up and shutdown of the input system, with made-up SDL
 * events. A test calls Start, queues events through the fixture's sdl member, advances with Frame,
 * and only then reads the entities from Mouse(i) or the gISMouse and gISKeyboard globals. Entities
 * 0 to 2 are the two axes and the wheel; buttons start at 3. Edges and axis movement last for one
 * frame, so the number of Frame calls between the events and the checks is part of what each test
 * states.
 */
#include <gtest/gtest.h>

#include "corvane/input/tests/InputFixture.h"

using inputtest::InputFixture;

namespace {

using MouseDevice = InputFixture;

// What a button should report after one Frame: the two edge flags and the held value, which can
// disagree when several events fall into the same frame.
struct Edges {
    bool pressed, unpressed;
    long value;
};

void ExpectEdges(ISEntity* button, Edges want, int frame)
{
    // EXPECT rather than ASSERT, so a mismatch in one reading still lets the other two be checked.
    // The frame number is printed because a failure points at this helper, not at the calling
    // step.
    EXPECT_EQ(button->JustPressed(), want.pressed) << "frame " << frame;
    EXPECT_EQ(button->JustUnpressed(), want.unpressed) << "frame " << frame;
    EXPECT_EQ(button->GetValue(), want.value) << "frame " << frame;
}

TEST_F(MouseDevice, ClickWithinOneFrameIsReportedOverTwoFrames)
{
    ASSERT_EQ(Start(), 0);
    sdl.Button(SDL_BUTTON_LEFT, true, 100);
    sdl.Button(SDL_BUTTON_LEFT, false, 110);
    Frame();
    ISEntity* left = Mouse(3);
    // The value is already 0 because the button ended the frame released, yet the press is
    // reported. The release edge waits for frame 2, so a caller that polls once a frame sees both.
    ExpectEdges(left, {true, false, 0}, 1);
    Frame();
    ExpectEdges(left, {false, true, 0}, 2);
    Frame();
    ExpectEdges(left, {false, false, 0}, 3);
}

TEST_F(MouseDevice, ReleaseAndPressWithinOneFrame)
{
    ASSERT_EQ(Start(), 0);
    ISEntity* right = Mouse(4);
    sdl.Button(SDL_BUTTON_RIGHT, true, 100);
    Frame();
    ExpectEdges(right, {true, false, 1}, 1);
    Frame();
    ExpectEdges(right, {false, false, 1}, 2);
    sdl.Button(SDL_BUTTON_RIGHT, false, 200);
    sdl.Button(SDL_BUTTON_RIGHT, true, 210);
    Frame();
    // The reverse case: the release at 200 is reported here and the press at 210 in frame 4. The
    // value stays 1 in both frames since the button ended up down.
    ExpectEdges(right, {false, true, 1}, 3);
    Frame();
    ExpectEdges(right, {true, false, 1}, 4);
    // GetButtonTrueValue counts buttons from 0, while Mouse counts entities: button 1 is entity 4.
    EXPECT_TRUE(gISMouse->GetButtonTrueValue(1));
}

TEST_F(MouseDevice, DoubleClickNeedsLessThanTheDelay)
{
    ASSERT_EQ(Start(), 0);
    // The limit is strict and runs from press to press. With a delay of 250, a gap of 249 is a
    // double click and 250 is not; measured from the release 5 ms after the press, 250 would still
    // have counted.
    const struct {
        uint32_t delay, gap;
        bool doubleClick;
    } cases[] = {{250, 249, true}, {250, 250, false}, {400, 399, true}, {400, 401, false}};
    uint32_t t = 1000;
    for (const auto& c : cases) {
        ISSetDoublePressTimeDelta(c.delay);
        sdl.Button(SDL_BUTTON_LEFT, true, t);
        sdl.Button(SDL_BUTTON_LEFT, false, t + 5);
        Frame();
        // The second frame lets the release edge of the first click come out, so the next press is
        // reported in its own frame.
        Frame();
        sdl.Button(SDL_BUTTON_LEFT, true, t + c.gap);
        Frame();
        EXPECT_TRUE(Mouse(3)->JustPressed());
        EXPECT_EQ(Mouse(3)->JustDoublePressed(), c.doubleClick) << c.delay << " " << c.gap;
        sdl.Button(SDL_BUTTON_LEFT, false, t + c.gap + 5);
        Frame();
        // Moves the next case far beyond the longest delay used, 400, so its first press cannot
        // pair with the last press of this one.
        t += 10000;
    }
    EXPECT_EQ(gISKeyboard->GetDoublePressMsTime(), 300u) << "the keyboard keeps its own delay";
}

TEST_F(MouseDevice, AxesFollowTheFrameAndTheFlags)
{
    ASSERT_EQ(Start(), 0);
    ISEntity* x = Mouse(0);
    ISEntity* y = Mouse(1);
    ISEntity* wheel = Mouse(2);
    sdl.Wheel(1);
    sdl.Wheel(1);
    sdl.Wheel(1);
    sdl.Motion(5, -3);
    Frame();
    // Wheel steps within a frame add up at 120 a step: 3 * 120 = 360, which normalizes back to 3.
    EXPECT_EQ(wheel->GetValue(), 360);
    EXPECT_EQ(wheel->GetNormalizedValue(), 3);
    EXPECT_EQ(x->GetValue(), 5);
    EXPECT_EQ(y->GetValue(), -3);
    EXPECT_TRUE(gISMouse->GetShouldUpdate());
    EXPECT_TRUE(x->IsAnalog());
    // A frame without events returns the axes to 0: they hold movement since the last frame, not a
    // position.
    Frame();
    EXPECT_EQ(wheel->GetValue(), 0);
    EXPECT_EQ(x->GetValue(), 0);
    EXPECT_FALSE(gISMouse->GetShouldUpdate());

    // The lock holds back X and Y only; the wheel and the buttons still report.
    gISMouse->LockMouseMovement();
    sdl.Motion(7, 7);
    sdl.Wheel(-1);
    sdl.Button(SDL_BUTTON_MIDDLE, true, 50);
    Frame();
    EXPECT_EQ(x->GetValue(), 0);
    EXPECT_EQ(y->GetValue(), 0);
    EXPECT_EQ(wheel->GetValue(), -120);
    EXPECT_TRUE(Mouse(5)->JustPressed());
    // Unlocked before the next part, so the zeros there come from the buffering flag and not from
    // the lock. With buffering off the wheel reads 0 as well.
    gISMouse->UnlockMouseMovement();

    gISMouse->SetUseBufferedMovement(false);
    sdl.Motion(7, 7);
    sdl.Wheel(2);
    Frame();
    EXPECT_EQ(x->GetValue(), 0);
    EXPECT_EQ(y->GetValue(), 0);
    EXPECT_EQ(wheel->GetValue(), 0);
}

TEST_F(MouseDevice, EntitiesAndModes)
{
    // Set before Start, since the device looks at the available objects when it is created: no
    // wheel, three buttons.
    platform::input::SetMouseObjects(false, 3);
    ASSERT_EQ(Start(), 0);
    ISEntity* e = nullptr;
    // Missing objects keep their index. The count stays 7 (three axes and four buttons), so 2 and
    // 6 are valid but empty, while 7 is out of range. None of these calls writes to e.
    EXPECT_EQ(gISMouse->GetEntity(2, e), kisNoEntity) << "no wheel";
    EXPECT_EQ(gISMouse->GetEntity(6, e), kisNoEntity) << "no fourth button";
    EXPECT_EQ(gISMouse->GetEntity(7, e), kisIndexOutOfRange);
    EXPECT_EQ(e, nullptr);
    const char* names[] = {"X Axis", "Y Axis", nullptr, "Left button", "Right button", "Middle button"};
    for (unsigned long i = 0; i < 6; ++i) {
        if (!names[i]) continue;
        ISEntity* entity = Mouse(i);
        EXPECT_STREQ(entity->GetName(), names[i]);
        UWideString a, b;
        EXPECT_EQ(entity->SetMode(0), kisNotSupported);
        EXPECT_EQ(entity->GetDirectionNames(a, b), kisNotSupported);
        EXPECT_FALSE(entity->NeedsCalibration());
    }
    EXPECT_EQ(gISMouse->GetEntityCount(), 7u);
    EXPECT_EQ(gISMouse->GetFirstDigitalEntity(), 3u);
    EXPECT_EQ(gISMouse->SetMode(2), kisNotSupported);
    EXPECT_EQ(gISMouse->SetMode(1), kisOK);
    EXPECT_EQ(gISMouse->SetMode(0), kisOK);
}

TEST_F(MouseDevice, WindowDecidesExclusiveAccessAndCaptureMode)
{
    const struct {
        bool fullScreen;
        uint32_t capture, level;
    } cases[] = {
        {false, 0, platform::input::kExclusive | platform::input::kForeground},
        {true, 1, platform::input::kNonExclusive | platform::input::kForeground},
    };
    // A window gets exclusive access and capture mode 0, full screen gets non-exclusive access and
    // mode 1. The shutdown at the end of each pass lets the next Start build its device afresh.
    for (const auto& c : cases) {
        ASSERT_EQ(Start(c.fullScreen), 0);
        EXPECT_EQ(gISMouse->GetCaptureMode(), c.capture);
        EXPECT_EQ(gISMouse->GetInputDevice()->GetCooperativeLevel(), c.level) << c.fullScreen;
        EXPECT_FALSE(gISMouse->IsSuspended());
        gISMouse->Suspend();
        EXPECT_TRUE(gISMouse->IsSuspended());
        ISShutdown(true);
    }
}

using InputSystemSetup = InputFixture;

TEST_F(InputSystemSetup, DevicesRegisterKeyboardFirst)
{
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(ISDevice::GetCount(), 2u);
    ISDevice* d = nullptr;
    ASSERT_EQ(ISDevice::GetDevice(0, d), kisOK);
    EXPECT_EQ(d, gISKeyboard);
    EXPECT_STREQ(d->GetName(), "System Keyboard");
    ASSERT_EQ(ISDevice::GetDevice(1, d), kisOK);
    EXPECT_STREQ(d->GetName(), "System Mouse");
    EXPECT_EQ(ISDevice::GetDevice(2, d), kisIndexOutOfRange);
    // Shutdown must clear both the globals and the device list, so that index 0 is out of range
    // again.
    ISShutdown(true);
    EXPECT_EQ(gISKeyboard, nullptr);
    EXPECT_EQ(gISMouse, nullptr);
    EXPECT_EQ(ISDevice::GetCount(), 0u);
    EXPECT_EQ(ISDevice::GetDevice(0, d), kisIndexOutOfRange);
}

TEST_F(InputSystemSetup, AFailedKeyboardStillLeavesAMouse)
{
    // The failure is used up by one creation. Start reports an error, but the device that could be
    // created stays usable.
    platform::input::FailNextCreateDevice(platform::input::DeviceKind::Keyboard, platform::input::kErrDeviceNotRegistered);
    EXPECT_EQ(Start(), kisInitializationFailed);
    EXPECT_EQ(gISKeyboard, nullptr);
    ASSERT_NE(gISMouse, nullptr);
    EXPECT_EQ(ISDevice::GetCount(), 1u);

    platform::input::FailNextCreateDevice(platform::input::DeviceKind::Mouse, platform::input::kErrDeviceNotRegistered);
    // The keyboard works this time. A count of 1 shows that the mouse from the first start was
    // removed rather than kept beside it.
    EXPECT_EQ(Start(), kisInitializationFailed);
    EXPECT_NE(gISKeyboard, nullptr);
    EXPECT_EQ(gISMouse, nullptr);
    EXPECT_EQ(ISDevice::GetCount(), 1u) << "a second start replaces the first set";
}

} // namespace
