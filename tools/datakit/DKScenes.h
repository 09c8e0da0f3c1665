#pragma once
// The data kit's menu scenes: every data/ui/scenes/*.xml (and its "_ns"
// variant) is checked with the game's own XML reader and staged as
// "User Interface\NAME". A file that does not parse, an element the scene
// reader does not know, or a model, descriptor, effect or tag point that the
// data set does not hold fails the build, naming the file and line.

#include <string>

#include "tools/datakit/DKKit.h"

// Needs the models and unit descriptors already in files.
bool DKBuildScenes(const std::string& sourceFolder, DKFiles& files, std::string& error);
// Checks one scene's bytes against the files (name: for messages).
bool DKCheckScene(const std::string& sourceFolder, const std::string& name, const std::string& text,
                  const DKFiles& files, std::string& error);
