#pragma once
// What the computer players read of the game: its options, the simulation's
// clock and its generator (installed with a game's session).

class ZVWorld;

void ZVInstallComputerPlayerServices(ZVWorld& world);
void ZVRemoveComputerPlayerServices();
