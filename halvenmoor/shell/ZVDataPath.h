#pragma once
// The data archive ("data\data.vkd" below the start-up folder) and the data
// search path built from it and the loose data folder ("data\"): loose files
// win over archive members of the same name.

class FSArchive;
class FSPath;

extern FSArchive* gDataArchive;
extern FSPath* gDataPath;

// Opens the data archive; a missing archive only means nothing is found in it.
void ZVOpenDataArchive();
// A new data path of the archive (when open) and the data folder; the
// database finds its files through it.
void ZVBuildDataPath();
// Drops the path and the archive.
void ZVReleaseDataPath();
