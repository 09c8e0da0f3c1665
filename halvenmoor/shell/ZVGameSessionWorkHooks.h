#pragma once
// The work orders' bindings of a running game: what delivering a load,
// letting a waiting gatherer in, laying a wall, putting a ship by the
// shore and showing where a building may go (the placement preview's tile
// test) ask of the players, the civilisation powers and the world. The
// game session installs them with the other order hooks and takes them
// out when it ends.

class ZVWorld;

void ZVInstallWorkOrderHooks(ZVWorld& world);
void ZVRemoveWorkOrderHooks();
