#pragma once
// A computer player's out-of-synch dump lines as text.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"

inline std::string DumpOf(ZVComputerPlayer& player)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    player.DumpParameters(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}
