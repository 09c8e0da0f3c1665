#pragma once
// The map environments: data/environments/NAME.toml becomes
// "environments\NAME.env", written by the game's own environment writer.

#include <string>

#include "tools/datakit/DKKit.h"

bool DKBuildEnvironments(const std::string& sourceFolder, DKFiles& files, std::string& error);
