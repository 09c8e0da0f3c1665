/*
 * Turns in-game key and button events into a formation order for the selected group and a step
 * back from the editors sub-menu. A formation choice first sends its message and then closes the
 * panel, through the service if one is set, else directly on the in-game form.
 */
#include "halvenmoor/screens/ZVUIInGameCommands.h"

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

ZVInGameCommandServices& ZVGetInGameCommandServices()
{
    static ZVInGameCommandServices services;
    return services;
}

long ZVUIEFormationChange::ProcessEvent(UIForm*, UIEntity*)
{
    // A kind out of range is dropped before anything is sent, and the panel stays open.
    if (mKind >= kzvFormationKinds) return 0;
    ZVInGameCommandServices& services = ZVGetInGameCommandServices();
    if (services.send) services.send(ZVMChangeFormation(mKind, 1));
    if (services.closeFormationPanel) {
        services.closeFormationPanel();
    } else if (UIForm* inGame = gUIManager != nullptr ? gUIManager->mInGameForm : nullptr) {
        // The choice is made: the in-game form's formation panel closes.
        ZVClosePopupPanel(inGame, kzvFormationPanel);
        ZVHUDInvalidate(inGame);
    }
    return 0;
}

long ZVUIEEEEMainMenu::ProcessEvent(UIForm* form, UIEntity*)
{
    UIManager* manager = form != nullptr ? form->GetManager() : gUIManager;
    if (manager != nullptr) manager->Pop(true);
    return 0;
}

void ZVEnterInGameCommandRows()
{
    // Events 241 to 248 give kinds 0 to 7, so 244 makes kind 3. The capture is by value because
    // the factory runs after the loop has ended.
    for (uint32_t kind = 0; kind < 8; ++kind)
        ZVEnterControlEvent(ZVUIEventTable::InGameCommands, 241 + kind,
                            [kind](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEFormationChange(kind); });
    ZVEnterControlEvent(ZVUIEventTable::MainScreen, 188,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEEEEMainMenu; });
}
