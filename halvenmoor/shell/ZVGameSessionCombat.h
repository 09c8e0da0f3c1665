#pragma once
// The combat bindings of a running game: where the simulation finds the
// model descriptor whose animation timing, firing frames and turrets a unit
// plays by, and the weapons' shots, which launch projectiles of their
// classes. The descriptor is looked up by name in the descriptor cache
// (the graphic object of the unit's graphic effect), never through what the
// screen has loaded, so every machine, with a screen or without, steps the
// same frames. A direct shot's line of fire is traced over the map's walls
// and ground, which every machine holds alike. The session installs the
// bindings when it is made and takes them out, giving back its descriptor
// references, when it ends.

class RTSUnitDescriptor;
class ZVUnitClass;
class ZVComplexUnit;

void ZVInstallCombatHooks();
void ZVRemoveCombatHooks();

// The descriptor of the unit's graphic effect (its current stats' effect,
// else its class's), or null when it has none or its file cannot be read.
// The first lookup of an effect reads the cache; later ones answer from the
// session's own table (a missing file is not asked for again).
const RTSUnitDescriptor* ZVGetSimulationDescriptor(const ZVComplexUnit& unit);
// The same for the class's own graphic effect.
const RTSUnitDescriptor* ZVGetSimulationClassDescriptor(const ZVUnitClass& unitClass);
// Gives back every descriptor reference the table holds and empties it.
void ZVReleaseSimulationDescriptors();
