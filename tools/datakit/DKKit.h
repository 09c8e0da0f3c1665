#pragma once
// The data kit: reads the readable sources of the data set (TOML files, one
// per table, rows keyed by symbolic names) and writes every file the game
// loads in its binary form, with the game's own writers. A row that names a
// row that does not exist, a field the table does not have or a value that
// does not fit is refused with a message naming the source file and the row,
// and nothing is written.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The built files: output name ("db\dbobjects.dat") to bytes.
using DKFiles = std::map<std::string, std::vector<uint8_t>>;

// Builds every file from the sources below sourceFolder. False with error
// set on the first fault.
bool DKBuildFiles(const std::string& sourceFolder, DKFiles& files, std::string& error);

// Writes the files below outputFolder (each through a temporary and a
// rename) and, when archiveName is not empty, packs them all into that
// archive inside the same folder.
bool DKWriteFiles(const DKFiles& files, const std::string& outputFolder, const std::string& archiveName,
                  std::string& error);
