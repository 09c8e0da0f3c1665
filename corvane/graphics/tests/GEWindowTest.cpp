// The window record: client origins, resizing and ownership, with the window
// operations replaced by recording hooks.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GEWindow.h"

namespace {

// The hooks are captureless lambdas and can hold no state of their own, so they report through
// this global, which SetUp resets before each test.
struct Recorded {
    std::vector<HWND> destroyed;
    unsigned long width = 0, height = 0;
    long clientX = 0, clientY = 0;
};
Recorded gRecorded;

class GEWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        gRecorded = Recorded{};
        GEWindowSystem s;
        // The hook records the client point as it arrives and then shifts it by (100, 200), so a
        // test can check both the input and the resulting screen point.
        s.ClientToScreen = [](HWND, long& x, long& y) {
            gRecorded.clientX = x;
            gRecorded.clientY = y;
            x += 100;
            y += 200;
            return true;
        };
        s.AdjustFramedSize = [](unsigned long& w, unsigned long& h) {
            w += 8;
            h += 30;
        };
        s.SetSize = [](HWND, unsigned long w, unsigned long h) {
            gRecorded.width = w;
            gRecorded.height = h;
        };
        s.Destroy = [](HWND w) { gRecorded.destroyed.push_back(w); };
        GEWindow::SetWindowSystem(&s);
    }
    void TearDown() override { GEWindow::SetWindowSystem(nullptr); }

    HWND Handle(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + n)); }
};

TEST_F(GEWindowTest, OnScreenOriginFloorsTheClientOrigin)
{
    GEWindow w(Handle(1), 640, 480, 1, false);
    EXPECT_EQ(w.GetClientOriginOnscreen().GetX(), 100.0f); // (0, 0) after construction
    // Flooring and truncation differ below zero, hence the -0.5: it becomes -1, not 0, and the
    // screen y is -1 + 200 = 199.
    w.SetClientOrigin(GE2DPoint(10.7f, -0.5f));
    const GE2DPoint& p = w.GetClientOriginOnscreen();
    EXPECT_EQ(gRecorded.clientX, 10);
    EXPECT_EQ(gRecorded.clientY, -1);
    EXPECT_EQ(p.GetX(), 110.0f);
    EXPECT_EQ(p.GetY(), 199.0f);
}

TEST_F(GEWindowTest, ResizeKeepsTheClientSizeAndFramesOnlyFramedWindows)
{
    GEWindow framed(Handle(1), 640, 480, 1, false);
    // SetSize receives the framed outer size, 800 + 8 by 600 + 30, while the record keeps the
    // client size it was asked for.
    framed.Resize(800, 600);
    EXPECT_EQ(gRecorded.width, 808u);
    EXPECT_EQ(gRecorded.height, 630u);
    EXPECT_EQ(framed.GetWidth(), 800u);
    EXPECT_EQ(framed.GetHeight(), 600u);
    // Mode 0 makes the record full-screen, and then the requested size reaches SetSize with no
    // frame added.
    GEWindow full(Handle(2), 640, 480, 0, false);
    EXPECT_TRUE(full.GetIsFullScreen());
    full.Resize(1024, 768);
    EXPECT_EQ(gRecorded.width, 1024u);
    EXPECT_EQ(full.GetWidth(), 1024u);
}

TEST_F(GEWindowTest, OnlyAnOwningRecordDestroysItsWindow)
{
    {
        // The inner scope ends the three records before the checks, because Destroy is called from
        // their destruction. The borrowed record does not own its handle and offScreen has a null
        // one, so Handle(2) alone is destroyed.
        GEWindow borrowed(Handle(1), true);
        EXPECT_TRUE(borrowed.GetIsFullScreen());
        borrowed.SetIsFullScreen(false);
        EXPECT_EQ(borrowed.GetMode(), 1u);
        GEWindow owned(Handle(2), 10, 10, 1, true);
        GEWindow offScreen(nullptr, 10, 10, 1, true);
    }
    ASSERT_EQ(gRecorded.destroyed.size(), 1u);
    EXPECT_EQ(gRecorded.destroyed[0], Handle(2));
}

TEST_F(GEWindowTest, CreationGoesThroughTheWindowLayer)
{
    // The copy starts from the table that SetUp installed, so Create is replaced while the other
    // hooks stay as they were.
    GEWindowSystem s = GEWindow::GetWindowSystem();
    s.Create = [](const char*, long, long, unsigned long, unsigned long, bool, HWND& out) {
        out = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2000));
        return true;
    };
    GEWindow::SetWindowSystem(&s);
    HWND made = nullptr;
    EXPECT_TRUE(GEWindow::CreateOSWindow("t", 0, 0, 32, 32, true, made));
    EXPECT_EQ(made, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2000)));
    HDC screenContext = GEDeviceContext::GetDeviceContext(nullptr);
    EXPECT_NE(screenContext, nullptr);
    EXPECT_EQ(GEDeviceContext::ReleaseDeviceContext(nullptr, screenContext), 0);
}

} // namespace
