/*
 * Brings up and tears down the shared keyboard and mouse. ISInitialize opens the platform input
 * system, configures a raw device for each and wraps it in an ISKeyboard or ISMouse, kept in the
 * globals. ISShutdown deletes each wrapper, then releases its raw device, and releases the input
 * system last. It also runs at the start of a repeated ISInitialize.
 */
#include "corvane/input/ISInput.h"

#include "corvane/graphics/GEWindow.h"
#include "corvane/input/ISKeyboard.h"
#include "corvane/input/ISMouse.h"
#include "corvane/util/UShutdown.h"
#include "platform/input/Input.h"

namespace pi = platform::input;

ISKeyboard* gISKeyboard = nullptr;
ISMouse* gISMouse = nullptr;
uint32_t gDoublePressTimeDelta = 250;

namespace {
pi::InputSystem* gInputSystem = nullptr;

// Asks for 256 buffered records, as many as ISKeyboard::Refresh takes in one call.
pi::PropertyDword BufferSize()
{
    pi::PropertyDword p;
    p.data = 256;
    return p;
}
} // namespace

void ISSetDoublePressTimeDelta(uint32_t ms) { gDoublePressTimeDelta = ms; }

void ISShutdown(bool)
{
    if (gISMouse) {
        gISMouse->Suspend();
        // Fetched before the delete, because the wrapper can't be asked for it afterwards.
        pi::Device* device = gISMouse->GetInputDevice();
        delete gISMouse;
        gISMouse = nullptr;
        if (device) device->Release();
    }
    if (gISKeyboard) {
        gISKeyboard->Suspend();
        pi::Device* device = gISKeyboard->GetInputDevice();
        delete gISKeyboard;
        gISKeyboard = nullptr;
        if (device) device->Release();
    }
    if (gInputSystem) {
        gInputSystem->Release();
        gInputSystem = nullptr;
    }
}

long ISInitialize(ESInstanceHandle, GEWindow* window, UResourceFile* names, uint32_t nameBase, uint32_t doublePressMs)
{
    gDoublePressTimeDelta = doublePressMs;
    // ISInitialize may run again, but the shutdown hook is registered on the first call only.
    static bool registered = false;
    if (!registered) {
        URegisterShutdown(ISShutdown);
        registered = true;
    }
    // A second initialisation starts over rather than leaking the first set.
    if (gISKeyboard || gISMouse || gInputSystem) ISShutdown(true);

    if (pi::InputSystem::Create(pi::kVersion, &gInputSystem) != pi::kOk) {
        gInputSystem = nullptr;
        return kisInitializationFailed;
    }
    const platform::window::WindowHandle handle = window ? window->GetOSRepresentation() : nullptr;
    const bool fullScreen = window && window->GetIsFullScreen();
    long result = kisOK;

    pi::Device* keyboard = nullptr;
    // The chain stops at the first failing step, so the else branch may see a null pointer or a
    // partly configured device. The mouse is tried either way.
    if (gInputSystem->CreateDevice(pi::DeviceKind::Keyboard, &keyboard) == pi::kOk &&
        keyboard->SetDataFormat(pi::DataFormat::Keyboard) == pi::kOk &&
        keyboard->SetCooperativeLevel(handle, pi::kNonExclusive | pi::kForeground) == pi::kOk &&
        keyboard->SetProperty(pi::Property::BufferSize, BufferSize()) == pi::kOk) {
        gISKeyboard = new ISKeyboard(keyboard, "System Keyboard", names, nameBase);
    } else {
        if (keyboard) keyboard->Release();
        result = kisInitializationFailed;
    }

    pi::Device* mouse = nullptr;
    // Full screen shares the mouse and a window takes it exclusively; the capture mode set below,
    // 1 or 0, records the same choice.
    const uint32_t level = fullScreen ? (pi::kNonExclusive | pi::kForeground) : (pi::kExclusive | pi::kForeground);
    if (gInputSystem->CreateDevice(pi::DeviceKind::Mouse, &mouse) == pi::kOk &&
        mouse->SetDataFormat(pi::DataFormat::Mouse) == pi::kOk &&
        mouse->SetCooperativeLevel(handle, level) == pi::kOk) {
        mouse->SetProperty(pi::Property::BufferSize, BufferSize());
        gISMouse = new ISMouse(mouse, handle, "System Mouse");
        gISMouse->SetCaptureMode(fullScreen ? 1 : 0);
    } else {
        if (mouse) mouse->Release();
        result = kisInitializationFailed;
    }
    return result;
}
