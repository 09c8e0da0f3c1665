#pragma once
// A computer player's out-of-synch dump lines as text.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"

// What the writer prints to a file, as text.
template <class Write>
std::string PrintedText(Write write)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    write(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

inline std::string DumpOf(ZVComputerPlayer& player)
{
    return PrintedText([&](std::FILE* out) { player.DumpParameters(out); });
}
