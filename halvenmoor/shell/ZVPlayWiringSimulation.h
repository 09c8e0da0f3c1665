#pragma once
// The simulation's word to the layers that show it: the hooks the world, the
// units, the players and the simulation declare for their effects, sounds,
// chat lines and pictures, answered by the effects, render, interface and
// message layers. Installed once with the game's process-wide objects
// (ZVGlobals.cpp), so that every program with a world has them.

void ZVInstallSimulationPresentation();
