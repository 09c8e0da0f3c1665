#pragma once

// What the kit's cairo pictures (buttons, panel sheets, pointers) share in
// reading their description files: the files of a folder, and the checked
// fields every description is made of. A field in error throws
// DKArtFault, whose text names the file and the field.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <toml++/toml.h>

struct DKArtFault {
  std::string text;
};

// The description files (.toml) of a source folder, in name order; none
// when the folder is missing.
std::vector<std::filesystem::path>
DKArtDescriptionsIn(const std::filesystem::path &folder);

// A "#rrggbb" colour, or the fallback when the field is absent.
uint32_t DKArtColour(const toml::table &t, const char *key, uint32_t fallback,
                     const std::string &where);

// A picture's name: 1 to 64 bytes without a slash, as it goes into a
// table's picture field as "textures\<name>".
std::string DKArtName(const toml::table &t, const char *key,
                      const std::string &where);

// Refuses a field that is not one of the known ones; `what` names the
// kind of description in the message ("a picture description").
void DKArtCheckKeys(const toml::table &t,
                    std::initializer_list<const char *> known,
                    const std::string &where, const char *what);
