#pragma once
// Vistrel resets the game's display settings to an 800 x 600 window at 60 Hz
// and 16 bits per pixel, the mode every display can show. It writes four
// DWORD values into the current user's settings key and ends; the game reads
// them at its next start. A missing settings key (the game never ran for this
// user) is left missing.

#include <cstdint>
#include <string_view>

#include "platform/registry/Registry.h"

namespace vistrel {

inline constexpr std::string_view kSettingsKey = "Software\\Tavik\\Velmora";

struct DisplayValue {
    std::string_view name;
    uint32_t value;
};

// The four values, in the order they are written.
inline constexpr DisplayValue kDisplayValues[] = {
    {"Game Window Width", 800},
    {"Game Window Height", 600},
    {"Custom Refresh Rate", 60},
    {"Game Bit Depth", 16},
};

// Writes one DWORD value into an existing key (the key is never created).
// Returns 0 on success, 1 on failure.
int WriteDword(platform::registry::Root root, std::string_view key, std::string_view name, uint32_t value);

// Writes the four values, each on its own: a failed write leaves that value
// as it was and the next one is still written. Always returns 0, the tool's
// exit code.
int Run();

} // namespace vistrel
