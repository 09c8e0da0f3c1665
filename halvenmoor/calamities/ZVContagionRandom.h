#pragma once
// The draws of contagion: the lock-step generator of the running
// simulation, [0, 1). A test without a simulation installs its own source
// (null: the simulation's again); without either every draw is 0.

using ZVContagionRandomSource = double (*)();

double ZVContagionRandom();
void ZVSetContagionRandomSource(ZVContagionRandomSource source);
