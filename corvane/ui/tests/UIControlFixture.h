#pragma once
// Controls on a form of the UI manager, driven by injected SDL keyboard and
// mouse events through the engine's input system, on a test clock: each
// step advances the clock, pumps the events and runs UpdateUI (which runs
// the events the controls queued in the step before).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane/input/ISToolkitDevices.h"
#include "corvane/input/tests/InputFixture.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "platform/sync/PSTimer.h"
#include "UITestSupport.h"

namespace uitest {

// The engine's clocks read this one while it lives.
struct ManualClock {
    static inline int64_t sNow = 0;
    static int64_t Read() { return sNow; }
    ManualClock()
    {
        sNow = int64_t(1000) * 1000000; // 1 s
        PSSetTestClock(Read);
    }
    ~ManualClock() { PSSetTestClock(nullptr); }
    void Advance(int64_t ms) { sNow += ms * 1000000; }
    uint32_t Milliseconds() const { return uint32_t(sNow / 1000000); }
};

// Records which trigger kinds ran, in order, with their run times.
struct TriggerLog {
    std::vector<std::string> names;
    std::vector<uint32_t> times;
    std::vector<std::unique_ptr<Held>> events;
    ManualClock* clock = nullptr;

    // Hands a recorder for `kind` to the control (which takes its own reference).
    void Watch(UIControl& control, unsigned long kind)
    {
        events.push_back(std::make_unique<Held>(&names, std::to_string(kind)));
        control.SetTriggerEvent(kind, events.back()->event);
    }
    size_t Count(const std::string& kind) const
    {
        size_t n = 0;
        for (const std::string& s : names) n += s == kind;
        return n;
    }
    std::string Joined() const
    {
        std::string s;
        for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
        return s;
    }
};

struct ControlFixture : inputtest::InputFixture {
    ManualClock clock;
    Display display;
    std::unique_ptr<ISToolkitKeyboard> keyboard;
    std::unique_ptr<ISToolkitMouse> mouse;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
    GE2DPoint mouseAt{0.0f, 0.0f};
    // Input time stamps start well past the double-click time.
    uint32_t eventTime = 5000;

    // A manager and one open form of `controls` places in group 0.
    void Open(unsigned long controls = 8)
    {
        ASSERT_EQ(Start(), 0);
        keyboard = std::make_unique<ISToolkitKeyboard>(gISKeyboard);
        mouse = std::make_unique<ISToolkitMouse>(gISMouse);
        UISetKeyboard(keyboard.get());
        UISetMouse(mouse.get());
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(controls, 1, manager.get(), 1, false);
        form->GetEntityGroup(0)->Enable();
    }
    void Add(UIControl& control) { form->AddControl(&control, 0); }
    // A control the fixture owns until after the form is closed.
    template <class T, class... A>
    T& Make(A&&... args)
    {
        auto control = std::make_unique<T>(std::forward<A>(args)...);
        T& c = *control;
        owned.push_back(std::move(control));
        return c;
    }
    std::vector<std::unique_ptr<UIControl>> owned;
    void Show()
    {
        manager->Push(form.get(), false);
        Step();
    }
    void TearDown() override
    {
        if (manager != nullptr) {
            manager->PopAll();
            manager->UpdateUI(mouseAt);
        }
        if (form != nullptr)
            for (unsigned long i = 0; i < form->GetControlCount(); ++i)
                if (UIControl* c = form->GetControl(i)) form->RemoveControl(c, 0);
        owned.clear();
        form.reset();
        manager.reset();
        UISetKeyboard(nullptr);
        UISetMouse(nullptr);
        keyboard.reset();
        mouse.reset();
        InputFixture::TearDown();
    }

    // One frame `ms` after the last.
    void Step(int64_t ms = 10)
    {
        clock.Advance(ms);
        Frame();
        manager->UpdateUI(mouseAt);
    }
    void MoveTo(float x, float y, int64_t ms = 10)
    {
        sdl.Motion(int(x - mouseAt.GetX()), int(y - mouseAt.GetY()), int(x), int(y));
        mouseAt = GE2DPoint(x, y);
        Step(ms);
    }
    void Left(bool down, int64_t ms = 10)
    {
        sdl.Button(SDL_BUTTON_LEFT, down, eventTime += 10);
        Step(ms);
    }
    void Right(bool down, int64_t ms = 10)
    {
        sdl.Button(SDL_BUTTON_RIGHT, down, eventTime += 10);
        Step(ms);
    }
    void Key(SDL_Scancode code, bool down, int64_t ms = 10)
    {
        sdl.Key(code, down, eventTime += 10);
        Step(ms);
    }
};

} // namespace uitest
