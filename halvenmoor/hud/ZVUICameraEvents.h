#pragma once
// The camera's input events: keyboard and grab scrolling, hot-key zoom and
// field-of-view steps, wheel zoom, mouse rotation and mouse look, and the
// locking of the mouse pointer. They change this machine's camera only (or
// queue the scroll action); none sends a game message.

#include <cstdint>

#include "corvane/ui/UIEvent.h"

class ZVAScroll;
class ZVCameraControl;

// The pure steps (camera zoom in [0, 1], 0 nearest).
float ZVHotKeyZoom(float zoom, uint32_t kind);
float ZVWheelZoom(float zoom, long wheel);
float ZVFieldOfViewStep(float radians, bool narrower);
// The grab scroll's step for a mouse movement.
void ZVGrabScrollStep(float grabSpeed, float zoom, long moveX, long moveY, float& dx, float& dy);

// The camera the events move (null: the world's).
void ZVUISetEventCamera(ZVCameraControl* camera);
ZVCameraControl* ZVUIGetEventCamera();

class ZVUIEKeyboardScroll : public UIEvent {
public:
    ZVUIEKeyboardScroll(ZVAScroll* scroll, uint32_t direction);
    ~ZVUIEKeyboardScroll() override;
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVAScroll* mScroll;
    uint32_t mDirection;
};

class ZVUIEGrabScroll : public UIEvent {
public:
    explicit ZVUIEGrabScroll(ZVAScroll* scroll);
    ~ZVUIEGrabScroll() override;
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    bool IsGrabbing() const { return mGrabbing; }
    // The "Grab Scroll Speed" setting.
    float mGrabSpeed = 0.5f;

private:
    ZVAScroll* mScroll;
    UIEvent* mPreviousMoveEvent = nullptr;
    bool mGrabbing = false;
};

class ZVUIEHotKeyZoom : public UIEvent {
public:
    explicit ZVUIEHotKeyZoom(uint32_t kind) : mKind(kind) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mKind;
};

class ZVUIEHotKeyFieldOfView : public UIEvent {
public:
    explicit ZVUIEHotKeyFieldOfView(bool narrower) : mNarrower(narrower) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mNarrower;
};

class ZVUIEWheelZoom : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIERotateCamera : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMouseLookCamera : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEEnableMouseMove : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEDisableMouseMove : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
