/*
 * Gathers the HUD's control registrations behind one call, so a caller needs to know only this
 * function; each enter function looks after its own kind or kinds, and the command events are
 * installed once all of them have run.
 */
#include "halvenmoor/hud/ZVHUDCatalogue.h"

#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"
#include "halvenmoor/hud/ZVUITLObjectives.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"

void ZVEnterHUDCatalogueRows()
{
    ZVEnterPanelButtonKinds();
    ZVEnterPortraitKind();
    ZVEnterChatLineKind();
    ZVEnterUnitIconBarKind();
    ZVEnterCivTechButtonKind();
    ZVEnterMiniMapKind();
    ZVEnterImprovementButtonKinds();
    ZVEnterStatisticsGraphKind();
    ZVEnterObjectivesKind();
    ZVInstallCommandEvents();
}
