#include "halvenmoor/hud/ZVHUDCatalogue.h"

#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"

void ZVEnterHUDCatalogueRows()
{
    ZVEnterPanelButtonKinds();
    ZVEnterPortraitKind();
    ZVEnterChatLineKind();
}
