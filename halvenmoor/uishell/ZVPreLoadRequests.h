#pragma once
// What the interface asks of the data pre-loading thread, which the shell
// runs: a use of a technology node's media taken and given back, and a
// change of form queued behind the media work already asked for. Each
// request answers whether the thread took it; the start-up installs the
// requests when it makes the thread, and unset requests are not taken (the
// caller then does without the thread).

#include <cstdint>

struct ZVPreLoadRequests {
    bool (*loadTechNode)(uint32_t player, uint32_t node) = nullptr;
    bool (*unloadTechNode)(uint32_t player, uint32_t node) = nullptr;
    bool (*formChange)(uint32_t flags, uint32_t form) = nullptr;
};
ZVPreLoadRequests& ZVGetPreLoadRequests();

// The calls, each false when the request is unset or not taken.
bool ZVRequestTechNodeMedia(uint32_t player, uint32_t node);
bool ZVReleaseTechNodeMedia(uint32_t player, uint32_t node);
bool ZVRequestFormChange(uint32_t flags, uint32_t form);
