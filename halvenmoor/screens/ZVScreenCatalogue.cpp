// The screens' rows of the form catalogue.
#include "halvenmoor/editor/ZVUICampaignEditor.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUIChatBox.h"
#include "halvenmoor/screens/ZVUIChatLog.h"
#include "halvenmoor/screens/ZVUICredits.h"
#include "halvenmoor/screens/ZVUIDiplomacy.h"
#include "halvenmoor/screens/ZVUIInGameCommands.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/screens/ZVUISinglePlayer.h"

// Each screen enters its own rows, and this list only gathers the calls. A screen with such a
// function needs its call here, or ZVInstallScreens leaves its rows out.
void ZVEnterScreenRows()
{
    ZVEnterMainScreenRows();
    ZVEnterSinglePlayerRows();
    ZVEnterCampaignRows();
    ZVEnterOptionsRows();
    ZVEnterSaveLoadRows();
    ZVEnterDiplomacyRows();
    ZVEnterPostGameRows();
    ZVEnterInGameCommandRows();
    ZVEnterChatLogRows();
    ZVEnterChatBoxRows();
    ZVEnterScenarioRows();
    ZVEnterCreditsRows();
    ZVEnterCampaignEditorRows();
}

// Only the message handlers need the interface object. The rows go in without it, so
// ZVEnterScreenRows can also be called alone where no interface exists.
void ZVInstallScreens(ZVUserInterface& ui)
{
    ZVEnterScreenRows();
    ZVRegisterLobbyHandlers(ui);
    ZVRegisterDiplomacyHandlers(ui);
}
