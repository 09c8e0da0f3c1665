#include "halvenmoor/shell/ZVPlayWiringCamera.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUICameraEvents.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The main game form's mode that keeps the view where it is.
constexpr int32_t kNoEdgeScrollMode = 17;

GE2DPoint RasterizerMouse()
{
    return gRasterizer != nullptr ? gRasterizer->GetMouseScreenLocation() : GE2DPoint(-1.0f, -1.0f);
}

// Where the camera's eye is and how steeply it looks down, when the eye
// moved a unit or more.
void TraceEye(const GETransformation& camera)
{
    static float sX = -1.0e9f, sY = -1.0e9f, sZ = -1.0e9f;
    const float x = camera.GetX(), y = camera.GetY(), z = camera.GetZ();
    if (std::fabs(x - sX) < 1.0f && std::fabs(y - sY) < 1.0f && std::fabs(z - sZ) < 1.0f) return;
    sX = x;
    sY = y;
    sZ = z;
    char text[96];
    std::snprintf(text, sizeof text, "camera eye %.1f %.1f %.1f looking down %.2f", static_cast<double>(x),
                  static_cast<double>(y), static_cast<double>(z), static_cast<double>(-camera.GetData()[6]));
    ZVPlayTrace(text);
}

// The frame's camera move, on the graphics thread: the pointer at an edge
// of the window scrolls the view by the elapsed time, then the camera's
// transformation at its current progress goes to the world.
void MoveCamera(uint32_t elapsed)
{
    if (gUserInterface == nullptr || !gUserInterface->mGameRunning || gWorld.GetMap() == nullptr) return;
    const ZVUIFMainGame* form = ZVPlayInGameForm();
    const UIManager* manager = gUIManager;
    if (form == nullptr || manager == nullptr || manager->GetWindowWidth() <= 0 || manager->GetWindowHeight() <= 0)
        return;
    const bool enabled = form->GetMode() != kNoEdgeScrollMode && gRasterizer != nullptr &&
                         !gRasterizer->GetMouseIsMovementLocked();
    const GE2DPoint mouse = RasterizerMouse();
    const float right = static_cast<float>(manager->GetWindowWidth() - 1);
    const float top = static_cast<float>(manager->GetWindowHeight() - 1);
    ZVCameraControl& camera = gWorld.mCameraControl;
    // Window pixels count downwards: the first row is the edge that scrolls
    // ahead, the last one the edge that scrolls back.
    camera.EdgeScroll(mouse.GetX(), mouse.GetY(), top, 0.0f, right, 0.0f, elapsed, enabled);
    camera.Update(0.0f);
    TraceEye(gWorld.GetCameraTransformation());
}

// The camera keys of the in-game hot-key table with the events that move
// this machine's camera; every other key keeps the event the in-game input
// gave it.
UIEvent* MakeCameraKeyEvent(const ZVInGameHotKey& key, ZVAScroll* scroll)
{
    if (key.mEvent == "ZVUIEKeyboardScroll")
        return scroll != nullptr ? new ZVUIEKeyboardScroll(scroll, static_cast<uint32_t>(key.mParameter)) : nullptr;
    if (key.mEvent == "ZVUIEHotKeyZoom") return new ZVUIEHotKeyZoom(static_cast<uint32_t>(key.mParameter));
    if (key.mEvent == "ZVUIERotateCamera") return new ZVUIERotateCamera();
    if (key.mEvent == "ZVUIEDisableMouseMove") return new ZVUIEDisableMouseMove();
    if (key.mEvent == "ZVUIEEnableMouseMove") return new ZVUIEEnableMouseMove();
    return nullptr;
}

// The ids of the local player's selection.
std::vector<uint32_t> LocalSelectionIds()
{
    std::vector<uint32_t> ids;
    ZVGameSession* session = ZVGameSession::GetCurrent();
    ZVPlayerOrders* orders =
        session != nullptr ? session->GetExecution().GetPlayerOrders(session->GetWorld().mLocalPlayer) : nullptr;
    if (orders == nullptr) return ids;
    const ZVSelectedGroup& group = orders->GetSelection();
    for (size_t i = 0; i < group.GetUnitCount(); ++i)
        if (const ZVComplexUnit* unit = group.GetUnit(i)) ids.push_back(unit->GetID());
    return ids;
}

// The follow-unit keys and the view and zoom style toggles (view: the
// pitch preset, zoom: the zoom style).
void InstallCameraKeyServices()
{
    ZVCameraEventServices& c = ZVGetCameraEventServices();
    c.trackedUnit = []() -> int64_t {
        const RTSUnit* unit = gWorld.mCameraControl.mTrackedUnit;
        return unit != nullptr ? int64_t(unit->GetID()) : -1;
    };
    c.trackedIsFull = [] { return dynamic_cast<const ZVComplexUnit*>(gWorld.mCameraControl.mTrackedUnit) != nullptr; };
    c.focusedObject = []() -> int64_t { return -1; };
    c.selection = LocalSelectionIds;
    c.trackUnit = [](uint32_t id, bool follow) {
        ZVHUDWorldRead read;
        RTSUnit* unit = gWorld.GetUnit(id);
        if (unit == nullptr) return;
        gWorld.mCameraControl.TrackUnit(unit, follow, 1.0f, 0.0f, 0.0f);
        gWorld.mCameraControl.MarkDirty();
    };
    c.style = [](int which) { return which == 0 ? gWorld.mCameraControl.mPitchPreset : gWorld.mCameraControl.mZoomStyle; };
    c.setStyle = [](int which, uint32_t value) {
        if (which == 0)
            gWorld.mCameraControl.SetPitchPreset(value);
        else
            gWorld.mCameraControl.SetZoomStyle(value);
    };
    c.scriptLocked = [] { return gWorld.mCameraControl.mPlayingPath != 0; };
    // The options screen's camera view is the pitch preset; its OK and
    // Cancel put the camera back to its default view.
    ZVOptionsServices& options = ZVGetOptionsServices();
    options.cameraView = [] { return gWorld.mCameraControl.mPitchPreset; };
    options.setCameraView = [](uint32_t view) { gWorld.mCameraControl.SetPitchPreset(view); };
    options.resetCameraView = [] { gWorld.mCameraControl.ResetView(); };
}

} // namespace

void ZVInstallPlayWiringCamera(ZVUserInterface&)
{
    ZVGetFrameViewServices().mMoveCamera = MoveCamera;
    InstallCameraKeyServices();
    ZVUIFMainGame* form = ZVPlayInGameForm();
    if (form == nullptr) return;
    form->GetHooks().rasterizerMouse = RasterizerMouse;
    form->GetHooks().returnToHomeRotation = [] {
        gWorld.mCameraControl.ResetOrientation();
        gWorld.mCameraControl.MarkDirty();
        gWorld.mCameraControl.Update(0.0f);
    };
    form->GetHooks().stopTrackingUnit = [] { gWorld.mCameraControl.ReleaseTrackedUnit(); };
    // Mouse look: the camera turns with the mouse while the pointer stays;
    // while the middle button drags the map it only scrolls.
    form->GetHooks().mouseLookCamera = [form] {
        if (const auto* grab = dynamic_cast<const ZVUIEGrabScroll*>(form->GetGrabScrollEvent()))
            if (grab->IsGrabbing()) return;
        ZVUIEMouseLookCamera look;
        look.ProcessEvent(form, nullptr);
    };
    form->GetHooks().lockMouseMovement = [](bool locked) {
        if (gRasterizer != nullptr) gRasterizer->SetMouseIsMovementLocked(locked);
    };
    ZVAScroll* scroll = form->GetScrollAction();
    ZVRegisterInGameHotKeys(form, ZVInGameHotKeyTable(false, false),
                            [scroll](const ZVInGameHotKey& key) { return MakeCameraKeyEvent(key, scroll); });
}

void ZVRemovePlayWiringCamera()
{
    ZVGetFrameViewServices().mMoveCamera = nullptr;
    ZVGetCameraEventServices() = ZVCameraEventServices();
    if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
        form->GetHooks().rasterizerMouse = nullptr;
        form->GetHooks().returnToHomeRotation = nullptr;
        form->GetHooks().stopTrackingUnit = nullptr;
        form->GetHooks().mouseLookCamera = nullptr;
        form->GetHooks().lockMouseMovement = nullptr;
    }
}
