/*
 * Gathers the scroll requests of a pass into one camera move and sends the camera to points and
 * events. BeginFrame has to open the pass, because it alone clears the summed deltas and the
 * executed flag. Edge and key requests scale their step by the periods measured there; requests
 * add to the deltas and queue the action, and Execute applies the sum.
 */
#include "halvenmoor/uishell/ZVAScroll.h"

#include <algorithm>

#include "corvane/graphics/GEVector.h"
#include "corvane/thread/TMPoll.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVWorld gWorld;

namespace {

constexpr uint32_t kPeriodMs = 25;
// Limits a pass to 20 * 25 = 500 ms of scrolling, so a long stall does not become one huge jump.
constexpr uint32_t kMostPeriods = 20;
// Computed once, in single precision.
const float kSpeedRange = 6.0f - 0.09f;

} // namespace

// The 0.09 keeps a setting of 0 moving, as the 0.5 does for a zoom of 0. Setting 0.5, zoom 0.5 and
// one period give (0.00833 * 5.91 + 0.09) * 1.0 * 0.25, about 0.035.
float ZVScrollStep(float setting, float zoom, uint32_t periods)
{
    float s = setting * 0.1f / 6.0f;
    s = s * kSpeedRange + 0.09f;
    s = s * (zoom + 0.5f);
    s = s * static_cast<float>(periods);
    return s * 0.25f;
}

ZVAScroll::ZVAScroll() : ZVAction(false), mPoll(std::make_unique<TMPoll>(kPeriodMs)) {}

// Defined here because unique_ptr needs the complete TMPoll to delete it, and the header only
// declares that class.
ZVAScroll::~ZVAScroll() = default;

ZVCameraControl* ZVAScroll::Camera() const { return mCamera != nullptr ? mCamera : &gWorld.mCameraControl; }

void ZVAScroll::SetEdges(float left, float top, float right, float bottom)
{
    mEdgeLeft = left;
    mEdgeTop = top;
    mEdgeRight = right;
    mEdgeBottom = bottom;
}

float ZVAScroll::Step() const
{
    const float setting = scrollSpeed ? scrollSpeed() : 0.5f;
    return ZVScrollStep(setting, Camera()->mZoom, mPeriods);
}

// One period is granted at once, so the request that starts the poll already moves the camera in
// its own pass.
void ZVAScroll::StartPoll()
{
    mPeriods = 1;
    mPollRunning = true;
    mPoll->Start();
}

void ZVAScroll::BeginFrame()
{
    // No request since the last BeginFrame means scrolling has ended; the poll stops so that idle
    // time is not measured.
    if (mPollRunning && !mRequested) {
        mPollRunning = false;
        mPoll->Stop();
    }
    mRequested = false;
    mDeltaX = mDeltaY = 0;
    mPeriods = 0;
    mExecuted = false;
    if (mPollRunning) mPeriods = std::min(pollPeriods ? pollPeriods() : mPoll->Poll(), kMostPeriods);
}

bool ZVAScroll::ScrollAtEdge(const GE2DPoint& mouse)
{
    if (mouseLocked && mouseLocked()) return false;
    const bool left = mouse.GetX() <= mEdgeLeft, top = mouse.GetY() <= mEdgeTop;
    const bool right = mouse.GetX() >= mEdgeRight, bottom = mouse.GetY() >= mEdgeBottom;
    if (!left && !top && !right && !bottom) return false;
    if (!mPollRunning) StartPoll();
    // With no full period gone by nothing is added, yet the request is still noted below to keep
    // the poll running.
    if (mPeriods > 0) {
        const float s = Step();
        if (left)
            mDeltaX -= s;
        else if (right)
            mDeltaX += s;
        if (bottom)
            mDeltaY -= s;
        else if (top)
            mDeltaY += s;
        ZVActionQueue::Add(this);
    }
    mRequested = true;
    return true;
}

bool ZVAScroll::ScrollByKey(uint32_t direction)
{
    // Set before the early return; otherwise a pass shorter than one period would make the next
    // BeginFrame stop the poll.
    mRequested = true;
    if (!mPollRunning) StartPoll();
    if (mPeriods == 0) return false;
    const float s = Step();
    switch (direction) {
    case 0: mDeltaY += s; break;
    case 1: mDeltaY -= s; break;
    case 2: mDeltaX -= s; break;
    case 3: mDeltaX += s; break;
    case 4: mDeltaY += 0.05f * s; break;
    case 5: mDeltaY -= 0.05f * s; break;
    case 6: mDeltaX -= 0.05f * s; break;
    case 7: mDeltaX += 0.05f * s; break;
    default: break;
    }
    ZVActionQueue::Add(this);
    return true;
}

// The distance comes from the caller and is added unscaled, so no poll is started.
bool ZVAScroll::ScrollBy(float dx, float dy)
{
    mRequested = true;
    mDeltaX += dx;
    mDeltaY += dy;
    ZVActionQueue::Add(this);
    return true;
}

long ZVAScroll::Execute()
{
    // Several requests can queue the action in one pass; the first run applies the whole sum and
    // later runs do nothing until BeginFrame.
    if (mExecuted) return 0;
    if (mDeltaX != 0.0f || mDeltaY != 0.0f) Camera()->Scroll(mDeltaX, mDeltaY);
    if (redraw) redraw();
    mExecuted = true;
    return 0;
}

void ZVACenterCamera::CenterOnTile(uint32_t x, uint32_t y,
                                   const std::function<bool(uint32_t, uint32_t, float&)>& tileHeight)
{
    float height = 0;
    if (!tileHeight || !tileHeight(x, y, height)) return;
    CenterOnPoint(static_cast<float>(x), static_cast<float>(y), height);
}

void ZVACenterCamera::CenterOnPoint(float x, float y, float z)
{
    mUnitID = 0xFFFFFFFFu;
    mPoint[0] = x;
    mPoint[1] = y;
    mPoint[2] = z;
    ZVActionQueue::Add(this);
}

long ZVACenterCamera::Execute()
{
    ZVCameraControl* camera = mCamera != nullptr ? mCamera : &gWorld.mCameraControl;
    // CenterOnPoint stores this no-unit value; with any other ID the camera stays where it is.
    if (mUnitID != 0xFFFFFFFFu) return 0;
    camera->LookAt(GEVector(mPoint[0], mPoint[1], mPoint[2]), false, true);
    camera->SetZoom(camera->mZoom);
    camera->MarkDirty();
    return 0;
}

long ZVAPlayerEvent::Execute()
{
    ZVPPlayerEventList* events = mEvents;
    if (events == nullptr) {
        auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        if (local != nullptr) events = &local->mEvents;
    }
    if (events == nullptr) return 0;
    const ZVPPlayerEvent* event = events->GetNextLocatedEvent();
    // -10000 in either coordinate marks an event without a place; mLookedAt then keeps its earlier
    // value.
    if (event == nullptr || event->mTile1.x == -10000 || event->mTile1.y == -10000) return 0;
    const auto x = static_cast<float>(event->mTile1.x), y = static_cast<float>(event->mTile1.y);
    const float z = terrainHeight ? terrainHeight(event->mTile1.x, event->mTile1.y) : 0.0f;
    ZVCameraControl* camera = mCamera != nullptr ? mCamera : &gWorld.mCameraControl;
    camera->MarkDirty();
    camera->LookAt(GEVector(x, y, z), false, true);
    mLookedAt[0] = x;
    mLookedAt[1] = y;
    mLookedAt[2] = z;
    return 0;
}
