#pragma once
// Start-up of the checker: the names that scripts may use as constants come
// from the game's tables (units from "db\dbobjects.dat", terrain types from
// "db\dbterrain.dat", cliff terrains from "db\dbcliffterrain.dat"), found in
// the data archive "data\data.vkd" and the folder "data\" of the current
// directory.

#include <cstdint>

struct ZVRMAttributes;

inline constexpr uint32_t kMaxUnits = 2048;

void RMULoadUnitNames(ZVRMAttributes& record);
void RMULoadTerrainNames(ZVRMAttributes& record);
void RMULoadCliffTerrainNames(ZVRMAttributes& record);
uint32_t RMUGetTerrainCount();
uint32_t RMUGetCliffTerrainCount();

// The whole program: argc/argv as main receives them. Always returns 0.
int RMUMain(int argc, char** argv);
