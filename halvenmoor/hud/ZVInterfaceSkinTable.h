#pragma once
// The interface skin table (db\dbinterfaceskin.dat): one record per skin of
// the in-game form's panels, by index. A record holds the skin's title and
// the base name of its textures; the form loads base + "a" for its panel
// pictures and base + "b" for the two pop-up frames.
//
// A record whose base name is empty or is no plain texture name (a path, a
// drive or parent folder, characters outside printable ASCII) makes no
// entry, so that a damaged or hostile file cannot make the form look for
// textures anywhere but under their plain names.

#include <cstdint>
#include <string>

#include "halvenmoor/tables/ZVDatabaseTable.h"

// The table's number (beyond the start-up task ids; the data kit writes it
// under the same number).
inline constexpr int32_t kzvInterfaceSkinTableID = 60;
inline constexpr uint32_t kzvSkinTitleOffset = 0;
inline constexpr uint32_t kzvSkinTitleWidth = 100;
inline constexpr uint32_t kzvSkinTextureOffset = 100;
inline constexpr uint32_t kzvSkinTextureWidth = 104;

const ZVTableInfo& ZVInterfaceSkinTableInfo();
ZVDatabaseTable& ZVInterfaceSkinTable();

// Whether a base name may name a skin's textures.
bool ZVIsPlainTextureName(const std::string& name);

// The skin's record, null when the index is out of range or the record made
// no entry.
ZVTableEntry ZVGetInterfaceSkin(int32_t index);
// The base name of the skin's textures, empty for no skin.
std::string ZVGetInterfaceSkinTexture(int32_t index);
