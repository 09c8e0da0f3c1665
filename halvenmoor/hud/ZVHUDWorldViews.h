#pragma once
// The HUD's views of the game filled from the real objects: the local
// player's tech tree (technologies, production nodes) and its selection
// (the members, who carries out a command, who holds an ability). The game
// on screen installs them with where it finds the local player and its
// selection; the views read only those, under the world read lock the
// HUD's calls take.
//
// Not known here and left at their empty values: units' charge, siege
// state, conversion and air-strike values, auto-cast, flag ships.

#include <functional>

class RTSPlayer;
class ZVSelectedGroup;

struct ZVHUDWorldSources {
    std::function<RTSPlayer*()> localPlayer;
    std::function<ZVSelectedGroup*()> selection;
};

// Installs describeTechnology, describeProductionNode, describeSelection,
// describePortrait (the unit, whether it lives and is the local player's,
// its class's picture), describeCommand, canResearch, findUnitForCommand and findUnitForAbility.
void ZVInstallHUDWorldViews(ZVHUDWorldSources sources);
