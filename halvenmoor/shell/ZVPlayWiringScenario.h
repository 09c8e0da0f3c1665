#pragma once
// The scenario's presentation on this machine in real play: cinematics,
// the View effect's camera, chat lines, the new-briefing notice, sounds,
// ambient sounds, the cycle time and the end of a scenario game.

class ZVUserInterface;

void ZVInstallPlayWiringScenario(ZVUserInterface& ui);
void ZVRemovePlayWiringScenario();
