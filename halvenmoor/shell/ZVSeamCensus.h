#pragma once
// The census of the game's seams: every hook (a function pointer or a
// std::function member) that the process-wide services of the simulation,
// its orders, its messages and the random-map driver declare, named with
// the header and the struct that declare it, and whether it holds a
// function now. The program's wiring installs them; a test lists what a
// running game leaves unset.

#include <vector>

class ZVGameSession;

struct ZVSeam {
    const char* mHeader;
    const char* mStruct;
    const char* mHook;
    bool mSet;
};

// Every hook of those services, as it stands now. The session's own
// services (the simulation's and the message execution's) are the
// session's.
std::vector<ZVSeam> ZVSeamCensus(ZVGameSession& session);
