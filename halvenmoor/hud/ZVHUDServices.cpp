#include "halvenmoor/hud/ZVHUDServices.h"

#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {
ZVHUDServices sServices;
}

ZVHUDServices& ZVGetHUDServices() { return sServices; }

void ZVResetHUDServices() { sServices = ZVHUDServices{}; }

void ZVHUDSend(ZVMessage* message)
{
    if (message == nullptr) return;
    if (sServices.sendMessage) {
        sServices.sendMessage(message);
        return;
    }
    message->Dereference();
}

void ZVHUDPlaySound(uint32_t soundEntry)
{
    if (sServices.playSound)
        sServices.playSound(soundEntry);
    else if (gUIManager != nullptr)
        gUIManager->PlayOneShotSoundFromDatabaseIndex(static_cast<long>(soundEntry));
}

void ZVHUDQueueAction(ZVAction* action)
{
    if (action == nullptr) return;
    if (sServices.queueAction) {
        sServices.queueAction(action);
        return;
    }
    if (gUserInterface != nullptr) gUserInterface->AddAction(action);
    action->Dereference();
}

void ZVHUDPostSystemChatLine(const UWideString& text)
{
    if (sServices.postSystemChatLine)
        sServices.postSystemChatLine(text);
    else if (gUserInterface != nullptr)
        gUserInterface->PostSystemChatLine(text, 0);
}

void ZVHUDInvalidate(UIForm* form)
{
    if (sServices.invalidateForm) sServices.invalidateForm(form);
}
