/*
 * Turns short key strings into adapter profiles, installs them as the process's default display
 * options and builds a ready screen on them. The order is fixed: the options must be in place
 * before the rasterizer activates, and the window must exist before capture. The journal is
 * emptied last, so a test counts its own calls alone. Derived fixtures can replace MakeRasterizer
 * or call Start with other arguments.
 */
#pragma once
// A plain rasterizer over the scripted display backend with one captured,
// activated, windowed screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DX8Rasterizer.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/TestControl.h"

namespace dx8test {

// Starts from the default profile and applies "key=value" pairs separated by semicolons, from left
// to right. Pieces without an equals sign are skipped, so an empty string gives the default
// profile.
inline d3d::AdapterProfile Adapter(const std::string& keys)
{
    d3d::AdapterProfile p = d3d::DefaultAdapterProfile();
    p.identifier.description = "Scripted Adapter";
    std::string error;
    size_t start = 0;
    while (start < keys.size()) {
        size_t end = keys.find(';', start);
        if (end == std::string::npos) end = keys.size();
        const std::string pair = keys.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            // The pair is split at its first equals sign. A rejected key fails the test but
            // parsing goes on.
            const bool ok = d3d::ApplyProfileKey(p, pair.substr(0, eq), pair.substr(eq + 1), error);
            EXPECT_TRUE(ok) << error;
        }
        start = end + 1;
    }
    return p;
}

inline void UseAdapters(std::vector<d3d::AdapterProfile> adapters, d3d::BackendKind backend = d3d::BackendKind::Fake,
                        decltype(d3d::DisplayOptions::backendFactory) backendFactory = {})
{
    d3d::DisplayOptions o;
    o.backend = backend;
    o.backendFactory = std::move(backendFactory);
    o.adapters = std::move(adapters);
    // Keeps settings in the environment from changing what a test runs on.
    o.useEnvironment = false;
    d3d::SetDefaultDisplayOptions(&o);
    // The scripted backend needs no operating-system windows.
    GEWindowSystem windows;
    // Other backends keep the default window functions. Here creation succeeds with a null handle.
    if (backend == d3d::BackendKind::Fake)
        windows.Create = [](const char*, long, long, unsigned long, unsigned long, bool, HWND& out) {
            out = nullptr;
            return true;
        };
    GEWindow::SetWindowSystem(&windows);
}

class DX8Fixture : public testing::Test {
protected:
    // The plain rasterizer turns down adapters with hardware transform, so the profile must switch
    // it off.
    void SetUp() override { Start(Adapter("hardware_tnl=0")); }
    void TearDown() override
    {
        // Start may have stopped early, so the rasterizer or its screen may be missing. The
        // manager goes before Deactivate and the window after it.
        if (rasterizer) {
            if (rasterizer->GetScreenCount() != 0) rasterizer->DeactivateScreen(0);
            manager.reset();
            rasterizer->Deactivate();
        }
        delete window;
        d3d::SetDefaultDisplayOptions(nullptr);
    }

    void Start(const d3d::AdapterProfile& profile, unsigned long width = 64, unsigned long height = 48,
               d3d::BackendKind backend = d3d::BackendKind::Fake, bool lockableBackBuffer = true,
               decltype(d3d::DisplayOptions::backendFactory) backendFactory = {})
    {
        UseAdapters({profile}, backend, std::move(backendFactory));
        rasterizer = MakeRasterizer();
        ASSERT_EQ(rasterizer->Activate(), 0);
        ASSERT_EQ(rasterizer->GetScreenCount(), 1u);
        screen = rasterizer->GetScreen(0);
        UWideString cls("test"), title("test");
        ASSERT_EQ(screen->CreateAWindow(GE2DPoint(0.0f, 0.0f), width, height, cls, title, window, 1, nullptr), 0);
        GEScreenParameters p;
        p.mFullScreen = false;
        p.mLockableBackBuffer = lockableBackBuffer;
        manager = std::make_unique<GETextureManager>();
        ASSERT_EQ(rasterizer->Capture(manager.get(), window, p, 0), 0);
        ASSERT_EQ(rasterizer->ActivateScreen(0, 0), 0);
        device = static_cast<d3d::Device*>(rasterizer->GetDevice(0));
        control = d3d::GetTestControl(device);
        control->EnableJournal(true);
        control->ClearJournal();
    }

    virtual std::unique_ptr<DX8Rasterizer> MakeRasterizer()
    {
        return std::make_unique<DX8Rasterizer>(UWideString("Direct3D"));
    }

    std::unique_ptr<DX8Rasterizer> rasterizer;
    std::unique_ptr<GETextureManager> manager;
    // Of these four, TearDown deletes the window alone; the others are obtained through the
    // rasterizer.
    GEScreen* screen = nullptr;
    GEWindow* window = nullptr;
    d3d::Device* device = nullptr;
    d3d::TestControl* control = nullptr;
};

} // namespace dx8test
