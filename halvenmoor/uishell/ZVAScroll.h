#pragma once
// The camera actions of the interface. ZVAScroll gathers the edge, key and
// grab scrolling of one pass of the loop and applies the sum once; the step
// is proportional to the 25 ms periods the pass stands for (at most 20), so
// scrolling is independent of the frame rate. ZVACenterCamera looks at a
// tile or a point. Camera moves stay on this machine: no message is sent.

#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/graphics/GE2DPoint.h"
#include "halvenmoor/uishell/ZVAction.h"

class TMPoll;
class ZVCameraControl;

// The scroll step of n periods at a scroll speed setting and camera zoom.
float ZVScrollStep(float setting, float zoom, uint32_t periods);

class ZVAScroll : public ZVAction {
public:
    ZVAScroll();
    long Execute() override;

    // The screen edges (the window's first and last pixels).
    void SetEdges(float left, float top, float right, float bottom);
    void BeginFrame();
    bool ScrollAtEdge(const GE2DPoint& mouse);
    // 0 up, 1 down, 2 left, 3 right; 4 to 7 the same at a twentieth.
    bool ScrollByKey(uint32_t direction);
    bool ScrollBy(float dx, float dy);

    float GetDeltaX() const { return mDeltaX; }
    float GetDeltaY() const { return mDeltaY; }
    uint32_t GetPeriods() const { return mPeriods; }

    // The camera scrolled (null: the world's); the scroll speed setting; the
    // rasterizer's mouse lock; the UI manager's redraw.
    ZVCameraControl* mCamera = nullptr;
    std::function<float()> scrollSpeed;
    std::function<bool()> mouseLocked;
    std::function<void()> redraw;
    // The poll's periods (tests fix them).
    std::function<uint32_t()> pollPeriods;

protected:
    ~ZVAScroll() override;

private:
    ZVCameraControl* Camera() const;
    float Step() const;
    void StartPoll();

    float mEdgeBottom = 0, mEdgeLeft = 0, mEdgeRight = 0, mEdgeTop = 0;
    std::unique_ptr<TMPoll> mPoll;
    bool mPollRunning = false;
    float mDeltaX = 0, mDeltaY = 0;
    uint32_t mPeriods = 0;
    bool mRequested = false;
    bool mExecuted = false;
};

class ZVACenterCamera : public ZVAction {
public:
    ZVACenterCamera() : ZVAction(false) {}
    // Queues a look at a tile of the map (height from the lookup); nothing
    // for a tile the map does not hold.
    void CenterOnTile(uint32_t x, uint32_t y, const std::function<bool(uint32_t, uint32_t, float&)>& tileHeight);
    void CenterOnPoint(float x, float y, float z);
    long Execute() override;

    ZVCameraControl* mCamera = nullptr;
    float mPoint[3] = {0, 0, 0};
    uint32_t mUnitID = 0xFFFFFFFFu;
};

class ZVPPlayerEventList;

// The camera jumps to the local player's next event with a place.
class ZVAPlayerEvent : public ZVAction {
public:
    ZVAPlayerEvent() : ZVAction(false) {}
    long Execute() override;

    // The local player's event list (null: the world's local player's), the
    // camera and the terrain height at a tile.
    ZVPPlayerEventList* mEvents = nullptr;
    ZVCameraControl* mCamera = nullptr;
    std::function<float(int32_t x, int32_t y)> terrainHeight;
    // Where the camera was sent (x -10000: nowhere).
    float mLookedAt[3] = {-10000.0f, 0.0f, 0.0f};
};
