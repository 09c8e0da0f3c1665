#pragma once
// Unit descriptors of the data set: data/units/NAME.toml becomes
// units\NAME.udf in the newest layout (version 22).
//
// A source names the descriptor, its animations (by number 0 to 33: model,
// up to five textures, frames and timing), the effects and sounds attached
// to events or frames, and its rendering values. Unknown keys, numbers out
// of range and names that could leave the data folders are refused with the
// file and line.

#include <string>

#include "tools/datakit/DKKit.h"

bool DKBuildUnitDescriptors(const std::string& sourceFolder, DKFiles& files, std::string& error);
