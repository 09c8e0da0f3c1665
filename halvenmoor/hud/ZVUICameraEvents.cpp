/*
 * Turns mouse and key events into movement of one camera, the one Camera() picks. The zoom,
 * field-of-view and grab steps are computed by free functions without side effects, and the
 * ProcessEvent methods feed them device values and apply the result. Hot-key and wheel zoom go
 * through ZoomTo, while mouse look sets the zoom directly. The two scroll events move a ZVAScroll
 * instead and hold a reference to it for their whole life. Grab scrolling keeps state between
 * calls, since it puts itself in place of the form's mouse-move event until the button is
 * released.
 */
#include "halvenmoor/hud/ZVUICameraEvents.h"

#include <algorithm>
#include <cmath>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVWorld gWorld;

namespace {

constexpr float kPi = 3.14159265358979f;
ZVCameraControl* sCamera = nullptr;

ZVCameraControl& Camera() { return sCamera != nullptr ? *sCamera : gWorld.mCameraControl; }

// The mouse's axes, wheel and grab button.
long Axis(unsigned long index)
{
    // A missing mouse or entity reads as 0, so callers see no movement and need no test of their
    // own.
    UIMouseDevice* mouse = UIGetMouse();
    const UIInputEntity* e = mouse != nullptr ? mouse->GetEntity(index) : nullptr;
    return e != nullptr ? e->GetValue() : 0;
}

float Clamp01(float v) { return v <= 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void LockMouse(bool locked)
{
    const ZVUIWorldView& view = ZVGetWorldView();
    if (view.lockMouse) view.lockMouse(locked);
}

} // namespace

// The pointer is kept without a reference, so the camera must outlive its use here or be replaced
// with null first.
void ZVUISetEventCamera(ZVCameraControl* camera) { sCamera = camera; }
ZVCameraControl* ZVUIGetEventCamera() { return &Camera(); }

float ZVHotKeyZoom(float zoom, uint32_t kind)
{
    // The cosine equals sin(zoom * pi / 2), so steps grow with distance: 0.0035 at zoom 0, about
    // 0.0081 at 0.5 and 0.01 at 1. Kinds 2 and 3 move a tenth of that, so kind 1 takes 0.5 to
    // about 0.5081 and kind 3 to about 0.5008.
    const float c = Clamp01(std::cos(kPi / 2.0f - zoom * kPi / 2.0f));
    const float step = c * 0.0065f + 0.0035f;
    switch (kind) {
    case 0: zoom -= step; break;
    case 1: zoom += step; break;
    case 2: zoom -= step * 0.1f; break;
    case 3: zoom += step * 0.1f; break;
    default: break;
    }
    return Clamp01(zoom);
}

// A positive wheel value moves nearer: one unit takes 0.5 to about 0.4167.
float ZVWheelZoom(float zoom, long wheel) { return Clamp01(zoom - static_cast<float>(wheel) * 0.083333f); }

// Takes radians but returns degrees, which is what ProcessEvent hands to SetFieldOfView: 0.7854 is
// 45 degrees and gives 44.9 or 45.1.
float ZVFieldOfViewStep(float radians, bool narrower)
{
    const float degrees = radians * 180.0f * 0.31830987f;
    return narrower ? degrees - 0.1f : degrees + 0.1f;
}

void ZVGrabScrollStep(float grabSpeed, float zoom, long moveX, long moveY, float& dx, float& dy)
{
    // The 0.02 keeps a speed setting of 0 from stopping the scroll. With speed 0.5, s is 0.76; at
    // zoom 0.5 a moveX of 10 then gives a dx of 0.532. The vertical step has its sign reversed.
    const float s = grabSpeed * 1.48f + 0.02f;
    dx = static_cast<float>(moveX) * (zoom + 0.5f) * 0.07f * s;
    dy = -static_cast<float>(moveY) * s * (zoom + 0.5f) * 0.07f;
}

ZVUIEKeyboardScroll::ZVUIEKeyboardScroll(ZVAScroll* scroll, uint32_t direction) : mScroll(scroll), mDirection(direction)
{
    if (mScroll != nullptr) mScroll->Reference();
}

ZVUIEKeyboardScroll::~ZVUIEKeyboardScroll()
{
    if (mScroll != nullptr) mScroll->Dereference();
}

long ZVUIEKeyboardScroll::ProcessEvent(UIForm*, UIEntity*)
{
    if (mScroll != nullptr) mScroll->ScrollByKey(mDirection);
    return 0;
}

ZVUIEGrabScroll::ZVUIEGrabScroll(ZVAScroll* scroll) : mScroll(scroll)
{
    if (mScroll != nullptr) mScroll->Reference();
}

ZVUIEGrabScroll::~ZVUIEGrabScroll()
{
    if (mPreviousMoveEvent != nullptr) mPreviousMoveEvent->Dereference();
    if (mScroll != nullptr) mScroll->Dereference();
}

long ZVUIEGrabScroll::ProcessEvent(UIForm* form, UIEntity*)
{
    UIMouseDevice* mouse = UIGetMouse();
    const UIInputEntity* button = mouse != nullptr ? mouse->GetEntity(5) : nullptr;
    if (button == nullptr || form == nullptr) return 0;
    // The press only starts the grab; scrolling begins with the next call, which arrives through
    // the form's mouse-move event. The displaced event is referenced because the form stops
    // holding it while this one stands in.
    if (!mGrabbing) {
        if (button->GetValue() == 1) {
            mGrabbing = true;
            mPreviousMoveEvent = form->GetMouseMoveEvent();
            if (mPreviousMoveEvent != nullptr) mPreviousMoveEvent->Reference();
            form->SetMouseMoveEvent(this);
            LockMouse(true);
        }
        return 0;
    }
    float dx = 0, dy = 0;
    ZVGrabScrollStep(mGrabSpeed, Camera().mZoom, Axis(0), Axis(1), dx, dy);
    if ((dx != 0.0f || dy != 0.0f) && mScroll != nullptr) mScroll->ScrollBy(dx, dy);
    // Tested after the scroll, so movement that arrives together with the release still counts.
    if (button->GetValue() == 0) {
        mGrabbing = false;
        // The form's reference to this event goes; this call's caller holds one.
        Reference();
        form->SetMouseMoveEvent(mPreviousMoveEvent);
        if (mPreviousMoveEvent != nullptr) mPreviousMoveEvent->Dereference();
        mPreviousMoveEvent = nullptr;
        LockMouse(false);
        if (UIManager* manager = form->GetManager()) manager->RedrawAll();
        Dereference();
    }
    return 0;
}

namespace {
// A zoom in starts from where the camera stands: from the start view, made
// with the near preset, the far preset's next zoom in would be farther out.
void ZoomTo(float zoom)
{
    ZVCameraControl& camera = Camera();
    const float from = camera.GetZoomForTargetDistance();
    // Zooming in from a camera nearer than mZoom applies the requested step to its real position:
    // with mZoom 0.8, a request of 0.7 and from at 0.5, the result is 0.4. Zooming out passes
    // through unchanged.
    if (zoom < camera.mZoom && from < camera.mZoom) zoom = std::max(from - (camera.mZoom - zoom), 0.0f);
    camera.SetZoom(zoom);
}
} // namespace

long ZVUIEHotKeyZoom::ProcessEvent(UIForm*, UIEntity*)
{
    ZoomTo(ZVHotKeyZoom(Camera().mZoom, mKind));
    return 0;
}

long ZVUIEHotKeyFieldOfView::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVUIWorldView& view = ZVGetWorldView();
    if (!view.fieldOfView) return 0;
    Camera().SetFieldOfView(ZVFieldOfViewStep(view.fieldOfView(), mNarrower));
    return 0;
}

long ZVUIEWheelZoom::ProcessEvent(UIForm*, UIEntity*)
{
    UIMouseDevice* mouse = UIGetMouse();
    const UIInputEntity* wheel = mouse != nullptr ? mouse->GetEntity(2) : nullptr;
    if (wheel == nullptr) return 0;
    ZoomTo(ZVWheelZoom(Camera().mZoom, wheel->GetValue()));
    return 0;
}

long ZVUIERotateCamera::ProcessEvent(UIForm*, UIEntity*)
{
    ZVCameraControl& camera = Camera();
    if (camera.mZoomStyle != 2) return 0;
    float yaw = static_cast<float>(Axis(0)) * 0.0087266462f;
    float pitch = static_cast<float>(Axis(1)) * 0.0087266462f;
    // The exact comparison works because the clamps in this code yield precisely 0.0f at the near
    // end. There both directions turn the other way.
    if (camera.mZoom == 0.0f) {
        yaw = -yaw;
        pitch = -pitch;
    }
    camera.Rotate(yaw, pitch);
    return 0;
}

long ZVUIEMouseLookCamera::ProcessEvent(UIForm*, UIEntity*)
{
    ZVCameraControl& camera = Camera();
    const long x = Axis(0);
    const float yaw = x != 0 ? static_cast<float>(x) * 0.0057595870f : 0.0f;
    camera.Rotate(yaw, 0.0f);
    // Vertical movement changes zoom rather than pitch: 10 units take 0.5 to 0.56. Unlike
    // ZVUIERotateCamera, this runs in whatever zoom style is set.
    camera.SetZoom(Clamp01(camera.mZoom + static_cast<float>(Axis(1)) * 0.006f));
    return 0;
}

long ZVUIEEnableMouseMove::ProcessEvent(UIForm* form, UIEntity*)
{
    // Pointer locking belongs to zoom style 2 alone; in other styles this event and its locking
    // counterpart leave the pointer as it is.
    if (Camera().mZoomStyle != 2) return 0;
    LockMouse(false);
    if (form != nullptr && form->GetManager() != nullptr) form->GetManager()->RedrawAll();
    return 0;
}

long ZVUIEDisableMouseMove::ProcessEvent(UIForm*, UIEntity*)
{
    if (Camera().mZoomStyle != 2) return 0;
    LockMouse(true);
    return 0;
}
