#pragma once
// The economy's bindings of a running game: what production, building,
// gathering, mining and transports ask of the players' tech trees,
// populations and resources, of unit creation and placement, and of the
// world's unit list. The game session installs them when it is made and
// takes them out when it ends; each start of a game gives the players the
// base population limit.

#include <cstdint>

class ZVWorld;

// The base population limit a player of a new or loaded game starts with
// when it has none of its own.
inline constexpr int32_t kzvDefaultBasePopulationLimit = 200;

void ZVInstallEconomyHooks(ZVWorld& world);
void ZVRemoveEconomyHooks();
// Every player of the world without a base population limit takes the
// default.
void ZVApplyBasePopulationLimit(ZVWorld& world);
