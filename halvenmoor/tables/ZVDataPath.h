#pragma once
// The data archive ("data\data.vkd" below the start-up folder) and the data
// search path built from it and the loose data folder ("data\"): loose files
// win over archive members of the same name.

#include <functional>
#include <memory>

#include "corvane/util/UWideString.h"

class FSArchive;
class FSFile;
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

// Finds a file of the data set by its name ("db\dbobjects.dat"): 0 and the
// file, or a non-zero result. The program uses the data search path; the
// default looks in the program's folder.
using ZVDataFileFinder = std::function<long(const UWideString& name, std::unique_ptr<FSFile>& file)>;
void ZVSetDataFileFinder(ZVDataFileFinder finder);
// The search path the default finder uses (the path gets a reference of the
// database's own; null: the data folder below the start-up folder).
void ZVSetDataPath(FSPath* path);
long ZVFindDataFile(const UWideString& name, std::unique_ptr<FSFile>& file);

// Whether a name from data may become part of a path: not empty, no ".."
// component, no drive ("C:"), no leading separator.
bool ZVIsSafeDataName(const char* name);
