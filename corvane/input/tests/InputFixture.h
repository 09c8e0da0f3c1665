#pragma once
// The input system over a dummy SDL window: ISInitialize with a start-up
// folder of the test's own (for "keyboard.txt"), both devices resumed, and
// frames that pump the injected events and refresh the devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISKeyboard.h"
#include "corvane/input/ISMouse.h"
#include "platform/input/Input.h"
#include "platform/input/tests/SdlInjector.h"

namespace inputtest {

struct InputFixture : ::testing::Test {
    SdlInjector sdl;
    std::unique_ptr<GEWindow> window;
    std::filesystem::path folder;

    void SetUp() override
    {
        ASSERT_TRUE(sdl.ok) << SDL_GetError();
        ASSERT_NE(sdl.window, nullptr) << SDL_GetError();
        char name[] = "/tmp/corvane-input-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        FSInitialize(UWideString(folder.string().c_str()));
        sdl.Focus(true);
    }
    void TearDown() override
    {
        ISShutdown(true);
        platform::input::ResetTestControl();
        std::filesystem::remove_all(folder);
    }
    void WriteKeyboardFile(const std::string& text)
    {
        std::ofstream(folder / "keyboard.txt", std::ios::binary) << text;
    }
    long Start(bool fullScreen = false, UResourceFile* names = nullptr)
    {
        window = std::make_unique<GEWindow>(sdl.window, fullScreen);
        const long r = ISInitialize(nullptr, window.get(), names, 100, 250);
        if (gISKeyboard) gISKeyboard->Resume();
        if (gISMouse) gISMouse->Resume();
        // The first refresh after creation rebuilds the key state from the
        // whole state; start the test's frames after it.
        Frame();
        return r;
    }
    void Frame()
    {
        sdl.Pump();
        if (gISKeyboard) gISKeyboard->Refresh();
        if (gISMouse) gISMouse->Refresh();
    }
    ISEntity* Key(unsigned long code)
    {
        ISEntity* e = nullptr;
        EXPECT_EQ(gISKeyboard->GetEntity(code, e), kisOK);
        return e;
    }
    ISEntity* Mouse(unsigned long index)
    {
        ISEntity* e = nullptr;
        EXPECT_EQ(gISMouse->GetEntity(index, e), kisOK);
        return e;
    }
};

} // namespace inputtest
