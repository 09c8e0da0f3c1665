#include "halvenmoor/shell/ZVPlayWiringOnline.h"

#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/comms/ZVOnlineServices.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/window/DesktopOpen.h"

namespace {

constexpr unsigned long kLogonFormID = 48;

class ZVShellOnlineServices : public ZVOnlineServices {
public:
    void OpenWebPage(const std::string& address) override { platform::window::OpenWithDesktop(address); }
    void QueueJoinOrHost(uint32_t mode, const std::string& nick, const std::string& target, const std::string& password,
                         bool flag) override
    {
        if (gUserInterface == nullptr) return;
        ZVAction* action =
            new ZVAJoinOrHostAGame(mode, UWideString(nick.c_str()), UWideString(target.c_str()), UWideString(password.c_str()), flag);
        gUserInterface->AddAction(action);
        action->Dereference();
    }
    bool GameRunning() override { return gUserInterface != nullptr && gUserInterface->mGameRunning; }
    // Leaving the online service is the user interface's to do.
    void ReturnFromOnlineService(uint32_t textId) override
    {
        if (gUserInterface == nullptr) return;
        UIForm* logon = gUIManager != nullptr ? gUIManager->GetFormByID(kLogonFormID) : nullptr;
        gUserInterface->PostReturnFromOnlineService(logon, textId);
    }
};

ZVShellOnlineServices gShellOnlineServices;

void PopToPostedForm(ZVUserInterface& ui, const ZVUIMessage& message)
{
    auto* form = reinterpret_cast<UIForm*>(message.mParameter1);
    if (form != nullptr && ui.GetUIManager() != nullptr) ui.GetUIManager()->PopTo(form, true);
}

}  // namespace

void ZVInstallPlayWiringOnline(ZVUserInterface& ui)
{
    ZVInstallOnlineServices(&gShellOnlineServices);
    // The online screens are left: the online object goes (outside every
    // lock of its own), then the posted form shows.
    ui.RegisterHandler(kzvuiCloseOnlineService, [](ZVUserInterface& self, const ZVUIMessage& message) {
        if (self.GetUIManager() == nullptr) return;
        ZVGameSpy::Destroy();
        PopToPostedForm(self, message);
    });
    // Back from the online service with a text: the chat pump stops, the
    // posted form shows (the online screens show the text in their
    // message form).
    ui.RegisterHandler(kzvuiReturnFromOnlineService, [](ZVUserInterface& self, const ZVUIMessage& message) {
        if (self.GetUIManager() == nullptr) return;
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) online->StopPeerThread();
        PopToPostedForm(self, message);
    });
}

void ZVRemovePlayWiringOnline() { ZVInstallOnlineServices(nullptr); }
