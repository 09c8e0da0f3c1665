/*
 * Answers the key event by stepping the shared circle style once.
 */
#include "halvenmoor/hud/ZVUISelectionCircles.h"

#include "halvenmoor/render/ZVUnitRenderLists.h"

long ZVUIEMGToggleSelectionCircle::ProcessEvent(UIForm*, UIEntity*)
{
    ZVCycleSelectionCircleStyle();
    return 0;
}
