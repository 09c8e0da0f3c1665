#pragma once
// The AI family of scenario effects, carried out on the computer players of
// the players an effect names: their military targets, attack groups raised
// on the scenario's terms, their behaviour switches, favourite unit classes
// and behaviour parameters. The game's wiring installs it as the scenario's
// computer-player executor; it runs inside the simulation's tick on every
// machine alike and draws only from the simulation's generator.

#include <cstdint>

class ZVSMEffect;
class ZVScenarioManager;

// The AI kinds: 0 a military target added or removed, 1 an attack group
// of listed units or templates, 2 an attack group of the template object's
// units, 3 nothing, 4 a behaviour switch, 5 a behaviour parameter, 6 the
// favourite unit classes. The building parameters (attributes 30, 32 to 34,
// 36, 37 and 39 to 42) are also kept in the civilisation manager's tables,
// which a saved game does not hold: the effect leaves a copy for each
// player that a loaded game executes again, and that copy writes the tables
// alone.
void ZVSMExecuteComputerPlayerEffect(const ZVSMEffect& effect, ZVScenarioManager& manager);

