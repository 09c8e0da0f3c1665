#pragma once
// Requests that a player's unit-class media be loaded or let go in the
// background (a class granted or taken away during play). The shell's data
// pre-loader answers them (installed with the game's process-wide objects);
// without one, nothing is asked.

#include <cstdint>
#include <functional>

struct ZVClassMediaRequests {
    std::function<void(uint32_t player, uint32_t unitClass, bool atFront)> mLoad;
    std::function<void(uint32_t player, uint32_t unitClass)> mUnload;
};
ZVClassMediaRequests& ZVGetClassMediaRequests();

inline void ZVRequestClassMediaLoad(uint32_t player, uint32_t unitClass, bool atFront)
{
    if (const auto& load = ZVGetClassMediaRequests().mLoad) load(player, unitClass, atFront);
}
inline void ZVRequestClassMediaUnload(uint32_t player, uint32_t unitClass)
{
    if (const auto& unload = ZVGetClassMediaRequests().mUnload) unload(player, unitClass);
}
