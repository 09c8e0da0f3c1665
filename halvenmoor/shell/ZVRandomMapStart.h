#pragma once
// The random map of a new game: the game start's map seam filled with the
// random-map driver over the types found at start-up. The map is made for
// the game state's players (the neutral player first), its size and type
// from the game's options and the game's seed, so every machine of a game
// makes the same map.

// Fills the seam (the program's start and the test programs call it once
// the random-map types are known).
void ZVInstallRandomMapStart();
