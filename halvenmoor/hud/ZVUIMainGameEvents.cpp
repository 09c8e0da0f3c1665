#include "halvenmoor/hud/ZVUIMainGameEvents.h"

#include <cstring>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVGameState gGameState;

namespace {

ZVUIFMainGame* InGameForm()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFMainGame*>(gUIManager->mInGameForm) : nullptr;
}

} // namespace

long ZVUIEndCinematicModeEvent::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUIFMainGame* form = InGameForm();
    if (form == nullptr || !gUIManager->IsFormVisible(form)) return 0;
    // The speed travels as the bits of its float.
    const float speed = gGameState.mGameSpeedFactor;
    uint32_t bits = 0;
    std::memcpy(&bits, &speed, sizeof bits);
    ZVUISendToAll(new ZVMEndCinematic(bits));
    return 0;
}

void ZVRegisterMainGameHandlers(ZVUserInterface& ui)
{
    auto invalidate = [](ZVUserInterface&, const ZVUIMessage&) {
        if (ZVUIFMainGame* form = InGameForm()) form->Invalidate();
    };
    ui.RegisterHandler(kzvuiInvalidateMainGame, invalidate);
    ui.RegisterHandler(kzvuiInvalidateMainGameLocked, invalidate);
}
