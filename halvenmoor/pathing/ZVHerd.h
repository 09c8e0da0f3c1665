#pragma once
// A player's herd of animals. Herds are not kept yet: the player holds an
// empty list of them, and a herd's saved record has no fields, so a saved
// game carries a count of herds and nothing else.

#include <cstdint>

class FSFile;

class ZVHerd {
public:
    long Save(uint32_t, uint32_t, FSFile&) const { return 0; }
    long Load(uint32_t, uint32_t, FSFile&) { return 0; }
    long RepairPointers(uint32_t, uint32_t) { return 0; }
};

// The most herds a player's saved record may list.
inline constexpr uint32_t kzvMaxSavedHerds = 256;
