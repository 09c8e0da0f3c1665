#pragma once
// The readable sources of the toolkit's forms and controls tables
// (data/ui/forms.toml, data/ui/controls.toml) and of the art their records
// name (data/ui/art.toml), compiled into the records the tables' readers
// take. Every fault names the file and the line.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIFormRecord.h"

struct UIBackgroundRecord;
struct UIEventRecord;
struct UIFontRecord;

// The forms of the file, in file order; the form events they name
// (owner = form id) are appended to events.
bool UIReadFormSources(const std::string& file, std::vector<UIDbDataForms>& forms, std::vector<UIEventRecord>& events,
                       std::string& error);
bool UIReadFormSources(const std::string& file, std::vector<UIDbDataForms>& forms, std::string& error);
// The fonts and the backgrounds, each at its position in its file (a record
// without a name keeps its place free).
bool UIReadFontSources(const std::string& file, std::vector<UIFontRecord>& fonts, std::string& error);
bool UIReadBackgroundSources(const std::string& file, std::vector<UIBackgroundRecord>& backgrounds,
                             std::string& error);
// The controls of the file, each at its position in the file; the control
// events the records name (owner = record position) are appended to events.
bool UIReadControlSources(const std::string& file, std::vector<UIDbControl>& controls,
                          std::vector<UIEventRecord>& events, std::string& error);
// The art: each texture drawn from its size, colours and frame, as TGA bytes
// under its name ("textures\samplepanel.tga").
bool UIBuildArt(const std::string& file, std::map<std::string, std::vector<uint8_t>>& files, std::string& error);
