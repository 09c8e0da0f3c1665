#pragma once
// The scenario editor's elevation maps: every scenarios/Elevation Maps/*.toml
// becomes a size text (".txt") and a height file (".dat", signed 16-bit
// little-endian samples row after row), keyed "Scenarios\Elevation Maps\"
// and the file name. They are loose files of the program folder only (the
// editor lists that folder): DKWriteElevationMaps puts them into the
// program folder's "data/Scenarios/Elevation Maps/", beside the scenarios.

#include <string>

#include "tools/datakit/DKKit.h"

bool DKBuildElevationMaps(const std::string& sourceFolder, DKFiles& files, std::string& error);
bool DKWriteElevationMaps(const std::string& sourceFolder, const std::string& gameFolder, std::string& error);
