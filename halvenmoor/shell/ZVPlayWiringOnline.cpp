#include "halvenmoor/shell/ZVPlayWiringOnline.h"

#include "halvenmoor/comms/ZVOnlineServices.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/window/DesktopOpen.h"

namespace {

class ZVShellOnlineServices : public ZVOnlineServices {
public:
    void OpenWebPage(const std::string& address) override { platform::window::OpenWithDesktop(address); }
    bool GameRunning() override { return gUserInterface != nullptr && gUserInterface->mGameRunning; }
};

ZVShellOnlineServices gShellOnlineServices;

}  // namespace

void ZVInstallPlayWiringOnline(ZVUserInterface&) { ZVInstallOnlineServices(&gShellOnlineServices); }

void ZVRemovePlayWiringOnline() { ZVInstallOnlineServices(nullptr); }
