#pragma once
// The generator's working over the random-map record: reading the script in
// applying mode, start positions, heights and areas, resources and trees.
// Every draw comes from the record's generators, every loop is bounded.
// Results: 0 success, 3 failure.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

struct ZVRMAttributes;

// The shortest distance between two start points, in grid points.
inline constexpr float kTWMinimumStartDistance = 6.0f;

// Sets the defaults, then reads "name.rmv" of the record's script folder in
// applying mode; any message makes it fail (the messages are kept in
// messages when given).
long TWSetRandomMapValues(ZVRMAttributes& record, const UWideString& name, std::vector<std::string>* messages);
// The start area (offsets top, left, right, bottom from the start tile):
// the area the record held, widened to both sides of the start, and the
// footprints of the start units placed at fixed offsets.
void TWSetStartArea(ZVRMAttributes& record);
// Sets the start area, then one start per player, the start areas on the
// map and the starts kTWMinimumStartDistance apart at least.
long TWGeneratePlayerPositions(ZVRMAttributes& record);
long TWGenerateNeutralPositions(ZVRMAttributes& record);
// Land and water: every valid point gets a normalised height of land or
// water; land around the players and in the middle, water elsewhere when
// the script asks for less land. The coast follows the record's fractal;
// "WaterBorder" keeps water along the map's edge and "WaterInCenterWidth"
// in its middle; the players' land always stays. Areas: player land is
// area player index + 1, neutral land 99.
long TWCreateLandWaterMap(ZVRMAttributes& record);
// Heights on land: terraces three levels apart from the fractal, flat at
// "FlatElevation" around the starts; water from -1 down. Every valid point
// ends within "MinIntElevation" .. "MaxIntElevation".
long TWCreateHeightMap(ZVRMAttributes& record);
long TWFilterHeightMap(ZVRMAttributes& record);

// The generator's own marks, bits of the record's first generator grid:
// the water of a river, and the middle line of river number k (k from 0)
// as the bit kTWRiverMiddle << k.
inline constexpr uint8_t kTWRiverWater = 1;
inline constexpr uint8_t kTWRiverMiddle = 2;
// Bits of the second generator grid: a shallow point, a point of a ramp.
inline constexpr uint8_t kTWShallow = 1;
inline constexpr uint8_t kTWRamp = 2;

// "RiverWidth" above 0: rivers from one edge of the map to the opposite
// one, around the players' land (one, two on maps of 106 tiles and more);
// "RiverLandFill" turns water beside them into low land.
long TWGenerateRiverLandFill(ZVRMAttributes& record);
// Crossings of shallow water: along each river, "TileDistanceBetweenShallows"
// apart, and between each player's start and its nearest neighbours where
// water lies between them; at most "MaxShallowConnectionsPerPlayer" per
// player. Every shallow point is listed in mShallowPoints.
long TWGenerateShallows(ZVRMAttributes& record);

// A ramp: its low and high ends and their heights (normalised).
struct TWRamp {
    int32_t mLowX = 0, mLowY = 0, mHighX = 0, mHighY = 0;
    float mLow = 0.0f, mHigh = 0.0f;
};
// Up to "MaxRampsPerPlayer" ramps near each start, where the land rises by
// a cliff: "RampLength" points long, "RampWidth" wide, the heights evenly
// between the two levels. The ramps made are appended to ramps when given.
long TWGenerateRamps(ZVRMAttributes& record, std::vector<TWRamp>* ramps = nullptr);
// Resources: "ResourcePerPlayer" of each kind around every start (within
// its "ResourcePlacementLimit" when one is set, else 6 to 14 points out),
// "ResourcePerNeutralLand" for each neutral area on neutral land, herds of
// animals (kind 4) around the starts and on neutral land, herds of fish
// (kind 5) on the water near the starts and anywhere at sea; each on a
// point of its own, clear of the occupied map.
long TWGenerateResources(ZVRMAttributes& record);
long TWCreateTrees(ZVRMAttributes& record);
