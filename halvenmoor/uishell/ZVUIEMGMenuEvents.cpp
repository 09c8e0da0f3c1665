#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

#include <cstdio>

#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIECivilizationChoice.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {
ZVMenuEventServices sServices;
}

ZVMenuEventServices& ZVGetMenuEventServices() { return sServices; }

long ZVUIEMGCancelUpdateState::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVMainGameModes* modes = ZVGetMainGameModes(form);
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
    dialog->SetFormOpenEvent(open);
    open->Dereference();
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(dialog, true);
    return 0;
}

std::string ZVQuickSaveName(const std::string& prefix, const std::tm& local, const std::string& extension)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s %4d.%02d.%02d - %02dh.%02dm.%02ds%s", prefix.c_str(), local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, extension.c_str());
    return text;
}
