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
long TWGeneratePlayerPositions(ZVRMAttributes& record);
long TWGenerateNeutralPositions(ZVRMAttributes& record);
// Heights: every valid point gets a normalised height; land around the
// players and in the middle, water elsewhere when the script asks for less
// land. Areas: player land is area player index + 1, neutral land 99.
long TWCreateLandWaterMap(ZVRMAttributes& record);
long TWFilterHeightMap(ZVRMAttributes& record);
long TWGenerateResources(ZVRMAttributes& record);
long TWCreateTrees(ZVRMAttributes& record);
