/*
 * Handles the in-game screen's menu and camera keys by calling through two shared tables of
 * replaceable functions, one for menus and one for the camera. An entry is tested before it is
 * called, because calling an empty std::function throws. The camera handlers read the current
 * state, work out the next unit or style, and hand it back through the table. Escape and the
 * civilisation dialog act on the form's modes and the interface managers instead, and a plain
 * helper formats save names.
 */
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

#include <cstdio>

#include "corvane/ui/UIForm.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIECivilizationChoice.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {
ZVMenuEventServices sServices;
ZVCameraEventServices sCamera;
}

ZVCameraEventServices& ZVGetCameraEventServices() { return sCamera; }

int64_t ZVFollowChoice(int64_t tracked, bool trackedIsFull, const std::vector<uint32_t>& selection, int64_t focused)
{
    // With selection {4, 7, 9}, tracked 7 gives 9, and tracked 9 gives (2 + 1) % 3 = 0, so 4. A
    // tracked unit outside the selection falls through to the focused object.
    if (tracked >= 0 && trackedIsFull)
        for (size_t i = 0; i < selection.size(); ++i)
            if (selection[i] == tracked) return selection[(i + 1) % selection.size()];
    if (focused >= 0) return focused;
    return selection.empty() ? -1 : int64_t(selection.front());
}

long ZVUIEMGFollowUnit::ProcessEvent(UIForm*, UIEntity*)
{
    std::vector<uint32_t> selection;
    int64_t tracked = -1, focused = -1;
    bool full = false;
    {
        // Lives to the end of this block, so the four queries run under one read and it has ended
        // before trackUnit is called.
        ZVHUDWorldRead read;
        if (sCamera.selection) selection = sCamera.selection();
        if (sCamera.trackedUnit) tracked = sCamera.trackedUnit();
        if (sCamera.trackedIsFull) full = sCamera.trackedIsFull();
        if (sCamera.focusedObject) focused = sCamera.focusedObject();
    }
    const int64_t unit = ZVFollowChoice(tracked, full, selection, focused);
    if (unit >= 0 && sCamera.trackUnit) sCamera.trackUnit(static_cast<uint32_t>(unit), mFollow);
    return 0;
}

long ZVUIEMGToggleCameraStyle::AnnouncementOf(int which, uint32_t style)
{
    static const long kView[3] = {8624, 8625, 8626};
    static const long kZoom[3] = {8615, 8616, 8617};
    // Guards both array lookups; the style is unsigned, so one comparison is enough.
    if (style > 2) return 0;
    return which == 0 ? kView[style] : kZoom[style];
}

long ZVUIEMGToggleCameraStyle::ProcessEvent(UIForm*, UIEntity*)
{
    if (!sCamera.setStyle) return 0;
    if (sCamera.scriptLocked && sCamera.scriptLocked()) {
        sCamera.setStyle(mWhich, 2);
        return 0;
    }
    // Without a style function the current style counts as 0, so the toggle sets 1.
    const uint32_t current = sCamera.style ? sCamera.style(mWhich) : 0;
    const uint32_t next = (current + 1) % 3;
    sCamera.setStyle(mWhich, next);
    UWideString text;
    if (gUIManager != nullptr && gUIManager->GetStringTable() != nullptr)
        gUIManager->GetStringTable()->GetString(AnnouncementOf(mWhich, next), text);
    const UWideString key = sCamera.keyName ? sCamera.keyName(mWhich) : UWideString();
    // An unbound toggle adds no empty brackets to the announcement.
    if (key.GetLength() > 0) {
        text += " (";
        text += key;
        text += ")";
    }
    ZVHUDPostSystemChatLine(text);
    return 0;
}

ZVMenuEventServices& ZVGetMenuEventServices() { return sServices; }

long ZVUIEMGCancelUpdateState::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVMainGameModes* modes = ZVGetMainGameModes(form);
    // Returning inside this branch means one key press either leaves a mode or reaches the
    // dialogue and options below, never both.
    if (modes != nullptr && modes->GetMode() != kzvModeNormal) {
        if (sServices.deletePendingObjects) sServices.deletePendingObjects();
        modes->SetMode(kzvModeNormal);
        modes->SetMousePointer(0);
        modes->SetPointerFixed(false);
        return 0;
    }
    if (sServices.scenarioDialogUp && sServices.scenarioDialogUp()) {
        if (sServices.endScenarioDialog) sServices.endScenarioDialog();
    } else if (sServices.openOptions) {
        sServices.openOptions();
    }
    return 0;
}

long ZVUIEMGCivTransitionChoice::ProcessEvent(UIForm*, UIEntity*)
{
    UIForm* dialog = gUIManager != nullptr ? gUIManager->GetFormByID(kzvCivilisationChoiceForm) : nullptr;
    if (dialog == nullptr) return 0;
    auto* open = new ZVUIECSEOpen(mTechnologyID, mProducer, mProducerID);
    // The open event is attached before the form is pushed, so it is in place when the dialog
    // opens. Dereference then gives up this function's own reference, and open must not be used
    // afterwards.
    dialog->SetFormOpenEvent(open);
    open->Dereference();
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(dialog, true);
    return 0;
}

std::string ZVQuickSaveName(const std::string& prefix, const std::tm& local, const std::string& extension)
{
    char text[512];
    // tm_year counts from 1900 and tm_mon from 0: year 125, month 2, day 7 at 9:05:03 gives
    // "2025.03.07 - 09h.05m.03s". Text beyond 511 characters is cut off.
    std::snprintf(text, sizeof text, "%s %4d.%02d.%02d - %02dh.%02dm.%02ds%s", prefix.c_str(), local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, extension.c_str());
    return text;
}
