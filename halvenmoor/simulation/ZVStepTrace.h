#pragma once
// The step trace: runs a simulation object over a scripted stream of
// communications ticks without the timer and prints, after every step, the
// step number and the lock-step checksum, then the out-of-sync dump of the
// final state. Two builds (or two machines) that simulate alike print the
// same bytes; a whole-match trace passes its own services.

#include <cstdint>
#include <cstdio>
#include <string>

class ZVPhysics;

struct ZVStepTraceScript {
    uint32_t communicationTicks = 50;  // ticks in the stream
    uint8_t stepsPerTick = 3;
    uint8_t ticksPerSecond = 20;
    uint32_t checksumMask = 1;
};

// Prints "step %u checksum %u" lines and then the dump. The dump is written
// through a temporary file in `scratchFolder` (removed afterwards). Returns
// the last checksum.
uint32_t ZVRunStepTrace(ZVPhysics& physics, const ZVStepTraceScript& script, std::FILE* out,
                        const std::string& scratchFolder);
